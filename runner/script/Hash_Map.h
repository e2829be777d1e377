#pragma once
// Open-addressing hash map with Robin Hood probing and backward-shift removal.
//
// Entries sit in a power-of-two array; an entry's hash 0 marks it empty, so every stored hash
// has bit 31 clear and is never 0 (`StoredHash` maps a raw hash of 0 to 1). An entry's probe
// length is its distance from its home index (hash & mask).
//
// Invariant (Robin Hood): walking from any home index, the probe lengths of the residents met
// never fall below the number of steps taken until the key's own entry is reached. Insertion
// keeps it by letting the richer entry (shorter probe) give up its place; removal keeps it by
// shifting the following run back by one, so no tombstones exist and every other key stays
// findable.
//
// The map grows (doubles) when used > int(size * 0.6) before an insertion. It has no lock: one
// thread owns a map at a time. Keys and values are trivially copyable; text keys are not copied.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runner/platform/Assert.h"
#include "runner/script/Hash_Functions.h"
#include "runner/script/Memory_Manager.h"

namespace script {

[[nodiscard]] constexpr uint32_t StoredHash(uint32_t p_raw) {
  uint32_t hash = p_raw & 0x7FFFFFFFu;
  return hash ? hash : 1u;
}

// Key traits of the three runtime maps.
struct SlotIdKeyTraits {
  static uint32_t Hash(int32_t p_key) { return static_cast<uint32_t>(p_key) + 1u; }
  static bool Equal(int32_t p_a, int32_t p_b) { return p_a == p_b; }
};
struct PointerKeyTraits {
  static uint32_t Hash(const void* p_key) { return HashPointer(p_key); }
  static bool Equal(const void* p_a, const void* p_b) { return p_a == p_b; }
};
struct TextKeyTraits {
  static uint32_t Hash(const char* p_key) { return HashString(p_key); }
  static bool Equal(const char* p_a, const char* p_b) { return std::strcmp(p_a, p_b) == 0; }
};
struct Int32KeyTraits {
  static uint32_t Hash(int32_t p_key) { return HashInt32(p_key); }
  static bool Equal(int32_t p_a, int32_t p_b) { return IntKeyEquals(p_a, p_b); }
};

template <typename Key, typename Value, typename Traits>
class RobinHoodMap {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                "entries are moved with plain copies");

 public:
  struct Entry {
    Value value;
    Key key;
    uint32_t hash;  // 0: empty
  };
  using ReleaseCallback = void (*)(Entry& p_entry);

  static constexpr uint32_t kInitialSize = 8;

  RobinHoodMap() : RobinHoodMap(kInitialSize) {}
  // A map of p_size entries at first (a power of two).
  explicit RobinHoodMap(uint32_t p_size) { RUNNER_ASSERT(Allocate(p_size), "hash map could not be created"); }
  ~RobinHoodMap() { MemFree(m_entries); }
  RobinHoodMap(const RobinHoodMap&) = delete;
  RobinHoodMap& operator=(const RobinHoodMap&) = delete;

  uint32_t Size() const { return m_size; }
  uint32_t Used() const { return m_used; }
  uint32_t GrowThreshold() const { return m_grow_threshold; }
  void SetReleaseCallback(ReleaseCallback p_callback) { m_release = p_callback; }

  // Inserts or replaces the value of p_key.
  void Insert(Key p_key, Value p_value) {
    if (m_used > m_grow_threshold) Grow();
    Place(p_key, p_value, StoredHash(Traits::Hash(p_key)));
  }

  // The value's address, or null when the key is absent. Valid until the next insertion.
  Value* Find(Key p_key) {
    int32_t index = IndexOf(p_key);
    return index < 0 ? nullptr : &m_entries[index].value;
  }
  bool Contains(Key p_key) const { return IndexOf(p_key) >= 0; }
  // The value's address when p_key sits in its home entry, else null: the key may still be
  // further along (Find). A caller that inlines this takes most lookups without a call.
  Value* FindAtHome(Key p_key) {
    const uint32_t hash = StoredHash(Traits::Hash(p_key));
    Entry& home = m_entries[hash & m_mask];
    return home.hash == hash && Traits::Equal(home.key, p_key) ? &home.value : nullptr;
  }
  // The rest of Find after FindAtHome missed: the walk starts one entry past the home. (When the
  // home is empty, the entry after it is empty or at its own home, so the walk stops there.)
  Value* FindPastHome(Key p_key) {
    int32_t index = IndexOf(p_key, 1);
    return index < 0 ? nullptr : &m_entries[index].value;
  }

  // Removes p_key; returns false when it was absent.
  bool Remove(Key p_key) {
    int32_t index = IndexOf(p_key);
    if (index < 0) return false;
    if (m_release) m_release(m_entries[index]);
    uint32_t at = static_cast<uint32_t>(index);
    for (;;) {
      uint32_t next = (at + 1) & m_mask;
      if (m_entries[next].hash == 0 || ProbeLength(next) == 0) break;
      m_entries[at] = m_entries[next];
      at = next;
    }
    m_entries[at].hash = 0;
    --m_used;
    return true;
  }

  // Releases every used entry; keeps the array's size.
  void Clear() {
    if (m_release)
      for (uint32_t i = 0; i < m_size; ++i)
        if (m_entries[i].hash) m_release(m_entries[i]);
    std::memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * m_size);
    m_used = 0;
  }

  // Rehashes into p_size entries (a power of two with room for every used entry). On failure
  // the map keeps its array.
  void Resize(uint32_t p_size) {
    if (p_size < m_used + 1 || (p_size & (p_size - 1)) != 0) return;
    Entry* old_entries = m_entries;
    uint32_t old_size = m_size;
    if (!Allocate(p_size)) return;
    m_used = 0;
    for (uint32_t i = 0; i < old_size; ++i)
      if (old_entries[i].hash) Place(old_entries[i].key, old_entries[i].value, old_entries[i].hash);
    MemFree(old_entries);
  }

  // The entry at array position p_index, or null when that entry is empty or past the end. For
  // walks that must see insertions and removals made while they run.
  const Entry* EntryAt(uint32_t p_index) const {
    return p_index < m_size && m_entries[p_index].hash ? &m_entries[p_index] : nullptr;
  }

  // Calls p_visit(key, value&) for every used entry in array order.
  template <typename Visit>
  void ForEach(Visit&& p_visit) {
    for (uint32_t i = 0; i < m_size; ++i)
      if (m_entries[i].hash) p_visit(m_entries[i].key, m_entries[i].value);
  }

 private:
  // On failure (already reported by the memory manager) the map keeps its array.
  bool Allocate(uint32_t p_size) {
    auto* entries = static_cast<Entry*>(MemAlloc(sizeof(Entry) * p_size, true));
    if (!entries) return false;
    m_entries = entries;
    m_size = p_size;
    m_mask = p_size - 1;
    m_grow_threshold = static_cast<uint32_t>(static_cast<float>(p_size) * 0.6f);
    return true;
  }

  // How far an entry at p_index with the stored hash p_hash sits from its home.
  static uint32_t DistanceFromHome(uint32_t p_index, uint32_t p_hash, uint32_t p_mask) {
    return (p_index - p_hash) & p_mask;
  }

  uint32_t ProbeLength(uint32_t p_index) const {
    return DistanceFromHome(p_index, m_entries[p_index].hash, m_mask);
  }

  void Grow() {
    uint32_t old_size = m_size;
    Resize(old_size * 2);
    // When memory ran out the map stays usable while an empty entry remains to stop probes.
    RUNNER_ASSERT(m_size != old_size || m_used + 1 < m_size, "hash map full and could not grow");
  }

  void Place(Key p_key, Value p_value, uint32_t p_hash) {
    ++m_used;
    Entry placing{p_value, p_key, p_hash};
    uint32_t index = p_hash & m_mask;
    uint32_t probe = 0;
    for (;;) {
      Entry& resident = m_entries[index];
      if (resident.hash == 0) {
        resident = placing;
        return;
      }
      uint32_t resident_probe = ProbeLength(index);
      if (resident_probe < probe) {
        Entry displaced = resident;
        resident = placing;
        placing = displaced;
        probe = resident_probe;
      } else if (resident_probe == probe && resident.hash == placing.hash &&
                 Traits::Equal(resident.key, placing.key)) {
        if (m_release) m_release(resident);
        resident.value = placing.value;
        --m_used;
        return;
      }
      index = (index + 1) & m_mask;
      ++probe;
    }
  }

  // The key's own entry is tested first: it sits exactly `steps` from its home, which is this
  // key's, so the walk meets it before the stop below could end the walk; most lookups find
  // their key at home, and so skip the probe length. The walk may start p_first_step past the
  // home when the entries before were tested already.
  int32_t IndexOf(Key p_key, uint32_t p_first_step = 0) const {
    const uint32_t hash = StoredHash(Traits::Hash(p_key));
    const uint32_t mask = m_mask;
    const Entry* entries = m_entries;
    uint32_t index = (hash + p_first_step) & mask;
    for (uint32_t steps = p_first_step;; ++steps) {
      const Entry& resident = entries[index];
      if (resident.hash == hash && Traits::Equal(resident.key, p_key)) return static_cast<int32_t>(index);
      // Empty, or a resident nearer its home than this key would be: the key is absent.
      if (resident.hash == 0 || DistanceFromHome(index, resident.hash, mask) < steps) return -1;
      index = (index + 1) & mask;
    }
  }

  uint32_t m_size = 0;
  uint32_t m_used = 0;
  uint32_t m_mask = 0;
  uint32_t m_grow_threshold = 0;
  Entry* m_entries = nullptr;
  ReleaseCallback m_release = nullptr;
};

// Texts to indices (names of built-ins and variables). Keys are not copied.
using NameIndexMap = RobinHoodMap<const char*, int32_t, TextKeyTraits>;

}  // namespace script
