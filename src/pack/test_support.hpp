#pragma once
// Decoding through the project's own decoders, for the round-trip tests and
// fuzz targets: packed bytes in memory, decoded bytes into memory.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pack/encode.hpp"
#include "unpack/decoders.hpp"

namespace fi::pack::testing {

class MemoryFile final : public unpack::OutputFile {
 public:
  std::size_t Write(std::span<const std::uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return data.size();
  }
  void SetDosTime(std::uint16_t, std::uint16_t) override {}
  void Close() override {}
  std::vector<std::uint8_t> bytes;
};

class HeapMemory final : public unpack::TableMemory {
 public:
  void* Take(std::size_t bytes) override { return std::malloc(bytes); }
  void GiveBack(void* block) override { std::free(block); }
};

struct Decoded {
  unpack::Status status = unpack::Status::kOk;
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc = 0;
  std::size_t unread = 0;  // packed bytes the decoder left untouched
};

inline Decoded DecodeMember(const EncodedMember& member, std::uint32_t size) {
  unpack::MemoryFeed feed(member.data);
  unpack::PackedSource source(feed);
  MemoryFile file;
  std::vector<std::uint8_t> buffer(unpack::kIoBufferSize);
  unpack::OutputSink sink(buffer, file, size);
  HeapMemory memory;
  Decoded d;
  switch (member.method) {
    case 0:
      while (!source.TakeChunk().empty()) {
      }
      sink.PutBlock(member.data);
      break;
    case 1:
      d.status = unpack::Unshrink(source, sink, memory);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      d.status = unpack::Unreduce(member.method - 1U, source, sink, memory);
      break;
    default:
      d.status = unpack::Explode(member.flags, source, sink, memory);
      break;
  }
  sink.Flush();
  if (d.status == unpack::Status::kOk) d.status = unpack::SinkStatus(sink);
  d.bytes = std::move(file.bytes);
  d.crc = sink.Crc();
  d.unread = source.UnreadInChunk();
  return d;
}

}  // namespace fi::pack::testing
