#pragma once
// One line of progress on a terminal's stderr, rewritten in place. It is
// cleared before anything else is written (Clear, or the destructor), so a
// result line on stdout, which is often the same terminal, never lands in
// the middle of it. Disabled, it writes nothing: stderr is not a terminal,
// or -q was given.
#include <ostream>
#include <string>
#include <string_view>

namespace fi::tools {

class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Replaces the line with `text`, cut to fit a terminal of 80 columns: a
  // line that wrapped could not be taken back with a carriage return.
  void Show(std::string_view text);
  void Clear();
  [[nodiscard]] bool enabled() const { return enabled_; }

 private:
  std::ostream& err_;
  bool enabled_;
  std::string shown_;
};

// "[#####.....]": `done` of `total` steps as a bar of `width` characters.
std::string ProgressBar(std::size_t done, std::size_t total, std::size_t width = 20);

}  // namespace fi::tools
