#pragma once
// Fixed-size block pools.
//
// A `CBucket<Block, Page, Registered>` hands out blocks of `Block` bytes carved from pages of
// `Page` bytes. Each page is one memory-manager block of Page + Block + 16 bytes: word 0 links
// the pool's pages, word 1 names the owning pool, and the blocks start at the first multiple of
// Block after the 16-byte page header, so every block is aligned to its own size. A page holds
// Page / Block - 1 blocks, handed out highest first; they are carved from the newest page only
// when no given-back block is free, so a page's memory is touched as its blocks are first used,
// not when the page is made. Given-back blocks wait on a stack of their addresses kept outside
// them (C-heap memory), so that giving a block back or taking it again never reads or writes
// the block: a batch of blocks released by a collection is not walked block by block. Builds
// that hunt memory faults (debug, sanitizers) fill a new page with 'x'.
//
// Registered pools (the memory manager's size classes) enter each page in the process-wide page
// table, so that `PageTableFind` can name the pool of any address. Unregistered pools (variable
// cells, interpreter stacks) search their own page list when a block comes back, and refuse a
// block that lies in none of their pages.
//
// The page table (Memory_PageTable.h) keeps pages of at least two 64 KB granules (every size
// class's page) in a radix map from granule to page, read without a lock; smaller pages (pools
// that tests make) sit in a sorted array searched under the table's lock.
//
// Invariants: used + free = blocks of every page made so far (free counts the free stack and the
// blocks of the newest page not carved yet); every free block lies inside one of the pool's pages. Pages are
// never given back while the pool lives.
//
// Threads: every pool has its own lock, held for the whole of an allocation, release, batch or
// check; a new page is made under it (memory-manager heap lock and page-table lock inside). A
// page that cannot be made is reported after the lock is let go, since the report reads every
// pool's figures.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "runner/script/Memory_PageTable.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace script {

// AddressSanitizer marks on free pool blocks (no-ops in other builds): a free block may be read
// or written only by the pool's own bookkeeping.
inline void PoisonPoolBlock(void* p_block, size_t p_size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(p_block, p_size);
#else
  (void)p_block, (void)p_size;
#endif
}
inline void UnpoisonPoolBlock(void* p_block, size_t p_size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(p_block, p_size);
#else
  (void)p_block, (void)p_size;
#endif
}

class CBucketBase {
 public:
  // Checks the free stack: a block outside every page of the pool stops the process.
  virtual void Check() = 0;
  virtual uint32_t BlockSize() const = 0;
  // Takes a block back. Returns false when the block is not the pool's (unregistered pools).
  virtual bool Release(void* p_block) = 0;
  virtual uint64_t FreeBytes() = 0;
  // Moves up to p_count free blocks into out_blocks, still marked free (poisoned); returns how
  // many (fewer only when no page could be made). They count as used until given back.
  virtual uint32_t TakeBatch(void** out_blocks, uint32_t p_count) = 0;
  // Takes back blocks of a registered pool without checking them.
  virtual void GiveBatch(void* const* p_blocks, uint32_t p_count) = 0;

 protected:
  constexpr CBucketBase() = default;
  ~CBucketBase() = default;
};

// Page-table entry points of the registered pools. p_size_class is the memory manager's size
// class index of the page's pool (0 to 7), -1 for any other pool.
void PageTableRegister(uintptr_t p_page_start, uintptr_t p_page_end, int32_t p_size_class = -1);
void PageTableUnregister(uintptr_t p_page_start);
// The lookup of the page that holds an address (`PageTableLookup`) is in Memory_PageTable.h.
// The pool named in a pool page's header.
[[nodiscard]] inline CBucketBase* PageOwner(uintptr_t p_page_start) {
  return reinterpret_cast<CBucketBase* const*>(p_page_start)[1];
}
// The pool owning the page that holds p_address, or null.
CBucketBase* PageTableFind(const void* p_address);

namespace detail {

// Untyped pool machinery shared by every instantiation; the template supplies the sizes.
class BucketCore {
 public:
  constexpr BucketCore(uint32_t p_block_size, uint32_t p_page_size, bool p_registered, int32_t p_size_class)
      : m_block_size(p_block_size),
        m_page_size(p_page_size),
        m_registered(p_registered),
        m_size_class(p_size_class) {}

  void* Allocate(CBucketBase* p_owner, bool p_clear);
  bool Release(void* p_block);
  uint32_t TakeBatch(CBucketBase* p_owner, void** out_blocks, uint32_t p_count);
  void GiveBatch(void* const* p_blocks, uint32_t p_count);
  void Check();
  // Frees every page (only for pools that do not live to the end of the process).
  void FreePages();
  uint64_t FreeBytes();
  int32_t UsedCount();
  int32_t FreeCount();

 private:
  // Makes a page; false when the heap has none (nothing is reported: the lock is held).
  [[nodiscard]] bool AddPage(CBucketBase* p_owner);
  // The heap block of one page: the blocks, one block of alignment slack and the page header.
  [[nodiscard]] uint64_t PageBytes() const;
  // A free block (still poisoned under ASan), or null when no page could be made. Lock held.
  void* TakeLocked(CBucketBase* p_owner);
  // Room on the free stack for p_more addresses (growth failing stops the process). Lock held.
  void ReserveFree(uint32_t p_more);
  void PushFree(void* p_block);
  bool OwnsBlockArea(const void* p_block) const;

  uint32_t m_block_size;
  uint32_t m_page_size;
  bool m_registered;
  int32_t m_size_class;  // the memory manager's size class index, or -1
  void* m_pages = nullptr;
  void** m_free_blocks = nullptr;  // the free stack: addresses of given-back blocks
  uint32_t m_free_top = 0;
  uint32_t m_free_capacity = 0;
  uintptr_t m_carve_first = 0;  // lowest block of the newest page
  uint32_t m_carve_left = 0;    // blocks of the newest page not handed out yet
  int32_t m_used_count = 0;
  int32_t m_free_count = 0;
  std::mutex m_lock;
};

}  // namespace detail

// SizeClass: the memory manager's size class index of its own pools (entered in the page table
// so that a release finds the class from the address alone), -1 for every other pool.
template <uint32_t Block, uint32_t Page, bool Registered, int32_t SizeClass = -1>
class CBucket final : public CBucketBase {
  static_assert(Block >= 8 && (Block & (Block - 1)) == 0, "blocks hold a link and align to size");
  static_assert(Page % Block == 0 && Page / Block >= 2, "a page holds at least one block");
  static_assert(SizeClass < 0 || Page >= 128 * 1024,
                "a size class's pages are large, whose entries name the class");

 public:
  constexpr CBucket() = default;
  ~CBucket() { m_core.FreePages(); }
  CBucket(const CBucket&) = delete;
  CBucket& operator=(const CBucket&) = delete;

  static constexpr uint32_t kBlocksPerPage = Page / Block - 1;

  void* Allocate(bool p_clear) { return m_core.Allocate(this, p_clear); }
  void Check() override { m_core.Check(); }
  uint32_t BlockSize() const override { return Block; }
  bool Release(void* p_block) override { return m_core.Release(p_block); }
  uint64_t FreeBytes() override { return m_core.FreeBytes(); }
  uint32_t TakeBatch(void** out_blocks, uint32_t p_count) override {
    return m_core.TakeBatch(this, out_blocks, p_count);
  }
  void GiveBatch(void* const* p_blocks, uint32_t p_count) override { m_core.GiveBatch(p_blocks, p_count); }
  int32_t UsedCount() { return m_core.UsedCount(); }
  int32_t FreeCount() { return m_core.FreeCount(); }

 private:
  detail::BucketCore m_core{Block, Page, Registered, SizeClass};
};

// Interpreter stacks: 32 KB blocks from an unregistered pool of 1 MB pages.
void* AcquireStackBlock(bool p_clear);
bool ReleaseStackBlock(void* p_block);
uint64_t StackPoolFreeBytes();

}  // namespace script
