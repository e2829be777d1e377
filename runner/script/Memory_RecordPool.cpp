#include "runner/script/Memory_RecordPool.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "runner/platform/Assert.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_Pool.h"

namespace script {

namespace {

constexpr uint64_t kPageMagic = 0x5245434f52445047;  // "RECORDPG"
constexpr uint32_t kPagesPerChunk = 16;
constexpr uintptr_t kAreaBytes = kRecordAreaSlots * kRecordBlockBytes;
constexpr unsigned char kRecordFreedFill = 0xDD;
// Chunks the pool can keep track of (16 MB of blocks each: 2 M blocks in all); beyond them a page
// cannot be made, as when the heap has none.
constexpr uint32_t kMaxChunks = 4096;

// The header of a page, in the records of the slots the records' area takes.
struct PageHeader {
  uint64_t magic;
  uint32_t chunk;  // the chunk the page belongs to
};
static_assert(sizeof(PageHeader) <= kRecordAreaSlots * kRecordBytes,
              "the header fits the area's own records");

// A free block's record: the next free block.
struct FreeLink {
  void* next;
};
static_assert(sizeof(FreeLink) <= kRecordBytes);

PageHeader* RecordPageHeaderOf(const void* p_inside) {
  return reinterpret_cast<PageHeader*>(reinterpret_cast<uintptr_t>(p_inside) & ~(kRecordPageBytes - 1));
}

// Whether p_block is a block slot's start (not the records' area).
bool IsBlockStart(const void* p_block) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p_block) & (kRecordPageBytes - 1);
  return offset % kRecordBlockBytes == 0 && offset >= kAreaBytes;
}

class RecordPool {
 public:
  void* Allocate() {
    void* block = nullptr;
    {
      std::scoped_lock guard(m_lock);
      block = TakeLocked();
    }
    if (!block) {
      ReportExhaustion(kRecordBlockBytes);
      throw std::bad_alloc();
    }
    UnpoisonPoolBlock(block, kRecordBlockBytes);
    std::memset(block, 0, kRecordBlockBytes);
    std::memset(RecordOf(block), 0, kRecordBytes);
    return block;
  }

  void Release(void* p_block) {
    RUNNER_ASSERT(IsBlockStart(p_block) && RecordPageHeaderOf(p_block)->magic == kPageMagic,
                  "a block given back to the record pool is not one of its blocks");
    if (PoisoningFreedBlocks()) std::memset(p_block, kRecordFreedFill, kRecordBlockBytes);
    PoisonPoolBlock(p_block, kRecordBlockBytes);
    std::scoped_lock guard(m_lock);
    static_cast<FreeLink*>(RecordOf(p_block))->next = m_free;
    m_free = p_block;
    --m_used;
    ++m_free_count;
  }

  bool Holds(const void* p_inside) {
    const auto address = reinterpret_cast<uintptr_t>(p_inside);
    if (!IsBlockStart(reinterpret_cast<const void*>(address & ~(kRecordBlockBytes - 1)))) return false;
    const uint32_t chunks = m_chunk_count.load(std::memory_order_acquire);
    constexpr uintptr_t kChunkBytes = kPagesPerChunk * kRecordPageBytes;
    for (uint32_t k = 0; k < chunks; ++k)
      if (address - m_chunks[k] < kChunkBytes) return true;
    return false;
  }

  RecordPoolCounts Counts() {
    std::scoped_lock guard(m_lock);
    return {m_used, m_free_count, int64_t(m_chunk_count.load(std::memory_order_relaxed)) * kPagesPerChunk};
  }

 private:
  // A free block, still poisoned, or null when no page could be made. Lock held.
  void* TakeLocked() {
    void* block = m_free;
    if (block) {
      m_free = static_cast<FreeLink*>(RecordOf(block))->next;
    } else {
      if (m_carve_left == 0 && !AddChunkLocked()) return nullptr;
      block = reinterpret_cast<void*>(m_carve_next);
      --m_carve_left;
      m_carve_next += kRecordBlockBytes;
      if ((m_carve_next & (kRecordPageBytes - 1)) == 0) m_carve_next += kAreaBytes;
    }
    ++m_used;
    --m_free_count;
    return block;
  }

  // Makes a chunk of pages, its blocks carved lowest first; false when the heap has none. Lock held.
  bool AddChunkLocked() {
    const uint32_t chunk = m_chunk_count.load(std::memory_order_relaxed);
    if (chunk == kMaxChunks) return false;
    void* memory = AllocatePoolPage(kPagesPerChunk * kRecordPageBytes + kRecordPageBytes);
    if (!memory) return false;
    const uintptr_t first =
        (reinterpret_cast<uintptr_t>(memory) + kRecordPageBytes - 1) & ~(kRecordPageBytes - 1);
    for (uint32_t page = 0; page < kPagesPerChunk; ++page) {
      const uintptr_t start = first + page * kRecordPageBytes;
      std::memset(reinterpret_cast<void*>(start), 0, kAreaBytes);
      *reinterpret_cast<PageHeader*>(start) = {kPageMagic, chunk};
      PoisonPoolBlock(reinterpret_cast<void*>(start + kAreaBytes), kRecordPageBytes - kAreaBytes);
    }
    m_chunks[chunk] = first;
    m_chunk_count.store(chunk + 1, std::memory_order_release);
    m_carve_next = first + kAreaBytes;
    m_carve_left = kPagesPerChunk * kRecordBlocksPerPage;
    m_free_count += m_carve_left;
    return true;
  }

  std::mutex m_lock;
  void* m_free = nullptr;      // the free list's first block (the links are in the records)
  uintptr_t m_carve_next = 0;  // the newest chunk's next block never handed out
  uint32_t m_carve_left = 0;   // blocks of the newest chunk never handed out
  int64_t m_used = 0;
  int64_t m_free_count = 0;
  uintptr_t m_chunks[kMaxChunks] = {};  // each chunk's first page
  std::atomic<uint32_t> m_chunk_count{0};
};

constinit NoDestroy<RecordPool> g_record_pool;

}  // namespace

void* AllocateRecordBlock() {
  NoteThreadAllocation();
  return g_record_pool.Get().Allocate();
}

void ReleaseRecordBlock(void* p_block) {
  if (p_block) g_record_pool.Get().Release(p_block);
}

bool InRecordPool(const void* p_inside) {
  return g_record_pool.Get().Holds(p_inside);
}

RecordPoolCounts GetRecordPoolCounts() {
  return g_record_pool.Get().Counts();
}

uint64_t RecordPoolFreeBytes() {
  return uint64_t(GetRecordPoolCounts().free) * (kRecordBlockBytes + kRecordBytes);
}

}  // namespace script
