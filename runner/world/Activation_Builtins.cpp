// The activation built-ins: deactivating and activating instances by target, all at once, or by
// region. A deactivated instance stays in the room's active list until the deferred changes of
// the phase move it (SyncActiveLists); until then its flag alone says what it is, so every walk
// here reads the flags rather than the list an instance sits in.
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kDeactivatedMask =
    kInstanceDeleted | kInstanceDeactivated | kInstanceManagedDestroyPending;

bool IsDeactivatedOnly(const CInstance* p_instance) {
  return (p_instance->flags & kDeactivatedMask) == kInstanceDeactivated;
}

// The live instances of the room's active list, in list order.
std::vector<CInstance*> LiveInstances(CRoom& p_room) {
  std::vector<CInstance*> live;
  live.reserve(size_t(p_room.active.count));
  for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next)
    if (instance->IsLive()) live.push_back(instance);
  return live;
}

// The deactivated instances: those of the active list deactivated since the last deferred
// changes (only while changes wait), then those of the deactivated list.
std::vector<CInstance*> DeactivatedInstances(CRoom& p_room) {
  std::vector<CInstance*> found;
  if (ActivationChanges().count > 0)
    for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next)
      if (IsDeactivatedOnly(instance)) found.push_back(instance);
  for (CInstance* instance = p_room.deactivated.first; instance; instance = instance->room_list_next)
    if (IsDeactivatedOnly(instance)) found.push_back(instance);
  return found;
}

// The region of one region built-in: left, top, right and bottom, and whether the instances
// inside it (rather than outside) are the ones acted on.
struct Region {
  float left, top, right, bottom;
  bool inside;

  [[nodiscard]] bool BoxOutside(const CInstance& p_instance) const {
    return p_instance.bbox_top > bottom || top > p_instance.bbox_bottom || p_instance.bbox_left > right ||
           left > p_instance.bbox_right;
  }
  [[nodiscard]] bool PointOutside(const CInstance& p_instance) const {
    return p_instance.y > bottom || top > p_instance.y || p_instance.x > right || p_instance.x < left;
  }
  // Whether the instance is acted on: outside the region when inside is off, else inside it.
  [[nodiscard]] bool Chooses(bool p_outside) const { return p_outside != inside; }
};

Region ReadRegion(RValue* p_args) {
  const float left = script::ArgumentToFloat(p_args, 0), top = script::ArgumentToFloat(p_args, 1);
  const float width = script::ArgumentToFloat(p_args, 2), height = script::ArgumentToFloat(p_args, 3);
  return {left, top, left + width, top + height, script::ArgumentToBool(p_args, 4)};
}

// With not-me, the caller comes back when it is an instance still present.
void KeepSelfActive(VVObjectBase* p_self, bool p_not_me) {
  CInstance* self = AsInstance(p_self);
  if (p_not_me && self && self->IsPresent()) self->Activate();
}

void InstanceDeactivateAll(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const bool not_me = script::ArgumentToBool(p_args, 0);
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance : LiveInstances(*room)) instance->Deactivate();
  KeepSelfActive(p_self, not_me);
}

void InstanceDeactivateObject(RValue&, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  InstanceIterator it(script::RValueToInt32(p_args[0]), p_self, p_other, false);
  for (VVObjectBase* current = it.Current(); current; current = it.Current()) {
    it.Advance();
    CInstance* instance = AsInstance(current);
    if (instance && instance->IsLive()) instance->Deactivate();
  }
}

void InstanceDeactivateRegion(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const Region region = ReadRegion(p_args);
  const bool not_me = script::ArgumentToBool(p_args, 5);
  CRoom* room = CurrentRoom();
  if (!room) return;
  auto visit = [&](CInstance* p_instance) {
    if (!p_instance->IsLive()) return;
    p_instance->RefreshBoundingBox(true);
    if (region.Chooses(region.BoxOutside(*p_instance))) p_instance->Deactivate();
  };
  for (CInstance* instance : LiveInstances(*room)) visit(instance);
  // Instances activated again since the last deferred changes still sit in the deactivated list.
  if (ActivationChanges().count > 0)
    for (CInstance* instance = room->deactivated.first; instance; instance = instance->room_list_next)
      visit(instance);
  CInstance* self = AsInstance(p_self);
  if (not_me && self && self->IsPresent() && (self->flags & kInstanceDeactivated)) self->Activate();
}

void InstanceActivateAll(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance : DeactivatedInstances(*room)) {
    InstanceListAddUnique(ActivationChanges(), instance);
    instance->SetDeactivated(false);
  }
}

void ActivateIfDeactivated(CInstance* p_instance) {
  if (p_instance && p_instance->IsPresent() && (p_instance->flags & kInstanceDeactivated))
    p_instance->Activate();
}

void InstanceActivateObject(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                            RValue* p_args) {
  const int32_t target = script::RValueToInt32(p_args[0]);
  if (target == -1 || target == -2) {
    CInstance* instance = AsInstance(target == -1 ? p_self : p_other);
    if (instance && instance->IsPresent()) instance->Activate();
    return;
  }
  if (target == kTargetAllInstances) {
    InstanceActivateAll(r_result, p_self, p_other, p_argc, p_args);
    return;
  }
  if (target >= kFirstInstanceId) {
    ActivateIfDeactivated(FindInstanceById(target));
    return;
  }
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance : DeactivatedInstances(*room))
    if (InstanceBelongsTo(instance, target)) instance->Activate();
}

void InstanceActivateRegion(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const Region region = ReadRegion(p_args);
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance : DeactivatedInstances(*room)) {
    bool outside;
    if (instance->CollisionSprite()) {
      instance->RefreshBoundingBox(false);
      outside = region.BoxOutside(*instance);
    } else {
      outside = region.PointOutside(*instance);
    }
    if (region.Chooses(outside)) ActivateIfDeactivated(instance);
  }
}

}  // namespace

std::span<const WorldBuiltinRow> ActivationBuiltins() {
  static constexpr WorldBuiltinRow kRows[] = {
      {"instance_deactivate_all", 1, InstanceDeactivateAll},
      {"instance_deactivate_object", 1, InstanceDeactivateObject},
      {"instance_deactivate_region", 6, InstanceDeactivateRegion},
      {"instance_activate_all", 0, InstanceActivateAll},
      {"instance_activate_object", 1, InstanceActivateObject},
      {"instance_activate_region", 5, InstanceActivateRegion},
  };
  return kRows;
}

}  // namespace world
