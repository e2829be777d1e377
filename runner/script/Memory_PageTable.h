#pragma once
// The process-wide page table of the registered pools: which pool page, if any, holds an address.
// Only the memory manager's own files and its tests include this; everything else asks
// `PageTableFind` (Memory_Pool.h).
//
// Large pages (two granules or more) live in a radix map from 64 KB granule to page: a granule
// meets at most two such pages, the one covering its first byte and the one beginning inside it,
// so each granule keeps those two (start, end) pairs. A large page's start carries its pool's size
// class + 1 in its low bits (pages are 16-aligned), so that a release finds the class without
// reading the page. Small pages (pools that tests make) sit in a sorted array, the interleaved
// sequence start0, end0, start1, end1, ..., searched under the table's lock. Both live in C-heap
// memory (not the memory manager: the table is consulted by its own release path).
//
// Invariants: pages never overlap, so an address lies in at most one of its granule's two pages.
// A reader that sees a page's start also sees its end (end is written before start, start is
// cleared before end).
//
// Threads: writers (Memory_Pool.cpp) hold the table's lock; the large-page lookup below reads
// without it, from any thread, and is the whole of a release's search for its pool.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace script {

namespace detail {

inline constexpr unsigned kGranuleShift = 16;
inline constexpr unsigned kLeafBits = 16;
inline constexpr unsigned kTopBits = 16;  // 16 + 16 + 16: the 48-bit user address space
inline constexpr uintptr_t kLargePageBytes = uintptr_t{2} << kGranuleShift;
inline constexpr uintptr_t kClassTagMask = 15;  // the low bits of a tagged start

// The two pages a granule meets; 0 in a start means none.
struct GranulePages {
  uintptr_t covering_start, covering_end;    // the page holding the granule's first byte
  uintptr_t beginning_start, beginning_end;  // the page that starts inside the granule
};

struct RadixLeaf {
  GranulePages granules[size_t{1} << kLeafBits];
};

struct PageTable {
  std::atomic<RadixLeaf*> leaves[size_t{1} << kTopBits] = {};
  uintptr_t* bounds = nullptr;  // small pages: 2 * capacity values
  size_t pairs = 0;
  size_t capacity = 0;
  std::atomic<size_t> small_pages{0};
  std::mutex lock;
};

extern constinit PageTable g_page_table;

inline uintptr_t LoadWord(uintptr_t& p_word, std::memory_order p_order) {
  return std::atomic_ref<uintptr_t>(p_word).load(p_order);
}

// The granule record of p_address, or null when its leaf was never made.
inline GranulePages* FindGranule(PageTable& p_table, uintptr_t p_address) {
  if ((p_address >> (kGranuleShift + kLeafBits + kTopBits)) != 0) return nullptr;
  RadixLeaf* leaf = p_table.leaves[p_address >> (kGranuleShift + kLeafBits)].load(std::memory_order_acquire);
  if (!leaf) return nullptr;
  return &leaf->granules[(p_address >> kGranuleShift) & ((uintptr_t{1} << kLeafBits) - 1)];
}

// The tagged start of the large page holding p_address (after its start, up to its end), or 0.
// The covering page is asked first: a large page covers several granules and begins in one.
inline uintptr_t FindLargePage(PageTable& p_table, uintptr_t p_address) {
  GranulePages* pages = FindGranule(p_table, p_address);
  if (!pages) return 0;
  uintptr_t tagged = LoadWord(pages->covering_start, std::memory_order_acquire);
  uintptr_t start = tagged & ~kClassTagMask;
  if (start != 0 && p_address > start &&
      p_address <= LoadWord(pages->covering_end, std::memory_order_relaxed))
    return tagged;
  tagged = LoadWord(pages->beginning_start, std::memory_order_acquire);
  start = tagged & ~kClassTagMask;
  if (start != 0 && p_address > start &&
      p_address <= LoadWord(pages->beginning_end, std::memory_order_relaxed))
    return tagged;
  return 0;
}

// The start of the small page holding p_address (after its start, up to its end), or 0. Takes
// the table's lock.
[[nodiscard]] uintptr_t FindSmallPage(PageTable& p_table, uintptr_t p_address);

}  // namespace detail

// The page that holds p_address (after its start, up to its last byte): its start (0 for none)
// and its pool's size class (-1 when none), read without the page itself.
struct PageHit {
  uintptr_t page_start;
  int32_t size_class;
};

// The size class (0 to 7) of the memory manager's pool page that holds p_address, or -1: a
// block of any other pool, a heap block. A release's common path, with no call and no lock.
[[nodiscard]] inline int32_t PageTableSizeClass(const void* p_address) {
  const uintptr_t tagged =
      detail::FindLargePage(detail::g_page_table, reinterpret_cast<uintptr_t>(p_address));
  return int32_t(tagged & detail::kClassTagMask) - 1;
}

[[nodiscard]] inline PageHit PageTableLookup(const void* p_address) {
  auto address = reinterpret_cast<uintptr_t>(p_address);
  detail::PageTable& table = detail::g_page_table;
  if (uintptr_t tagged = detail::FindLargePage(table, address)) [[likely]]
    return {tagged & ~detail::kClassTagMask, int32_t(tagged & detail::kClassTagMask) - 1};
  if (table.small_pages.load(std::memory_order_acquire) != 0)
    return {detail::FindSmallPage(table, address), -1};
  return {0, -1};
}

}  // namespace script
