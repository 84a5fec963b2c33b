#pragma once
// Decoding through the project's own decoders, for the round-trip tests and
// fuzz targets: packed bytes in memory, decoded bytes into memory.
#include <cstdint>
#include <span>
#include <vector>

#include "pack/encode.hpp"
#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/test_support.hpp"

namespace fi::pack::testing {

struct Decoded {
  unpack::Status status = unpack::Status::kOk;
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc = 0;
  std::size_t unread = 0;  // packed bytes the decoder left untouched
};

inline Decoded DecodeMember(const EncodedMember& member, std::uint32_t size) {
  unpack::MemoryFeed feed(member.data);
  unpack::PackedSource source(feed);
  unpack::testing::VectorFile file;
  std::vector<std::uint8_t> buffer(unpack::kIoBufferSize);
  unpack::OutputSink sink(buffer, file, size);
  unpack::HeapTableMemory memory;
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
