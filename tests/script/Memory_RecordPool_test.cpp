#include "runner/script/Memory_RecordPool.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "runner/script/Memory_Manager.h"
#include "tests/support/Allocation_Limit.h"

namespace script {
namespace {

uintptr_t Address(const void* p_pointer) {
  return reinterpret_cast<uintptr_t>(p_pointer);
}

// Blocks lie in block slots past the records' area; every address inside a block finds the same
// record, in the page's head, and no two blocks share one.
TEST(RecordPool, EachBlockFindsItsOwnRecordInItsPagesHead) {
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < 3 * kRecordBlocksPerPage; ++i) blocks.push_back(AllocateRecordBlock());
  std::set<uintptr_t> records;
  for (void* block : blocks) {
    const uintptr_t at = Address(block);
    const uintptr_t page = at & ~(kRecordPageBytes - 1);
    EXPECT_EQ(at % kRecordBlockBytes, 0u);
    EXPECT_GE(at - page, kRecordAreaSlots * kRecordBlockBytes);
    void* record = RecordOf(block);
    EXPECT_TRUE(records.insert(Address(record)).second);
    EXPECT_GE(Address(record), page + kRecordAreaSlots * kRecordBytes);
    EXPECT_LT(Address(record), page + kRecordAreaSlots * kRecordBlockBytes);
    EXPECT_EQ(RecordOf(static_cast<char*>(block) + kRecordBlockBytes - 1), record);
    EXPECT_TRUE(InRecordPool(static_cast<char*>(block) + 100));
  }
  for (void* block : blocks) ReleaseRecordBlock(block);
}

// A block given back and taken again comes zeroed, with its record zeroed too.
TEST(RecordPool, ABlockTakenAgainStartsZeroedWithItsRecord) {
  if (kPlainMalloc) GTEST_SKIP() << "blocks given back are never handed out again in this build";
  void* block = AllocateRecordBlock();
  std::memset(block, 0x5A, kRecordBlockBytes);
  std::memset(RecordOf(block), 0x5A, kRecordBytes);
  ReleaseRecordBlock(block);
  void* again = AllocateRecordBlock();
  EXPECT_EQ(again, block);  // the lowest free block goes out first
  const auto* bytes = static_cast<const unsigned char*>(again);
  const auto* record = static_cast<const unsigned char*>(RecordOf(again));
  for (uintptr_t i = 0; i < kRecordBlockBytes; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (uintptr_t i = 0; i < kRecordBytes; ++i) ASSERT_EQ(record[i], 0) << i;
  ReleaseRecordBlock(again);
}

// A block given back keeps nothing of its record for a stale reader: the record is filled (and
// poisoned under AddressSanitizer), and a second release of the block stops the process.
TEST(RecordPoolDeathTest, AGivenBackRecordIsFilledAndASecondReleaseStops) {
  void* block = AllocateRecordBlock();
  auto* record = static_cast<unsigned char*>(RecordOf(block));
  std::memset(record, 0x11, kRecordBytes);
  ReleaseRecordBlock(block);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(__asan_address_is_poisoned(record));
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  ASAN_UNPOISON_MEMORY_REGION(record, kRecordBytes);
#endif
  for (uintptr_t i = 0; i < kRecordBytes; ++i) EXPECT_EQ(record[i], 0xDD) << i;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(record, kRecordBytes);
#endif
  EXPECT_DEATH(ReleaseRecordBlock(block), "twice");
}

// With no free block left and no page to be had, a request is reported and throws; the pool's
// counts stay as they were.
TEST(RecordPool, ARequestWithNoPageToBeHadThrows) {
  std::vector<void*> taken;
  while (GetRecordPoolCounts().free > 0) taken.push_back(AllocateRecordBlock());
  const RecordPoolCounts before = GetRecordPoolCounts();
  {
    testing_support::AllocationLimit limit(4096);
    EXPECT_THROW((void)AllocateRecordBlock(), std::bad_alloc);
  }
  const RecordPoolCounts after = GetRecordPoolCounts();
  EXPECT_EQ(after.used, before.used);
  EXPECT_EQ(after.free, before.free);
  EXPECT_EQ(after.pages, before.pages);
  const uint64_t allocations = ThreadAllocationCount();
  void* more = AllocateRecordBlock();                   // a page again, once the limit is gone
  EXPECT_EQ(ThreadAllocationCount(), allocations + 2);  // the block, and the page it came with
  taken.push_back(more);
  for (void* block : taken) ReleaseRecordBlock(block);
}

// Blocks given back in any order go out again lowest address first within a chunk: here a chunk
// made once every earlier one is full.
TEST(RecordPool, BlocksGivenBackGoOutAgainLowestFirst) {
  if (kPlainMalloc) GTEST_SKIP() << "blocks given back are never handed out again in this build";
  std::vector<void*> earlier;
  while (GetRecordPoolCounts().free > 0) earlier.push_back(AllocateRecordBlock());
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < 2 * kRecordBlocksPerPage + 17; ++i) blocks.push_back(AllocateRecordBlock());
  std::vector<void*> given(blocks.begin(), blocks.end());
  for (size_t i = 0; i < given.size(); ++i) std::swap(given[i], given[(i * 7919 + 13) % given.size()]);
  given.resize(given.size() / 2);
  for (void* block : given) ReleaseRecordBlock(block);
  std::sort(given.begin(), given.end());
  for (void* block : given) EXPECT_EQ(AllocateRecordBlock(), block);
  for (void* block : blocks) ReleaseRecordBlock(block);
  for (void* block : earlier) ReleaseRecordBlock(block);
}

TEST(RecordPool, CountsBlocksAndAddressesOutsideIt) {
  const RecordPoolCounts before = GetRecordPoolCounts();
  void* block = AllocateRecordBlock();
  RecordPoolCounts during = GetRecordPoolCounts();
  EXPECT_EQ(during.used, before.used + 1);
  EXPECT_EQ(during.used + during.free, during.pages * kRecordBlocksPerPage);
  ReleaseRecordBlock(block);
  EXPECT_EQ(GetRecordPoolCounts().used, before.used);
  int on_stack = 0;
  std::vector<char> on_heap(64);
  EXPECT_FALSE(InRecordPool(&on_stack));
  EXPECT_FALSE(InRecordPool(on_heap.data()));
  // The records' area of a page is not a block.
  const uintptr_t page = Address(block) & ~(kRecordPageBytes - 1);
  EXPECT_FALSE(InRecordPool(reinterpret_cast<void*>(page + 8)));
}

// Blocks given back on one thread while another takes them (the collector's thread frees
// instances the main thread makes): none is handed out twice, and the counts come back.
TEST(RecordPool, ReleasesOnAnotherThreadNeverHandABlockOutTwice) {
  const RecordPoolCounts before = GetRecordPoolCounts();
  constexpr int kRounds = 40;
  constexpr int kBatch = 300;
  bool twice = false;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<void*> batch;
    for (int i = 0; i < kBatch; ++i) batch.push_back(AllocateRecordBlock());
    std::thread releaser([&batch] {
      for (void* block : batch) ReleaseRecordBlock(block);
    });
    // Meanwhile this thread takes blocks, and holds every one it took: each must differ from the
    // others it holds.
    std::set<void*> mine;
    for (int i = 0; i < kBatch * 2; ++i)
      if (!mine.insert(AllocateRecordBlock()).second) twice = true;
    releaser.join();
    for (void* block : mine) ReleaseRecordBlock(block);
  }
  EXPECT_FALSE(twice);
  EXPECT_EQ(GetRecordPoolCounts().used, before.used);
}

// Neither an address inside a block nor a block of the C heap is taken back, and the check reads
// nothing outside the pool first.
TEST(RecordPoolDeathTest, AForeignBlockStopsTheProcess) {
  void* block = AllocateRecordBlock();
  EXPECT_DEATH(ReleaseRecordBlock(static_cast<char*>(block) + 8), "not one of its blocks");
  void* foreign = std::aligned_alloc(kRecordBlockBytes, kRecordBlockBytes);
  EXPECT_DEATH(ReleaseRecordBlock(foreign), "not one of its blocks");
  std::free(foreign);
  ReleaseRecordBlock(block);
}

}  // namespace
}  // namespace script
