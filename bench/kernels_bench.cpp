// The inner loops of extraction on their own: the bit reader (fast and
// reference), tree decoding (lookup table and bit walk), the CRC-32 over an
// output block and descrambling an input buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "unpack/crc32.hpp"
#include "unpack/explode.hpp"
#include "unpack/pak_key.hpp"
#include "unpack/reference/reference.hpp"

namespace {

using namespace fi::unpack;

std::vector<std::uint8_t> Noise(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t r = 1;
  for (auto& b : v) {
    r = r * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(r >> 24);
  }
  return v;
}

const std::vector<std::uint8_t>& Packed() {
  static const std::vector<std::uint8_t> bytes = Noise(1 << 20);
  return bytes;
}

// 13-bit codes, as a shrunk member reads them at the end of its growth.
template <class Reader>
void ReadCodes(benchmark::State& state) {
  for (auto _ : state) {
    MemoryFeed feed(Packed());
    PackedSource source(feed);
    Reader bits(source);
    unsigned sum = 0;
    for (std::size_t i = 0; i < Packed().size() * 8 / 13 - 8; ++i) sum += bits.ReadBits(13);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Packed().size()));
}
BENCHMARK_TEMPLATE(ReadCodes, BitReader);
BENCHMARK_TEMPLATE(ReadCodes, reference::BitReader);

// 256 symbols of 8 bits, then a stream of codes.
std::vector<std::uint8_t> LiteralTreeStream() {
  std::vector<std::uint8_t> v = {15};
  for (unsigned i = 0; i < 16; ++i) v.push_back(0xF7);
  const auto tail = Noise(1 << 20);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

void DecodeLiterals(benchmark::State& state) {
  static const std::vector<std::uint8_t> stream = LiteralTreeStream();
  const bool table = state.range(0) != 0;
  for (auto _ : state) {
    MemoryFeed feed(stream);
    PackedSource source(feed);
    BitReader bits(source);
    CodeTree tree(256);
    if (tree.Read(bits) != Status::kOk) state.SkipWithError("tree refused");
    const CodeTable<12> codes(tree);
    int sum = 0;
    for (int i = 0; i < 1'000'000; ++i) sum += table ? codes.Decode(bits) : tree.Decode(bits);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(DecodeLiterals)->Arg(1)->Arg(0)->ArgName("table");

// The output buffer's CRC as extraction takes it (folding where the processor
// can) and zlib's, for comparison.
void Crc32OfOutputBlock(benchmark::State& state) {
  const auto block = Noise(kIoBufferSize);
  for (auto _ : state) {
    if (state.range(0) != 0) {
      benchmark::DoNotOptimize(Crc32(0, block.data(), block.size()));
    } else {
      benchmark::DoNotOptimize(crc32(0, block.data(), static_cast<uInt>(block.size())));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(Crc32OfOutputBlock)->Arg(1)->Arg(0)->ArgName("folding");

void DescrambleInputBuffer(benchmark::State& state) {
  auto block = Noise(kIoBufferSize);
  for (auto _ : state) {
    ScrambleBytes(block, static_cast<std::uint64_t>(state.range(0)), kDefaultPakKey);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(DescrambleInputBuffer)->Arg(0)->Arg(13)->ArgName("offset");

}  // namespace
