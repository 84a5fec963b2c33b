#pragma once
// A file written under a temporary name beside its target and renamed onto
// it only when complete, so a failure part-way, a full disk, or an input that
// is the output itself ("scramble A.ZIP A.ZIP") leaves whatever stood there
// before as it was.
#include <cstdio>
#include <filesystem>
#include <string>

namespace fi::tools {

class ReplacingFile {
 public:
  // Creates the temporary file; ok() tells whether that worked.
  explicit ReplacingFile(std::filesystem::path target);
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  [[nodiscard]] bool ok() const { return !temporary_.empty(); }
  // errno's text for the last failure.
  [[nodiscard]] const std::string& error() const { return error_; }
  // Open for writing until CloseStream or Commit.
  std::FILE* file() { return file_; }
  [[nodiscard]] const std::filesystem::path& temporary() const { return temporary_; }
  [[nodiscard]] const std::filesystem::path& target() const { return target_; }

  // For writers that open temporary() themselves: closes this handle.
  void CloseStream();

  // Flushes and closes the file, gives it the mode of any new file, and
  // renames it onto the target. False, with error(), when any step fails; the
  // temporary file is then removed.
  bool Commit();

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  std::string error_;
  bool committed_ = false;
};

}  // namespace fi::tools
