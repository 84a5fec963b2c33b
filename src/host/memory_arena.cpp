/*
 * Keeps a sorted list of allocated blocks and derives the free space from the gaps between them,
 * so no free list is stored and freed neighbours merge by themselves. Allocation and the
 * largest-block query walk the gaps alike, while lookup turns a segment into an offset in one byte
 * buffer.
 */
#include "host/memory_arena.hpp"

#include <algorithm>

namespace fi::host {

// Taking the smaller value keeps the subtraction from going negative: a start above the end gives
// an empty arena.
MemoryArena::MemoryArena(std::uint16_t firstSegment, std::uint16_t endSegment)
    : first_(std::min(firstSegment, endSegment)),
      end_(endSegment),
      bytes_(static_cast<std::size_t>(end_ - first_) * 16) {}

DosResult<std::uint16_t> MemoryArena::Allocate(std::uint16_t paragraphs) {
  std::uint32_t gapStart = first_;
  std::size_t insertAt = 0;
  for (; insertAt <= blocks_.size(); ++insertAt) {
    // A gap stops one paragraph below the next block, where that block's control block lies. With
    // blocks at 9001h (100h paragraphs) and 9303h, the gap runs from 9101h to 9302h.
    const std::uint32_t gapEnd = insertAt < blocks_.size() ? blocks_[insertAt].segment - 1u : end_;
    // The gap must hold the control block as well.
    if (gapEnd > gapStart && gapEnd - gapStart - 1 >= paragraphs) {
      const auto segment = static_cast<std::uint16_t>(gapStart + 1);
      // Inserting at the gap's index keeps the list sorted, which both gap walks rely on.
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(insertAt), Block{segment, paragraphs});
      return {segment, kOk};
    }
    if (insertAt < blocks_.size())
      gapStart = blocks_[insertAt].segment + std::uint32_t{blocks_[insertAt].paragraphs};
  }
  return {LargestFreeBlock(), kInsufficientMemory};
}

std::uint16_t MemoryArena::Free(std::uint16_t segment) {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                               [segment](const Block& b) { return b.segment == segment; });
  if (it == blocks_.end()) return kInvalidMemoryBlock;
  blocks_.erase(it);
  return kOk;
}

std::uint16_t MemoryArena::LargestFreeBlock() const {
  std::uint32_t largest = 0;
  std::uint32_t gapStart = first_;
  for (std::size_t i = 0; i <= blocks_.size(); ++i) {
    const std::uint32_t gapEnd = i < blocks_.size() ? blocks_[i].segment - 1u : end_;
    if (gapEnd > gapStart) largest = std::max(largest, gapEnd - gapStart - 1);
    if (i < blocks_.size()) gapStart = blocks_[i].segment + std::uint32_t{blocks_[i].paragraphs};
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, 0xFFFE));
}

std::uint8_t* MemoryArena::At(std::uint16_t segment) {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(), [segment](const Block& b) {
    return segment >= b.segment && segment - b.segment < std::max<int>(b.paragraphs, 1);
  });
  if (it == blocks_.end()) return nullptr;
  return bytes_.data() + static_cast<std::size_t>(segment - first_) * 16;
}

}  // namespace fi::host
