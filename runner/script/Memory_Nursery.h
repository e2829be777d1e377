#pragma once
// The per-frame scratch arena ("nursery").
//
// Built-ins take short-lived memory here (converted argument texts, temporary method values):
// blocks are handed out back to back by a pointer bump and stay valid until the next reset,
// which the main loop performs at the start of every frame. Blocks have the requested size and
// no alignment unless one is asked for; blocks that hold script values ask for 16.
//
// The arena sizes itself to the busiest frame: when a request does not fit, the wanted size
// grows by half (or to 1.5 times the request) and a new overflow chunk of that size serves it;
// at the next reset the base block is resized to the wanted size and the overflow chunks go.
//
// Threads: any thread may allocate; every operation holds the arena's lock ("NurseryMutex").
// A block must not be kept across a frame start.

#include <cstddef>
#include <cstdint>

#include "runner/platform/Platform.h"

namespace script {

class ScratchArena {
 public:
  explicit ScratchArena(const char* p_lock_name = "NurseryMutex") : m_lock(p_lock_name) {}
  ~ScratchArena();
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;

  // A block of p_size bytes, aligned to p_alignment (a power of two), valid until Reset.
  // Null only when memory is exhausted (already reported).
  [[nodiscard]] void* Alloc(size_t p_size, size_t p_alignment = 1);
  // Gives the block back when it is the last one handed out; otherwise does nothing.
  void Free(void* p_block);
  // Frees the overflow chunks and makes the whole base block (resized to the wanted size) free.
  void Reset();

  size_t BaseSize() const { return m_base_size; }
  size_t WantedSize() const { return m_wanted_size; }

 private:
  void FreeOverflowChunks();

  platform::Mutex m_lock;
  unsigned char* m_base = nullptr;
  size_t m_base_size = 0;
  size_t m_wanted_size = 0;
  unsigned char* m_position = nullptr;
  size_t m_remaining = 0;
  unsigned char* m_last_block = nullptr;
  void* m_overflow = nullptr;  // chunks linked through their first 8 bytes
};

// The runtime-wide arena.
ScratchArena& Nursery();
[[nodiscard]] inline void* NurseryAlloc(size_t p_size, size_t p_alignment = 1) {
  return Nursery().Alloc(p_size, p_alignment);
}
inline void NurseryFree(void* p_block) {
  Nursery().Free(p_block);
}
inline void NurseryReset() {
  Nursery().Reset();
}

}  // namespace script
