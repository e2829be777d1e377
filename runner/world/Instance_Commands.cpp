/*
 * Carries out the instance and movement commands on the instance lists of the current room. The
 * creating commands share one routine that runs the creation events in a fixed order, and the two
 * changing commands end in InstanceChange. Destruction sets flags, bumps a deletion count and
 * marks a list cache stale; it unlinks nothing here, so queries test liveness as they walk. Events
 * run script code in the middle of a command, which is why flags are set and list links read in a
 * particular order around them. The bounce, contact and outside moves share one free-place test
 * and write the position or speed back through the instance's setters.
 */
#include "runner/world/Instance_Commands.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World.h"

namespace world {

namespace {

// Made by a sequence instance: the three sequence bits set together.
constexpr uint32_t kInstanceMadeBySequence = 0x830000;
// With steps of 10 degrees, 35 steps reach 350 degrees from the start, so a scan tries each other
// multiple of ten on the circle once and stops short of the starting angle.
constexpr int32_t kBounceScanSteps = 35;
constexpr int32_t kDefaultContactSteps = 1000;

// The caller of a movement command or a placement test; raises the error when it is none.
CInstance* SelfInstance(script::VVObjectBase* p_self) {
  CInstance* instance = AsInstance(p_self);
  // The report can return, so the null goes back to the caller, which has to test it before use.
  if (!instance) script::ReportRuntimeError("current self is not an instance");
  return instance;
}

// The first id is 100000, so 99999 still reads as an object index. The all-instances target, -3,
// also gives false here and needs its own test.
bool IsTargetId(int32_t p_target) {
  return p_target >= kFirstInstanceId;
}

// Pre-Create, the variable struct, then Create of a new instance.
void RunCreation(CInstance* p_instance, script::VVObjectBase* p_sequence_owner,
                 script::VVObjectBase* p_variables) {
  // The owner is recorded before the first event, so that Pre-Create code already finds it. The
  // write barrier tells the collector about the new reference from the instance.
  if (p_sequence_owner) {
    p_instance->flags |= kInstanceMadeBySequence;
    p_instance->sequence_instance = p_sequence_owner;
    script::GCWriteBarrier(p_instance, p_sequence_owner);
  }
  PerformEventSafe(p_instance, p_instance, EventKind::PreCreate, 0);
  // Copying between the two events lets the struct's values replace what Pre-Create set, and lets
  // Create read them.
  if (p_variables) CopyStructVariablesToInstance(p_instance, p_variables);
  // Set only now, so code run by Pre-Create or by a setter during the copy still finds this flag
  // unset.
  p_instance->flags |= kInstanceCreateStarted;
  PerformEventSafe(p_instance, p_instance, EventKind::Create, 0);
}

bool CheckObjectForCreation(int32_t p_object) {
  if (!ObjectExists(p_object)) {
    script::ReportRuntimeError("Creating instance for non-existing object: %d", p_object);
    return false;
  }
  // A refusal has already raised its own error, so callers just give up on false.
  return !RefuseManagedCreation(p_object);
}

// The method object of p_value when it is a method bound to p_self, else null.
script::CScriptRef* MethodBoundTo(const script::RValue& p_value, const script::VVObjectBase* p_self) {
  if (!script::IsKind(p_value, script::ValueKind::Object) || !p_value.pObj) return nullptr;
  // The cast below relies on this test: other kinds of object also arrive as object values.
  if (p_value.pObj->m_kind != script::ObjectKind::ScriptRef) return nullptr;
  auto* method = static_cast<script::CScriptRef*>(p_value.pObj);
  const bool bound =
      script::IsKind(method->m_bound_self, script::ValueKind::Object) && method->m_bound_self.pObj == p_self;
  return bound ? method : nullptr;
}

void BindTo(script::CScriptRef* p_method, CInstance* p_instance) {
  // The binding is itself a reference held by the method, hence the barrier after it is stored.
  script::RValueSetObject(&p_method->m_bound_self, p_instance);
  script::GCWriteBarrier(p_method, p_instance);
}

bool IsFree(CInstance& p_self, float p_x, float p_y, bool p_all) {
  return p_all ? PlaceEmpty(&p_self, p_x, p_y, kTargetAllInstances) : PlaceFree(&p_self, p_x, p_y);
}

// The instance of the target whose squared distance from the point p_better prefers.
template <typename Better>
CInstance* FindByDistance(float p_x, float p_y, int32_t p_target, float p_start, Better&& p_better) {
  CRoom* room = CurrentRoom();
  // An instance id gives null here, even when that instance exists.
  if (!room || IsTargetId(p_target)) return nullptr;
  CInstance* chosen = nullptr;
  float best = p_start;
  auto consider = [&](CInstance* p_instance) {
    if (!p_instance->IsLive()) return;
    const float dx = p_instance->x - p_x;
    const float dy = p_instance->y - p_y;
    // The square root is left out because it would not change the order: offsets of 3 and 4
    // compare as 25 instead of 5. Callers that want a real distance must take the root themselves.
    const float distance = dx * dx + dy * dy;
    if (p_better(distance, best)) {
      best = distance;
      chosen = p_instance;
    }
  };
  if (p_target == kTargetAllInstances) {
    for (CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
      consider(instance);
  } else if (CObjectDef* object = FindObjectByIndex(p_target)) {
    for (InstanceList::Node* node = object->family_instances.head; node; node = node->next)
      consider(node->instance);
  }
  return chosen;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

CInstance* InstanceCreateDepth(int32_t p_object, float p_x, float p_y, int32_t p_depth,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables) {
  CRoom* room = CurrentRoom();
  // The room is tested first, so without one the command gives null silently, whatever the object
  // index is.
  if (!room || !CheckObjectForCreation(p_object)) return nullptr;
  CInstance* instance = room->CreateInstanceAtDepth(p_x, p_y, p_depth, p_object);
  RunCreation(instance, p_sequence_owner, p_variables);
  return instance;
}

namespace {

// A new instance on p_layer of the current room, at the layer's depth.
CInstance* CreateOnLayer(CRoom* p_room, CLayer* p_layer, int32_t p_object, float p_x, float p_y,
                         script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables) {
  CInstance* instance = p_room->CreateUnplacedInstance(p_x, p_y, p_object);
  // The depth is in place before the instance joins the layer and before its events run, so Create
  // code reads the layer's depth.
  instance->depth = float(p_layer->depth);
  CRoom::AddInstanceToLayer(p_room, p_layer, instance, 0);
  RunCreation(instance, p_sequence_owner, p_variables);
  return instance;
}

}  // namespace

CInstance* InstanceCreateLayer(int32_t p_object, float p_x, float p_y, int32_t p_layer_id,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables) {
  CRoom* room = CurrentRoom();
  if (!room || !CheckObjectForCreation(p_object)) return nullptr;
  // The object was checked first, so when both object and layer are unknown, the object error is
  // the one raised.
  CLayer* layer = CRoom::FindLayerById(room, p_layer_id);
  if (!layer) {
    script::ReportRuntimeError("instance_create_layer :: specified layer (%d) does not exist", p_layer_id);
    return nullptr;
  }
  return CreateOnLayer(room, layer, p_object, p_x, p_y, p_sequence_owner, p_variables);
}

CInstance* InstanceCreateLayer(int32_t p_object, float p_x, float p_y, const char* p_layer_name,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables) {
  CRoom* room = CurrentRoom();
  if (!room || !CheckObjectForCreation(p_object)) return nullptr;
  CLayer* layer = CRoom::FindLayerByName(room, p_layer_name);
  if (!layer) {
    // A null name is printed as an empty string, since passing null for %s is undefined.
    script::ReportRuntimeError("instance_create_layer :: specified layer \"%s\" does not exist",
                               p_layer_name ? p_layer_name : "");
    return nullptr;
  }
  return CreateOnLayer(room, layer, p_object, p_x, p_y, p_sequence_owner, p_variables);
}

// Plain members are assigned once, methods bound to the struct twice. For a struct with hp = 5 and
// a bound method f, hp is simply set, while f is first set to the struct's own method object and
// then replaced by a copy bound to the instance. A null instance, or a struct without a variable
// map, leaves everything as it was.
void CopyStructVariablesToInstance(CInstance* p_instance, script::VVObjectBase* p_struct) {
  script::VariableMap* map = p_struct ? p_struct->Variables() : nullptr;
  if (!p_instance || !map) return;
  // Gathered first: the assignments below may run setters.
  std::vector<std::pair<int32_t, script::RValue*>> members;
  map->ForEach([&](int32_t p_slot, script::RValue*& p_cell) { members.emplace_back(p_slot, p_cell); });
  for (const auto& [slot, cell] : members) {
    script::SetObjectVariable(p_instance, slot, script::kNoElementIndex, cell);
    // A method bound to something other than the struct gives null here and keeps its binding; the
    // plain assignment above is all it gets.
    script::CScriptRef* method = MethodBoundTo(*cell, p_struct);
    if (!method) continue;
    auto* copy = new script::CScriptRef();
    copy->m_compiled = method->m_compiled;
    copy->m_native = method->m_native;
    copy->m_native_arguments = method->m_native_arguments;
    copy->m_script = method->m_script;
    copy->m_name = method->m_name;
    copy->m_static_struct = method->m_static_struct;
    copy->m_has_instance = method->m_has_instance;
    copy->m_construct = method->m_construct;
    copy->m_flags = method->m_flags;
    copy->m_prototype = method->m_prototype;
    // The copy now refers to these objects as well, so the collector is told of each one that is
    // not null.
    if (copy->m_prototype) script::GCWriteBarrier(copy, copy->m_prototype);
    if (copy->m_static_struct) script::GCWriteBarrier(copy, copy->m_static_struct);
    // Bound before it is assigned, so a setter that receives the copy already sees it tied to the
    // instance.
    BindTo(copy, p_instance);
    script::RValue value;
    script::RValueInitObject(&value, copy);
    script::SetObjectVariable(p_instance, slot, script::kNoElementIndex, &value);
    // From here the struct's own method no longer counts as bound to the struct, so a later copy
    // from the same struct takes the plain assignment path for it.
    BindTo(method, p_instance);
  }
}

// ---------------------------------------------------------------------------------------------
// Change and destruction
// ---------------------------------------------------------------------------------------------

void InstanceChange(script::VVObjectBase* p_instance, int32_t p_object, bool p_perform_events) {
  // The lock is asked before anything else, so its error wins over an unknown object. A value that
  // is not an instance passes this test and is reported further down.
  if (RefuseManagedChange(AsInstance(p_instance))) return;
  if (!ObjectExists(p_object)) {
    script::ReportRuntimeError("Asking to change into non-existing object: %d", p_object);
    return;
  }
  CInstance* instance = AsInstance(p_instance);
  // Changing into the object it already has is a silent no-op: no events run, even when they were
  // asked for.
  if (instance && instance->object_index == p_object) return;
  if (!instance) {
    script::ReportRuntimeError("not an instance");
    return;
  }
  if (!p_perform_events) {
    instance->ChangeObjectDeferred(p_object);
    return;
  }
  // The destroyed flag is tested but not set, so the instance can still run Destroy and Clean Up
  // later, when it is really destroyed.
  if (!(instance->flags & kInstanceDestroyed)) {
    PerformEventSafe(instance, instance, EventKind::Destroy, 0);
    PerformEventSafe(instance, instance, EventKind::CleanUp, 0);
  }
  // The change stands between the two pairs of events: Destroy and Clean Up must run while the
  // instance still has its old object.
  instance->ChangeObjectDeferred(p_object);
  PerformEventSafe(instance, instance, EventKind::PreCreate, 0);
  PerformEventSafe(instance, instance, EventKind::Create, 0);
}

void PositionChange(float p_x, float p_y, int32_t p_object, bool p_perform_events) {
  CRoom* room = CurrentRoom();
  if (!room) return;
  // Checked once up front, so an unknown object raises one error rather than one for each instance
  // hit, and raises it even when nothing covers the point.
  if (!ObjectExists(p_object)) {
    script::ReportRuntimeError("Asking to change into non-existing object: %d", p_object);
    return;
  }
  for (CInstance* instance = room->active.first; instance;) {
    // The link is read before the change, because the events it runs can execute script code that
    // affects this instance.
    CInstance* next = instance->room_list_next;
    if (instance->CollisionPoint(p_x, p_y, true)) InstanceChange(instance, p_object, p_perform_events);
    instance = next;
  }
}

void DestroyWithEvents(script::VVObjectBase* p_instance) {
  CInstance* instance = AsInstance(p_instance);
  if (!instance) {
    script::ReportRuntimeError("not an instance");
    return;
  }
  if (instance->flags & kInstanceDestroyed) return;
  // Set before the events, so a destroy call made from inside Destroy or Clean Up returns at the
  // test above instead of running them again.
  instance->flags |= kInstanceDestroyed;
  PerformEventSafe(instance, instance, EventKind::Destroy, 0);
  PerformEventSafe(instance, instance, EventKind::CleanUp, 0);
  // Set after the events, so the instance still counts as live while its own Destroy and Clean Up
  // code runs.
  instance->flags |= kInstanceDeleted;
  CountDeletedInstance();
  InstanceListCaches& caches = GetInstanceListCaches();
  // Read after the events, which may have changed it: the stale mark has to go to the cache of the
  // list the instance now belongs to.
  if (instance->flags & kInstanceDeactivated)
    caches.deactivated_stale = true;
  else
    caches.active_stale = true;
}

void DestroyCleanUpOnly(CInstance* p_instance) {
  // Only the event is guarded. A second call would still mark and count the instance again, so
  // callers must not pass one that is already deleted; FinishQueuedManagedDestroys tests for that.
  if (!(p_instance->flags & kInstanceDestroyed)) {
    p_instance->flags |= kInstanceDestroyed;
    PerformEventSafe(p_instance, p_instance, EventKind::CleanUp, 0);
  }
  p_instance->flags |= kInstanceDeleted;
  CountDeletedInstance();
  InstanceListCaches& caches = GetInstanceListCaches();
  if (p_instance->flags & kInstanceDeactivated)
    caches.deactivated_stale = true;
  else
    caches.active_stale = true;
}

bool ManagedDestroyQueues(const CInstance& p_instance) {
  return (p_instance.flags & kInstanceManaged) && host::GetHostState().rollback.session_active;
}

void QueueManagedDestroy(CInstance* p_instance, bool p_with_events) {
  // The first request wins. Queued at frame 40 without events and again at frame 42 with them, the
  // instance keeps frame 40 and runs no Destroy.
  if (p_instance->flags & kInstanceManagedDestroyPending) return;
  p_instance->flags |= kInstanceManagedDestroyPending;
  if (p_with_events) p_instance->flags |= kInstanceManagedDestroyRunsEvent;
  p_instance->managed_destroy_frame = int32_t(host::GetHostState().rollback.frame);
}

void FinishQueuedManagedDestroys(CRoom& r_room, int64_t p_threshold) {
  for (CInstance* instance : r_room.active.Order()) {
    // A copy taken before the bits are cleared, because the choice between the two kinds of
    // destruction below still needs the old value.
    const uint32_t flags = instance->flags;
    if (!(flags & kInstanceManagedDestroyPending) || (flags & kInstanceDeleted)) continue;
    // The comparison is strict: a threshold of 50 finishes a destroy queued at frame 49 and leaves
    // one queued at frame 50 waiting.
    if (instance->managed_destroy_frame >= p_threshold) continue;
    // Pending is cleared before the destroy, since a pending instance does not count as live and
    // its events would otherwise run on one that is not.
    instance->flags &= ~(kInstanceManagedDestroyPending | kInstanceManagedDestroyRunsEvent);
    if (flags & kInstanceManagedDestroyRunsEvent)
      DestroyWithEvents(instance);
    else
      DestroyCleanUpOnly(instance);
  }
}

bool RefuseManagedCreation(int32_t p_object) {
  const script::RollbackChecks& lock = script::GetRollbackChecks();
  const CObjectDef* object = FindObjectByIndex(p_object);
  // The lock is a depth, so nested holders keep it closed until the last one leaves. An unknown
  // object is not refused here; CheckObjectForCreation reports it beforehand.
  if (lock.read_only_depth <= 0 || object == nullptr || !(object->flags & kObjectManaged)) return false;
  script::ReportRuntimeError(
      "Unable to create managed object during draw or destroy event and before the rollback start event. %s",
      lock.reason);
  return true;
}

bool RefuseManagedChange(const CInstance* p_instance) {
  const script::RollbackChecks& lock = script::GetRollbackChecks();
  // A null instance is not refused, which leaves the "not an instance" error to InstanceChange.
  if (lock.read_only_depth <= 0 || p_instance == nullptr || p_instance->object == nullptr ||
      !(p_instance->object->flags & kObjectManaged))
    return false;
  script::ReportRuntimeError("Unable to change managed object: %s", lock.reason);
  return true;
}

// DestroyWithEvents does not ask this itself, so a command that has to respect the lock asks
// first.
bool RefuseManagedDestroy(const CInstance* p_instance) {
  const script::RollbackChecks& lock = script::GetRollbackChecks();
  if (lock.read_only_depth <= 0 || p_instance == nullptr || p_instance->object == nullptr ||
      !(p_instance->object->flags & kObjectManaged))
    return false;
  script::ReportRuntimeError(
      "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
  return true;
}

void PositionDestroy(float p_x, float p_y) {
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance = room->active.first; instance;) {
    CInstance* next = instance->room_list_next;
    // Overlapping instances all go in one call. One that was destroyed earlier but is still listed
    // is turned away inside DestroyWithEvents.
    if (instance->CollisionPoint(p_x, p_y, true)) DestroyWithEvents(instance);
    instance = next;
  }
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

int32_t InstanceNumber(int32_t p_target) {
  CRoom* room = CurrentRoom();
  if (!room) return 0;
  int32_t count = 0;
  if (p_target == kTargetAllInstances) {
    for (CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
      count += instance->IsLive() ? 1 : 0;
    return count;
  }
  // An id names at most one instance, so the answer is 1 or 0.
  if (IsTargetId(p_target)) {
    CInstance* instance = FindInstanceById(p_target);
    return instance && instance->IsLive() ? 1 : 0;
  }
  CObjectDef* object = FindObjectByIndex(p_target);
  if (!object) return 0;
  // An instance waiting to change object is left out here and judged by its new object in the next
  // loop. With 5 live instances listed, 2 of them about to leave the family and 1 from elsewhere
  // about to join, the count is 3 + 1 = 4. One changing between two children of the target is
  // skipped here and added back once.
  for (InstanceList::Node* node = object->family_instances.head; node; node = node->next)
    count += node->instance->IsLive() && !(node->instance->flags & kInstanceObjectChangePending) ? 1 : 0;
  const DeferredInstanceList& changes = PendingObjectChanges();
  for (int32_t i = 0; i < changes.count; ++i)
    count += changes.items[i]->IsLive() && InstanceBelongsTo(changes.items[i], p_target) ? 1 : 0;
  const DeferredInstanceList& activations = ActivationChanges();
  for (int32_t i = 0; i < activations.count; ++i) {
    const CInstance* instance = activations.items[i];
    // Just the entries still in the deactivated list are added, as those already moved over were
    // counted with the family. An instance that is still deactivated fails the liveness test.
    count += (instance->flags & kInstanceInDeactivatedList) && instance->IsLive() &&
                     InstanceBelongsTo(instance, p_target)
                 ? 1
                 : 0;
  }
  return count;
}

CInstance* InstanceNearest(float p_x, float p_y, int32_t p_target) {
  // The strict comparison keeps the earlier of two equal distances. A squared distance that
  // overflows to infinity never beats the starting value.
  return FindByDistance(p_x, p_y, p_target, FLT_MAX,
                        [](float p_distance, float p_best) { return p_distance < p_best; });
}

CInstance* InstanceFurthest(float p_x, float p_y, int32_t p_target) {
  // Starts below zero because the comparison is strict: an instance exactly at the point has
  // distance 0 and could not be chosen from a start of 0.
  return FindByDistance(p_x, p_y, p_target, -1.0f,
                        [](float p_distance, float p_best) { return p_distance > p_best; });
}

// ---------------------------------------------------------------------------------------------
// Movement
// ---------------------------------------------------------------------------------------------

namespace {

void SimpleBounce(CInstance& p_self, float p_x, float p_y, bool p_all) {
  // All three places are tested before any speed changes, because the setters below alter the
  // values the tests use. At (10, 10) with speeds 4 and 3 the places are (14, 10), (10, 13) and
  // (14, 13); if only the first is blocked, the speeds become -4 and 3.
  const bool h = IsFree(p_self, p_x + p_self.hspeed, p_y, p_all);
  const bool v = IsFree(p_self, p_x, p_y + p_self.vspeed, p_all);
  const bool d = IsFree(p_self, p_x + p_self.hspeed, p_y + p_self.vspeed, p_all);
  if (!h) {
    p_self.SetHSpeed(-p_self.hspeed);
    if (!v) p_self.SetVSpeed(-p_self.vspeed);
  } else if (!v) {
    // Reached with the horizontal place free, so only the vertical speed turns.
    p_self.SetVSpeed(-p_self.vspeed);
  } else if (!d) {
    // Each axis is free alone and only the diagonal is blocked, as when meeting a corner head on,
    // so both speeds turn.
    p_self.SetHSpeed(-p_self.hspeed);
    p_self.SetVSpeed(-p_self.vspeed);
  }
}

// The first free angle from p_from in steps of p_step degrees (p_from + 35 steps when none);
// every blocked angle tried sets r_blocked.
float ScanForFreeAngle(CInstance& p_self, float p_x, float p_y, float p_from, float p_step, bool p_all,
                       bool& r_blocked, bool* out_found) {
  // Counting from 1 leaves the starting angle itself untested.
  for (int32_t k = 1; k <= kBounceScanSteps; ++k) {
    const float angle = p_from + p_step * float(k);
    const float radians = platform::DegreesToRadians(angle);
    // The sine is subtracted because y grows downwards while angles turn counterclockwise: 90
    // degrees at speed 5 tests the place 5 above.
    if (IsFree(p_self, p_x + std::cos(radians) * p_self.speed, p_y - std::sin(radians) * p_self.speed,
               p_all)) {
      *out_found = true;
      return angle;
    }
    r_blocked = true;
  }
  *out_found = false;
  return p_from + p_step * float(kBounceScanSteps);
}

void AdvancedBounce(CInstance& p_self, float p_x, float p_y, bool p_all, bool p_stuck) {
  // Rounds to the nearest ten degrees, so 47 becomes 50. In the default rounding mode a tie goes
  // to the even multiple: 45 becomes 40.
  const float facing = std::nearbyint(p_self.direction / 10.0f) * 10.0f;
  bool blocked = p_stuck;
  bool found = false;
  const float low = ScanForFreeAngle(p_self, p_x, p_y, facing, -10.0f, p_all, blocked, &found);
  // Both scans share the blocked flag, which gathers hits from either side. The found flag holds
  // the result of this second scan, but the two cover the same 35 directions, one turning each way
  // round the circle.
  const float high = ScanForFreeAngle(p_self, p_x, p_y, facing, 10.0f, p_all, blocked, &found);
  // Nothing in the way on either side: the direction stays.
  if (found && !blocked) return;
  // Mirrors the direction about the middle of the two free angles. Facing 50 against an upright
  // wall on the right, with the first free angles at -90 and 90, gives 90 - 90 + 180 - 50 = 130:
  // the horizontal part turns and the vertical part stays.
  p_self.SetDirection(high + low + 180.0f - facing);
}

// The number of one-pixel steps of a contact or outside move: the default without a positive
// maximum distance, else the distance rounded, so that one of 0.5 or less moves nothing.
int64_t StepCount(float p_max_distance) {
  // Written as a negated test, this also sends a NaN distance to the default; a plain "0 or less"
  // test would let it through.
  if (!(p_max_distance > 0)) return kDefaultContactSteps;
  // Ties round to even in the default mode, so 2.5 gives 2 steps and 3.5 gives 4.
  return script::TruncateToInt32(std::nearbyint(double(p_max_distance)));
}

}  // namespace

void MoveBounce(script::VVObjectBase* p_self, bool p_advanced, bool p_all) {
  CInstance* self = SelfInstance(p_self);
  if (!self || !CurrentRoom()) return;
  bool stuck = false;
  if (!IsFree(*self, self->x, self->y, p_all)) {
    // Steps back once to the previous position, which is not tested again; the bounce below then
    // works from there.
    self->SetPosition(self->xprevious, self->yprevious);
    // Makes the advanced bounce turn even when its scans meet nothing. The simple bounce does not
    // use it.
    stuck = true;
  }
  if (p_advanced)
    AdvancedBounce(*self, self->x, self->y, p_all, stuck);
  else
    SimpleBounce(*self, self->x, self->y, p_all);
}

void MoveContact(script::VVObjectBase* p_self, float p_direction, float p_max_distance, bool p_all) {
  CInstance* self = SelfInstance(p_self);
  if (!self || !CurrentRoom() || !IsFree(*self, self->x, self->y, p_all)) return;
  const float radians = platform::DegreesToRadians(p_direction);
  const float dx = std::cos(radians);
  const float dy = -std::sin(radians);
  for (int64_t step = StepCount(p_max_distance); step > 0; --step) {
    // Tests the next place before moving, so the instance ends on the last free one. If the third
    // step would be blocked, it moves two.
    if (!IsFree(*self, self->x + dx, self->y + dy, p_all)) break;
    self->SetPosition(self->x + dx, self->y + dy);
  }
}

void MoveOutside(script::VVObjectBase* p_self, float p_direction, float p_max_distance, bool p_all) {
  CInstance* self = SelfInstance(p_self);
  if (!self || !CurrentRoom() || IsFree(*self, self->x, self->y, p_all)) return;
  const float radians = platform::DegreesToRadians(p_direction);
  const float dx = std::cos(radians);
  const float dy = -std::sin(radians);
  for (int64_t step = StepCount(p_max_distance); step > 0; --step) {
    // Moves first and tests afterwards, the reverse of MoveContact. If no place on the way is
    // free, the instance stays at the end of the full distance rather than returning to where it
    // began.
    self->SetPosition(self->x + dx, self->y + dy);
    if (IsFree(*self, self->x, self->y, p_all)) break;
  }
}

void MoveTowardsPoint(CInstance* p_instance, float p_x, float p_y, float p_speed) {
  if (!p_instance) return;
  // The offset to the point serves as a temporary speed that sets the direction. The wanted speed
  // must come last, or these two calls would overwrite it.
  p_instance->SetHSpeed(p_x - p_instance->x);
  p_instance->SetVSpeed(p_y - p_instance->y);
  p_instance->SetSpeed(p_speed);
}

void MoveSnap(script::VVObjectBase* p_self, float p_hsnap, float p_vsnap) {
  CInstance* self = SelfInstance(p_self);
  if (!self) return;
  // The test also keeps a snap of 0 out of the division. With a snap of 16, x = 37 gives 2.3125,
  // rounds to 2 and lands on 32.
  const float x = p_hsnap > 0 ? std::nearbyint(self->x / p_hsnap) * p_hsnap : self->x;
  const float y = p_vsnap > 0 ? std::nearbyint(self->y / p_vsnap) * p_vsnap : self->y;
  self->SetPosition(x, y);
}

}  // namespace world
