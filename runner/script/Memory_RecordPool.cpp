#include "runner/script/Memory_RecordPool.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>

#include "runner/platform/Assert.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_Pool.h"
#include "runner/script/Memory_RecordPool_Parts.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {

constexpr uint64_t kPageMagic = 0x5245434f52445047;  // "RECORDPG"
constexpr uint32_t kPagesPerChunk = 16;
constexpr uintptr_t kAreaBytes = kRecordAreaSlots * kRecordBlockBytes;
constexpr uint64_t kChunkRequest = (kPagesPerChunk + 1) * kRecordPageBytes;  // with room to align
constexpr unsigned char kRecordFreedFill = 0xDD;
constexpr uint32_t kSlotsPerPage = uint32_t(kRecordPageBytes / kRecordBlockBytes);
constexpr uint32_t kMaskWords = kSlotsPerPage / 64;

// The header of a page, in the records of the slots the records' area takes: which of its block
// slots are free and which were given back never to be handed out again, a bit each (the area's
// own slots are neither).
struct PageHeader {
  uint64_t magic;
  uint32_t chunk;  // the chunk the page belongs to
  uint64_t free_slots[kMaskWords];
  uint64_t retired_slots[kMaskWords];
};
static_assert(sizeof(PageHeader) <= kRecordAreaSlots * kRecordBytes,
              "the header fits the area's own records");

PageHeader* RecordPageHeaderOf(const void* p_inside) {
  return reinterpret_cast<PageHeader*>(reinterpret_cast<uintptr_t>(p_inside) & ~(kRecordPageBytes - 1));
}

uint32_t SlotOf(const void* p_block) {
  return uint32_t((reinterpret_cast<uintptr_t>(p_block) & (kRecordPageBytes - 1)) >> kRecordBlockShift);
}

// Whether p_block is a block slot's start (not the records' area).
bool IsBlockStart(const void* p_block) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p_block) & (kRecordPageBytes - 1);
  return offset % kRecordBlockBytes == 0 && offset >= kAreaBytes;
}

}  // namespace

namespace detail {

RecordPool::~RecordPool() {
  const uint32_t chunks = m_chunk_count.load(std::memory_order_relaxed);
  for (uint32_t k = 0; k < chunks; ++k) {
    UnpoisonPoolBlock(reinterpret_cast<void*>(m_chunks[k].first), kPagesPerChunk * kRecordPageBytes);
    TrackedFree(m_chunks[k].memory);
    m_chunks[k] = Chunk{};
  }
  m_chunk_count.store(0, std::memory_order_relaxed);
}

void* RecordPool::Allocate() {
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

void RecordPool::Release(void* p_block) {
  RUNNER_ASSERT(IsBlockStart(p_block) && Holds(p_block) && RecordPageHeaderOf(p_block)->magic == kPageMagic,
                "a block given back to the record pool is not one of its blocks");
  PageHeader* page = RecordPageHeaderOf(p_block);
  const uint32_t slot = SlotOf(p_block);
  const uint64_t bit = uint64_t{1} << (slot % 64);
  void* record = RecordOf(p_block);
  std::scoped_lock guard(m_lock);
  RUNNER_ASSERT(((page->free_slots[slot / 64] | page->retired_slots[slot / 64]) & bit) == 0,
                "a block given back to the record pool twice");
  if (PoisoningFreedBlocks()) std::memset(p_block, kRecordFreedFill, kRecordBlockBytes);
  std::memset(record, kRecordFreedFill, kRecordBytes);
  PoisonPoolBlock(p_block, kRecordBlockBytes);
  PoisonPoolBlock(record, kRecordBytes);
  --m_used;
  // Where sanitizers are to see every block, a block given back is never handed out again: a
  // stale pointer meets poisoned memory for the rest of the run.
  if constexpr (kPlainMalloc) {
    page->retired_slots[slot / 64] |= bit;
    return;
  }
  page->free_slots[slot / 64] |= bit;
  ++m_free_count;
  ++m_chunks[page->chunk].free;
  if (page->chunk < m_first_free_chunk) m_first_free_chunk = page->chunk;
}

bool RecordPool::Holds(const void* p_inside) const {
  const auto address = reinterpret_cast<uintptr_t>(p_inside);
  if (!IsBlockStart(reinterpret_cast<const void*>(address & ~(kRecordBlockBytes - 1)))) return false;
  const uint32_t chunks = m_chunk_count.load(std::memory_order_acquire);
  constexpr uintptr_t kChunkBytes = kPagesPerChunk * kRecordPageBytes;
  for (uint32_t k = 0; k < chunks; ++k)
    if (address - m_chunks[k].first < kChunkBytes) return true;
  return false;
}

RecordPoolCounts RecordPool::Counts() {
  std::scoped_lock guard(m_lock);
  return {m_used, m_free_count, int64_t(m_chunk_count.load(std::memory_order_relaxed)) * kPagesPerChunk};
}

// The first chunk's lowest free block, still poisoned, or null when no page could be made. Lock held.
void* RecordPool::TakeLocked() {
  const uint32_t chunks = m_chunk_count.load(std::memory_order_relaxed);
  while (m_first_free_chunk < chunks && m_chunks[m_first_free_chunk].free == 0) ++m_first_free_chunk;
  if (m_first_free_chunk == chunks && !AddChunkLocked()) return nullptr;
  Chunk& chunk = m_chunks[m_first_free_chunk];
  for (uint32_t page = 0; page < kPagesPerChunk; ++page) {
    const uintptr_t start = chunk.first + page * kRecordPageBytes;
    auto* header = reinterpret_cast<PageHeader*>(start);
    for (uint32_t word = 0; word < kMaskWords; ++word) {
      if (header->free_slots[word] == 0) continue;
      const uint32_t bit = uint32_t(std::countr_zero(header->free_slots[word]));
      header->free_slots[word] &= header->free_slots[word] - 1;
      --chunk.free;
      ++m_used;
      --m_free_count;
      return reinterpret_cast<void*>(start + (word * 64 + bit) * kRecordBlockBytes);
    }
  }
  RUNNER_ASSERT(false, "the record pool's free counts disagree with its pages");
  return nullptr;
}

// Makes a chunk of pages, every block slot free; false when the heap has none. Lock held.
bool RecordPool::AddChunkLocked() {
  const uint32_t chunk = m_chunk_count.load(std::memory_order_relaxed);
  if (chunk == kMaxChunks) return false;
  void* memory = AllocatePoolPage(kChunkRequest);
  if (!memory) return false;
  const uintptr_t first =
      (reinterpret_cast<uintptr_t>(memory) + kRecordPageBytes - 1) & ~(kRecordPageBytes - 1);
  for (uint32_t page = 0; page < kPagesPerChunk; ++page) {
    const uintptr_t start = first + page * kRecordPageBytes;
    std::memset(reinterpret_cast<void*>(start), 0, kAreaBytes);
    auto* header = reinterpret_cast<PageHeader*>(start);
    header->magic = kPageMagic;
    header->chunk = chunk;
    for (uint32_t slot = uint32_t(kRecordAreaSlots); slot < kSlotsPerPage; ++slot)
      header->free_slots[slot / 64] |= uint64_t{1} << (slot % 64);
    // The records of blocks not handed out yet, and the blocks.
    PoisonPoolBlock(reinterpret_cast<void*>(start + kRecordAreaSlots * kRecordBytes),
                    kAreaBytes - kRecordAreaSlots * kRecordBytes);
    PoisonPoolBlock(reinterpret_cast<void*>(start + kAreaBytes), kRecordPageBytes - kAreaBytes);
  }
  m_chunks[chunk] = {first, memory, kPagesPerChunk * kRecordBlocksPerPage};
  m_free_count += kPagesPerChunk * kRecordBlocksPerPage;
  m_chunk_count.store(chunk + 1, std::memory_order_release);
  return true;
}

}  // namespace detail

namespace {

// The owner's pool.
detail::RecordPool& Pool() {
  return ScriptSystem::State().records;
}

}  // namespace

void* AllocateRecordBlock() {
  NoteThreadAllocation();
  return Pool().Allocate();
}

void ReleaseRecordBlock(void* p_block) {
  if (p_block) Pool().Release(p_block);
}

bool InRecordPool(const void* p_inside) {
  return Pool().Holds(p_inside);
}

RecordPoolCounts GetRecordPoolCounts() {
  return Pool().Counts();
}

uint64_t RecordPoolFreeBytes() {
  if (!ScriptSystem::Exists()) return 0;
  return uint64_t(GetRecordPoolCounts().free) * (kRecordBlockBytes + kRecordBytes);
}

}  // namespace script
