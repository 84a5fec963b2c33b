/*
 * Prepares argument arrays for exec and carries a failed exec's errno from child to parent through
 * a close-on-exec pipe.
 */
#include "host/child_process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fi::host {

ExecStrings::ExecStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
  pointers_.reserve(strings_.size() + 1);
  // These point into strings_, which must not change afterwards.
  for (auto& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

ExecReport::ExecReport() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  read_ = ends[0];
  write_ = ends[1];
}

ExecReport::~ExecReport() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

void ExecReport::FailChild(int err) const {
  [[maybe_unused]] const auto n = ::write(write_, &err, sizeof err);
  ::_exit(127);
}

// The parent's own write end must be closed first, or the read would never see the pipe end.
int ExecReport::WaitForExec() {
  ::close(write_);
  write_ = -1;
  int err = 0;
  ssize_t got = 0;
  do {
    got = ::read(read_, &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

}  // namespace fi::host
