#pragma once
// The record pool: blocks of 512 bytes, each with a 32-byte record kept apart from it, at the head
// of the block's page, where the records of all the page's blocks lie side by side.
//
// An object whose walks read a few fields of many objects keeps those fields in its record: a
// walk over 120 objects of one page then reads 60 lines of records instead of 120 lines of
// objects. A record is found from any address inside its block by arithmetic alone (RecordOf),
// with no load: pages are 64 KB aligned to 64 KB; the page's first 4 KB hold the records of its
// 128 block slots, of which the first 8 are that area itself (their records hold the page's
// header), so a page carries 120 blocks.
//
// Invariants: a block and its record are zeroed when handed out; a free block and its record are
// poisoned under AddressSanitizer, the record filled with 0xDD (the block too while freed blocks
// are poisoned: SetPoisonFreedBlocks); each page's header marks its free blocks, a bit each, so
// that a block given back twice stops the process. A free block goes out from the chunk made
// first that has one, lowest address first within it: the instances made after others were freed
// lie in the order they are made, the order their walks read them in. Pages come in chunks of 16
// from the memory manager's heap and are given back only when the pool's owner goes. used + free
// = the blocks of every page made, except when built with RUNNER_PLAIN_MALLOC: there a block
// given back is never handed out again (nor counted), so that a stale pointer meets poisoned
// memory for the rest of the run, and the pool's limit (4096 chunks, 7.8 M blocks) counts the
// instances made, not those alive.
//
// Life: the pool's state is the script subsystem's owner's (Memory_RecordPool_Parts.h); a block is
// taken, given back or asked about only while that owner lives, the memory figures answer 0 when
// none does.
//
// Threads: any thread allocates and releases; one lock guards the pool (a release on the
// collector's thread takes it as the main thread's allocations do).

#include <cstdint>

namespace script {

inline constexpr uintptr_t kRecordPageBytes = 64 * 1024;
inline constexpr uintptr_t kRecordBlockBytes = 512;
inline constexpr uintptr_t kRecordBytes = 32;
inline constexpr uintptr_t kRecordBlockShift = 9;
static_assert(uintptr_t{1} << kRecordBlockShift == kRecordBlockBytes);
// The block slots the records' area takes at the head of a page.
inline constexpr uintptr_t kRecordAreaSlots =
    kRecordPageBytes / kRecordBlockBytes * kRecordBytes / kRecordBlockBytes;
inline constexpr uint32_t kRecordBlocksPerPage =
    uint32_t(kRecordPageBytes / kRecordBlockBytes - kRecordAreaSlots);
static_assert(kRecordBlocksPerPage == 120);

// The record of the block that holds p_inside (any address within a block of the pool).
[[nodiscard, gnu::always_inline]] inline void* RecordOf(const void* p_inside) {
  const auto address = reinterpret_cast<uintptr_t>(p_inside);
  return reinterpret_cast<void*>((address & ~(kRecordPageBytes - 1)) +
                                 ((address & (kRecordPageBytes - 1)) >> kRecordBlockShift) * kRecordBytes);
}

// A zeroed block whose record is zeroed too; throws std::bad_alloc when no page can be made
// (after the exhaustion report).
[[nodiscard]] void* AllocateRecordBlock();
// Gives a block of AllocateRecordBlock back; null does nothing. A block from anywhere else stops
// the process.
void ReleaseRecordBlock(void* p_block);
// True when p_inside lies in a block slot of one of the pool's pages.
[[nodiscard]] bool InRecordPool(const void* p_inside);

struct RecordPoolCounts {
  int64_t used;   // blocks handed out and not given back
  int64_t free;   // blocks of the pages made, not handed out
  int64_t pages;  // pages made
};
[[nodiscard]] RecordPoolCounts GetRecordPoolCounts();
// Free bytes in the pool (its free blocks with their records), for the memory figures.
[[nodiscard]] uint64_t RecordPoolFreeBytes();

}  // namespace script
