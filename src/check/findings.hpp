#pragma once
// What a check finds, gathered as it goes: each finding once, said in the
// order of the file, with the one finding about the file's form first.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fi::check {

struct Finding {
  enum class Severity { kError, kWarning };
  Severity severity = Severity::kError;
  // 1-based line of the file (CR ends a line, as the installer reads it) and
  // 1-based column in it; both 0 for what concerns the file as a whole, such
  // as a missing section.
  std::size_t line = 0;
  std::size_t column = 0;
  std::string text;  // plain English, script text quoted in UTF-8
};

// "PATH:LINE:COLUMN: error: text", or "PATH: error: text" for the file as a
// whole: the form editors and compilers use, so an editor can jump there.
std::string FormatFinding(std::string_view path, const Finding& finding);

class FindingList {
 public:
  void Error(std::size_t line, std::size_t column, std::string text) {
    Add(Finding::Severity::kError, line, column, std::move(text));
  }
  void Warning(std::size_t line, std::size_t column, std::string text) {
    Add(Finding::Severity::kWarning, line, column, std::move(text));
  }
  void Add(Finding::Severity severity, std::size_t line, std::size_t column, std::string text);
  // What keeps the installer from reading the file at all (its form, its
  // size), said before all others in the order given.
  void Lead(Finding finding) { leading_.push_back(std::move(finding)); }
  [[nodiscard]] std::size_t ErrorCount() const;
  // In line and column order, the leading one first.
  std::vector<Finding> Take();

 private:
  std::set<std::tuple<Finding::Severity, std::size_t, std::size_t, std::string>> reported_;
  std::vector<Finding> leading_;
  std::vector<Finding> findings_;
};

// What the installer shows for every mistake that stops it over the script.
inline constexpr const char* kStops = "the installer stops with \"Fehlerhafte Installationsdatei\"";

// Script text (code page 437) in double quotes, as UTF-8.
std::string Quote(std::string_view cp437Text);
// Two upper-case hex digits.
std::string Hex(unsigned char c);

}  // namespace fi::check
