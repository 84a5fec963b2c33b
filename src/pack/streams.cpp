/*
 * Implements the streams that encoders read from and write to. SpillBuffer takes the bytes in one
 * writing phase, first into memory and then into a scratch file; after Rewind, Read returns them
 * in the same order. CrcInput wraps another input and sums up the current pass.
 */
#include "pack/streams.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "unpack/crc32.hpp"

namespace fi::pack {

std::size_t SpanInput::Read(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), data_.size() - pos_);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(into.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

namespace {

// An anonymous file in the temporary folder (TMPDIR, where the user keeps
// room for such files): created exclusively under a random name and
// unlinked at once, so nothing is left behind whatever ends the program.
std::FILE* OpenScratchFile() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) throw PackError("no temporary folder: " + ec.message());
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = folder / ("floppy-pak-" + std::to_string(random()) + ".tmp");
    // The "x" mode fails with EEXIST when the name is taken, and the loop then draws another.
    std::FILE* f = std::fopen(path.c_str(), "w+xb");
    if (f == nullptr) {
      if (errno == EEXIST) continue;
      break;
    }
    std::filesystem::remove(path, ec);
    return f;
  }
  throw PackError("cannot create a temporary file in " + folder.string());
}

}  // namespace

void SpillBuffer::Write(std::span<const std::uint8_t> bytes) {
  assert(readPos_ == 0);
  size_ += bytes.size();
  const std::size_t room = memory_.size() < limit_ ? limit_ - memory_.size() : 0;
  // Once the file exists nothing more goes to memory, so memory stays the front of the stream.
  // With a limit of 128 KB and 100 KB held, a write of 40 KB puts 28 KB in memory and 12 KB in the
  // file.
  const std::size_t held = file_ ? 0 : std::min(room, bytes.size());
  memory_.insert(memory_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(held));
  const std::span<const std::uint8_t> rest = bytes.subspan(held);
  if (rest.empty()) return;
  if (!file_) file_.reset(OpenScratchFile());
  if (std::fwrite(rest.data(), 1, rest.size(), file_.get()) != rest.size()) {
    throw PackError("cannot write a temporary file (disk full?)");
  }
}

void SpillBuffer::Rewind() {
  readPos_ = 0;
  // C streams need a flush or a seek between writing and reading.
  if (file_ && (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0)) {
    throw PackError("cannot read back a temporary file");
  }
}

// One call does not cross from memory into the file, so a short count is not the end; callers read
// on until 0.
std::size_t SpillBuffer::Read(std::span<std::uint8_t> into) {
  std::size_t n = 0;
  if (readPos_ < memory_.size()) {
    n = std::min<std::size_t>(into.size(), memory_.size() - readPos_);
    std::memcpy(into.data(), memory_.data() + readPos_, n);
  } else if (file_ && readPos_ < size_) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - readPos_));
    n = std::fread(into.data(), 1, want, file_.get());
    if (n != want) throw PackError("cannot read back a temporary file");
  }
  readPos_ += n;
  return n;
}

void CrcInput::Rewind() {
  in_.Rewind();
  passBytes_ = 0;
  crc_ = 0;
}

std::size_t CrcInput::Read(std::span<std::uint8_t> into) {
  const std::size_t n = in_.Read(into);
  crc_ = unpack::Crc32(crc_, into.data(), n);
  passBytes_ += n;
  return n;
}

std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> data) {
  return unpack::Crc32(crc, data.data(), data.size());
}

}  // namespace fi::pack
