/*
 * Wraps descriptors, directory streams and complete transfers over the host's calls. The read and
 * write functions share Loop, which repeats a call until the size is reached, the data ends or an
 * error stops it, and reports the bytes done along with the error.
 */
#include "host/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fi::host {

namespace {

// One loop for the four ways: call(bytes done so far) transfers at most the
// rest and returns what the host call returned.
template <class Call>
Transfer Loop(std::size_t size, bool writing, Call&& call) {
  Transfer t;
  while (t.done < size) {
    const ssize_t n = call(t.done);
    if (n < 0) {
      // A signal interrupted the call before it moved anything, so it is simply repeated.
      if (errno == EINTR) continue;
      t.error = errno;
      break;
    }
    if (n == 0) {
      // A read of 0 is the end of the data and no error, so done may be short. A write of 0 would
      // otherwise repeat for ever.
      if (writing) t.error = ENOSPC;
      break;
    }
    t.done += static_cast<std::size_t>(n);
  }
  return t;
}

}  // namespace

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DirStream::DirStream(int directory) {
  // Opened anew rather than duplicated, so the stream has a read position of its own.
  const int copy = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return;
  dir_ = ::fdopendir(copy);
  if (dir_ == nullptr) {
    const int saved = errno;
    ::close(copy);
    // close may change errno, and the caller needs the reason fdopendir failed.
    errno = saved;
  }
}

DirStream::~DirStream() {
  if (dir_ != nullptr) ::closedir(dir_);
}

const dirent* DirStream::Next() {
  // readdir returns null both at the end and on failure; only errno tells them apart.
  errno = 0;
  const dirent* e = ::readdir(dir_);
  if (e == nullptr) error_ = errno;
  return e;
}

Transfer ReadAll(int fd, std::span<std::uint8_t> into) {
  return Loop(into.size(), false,
              [&](std::size_t done) { return ::read(fd, into.data() + done, into.size() - done); });
}

Transfer ReadAllAt(int fd, std::span<std::uint8_t> into, std::uint64_t offset) {
  return Loop(into.size(), false, [&](std::size_t done) {
    return ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
  });
}

Transfer WriteAll(int fd, std::span<const std::uint8_t> from) {
  return Loop(from.size(), true,
              [&](std::size_t done) { return ::write(fd, from.data() + done, from.size() - done); });
}

Transfer WriteAll(int fd, std::string_view from) {
  return WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(from.data()), from.size()));
}

Transfer WriteAllAt(int fd, std::span<const std::uint8_t> from, std::uint64_t offset) {
  return Loop(from.size(), true, [&](std::size_t done) {
    return ::pwrite(fd, from.data() + done, from.size() - done, static_cast<off_t>(offset + done));
  });
}

}  // namespace fi::host
