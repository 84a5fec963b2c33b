#include "host/memory_arena.hpp"

#include <gtest/gtest.h>

namespace fi::host {
namespace {

TEST(MemoryArena, FirstFitWithControlBlocks) {
  MemoryArena arena(0x9000);  // 1000h paragraphs up to A000h
  EXPECT_EQ(arena.LargestFreeBlock(), 0x0FFF);

  const auto a = arena.Allocate(0x100);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value, 0x9001);
  const auto b = arena.Allocate(0x200);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value, 0x9102);
  EXPECT_EQ(arena.LargestFreeBlock(), 0x1000 - 0x302 - 1);

  ASSERT_NE(arena.At(a.value), nullptr);
  arena.At(a.value)[0] = 0x5A;
  arena.At(b.value)[0x200 * 16 - 1] = 0xA5;  // the last byte of b is usable
  EXPECT_EQ(arena.At(a.value)[0], 0x5A);
  EXPECT_EQ(arena.At(0x8000), nullptr);

  EXPECT_EQ(arena.Free(a.value), kOk);
  EXPECT_EQ(arena.Free(a.value), kInvalidMemoryBlock);
  EXPECT_EQ(arena.At(a.value), nullptr);
  // The freed hole at the bottom is found first again.
  const auto c = arena.Allocate(0x80);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.value, 0x9001);
  // A block too big for the hole goes above b.
  const auto d = arena.Allocate(0x100);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value, 0x9303);
}

TEST(MemoryArena, FailureReportsTheLargestBlock) {
  MemoryArena arena(0x9000);
  const auto all = arena.Allocate(0xFFFF);
  EXPECT_EQ(all.error, kInsufficientMemory);
  EXPECT_EQ(all.value, 0x0FFF);

  ASSERT_TRUE(arena.Allocate(0x0FFF).ok());
  const auto none = arena.Allocate(1);
  EXPECT_EQ(none.error, kInsufficientMemory);
  EXPECT_EQ(none.value, 0);

  MemoryArena empty(0xA000);
  EXPECT_EQ(empty.Allocate(0xFFFF).value, 0);
  EXPECT_EQ(empty.LargestFreeBlock(), 0);
}

}  // namespace
}  // namespace fi::host
