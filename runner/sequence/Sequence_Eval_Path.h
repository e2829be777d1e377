#pragma once
// Evaluation paths: the chain of tracks, keyframes, keys and nested sequences along which a key
// was reached. The walks over a track tree push each of them on the owner's evaluation stack
// and pop them on the way back; a path is a copy of the stack, bottom first. A key reached
// through two sequence tracks thus has two paths, and what it made (a sound, an instance, a
// particle system) is kept once per path in the per-instance maps below.
//
// PathMap: open addressing with Robin Hood probing and backward-shift removal, keyed by a path
// (hash of its items, equality item by item); 8 entries when new, doubling before an insert
// once it holds more than 0.6 of its size.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace script {
class VVObjectBase;
}

namespace sequence {

class CTrackKeyBase;

using SequenceEvalPath = std::vector<const void*>;

// The path's hash with bit 31 clear, never 0 (0 marks an empty entry).
[[nodiscard]] uint32_t PathHash(const SequenceEvalPath& p_path);

// The owner's evaluation stack.
void SequenceEvalStackPush(const void* p_object);
// Depth - 1, never below 0.
void SequenceEvalStackPop();
[[nodiscard]] int32_t SequenceEvalStackDepth();
// Copies the stack into r_path (reusing its storage).
void SequenceEvalStackGetPath(SequenceEvalPath* r_path);
// The stack itself as a path, for look-ups that copy nothing (valid until the next push or pop).
[[nodiscard]] const SequenceEvalPath& SequenceEvalStackPath();
// True when p_object is on the stack (a sequence that reaches itself stops there).
[[nodiscard]] bool SequenceEvalStackHolds(const void* p_object);

// Pushes for the scope; pops on every exit.
class EvalStackScope {
 public:
  explicit EvalStackScope(const void* p_object) { SequenceEvalStackPush(p_object); }
  ~EvalStackScope() { SequenceEvalStackPop(); }
  EvalStackScope(const EvalStackScope&) = delete;
  EvalStackScope& operator=(const EvalStackScope&) = delete;
};

template <class Value>
class PathMap {
 public:
  static constexpr uint32_t kInitialSize = 8;
  struct Entry {
    Value value{};
    SequenceEvalPath path;
    uint32_t hash = 0;  // 0: empty
  };

  PathMap() { Allocate(kInitialSize); }

  [[nodiscard]] uint32_t Size() const { return uint32_t(m_entries.size()); }
  [[nodiscard]] uint32_t Count() const { return m_count; }
  // Inserts or replaces the value of p_path.
  void Insert(const SequenceEvalPath& p_path, const Value& p_value);
  // The slot of p_path, or -1.
  [[nodiscard]] int32_t Find(const SequenceEvalPath& p_path) const;
  [[nodiscard]] Entry& At(int32_t p_slot) { return m_entries[size_t(p_slot)]; }
  // Removes the entry of a slot; the run after it shifts back.
  void RemoveAt(int32_t p_slot);
  // Frees every entry; the map holds nothing until the next insert.
  void Release() {
    m_entries.assign(kInitialSize, Entry{});
    m_count = 0;
    m_threshold = Threshold(kInitialSize);
  }
  template <class Visit>
  void ForEach(Visit&& p_visit) {
    for (Entry& entry : m_entries)
      if (entry.hash != 0) p_visit(entry);
  }

 private:
  static uint32_t Threshold(size_t p_size) { return uint32_t(float(p_size) * 0.6f); }
  void Allocate(size_t p_size) {
    m_entries.assign(p_size, Entry{});
    m_threshold = Threshold(p_size);
  }
  [[nodiscard]] uint32_t Distance(size_t p_slot, uint32_t p_hash) const {
    return uint32_t((p_slot + m_entries.size() - (p_hash & Mask())) & Mask());
  }
  [[nodiscard]] uint32_t Mask() const { return uint32_t(m_entries.size() - 1); }
  void Place(Entry p_entry);

  std::vector<Entry> m_entries;
  uint32_t m_count = 0;
  uint32_t m_threshold = 0;
};

template <class Value>
void PathMap<Value>::Insert(const SequenceEvalPath& p_path, const Value& p_value) {
  if (m_count > m_threshold) {
    std::vector<Entry> old = std::move(m_entries);
    Allocate(old.size() * 2);
    m_count = 0;
    for (Entry& entry : old)
      if (entry.hash != 0) Place(std::move(entry));
  }
  Place(Entry{p_value, p_path, PathHash(p_path)});
}

template <class Value>
void PathMap<Value>::Place(Entry p_entry) {
  size_t slot = p_entry.hash & Mask();
  for (uint32_t distance = 0;; ++distance, slot = (slot + 1) & Mask()) {
    Entry& resident = m_entries[slot];
    if (resident.hash == 0) {
      resident = std::move(p_entry);
      ++m_count;
      return;
    }
    const uint32_t resident_distance = Distance(slot, resident.hash);
    if (resident_distance == distance && resident.hash == p_entry.hash && resident.path == p_entry.path) {
      resident.value = p_entry.value;
      return;
    }
    if (resident_distance < distance) {
      std::swap(resident, p_entry);
      distance = resident_distance;
    }
  }
}

template <class Value>
int32_t PathMap<Value>::Find(const SequenceEvalPath& p_path) const {
  const uint32_t hash = PathHash(p_path);
  size_t slot = hash & Mask();
  for (uint32_t distance = 0;; ++distance, slot = (slot + 1) & Mask()) {
    const Entry& resident = m_entries[slot];
    if (resident.hash == 0 || Distance(slot, resident.hash) < distance) return -1;
    if (resident.hash == hash && resident.path == p_path) return int32_t(slot);
  }
}

template <class Value>
void PathMap<Value>::RemoveAt(int32_t p_slot) {
  size_t slot = size_t(p_slot);
  if (slot >= m_entries.size() || m_entries[slot].hash == 0) return;
  for (;;) {
    const size_t next = (slot + 1) & Mask();
    Entry& following = m_entries[next];
    if (following.hash == 0 || Distance(next, following.hash) == 0) break;
    m_entries[slot] = std::move(following);
    slot = next;
  }
  m_entries[slot] = Entry{};
  --m_count;
}

// The values of the three per-instance maps.
struct AudioEntry {
  int32_t sound = -1;     // the playing sound instance, -1 none
  int32_t direction = 1;  // the head direction when the sound started
  int32_t emitter = -1;
};
struct InstanceEntry {
  CTrackKeyBase* key = nullptr;
  int32_t object = -1;    // the object to create, -1 none
  int32_t instance = -1;  // the instance's id, -1 none
  bool owned = false;     // the sequence created the instance
};
struct ParticleEntry {
  CTrackKeyBase* key = nullptr;  // the key last shown
  int32_t system = -1;
};

using SequenceAudioMap = PathMap<AudioEntry>;
using SequenceInstanceMap = PathMap<InstanceEntry>;
using SequenceParticleMap = PathMap<ParticleEntry>;

}  // namespace sequence
