#pragma once
// The conventional memory that DOS hands out in paragraphs (48h/49h): from
// the first segment above the program up to A000h, where the video memory
// begins. Each block is preceded by its one-paragraph memory control block,
// as under DOS, so a free stretch of n paragraphs yields a block of n - 1.
// Allocation is first fit from the bottom, DOS's default strategy.
#include <cstdint>
#include <vector>

#include "host/dos.hpp"

namespace fi::host {

inline constexpr std::uint16_t kConventionalMemoryEnd = 0xA000;

class MemoryArena {
 public:
  // firstSegment: where the first memory control block goes (the memory-top
  // word of the program segment prefix).
  explicit MemoryArena(std::uint16_t firstSegment, std::uint16_t endSegment = kConventionalMemoryEnd);

  // The segment of the new block; on failure error 8 and the largest block
  // that could be had, in paragraphs. FFFFh paragraphs always fail that way,
  // since no arena below A000h holds that much.
  DosResult<std::uint16_t> Allocate(std::uint16_t paragraphs);
  // Error 9 for a segment that is not the start of an allocated block.
  std::uint16_t Free(std::uint16_t segment);
  [[nodiscard]] std::uint16_t LargestFreeBlock() const;
  // The bytes from segment on, when it lies inside an allocated block
  // (a block of no paragraphs counts as its own segment); else nullptr.
  std::uint8_t* At(std::uint16_t segment);

 private:
  struct Block {
    std::uint16_t segment;  // the first paragraph after its control block
    std::uint16_t paragraphs;
  };
  std::uint16_t first_;
  std::uint16_t end_;
  std::vector<Block> blocks_;  // sorted by segment
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fi::host
