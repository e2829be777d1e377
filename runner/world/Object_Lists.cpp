/*
 * Turns the event maps of the object table into flat arrays of object indices, one per event type
 * and subtype, and into a set of object pairs that can collide. ObjectListsBuild fills the arrays
 * first and then runs CreateColPairs, which reads the same maps again for collision events.
 * Arrays, counts, pairs and the pair request live in the world state, so the query functions only
 * read what the last build left there.
 */
#include "runner/world/Object_Lists.h"

#include <iterator>
#include <unordered_set>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Object_Class.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// Slots added each time a list is full.
constexpr int32_t kListGrowth = 5;

using detail::ObjectList;
using ObjectLists = detail::ObjectListState;

ObjectLists& Lists() {
  return World::State().object_lists;
}

// The subtypes built for each type (exclusive end), and whether an event without code counts.
struct TypeRule {
  // Collision has 0 here, so it gets no list; CreateColPairs handles those events. Alarm has 13,
  // which covers subtypes 0 to 12.
  int32_t subtypes;
  bool needs_code;
};
// By type number: Create, Destroy, Alarm, Step, Collision, Keyboard, Mouse, Other, Draw, KeyPress,
// KeyRelease, (unused), CleanUp, Gesture, PreCreate.
constexpr TypeRule kRules[] = {
    {1, true},  {1, true},   {13, false}, {17, true}, {0, true}, {129, true}, {129, true}, {129, true},
    {78, true}, {129, true}, {129, true}, {0, true},  {0, true}, {129, true}, {1, true},
};
// The row position is the type number. This checks only the number of rows, so their order must be
// kept by hand.
static_assert(std::size(kRules) == kEventTypeCount, "a rule for every event type");

void Append(ObjectLists& p_lists, int32_t p_type, int32_t p_subtype, int32_t p_object) {
  ObjectList& list = p_lists.lists[p_type][p_subtype];
  int32_t& count = p_lists.counts[p_type][p_subtype];
  // Capacity moves in steps of five: the first object makes room for 5, the sixth for 10. When no
  // memory is returned, the list keeps its old contents and the object is left out.
  if (count == list.capacity) {
    auto* grown = static_cast<int32_t*>(
        script::MemRealloc(list.elements, sizeof(int32_t) * size_t(count + kListGrowth)));
    if (!grown) return;
    list.elements = grown;
    list.capacity = count + kListGrowth;
  }
  list.elements[count++] = p_object;
}

// Puts the larger index in the upper half, so the order of the arguments does not matter: (3, 7)
// and (7, 3) both give 0x0000000700000003.
int64_t PairKey(int32_t p_a, int32_t p_b) {
  int32_t high = p_a > p_b ? p_a : p_b;
  int32_t low = p_a > p_b ? p_b : p_a;
  return int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low));
}

bool AnyObjectUsesPhysics() {
  for (int32_t index = 0; index < ObjectCount(); ++index)
    if (CObjectDef* object = FindObjectByIndex(index); object && object->uses_physics) return true;
  return false;
}

}  // namespace

void ObjectListsBuild() {
  ObjectLists& lists = Lists();
  // Only the counts go back to zero. Arrays and capacities stay, so a rebuild writes into the
  // memory of the previous one.
  for (auto& row : lists.counts)
    for (int32_t& count : row) count = 0;
  // Going through the objects by rising index is what leaves each list sorted.
  for (int32_t index = 0; index < ObjectCount(); ++index) {
    CObjectDef* object = FindObjectByIndex(index);
    if (!object) continue;
    for (int32_t type = 0; type < kEventTypeCount; ++type)
      for (int32_t subtype = 0; subtype < kRules[type].subtypes; ++subtype) {
        CEvent* event = object->FindEvent(static_cast<EventKind>(type), subtype);
        // An alarm event is listed even without code; for the other types with subtypes, the event
        // must have some.
        if (event && (!kRules[type].needs_code || event->Code())) Append(lists, type, subtype, index);
      }
  }
  CreateColPairs();
}

detail::ObjectListState::~ObjectListState() {
  for (auto& row : lists)
    for (ObjectList& list : row) script::MemFree(list.elements);
}

void ObjectListsFree() {
  ObjectLists& lists = Lists();
  for (int32_t type = 0; type < kEventTypeCount; ++type)
    for (int32_t subtype = 0; subtype < kEventListSubtypes; ++subtype) {
      script::MemFree(lists.lists[type][subtype].elements);
      // The entry is reset right after the free, so that neither a later Append nor the destructor
      // meets the old pointer.
      lists.lists[type][subtype] = ObjectList{};
      lists.counts[type][subtype] = 0;
    }
  lists.pairs.clear();
}

// The array belongs to the table and may move or be freed at the next build or free. Go by the
// count and not by the pointer: a list that became empty in a rebuild still has its array.
const int32_t* EventObjectList(EventKind p_type, int32_t p_subtype, int32_t* out_count) {
  const int32_t type = EventTypeNumber(p_type);
  if (type < 0 || type >= kEventTypeCount || p_subtype < 0 || p_subtype >= kEventListSubtypes) {
    *out_count = 0;
    return nullptr;
  }
  ObjectLists& lists = Lists();
  *out_count = lists.counts[type][p_subtype];
  return lists.lists[type][p_subtype].elements;
}

void CreateColPairs() {
  int64_t start = platform::NowMicroseconds();
  ObjectLists& lists = Lists();
  // The request, a managed object or a physics object each suffices for pair mode. The request
  // must therefore be set before the build.
  bool pair_mode = lists.pairs_wanted || AnyObjectManaged() || AnyObjectUsesPhysics();
  int32_t tally = 0;
  for (int32_t index = 0; index < ObjectCount(); ++index) {
    CObjectDef* object = FindObjectByIndex(index);
    if (!object) continue;
    bool counted = false;
    object->events->ForEach([&](int64_t p_key, CEvent*&) {
      if (EventKeyType(p_key) != EventKind::Collision) return;
      // The object is marked even when the event's other object does not exist; only the pair
      // needs both.
      object->flags |= kObjectCollides;
      if (pair_mode && !counted) {
        ++tally;
        counted = true;
      }
      CObjectDef* other = FindObjectByIndex(EventKeySubtype(p_key));
      if (!other) return;
      other->flags |= kObjectCollides;
      // If 2 and 5 each have an event for the other, both inserts use the same key and the set
      // holds one pair.
      if (pair_mode) lists.pairs.insert(PairKey(index, other->index));
    });
  }
  // The integer division drops the part below a millisecond before the change to seconds: 2345
  // microseconds print as 0.002.
  int64_t elapsed = platform::NowMicroseconds() - start;
  platform::ReleaseConsole().Output(
      "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
      "final size %d\n",
      double(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), ObjectCount(), 0, tally, 0,
      int32_t(lists.pairs.size()));
}

bool CollisionPairExists(int32_t p_a, int32_t p_b) {
  return Lists().pairs.count(PairKey(p_a, p_b)) != 0;
}
int32_t CollisionPairCount() {
  return int32_t(Lists().pairs.size());
}
std::vector<std::pair<int32_t, int32_t>> CollisionPairList() {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(Lists().pairs.size());
  // The lower half of the key is the smaller index, so unpacking it first gives (lower, higher).
  for (const int64_t pair : Lists().pairs)
    pairs.emplace_back(int32_t(uint32_t(pair)), int32_t(uint32_t(uint64_t(pair) >> 32)));
  return pairs;
}
void CollisionPartners(int32_t p_object, std::vector<int32_t>& out_partners) {
  out_partners.clear();
  for (const int64_t pair : Lists().pairs) {
    const auto low = int32_t(uint32_t(pair));
    const auto high = int32_t(uint32_t(uint64_t(pair) >> 32));
    // The else keeps an object paired with itself from being reported twice.
    if (low == p_object)
      out_partners.push_back(high);
    else if (high == p_object)
      out_partners.push_back(low);
  }
}
// Takes effect at the next CreateColPairs; the present set is not touched.
void SetCollisionPairsWanted(bool p_wanted) {
  Lists().pairs_wanted = p_wanted;
}

}  // namespace world
