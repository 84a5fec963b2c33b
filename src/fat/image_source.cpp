/*
 * Serves an image held in memory through bounds-checked reads and gives each Status its message
 * text.
 */
#include "fat/image_source.hpp"

#include <algorithm>

namespace fi::fat {

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kSectorNotFound:
      return "sector not found (past the end of the image)";
    case Status::kBadSector:
      return "bad sector (a damaged FAT or directory, or a sector that could not be read)";
    case Status::kReadFault:
      return "read fault";
  }
  return "?";
}

Status MemoryImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Subtracting instead of adding keeps a huge offset from overflowing the sum, and the first test
  // keeps the difference from wrapping below zero.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return Status::kSectorNotFound;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return Status::kOk;
}

}  // namespace fi::fat
