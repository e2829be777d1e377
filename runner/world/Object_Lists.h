#pragma once
// Per-event object lists: for each event type and subtype, the indices of the objects whose
// event map (inherited events included) holds that event, in increasing order. Built at every
// game start; the step phases walk them and then each listed object's own instances. The same
// pass marks the objects that take part in collisions and, when the game needs it, fills the set
// of object pairs that have a collision event between them.
//
// Threads: main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "runner/world/Event_Types.h"

namespace world {

inline constexpr int32_t kEventListSubtypes = 256;

void ObjectListsBuild();
void ObjectListsFree();
// The objects listed for (type, subtype); p_count receives their number.
const int32_t* EventObjectList(EventKind p_type, int32_t p_subtype, int32_t* out_count);
// Marks collision objects and fills the pair set (pair mode) or only marks them.
void CreateColPairs();
// True when objects a and b have a collision event between them (pair mode).
bool CollisionPairExists(int32_t p_a, int32_t p_b);
int32_t CollisionPairCount();
// Every pair of the set as (lower index, higher index), in no fixed order (pair mode).
[[nodiscard]] std::vector<std::pair<int32_t, int32_t>> CollisionPairList();
// The partners of object p_object: the other index of every pair that holds it (itself for a pair
// with itself), in no fixed order.
void CollisionPartners(int32_t p_object, std::vector<int32_t>& out_partners);
// Bit 57 of the game's function-usage mask (set when the data has no mask).
void SetCollisionPairsWanted(bool p_wanted);

}  // namespace world
