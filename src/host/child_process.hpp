#pragma once
// What every start of a host program shares: the arrays of C strings that
// execve takes, and the pipe through which a child whose exec failed tells
// its parent why (the write end closes by itself when exec succeeds, so the
// parent reads either the errno or the end of the pipe).
#include <string>
#include <vector>

namespace fi::host {

// NULL-ended char* arrays over strings of their own, made before fork: the
// child must not allocate.
class ExecStrings {
 public:
  explicit ExecStrings(std::vector<std::string> strings);
  [[nodiscard]] char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

class ExecReport {
 public:
  ExecReport();
  ~ExecReport();
  ExecReport(const ExecReport&) = delete;
  ExecReport& operator=(const ExecReport&) = delete;

  // false, with errno set, when no pipe could be made.
  [[nodiscard]] bool valid() const { return read_ >= 0; }
  // In the child, async-signal-safe: tells err and ends the child.
  [[noreturn]] void FailChild(int err) const;
  // In the parent once forked: 0 when the child's exec succeeded, else the
  // errno it told.
  int WaitForExec();

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace fi::host
