#pragma once
// Shared by the decoder fuzz targets: one member decoded from the fuzz input
// by the fast decoder and by the reference one, with a size, a chunking of
// the input and a disk size taken from its first bytes. Both must agree on
// everything a caller can observe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "unpack/reference/decoder_trace.hpp"

namespace fi::fuzz {

inline int CompareOneMember(const std::uint8_t* data, std::size_t size, unsigned method,
                            std::uint16_t flags) {
  if (size < 5) return 0;
  unpack::trace::Run run;
  run.method = method;
  run.flags = flags;
  // A size up to 1 MB keeps each run short.
  run.size = (static_cast<std::uint32_t>(data[1]) | (static_cast<std::uint32_t>(data[2]) << 8)) * 16;
  // Chunks cut where the archive reader would cut them: at progress steps
  // and buffer fills, here at 1 to 64 bytes or not at all.
  const unsigned chunking = data[3];
  if (chunking & 0x80) run.chunks = {chunking % 64 + 1u, 7, chunking % 13 + 1u};
  // Now and then a disk that fills up.
  if (data[4] < 16) run.diskRoom = static_cast<std::size_t>(data[4]) * 8192;
  const std::span<const std::uint8_t> packed(data + 5, size - 5);
  const unpack::trace::Trace fast = unpack::trace::Decode(run, packed, true);
  const unpack::trace::Trace reference = unpack::trace::Decode(run, packed, false);
  if (!(fast == reference)) std::abort();
  // Never more output than the member's size, no more filler than the bound
  // and the one unit read beyond it, the tables all given back.
  if (fast.bytes.size() > run.size) std::abort();
  if (fast.filler > unpack::PackedSource::kMaxFiller + 8) std::abort();
  if (fast.tablesHeld != 0) std::abort();
  return 0;
}

}  // namespace fi::fuzz
