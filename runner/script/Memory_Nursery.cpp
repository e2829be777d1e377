/*
 * Serves requests from one current region: the base block after a reset, or the newest overflow
 * chunk once a request has not fitted. A new chunk abandons the rest of the old region until
 * Reset. FreeOverflowChunks takes no lock itself, so Reset calls it with the lock held.
 */
#include "runner/script/Memory_Nursery.h"

#include "runner/script/Memory_Manager.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {

// The outer mask turns a full step into zero: with alignment 16, an address ending in hex 3 needs
// 13 bytes, while an aligned one gives 16 & 15 = 0.
size_t Padding(const unsigned char* p_position, size_t p_alignment) {
  auto address = reinterpret_cast<uintptr_t>(p_position);
  return (p_alignment - (address & (p_alignment - 1))) & (p_alignment - 1);
}
}  // namespace

ScratchArena::~ScratchArena() {
  FreeOverflowChunks();
  MemFree(m_base);
}

void ScratchArena::FreeOverflowChunks() {
  while (m_overflow) {
    void* chunk = m_overflow;
    m_overflow = *static_cast<void**>(chunk);
    MemFree(chunk);
  }
}

void* ScratchArena::Alloc(size_t p_size, size_t p_alignment) {
  platform::MutexLock guard(m_lock);
  size_t padding = m_position ? Padding(m_position, p_alignment) : 0;
  if (!m_position || m_remaining < p_size + padding) {
    // Room for the request plus the worst-case alignment padding.
    size_t need = p_size + p_alignment - 1;
    // A first unaligned request of 100 bytes makes a 150-byte region; a following one of 60 finds
    // 50 left and raises the size to 225.
    size_t wanted = m_wanted_size * 3 / 2;
    if (wanted < need) wanted = need * 3 / 2;
    // The link is followed by a 16-byte-aligned start (chunks are at least 16-aligned).
    auto* chunk = static_cast<unsigned char*>(MemAlloc(wanted + 16, false));
    if (!chunk) return nullptr;
    *reinterpret_cast<void**>(chunk) = m_overflow;
    m_overflow = chunk;
    m_wanted_size = wanted;
    m_position = chunk + 16;
    m_remaining = wanted;
    padding = Padding(m_position, p_alignment);
  }
  unsigned char* block = m_position + padding;
  m_last_block = block;
  m_position = block + p_size;
  m_remaining -= padding + p_size;
  return block;
}

void ScratchArena::Free(void* p_block) {
  platform::MutexLock guard(m_lock);
  if (!p_block || p_block != m_last_block) return;
  m_remaining += static_cast<size_t>(m_position - m_last_block);
  m_position = m_last_block;
  m_last_block = nullptr;
}

void ScratchArena::Reset() {
  platform::MutexLock guard(m_lock);
  FreeOverflowChunks();
  if (m_wanted_size != m_base_size) {
    // The contents are not kept: free first so the peak holds one block, not two.
    MemFree(m_base);
    m_base = static_cast<unsigned char*>(MemAlloc(m_wanted_size, false));
    // Without a base, the null position sends the next Alloc to a chunk, and the unequal sizes
    // make the next Reset try again.
    m_base_size = m_base ? m_wanted_size : 0;
  }
  m_position = m_base;
  m_remaining = m_base_size;
  m_last_block = nullptr;
}

ScratchArena& Nursery() {
  return ScriptSystem::State().nursery;
}

}  // namespace script
