/*
 * Keeps the instances of a room in two linked lists, active and deactivated, and carries them from
 * creation to removal in step with the id registry, the object lists, the layers and the script
 * object container. CopyFrom turns a definition into a playing room by copying its settings and
 * layers and then making instances from its table; Clear runs the clean-up events and empties the
 * room again. Changes of activation and deletions are first marked by flags, and SyncActiveLists
 * and RemoveDeletedInstances later act on them. The current room, the made-live flag and the
 * deletion counters are shared through the world state, and several methods touch layers or the
 * spatial index only when their room is the current one.
 */
#include "runner/world/Room_Main.h"

#include <algorithm>

#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// An instance on an interface layer (set by the layer code) never stays behind in a room.
constexpr uint32_t kMainInstanceOnInterfaceLayer = kInstanceOnNonRoomLayer;
// Serves both as the first capacity when the caller names none and as the step by which a full
// creation order grows.
constexpr int32_t kCreationOrderGrowth = 256;

detail::CurrentRoomState& Current() {
  return World::State().current;
}

// Makes a room current for a scope and puts the previous one back on every exit.
class CurrentRoomScope {
 public:
  // The previous room is stored by the initializer, before the body replaces it. Scopes can
  // therefore be nested, each restoring what it found.
  explicit CurrentRoomScope(CRoom* p_room) : m_previous(CurrentRoom()) { SetCurrentRoom(p_room); }
  ~CurrentRoomScope() { SetCurrentRoom(m_previous); }
  CurrentRoomScope(const CurrentRoomScope&) = delete;
  CurrentRoomScope& operator=(const CurrentRoomScope&) = delete;

 private:
  CRoom* m_previous;
};

// Takes p_instance out of p_list and every table, for the collector to free; script values
// that still refer to it see a deleted instance.
void DropInstance(CRoom& p_room, RoomInstanceList& p_list, CInstance* p_instance) {
  CRoom::RemoveInstanceFromLayer(&p_room, p_instance);
  ForgetLayerMove(p_instance);
  UnregisterInstanceId(p_instance);
  p_instance->Unlink();
  script::RemoveFromObjectContainer(p_instance);
  p_list.Remove(p_instance);
  // An instance already marked deleted is left out of the total here, because CountDeletedInstance
  // raises the same total for marked ones. Only instances dropped without a mark are added.
  if (!(p_instance->flags & kInstanceDeleted)) CountDroppedInstance();
  p_instance->flags |= kInstanceDeleted;
}

// Drops every instance of p_list that p_condition selects.
template <typename Condition>
void DropWhere(CRoom& p_room, RoomInstanceList& p_list, Condition&& p_condition) {
  for (CInstance* instance = p_list.first; instance;) {
    // Read before the drop, because RoomInstanceList::Remove clears the links of the instance.
    CInstance* next = instance->room_list_next;
    if (p_condition(instance)) DropInstance(p_room, p_list, instance);
    instance = next;
  }
}

// Visits the instances of p_list that were in it when the walk began, reading each successor
// before the visit: instances a visit creates are appended behind the end the walk stops at.
template <typename Visit>
void ForEachPresent(RoomInstanceList& p_list, Visit&& p_visit) {
  // The end is fixed before the first visit. A visit must therefore leave both this instance and
  // the successor already read in the list; for an empty list the loop never starts.
  CInstance* last = p_list.last;
  for (CInstance* instance = p_list.first; instance;) {
    CInstance* next = instance->room_list_next;
    p_visit(instance);
    if (instance == last) break;
    instance = next;
  }
}

// Compares ids, not pointers, because an instance record knows its instance only by id.
bool IsTraveller(std::span<CInstance* const> p_travellers, int32_t p_id) {
  return std::any_of(p_travellers.begin(), p_travellers.end(),
                     [p_id](const CInstance* p_instance) { return p_instance->id == p_id; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance lists
// ---------------------------------------------------------------------------------------------

void RoomInstanceList::Append(CInstance* p_instance) {
  // The instance must be in no list, since its old links are overwritten. Raising the version at
  // the end makes the next Order call rebuild its array.
  p_instance->room_list_prev = last;
  p_instance->room_list_next = nullptr;
  if (last)
    last->room_list_next = p_instance;
  else
    first = p_instance;
  last = p_instance;
  ++count;
  ++version;
}

void RoomInstanceList::InsertHead(CInstance* p_instance) {
  p_instance->room_list_prev = nullptr;
  p_instance->room_list_next = first;
  if (first)
    first->room_list_prev = p_instance;
  else
    last = p_instance;
  first = p_instance;
  ++count;
  ++version;
}

bool RoomInstanceList::Remove(CInstance* p_instance) {
  if (p_instance->room_list_prev)
    p_instance->room_list_prev->room_list_next = p_instance->room_list_next;
  else if (first == p_instance)
    first = p_instance->room_list_next;
  else
    return false;  // at the head of no list, or of another one
  // For the only instance of a list both neighbours are null, so first and last both become null.
  if (p_instance->room_list_next)
    p_instance->room_list_next->room_list_prev = p_instance->room_list_prev;
  else
    last = p_instance->room_list_prev;
  // With its links cleared, a second Remove of the same instance finds no predecessor and is not
  // the first either, so it returns false and leaves the count alone.
  p_instance->room_list_next = p_instance->room_list_prev = nullptr;
  --count;
  ++version;
  return true;
}

// Gives the list as an array that is rebuilt only after a change. The span stays unchanged while
// the list is altered, but the next call after such a change refills the storage behind it, so do
// not hold a span across calls.
std::span<CInstance* const> RoomInstanceList::Order() {
  if (m_order_version != version) {
    m_order.clear();
    for (CInstance* instance = first; instance; instance = instance->room_list_next)
      m_order.push_back(instance);
    m_order_version = version;
  }
  return m_order;
}

// Walks the list and compares pointers, so a copy of an instance with the same id does not count
// as contained.
bool RoomInstanceList::Contains(const CInstance* p_instance) const {
  for (const CInstance* instance = first; instance; instance = instance->room_list_next)
    if (instance == p_instance) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

CRoom::~CRoom() {
  // The layer list holds raw pointers, which no member destructor would release.
  ClearLayers(this);
}

// Returns the room to defaults and drops its layers and instances. The name, creation_code,
// views_enabled and effect_layer_ids are not touched; Clear resets the last three itself.
void CRoom::Reset() {
  ClearLayers(this);
  width = platform::kDefaultRoomWidth;
  height = platform::kDefaultRoomHeight;
  speed = platform::kDefaultRoomSpeed;
  caption.reset();
  creation_code_name.reset();
  physics_world = false;
  physics_gravity_x = physics_gravity_y = 0;
  physics_pixels_to_metres = 0;
  physics.reset();  // its bodies leave the instances before they go
  instance_table.reset();
  room_record.reset();
  views.fill(RoomView{});
  DeleteInstances();
  creation_order.clear();
  // Asks for the storage to be given back as well, because AddToCreationOrder follows the capacity
  // its caller wants only while the capacity is 0.
  creation_order.shrink_to_fit();
  has_creation_order = false;
  sequence_element_ids.clear();
  // The index serves the current room only, so resetting another room must leave it alone.
  if (CurrentRoom() == this) RebuildSpatialIndex(false);
}

void CRoom::CopyFrom(const CRoom* p_source, bool p_reset_first, bool p_create_instances,
                     std::span<CInstance* const> p_travellers) {
  if (p_reset_first) Reset();
  // With a null source and p_reset_first set, the result is an empty room with default settings.
  if (!p_source) return;
  caption = p_source->caption;
  width = p_source->width;
  height = p_source->height;
  speed = p_source->speed;
  persistent = p_source->persistent;
  creation_code_name = p_source->creation_code_name;
  creation_code = p_source->creation_code;
  physics_world = p_source->physics_world;
  physics_gravity_x = p_source->physics_gravity_x;
  physics_gravity_y = p_source->physics_gravity_y;
  physics_pixels_to_metres = p_source->physics_pixels_to_metres;
  // A live room gets a world of its own, before its instances take their bodies in it.
  if (p_create_instances && p_source->physics_world) physics = Physics().MakeWorld(*p_source);
  views_enabled = p_source->views_enabled;
  clear_view_background = p_source->clear_view_background;
  clear_display_buffer = p_source->clear_display_buffer;
  views = p_source->views;
  // Each view gets its own copy of the source view's camera.
  for (RoomView& view : views) view.camera_id = ViewCameras().Clone(view.camera_id);
  room_record = p_source->room_record;
  // A room that owns its table gets a deep copy, otherwise both rooms share one. Sharing works
  // because AddInstanceRecord replaces the table instead of editing it.
  if (instance_table_owned && p_source->instance_table)
    instance_table = std::make_shared<const RoomInstanceTable>(*p_source->instance_table);
  else
    instance_table = p_source->instance_table;
  // Must come before the instances are made: CreateFromRecord looks in the copied instance map for
  // the layer whose depth a placed instance takes.
  CopyLayersFrom(this, p_source);

  // Until a room has been made live, the order is taken over from the source. After that it is
  // built from the instances made below.
  if (!RoomMadeLive()) {
    creation_order = p_source->creation_order;
    has_creation_order = p_source->has_creation_order;
  }
  if (p_create_instances && instance_table) {
    // A room without a creation order of its own lists its instances as they are made.
    const bool list_them = RoomMadeLive() || !has_creation_order;
    // When the order was taken over, it is not extended here, as that would list ids twice.
    // Records without an object are skipped, and so are those of travellers: if instance 100012
    // arrives from another room, making it again would give two instances with that id.
    for (const RoomInstanceRecord& record : *instance_table) {
      if (record.object_index < 0 || IsTraveller(p_travellers, record.id)) continue;
      CreateFromRecord(record);
      if (list_them) AddToCreationOrder(record.id, 0);
    }
  }
  // Set only now, since the tests above need to know whether a room was made live before this one.
  if (p_create_instances) SetRoomMadeLive(true);
  CopyInstanceLists(*p_source);
}

CInstance* CRoom::CreateFromRecord(const RoomInstanceRecord& p_record) {
  auto* instance =
      new CInstance(float(p_record.x), float(p_record.y), p_record.id, p_record.object_index, true);
  // The record holds what CodeTableAdd returned in LoadFromData, so the game data index must not
  // be used here.
  instance->creation_code = script::CodeTableGet(p_record.creation_code);
  instance->pre_create_code = script::CodeTableGet(p_record.pre_create_code);
  instance->image_xscale = p_record.image_xscale;
  instance->image_yscale = p_record.image_yscale;
  instance->image_speed = p_record.image_speed;
  instance->image_index = float(p_record.image_index);
  // The low 24 bits are the blend colour and the top byte is the alpha: 0x80FFFFFF gives white at
  // 128 / 255, about 0.5.
  instance->image_blend = p_record.colour & 0xFFFFFFu;
  instance->image_alpha = float(p_record.colour >> 24) / 255.0f;
  instance->image_angle = p_record.image_angle;
  if (physics) Physics().RebuildBody(*this, *instance);
  // A placed instance has the depth of the layer it is placed on from the start, so that its
  // Create events see it; the layer takes it when the room starts.
  if (CInstanceElement** element = layer_state.instance_map.Find(p_record.id); element && (*element)->layer)
    instance->depth = float((*element)->layer->depth);
  instance->UpdateSimpleDrawFlag();
  instance->InvalidateBBox();
  script::AddToObjectContainer(instance);
  active.Append(instance);
  RegisterInstanceId(instance);
  return instance;
}

// A room that holds instances passes copies of them on (a definition never does).
void CRoom::CopyInstanceLists(const CRoom& p_source) {
  for (CInstance* source = p_source.active.first; source; source = source->room_list_next) {
    auto* copy = new CInstance(0, 0, 0, -1, false);
    // Each copy is constructed with id 0 and object -1 and then filled from the source, so it has
    // to be registered after CopyFrom, not before.
    copy->CopyFrom(*source, true);
    script::AddToObjectContainer(copy);
    active.Append(copy);
    RegisterInstanceId(copy);
  }
  for (CInstance* source = p_source.deactivated.first; source; source = source->room_list_next) {
    auto* copy = new CInstance(0, 0, 0, -1, false);
    copy->CopyFrom(*source, false);
    // Must agree with the list the copy is put in, because RemoveInstance picks the list by this
    // flag.
    copy->flags |= kInstanceInDeactivatedList;
    script::AddToObjectContainer(copy);
    deactivated.Append(copy);
    RegisterInstanceId(copy);
  }
}

// The order matters: clean-up events run while the instances are still in place, then the
// travellers are taken out, then Reset drops whatever is left. A traveller still listed at that
// point would be deleted.
void CRoom::Clear(std::span<CInstance* const> p_travellers) {
  {
    CurrentRoomScope scope(this);
    // Selects the instances that get a CleanUp event here; deleted, persistent and interface-layer
    // instances do not.
    auto stays = [](const CInstance* p_instance) {
      return !(p_instance->flags & (kInstanceDeleted | kInstancePersistent | kMainInstanceOnInterfaceLayer));
    };
    ForEachPresent(active, [&](CInstance* p_instance) {
      // An instance flagged deactivated can still be in the active list until SyncActiveLists
      // moves it.
      if (!stays(p_instance) || (p_instance->flags & kInstanceDeactivated)) return;
      // Set before the event, so that code run by the event already sees the instance as
      // destroyed.
      p_instance->flags |= kInstanceDestroyed;
      PerformEventSafe(p_instance, p_instance, EventKind::CleanUp, 0);
    });
    ForEachPresent(deactivated, [&](CInstance* p_instance) {
      if (!stays(p_instance)) return;
      p_instance->flags |= kInstanceDestroyed;
      PerformEventSafe(p_instance, p_instance, EventKind::CleanUp, 0);
    });
    for (CInstance* traveller : p_travellers) RemoveInstanceKeepObject(traveller);
    // Still inside the scope, so this room counts as current and Reset rebuilds the spatial index.
    Reset();
  }
  creation_code.reset();
  views_enabled = false;
  effect_layer_ids.clear();
}

// ---------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------

CInstance* CRoom::CreateInstance(float p_x, float p_y, int32_t p_object_index) {
  CInstance* instance = CreateUnplacedInstance(p_x, p_y, p_object_index);
  // In a room that is not current the new instance is left without a layer.
  if (CurrentRoom() == this) PlaceInstanceOnLayer(this, instance);
  return instance;
}

CInstance* CRoom::CreateInstanceAtDepth(float p_x, float p_y, int32_t p_depth, int32_t p_object_index) {
  CInstance* instance = CreateUnplacedInstance(p_x, p_y, p_object_index);
  // Set before the placement, so that it sees p_depth rather than the depth from construction.
  instance->depth = float(p_depth);
  if (CurrentRoom() == this) PlaceInstanceOnLayer(this, instance);
  return instance;
}

// The shared part of the two creators above. The instance is registered and in the active list on
// return, but the caller still has to place it on a layer.
CInstance* CRoom::CreateUnplacedInstance(float p_x, float p_y, int32_t p_object_index) {
  auto* instance = new CInstance(p_x, p_y, NextInstanceId(), p_object_index, true);
  if (physics) Physics().RebuildBody(*this, *instance);
  script::AddToObjectContainer(instance);
  active.Append(instance);
  RegisterInstanceId(instance);
  instance->ComputeBoundingBox(true);
  return instance;
}

// Takes in an instance that already exists and keeps its id, whereas the creators draw a new one
// from NextInstanceId.
void CRoom::AddInstance(CInstance* p_instance) {
  script::AddToObjectContainer(p_instance);
  active.Append(p_instance);
  RegisterInstanceId(p_instance);
  // Marked before the box is computed, so that the first box already makes the entry.
  if (CObjectDef* object = p_instance->object) InheritAncestorCollisions(*object);
  p_instance->ComputeBoundingBox(true);
  if (CurrentRoom() == this) PlaceInstanceOnLayer(this, p_instance);
}

// Unlike DropInstance this neither marks the instance deleted nor counts it, so it can go on
// living elsewhere. With p_check_membership an instance of another room is left entirely
// untouched, at the cost of a walk through the list.
void CRoom::RemoveInstance(CInstance* p_instance, bool p_drop_from_container, bool p_check_membership) {
  RoomInstanceList& list = (p_instance->flags & kInstanceInDeactivatedList) ? deactivated : active;
  if (p_check_membership && !list.Contains(p_instance)) return;
  UnregisterInstanceId(p_instance);
  p_instance->Unlink();
  if (p_drop_from_container) script::RemoveFromObjectContainer(p_instance);
  list.Remove(p_instance);
}

void CRoom::RemoveInstanceKeepObject(CInstance* p_instance) {
  // Held across the removal and put back after it, so that a traveller still knows its object when
  // it enters the next room.
  CObjectDef* object = p_instance->object;
  RemoveInstance(p_instance, false, true);
  // Its object lists are left, so a pending object change is complete once it re-enters them.
  p_instance->object = object;
  p_instance->flags &= ~kInstanceObjectChangePending;
}

void CRoom::UnlinkInstance(CInstance* p_instance) {
  if (!active.Remove(p_instance)) deactivated.Remove(p_instance);
}

void CRoom::DeleteInstances() {
  // Emptied first, so that it keeps no entries for the instances dropped next.
  sleeping_instances.clear();
  DropWhere(*this, active, [](const CInstance*) { return true; });
  DropWhere(*this, deactivated, [](const CInstance*) { return true; });
}

void CRoom::DeleteManagedInstances() {
  DropWhere(*this, active, [](CInstance* p_instance) {
    if (!(p_instance->flags & kInstanceManaged)) return false;
    // The condition also takes the persistent mark off, before DropInstance handles the instance.
    p_instance->flags &= ~kInstancePersistent;
    return true;
  });
}

// Runs the CleanUp event for active persistent instances, which Clear passes over. It neither
// marks nor removes them.
void CRoom::CleanUpPersistentInstances() {
  ForEachPresent(active, [](CInstance* p_instance) {
    if (p_instance->flags & kInstancePersistent)
      PerformEventSafe(p_instance, p_instance, EventKind::CleanUp, 0);
  });
}

// Carries out queued changes in two passes, first waking and then putting to sleep. The flags
// decide, not the queue: if an instance is queued twice, the first entry moves it and the second
// finds list and flag in agreement and skips it. An instance switched off and on again between two
// calls does not move at all.
void CRoom::SyncActiveLists() {
  DeferredInstanceList& changes = ActivationChanges();
  for (int32_t i = 0; i < changes.count; ++i) {
    CInstance* instance = changes.items[i];
    if (!(instance->flags & kInstanceInDeactivatedList) || (instance->flags & kInstanceDeactivated)) continue;
    if (!deactivated.Remove(instance)) continue;  // another room's
    // A woken instance goes to the end of the list and does not get its former place back.
    active.Append(instance);
    if (instance->object) instance->object->AddInstance(instance);
    instance->flags &= ~kInstanceInDeactivatedList;
    // Called once the flags are settled, because on a room layer the elements of active instances
    // stand before all others and those of deactivated ones last.
    SortInstanceElement(this, instance);
  }
  for (int32_t i = 0; i < changes.count; ++i) {
    CInstance* instance = changes.items[i];
    if ((instance->flags & kInstanceInDeactivatedList) || !(instance->flags & kInstanceDeactivated)) continue;
    if (!active.Remove(instance)) continue;
    deactivated.Append(instance);
    // Sleeping instances are taken out of their object's list as well; the first pass puts them
    // back on waking.
    if (instance->object) instance->object->RemoveInstance(instance);
    instance->flags |= kInstanceInDeactivatedList;
    SortInstanceElement(this, instance);
  }
  changes.count = 0;
}

// One walk of each list purges every instance marked deleted, however the count was kept. Queued
// managed destroys older than the confirmed frame are carried out first; at room end every one
// queued up to the current frame is, as the room will not be there to confirm them.
void CRoom::RemoveDeletedInstances(bool p_at_room_end) {
  const host::RollbackFrames& rollback = host::GetHostState().rollback;
  // The bound itself is excluded, hence the + 1: at room end in frame 120 it is 121, which takes
  // in destroys queued in frame 120.
  if (rollback.session_active)
    FinishQueuedManagedDestroys(*this, p_at_room_end ? rollback.frame + 1 : rollback.confirmed);
  // Read after the queued destroys, so that instances they mark are included.
  const int32_t count = DeletedInstanceCount();
  if (count <= 0) return;
  // For a large purge of the current room, the spatial index is freed first and built once
  // afterwards, instead of being kept up to date through every single removal.
  const bool rebuild = count > kPurgeRebuildThreshold && CurrentRoom() == this;
  if (rebuild) SpatialIndexFree();
  auto deleted = [](const CInstance* p_instance) { return (p_instance->flags & kInstanceDeleted) != 0; };
  DropWhere(*this, active, deleted);
  DropWhere(*this, deactivated, deleted);
  if (rebuild) RebuildSpatialIndex(false);
  ClearDeletedInstanceCount();
}

// ---------------------------------------------------------------------------------------------
// Instance table and creation order
// ---------------------------------------------------------------------------------------------

int32_t CRoom::AddInstanceRecord(float p_x, float p_y, int32_t p_object_index) {
  // Copies the table and swaps in the new one, because CopyFrom may have left other rooms sharing
  // the old one. Only a record is added; no instance is made.
  auto table = std::make_shared<RoomInstanceTable>();
  if (instance_table) *table = *instance_table;
  RoomInstanceRecord record;
  record.x = script::TruncateToInt32(p_x);
  record.y = script::TruncateToInt32(p_y);
  record.object_index = p_object_index;
  record.id = NextInstanceId();
  table->push_back(record);
  instance_table = std::move(table);
  // The new id joins the creation order only for the first room in order, and only before a room
  // has been made live.
  if (!RoomMadeLive() && RoomIsFirstInOrder(this)) AddToCreationOrder(record.id, 0);
  return record.id;
}

void CRoom::FreeInstanceTable() {
  // Gives up this room's reference only; rooms sharing the table keep it.
  instance_table.reset();
}

void CRoom::InitEmptyInstanceTable() {
  // Leaves an empty table, where FreeInstanceTable leaves none at all.
  room_record = std::make_shared<const RoomDataRecord>();
  instance_table = std::make_shared<const RoomInstanceTable>();
}

// With no storage yet, an initial capacity of 40 reserves room for 40 ids and 0 reserves 256. A
// full order grows by 256, so 40 becomes 296. Once storage exists, p_initial_capacity has no
// effect.
void CRoom::AddToCreationOrder(int32_t p_id, int32_t p_initial_capacity) {
  if (creation_order.capacity() == 0)
    creation_order.reserve(size_t(p_initial_capacity > 0 ? p_initial_capacity : kCreationOrderGrowth));
  else if (creation_order.size() == creation_order.capacity())
    creation_order.reserve(creation_order.capacity() + kCreationOrderGrowth);
  creation_order.push_back(p_id);
}

void CRoom::AddEffectLayerId(int32_t p_id) {
  // An id already listed is not added again, so one removal is enough to be rid of it.
  if (std::find(effect_layer_ids.begin(), effect_layer_ids.end(), p_id) == effect_layer_ids.end())
    effect_layer_ids.push_back(p_id);
}

void CRoom::RemoveEffectLayerId(int32_t p_id) {
  auto found = std::find(effect_layer_ids.begin(), effect_layer_ids.end(), p_id);
  if (found == effect_layer_ids.end()) return;
  *found = effect_layer_ids.back();  // the last entry takes its place
  effect_layer_ids.pop_back();
}

// Adds without looking for duplicates, and RemoveSequenceElementId removes only the first match,
// so additions and removals have to pair up.
void CRoom::AddSequenceElementId(int32_t p_id) {
  sequence_element_ids.push_back(p_id);
}

void CRoom::RemoveSequenceElementId(int32_t p_id) {
  auto found = std::find(sequence_element_ids.begin(), sequence_element_ids.end(), p_id);
  if (found == sequence_element_ids.end()) return;
  *found = sequence_element_ids.back();
  sequence_element_ids.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------

CRoom* CurrentRoom() {
  return Current().room;
}
// Changes the pointer only. The spatial index and the instance lists are not switched over with
// it.
void SetCurrentRoom(CRoom* p_room) {
  Current().room = p_room;
}
bool RoomMadeLive() {
  return Current().made_live_before;
}
void SetRoomMadeLive(bool p_made_live) {
  Current().made_live_before = p_made_live;
}
int32_t DeletedInstanceCount() {
  return Current().deleted_instances;
}
// Raises two counters: the pending one, which tells RemoveDeletedInstances that there is work and
// goes back to 0 after the purge, and the running total, which the purge leaves alone.
void CountDeletedInstance() {
  ++Current().deleted_instances;
  ++Current().deleted_total;
}
uint64_t DeletedInstanceTotal() {
  return Current().deleted_total;
}
// Raises only the total, as the instance is already being removed and needs no later purge.
void CountDroppedInstance() {
  ++Current().deleted_total;
}
void ClearDeletedInstanceCount() {
  Current().deleted_instances = 0;
}

}  // namespace world
