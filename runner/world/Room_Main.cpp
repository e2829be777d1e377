#include "runner/world/Room_Main.h"

#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"

namespace world {

namespace {
CRoom* g_current_room = nullptr;
}

void RoomInstanceList::Append(CInstance* p_instance) {
  p_instance->room_list_prev = last;
  p_instance->room_list_next = nullptr;
  if (last) last->room_list_next = p_instance;
  else first = p_instance;
  last = p_instance;
  ++count;
}

void RoomInstanceList::Remove(CInstance* p_instance) {
  if (p_instance->room_list_prev) p_instance->room_list_prev->room_list_next = p_instance->room_list_next;
  else if (first == p_instance) first = p_instance->room_list_next;
  else return;  // not in this list
  if (p_instance->room_list_next) p_instance->room_list_next->room_list_prev = p_instance->room_list_prev;
  else last = p_instance->room_list_prev;
  p_instance->room_list_next = p_instance->room_list_prev = nullptr;
  --count;
}

void CRoom::AddInstance(CInstance* p_instance) {
  active.Append(p_instance);
  RegisterInstanceId(p_instance);
}

void CRoom::SyncActiveLists() {
  DeferredInstanceList& changes = ActivationChanges();
  for (int32_t i = 0; i < changes.count; ++i) {
    CInstance* instance = changes.items[i];
    bool held_deactivated = instance->flags & kInstanceInDeactivatedList;
    bool deactivated = instance->flags & kInstanceDeactivated;
    if (held_deactivated && !deactivated) {
      this->deactivated.Remove(instance);
      active.Append(instance);
      if (instance->object) instance->object->AddInstance(instance);
      instance->flags &= ~kInstanceInDeactivatedList;
    } else if (!held_deactivated && deactivated) {
      active.Remove(instance);
      this->deactivated.Append(instance);
      if (instance->object) instance->object->RemoveInstance(instance);
      instance->flags |= kInstanceInDeactivatedList;
    }
  }
  changes.count = 0;
}

CRoom* CurrentRoom() { return g_current_room; }
void SetCurrentRoom(CRoom* p_room) { g_current_room = p_room; }

}  // namespace world
