#pragma once
// The record pool's state (Memory_RecordPool.h), held by the script subsystem's owner
// (ScriptState::records): its chunks of pages, the lock that guards them, its counts and the
// first chunk that may have a free block. Made with the owner and freed last of its parts, after
// every instance is gone: its destructor gives every chunk back to the memory manager.
//
// Invariants: chunks [0, chunk_count) are made, in the order of their index; a chunk's `free`
// counts the free blocks of its pages; no chunk below `m_first_free_chunk` has one.
//
// Threads: any thread allocates and releases under the lock; Holds reads the made chunks without
// it (the count is published after the chunk).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "runner/script/Memory_RecordPool.h"

namespace script::detail {

// Free blocks go out from the chunk made first that has one, lowest address first within it, so
// that instances made after others were freed still lie in the order they are made, as a walk
// over them in that order reads them best.
class RecordPool {
 public:
  // Chunks the pool can keep track of (1 MB of pages each, 1,920 blocks: 4 GB, 7.8 M blocks in
  // all); beyond them a page cannot be made, as when the heap has none.
  static constexpr uint32_t kMaxChunks = 4096;

  RecordPool() = default;
  // Gives every chunk back, its poison lifted first.
  ~RecordPool();
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // A zeroed block with a zeroed record; throws std::bad_alloc when no page can be made.
  [[nodiscard]] void* Allocate();
  void Release(void* p_block);
  [[nodiscard]] bool Holds(const void* p_inside) const;
  [[nodiscard]] RecordPoolCounts Counts();

 private:
  struct Chunk {
    uintptr_t first = 0;     // the first page, 64 KB aligned
    void* memory = nullptr;  // what the memory manager gave, to give back
    uint32_t free = 0;       // free blocks in the chunk's pages
  };

  [[nodiscard]] void* TakeLocked();
  [[nodiscard]] bool AddChunkLocked();

  std::mutex m_lock;
  int64_t m_used = 0;
  int64_t m_free_count = 0;
  uint32_t m_first_free_chunk = 0;
  Chunk m_chunks[kMaxChunks] = {};
  std::atomic<uint32_t> m_chunk_count{0};
};

}  // namespace script::detail
