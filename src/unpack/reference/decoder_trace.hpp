#pragma once
// Runs one decoder over packed bytes and records everything a caller could
// observe: the status, the bytes in the order and blocks they were written,
// the packed bytes consumed, the FFh filler taken, and the output count at
// every moment a new chunk of input was asked for (which is when the
// progress bar moves). The fuzz targets and the tests hold the fast decoders
// against the reference ones with it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "unpack/decoders.hpp"
#include "unpack/host_streams.hpp"
#include "unpack/reference/reference.hpp"

namespace fi::unpack::trace {

struct Trace {
  Status status = Status::kOk;
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> writes;         // size of every write
  std::vector<std::uint32_t> chunkCounts;  // output count when each chunk was asked for
  std::size_t consumed = 0;
  std::uint32_t filler = 0;
  std::uint32_t crc = 0;       // of everything put, written or still buffered
  std::size_t tablesHeld = 0;  // table memory not given back
  std::size_t tablesPeak = 0;

  bool operator==(const Trace&) const = default;
};

// Hands out the data in chunks whose sizes cycle through `pattern` (0 means
// the rest), as the archive reader cuts them at fills and progress steps.
class ChoppedFeed final : public ByteFeed {
 public:
  ChoppedFeed(std::span<const std::uint8_t> data, std::vector<std::size_t> pattern)
      : data_(data), pattern_(std::move(pattern)) {}
  std::span<const std::uint8_t> NextChunk() override {
    if (sink_ != nullptr) counts_.push_back(sink_->Count());
    std::size_t n = data_.size() - pos_;
    if (!pattern_.empty()) {
      const std::size_t p = pattern_[next_++ % pattern_.size()];
      if (p != 0) n = std::min(n, p);
    }
    const auto chunk = data_.subspan(pos_, n);
    pos_ += n;
    return chunk;
  }
  void Watch(const OutputSink& sink) { sink_ = &sink; }
  [[nodiscard]] std::size_t Handed() const { return pos_; }
  std::vector<std::uint32_t>& counts() { return counts_; }

 private:
  std::span<const std::uint8_t> data_;
  std::vector<std::size_t> pattern_;
  std::size_t next_ = 0;
  std::size_t pos_ = 0;
  const OutputSink* sink_ = nullptr;
  std::vector<std::uint32_t> counts_;
};

class TraceFile final : public OutputFile {
 public:
  explicit TraceFile(Trace& t, std::size_t failAfter) : t_(t), failAfter_(failAfter) {}
  std::size_t Write(std::span<const std::uint8_t> data) override {
    t_.writes.push_back(data.size());
    // A disk that fills up: the write that crosses the limit is short.
    const std::size_t room = failAfter_ > t_.bytes.size() ? failAfter_ - t_.bytes.size() : 0;
    const std::size_t n = std::min(room, data.size());
    t_.bytes.insert(t_.bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  void SetDosTime(std::uint16_t, std::uint16_t) override {}
  void Close() override {}

 private:
  Trace& t_;
  std::size_t failAfter_;
};

struct Run {
  unsigned method = 6;  // 1 to 6
  std::uint16_t flags = 0;
  std::uint32_t size = 0;  // the member's uncompressed size
  std::vector<std::size_t> chunks;
  std::size_t diskRoom = static_cast<std::size_t>(-1);
  std::size_t tableLimit = static_cast<std::size_t>(-1);
};

inline Trace Decode(const Run& run, std::span<const std::uint8_t> packed, bool fast) {
  Trace t;
  ChoppedFeed feed(packed, run.chunks);
  PackedSource source(feed);
  TraceFile file(t, run.diskRoom);
  std::vector<std::uint8_t> buffer(kIoBufferSize);
  OutputSink sink(buffer, file, run.size);
  feed.Watch(sink);
  HeapTableMemory memory(run.tableLimit);
  if (run.method == 1) {
    t.status = fast ? Unshrink(source, sink, memory) : reference::Unshrink(source, sink, memory);
  } else if (run.method >= 2 && run.method <= 5) {
    t.status = fast ? Unreduce(run.method - 1, source, sink, memory)
                    : reference::Unreduce(run.method - 1, source, sink, memory);
  } else {
    t.status =
        fast ? Explode(run.flags, source, sink, memory) : reference::Explode(run.flags, source, sink, memory);
  }
  t.consumed = feed.Handed() - source.UnreadInChunk();
  t.filler = source.FillerTaken();
  t.tablesHeld = memory.Held();
  t.tablesPeak = memory.Peak();
  t.chunkCounts = feed.counts();
  t.crc = sink.Crc();
  return t;
}

}  // namespace fi::unpack::trace
