#pragma once
// The interned object classes (ObjectClass, Object_Base.h): one record for each distinct name
// text and hooks, held by the script subsystem's owner while it lives, so an object's 16-bit
// class index stays valid as long as any object does. Each record holds a copy of its name, so
// the games a process loads one after another share their records.
//
// Threads: InternObjectClass takes `lock` (an object may be made off the main thread); a record,
// once made, never moves or changes, so reading one by index needs no lock.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/script/Object_Base.h"

namespace script::detail {

// Whether two classes are one: the same hooks and the same name text (null only as null). Names
// are compared by their text: a name points into the game that gave it, and a record outlives
// the game.
[[nodiscard]] inline bool SameClass(const ObjectClass& p_a, const ObjectClass& p_b) {
  return p_a.get_member == p_b.get_member && p_a.delete_member == p_b.delete_member &&
         p_a.define_member == p_b.define_member &&
         (p_a.name == p_b.name || (p_a.name && p_b.name && std::strcmp(p_a.name, p_b.name) == 0));
}

// A record's key: the class, its name pointing at the record's copy (or, for a lookup, at the
// caller's name while it looks).
struct ClassKey {
  ObjectClass of;

  explicit ClassKey(const ObjectClass& p_class) : of(p_class) {}
  bool operator==(const ClassKey& p_other) const { return SameClass(of, p_other.of); }
};

struct ClassKeyHash {
  size_t operator()(const ClassKey& p_key) const {
    const ObjectClass& of = p_key.of;
    size_t hash = std::hash<std::string_view>()(of.name ? std::string_view(of.name) : std::string_view()) ^
                  size_t(of.name != nullptr);
    for (const void* hook :
         {reinterpret_cast<const void*>(of.get_member), reinterpret_cast<const void*>(of.delete_member),
          reinterpret_cast<const void*>(of.define_member)})
      hash = hash * 31 + std::hash<const void*>()(hook);
    return hash;
  }
};

// The records in chunks that never move, the index of each by its key, and the index found last.
struct ClassRecords {
  static constexpr uint32_t kChunk = 256;
  std::unique_ptr<ObjectClass[]> chunks[kMaxObjectClasses / kChunk];
  std::vector<std::unique_ptr<char[]>> names;  // the records' copies of their names
  std::unordered_map<ClassKey, uint16_t, ClassKeyHash> by_key;
  uint32_t count = 1;  // index 0 is kNoObjectClass, held by no chunk
  uint16_t last = 0;
  std::mutex lock;

  [[nodiscard]] const ObjectClass& At(uint16_t p_index) const {
    return p_index == 0 ? kNoObjectClass : chunks[p_index / kChunk][p_index % kChunk];
  }
};

}  // namespace script::detail
