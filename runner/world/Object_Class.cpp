/*
 * Loads object definitions from the game data, keeps them in a hash table by index and answers
 * lookups on them. ObjectChunkLoad reads the records into staging, inserts them and calls
 * ObjectsLink, which connects parents and children and then spreads events down the family tree.
 * After that one CEvent may sit in the maps of several objects, while its owner index still names
 * the object it was loaded for, and ObjectTableFree uses that to delete it once. Instances are
 * listed per object and again for its ancestors, which depends on the parent pointers set by
 * linking.
 */
#include "runner/world/Object_Class.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Event_Class.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr int kBuckets = detail::kObjectBuckets;

using detail::ObjectTable;
using ObjectGlobals = detail::ObjectState;

ObjectGlobals& WorldObjects() {
  return World::State().objects;
}

// The top bit is dropped only when the three bits below it are clear. So 0x80000005 becomes 5,
// while 0xFFFFFFFF is kept and becomes -1.
int32_t SpriteIndexFromStored(uint32_t p_stored) {
  if ((p_stored & 0x70000000u) == 0) p_stored &= 0x7FFFFFFFu;
  return static_cast<int32_t>(p_stored);
}

// Events this object's map lacks are taken from its ancestors, nearest first.
void InheritEvents(CObjectDef* p_object) {
  if (p_object->parent_index < 0) return;
  for (CObjectDef* ancestor = FindObjectByIndex(p_object->parent_index); ancestor;
       ancestor = ancestor->parent_index >= 0 ? FindObjectByIndex(ancestor->parent_index) : nullptr) {
    // Only the pointer is shared, so the event still belongs to the ancestor. Because present keys
    // are skipped, the object's own event wins over a parent's, and a parent's over a
    // grandparent's.
    ancestor->events->ForEach([&](int64_t p_key, CEvent*& p_event) {
      if (!p_object->events->Contains(p_key)) p_object->events->Insert(p_key, p_event);
    });
  }
}

// A collision event against an object also answers for its descendants. If 7 is a child of 3 and 9
// a child of 7, an event for 3 is also entered under 7 and 9. A child that already has an entry
// ends that branch.
void AddCollisionEventToDescendants(CObjectDef* p_object, CEvent* p_event, CObjectDef* p_other) {
  p_other->children->ForEach([&](int32_t, CObjectDef*& p_child) {
    int64_t key = EventKey(EventKind::Collision, p_child->index);
    if (p_object->events->Contains(key)) return;
    p_object->events->Insert(key, p_event);
    AddCollisionEventToDescendants(p_object, p_event, p_child);
  });
}

void ExpandCollisionEvents(CObjectDef* p_object) {
  // The flag makes this run once per object, though an object can be reached both from ObjectsLink
  // and through its children.
  if (p_object->flags & kObjectCollisionsExpanded) return;
  // The parent goes first because its expanded entries are copied further down.
  if (p_object->parent && !(p_object->parent->flags & kObjectCollisionsExpanded))
    ExpandCollisionEvents(p_object->parent);
  // The pairs are gathered before anything is inserted, since inserting would change the map while
  // ForEach is walking it.
  std::vector<std::pair<CEvent*, CObjectDef*>> pairs;
  p_object->events->ForEach([&](int64_t p_key, CEvent*& p_event) {
    if (EventKeyType(p_key) != EventKind::Collision) return;
    CObjectDef* other = FindObjectByIndex(EventKeySubtype(p_key));
    if (other && other->children->Used() != 0) pairs.emplace_back(p_event, other);
  });
  for (auto& [event, other] : pairs) AddCollisionEventToDescendants(p_object, event, other);
  // The parent's remaining collision entries come last, so entries grown from this object's own
  // map take precedence. Subtypes naming an object that does not exist are left out.
  if (p_object->parent) {
    p_object->parent->events->ForEach([&](int64_t p_key, CEvent*& p_event) {
      if (EventKeyType(p_key) != EventKind::Collision) return;
      if (!ObjectExists(EventKeySubtype(p_key)) || p_object->events->Contains(p_key)) return;
      p_object->events->Insert(p_key, p_event);
    });
  }
  p_object->flags |= kObjectCollisionsExpanded;
}

// True when following parent indices from p_object comes back to an object already seen.
bool ParentChainLoops(const CObjectDef* p_object) {
  int32_t steps = 0;
  for (int32_t index = p_object->parent_index; index >= 0;) {
    // Two tests are needed. With 1 -> 2 -> 3 -> 2 the walk from 1 does not come back to 1, and
    // only the step count ends it. The count cannot be exceeded by a chain without a loop.
    if (index == p_object->index || ++steps > WorldObjects().object_count + 1) return true;
    CObjectDef* parent = FindObjectByIndex(index);
    if (!parent) return false;
    index = parent->parent_index;
  }
  return false;
}

// Reads one object record at p_offset of the file into p_object; false when it lies outside.
bool LoadObjectRecord(CObjectDef* p_object, platform::ByteReader& p_file, uint32_t p_offset,
                      int32_t p_format_version, std::vector<CEvent*>& r_events) {
  p_object->Reset();
  size_t at = p_offset;
  uint32_t name_offset = p_file.U32At(at);
  p_object->sprite_index = SpriteIndexFromStored(p_file.U32At(at + 4));
  // Either branch is needed because Reset has just put the default flags in place, and a stored 0
  // must be able to clear one of them.
  auto flag = [&](size_t p_field, uint32_t p_bit) {
    if (p_file.U32At(at + p_field) != 0)
      p_object->flags |= p_bit;
    else
      p_object->flags &= ~p_bit;
  };
  flag(8, kObjectVisible);
  flag(12, kObjectManaged);
  flag(16, kObjectSolid);
  p_object->depth = p_file.I32At(at + 20);
  flag(24, kObjectPersistent);
  p_object->parent_index = p_file.I32At(at + 28);
  p_object->mask_index = p_file.I32At(at + 32);
  // The nine common fields take 36 bytes. From format 6 a physics block follows them and the event
  // table moves behind it.
  size_t events_at = at + 36;
  if (p_format_version >= 6) {
    p_object->uses_physics = p_file.U32At(at + 36) != 0;
    p_object->sensor = p_file.U32At(at + 40) != 0;
    p_object->collision_shape = p_file.I32At(at + 44);
    p_object->density = p_file.F32At(at + 48);
    p_object->restitution = p_file.F32At(at + 52);
    p_object->collision_group = p_file.I32At(at + 56);
    p_object->linear_damping = p_file.F32At(at + 60);
    p_object->angular_damping = p_file.F32At(at + 64);
    int32_t points = p_file.I32At(at + 68);
    size_t points_at = at + 72;
    if (p_format_version >= 9) {
      p_object->friction = p_file.F32At(at + 72);
      p_object->awake = p_file.U32At(at + 76) != 0;
      p_object->kinematic = p_file.U32At(at + 80) != 0;
      points_at = at + 84;
    } else {
      // Formats 6 to 8 do not store these three, so fixed values stand in and the points begin 12
      // bytes earlier than in format 9.
      p_object->friction = 0.2f;
      p_object->awake = true;
      p_object->kinematic = false;
    }
    // The count comes from the file, so it is checked in 64 bits before it sizes an allocation.
    // points_at is compared with the file size first, as the subtraction after it would wrap
    // otherwise.
    if (points < 0 || !p_file.Fits(uint64_t(points), 8) || points_at > p_file.Size() ||
        uint64_t(points) * 8 > p_file.Size() - points_at) {
      p_file.Fail();
      return false;
    }
    p_object->physics_vertex_count = points;
    // At least one point is allocated even for a count of 0. The object owns the block and Reset
    // frees it.
    p_object->physics_vertices =
        static_cast<PhysicsPoint*>(script::MemAlloc(sizeof(PhysicsPoint) * size_t(points > 0 ? points : 1)));
    for (int32_t i = 0; i < points; ++i)
      p_object->physics_vertices[i] = {p_file.F32At(points_at + size_t(i) * 8),
                                       p_file.F32At(points_at + size_t(i) * 8 + 4)};
    // For format 9 with 3 points, the events begin at 84 + 24 = 108 bytes into the record.
    events_at = points_at + size_t(points) * 8;
  }
  if (name_offset != 0) {
    std::string_view name = p_file.TextAt(name_offset);
    p_object->SetName(std::string(name).c_str());
  }
  // The table has two levels: a count of types with one list offset each, and per list a count
  // with one record offset each. The event type is the position in the outer table and is not
  // stored, while the subtype opens the record.
  uint32_t types = p_file.U32At(events_at);
  if (p_file.Failed() || !p_file.Fits(types, 4)) return false;
  for (uint32_t type = 0; type < types; ++type) {
    uint32_t list = p_file.U32At(events_at + 4 + size_t(type) * 4);
    uint32_t count = p_file.U32At(list);
    if (p_file.Failed() || !p_file.Fits(count, 4)) return false;
    for (uint32_t e = 0; e < count; ++e) {
      uint32_t record = p_file.U32At(size_t(list) + 4 + size_t(e) * 4);
      int32_t subtype = p_file.I32At(record);
      if (p_file.Failed()) return false;
      auto* event = new CEvent(p_object->index);
      // The event is handed to the caller's list before its data is read. If loading then fails,
      // the caller can still delete it, as the object's own map does not do so.
      r_events.push_back(event);
      if (!event->LoadFromData(p_file, record + 4)) return false;
      p_object->events->Insert(EventKey(static_cast<EventKind>(type), subtype), event);
    }
  }
  return !p_file.Failed();
}

// True when some staged object's parent indices lead back to an object already passed.
bool StagedParentsLoop(const std::vector<CObjectDef*>& p_objects) {
  // This repeats the walk of ParentChainLoops over the staged objects, which FindObjectByIndex
  // cannot see until they are in the table. A parent that is not staged ends the chain and counts
  // as no loop.
  std::unordered_map<int32_t, int32_t> parents;
  for (const CObjectDef* object : p_objects) parents[object->index] = object->parent_index;
  for (const CObjectDef* object : p_objects) {
    size_t steps = 0;
    for (int32_t index = object->parent_index; index >= 0; ++steps) {
      if (index == object->index || steps > p_objects.size()) return true;
      auto parent = parents.find(index);
      if (parent == parents.end()) break;
      index = parent->second;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance lists
// ---------------------------------------------------------------------------------------------

void InstanceList::Append(CInstance* p_instance) {
  // The map from instance to node lets Remove find its node without walking the list. With one
  // entry per instance, a second node for the same one could not be found again.
  RUNNER_ASSERT(!m_nodes.Contains(p_instance), "an instance is in an object's list at most once");
  auto* node = static_cast<Node*>(script::MemAlloc(sizeof(Node)));
  node->instance = p_instance;
  node->next = nullptr;
  node->previous = tail;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  m_nodes.Insert(p_instance, node);
  ++count;
  ++version;
}

bool InstanceList::Remove(CInstance* p_instance) {
  Node** found = m_nodes.Find(p_instance);
  if (!found) return false;
  // The node pointer is copied out first because found points into the map, whose entry is removed
  // next.
  Node* node = *found;
  (void)m_nodes.Remove(p_instance);
  if (node->previous)
    node->previous->next = node->next;
  else
    head = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    tail = node->previous;
  script::MemFree(node);
  --count;
  ++version;
  return true;
}

// Only the nodes are freed here. The instances belong elsewhere and are left as they are.
void InstanceList::Clear() {
  while (head) {
    Node* next = head->next;
    script::MemFree(head);
    head = next;
  }
  tail = nullptr;
  m_nodes.Clear();
  count = 0;
  ++version;
}

// Returns the list as an array that is rebuilt only when version has moved since the last call, so
// repeated walks of an unchanged list cost nothing extra. The span views m_order, and a later call
// after a change may invalidate it.
std::span<const InstanceList::Entry> InstanceList::Order() {
  if (m_order_version != version) {
    m_order.clear();
    for (Node* node = head; node && node->instance; node = node->next)
      m_order.push_back({node->instance, node->next});
    m_order_version = version;
  }
  return m_order;
}

// ---------------------------------------------------------------------------------------------
// CObjectDef
// ---------------------------------------------------------------------------------------------

CObjectDef::CObjectDef(int32_t p_index) : index(p_index) {
  children = new ChildMap();
  events = new EventMap();
  children->Resize(4);
}

CObjectDef::~CObjectDef() {
  // Reset runs while both maps still exist, because it clears the event map. Clearing does not
  // delete the events, which may be shared with other objects.
  Reset();
  delete children;
  delete events;
}

// Puts the object back to defaults and frees its name, list nodes and vertices. The index and the
// children map stay as they are.
void CObjectDef::Reset() {
  sprite_index = -1;
  depth = 0;
  parent = nullptr;
  flags = kObjectDefaultFlags;
  parent_index = -1;
  mask_index = -1;
  SetName(nullptr);
  ClearInstanceLists();
  events->Clear();
  script::MemFree(physics_vertices);
  physics_vertices = nullptr;
  physics_vertex_count = 0;
}

void CObjectDef::SetName(const char* p_name) {
  // The old name is freed before the new one is copied, so p_name must not point into it. An empty
  // name is stored as null, the same as no name.
  script::RuntimeFree(name);
  name = p_name && *p_name ? script::DuplicateCString(p_name) : nullptr;
}

CEvent* CObjectDef::FindEvent(EventKind p_type, int32_t p_subtype) {
  CEvent** event = events->Find(EventKey(p_type, p_subtype));
  return event ? *event : nullptr;
}

// Follows parent indices, not the parent pointers, so it also works before linking. An object does
// not count as its own descendant, and the step limit ends the walk should the chain loop.
bool CObjectDef::IsDescendantOf(int32_t p_object_index) const {
  int32_t steps = 0;
  for (int32_t index_up = parent_index; index_up >= 0 && steps <= ObjectCount(); ++steps) {
    if (index_up == p_object_index) return true;
    CObjectDef* ancestor = FindObjectByIndex(index_up);
    if (!ancestor) return false;
    index_up = ancestor->parent_index;
  }
  return false;
}

// An instance of object 7, whose parent is 3, goes into the own list of 7 and the family lists of
// 7 and 3. RemoveInstance walks the same chain, so the parent pointers must not change while
// instances are listed.
void CObjectDef::AddInstance(CInstance* p_instance) {
  own_instances.Append(p_instance);
  for (CObjectDef* object = this; object; object = object->parent)
    object->family_instances.Append(p_instance);
}

void CObjectDef::RemoveInstance(CInstance* p_instance) {
  own_instances.Remove(p_instance);
  for (CObjectDef* object = this; object; object = object->parent)
    object->family_instances.Remove(p_instance);
}

void CObjectDef::ClearInstanceLists() {
  own_instances.Clear();
  family_instances.Clear();
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

namespace detail {
ObjectNode* const* ObjectBuckets() {
  return WorldObjects().table ? WorldObjects().table->heads : nullptr;
}
}  // namespace detail

void ObjectTableCreate() {
  // An existing table is emptied first, so its objects and events are deleted before the pointer
  // is replaced.
  ObjectTableFree();
  WorldObjects().table = std::make_unique<ObjectTable>();
  WorldObjects().object_count = 0;
}

void ObjectTableFree() {
  ObjectGlobals& globals = WorldObjects();
  if (!globals.table) return;
  std::vector<CEvent*> events;  // shared by inheritance: delete each once, through its owner
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    detail::ObjectNode* node = globals.table->heads[bucket];
    while (node) {
      detail::ObjectNode* next = node->next;
      CObjectDef* object = node->value;
      object->events->ForEach([&](int64_t, CEvent*& p_event) {
        // The owner is compared while the object still exists. Inherited events are passed over
        // here, as their owner's turn collects them.
        if (p_event->Owner() == object->index) events.push_back(p_event);
      });
      delete object;
      delete node;
      node = next;
    }
  }
  // Collision expansion can enter one event under several keys of its own owner, so the same
  // pointer may have been collected more than once. Sorting brings the repeats together for unique
  // to drop.
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  for (CEvent* event : events) delete event;
  globals.table.reset();
  globals.object_count = 0;
  globals.internal_index = 0;
  globals.any_managed = false;
}

void ObjectTableInsert(CObjectDef* p_object) {
  ObjectTable* table = WorldObjects().table.get();
  if (!table) return;
  // The mask stands in for a remainder, which holds only while kBuckets is a power of two. New
  // nodes go to the tail, so a bucket keeps the order of insertion.
  int bucket = p_object->index & (kBuckets - 1);
  auto* node = new detail::ObjectNode{table->tails[bucket], nullptr, p_object->index, p_object};
  if (table->tails[bucket])
    table->tails[bucket]->next = node;
  else
    table->heads[bucket] = node;
  table->tails[bucket] = node;
  ++table->nodes;
  // The count is one past the highest index, not the number of objects: inserting index 12 into an
  // empty table makes it 13.
  if (p_object->index >= WorldObjects().object_count) WorldObjects().object_count = p_object->index + 1;
  if (p_object->flags & kObjectManaged) WorldObjects().any_managed = true;
}

CObjectDef* FindObjectByIndex(int32_t p_index) {
  ObjectTable* table = WorldObjects().table.get();
  if (!table) return nullptr;
  for (detail::ObjectNode* node = table->heads[p_index & (kBuckets - 1)]; node; node = node->next)
    if (node->key == p_index) return node->value;
  return nullptr;
}

bool ObjectExists(int32_t p_index) {
  return FindObjectByIndex(p_index) != nullptr;
}

// An index without an object gives the text "<undefined>", but an object without a name gives
// null, so callers must be ready for both.
const char* ObjectGetName(int32_t p_index) {
  CObjectDef* object = FindObjectByIndex(p_index);
  return object ? object->name : "<undefined>";
}

int32_t ObjectFindByName(const char* p_name) {
  int32_t found = -1;
  ForEachObject([&](CObjectDef* p_object) {
    // The test on found keeps the first match when several objects share a name, since the walk
    // itself goes on to the end.
    if (found < 0 && p_object->name && std::strcmp(p_object->name, p_name) == 0) found = p_object->index;
  });
  return found;
}

// Writes at most p_capacity ids and returns how many were written. Unnamed objects and those with
// the internal prefix are left out; the - 1 takes the closing zero out of the comparison, so only
// the prefix has to match.
int32_t ObjectCollectIds(int32_t* p_out, int32_t p_capacity) {
  int32_t count = 0;
  ForEachObject([&](CObjectDef* p_object) {
    if (!p_object->name ||
        std::strncmp(p_object->name, kInternalObjectPrefix, sizeof kInternalObjectPrefix - 1) == 0)
      return;
    if (count < p_capacity) p_out[count] = p_object->index;
    ++count;
  });
  return count < p_capacity ? count : p_capacity;
}

void ObjectsClearInstanceLists() {
  ForEachObject([](CObjectDef* p_object) { p_object->ClearInstanceLists(); });
}

int32_t ObjectCount() {
  return WorldObjects().object_count;
}
int32_t InternalObjectIndex() {
  return WorldObjects().internal_index;
}
bool AnyObjectManaged() {
  return WorldObjects().any_managed;
}

// The order of the passes matters. Loops are ruled out before anything is linked, and the children
// maps must be complete before collisions are expanded. Inheritance finishes for all objects
// first, so the expansion also covers inherited collision events.
bool ObjectsLink() {
  bool loops = false;
  ForEachObject([&](CObjectDef* p_object) {
    if (ParentChainLoops(p_object)) {
      script::ReportRuntimeError("Object %s is its own ancestor: its parent chain loops",
                                 p_object->name ? p_object->name : "<unnamed>");
      loops = true;
    }
  });
  if (loops) return false;
  ForEachObject([](CObjectDef* p_object) {
    if (p_object->parent_index < 0 || p_object->parent_index > 99999) return;
    CObjectDef* parent = FindObjectByIndex(p_object->parent_index);
    if (!parent) return;
    p_object->parent = parent;
    parent->children->Insert(p_object->index, p_object);
  });
  int64_t start = platform::NowMicroseconds();
  ForEachObject([](CObjectDef* p_object) { InheritEvents(p_object); });
  ForEachObject([](CObjectDef* p_object) { ExpandCollisionEvents(p_object); });
  platform::ReleaseConsole().Output("Collision Event time(microsecs)=%ld\n",
                                    long(platform::NowMicroseconds() - start));
  return true;
}

// Two readers are used because the slot table is read from the chunk's payload while the offsets
// in it are positions in the whole file.
bool ObjectChunkLoad(platform::ByteReader p_payload, platform::ByteReader p_file, int32_t p_format_version) {
  uint32_t slots = p_payload.U32At(0);
  if (p_payload.Failed() || !p_payload.Fits(slots, 4)) {
    script::ReportRuntimeError("OBJT chunk is malformed: %u object slots do not fit", slots);
    return false;
  }
  // Read every record into staging; the table changes only when all of them read cleanly.
  std::vector<CObjectDef*> objects;
  std::vector<CEvent*> events;
  bool read = true;
  for (uint32_t i = 0; i < slots && read; ++i) {
    uint32_t offset = p_payload.U32At(4 + size_t(i) * 4);
    // An offset of 0 marks an empty slot. It uses up its number, so with slot 1 empty the objects
    // on either side keep the indices 0 and 2.
    if (offset == 0) continue;
    auto* object = new CObjectDef(int32_t(i));
    // The object is stored before its record is read, so the cleanup below also reaches one that
    // was only half loaded.
    objects.push_back(object);
    read = LoadObjectRecord(object, p_file, offset, p_format_version, events);
  }
  const char* refusal = read ? nullptr : "OBJT chunk is malformed: an object record lies outside the file";
  if (!refusal && StagedParentsLoop(objects))
    refusal = "OBJT chunk is refused: an object's parent chain loops";
  if (refusal) {
    // Objects and events are deleted separately because an object's destructor leaves its events
    // alone. No event has been inherited yet, so each stands in the list once.
    for (CObjectDef* object : objects) delete object;
    for (CEvent* event : events) delete event;
    script::ReportRuntimeError("%s", refusal);
    return false;
  }
  if (!WorldObjects().table) ObjectTableCreate();
  for (CObjectDef* object : objects) ObjectTableInsert(object);
  // Inserting raises the count only to the last used slot. With 5 slots and the last one empty it
  // would be 4, and the internal object's index has to come after all 5.
  WorldObjects().object_count = int32_t(slots);
  if (!ObjectsLink()) return false;
  // The internal object takes the first index after the slots and is added after linking, so it
  // has no parent, children or events. Its name prefix is what keeps it out of ObjectCollectIds.
  auto* internal = new CObjectDef(int32_t(slots));
  char name[64];
  std::snprintf(name, sizeof name, "%s%u", kInternalObjectPrefix, slots);
  internal->SetName(name);
  ObjectTableInsert(internal);
  WorldObjects().internal_index = int32_t(slots);
  WorldObjects().object_count = int32_t(slots) + 1;
  return true;
}

bool Object_Prepare() {
  platform::StartupConsole().Output("Preparing %d objects:\n", WorldObjects().object_count);
  return true;
}

}  // namespace world
