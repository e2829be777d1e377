#pragma once
// The memory manager's eight size-class pools and the per-thread caches in front of them.
//
// Each thread that allocates keeps, for each size class, a stack of free blocks that it takes
// from and gives back to the class's pool in batches under the pool's lock, so that a common
// allocation or release touches no lock and no line another thread writes. Any thread may
// release a block made on another: the block joins the releasing thread's stack, and a stack that
// reaches its limit gives its older half back to the pool, where every thread finds it.
//
// The common allocation and release are inline here, so that the memory manager's entry points
// make no call for them: each reads one count and one limit from the first line of the thread's
// cache, and touches one slot of a stack.
//
// Invariants: a block on a stack is free, marked free (poisoned under AddressSanitizer) and
// counted as used by its pool; the figures count it as free (`ClassFreeBytes`). A cache's limits
// are zero unless it is active, and so are its counts, so the common paths need no other test:
// a thread whose cache does not serve (not started yet, or ending) always takes the slow paths.
// A thread's stacks go back to the pools when the thread ends; afterwards (later thread-local and
// static destructors) that thread allocates and releases at the pools directly.
//
// Threads: a stack is touched only by its own thread; `ClassFreeBytes` reads the stacks' counts
// (relaxed atomics) under the registry lock, which also guards the list of live caches.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "runner/script/Memory_Pool.h"

namespace script::detail {

inline constexpr int kSizeClassCount = 8;

// Index of a size class (8, 16, ... 512, 16384) in the class tables; p_class is one of them.
[[nodiscard]] constexpr int SizeClassIndex(uint32_t p_class) {
  if (p_class == 16384) return kSizeClassCount - 1;
  int index = 0;
  for (uint32_t size = 8; size < p_class; size *= 2) ++index;
  return index;
}

inline constexpr uint32_t kClassBlockSize[kSizeClassCount] = {8, 16, 32, 64, 128, 256, 512, 16384};

// Blocks a thread keeps per class: about 16 KB of small blocks (fewer of the larger ones); a
// stack that runs dry takes half its limit from the pool, a full one gives half back.
inline constexpr uint32_t kStackCapacity = 256;
inline constexpr uint32_t kStackLimit[kSizeClassCount] = {256, 256, 256, 128, 64, 32, 16, 2};
static_assert(kStackLimit[0] <= kStackCapacity, "limits fit the stacks");

enum class CacheState : uint8_t {
  Unused,    // the thread has not allocated yet
  Starting,  // arming the thread-exit hook; allocations meanwhile go to the pools
  Active,    // the stacks serve the thread
  Retired,   // the thread is ending: the stacks went back, the pools serve it directly
};

struct ThreadCache {
  // The common paths read only these two rows, which share one cache line.
  std::atomic<uint32_t> counts[kSizeClassCount] =
      {};                                 // blocks on each stack, written by the owning thread only
  uint32_t limits[kSizeClassCount] = {};  // kStackLimit while Active, 0 otherwise
  CacheState state = CacheState::Unused;
  ThreadCache* next = nullptr;  // the registry's list
  void* blocks[kSizeClassCount][kStackCapacity] = {};
};

// Trivially destructible, so it stays usable until the thread is gone; a thread-end hook in
// Memory_ThreadCache.cpp gives its blocks back.
extern constinit thread_local ThreadCache t_thread_cache;

// The slow paths, each the whole of its request: a thread whose cache does not serve, an empty
// stack, a full one. Called last, so that the common paths need no stack frame.
[[nodiscard]] void* AllocateRefilling(int p_index, bool p_clear);
void ReleaseSpilling(int p_index, void* p_block);

// Readies a block taken from a stack or a pool for its caller.
inline void* HandOut(int p_index, void* p_block, bool p_clear) {
  UnpoisonPoolBlock(p_block, kClassBlockSize[p_index]);
  if (p_clear) std::memset(p_block, 0, kClassBlockSize[p_index]);
  return p_block;
}

// A block of the class, zeroed when p_clear; null when its pool could not grow.
[[nodiscard]] inline void* ClassAllocate(int p_index, bool p_clear) {
  ThreadCache& cache = t_thread_cache;
  uint32_t count = cache.counts[p_index].load(std::memory_order_relaxed);
  if (count == 0) [[unlikely]]
    return AllocateRefilling(p_index, p_clear);
  void* block = cache.blocks[p_index][--count];
  cache.counts[p_index].store(count, std::memory_order_relaxed);
  return HandOut(p_index, block, p_clear);
}

// Takes back a block of the class p_index, which the caller found from the block's address.
inline void ClassRelease(int p_index, void* p_block) {
  PoisonPoolBlock(p_block, kClassBlockSize[p_index]);
  ThreadCache& cache = t_thread_cache;
  const uint32_t count = cache.counts[p_index].load(std::memory_order_relaxed);
  if (count < cache.limits[p_index]) [[likely]] {
    cache.blocks[p_index][count] = p_block;
    cache.counts[p_index].store(count + 1, std::memory_order_relaxed);
    return;
  }
  ReleaseSpilling(p_index, p_block);
}

// Free bytes of the eight pools, the blocks on every thread's stacks included.
[[nodiscard]] uint64_t ClassFreeBytes();

}  // namespace script::detail
