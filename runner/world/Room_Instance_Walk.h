#pragma once
// The bodies of RoomInstanceList's walks, apart from the list so that the room's header does not
// need the instance's fields: the few sources that walk a room's instances include this one.
//
// Threads: main thread only.

#include <cstddef>

#include "runner/world/Instance_Class.h"
#include "runner/world/Room_Instance_List.h"

namespace world {

inline constexpr size_t kCacheLineBytes = 64;

// The walked fields' record, and the line of the instance's motion fields: an instance's block is
// aligned to its 512 bytes, so the fields from the start position to the vertical speed share one.
inline void RoomInstanceList::LoadAhead(const CInstance* p_instance) {
  __builtin_prefetch(p_instance->HotFields());
  __builtin_prefetch(&p_instance->xstart);
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, xstart) / kCacheLineBytes ==
                  (offsetof(CInstance, vspeed) + sizeof(float) - 1) / kCacheLineBytes,
              "the motion fields lie in one line of the block");
#pragma GCC diagnostic pop

template <typename Visit>
void RoomInstanceList::Walk(CInstance* p_stop, Visit&& p_visit) {
  const uint64_t walk_version = version;
  const std::span<CInstance* const> order = Order();
  for (size_t i = 0; i < order.size(); ++i) {
    CInstance* instance = order[i];
    if (i + kLoadAhead < order.size()) LoadAhead(order[i + kLoadAhead]);
    // Until a visit changes the list, the array's next entry is the instance's link.
    CInstance* next = i + 1 < order.size() ? order[i + 1] : nullptr;
    p_visit(instance);
    if (instance == p_stop) return;
    // The array may have been made again during the visit: it is not read after a change.
    if (version != walk_version) {
      WalkLinks(next, p_stop, p_visit);
      return;
    }
  }
}

template <typename Visit>
void RoomInstanceList::WalkLinks(CInstance* p_from, CInstance* p_stop, Visit& p_visit) {
  for (CInstance* instance = p_from; instance;) {
    CInstance* next = instance->room_list_next;
    p_visit(instance);
    if (instance == p_stop) return;
    instance = next;
  }
}

}  // namespace world
