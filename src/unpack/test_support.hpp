#pragma once
// Helpers for the unpack tests: a bit writer for hand-made code streams, a
// one-member decoder harness and a builder of scrambled archives.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/packed_source.hpp"
#include "unpack/pak_key.hpp"

namespace fi::unpack::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::uint32_t Crc(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

// Bits least significant first, as the decoders read them.
class BitWriter {
 public:
  BitWriter& Bits(unsigned value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1u);
    return *this;
  }
  // A tree code: its most significant bit is the first in the stream.
  BitWriter& Code(unsigned code, unsigned length) {
    for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1u);
    return *this;
  }
  BitWriter& Bytes8(const Bytes& bytes) {
    for (auto b : bytes) Bits(b, 8);
    return *this;
  }
  Bytes Finish() const { return bytes_; }

 private:
  void Bit(unsigned b) {
    if (used_ == 0) bytes_.push_back(0);
    if (b != 0) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << used_));
    used_ = (used_ + 1) & 7;
  }
  Bytes bytes_;
  unsigned used_ = 0;
};

// An implode tree description of the given bit lengths, symbol 0 first:
// runs of up to 16 equal lengths per byte, the byte count less one in front.
inline Bytes Description(const std::vector<unsigned>& lengths) {
  Bytes out(1);
  for (std::size_t i = 0; i < lengths.size();) {
    std::size_t n = 1;
    while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i]) ++n;
    out.push_back(static_cast<std::uint8_t>(((n - 1) << 4) | (lengths[i] - 1)));
    i += n;
  }
  out[0] = static_cast<std::uint8_t>(out.size() - 2);
  return out;
}

class VectorFile final : public OutputFile {
 public:
  std::size_t Write(std::span<const std::uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return data.size();
  }
  void SetDosTime(std::uint16_t, std::uint16_t) override {}
  void Close() override {}
  Bytes bytes;
};

struct Decoded {
  Status status;
  Bytes out;
  std::uint32_t filler;  // FFh bytes taken past the data
};

// method 1 to 6 as in the header; `size` is the uncompressed size.
inline Decoded Decode(unsigned method, std::uint16_t flags, const Bytes& packed, std::uint32_t size) {
  MemoryFeed feed(packed);
  PackedSource source(feed);
  VectorFile file;
  std::vector<std::uint8_t> buffer(kIoBufferSize);
  OutputSink sink(buffer, file, size);
  HeapTableMemory memory;
  Status st = Status::kUnsupported;
  if (method == 1) st = Unshrink(source, sink, memory);
  if (method >= 2 && method <= 5) st = Unreduce(method - 1, source, sink, memory);
  if (method == 6) st = Explode(flags, source, sink, memory);
  sink.Flush();
  return {st, file.bytes, source.FillerTaken()};
}

struct Member {
  std::string name;
  std::uint16_t method = 0;
  Bytes data;  // compressed
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // uncompressed
  std::uint16_t flags = 0;
  std::uint16_t time = 0x6C21;
  std::uint16_t date = 0x1A4F;
  std::uint32_t extraLength = 0;
  std::int64_t nameLength = -1;  // stored length field when >= 0
};

inline Member Stored(const std::string& name, const Bytes& data) {
  Member m;
  m.name = name;
  m.data = data;
  m.crc = Crc(data);
  m.size = static_cast<std::uint32_t>(data.size());
  return m;
}

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A plain ZIP made of local headers and data; `tail` follows the last member
// (by default the central directory signature).
inline Bytes BuildZip(const std::vector<Member>& members, const Bytes& tail = {0x50, 0x4B, 0x01, 0x02}) {
  Bytes z;
  for (const auto& m : members) {
    Put32(z, 0x04034B50);
    Put16(z, 10);
    Put16(z, m.flags);
    Put16(z, m.method);
    Put16(z, m.time);
    Put16(z, m.date);
    Put32(z, m.crc);
    Put32(z, static_cast<std::uint32_t>(m.data.size()));
    Put32(z, m.size);
    Put16(z, m.nameLength >= 0 ? static_cast<unsigned>(m.nameLength) : static_cast<unsigned>(m.name.size()));
    Put16(z, m.extraLength);
    z.insert(z.end(), m.name.begin(), m.name.end());
    z.insert(z.end(), m.extraLength, 0xEE);
    z.insert(z.end(), m.data.begin(), m.data.end());
  }
  z.insert(z.end(), tail.begin(), tail.end());
  return z;
}

inline Bytes Scrambled(Bytes b, const PakKey& key = kDefaultPakKey) {
  ScrambleBytes(b, 0, key);
  return b;
}

}  // namespace fi::unpack::testing
