#include "runner/script/Memory_Pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_ThreadCache.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define POOL_SANITIZED 1
#endif

namespace script {

// ---------------------------------------------------------------------------------------------
// Page table. Large pages (two granules or more) live in a radix map from 64 KB granule to page:
// a granule meets at most two such pages, the one covering its first byte and the one beginning
// inside it, so each granule keeps those two (start, end) pairs. Writers hold the table's lock;
// readers load the pairs atomically without it (end before start is written, start before end is
// cleared, so a reader that sees a start also sees its end). Small pages sit in a sorted array,
// the interleaved sequence start0, end0, start1, end1, ..., searched under the lock. Both live in
// C-heap memory (not the memory manager: the table is consulted by its own release path). A large
// page's start carries its pool's size class + 1 in its low bits (pages are 16-aligned), so that
// a release finds the class without reading the page.
// ---------------------------------------------------------------------------------------------

namespace {

constexpr size_t kPageTableInitialPairs = 16;
constexpr unsigned kGranuleShift = 16;
constexpr unsigned kLeafBits = 16;
constexpr unsigned kTopBits = 16;  // 16 + 16 + 16: the 48-bit user address space
constexpr uintptr_t kLargePageBytes = uintptr_t{2} << kGranuleShift;

// The two pages a granule meets; 0 in a start means none.
struct GranulePages {
  uintptr_t covering_start, covering_end;    // the page holding the granule's first byte
  uintptr_t beginning_start, beginning_end;  // the page that starts inside the granule
};

constexpr uintptr_t kClassTagMask = 15;  // the low bits of a tagged start
static_assert(detail::kSizeClassCount < kClassTagMask, "a size class + 1 fits the tag");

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

constinit PageTable g_page_table;

uintptr_t LoadWord(uintptr_t& p_word, std::memory_order p_order) {
  return std::atomic_ref<uintptr_t>(p_word).load(p_order);
}
void StoreWord(uintptr_t& p_word, uintptr_t p_value, std::memory_order p_order) {
  std::atomic_ref<uintptr_t>(p_word).store(p_value, p_order);
}

// The granule record of p_address, or null when its leaf was never made.
inline GranulePages* FindGranule(PageTable& p_table, uintptr_t p_address) {
  if ((p_address >> (kGranuleShift + kLeafBits + kTopBits)) != 0) return nullptr;
  RadixLeaf* leaf = p_table.leaves[p_address >> (kGranuleShift + kLeafBits)].load(std::memory_order_acquire);
  if (!leaf) return nullptr;
  return &leaf->granules[(p_address >> kGranuleShift) & ((uintptr_t{1} << kLeafBits) - 1)];
}

// The granule record of p_address, its leaf made when missing. Table lock held.
GranulePages* MakeGranule(PageTable& p_table, uintptr_t p_address) {
  RUNNER_ASSERT((p_address >> (kGranuleShift + kLeafBits + kTopBits)) == 0,
                "pool page outside the 48-bit address space");
  std::atomic<RadixLeaf*>& slot = p_table.leaves[p_address >> (kGranuleShift + kLeafBits)];
  if (!slot.load(std::memory_order_relaxed)) {
    auto* leaf = static_cast<RadixLeaf*>(std::calloc(1, sizeof(RadixLeaf)));
    RUNNER_ASSERT(leaf, "page table could not grow");
    slot.store(leaf, std::memory_order_release);
  }
  return FindGranule(p_table, p_address);
}

// Enters (p_set, its start tagged with p_tag) or clears a large page in every granule it meets.
// Table lock held.
void MarkLargePage(PageTable& p_table, uintptr_t p_start, uintptr_t p_end, bool p_set, uintptr_t p_tag = 0) {
  for (uintptr_t granule = p_start >> kGranuleShift; granule <= p_end >> kGranuleShift; ++granule) {
    GranulePages* pages = MakeGranule(p_table, granule << kGranuleShift);
    const bool beginning = granule == p_start >> kGranuleShift;
    uintptr_t& start = beginning ? pages->beginning_start : pages->covering_start;
    uintptr_t& end = beginning ? pages->beginning_end : pages->covering_end;
    if (p_set) {
      RUNNER_ASSERT(start == 0, "pool pages overlap");
      StoreWord(end, p_end, std::memory_order_relaxed);
      StoreWord(start, p_start | p_tag, std::memory_order_release);
    } else {
      StoreWord(start, 0, std::memory_order_relaxed);
      StoreWord(end, 0, std::memory_order_relaxed);
    }
  }
}

// Index of the first value not below p_address in the interleaved sequence.
size_t LowerBound(const PageTable& p_table, uintptr_t p_address) {
  size_t low = 0;
  size_t high = p_table.pairs * 2;
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (p_table.bounds[middle] < p_address)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// The start of the small page holding p_address (after its start, up to its end), or 0.
[[gnu::noinline]] uintptr_t FindSmallPage(PageTable& p_table, uintptr_t p_address) {
  std::scoped_lock guard(p_table.lock);
  size_t at = LowerBound(p_table, p_address);
  // An odd position lies on a page's end bound: the address is after that page's start.
  if (at >= p_table.pairs * 2 || at % 2 == 0) return 0;
  return p_table.bounds[at - 1];
}

// The tagged start of the large page holding p_address (after its start, up to its end), or 0.
inline uintptr_t FindLargePage(PageTable& p_table, uintptr_t p_address) {
  GranulePages* pages = FindGranule(p_table, p_address);
  if (!pages) return 0;
  uintptr_t tagged = LoadWord(pages->beginning_start, std::memory_order_acquire);
  uintptr_t start = tagged & ~kClassTagMask;
  if (start != 0 && p_address > start && p_address <= LoadWord(pages->beginning_end, std::memory_order_relaxed))
    return tagged;
  tagged = LoadWord(pages->covering_start, std::memory_order_acquire);
  start = tagged & ~kClassTagMask;
  if (start != 0 && p_address > start && p_address <= LoadWord(pages->covering_end, std::memory_order_relaxed))
    return tagged;
  return 0;
}

}  // namespace

void PageTableRegister(uintptr_t p_page_start, uintptr_t p_page_end, int32_t p_size_class) {
  PageTable& table = g_page_table;
  std::scoped_lock guard(table.lock);
  if (p_page_end - p_page_start + 1 >= kLargePageBytes) {
    RUNNER_ASSERT((p_page_start & kClassTagMask) == 0, "a large pool page is 16-aligned");
    MarkLargePage(table, p_page_start, p_page_end, true, uintptr_t(p_size_class + 1));
    return;
  }
  if (table.pairs == table.capacity) {
    size_t capacity = table.capacity ? table.capacity + table.capacity / 2 : kPageTableInitialPairs;
    auto* bounds = static_cast<uintptr_t*>(std::realloc(table.bounds, capacity * 2 * sizeof(uintptr_t)));
    RUNNER_ASSERT(bounds, "page table could not grow");
    table.bounds = bounds;
    table.capacity = capacity;
  }
  size_t at = LowerBound(table, p_page_start);
  RUNNER_ASSERT(at % 2 == 0, "pool pages overlap");
  std::memmove(table.bounds + at + 2, table.bounds + at, (table.pairs * 2 - at) * sizeof(uintptr_t));
  table.bounds[at] = p_page_start;
  table.bounds[at + 1] = p_page_end;
  ++table.pairs;
  table.small_pages.store(table.pairs, std::memory_order_release);
}

void PageTableUnregister(uintptr_t p_page_start) {
  PageTable& table = g_page_table;
  std::scoped_lock guard(table.lock);
  GranulePages* pages = FindGranule(table, p_page_start);
  if (pages && (pages->beginning_start & ~kClassTagMask) == p_page_start) {
    MarkLargePage(table, p_page_start, pages->beginning_end, false);
    return;
  }
  size_t at = LowerBound(table, p_page_start);
  if (at >= table.pairs * 2 || table.bounds[at] != p_page_start) return;
  std::memmove(table.bounds + at, table.bounds + at + 2,
               (table.pairs * 2 - at - 2) * sizeof(uintptr_t));
  --table.pairs;
  table.small_pages.store(table.pairs, std::memory_order_release);
}

PageHit PageTableLookup(const void* p_address) {
  auto address = reinterpret_cast<uintptr_t>(p_address);
  PageTable& table = g_page_table;
  if (uintptr_t tagged = FindLargePage(table, address))
    return {tagged & ~kClassTagMask, int32_t(tagged & kClassTagMask) - 1};
  if (table.small_pages.load(std::memory_order_acquire) != 0) return {FindSmallPage(table, address), -1};
  return {0, -1};
}

CBucketBase* PageTableFind(const void* p_address) {
  const uintptr_t page_start = PageTableLookup(p_address).page_start;
  return page_start ? PageOwner(page_start) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pool machinery
// ---------------------------------------------------------------------------------------------

namespace detail {

namespace {
constexpr uintptr_t kPageHeader = 16;
constexpr unsigned char kPageFill = 'x';
// Filling a new page touches every byte of it (most of start-up's CPU), so only the builds that
// hunt memory faults mark fresh pages; elsewhere they stay as the heap gave them.
#if !defined(NDEBUG) || defined(POOL_SANITIZED)
constexpr bool kFillNewPages = true;
#else
constexpr bool kFillNewPages = false;
#endif

// The free stack's first size (addresses).
constexpr uint32_t kFreeStackInitial = 256;
}  // namespace

void BucketCore::ReserveFree(uint32_t p_more) {
  if (m_free_capacity - m_free_top >= p_more) return;
  uint32_t capacity = m_free_capacity ? m_free_capacity : kFreeStackInitial;
  while (capacity - m_free_top < p_more) capacity *= 2;
  auto* grown = static_cast<void**>(std::realloc(m_free_blocks, sizeof(void*) * capacity));
  RUNNER_ASSERT(grown, "pool free stack could not grow");
  m_free_blocks = grown;
  m_free_capacity = capacity;
}

void BucketCore::PushFree(void* p_block) {
  ReserveFree(1);
  m_free_blocks[m_free_top++] = p_block;
  PoisonPoolBlock(p_block, m_block_size);
}

bool BucketCore::AddPage(CBucketBase* p_owner) {
  auto* page = static_cast<unsigned char*>(
      TrackedAlloc(uint64_t{m_page_size} + m_block_size + kPageHeader, __FILE__, __LINE__, false));
  if (!page) return false;
  auto page_address = reinterpret_cast<uintptr_t>(page);
  std::memset(page, 0, kPageHeader);
  if constexpr (kFillNewPages) std::memset(page + kPageHeader, kPageFill, m_page_size + m_block_size);
  reinterpret_cast<void**>(page)[0] = m_pages;
  reinterpret_cast<CBucketBase**>(page)[1] = p_owner;
  m_pages = page;

  uint32_t count = m_page_size / m_block_size - 1;
  m_carve_first = (page_address + kPageHeader + m_block_size) & ~uintptr_t{m_block_size - 1};
  m_carve_left = count;
  m_free_count += static_cast<int32_t>(count);
  PoisonPoolBlock(reinterpret_cast<void*>(m_carve_first), uint64_t{count} * m_block_size);

  if (m_registered)
    PageTableRegister(page_address, page_address + m_page_size + m_block_size + kPageHeader - 1, m_size_class);
  return true;
}

void* BucketCore::TakeLocked(CBucketBase* p_owner) {
  void* block;
  if (m_free_top != 0) {
    block = m_free_blocks[--m_free_top];
  } else {
    if (m_carve_left == 0 && !AddPage(p_owner)) return nullptr;
    --m_carve_left;
    block = reinterpret_cast<void*>(m_carve_first + uintptr_t{m_carve_left} * m_block_size);
  }
  --m_free_count;
  ++m_used_count;
  return block;
}

void* BucketCore::Allocate(CBucketBase* p_owner, bool p_clear) {
  void* block;
  {
    std::scoped_lock guard(m_lock);
    block = TakeLocked(p_owner);
    if (!block) return nullptr;
  }
  UnpoisonPoolBlock(block, m_block_size);
  if (p_clear) std::memset(block, 0, m_block_size);
  return block;
}

uint32_t BucketCore::TakeBatch(CBucketBase* p_owner, void** out_blocks, uint32_t p_count) {
  std::scoped_lock guard(m_lock);
  uint32_t taken = 0;
  while (taken < p_count) {
    void* block = TakeLocked(p_owner);
    if (!block) break;
    out_blocks[taken++] = block;
  }
  return taken;
}

void BucketCore::GiveBatch(void* const* p_blocks, uint32_t p_count) {
  RUNNER_ASSERT(m_registered, "only registered pools take blocks back unchecked");
  std::scoped_lock guard(m_lock);
  ReserveFree(p_count);
  for (uint32_t i = 0; i < p_count; ++i) PushFree(p_blocks[i]);
  m_free_count += static_cast<int32_t>(p_count);
  m_used_count -= static_cast<int32_t>(p_count);
}

bool BucketCore::OwnsBlockArea(const void* p_block) const {
  auto address = reinterpret_cast<uintptr_t>(p_block);
  for (void* page = m_pages; page; page = *static_cast<void**>(page)) {
    auto start = reinterpret_cast<uintptr_t>(page) + kPageHeader;
    if (address >= start && address < start + m_page_size) return true;
  }
  return false;
}

bool BucketCore::Release(void* p_block) {
  std::scoped_lock guard(m_lock);
  if (!m_registered && !OwnsBlockArea(p_block)) return false;
  PushFree(p_block);
  ++m_free_count;
  --m_used_count;
  return true;
}

void BucketCore::Check() {
  std::scoped_lock guard(m_lock);
  for (uint32_t i = 0; i < m_free_top; ++i)
    RUNNER_ASSERT(OwnsBlockArea(m_free_blocks[i]), "free block outside every page of its pool");
}

void BucketCore::FreePages() {
  std::scoped_lock guard(m_lock);
  while (m_pages) {
    void* page = m_pages;
    m_pages = *static_cast<void**>(page);
    if (m_registered) PageTableUnregister(reinterpret_cast<uintptr_t>(page));
    UnpoisonPoolBlock(page, m_page_size + m_block_size + kPageHeader);
    TrackedFree(page);
  }
  std::free(m_free_blocks);
  m_free_blocks = nullptr;
  m_free_top = m_free_capacity = 0;
  m_carve_first = 0;
  m_carve_left = 0;
  m_free_count = 0;
  m_used_count = 0;
}

uint64_t BucketCore::FreeBytes() {
  std::scoped_lock guard(m_lock);
  return uint64_t(m_free_count) * m_block_size;
}

int32_t BucketCore::UsedCount() {
  std::scoped_lock guard(m_lock);
  return m_used_count;
}

int32_t BucketCore::FreeCount() {
  std::scoped_lock guard(m_lock);
  return m_free_count;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Interpreter stacks
// ---------------------------------------------------------------------------------------------

namespace {
using StackPool = CBucket<32768, 1024 * 1024, false>;
constinit NoDestroy<StackPool> g_stack_pool;
}  // namespace

void* AcquireStackBlock(bool p_clear) { return g_stack_pool.Get().Allocate(p_clear); }
bool ReleaseStackBlock(void* p_block) { return g_stack_pool.Get().Release(p_block); }
uint64_t StackPoolFreeBytes() { return g_stack_pool.Get().FreeBytes(); }

}  // namespace script
