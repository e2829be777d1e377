#pragma once
// Object definitions: every object the game data declares, with its parent, the defaults its
// instances take over, its physics settings, its events and the instances that exist of it.
//
// The object table holds them by object index for the whole run (512 chained buckets, so
// iteration visits small indices in ascending order). Linking after the "OBJT" chunk resolves
// parents, folds inherited events into each object's event map (shared, not copied) and carries
// collision events over to the descendants of the other object, so that the frame never walks a
// parent chain to find a handler. A parent chain that loops is refused at linking.
//
// An instance is in `own_instances` of its object and in `family_instances` of its object and of
// every ancestor, each at most once, while it is in the room's active list.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Event_Types.h"

namespace platform {
class ByteReader;
}

namespace world {

class CEvent;
class CInstance;

// Object flag bits.
inline constexpr uint32_t kObjectSolid = 0x01;
inline constexpr uint32_t kObjectVisible = 0x02;
inline constexpr uint32_t kObjectPersistent = 0x04;
inline constexpr uint32_t kObjectCollides = 0x08;
inline constexpr uint32_t kObjectSpatialIndexed = 0x10;
inline constexpr uint32_t kObjectKeptInSpatialIndex = 0x20;
inline constexpr uint32_t kObjectCollisionsExpanded = 0x40;
inline constexpr uint32_t kObjectManaged = 0x80;
inline constexpr uint32_t kObjectDefaultFlags = 0x12;

inline constexpr const char kInternalObjectPrefix[] = "__VVInternalObject__";

// The event key: type in the upper 32 bits, subtype in the lower.
[[nodiscard]] constexpr int64_t EventKey(EventKind p_type, int32_t p_subtype) {
  return int64_t((uint64_t(uint32_t(EventTypeNumber(p_type))) << 32) | uint32_t(p_subtype));
}
[[nodiscard]] constexpr EventKind EventKeyType(int64_t p_key) {
  return static_cast<EventKind>(int32_t(uint64_t(p_key) >> 32));
}
[[nodiscard]] constexpr int32_t EventKeySubtype(int64_t p_key) {
  return int32_t(uint32_t(p_key));
}

struct ChildKeyTraits {
  static uint32_t Hash(int32_t p_key) { return static_cast<uint32_t>(p_key) * 0x9E3779B1u + 1u; }
  static bool Equal(int32_t p_a, int32_t p_b) { return p_a == p_b; }
};
struct EventKeyTraits {
  static uint32_t Hash(int64_t p_key) {
    return uint32_t((uint64_t(p_key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
  }
  static bool Equal(int64_t p_a, int64_t p_b) { return p_a == p_b; }
};

class CObjectDef;
using ChildMap = script::RobinHoodMap<int32_t, CObjectDef*, ChildKeyTraits>;
using EventMap = script::RobinHoodMap<int64_t, CEvent*, EventKeyTraits>;

// A list of instances that does not own them, with an array of its instances in order that the
// event phases walk (a cache: every change raises `version`, and the array is made again from
// the nodes when it is asked for after a change). An instance is in a list at most once; the list
// finds its node by the instance, so that one leaves in constant time.
struct InstanceList {
  struct Node {
    Node* next;
    Node* previous;
    CInstance* instance;
  };
  // One instance of the array, with the node after its own.
  struct Entry {
    CInstance* instance;
    Node* next;
  };
  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;
  uint64_t version = 0;  // raised by every change of the nodes

  // p_instance must not be in the list already.
  void Append(CInstance* p_instance);
  // Removes p_instance's node; false when it has none.
  bool Remove(CInstance* p_instance);
  void Clear();
  // The instances from the head up to the first node without one, made again after a change.
  [[nodiscard]] std::span<const Entry> Order();

 private:
  script::RobinHoodMap<const void*, Node*, script::PointerKeyTraits> m_nodes;  // by instance
  std::vector<Entry> m_order;
  uint64_t m_order_version = 0;
};

struct PhysicsPoint {
  float x;
  float y;
};

class CObjectDef {
 public:
  explicit CObjectDef(int32_t p_index);
  ~CObjectDef();
  CObjectDef(const CObjectDef&) = delete;
  CObjectDef& operator=(const CObjectDef&) = delete;

  CEvent* FindEvent(EventKind p_type, int32_t p_subtype);
  bool HasEvent(EventKind p_type, int32_t p_subtype) { return FindEvent(p_type, p_subtype) != nullptr; }
  // True when an ancestor (not the object itself) has that index.
  bool IsDescendantOf(int32_t p_object_index) const;
  void AddInstance(CInstance* p_instance);
  void RemoveInstance(CInstance* p_instance);
  void ClearInstanceLists();
  void SetName(const char* p_name);
  // Resets the record to its defaults (name, parent, lists and events emptied).
  void Reset();

  char* name = nullptr;
  CObjectDef* parent = nullptr;
  ChildMap* children = nullptr;
  EventMap* events = nullptr;
  PhysicsPoint* physics_vertices = nullptr;
  bool uses_physics = false;
  bool sensor = false;
  bool awake = false;
  bool kinematic = false;
  int32_t collision_shape = 0;
  int32_t collision_group = 0;
  float density = 0;
  float restitution = 0;
  float linear_damping = 0;
  float angular_damping = 0;
  float friction = 0;
  int32_t physics_vertex_count = 0;
  InstanceList own_instances;
  InstanceList family_instances;
  uint32_t flags = kObjectDefaultFlags;
  int32_t sprite_index = -1;
  int32_t depth = 0;
  int32_t parent_index = -1;
  int32_t mask_index = -1;
  int32_t index;
};

// --- The object table ----------------------------------------------------------------------
void ObjectTableCreate();
void ObjectTableFree();
// Reads and links the "OBJT" chunk; false (with a report, nothing kept) for a malformed chunk
// or a parent chain that loops. p_format_version selects the record layout.
bool ObjectChunkLoad(platform::ByteReader p_payload, platform::ByteReader p_file, int32_t p_format_version);
bool Object_Prepare();
bool ObjectExists(int32_t p_index);
// The object's name; "<undefined>" when no object has that index (null for an unnamed one).
const char* ObjectGetName(int32_t p_index);
int32_t ObjectFindByName(const char* p_name);
// Appends every game object's index (internal objects left out); returns the count written.
int32_t ObjectCollectIds(int32_t* p_out, int32_t p_capacity);
void ObjectsClearInstanceLists();
CObjectDef* FindObjectByIndex(int32_t p_index);
int32_t ObjectCount();
int32_t InternalObjectIndex();
bool AnyObjectManaged();
// Visits every object in table order.
template <typename Visit>
void ForEachObject(Visit&& p_visit);
// Adds an object made outside the chunk (tests and the internal object).
void ObjectTableInsert(CObjectDef* p_object);

// Runs linking over the table (exposed for tests that build objects in code). False when a
// parent chain loops (reported; the looping objects keep no parent).
bool ObjectsLink();

namespace detail {
struct ObjectNode {
  ObjectNode* previous;
  ObjectNode* next;
  int32_t key;
  CObjectDef* value;
};
ObjectNode* const* ObjectBuckets();  // 512 chain heads, or null without a table
}  // namespace detail

template <typename Visit>
void ForEachObject(Visit&& p_visit) {
  detail::ObjectNode* const* buckets = detail::ObjectBuckets();
  if (!buckets) return;
  for (int bucket = 0; bucket < 512; ++bucket)
    for (detail::ObjectNode* node = buckets[bucket]; node; node = node->next) p_visit(node->value);
}

}  // namespace world
