#include "check/findings.hpp"

#include <algorithm>
#include <cstdio>

#include "dos/cp437.hpp"

namespace fi::check {

std::string FormatFinding(std::string_view path, const Finding& finding) {
  std::string out(path);
  out += ":";
  if (finding.line != 0) out += std::to_string(finding.line) + ":" + std::to_string(finding.column) + ":";
  out += finding.severity == Finding::Severity::kError ? " error: " : " warning: ";
  return out + finding.text;
}

void FindingList::Add(Finding::Severity severity, std::size_t line, std::size_t column, std::string text) {
  if (line != 0 && column == 0) column = 1;
  if (!reported_.insert({severity, line, column, text}).second) return;
  findings_.push_back({severity, line, column, std::move(text)});
}

std::size_t FindingList::ErrorCount() const {
  return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(), [](const Finding& f) {
    return f.severity == Finding::Severity::kError;
  }));
}

std::vector<Finding> FindingList::Take() {
  std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  if (leading_) findings_.insert(findings_.begin(), *leading_);
  return std::move(findings_);
}

std::string Quote(std::string_view cp437Text) { return "\"" + cp437::ToUtf8(cp437Text) + "\""; }

std::string Hex(unsigned char c) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", c);
  return text;
}

}  // namespace fi::check
