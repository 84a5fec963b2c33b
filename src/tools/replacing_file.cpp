/*
 * Creates a temporary file with mkstemp, hands out its stream for writing, and ends by renaming it
 * onto the target in Commit or unlinking it in Discard; committed_ keeps the destructor from
 * discarding after the rename.
 */
#include "tools/replacing_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fi::tools {

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  // The target's own folder keeps the rename within one file system. A bare file name has no
  // parent path and uses the current folder.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  std::string name = (folder / ".floppy-pak-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  temporary_ = name;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
    // No stream took over the descriptor, so Discard would not close it.
    close(fd);
    Discard();
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) Discard();
}

void ReplacingFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

void ReplacingFile::CloseStream() {
  if (file_ != nullptr && std::fclose(file_) != 0) error_ = std::strerror(errno);
  file_ = nullptr;
}

bool ReplacingFile::Commit() {
  if (temporary_.empty()) return false;
  // An error kept from an earlier CloseStream also prevents the rename.
  bool good = error_.empty();
  if (good && file_ != nullptr && std::fflush(file_) != 0) {
    error_ = std::strerror(errno);
    good = false;
  }
  CloseStream();
  good = good && error_.empty();
  // mkstemp makes the file private; an archive is as readable as any file.
  const mode_t mask = umask(0);
  umask(mask);
  if (good && chmod(temporary_.c_str(), 0666 & ~mask) != 0) {
    error_ = std::strerror(errno);
    good = false;
  }
  if (good && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = std::strerror(errno);
    good = false;
  }
  if (!good) {
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace fi::tools
