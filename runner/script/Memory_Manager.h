#pragma once
// The memory manager: every allocation of the runner goes through here.
//
// Blocks of 1 to 512 bytes and of exactly 16384 bytes come from size-class pools (8, 16, 32,
// 64, 128, 256, 512, 16384 bytes); every other block comes from the C heap behind a 32-byte
// guarded header that records the requested size and carries the markers 0xDEADC0DE and
// 0xBAADB00B. Instances have a pool of their own (Memory_RecordPool.h). Until `TrackedAllocInit`
// runs (and always when built with RUNNER_PLAIN_MALLOC, so that sanitizers see every block) every
// request takes the heap route; a release finds the route again from the address, so blocks made
// before start-up free correctly after it.
//
// The global `new` lands here with clear = true: every object made with `new` starts zeroed,
// and it never returns null (exhaustion is reported, then std::bad_alloc is thrown).
//
// Threads: any thread allocates and releases. Pool blocks come from and go to the thread's own
// cache of each size class (Memory_ThreadCache.h), which trades batches with the pool under the
// pool's lock; finding a block's pool takes no lock. Lock order on the heap route: one of 32
// release stripe locks, then the heap lock; a pool that needs a page takes the heap lock and then
// the page-table lock inside its own.

#include <cstdint>

namespace script {

#if defined(RUNNER_PLAIN_MALLOC)
inline constexpr bool kPlainMalloc = true;
#else
inline constexpr bool kPlainMalloc = false;
#endif

inline constexpr uint32_t kHeaderMarker1 = 0xDEADC0DE;
inline constexpr uint32_t kHeaderMarker2 = 0xBAADB00B;
inline constexpr uint32_t kAlignedMarker = 0x1234ABCD;
inline constexpr uint32_t kGuardHeaderSize = 32;

// Size 0 gives null without error. On exhaustion the memory figures are printed, the failure is
// raised as a runtime error and, if that returns, null is returned (no lock of the memory
// manager or a pool is held while it is raised).
[[nodiscard]] void* TrackedAlloc(uint64_t p_size, const char* p_file, int p_line, bool p_clear);
// p_alignment is a power of two. Not cleared. Null for size 0.
[[nodiscard]] void* TrackedAllocAligned(uint64_t p_size, uint64_t p_alignment, const char* p_file,
                                        int p_line);
// Null does nothing. p_internal is set only by the memory manager's own releases.
void TrackedFree(void* p_block, bool p_internal = false);
// Null reallocates as a fresh cleared block; size 0 releases and returns null. A moved block
// keeps min(old, new) bytes and the rest is zero. On failure returns null and keeps the old block.
[[nodiscard]] void* TrackedRealloc(void* p_block, uint64_t p_new_size, const char* p_file, int p_line);
void TrackedReallocInPlace(void** p_block_variable, uint64_t p_new_size, const char* p_file, int p_line);
// True for a heap block made here (directly or through an aligned allocation).
[[nodiscard]] bool IsTrackedBlock(const void* p_block);
// Turns the pool route on. Called once at start-up; harmless when repeated. The first call also
// keeps the C heap's large blocks and its free top for reuse rather than handing them back to the
// system, unless the environment tunes the C heap (CHeapTunedByEnvironment): then its settings stand.
void TrackedAllocInit();
// True when one of glibc's MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_, MALLOC_TOP_PAD_,
// MALLOC_MMAP_MAX_ or a glibc.malloc tunable is set in the environment.
[[nodiscard]] bool CHeapTunedByEnvironment();
[[nodiscard]] bool IsTrackedAllocInitialised();

// The largest block one request may take: by default the machine's physical memory, since no
// larger block can be backed (the C heap may hand one out and the process then dies touching it,
// and a sanitizer's allocator ends the process rather than return null). A larger request fails
// as exhaustion does: reported, then null. A process under an outside memory limit (a fuzzer's)
// sets its limit here; 0 restores the default.
[[nodiscard]] uint64_t LargestAllocation();
void SetLargestAllocation(uint64_t p_bytes);

// Typed conveniences that record the caller's position (through the compiler's built-ins, which
// both compilers the project builds with have; clang's standard library lacks source_location).
[[nodiscard]] inline void* MemAlloc(uint64_t p_size, bool p_clear = true,
                                    const char* p_file = __builtin_FILE(), int p_line = __builtin_LINE()) {
  return TrackedAlloc(p_size, p_file, p_line, p_clear);
}
[[nodiscard]] inline void* MemRealloc(void* p_block, uint64_t p_new_size,
                                      const char* p_file = __builtin_FILE(), int p_line = __builtin_LINE()) {
  return TrackedRealloc(p_block, p_new_size, p_file, p_line);
}
inline void MemFree(void* p_block) {
  TrackedFree(p_block);
}

// The blocks this thread has asked for since it started, on every route (the global `new` and
// reallocations included). Two readings around a piece of code tell whether it allocated.
[[nodiscard]] uint64_t ThreadAllocationCount();
// Counts one block made by a pool outside the memory manager's routes (the record pool).
void NoteThreadAllocation();

// Figures of the heap: bytes held in guarded heap blocks and their peak.
struct HeapCounters {
  uint64_t held_bytes;
  uint64_t peak_bytes;
};
[[nodiscard]] HeapCounters GetHeapCounters();

// Free bytes sitting in every pool (free blocks x block size), the interpreter stacks included.
[[nodiscard]] uint64_t GetPoolMemoryInUse();

// The debugger's figures: bytes the C heap has in use less the free bytes of the pools and of the
// variable cells (which count as free), and the peak, raised to the total when the total is higher.
struct MemoryFigures {
  uint64_t total_used;
  uint64_t free;
  uint64_t peak;
};
MemoryFigures DebugGetMemoryStats();

// Prints the non-zero figures to the release console unless p_quiet, and calls p_callback with
// "totalUsed", "free" and "peakUsage" for each non-zero one.
using MemoryStatCallback = void (*)(void* p_user, const char* p_name, int64_t p_value);
void ReportMemoryStats(MemoryStatCallback p_callback, void* p_user, bool p_quiet);

// For the pools, which must not report while they hold their lock: a heap block for a new page
// (not cleared; null on failure, nothing reported), and the exhaustion report made after the
// lock is let go. A report raised while this thread reports is dropped, so that the report's own
// allocations fail plainly (null) instead of reporting again. A report that could not be made
// for want of memory (or was raised as a script error short of it) prints the failure's line
// ("Memory allocation failed: ...") on its own, without allocating, so that it reaches the
// console whichever size class ran dry.
[[nodiscard]] void* AllocatePoolPage(uint64_t p_size);
void ReportExhaustion(uint64_t p_size);

// Debug aid: released blocks are filled with 0xDD before they go back (collector stress mode).
void SetPoisonFreedBlocks(bool p_on);
[[nodiscard]] bool PoisoningFreedBlocks();

// "MemoryManagerMutex": guards string reference counts and the error path.
void MemoryManagerLock();
void MemoryManagerUnlock();

// The size class a request takes, or 0 for the heap route (pure; used by tests and the pools).
[[nodiscard]] constexpr uint32_t PoolClassFor(uint64_t p_size) {
  if (p_size == 0) return 0;
  if (p_size == 16384) return 16384;
  if (p_size > 512) return 0;
  uint32_t size_class = 8;
  while (size_class < p_size) size_class *= 2;
  return size_class;
}

}  // namespace script
