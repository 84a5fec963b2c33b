#pragma once
// The byte streams the encoders work over. A member can be far larger than
// the memory an encoder may hold, so an encoder reads its input from the
// front, once per pass, and writes its output as it goes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace fi::pack {

// A failure that ends the whole archive: a refused name or size, a read or
// write error.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Input {
 public:
  virtual ~Input() = default;
  // Back to the first byte, for the next pass.
  virtual void Rewind() = 0;
  // Up to into.size() bytes; 0 only at the end.
  virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
  // Told before the first Write when an encoder knows the size of its whole
  // output in advance, so that a coding that cannot win stops there.
  virtual void Announce(std::uint64_t /*totalBytes*/) {}
};

class SpanInput final : public Input {
 public:
  explicit SpanInput(std::span<const std::uint8_t> data) : data_(data) {}
  void Rewind() override { pos_ = 0; }
  std::size_t Read(std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

class VectorOutput final : public Output {
 public:
  void Write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Bytes written once and read back from the front: held in memory up to a
// limit, the rest in an anonymous temporary file, so that the memory of an
// encoder stays the same whatever the size of its member.
class SpillBuffer final : public Output, public Input {
 public:
  static constexpr std::size_t kDefaultMemory = 128 * 1024;
  explicit SpillBuffer(std::size_t memoryLimit = kDefaultMemory) : limit_(memoryLimit) {}

  void Write(std::span<const std::uint8_t> bytes) override;
  void Rewind() override;
  std::size_t Read(std::span<std::uint8_t> into) override;
  std::uint64_t Size() const { return size_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::size_t limit_;
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uint64_t size_ = 0;
  std::uint64_t readPos_ = 0;
};

// The CRC-32 and size of what the last pass read: the encoder's output
// describes exactly those bytes, even if the file changed between passes.
class CrcInput final : public Input {
 public:
  explicit CrcInput(Input& in) : in_(in) {}
  void Rewind() override;
  std::size_t Read(std::span<std::uint8_t> into) override;
  std::uint64_t PassBytes() const { return passBytes_; }
  std::uint32_t PassCrc() const { return crc_; }

 private:
  Input& in_;
  std::uint64_t passBytes_ = 0;
  std::uint32_t crc_ = 0;
};

std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace fi::pack
