/*
 * Carves pages into equal blocks, recycles released blocks through a stack of addresses, and keeps
 * the table that leads from an address back to its page. A request takes from the free stack
 * first, then from the uncarved part of the newest page, and only then adds a page, which a
 * registered pool enters in the table. Under a pool's lock, its free count equals the stack's
 * height plus the blocks still uncarved. Blocks taken in a batch count as used until they are
 * given back, whether or not a caller has them in use.
 */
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
// Page table (layout and lock-free lookup: Memory_PageTable.h). Small pages' bounds are kept
// sorted here, under the table's lock.
// ---------------------------------------------------------------------------------------------

namespace detail {
constinit PageTable g_page_table;
}  // namespace detail

namespace {

using detail::FindGranule;
using detail::GranulePages;
using detail::kClassTagMask;
using detail::kGranuleShift;
using detail::kLargePageBytes;
using detail::kLeafBits;
using detail::kTopBits;
using detail::PageTable;
using detail::RadixLeaf;

constexpr size_t kPageTableInitialPairs = 16;
static_assert(detail::kSizeClassCount < kClassTagMask, "a size class + 1 fits the tag");

// The granule words are plain integers in calloc memory, so atomic_ref supplies the atomic access
// that the lookup's lock-free reads need.
void StoreWord(uintptr_t& p_word, uintptr_t p_value, std::memory_order p_order) {
  std::atomic_ref<uintptr_t>(p_word).store(p_value, p_order);
}

// The granule record of p_address, its leaf made when missing. Table lock held.
GranulePages* MakeGranule(PageTable& p_table, uintptr_t p_address) {
  RUNNER_ASSERT((p_address >> (kGranuleShift + kLeafBits + kTopBits)) == 0,
                "pool page outside the 48-bit address space");
  std::atomic<RadixLeaf*>& slot = p_table.leaves[p_address >> (kGranuleShift + kLeafBits)];
  if (!slot.load(std::memory_order_relaxed)) {
    // Zeroed memory already means "no page" in every granule. The release store below publishes
    // the leaf after its zeroes, and clearing a page leaves the leaf in place, so a reader's leaf
    // pointer stays valid.
    auto* leaf = static_cast<RadixLeaf*>(std::calloc(1, sizeof(RadixLeaf)));
    RUNNER_ASSERT(leaf, "page table could not grow");
    slot.store(leaf, std::memory_order_release);
  }
  return FindGranule(p_table, p_address);
}

// Enters (p_set, its start tagged with p_tag) or clears a large page in every granule it meets.
// Table lock held.
void MarkLargePage(PageTable& p_table, uintptr_t p_start, uintptr_t p_end, bool p_set, uintptr_t p_tag = 0) {
  // A page from 0x10010 to 0x3500F meets granules 1, 2 and 3: granule 1 records it as beginning
  // there, 2 and 3 as covering them. Clearing must walk the same range, or a stale entry would
  // trip the overlap check when the memory becomes a page again.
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
  // With pages 100-199 and 300-399 the values are 100, 199, 300, 399. Address 150 gives index 1,
  // inside a page; 250 gives index 2, in a gap; 100 gives index 0, so a page's own start counts as
  // outside it.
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

}  // namespace

namespace detail {

uintptr_t FindSmallPage(PageTable& p_table, uintptr_t p_address) {
  std::scoped_lock guard(p_table.lock);
  size_t at = LowerBound(p_table, p_address);
  // An odd position lies on a page's end bound: the address is after that page's start.
  if (at >= p_table.pairs * 2 || at % 2 == 0) return 0;
  return p_table.bounds[at - 1];
}

}  // namespace detail

void PageTableRegister(uintptr_t p_page_start, uintptr_t p_page_end, int32_t p_size_class) {
  PageTable& table = detail::g_page_table;
  std::scoped_lock guard(table.lock);
  // The end is the page's last byte, hence the + 1 to get its size.
  if (p_page_end - p_page_start + 1 >= kLargePageBytes) {
    RUNNER_ASSERT((p_page_start & kClassTagMask) == 0, "a large pool page is 16-aligned");
    // The tag is the class plus one, so a class of -1 stores 0, which the lookup turns back into
    // -1.
    MarkLargePage(table, p_page_start, p_page_end, true, uintptr_t(p_size_class + 1));
    return;
  }
  if (table.pairs == table.capacity) {
    // Capacity counts pairs and grows 16, 24, 36; each pair takes two words, hence the factor 2 in
    // the byte count.
    size_t capacity = table.capacity ? table.capacity + table.capacity / 2 : kPageTableInitialPairs;
    auto* bounds = static_cast<uintptr_t*>(std::realloc(table.bounds, capacity * 2 * sizeof(uintptr_t)));
    RUNNER_ASSERT(bounds, "page table could not grow");
    table.bounds = bounds;
    table.capacity = capacity;
  }
  size_t at = LowerBound(table, p_page_start);
  RUNNER_ASSERT(at % 2 == 0, "pool pages overlap");
  // Entering 200-299 between 100-199 and 300-399 finds index 2 and moves the last two values up to
  // index 4. An odd index would mean that the new start falls inside an existing page.
  std::memmove(table.bounds + at + 2, table.bounds + at, (table.pairs * 2 - at) * sizeof(uintptr_t));
  table.bounds[at] = p_page_start;
  table.bounds[at + 1] = p_page_end;
  ++table.pairs;
  // While this count is zero, PageTableLookup answers a miss without taking the table's lock.
  table.small_pages.store(table.pairs, std::memory_order_release);
}

void PageTableUnregister(uintptr_t p_page_start) {
  PageTable& table = detail::g_page_table;
  std::scoped_lock guard(table.lock);
  GranulePages* pages = FindGranule(table, p_page_start);
  if (pages && (pages->beginning_start & ~kClassTagMask) == p_page_start) {
    // The end is passed by value, so it survives while MarkLargePage zeroes the very record it was
    // read from.
    MarkLargePage(table, p_page_start, pages->beginning_end, false);
    return;
  }
  size_t at = LowerBound(table, p_page_start);
  // A start that is not in the table is ignored, so the call does nothing for an unknown page.
  if (at >= table.pairs * 2 || table.bounds[at] != p_page_start) return;
  std::memmove(table.bounds + at, table.bounds + at + 2, (table.pairs * 2 - at - 2) * sizeof(uintptr_t));
  --table.pairs;
  table.small_pages.store(table.pairs, std::memory_order_release);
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

// The extra block leaves room for rounding the first block to its own size, and the header holds
// two pointers. A page size of 1024 with 64-byte blocks asks for 1024 + 64 + 16 = 1104 bytes.
uint64_t BucketCore::PageBytes() const {
  return uint64_t{m_page_size} + m_block_size + kPageHeader;
}

// Runs under the pool's lock. With 250 of 256 entries filled, a request for 10 more doubles the
// capacity to 512. The array comes from realloc, so it must go back through std::free and not
// TrackedFree.
void BucketCore::ReserveFree(uint32_t p_more) {
  if (m_free_capacity - m_free_top >= p_more) return;
  uint32_t capacity = m_free_capacity ? m_free_capacity : kFreeStackInitial;
  while (capacity - m_free_top < p_more) capacity *= 2;
  auto* grown = static_cast<void**>(std::realloc(m_free_blocks, sizeof(void*) * capacity));
  RUNNER_ASSERT(grown, "pool free stack could not grow");
  m_free_blocks = grown;
  m_free_capacity = capacity;
}

// Leaves both counts alone; Release and GiveBatch adjust them under the same lock.
void BucketCore::PushFree(void* p_block) {
  ReserveFree(1);
  m_free_blocks[m_free_top++] = p_block;
  PoisonPoolBlock(p_block, m_block_size);
}

// Runs under the pool's lock, so a failure is only returned here and the caller reports it after
// unlocking. Nothing has changed when it returns false. TakeLocked calls it only with no uncarved
// blocks left, since the carve fields are overwritten.
bool BucketCore::AddPage(CBucketBase* p_owner) {
  auto* page = static_cast<unsigned char*>(AllocatePoolPage(PageBytes()));
  if (!page) return false;
  auto page_address = reinterpret_cast<uintptr_t>(page);
  std::memset(page, 0, kPageHeader);
  if constexpr (kFillNewPages) std::memset(page + kPageHeader, kPageFill, m_page_size + m_block_size);
  reinterpret_cast<void**>(page)[0] = m_pages;
  reinterpret_cast<CBucketBase**>(page)[1] = p_owner;
  m_pages = page;

  uint32_t count = m_page_size / m_block_size - 1;
  // The mask needs a block size that is a power of two. For a page at 0x1000 with 64-byte blocks,
  // 0x1000 + 16 + 64 = 0x1050 rounds down to 0x1040, still past the header. With a page size of
  // 1024, 15 blocks follow and end at 0x1400, inside the allocation.
  m_carve_first = (page_address + kPageHeader + m_block_size) & ~uintptr_t{m_block_size - 1};
  m_carve_left = count;
  m_free_count += static_cast<int32_t>(count);
  PoisonPoolBlock(reinterpret_cast<void*>(m_carve_first), uint64_t{count} * m_block_size);

  // Registration comes last, so a lock-free lookup that finds the page also finds its link and
  // owner already written.
  if (m_registered) PageTableRegister(page_address, page_address + PageBytes() - 1, m_size_class);
  return true;
}

void* BucketCore::TakeLocked(CBucketBase* p_owner) {
  void* block;
  if (m_free_top != 0) {
    block = m_free_blocks[--m_free_top];
  } else {
    if (m_carve_left == 0 && !AddPage(p_owner)) return nullptr;
    --m_carve_left;
    // Carving runs from the top down: with 15 blocks of 64 bytes from 0x1040, the first one out is
    // index 14 at 0x13C0 and the last is 0x1040 itself.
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
  }
  if (!block) {
    ReportExhaustion(PageBytes());  // the report reads every pool's figures, this one's included
    return nullptr;
  }
  // Must precede the clearing, which writes to the block. Both run after the lock is released, as
  // the block now belongs to this caller alone.
  UnpoisonPoolBlock(block, m_block_size);
  if (p_clear) std::memset(block, 0, m_block_size);
  return block;
}

// Unlike Allocate, it hands blocks out uncleared and still poisoned, so the caller must unpoison
// each one before use. A count of zero returns 0 without a report.
uint32_t BucketCore::TakeBatch(CBucketBase* p_owner, void** out_blocks, uint32_t p_count) {
  uint32_t taken = 0;
  {
    std::scoped_lock guard(m_lock);
    while (taken < p_count) {
      void* block = TakeLocked(p_owner);
      if (!block) break;
      out_blocks[taken++] = block;
    }
  }
  // A short batch still serves its caller; only an empty one is a failed allocation.
  if (taken == 0 && p_count != 0) ReportExhaustion(PageBytes());
  return taken;
}

void BucketCore::GiveBatch(void* const* p_blocks, uint32_t p_count) {
  RUNNER_ASSERT(m_registered, "only registered pools take blocks back unchecked");
  std::scoped_lock guard(m_lock);
  // Growing once for the whole batch means the reservation inside each PushFree finds room and
  // never reallocates.
  ReserveFree(p_count);
  for (uint32_t i = 0; i < p_count; ++i) PushFree(p_blocks[i]);
  m_free_count += static_cast<int32_t>(p_count);
  m_used_count -= static_cast<int32_t>(p_count);
}

// Walks the page list, so its cost grows with the number of pages, and it needs the pool's lock
// held. The range skips the header and is one block shorter than the allocation, yet holds every
// block's start.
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
  // An unregistered pool searches its own pages and returns false for a foreign block, leaving its
  // state unchanged. A registered pool skips the search and relies on the caller having found the
  // right pool.
  if (!m_registered && !OwnsBlockArea(p_block)) return false;
  PushFree(p_block);
  ++m_free_count;
  --m_used_count;
  return true;
}

// Tests each free-stack entry against the page list, so the work is entries times pages. Uncarved
// and handed-out blocks are not looked at.
void BucketCore::Check() {
  std::scoped_lock guard(m_lock);
  for (uint32_t i = 0; i < m_free_top; ++i)
    RUNNER_ASSERT(OwnsBlockArea(m_free_blocks[i]), "free block outside every page of its pool");
}

// Blocks still handed out become invalid, as their pages go too. Each page leaves the table before
// its memory is freed; otherwise the heap could reuse the address while the old entry still
// claimed it. The pool is left empty and can add pages again.
void BucketCore::FreePages() {
  std::scoped_lock guard(m_lock);
  while (m_pages) {
    void* page = m_pages;
    m_pages = *static_cast<void**>(page);
    if (m_registered) PageTableUnregister(reinterpret_cast<uintptr_t>(page));
    UnpoisonPoolBlock(page, PageBytes());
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
  // The cast widens the product: 200000 free blocks of 32768 bytes come to 6553600000, beyond 32
  // bits. Uncarved blocks are included, batches held by callers are not.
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
// constinit rules out a run-time constructor, so a stack can be taken even while other static
// objects are still being initialised.
constinit NoDestroy<StackPool> g_stack_pool;
}  // namespace

void* AcquireStackBlock(bool p_clear) {
  return g_stack_pool.Get().Allocate(p_clear);
}
bool ReleaseStackBlock(void* p_block) {
  return g_stack_pool.Get().Release(p_block);
}
uint64_t StackPoolFreeBytes() {
  return g_stack_pool.Get().FreeBytes();
}

}  // namespace script
