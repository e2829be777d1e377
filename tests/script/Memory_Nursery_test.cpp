/*
 * Checks how the arena carries its size from one frame to the next. Requests are cut from the base
 * block back to back, one that doesn't fit opens a new chunk and raises the wanted size, and Reset
 * turns the wanted size into the base block. Tests that need a base block of known size therefore
 * allocate 100 bytes and Reset first.
 */
#include "runner/script/Memory_Nursery.h"

#include <gtest/gtest.h>

#include <cstring>

namespace script {
namespace {

TEST(ScratchArena, FirstRequestSizesTheBaseBlockForTheNextFrame) {
  ScratchArena arena;
  void* first = arena.Alloc(100);
  ASSERT_NE(first, nullptr);
  // The request plus half of it: 100 + 50. The base size stays 0 until Reset takes this over.
  EXPECT_EQ(arena.WantedSize(), 150u);
  EXPECT_EQ(arena.BaseSize(), 0u);
  arena.Reset();
  EXPECT_EQ(arena.BaseSize(), 150u);
  // The whole frame now fits the base block: 150 bytes back to back.
  auto* a = static_cast<char*>(arena.Alloc(100));
  auto* b = static_cast<char*>(arena.Alloc(50));
  EXPECT_EQ(b - a, 100);
  EXPECT_EQ(arena.WantedSize(), 150u);
}

TEST(ScratchArena, BlocksFollowEachOtherAndTheLastOneCanBeGivenBack) {
  ScratchArena arena;
  (void)arena.Alloc(100);
  arena.Reset();
  auto* a = static_cast<char*>(arena.Alloc(10));
  auto* b = static_cast<char*>(arena.Alloc(10));
  EXPECT_EQ(b - a, 10);
  arena.Free(a);  // not the last block: nothing happens
  auto* c = static_cast<char*>(arena.Alloc(10));
  EXPECT_EQ(c - b, 10);
  arena.Free(c);
  EXPECT_EQ(arena.Alloc(10), c);
}

TEST(ScratchArena, ARequestLargerThanWhatIsLeftGoesToANewChunk) {
  ScratchArena arena;
  (void)arena.Alloc(100);
  arena.Reset();  // base block of 150
  auto* base = static_cast<char*>(arena.Alloc(100));
  auto* big = static_cast<char*>(arena.Alloc(60));  // 50 left in the base block
  EXPECT_TRUE(big < base || big >= base + 150) << "the base block's last 50 bytes are not used";
  auto* next = static_cast<char*>(arena.Alloc(10));
  EXPECT_EQ(next - big, 60) << "later requests continue in the new chunk";
  // Half as much again as the base block, 150 + 75, which also covers the 160 bytes this frame
  // asked for.
  EXPECT_EQ(arena.WantedSize(), 225u);
  arena.Reset();
  EXPECT_EQ(arena.BaseSize(), 225u);
}

TEST(ScratchArena, ValueBlocksAre16ByteAligned) {
  ScratchArena arena;
  (void)arena.Alloc(3);
  // The 5 bytes taken after each block leave the next position off a 16-byte boundary, so the
  // alignment has to come from padding.
  for (int i = 0; i < 10; ++i) {
    void* block = arena.Alloc(16 * (i + 1), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    (void)arena.Alloc(5);
  }
  arena.Reset();
  (void)arena.Alloc(7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.Alloc(32, 16)) % 16, 0u);
}

TEST(ScratchArena, TheWholeBaseBlockIsUsableAfterEveryReset) {
  ScratchArena arena;
  for (int frame = 0; frame < 5; ++frame) {
    for (int i = 0; i < 40; ++i) std::memset(arena.Alloc(64), frame, 64);
    arena.Reset();
  }
  size_t base = arena.BaseSize();
  EXPECT_GE(base, 40u * 64u);
  auto* whole = static_cast<char*>(arena.Alloc(base));
  std::memset(whole, 1, base);
  EXPECT_EQ(arena.BaseSize(), base);
}

}  // namespace
}  // namespace script
