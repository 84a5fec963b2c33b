/*
 * Opens a host file read-only and serves its bytes to the FAT reader by offset. ProbeImageFile
 * runs the same Open and then fat::Volume::Open, so a probe refuses what those two steps refuse
 * and keeps nothing open afterwards.
 */
#include "host/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/descriptors.hpp"

namespace fi::host {

std::unique_ptr<FileImage> FileImage::Open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Chosen before close, which may overwrite errno. A directory gets EISDIR so that the probe
    // can print the system's text for it; the rest become EINVAL, which the probe words itself.
    const int saved = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = saved;
    return nullptr;
  }
  return std::unique_ptr<FileImage>(new FileImage(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileImage::~FileImage() { close(fd_); }

fat::Status FileImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  const Transfer t = ReadAllAt(fd_, out, offset);
  // A transfer that ends early without an error is a fault too: 512 bytes wanted and 200 delivered
  // gives kReadFault.
  return t.ok() && t.done == out.size() ? fat::Status::kOk : fat::Status::kReadFault;
}

Probe ProbeImageFile(const std::filesystem::path& path) {
  Probe p;
  const auto file = FileImage::Open(path);
  if (!file) {
    p.why = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return p;
  }
  const auto opened = fat::Volume::Open(*file);
  if (opened.notAnImage) {
    p.why = opened.why;
  } else if (opened.status != fat::Status::kOk) {
    p.why = std::string("cannot be read: ") + fat::StatusText(opened.status);
  } else {
    p.ok = true;
  }
  return p;
}

}  // namespace fi::host
