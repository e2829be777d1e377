#pragma once
// The memory manager's eight size-class pools and the per-thread caches in front of them.
//
// Each thread that allocates keeps, for each size class, a stack of free blocks that it takes
// from and gives back to the class's pool in batches under the pool's lock, so that a common
// allocation or release touches no lock and no line another thread writes. Any thread may
// release a block made on another: the block joins the releasing thread's stack, and a stack that
// reaches its limit gives its older half back to the pool, where every thread finds it.
//
// Invariants: a block on a stack is free, marked free (poisoned under AddressSanitizer) and
// counted as used by its pool; the figures count it as free (`ClassFreeBytes`). A thread's stacks
// go back to the pools when the thread ends; afterwards (later thread-local and static
// destructors) that thread allocates and releases at the pools directly.
//
// Threads: a stack is touched only by its own thread; `ClassFreeBytes` reads the stacks' counts
// (relaxed atomics) under the registry lock, which also guards the list of live caches.

#include <cstdint>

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

// A block of the class, zeroed when p_clear; null when its pool could not grow.
[[nodiscard]] void* ClassAllocate(int p_index, bool p_clear);
// Takes back a block of the class p_index, which the caller found from the block's address.
void ClassRelease(int p_index, void* p_block);
// Free bytes of the eight pools, the blocks on every thread's stacks included.
[[nodiscard]] uint64_t ClassFreeBytes();

}  // namespace script::detail
