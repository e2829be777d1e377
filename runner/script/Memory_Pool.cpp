#include "runner/script/Memory_Pool.h"

#include <cstdlib>
#include <cstring>

#include "runner/platform/Assert.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_NoDestroy.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_SANITIZED 1
#define POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define POOL_POISON(address, size) ((void)(address), (void)(size))
#define POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif
#if defined(__SANITIZE_THREAD__)
#define POOL_SANITIZED 1
#endif

namespace script {

// ---------------------------------------------------------------------------------------------
// Page table: the sorted pages of every registered pool. Stored as the interleaved sequence
// start0, end0, start1, end1, ... in a C-heap array (not the memory manager: the table is
// consulted by the memory manager's own release path).
// ---------------------------------------------------------------------------------------------

namespace {

constexpr size_t kPageTableInitialPairs = 16;

struct PageTable {
  uintptr_t* bounds = nullptr;  // 2 * capacity values
  size_t pairs = 0;
  size_t capacity = 0;
  std::mutex lock;
};

constinit PageTable g_page_table;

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

}  // namespace

void PageTableRegister(uintptr_t p_page_start, uintptr_t p_page_end) {
  PageTable& table = g_page_table;
  std::scoped_lock guard(table.lock);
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
}

void PageTableUnregister(uintptr_t p_page_start) {
  PageTable& table = g_page_table;
  std::scoped_lock guard(table.lock);
  size_t at = LowerBound(table, p_page_start);
  if (at >= table.pairs * 2 || table.bounds[at] != p_page_start) return;
  std::memmove(table.bounds + at, table.bounds + at + 2,
               (table.pairs * 2 - at - 2) * sizeof(uintptr_t));
  --table.pairs;
}

CBucketBase* PageTableFind(const void* p_address) {
  auto address = reinterpret_cast<uintptr_t>(p_address);
  uintptr_t page_start = 0;
  {
    PageTable& table = g_page_table;
    std::scoped_lock guard(table.lock);
    if (table.pairs == 0) return nullptr;
    size_t at = LowerBound(table, address);
    // An odd position lies on a page's end bound: the address is after that page's start.
    if (at >= table.pairs * 2 || at % 2 == 0) return nullptr;
    page_start = table.bounds[at - 1];
  }
  return reinterpret_cast<CBucketBase* const*>(page_start)[1];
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

void* NextOf(void* p_block) {
  POOL_UNPOISON(p_block, sizeof(void*));
  void* next = *static_cast<void**>(p_block);
  POOL_POISON(p_block, sizeof(void*));
  return next;
}
}  // namespace

void BucketCore::PushFree(void* p_block) {
  POOL_UNPOISON(p_block, sizeof(void*));
  *static_cast<void**>(p_block) = m_free_list;
  m_free_list = p_block;
  POOL_POISON(p_block, m_block_size);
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
  POOL_POISON(reinterpret_cast<void*>(m_carve_first), uint64_t{count} * m_block_size);

  if (m_registered)
    PageTableRegister(page_address, page_address + m_page_size + m_block_size + kPageHeader - 1);
  return true;
}

void* BucketCore::TakeLocked(CBucketBase* p_owner) {
  void* block;
  if (m_free_list) {
    block = m_free_list;
    m_free_list = NextOf(block);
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
  POOL_UNPOISON(block, m_block_size);
  if (p_clear) std::memset(block, 0, m_block_size);
  return block;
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
  for (void* block = m_free_list; block; block = NextOf(block))
    RUNNER_ASSERT(OwnsBlockArea(block), "free block outside every page of its pool");
}

void BucketCore::FreePages() {
  std::scoped_lock guard(m_lock);
  while (m_pages) {
    void* page = m_pages;
    m_pages = *static_cast<void**>(page);
    if (m_registered) PageTableUnregister(reinterpret_cast<uintptr_t>(page));
    POOL_UNPOISON(page, m_page_size + m_block_size + kPageHeader);
    TrackedFree(page);
  }
  m_free_list = nullptr;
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
