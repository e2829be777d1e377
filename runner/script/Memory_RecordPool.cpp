#include "runner/script/Memory_RecordPool.h"

#include <atomic>
#include <cstdlib>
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
constexpr uint64_t kChunkRequest = (kPagesPerChunk + 1) * kRecordPageBytes;  // with room to align
constexpr unsigned char kRecordFreedFill = 0xDD;
// A free block's record holds only the fill: its first word as a live record never holds it (no
// flag that high is used), so a block given back twice is found.
constexpr uint64_t kFreedRecordWord = 0xDDDDDDDDDDDDDDDDull;
// Chunks the pool can keep track of (1 MB of pages each, 1,920 blocks: 4 GB, 7.8 M blocks in all);
// beyond them a page cannot be made, as when the heap has none.
constexpr uint32_t kMaxChunks = 4096;
constexpr uint32_t kFreeStackFirstCapacity = 1024;

// The header of a page, in the records of the slots the records' area takes.
struct PageHeader {
  uint64_t magic;
  uint32_t chunk;  // the chunk the page belongs to
};
static_assert(sizeof(PageHeader) <= kRecordAreaSlots * kRecordBytes,
              "the header fits the area's own records");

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
      ReportExhaustion(kChunkRequest);
      throw std::bad_alloc();
    }
    void* record = RecordOf(block);
    UnpoisonPoolBlock(block, kRecordBlockBytes);
    UnpoisonPoolBlock(record, kRecordBytes);
    std::memset(block, 0, kRecordBlockBytes);
    std::memset(record, 0, kRecordBytes);
    return block;
  }

  void Release(void* p_block) {
    RUNNER_ASSERT(IsBlockStart(p_block) && Holds(p_block) && RecordPageHeaderOf(p_block)->magic == kPageMagic,
                  "a block given back to the record pool is not one of its blocks");
    // A second release reads a poisoned record under AddressSanitizer, which reports it there.
    void* record = RecordOf(p_block);
    uint64_t head;
    std::memcpy(&head, record, sizeof head);
    RUNNER_ASSERT(head != kFreedRecordWord, "a block given back to the record pool twice");
    if (PoisoningFreedBlocks()) std::memset(p_block, kRecordFreedFill, kRecordBlockBytes);
    std::memset(record, kRecordFreedFill, kRecordBytes);
    PoisonPoolBlock(p_block, kRecordBlockBytes);
    PoisonPoolBlock(record, kRecordBytes);
    std::scoped_lock guard(m_lock);
    --m_used;
    // Where sanitizers are to see every block, a block given back is never handed out again: a
    // stale pointer meets poisoned memory for the rest of the run.
    if constexpr (kPlainMalloc) return;
    ++m_free_count;
    if (m_free_top == m_free_capacity) GrowFreeStackLocked();
    m_free_blocks[m_free_top++] = p_block;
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
    void* block = nullptr;
    if (m_free_top != 0) {
      block = m_free_blocks[--m_free_top];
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

  // The free stack's addresses live in C-heap memory, outside the blocks, so that a free block
  // and its record stay wholly poisoned. Growth failing stops the process. Lock held.
  void GrowFreeStackLocked() {
    const uint32_t capacity = m_free_capacity ? m_free_capacity * 2 : kFreeStackFirstCapacity;
    auto* grown = static_cast<void**>(std::realloc(m_free_blocks, capacity * sizeof(void*)));
    RUNNER_ASSERT(grown, "the record pool's free stack could not grow");
    m_free_blocks = grown;
    m_free_capacity = capacity;
  }

  // Makes a chunk of pages, its blocks carved lowest first; false when the heap has none. Lock held.
  bool AddChunkLocked() {
    const uint32_t chunk = m_chunk_count.load(std::memory_order_relaxed);
    if (chunk == kMaxChunks) return false;
    void* memory = AllocatePoolPage(kChunkRequest);
    if (!memory) return false;
    const uintptr_t first =
        (reinterpret_cast<uintptr_t>(memory) + kRecordPageBytes - 1) & ~(kRecordPageBytes - 1);
    for (uint32_t page = 0; page < kPagesPerChunk; ++page) {
      const uintptr_t start = first + page * kRecordPageBytes;
      std::memset(reinterpret_cast<void*>(start), 0, kAreaBytes);
      *reinterpret_cast<PageHeader*>(start) = {kPageMagic, chunk};
      // The records of blocks not handed out yet, and the blocks.
      PoisonPoolBlock(reinterpret_cast<void*>(start + kRecordAreaSlots * kRecordBytes),
                      kAreaBytes - kRecordAreaSlots * kRecordBytes);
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
  void** m_free_blocks = nullptr;  // the free stack: addresses of given-back blocks
  uint32_t m_free_top = 0;
  uint32_t m_free_capacity = 0;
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
