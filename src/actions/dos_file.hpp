#pragma once
// A DOS file handle that is closed when it goes out of scope, so a run that
// ends half-way through a copy (the orderly end unwinds the stack) leaves
// no handle open behind it.
#include <cstdint>
#include <optional>
#include <string>

#include "host/dos.hpp"

namespace fi::actions {

class DosFile {
 public:
  DosFile(host::Dos& dos, host::DosResult<std::uint16_t> opened)
      : dos_(dos), handle_(opened.ok() ? std::optional<std::uint16_t>(opened.value) : std::nullopt) {}
  ~DosFile() { Close(); }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  static DosFile Open(host::Dos& dos, const std::string& path, host::OpenMode mode) {
    return {dos, dos.Open(path, mode)};
  }
  static DosFile Create(host::Dos& dos, const std::string& path) { return {dos, dos.Create(path, 0)}; }

  [[nodiscard]] bool ok() const { return handle_.has_value(); }
  [[nodiscard]] std::uint16_t handle() const { return *handle_; }

  // What a read delivered; a failed read (or no file) delivers nothing.
  std::uint32_t Read(void* buffer, std::uint32_t count) {
    if (!handle_) return 0;
    const auto result = dos_.Read(*handle_, buffer, count);
    return result.ok() ? result.value : 0;
  }
  // What a write transferred; a failed write (or no file) transfers nothing.
  std::uint32_t Write(const void* buffer, std::uint32_t count) {
    if (!handle_) return 0;
    const auto result = dos_.Write(*handle_, buffer, count);
    return result.ok() ? result.value : 0;
  }
  std::uint32_t Write(const std::string& text) {
    return Write(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  void Close() {
    if (handle_) dos_.Close(*handle_);
    handle_.reset();
  }

 private:
  host::Dos& dos_;
  std::optional<std::uint16_t> handle_;
};

}  // namespace fi::actions
