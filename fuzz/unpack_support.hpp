#pragma once
// Shared by the decoder fuzz targets: one member decoded from the fuzz input
// with a size taken from its first bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"

namespace fi::fuzz {

class CountingFile final : public unpack::OutputFile {
 public:
  std::size_t Write(std::span<const std::uint8_t> data) override {
    written += data.size();
    return data.size();
  }
  void SetDosTime(std::uint16_t, std::uint16_t) override {}
  void Close() override {}
  std::size_t written = 0;
};

template <class DecodeFn>
int FuzzOneMember(const std::uint8_t* data, std::size_t size, DecodeFn decode) {
  if (size < 3) return 0;
  // A size up to 1 MB keeps each run short; the first byte picks options.
  const std::uint32_t limit =
      (static_cast<std::uint32_t>(data[1]) | (static_cast<std::uint32_t>(data[2]) << 8)) * 16;
  const std::uint8_t options = data[0];
  unpack::MemoryFeed feed(std::span(data + 3, size - 3));
  unpack::PackedSource source(feed);
  CountingFile file;
  std::vector<std::uint8_t> buffer(unpack::kIoBufferSize);
  unpack::OutputSink sink(buffer, file, limit);
  unpack::HeapTableMemory memory;
  const unpack::Status st = decode(options, source, sink, memory);
  sink.Flush();
  // Never more output than the member's size, and no more than one unit's
  // worth of filler read past the bound; the tables all given back.
  if (file.written > limit || sink.Count() > limit) std::abort();
  if (source.FillerTaken() > unpack::PackedSource::kMaxFiller + 8) std::abort();
  if (memory.Held() != 0) std::abort();
  if (st != unpack::Status::kOk && st != unpack::Status::kCorrupt) std::abort();
  return 0;
}

}  // namespace fi::fuzz
