/*
 * Carries an instance through its life: a pool block, the binding to an object definition,
 * copying, activation, a change of object, and the exit from every list that points at it. The id
 * map, the two deferred lists, the cache flags, the phase counter and the prototype are shared
 * through the world's InstanceState. A change of object or activation takes effect on the instance
 * at once, while the move between lists is queued. Construction does not enter the id map;
 * RegisterInstanceId does that and needs the final id. PreFree and the destructor both leave all
 * lists, so that step has to bear repeating.
 */
#include "runner/world/Instance_Class.h"

#include <cstring>
#include <vector>

#include "runner/platform/Assert.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Skeleton.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/With_Iterator.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// Asks World::State() on each call instead of keeping a pointer, so these functions work on
// whichever state that returns.
detail::InstanceState& Globals() {
  return World::State().instances;
}

detail::InstanceIdMap& Ids() {
  return Globals().ids;
}

// Both caches go stale together, since an instance that leaves one of the two sets enters the
// other.
void MarkCachesStale() {
  InstanceListCaches& caches = Globals().caches;
  caches.active_stale = caches.deactivated_stale = true;
}

// Solid objects keep their instances in the index; others leave it unless asked to stay.
void ApplySolidity(CInstance& p_instance, const CObjectDef& p_object) {
  if (p_object.flags & kObjectSolid) {
    p_instance.flags |= kInstanceSolid | kInstanceBBoxDirty;
    QueueBBoxRefresh(&p_instance);
    return;
  }
  p_instance.flags &= ~kInstanceSolid;
  // A non-solid instance stays in the index for any one of three reasons: all objects are indexed,
  // its object collides, or its object asks to be kept.
  if (!AllObjectsInSpatialIndex() && !(p_object.flags & (kObjectCollides | kObjectKeptInSpatialIndex)))
    RemoveFromSpatialIndex(&p_instance);
}

// Leaves every list the instance may be in; safe to repeat.
void LeaveEverything(CInstance& p_instance) {
  // These lists hold plain pointers, so an entry left behind would point at freed memory. During a
  // deferred change the old object's list still holds the instance, which is why both object and
  // pending_object are asked to remove it; clearing both makes a second call skip them.
  InstanceListRemove(Globals().pending_changes, &p_instance);
  InstanceListRemove(Globals().activation_changes, &p_instance);
  RemoveFromSpatialIndex(&p_instance);
  WithListRemove(&p_instance);
  if (p_instance.object) p_instance.object->RemoveInstance(&p_instance);
  if (p_instance.pending_object) p_instance.pending_object->RemoveInstance(&p_instance);
  p_instance.object = nullptr;
  p_instance.pending_object = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and life
// ---------------------------------------------------------------------------------------------

static_assert(sizeof(CInstance) <= script::kRecordBlockBytes, "an instance fits a block of the record pool");

// A derived class would inherit this operator and might be larger, which the static_assert on
// CInstance cannot notice; the size is therefore checked at run time too.
void* CInstance::operator new(size_t p_size) {
  RUNNER_ASSERT(p_size <= script::kRecordBlockBytes, "an instance fits a block of the record pool");
  return script::AllocateRecordBlock();
}

void CInstance::operator delete(void* p_block) {
  script::ReleaseRecordBlock(p_block);
}

// Object defaults come first, then position and id. An instance on the stack or inside another
// object fails the pool assertion, because its memory would later be handed back to the pool.
CInstance::CInstance(float p_x, float p_y, int32_t p_id, int32_t p_object_index, bool p_add_to_object_list) {
  RUNNER_ASSERT(script::InRecordPool(this), "an instance is made only with its own new");
  m_kind = script::ObjectKind::Instance;
  flags = kInstanceDrawnBySequence;
  creation_stamp = Globals().event_phase;
  SetObjectIndex(p_object_index, p_add_to_object_list);
  x = xstart = xprevious = p_x;
  y = ystart = yprevious = p_y;
  id = p_id;
  // Its image is untransformed (scales 1, angle 0, white, opaque): drawn by the simple routine
  // until a setter changes that.
  UpdateSimpleDrawFlag();
  RegisterObject();
  m_prototype = InstancePrototype();
  SetClassName("[[Instance]]");
  // Tells the collector of the reference just stored in m_prototype; it is skipped when there is
  // no prototype.
  if (m_prototype) script::GCWriteBarrier(this, m_prototype);
}

CInstance::~CInstance() {
  // Normally gone already (pre-free, the room's end or its world's end).
  if (physics_body) Physics().DestroyBody(*this);
  LeaveEverything(*this);
  // The path state is owned and deleted here. The sequence instance is an object the collector
  // marks, so only the pointer is dropped.
  delete path_state;
  path_state = nullptr;
  sequence_instance = nullptr;
  UnregisterInstanceId(this);
}

// Adds the sequence instance to what the base class marks, so that it is not collected while this
// instance still refers to it. When the base returns false, nothing more is queued.
bool CInstance::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (sequence_instance) sequence_instance->QueueForMark(false);
  return true;
}

// Gives up skeletons, physics body and list entries before the base class does its part, so no
// list can lead to an instance that is being freed.
void CInstance::PreFree() {
  skeleton_draw.reset();
  skeleton_collision.reset();
  if (physics_body) Physics().DestroyBody(*this);
  LeaveEverything(*this);
  VVObjectBase::PreFree();
}

// The contents go first, then the block returns to the pool through operator delete. Nothing may
// touch the instance after this call; ThreadFree differs only in passing on the collector's free
// list.
void CInstance::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void CInstance::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

// Rebinds the instance to an object and takes over that object's defaults. An index of -1 is
// stored as 0, but the lookup uses the value as passed. For an unknown object the instance ends
// with a null object and keeps its other fields.
void CInstance::SetObjectIndex(int32_t p_object_index, bool p_add_to_object_list) {
  object_index = p_object_index == -1 ? 0 : p_object_index;
  // Must happen while object still points at the old definition, or the old list would keep this
  // instance.
  if (object) object->RemoveInstance(this);
  object = nullptr;
  CObjectDef* definition = FindObjectByIndex(p_object_index);
  if (!definition) return;
  object = definition;
  if (p_add_to_object_list) definition->AddInstance(this);
  mask_index = definition->mask_index;
  depth = float(definition->depth);
  ApplySolidity(*this, *definition);
  SetInstanceFlag(flags, kInstanceVisible, definition->flags & kObjectVisible);
  SetInstanceFlag(flags, kInstancePersistent, definition->flags & kObjectPersistent);
  SetSpriteIndex(definition->sprite_index);
  SetInstanceFlag(flags, kInstanceManaged, definition->flags & kObjectManaged);
  InvalidateBBox();
}

// The flag marks the box as out of date and the queue gets the instance visited; code that changes
// the mask, sprite or object needs both.
void CInstance::InvalidateBBox() {
  flags |= kInstanceBBoxDirty;
  QueueBBoxRefresh(this);
}

// Created on first use, so an instance without paths or timelines carries only a null pointer. The
// destructor deletes it.
PathState& CInstance::EnsurePathState() {
  if (!path_state) path_state = new PathState();
  return *path_state;
}

void CInstance::Unlink() {
  LeaveEverything(*this);
}

// Overwrites this instance with the source's state, id included; a caller that wants a second
// instance must set its own id afterwards, as InstanceCopy does. The physics body, sequence
// instance and creation stamp are not assigned here.
void CInstance::CopyFrom(const CInstance& p_source, bool p_add_to_object_list) {
  if (object) object->RemoveInstance(this);
  last_frame_count = -1.0f;
  id = p_source.id;
  sprite_index = p_source.sprite_index;
  sprite_sequence_position = p_source.sprite_sequence_position;
  sprite_sequence_word = p_source.sprite_sequence_word;
  sprite_sequence_speed = p_source.sprite_sequence_speed;
  image_index = p_source.image_index;
  image_speed = p_source.image_speed;
  image_wrap = p_source.image_wrap;
  image_xscale = p_source.image_xscale;
  image_yscale = p_source.image_yscale;
  image_angle = p_source.image_angle;
  image_alpha = p_source.image_alpha;
  image_blend = p_source.image_blend;
  mask_index = p_source.mask_index;
  depth = p_source.depth;
  x = p_source.x;
  y = p_source.y;
  xstart = p_source.xstart;
  ystart = p_source.ystart;
  xprevious = p_source.xprevious;
  yprevious = p_source.yprevious;
  direction = p_source.direction;
  speed = p_source.speed;
  friction = p_source.friction;
  gravity_direction = p_source.gravity_direction;
  gravity = p_source.gravity;
  hspeed = p_source.hspeed;
  vspeed = p_source.vspeed;
  CopySkeletonFrom(p_source);
  // Copying the dirty flag further down does not queue anything, so the refresh is requested here
  // for this instance itself.
  if (p_source.flags & kInstanceBBoxDirty) QueueBBoxRefresh(this);
  bbox_left = p_source.bbox_left;
  bbox_top = p_source.bbox_top;
  bbox_right = p_source.bbox_right;
  bbox_bottom = p_source.bbox_bottom;
  object_index = p_source.object_index;
  object = p_source.object;
  // With a false argument the object pointer is set but the object's list does not contain this
  // instance.
  if (p_add_to_object_list && object) object->AddInstance(this);
  std::memcpy(alarm, p_source.alarm, sizeof alarm);
  if (p_source.Variables()) CopyVariablesFrom(const_cast<CInstance*>(&p_source), false);
  // Replaces the whole word, including bits about where the source is listed; a caller corrects
  // those afterwards, as InstanceCopy does with kInstanceOnLayer.
  flags = p_source.flags;
  if (p_source.path_state) {
    PathState& path = EnsurePathState();
    const PathState& from = *p_source.path_state;
    path.path_index = from.path_index;
    // Keeps the position within 0 to 1: 1.25 becomes 1 and -0.5 becomes 0. If the source has no
    // path state, this block is skipped and an existing one stays as it was.
    path.path_position = from.path_position < 0 ? 0 : from.path_position > 1 ? 1 : from.path_position;
    path.path_speed = from.path_speed;
    path.path_scale = from.path_scale;
    path.path_orientation = from.path_orientation;
    path.path_endaction = from.path_endaction;
    path.path_positionprevious = from.path_positionprevious;
    path.timeline_index = from.timeline_index;
    path.timeline_previous = from.timeline_previous;
    path.timeline_position = from.timeline_position;
    path.timeline_speed = from.timeline_speed;
  }
  creation_code = p_source.creation_code;
  pre_create_code = p_source.pre_create_code;
  layer = p_source.layer;
}

// The flag changes at once, but the move between lists is only queued. If Activate follows before
// the queue is handled, the entry remains with the flag cleared, so whoever handles it must go by
// the flags.
void CInstance::Deactivate() {
  uint32_t before = flags;
  if (!(flags & kInstanceInDeactivatedList)) InstanceListAddUnique(Globals().activation_changes, this);
  flags |= kInstanceDeactivated;
  if (flags != before) MarkCachesStale();
}

void CInstance::Activate() {
  uint32_t before = flags;
  if (flags & kInstanceInDeactivatedList) InstanceListAddUnique(Globals().activation_changes, this);
  // Asked before the flag is cleared, so only an instance that really was deactivated gets its box
  // refreshed.
  if (flags & kInstanceDeactivated) QueueBBoxRefresh(this);
  flags &= ~kInstanceDeactivated;
  if (flags != before) MarkCachesStale();
}

// Sets only the flag and the cache marks; unlike Activate and Deactivate it queues no entry in
// activation_changes.
void CInstance::SetDeactivated(bool p_deactivated) {
  uint32_t before = flags;
  if (!p_deactivated && (flags & kInstanceDeactivated)) QueueBBoxRefresh(this);
  SetInstanceFlag(flags, kInstanceDeactivated, p_deactivated);
  if (flags != before) MarkCachesStale();
}

// Gives the instance its new object now but leaves the objects' own lists alone until
// CompleteObjectChange, so a loop over such a list is not disturbed. Unlike SetObjectIndex it does
// not take over the depth or the managed flag.
void CInstance::ChangeObjectDeferred(int32_t p_object_index) {
  InstanceListAddUnique(Globals().pending_changes, this);
  flags |= kInstanceObjectChangePending;
  object_index = p_object_index;
  // Keeps the first old object. After changes from A to B to C, the instance is still only in A's
  // list, so A is the one it must later leave.
  if (!pending_object) pending_object = object;
  object = nullptr;
  CObjectDef* definition = FindObjectByIndex(p_object_index);
  if (!definition) return;
  object = definition;
  mask_index = definition->mask_index;
  ApplySolidity(*this, *definition);
  SetInstanceFlag(flags, kInstanceVisible, definition->flags & kObjectVisible);
  SetInstanceFlag(flags, kInstancePersistent, definition->flags & kObjectPersistent);
  SetSpriteIndex(definition->sprite_index);
  // The body follows the new object's physics settings.
  if (physics_body) Physics().DestroyBody(*this);
  if (CRoom* room = CurrentRoom(); room && room->physics) Physics().RebuildBody(*room, *this);
  InvalidateBBox();
}

// Does the list move that was put off. If the new object was unknown, the instance only leaves the
// old list. The pending flag and the queue entry are not touched here.
void CInstance::CompleteObjectChange() {
  if (pending_object) pending_object->RemoveInstance(this);
  pending_object = nullptr;
  if (object) object->AddInstance(this);
}

// ---------------------------------------------------------------------------------------------
// The id map, the prototype and the deferred lists
// ---------------------------------------------------------------------------------------------

CInstance* FindInstanceById(int32_t p_id) {
  // Negative numbers serve as special targets such as -1 for self, so they are turned away before
  // the map is searched.
  if (p_id < 0) return nullptr;
  CInstance** found = Ids().Find(p_id);
  return found ? *found : nullptr;
}

void RegisterInstanceId(CInstance* p_instance) {
  Ids().Insert(p_instance->id, p_instance);
}

void UnregisterInstanceId(CInstance* p_instance) {
  CInstance** found = Ids().Find(p_instance->id);
  // Removes the entry only if it is this instance's own. CopyFrom can give two instances the same
  // id for a while, and deleting one must not hide the other.
  if (found && *found == p_instance) Ids().Remove(p_instance->id);
}

// Gathers the pointers before deleting, because each destructor removes its id from the map, which
// must not change while it is being walked.
void DeleteAllInstances() {
  std::vector<CInstance*> instances;
  Ids().ForEach([&](int32_t, CInstance*& p_instance) { instances.push_back(p_instance); });
  // Those already dropped for the collector that no collection freed: a headless run has no
  // final one, and what an instance of the map holds outlives the collection made before it.
  for (int32_t slot = 0, capacity = script::GCObjectTableCapacity(); slot < capacity; ++slot) {
    script::VVObjectBase* object = script::GCObjectAt(slot);
    if (!object || object->m_kind != script::ObjectKind::Instance) continue;
    auto* instance = static_cast<CInstance*>(object);
    // An instance the map still lists under its id is already gathered; adding it again would
    // delete it twice.
    CInstance** listed = Ids().Find(instance->id);
    if (!listed || *listed != instance) instances.push_back(instance);
  }
  for (CInstance* instance : instances) {
    // Done before the delete, so the collector's remembered sets keep no pointer to freed memory.
    script::GCRemoveFromRememberedSets(instance);
    delete instance;
  }
  Ids().Clear();
}

// Made on the first request and then shared by the instances. After ForgetInstancePrototype, which
// clears the pointer without freeing the object, the next request makes a new one.
script::VVObjectBase* InstancePrototype() {
  detail::InstanceState& globals = Globals();
  if (globals.prototype) return globals.prototype;
  script::VVObjectBase* prototype = script::VVObjectBase::AllocFromPool(
      0, uint32_t(script::ValueKind::Unset), script::ObjectKind::SharedPrototype, false);
  prototype->SetClassName("[[Instance]]");
  script::AddToObjectContainer(prototype);
  globals.prototype = prototype;
  return prototype;
}

void ForgetInstancePrototype() {
  Globals().prototype = nullptr;
}

// Returns the current phase and then advances it. If 5 is returned, instances made afterwards
// carry stamp 6 or more, so a comparison with 5 tells them from older ones.
int64_t TakeEventPhaseStamp() {
  return Globals().event_phase++;
}

// Returns the position of the instance, whether found or newly added, or -1 when the list cannot
// grow. Capacity goes 8, 16, 32; the new block is held in a local first, so a failed allocation
// leaves the list as it was.
int32_t InstanceListAddUnique(DeferredInstanceList& p_list, CInstance* p_instance) {
  for (int32_t i = 0; i < p_list.count; ++i)
    if (p_list.items[i] == p_instance) return i;
  if (p_list.count == p_list.capacity) {
    int32_t capacity = p_list.capacity ? p_list.capacity * 2 : 8;
    auto* items =
        static_cast<CInstance**>(script::MemRealloc(p_list.items, sizeof(CInstance*) * size_t(capacity)));
    if (!items) return -1;
    p_list.items = items;
    p_list.capacity = capacity;
  }
  p_list.items[p_list.count] = p_instance;
  return p_list.count++;
}

void InstanceListRemove(DeferredInstanceList& p_list, CInstance* p_instance) {
  for (int32_t i = 0; i < p_list.count; ++i)
    if (p_list.items[i] == p_instance) {
      // Closes the gap and keeps the order: removing index 1 of 4 moves two pointers down.
      // Positions returned earlier for later entries are then off by one. An instance that is not
      // listed changes nothing, which LeaveEverything relies on.
      std::memmove(p_list.items + i, p_list.items + i + 1, sizeof(CInstance*) * size_t(p_list.count - i - 1));
      --p_list.count;
      return;
    }
}

// Hands out the list itself, not a copy, so an instance unlinked while a caller walks it shortens
// the list under that caller.
DeferredInstanceList& PendingObjectChanges() {
  return Globals().pending_changes;
}
DeferredInstanceList& ActivationChanges() {
  return Globals().activation_changes;
}
InstanceListCaches& GetInstanceListCaches() {
  return Globals().caches;
}

}  // namespace world
