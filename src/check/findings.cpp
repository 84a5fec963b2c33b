/*
 * Gathers findings in any order and turns them into the final report. Add drops exact repeats
 * through reported_, and Take sorts the rest by place, folds equal messages into one and puts the
 * leading findings in front. Take belongs at the end, since it moves the list out.
 */
#include "check/findings.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "dos/cp437.hpp"

namespace fi::check {

std::string FormatFinding(std::string_view path, const Finding& finding) {
  std::string out(path);
  out += ":";
  if (finding.line != 0) out += std::to_string(finding.line) + ":" + std::to_string(finding.column) + ":";
  out += finding.severity == Finding::Severity::kError ? " error: " : " warning: ";
  return out + finding.text;
}

// Column 0 becomes 1 before the duplicate test, so the same text at 5:0 and 5:1 is one finding.
// The set gets a copy of the text, which is moved only afterwards.
void FindingList::Add(Finding::Severity severity, std::size_t line, std::size_t column, std::string text) {
  if (line != 0 && column == 0) column = 1;
  if (!reported_.insert({severity, line, column, text}).second) return;
  findings_.push_back({severity, line, column, std::move(text)});
}

// Counts findings as added, before Take folds repeats; those given to Lead are not included.
std::size_t FindingList::ErrorCount() const {
  return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(), [](const Finding& f) {
    return f.severity == Finding::Severity::kError;
  }));
}

std::vector<Finding> FindingList::Take() {
  std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  // The same words on several lines are one mistake made several times:
  // said once, at the first, with the lines of the others.
  std::map<std::pair<Finding::Severity, std::string>, std::size_t> first;
  // Indexed like findings_: the further lines of the finding kept at that index.
  std::vector<std::vector<std::size_t>> more(findings_.size());
  std::vector<Finding> kept;
  std::vector<std::size_t> keptFrom;
  for (std::size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    const auto [at, fresh] = first.try_emplace({f.severity, f.text}, i);
    if (fresh || f.line == 0) {
      keptFrom.push_back(i);
      continue;
    }
    auto& lines = more[at->second];
    if (f.line != findings_[at->second].line && (lines.empty() || lines.back() != f.line))
      lines.push_back(f.line);
  }
  // A second pass, because a list of lines is complete only when the last finding has been seen.
  for (const std::size_t i : keptFrom) {
    Finding f = std::move(findings_[i]);
    const auto& lines = more[i];
    if (!lines.empty()) {
      constexpr std::size_t kListed = 8;
      std::string list;
      for (std::size_t n = 0; n < std::min(lines.size(), kListed); ++n)
        list += (n == 0 ? "" : ", ") + std::to_string(lines[n]);
      if (lines.size() > kListed) list += ", ...";
      f.text += " (and " + std::to_string(lines.size()) +
                (lines.size() == 1 ? " more line: " : " more lines: ") + list + ")";
    }
    kept.push_back(std::move(f));
  }
  findings_ = std::move(kept);
  // Leading findings are neither sorted nor folded.
  findings_.insert(findings_.begin(), leading_.begin(), leading_.end());
  return std::move(findings_);
}

std::string Quote(std::string_view cp437Text) { return "\"" + cp437::ToUtf8(cp437Text) + "\""; }

std::string Hex(unsigned char c) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", c);
  return text;
}

}  // namespace fi::check
