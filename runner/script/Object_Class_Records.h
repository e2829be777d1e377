#pragma once
// The interned object classes (ObjectClass, Object_Base.h): one record for each distinct name
// text and hooks, held by the script subsystem's owner while it lives, so an object's 16-bit
// class index stays valid as long as any object does. Each record holds a copy of its name, so
// the games a process loads one after another share their records.
//
// Threads: InternObjectClass takes `lock` (an object may be made off the main thread); a record,
// once made, never moves or changes, so reading one by index needs no lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/script/Object_Base.h"

namespace script::detail {

// A record's key: its name's text (null apart from "") and its hooks.
struct ClassKey {
  std::string_view name;
  bool named = false;
  GetMemberHook get_member = nullptr;
  DeleteMemberHook delete_member = nullptr;
  DefineMemberHook define_member = nullptr;

  explicit ClassKey(const ObjectClass& p_class)
      : name(p_class.name ? std::string_view(p_class.name) : std::string_view()),
        named(p_class.name != nullptr),
        get_member(p_class.get_member),
        delete_member(p_class.delete_member),
        define_member(p_class.define_member) {}
  bool operator==(const ClassKey&) const = default;
};

struct ClassKeyHash {
  size_t operator()(const ClassKey& p_key) const {
    size_t hash = std::hash<std::string_view>()(p_key.name) ^ size_t(p_key.named);
    for (const void* hook :
         {reinterpret_cast<const void*>(p_key.get_member), reinterpret_cast<const void*>(p_key.delete_member),
          reinterpret_cast<const void*>(p_key.define_member)})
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
