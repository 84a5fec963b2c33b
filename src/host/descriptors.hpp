#pragma once
// Host descriptors owned, and the loops every read and write of a whole
// block needs: the host may transfer less than asked, or be interrupted by
// a signal, and a caller that took one call for all of it would lose data.
#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace fi::host {

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void Reset();
  // The descriptor, no longer closed by this.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// The entries of an open directory, read through a descriptor of its own
// (the one given stays open and keeps its position), closed by itself.
class DirStream {
 public:
  // valid() is false, with errno set, when the directory cannot be read.
  explicit DirStream(int directory);
  ~DirStream();
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;

  [[nodiscard]] bool valid() const { return dir_ != nullptr; }
  // The next entry, "." and ".." included; nullptr at the end, and on a
  // failure with error() set.
  const dirent* Next();
  [[nodiscard]] int error() const { return error_; }

 private:
  DIR* dir_ = nullptr;
  int error_ = 0;
};

// What a loop moved, and errno of the call that stopped it (0: none did).
struct Transfer {
  std::size_t done = 0;
  int error = 0;
  [[nodiscard]] bool ok() const { return error == 0; }
};

// Reads until into is full or the file ends.
Transfer ReadAll(int fd, std::span<std::uint8_t> into);
Transfer ReadAllAt(int fd, std::span<std::uint8_t> into, std::uint64_t offset);
// Writes all of from; a call that takes nothing is a full disk (ENOSPC).
Transfer WriteAll(int fd, std::span<const std::uint8_t> from);
Transfer WriteAll(int fd, std::string_view from);
Transfer WriteAllAt(int fd, std::span<const std::uint8_t> from, std::uint64_t offset);

}  // namespace fi::host
