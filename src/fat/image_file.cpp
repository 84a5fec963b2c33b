/*
 * Opens a regular host file read-only, serves its bytes by offset, and tells whether a file holds
 * a readable image. FileImage owns the descriptor from Open until its destructor closes it.
 * ProbeImageFile passes the opened file to Volume::Open and words the outcome as text.
 */
#include "fat/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fi::fat {

std::unique_ptr<FileImage> FileImage::Open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int saved = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    // Set after close, which may itself change errno; ProbeImageFile reads the value to word its
    // message.
    errno = saved;
    return nullptr;
  }
  return std::unique_ptr<FileImage>(new FileImage(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileImage::~FileImage() { close(fd_); }

bool FileImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const ssize_t n = pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A short read goes round the loop again; 0 means the file ended before the range was filled.
    if (n <= 0) return false;
    out = out.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

Probe ProbeImageFile(const std::filesystem::path& path) {
  Probe p;
  const auto file = FileImage::Open(path);
  if (!file) {
    p.why = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return p;
  }
  const auto opened = Volume::Open(*file);
  if (opened.notAnImage) {
    p.why = NotAnImageText(*opened.notAnImage, file->Size());
  } else if (opened.status != Status::kOk) {
    p.why = std::string("cannot be read: ") + StatusText(opened.status);
  } else {
    p.ok = true;
  }
  return p;
}

}  // namespace fi::fat
