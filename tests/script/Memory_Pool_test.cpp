/*
 * Checks the fixed-size block pools and the page table that maps an address back to its pool. The
 * template arguments of a pool are its block size, its page size and whether its pages are entered
 * in the table. A registered pool's blocks can be looked up from the address alone, while an
 * unregistered one still has to tell its own blocks from foreign ones on Release. The table is
 * shared by the whole process, so pages entered by hand must be taken out again before their
 * memory goes.
 */
#include "runner/script/Memory_Pool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runner/script/Memory_Manager.h"

namespace script {
namespace {

template <typename Pool>
int32_t BlocksInFirstPage() {
  Pool pool;
  void* block = pool.Allocate(false);
  EXPECT_NE(block, nullptr);
  // The single Allocate brings in one page, so free and used blocks together are that page's
  // capacity.
  return pool.FreeCount() + pool.UsedCount();
}

TEST(MemoryPool, APageHoldsPageOverBlockLessOneBlocks) {
  // 256 KB / 32 is 8192, less one gives 8191. The inner parentheses keep the template's commas
  // from splitting the macro's arguments.
  EXPECT_EQ((BlocksInFirstPage<CBucket<32, 256 * 1024, true>>()), 8191);
  EXPECT_EQ((BlocksInFirstPage<CBucket<16384, 256 * 1024, true>>()), 15);
  EXPECT_EQ((BlocksInFirstPage<CBucket<16, 1024 * 1024, false>>()), 65535);
  EXPECT_EQ((BlocksInFirstPage<CBucket<32768, 1024 * 1024, false>>()), 31);
}

TEST(MemoryPool, HandsOutHighestBlockFirstAlignedToItsSize) {
  CBucket<64, 4096, false> pool;
  auto* first = static_cast<char*>(pool.Allocate(false));
  // Passing true asks for a zeroed block, which the loop below checks over all 64 bytes.
  auto* second = static_cast<char*>(pool.Allocate(true));
  EXPECT_EQ(first - second, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(second[i], 0);
  EXPECT_EQ(pool.UsedCount(), 2);
  EXPECT_TRUE(pool.Release(first));
  EXPECT_EQ(pool.UsedCount(), 1);
  // The block released last goes out first.
  EXPECT_EQ(pool.Allocate(false), first);
  pool.Check();
}

TEST(MemoryPool, GrowsByPagesWithoutHandingOutABlockTwice) {
  CBucket<128, 1024, false> pool;  // 7 blocks a page
  std::set<void*> seen;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert(pool.Allocate(false)).second);
  EXPECT_EQ(pool.UsedCount(), 100);
  // 14 pages hold only 98 blocks, so a 15th is needed: 105 blocks less the 100 in use.
  EXPECT_EQ(pool.FreeCount(), 5);  // 15 pages of 7
  for (void* block : seen) EXPECT_TRUE(pool.Release(block));
  // Emptied pages stay with the pool, so all 105 blocks count as free.
  EXPECT_EQ(pool.FreeCount(), 105);
  pool.Check();
}

TEST(MemoryPool, UnregisteredPoolRefusesForeignBlocks) {
  CBucket<32, 4096, false> mine;
  CBucket<32, 4096, false> other;
  void* foreign = other.Allocate(false);
  (void)mine.Allocate(false);
  // A refused release returns false and leaves the block with its owner, whose own Release below
  // still succeeds.
  EXPECT_FALSE(mine.Release(foreign));
  int on_stack = 0;
  EXPECT_FALSE(mine.Release(&on_stack));
  EXPECT_TRUE(other.Release(foreign));
}

TEST(MemoryPool, PageTableNamesTheOwnerOfRegisteredPages) {
  CBucket<256, 8192, true> pool;
  void* block = pool.Allocate(false);
  EXPECT_EQ(PageTableFind(block), &pool);
  int on_stack = 0;
  EXPECT_EQ(PageTableFind(&on_stack), nullptr);
  CBucket<256, 8192, false> unregistered;
  EXPECT_EQ(PageTableFind(unregistered.Allocate(false)), nullptr);
}

TEST(MemoryPool, PageTableForgetsPagesOfADestroyedPool) {
  void* block;
  {
    CBucket<256, 8192, true> pool;
    block = pool.Allocate(false);
    ASSERT_EQ(PageTableFind(block), &pool);
  }
  // The block's memory is gone here; its address serves only as a key and must not be read.
  EXPECT_EQ(PageTableFind(block), nullptr);
}

// Two large pages back to back (the size classes' pages are all large): every address after a
// page's start and up to its end names that page's pool, in whichever granule it falls, and the
// size class the page was entered with (pool pages are 16-aligned, as the C heap gives them).
TEST(MemoryPool, PageTableNamesLargePagesByAddressUpToTheirLastByte) {
  // The extra 48 bytes are a multiple of 16, so the second page starts as well aligned as the
  // first.
  constexpr size_t kPage = 200 * 1024 + 48;  // not a whole number of granules
  std::vector<uintptr_t> memory((2 * kPage + 64) / sizeof(uintptr_t));
  auto base = reinterpret_cast<uintptr_t>(memory.data());
  CBucket<8, 16, false> first_owner;
  CBucket<8, 16, false> second_owner;
  const uintptr_t first = base;
  const uintptr_t second = base + kPage;
  // A page's second word holds its owner, and lookups answer with what is stored there. The two
  // owners never allocate; only their addresses matter.
  reinterpret_cast<CBucketBase**>(first)[1] = &first_owner;
  reinterpret_cast<CBucketBase**>(second)[1] = &second_owner;
  // The end address is inclusive, so the first page stops one byte before the second. Without a
  // size class, lookups give -1.
  PageTableRegister(first, second - 1);
  constexpr int32_t kSecondClass = 7;
  PageTableRegister(second, second + kPage - 1, kSecondClass);
  struct Case {
    uintptr_t address;
    CBucketBase* owner;
    int32_t size_class;
  };
  const Case cases[] = {{first, nullptr, -1},
                        {first + 1, &first_owner, -1},
                        {first + 70000, &first_owner, -1},
                        {second - 1, &first_owner, -1},
                        {second, nullptr, -1},  // a page's own start lies before its blocks
                        {second + 1, &second_owner, kSecondClass},
                        {second + 140000, &second_owner, kSecondClass},
                        {second + kPage - 1, &second_owner, kSecondClass},
                        {second + kPage, nullptr, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address - base);
    EXPECT_EQ(PageTableFind(reinterpret_cast<void*>(c.address)), c.owner);
    EXPECT_EQ(PageTableLookup(reinterpret_cast<void*>(c.address)).size_class, c.size_class);
  }
  // Removing a page takes only its start address and must leave the neighbour's entry intact.
  PageTableUnregister(first);
  EXPECT_EQ(PageTableFind(reinterpret_cast<void*>(first + 70000)), nullptr);
  EXPECT_EQ(PageTableFind(reinterpret_cast<void*>(second + 1)), &second_owner);
  PageTableUnregister(second);
  EXPECT_EQ(PageTableFind(reinterpret_cast<void*>(second + 1)), nullptr);
}

TEST(MemoryPool, StackBlocksAre32KBAndReturnToTheirPool) {
  auto* stack = static_cast<unsigned char*>(AcquireStackBlock(true));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack[0], 0);
  EXPECT_EQ(stack[32767], 0);
  // Read while the block is still out, so the release must add exactly its 32768 bytes.
  uint64_t free_before = StackPoolFreeBytes();
  EXPECT_TRUE(ReleaseStackBlock(stack));
  EXPECT_EQ(StackPoolFreeBytes(), free_before + 32768);
  int on_stack = 0;
  EXPECT_FALSE(ReleaseStackBlock(&on_stack));
}

}  // namespace
}  // namespace script
