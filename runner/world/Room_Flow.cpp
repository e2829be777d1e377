#include "runner/world/Room_Flow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Instance_Walk.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr uint32_t kInstanceOnInterfaceLayer = kInstanceOnNonRoomLayer;
constexpr uint32_t kInstanceTravelled = kInstanceSkipCreation;
constexpr int32_t kSwitchLogLevel = 2;

using FlowState = detail::RoomFlowState;

FlowState& WorldFlow() {
  return World::State().flow;
}

StepStatus Status() {
  return script::GetRunState().pending_room_change == script::kNoRoomChange ? StepStatus::Continue
                                                                            : StepStatus::RoomChangePending;
}

// The deferred changes and the purge that follow each group of events of a room change.
void SettleInstances() {
  (void)ApplyDeferredInstanceChanges();
  if (CRoom* room = CurrentRoom()) room->RemoveDeletedInstances(false);
}

// Clears the pending room change for a scope and puts it back on every exit, so that the events
// of a room's end are not refused by the room-change filter.
class PendingChangeHeld {
 public:
  PendingChangeHeld() : m_saved(script::GetRunState().pending_room_change) {
    script::GetRunState().pending_room_change = script::kNoRoomChange;
  }
  ~PendingChangeHeld() { script::GetRunState().pending_room_change = m_saved; }
  PendingChangeHeld(const PendingChangeHeld&) = delete;
  PendingChangeHeld& operator=(const PendingChangeHeld&) = delete;

 private:
  int32_t m_saved;
};

// Names the room creation code as the running event for a scope.
class RoomCodeContext {
 public:
  RoomCodeContext() : m_event(script::kEventRoomCreationCode, -1, -1) {}

 private:
  EventContextScope m_event;
};

// A result value released on every exit.
struct CodeResult {
  script::RValue value;
  CodeResult() { script::RValueInitUndefined(&value); }
  ~CodeResult() { script::RValueFree(&value); }
  CodeResult(const CodeResult&) = delete;
  CodeResult& operator=(const CodeResult&) = delete;
};

void RunInstanceCode(CInstance* p_instance, script::CCode* p_code) {
  if (!p_code) return;
  CodeResult result;
  script::ExecuteCodeReportingError(p_instance, p_instance, p_code, &result.value, 1);
}

// Drops an instance that is in no room for the collector (a traveller left over).
void DropLoose(CInstance* p_instance) {
  UnregisterInstanceId(p_instance);
  p_instance->Unlink();
  script::RemoveFromObjectContainer(p_instance);
  if (!(p_instance->flags & kInstanceDeleted)) CountDroppedInstance();
  p_instance->flags |= kInstanceDeleted;
}

double FrameRate() {
  return host::GetFrameClock().GetFPS();
}

// --- Ending a room ---------------------------------------------------------------------------

// The bodies of a room's instances leave its world as the room ends, and are made again when it is
// entered again or an instance arrives in another room.
void DestroyBodies(CRoom& p_room) {
  for (const RoomInstanceList* list : {&p_room.active, &p_room.deactivated})
    for (CInstance* instance = list->first; instance; instance = instance->room_list_next)
      if (instance->physics_body) Physics().DestroyBody(*instance);
}

void CollectTravellers(CRoom& p_room) {
  DestroyBodies(p_room);
  std::vector<CInstance*>& travellers = WorldFlow().travellers;
  travellers.clear();
  travellers.reserve(10);
  for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next) {
    if (instance->flags & kInstanceDeleted) continue;  // a deleted instance never travels
    const bool on_interface = instance->flags & kInstanceOnInterfaceLayer;
    const bool persistent = instance->IsLive() && (instance->flags & kInstancePersistent);
    if (on_interface || persistent) travellers.push_back(instance);
  }
  for (CInstance* instance = p_room.deactivated.first; instance; instance = instance->room_list_next)
    if ((instance->flags & kInstanceOnInterfaceLayer) && !(instance->flags & kInstanceDeleted))
      travellers.push_back(instance);
}

// A persistent room keeps its instances, out of their objects' lists, the id map and the
// spatial index (which is emptied).
void PutToSleep(CRoom& p_room) {
  p_room.sleeping_instances.clear();
  constexpr uint32_t kAway = kInstanceNotLive | kInstancePersistent | kInstanceOnInterfaceLayer;
  for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next) {
    instance->flags &= ~kInstanceInSpatialIndex;
    if (instance->flags & kAway) continue;
    if (instance->object) instance->object->RemoveInstance(instance);
    UnregisterInstanceId(instance);
    p_room.sleeping_instances.push_back(instance);
  }
  for (CInstance* instance = p_room.deactivated.first; instance; instance = instance->room_list_next)
    instance->flags &= ~kInstanceInSpatialIndex;
  SpatialIndexReset();
}

// --- Starting a room -------------------------------------------------------------------------

void WakeUp(CRoom& p_room) {
  for (CInstance* instance : p_room.sleeping_instances)
    if (instance->object) instance->object->AddInstance(instance);
  p_room.sleeping_instances.clear();
  for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next)
    RegisterInstanceId(instance);
  if (p_room.physics)
    for (const RoomInstanceList* list : {&p_room.active, &p_room.deactivated})
      for (CInstance* instance = list->first; instance; instance = instance->room_list_next)
        Physics().RebuildBody(p_room, *instance);
}

CInstance* FindActiveWithId(CRoom& p_room, int32_t p_id) {
  for (CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next)
    if (instance->id == p_id) return instance;
  return nullptr;
}

void PlaceTravellers(CRoom& p_room) {
  std::vector<CInstance*> travellers;
  travellers.swap(WorldFlow().travellers);
  for (CInstance* traveller : travellers) {
    // A traveller's object takes the collisions an ancestor has, as a created one's does.
    if (traveller->object) InheritAncestorCollisions(*traveller->object);
    if (CInstance* existing = FindActiveWithId(p_room, traveller->id)) {
      // The room already holds this instance: it takes the traveller's state.
      existing->depth = traveller->depth;
      existing->CopyFrom(*traveller, true);
      if (p_room.physics) Physics().RebuildBody(p_room, *existing);
      existing->flags &= ~(kInstanceOnInterfaceLayer | kInstanceOnLayer);
      existing->flags |= kInstanceTravelled;
      existing->layer = -1;
      existing->InvalidateBBox();
      DropLoose(traveller);
      continue;
    }
    if (traveller->object) traveller->object->AddInstance(traveller);
    traveller->InvalidateBBox();
    p_room.active.InsertHead(traveller);
    RegisterInstanceId(traveller);
    if (p_room.physics) Physics().RebuildBody(p_room, *traveller);
    if (!(traveller->flags & kInstanceOnInterfaceLayer)) {
      traveller->flags &= ~kInstanceOnLayer;
      traveller->layer = -1;
    }
    traveller->flags |= kInstanceTravelled;
  }
}

// Pre-Create, pre-create code, Create and creation code of each new instance, in creation order.
void RunCreationEvents(CRoom& p_room) {
  for (size_t i = 0; i < p_room.creation_order.size(); ++i) {
    CInstance* instance = FindInstanceById(p_room.creation_order[i]);
    if (!instance) continue;
    if (instance->flags & kInstanceTravelled) {
      instance->flags &= ~kInstanceTravelled;
      continue;
    }
    // Listed twice, or already created: its events have run.
    if (instance->flags & (kInstanceNotPresent | kInstanceCreateStarted)) continue;
    PerformEvent(instance, instance, instance->object_index, EventKind::PreCreate, 0, false);
    RunInstanceCode(instance, instance->pre_create_code);
    instance->flags |= kInstanceCreateStarted;
    PerformEvent(instance, instance, instance->object_index, EventKind::Create, 0, false);
    RunInstanceCode(instance, instance->creation_code);
  }
  p_room.creation_order.clear();
  p_room.creation_order.shrink_to_fit();
}

void RunRoomCreationCode(CRoom& p_room) {
  if (!p_room.creation_code) return;
  std::shared_ptr<script::CCode> code = p_room.creation_code;
  RoomCodeContext context;
  script::VVObjectBase* self = script::VVObjectBase::AllocFromPool(0, uint32_t(script::ValueKind::Unset),
                                                                   script::ObjectKind::Struct, false);
  script::GcContextScope keep(self);
  CodeResult result;
  script::ExecuteCodeReportingError(self, self, code.get(), &result.value, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Room changes
// ---------------------------------------------------------------------------------------------

void EndRoom(bool p_game_ending) {
  CRoom* room = CurrentRoom();
  if (!room) return;
  (void)ApplyDeferredInstanceChanges();
  room->RemoveDeletedInstances(true);
  {
    PendingChangeHeld held;
    PerformEventAllInstances(EventKind::Other, kOtherRoomEnd);
    SettleInstances();
    if (p_game_ending) {
      PerformEventAllInstances(EventKind::Other, kOtherGameEnd);
      room->CleanUpPersistentInstances();
      SettleInstances();
    }
  }
  room->SyncActiveLists();
  ActivationChanges().count = 0;
  CollectTravellers(*room);
  if (room->persistent)
    for (CInstance* traveller : WorldFlow().travellers) room->RemoveInstanceKeepObject(traveller);
  SettleInstances();
  InstanceListCaches& caches = GetInstanceListCaches();
  caches.active_stale = caches.deactivated_stale = true;
  ViewCameras().EndRoom(*room);
  LayerParticles().RoomEnding();
  CRoom::EndLayers(room);
  ClearLayerMoves();
  if (room->persistent) {
    PutToSleep(*room);
  } else {
    room->Clear(WorldFlow().travellers);
    for (std::unique_ptr<CRoom>& slot : WorldFlow().live)
      if (slot.get() == room) slot.reset();
  }
  ActivationChanges().count = 0;
  SetCurrentRoom(nullptr);
  SetCurrentRoomPersistent(false);
}

StepStatus StartRoom(int32_t p_index, bool p_first_room) {
  FlowState& state = WorldFlow();
  const bool has_live = p_index >= 0 && size_t(p_index) < state.live.size() && state.live[size_t(p_index)];
  if (!has_live && !RoomExists(p_index)) {
    script::GetRunState().pending_room_change = script::kRoomChangeEndGameError;
    script::ReportRuntimeError("Unexisting room number: %d", p_index);
    return Status();
  }
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  LayerParticles().RoomStarting();
  // A (re)started game begins with nothing held.
  if (p_first_room) input::ClearIOState();
  if (size_t(p_index) >= state.live.size()) state.live.resize(size_t(p_index) + 1);
  std::unique_ptr<CRoom>& slot = state.live[size_t(p_index)];
  const bool is_new = !slot;
  state.current_index = p_index;
  state.rooms_entered.push_back(p_index);
  script::GetErrorContext().room_index = p_index;
  if (is_new) {
    slot = std::make_unique<CRoom>();
    slot->index = p_index;
    slot->name = RoomGetName(p_index);
    SetCurrentRoom(slot.get());
    slot->CopyFrom(RoomGet(p_index), false, true, state.travellers);
  } else {
    SetCurrentRoom(slot.get());
    WakeUp(*slot);
  }
  CRoom& room = *slot;
  SetCurrentRoomPersistent(room.persistent);
  ViewCameras().StartRoom();
  RebuildSpatialIndex(true);
  PlaceTravellers(room);
  CRoom::AttachCarriedLayers(&room);
  CRoom::StartLayers(&room);
  LayerParticles().RoomStarted();
  UiLayers().RoomStarted(p_first_room);
  if (is_new) RunCreationEvents(room);
  SettleInstances();
  if (p_first_room) {
    PerformEventAllInstances(EventKind::Other, kOtherGameStart);
    SettleInstances();
  }
  if (is_new) RunRoomCreationCode(room);
  PerformEventAllInstances(EventKind::Other, kOtherRoomStart);
  SettleInstances();
  state.room_started = true;
  return Status();
}

StepStatus SwitchRoom(int32_t p_index) {
  platform::DebugMessageLogAdd(kSwitchLogLevel, "Room switch from %s to %s",
                               RoomGetName(WorldFlow().current_index), RoomGetName(p_index));
  EndRoom(false);
  return StartRoom(p_index, false);
}

int32_t CurrentRoomIndex() {
  return WorldFlow().current_index;
}
std::span<const int32_t> RoomsEntered() {
  return WorldFlow().rooms_entered;
}
bool& RoomStarted() {
  return WorldFlow().room_started;
}

CRoom* LiveRoom(int32_t p_index) {
  const std::vector<std::unique_ptr<CRoom>>& live = WorldFlow().live;
  return p_index >= 0 && size_t(p_index) < live.size() ? live[size_t(p_index)].get() : nullptr;
}

std::span<CInstance* const> TravellingInstances() {
  return WorldFlow().travellers;
}

void FreePhysicsWorlds() {
  for (std::unique_ptr<CRoom>& room : WorldFlow().live)
    if (room) room->physics.reset();
  if (CRoom* current = CurrentRoom()) current->physics.reset();
}

void FreeLiveRooms(Travellers p_travellers) {
  FlowState& state = WorldFlow();
  SetCurrentRoom(nullptr);
  SetCurrentRoomPersistent(false);
  for (std::unique_ptr<CRoom>& room : state.live) {
    if (!room) continue;
    room->DeleteInstances();
    room.reset();
  }
  state.live.clear();
  if (p_travellers == Travellers::Dropped) {
    for (CInstance* traveller : state.travellers) DropLoose(traveller);
    state.travellers.clear();
  }
  state.current_index = -1;
  state.room_started = false;
}

void PreparePersistentInstances(bool p_restart) {
  std::vector<CInstance*>& travellers = WorldFlow().travellers;
  if (travellers.empty()) return;
  platform::tagIConsole& log = platform::StartupConsole();
  log.Output("Doing Persistent Instances\n");
  std::erase_if(travellers, [p_restart](CInstance* p_traveller) {
    if (p_restart && !(p_traveller->flags & kInstancePersistent)) return false;
    DropLoose(p_traveller);
    return true;
  });
  log.Output("Done Persistent Instances\n");
}

// ---------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------

namespace {

// What the image pass asks once for many instances: the frame rate, and the sprite of the
// index the instance before had. Both are asked again only after an event ran (an Animation
// End may change the game speed or the sprites for the instances after it).
class PassFrameRate {
 public:
  double Get() {
    if (!m_known) {
      m_rate = FrameRate();
      m_known = true;
    }
    return m_rate;
  }
  const sprite::CSprite* Sprite(int32_t p_index) { return m_sprites.Find(p_index); }
  void Forget() {
    m_known = false;
    m_sprites.Forget();
  }

 private:
  double m_rate = 0;
  bool m_known = false;
  sprite::SpriteIndexMemo m_sprites;
};

// An image index past either end of the p_count frames wraps once, and the Animation End event
// runs.
[[gnu::noinline]] void WrapImage(CInstance& p_instance, float p_count, PassFrameRate& r_rate) {
  if (p_instance.image_index >= p_count) {
    p_instance.image_index -= p_count;
    p_instance.image_wrap += p_count;
  } else {
    p_instance.image_index += p_count;
    p_instance.image_wrap -= p_count;
  }
  PerformEventSafe(&p_instance, &p_instance, EventKind::Other, kOtherAnimationEnd);
  r_rate.Forget();
}

// A script that moved image_index off the frame the sequence shows at the head: the head goes to
// that image's place among the frame keys (within its key by the index's fraction), set quietly.
void FollowMovedImage(CInstance& p_instance, const sequence::CSequence* p_frames, float p_image_count) {
  const sequence::IKeyframeStore* keys = sequence::SpriteFramesStore(p_frames);
  if (!keys || p_image_count <= 0) return;             // not a frames track with keys
  if (!std::isfinite(p_instance.image_index)) return;  // names no image: the head stays
  // A head between keys shows no frame and leaves image_index as it was: nothing to follow.
  const float shown = sequence::SpriteFrameAt(p_frames, p_instance.sprite_sequence_position);
  if (shown < 0) return;
  const double epsilon = script::CompareEpsilon();
  if (std::fabs(double(p_instance.image_index) - double(shown)) <= epsilon) return;
  const int32_t count = keys->GetKeyframeCount();
  double part = double(p_instance.image_index) / double(p_image_count);
  part -= std::trunc(part);
  if (part < 0) part += 1;
  const double place = double(count) * part;
  int32_t key = int32_t(std::trunc(place));
  double rest = place - double(key);
  if (rest + epsilon >= 1) {
    ++key;
    rest = 0;
  }
  key = std::clamp(key, 0, count - 1);
  const sequence::KeyframeBase* frame = keys->At(key);
  p_instance.sprite_sequence_position = float(double(frame->frame) + rest * double(frame->length));
}

// The image of a sprite whose frames are a sequence: the instance's position in that sequence
// advances at its speed, the loop mode keeps it in range, the frame comes from the frames track,
// the message keyframes passed are queued for after the Step events, and Animation End runs when
// the loop mode had to act on the head.
[[gnu::noinline]] void AdvanceFrameSequence(CInstance& p_instance, const sprite::CSprite& p_sprite,
                                            PassFrameRate& r_rate) {
  const sequence::CSequence* frames = p_sprite.sequence;
  FollowMovedImage(p_instance, frames, float(p_sprite.frame_count));
  const double fps = r_rate.Get();
  const float step = frames->playbackSpeedType != 0
                         ? frames->playbackSpeed
                         : (fps != 0 ? float(double(frames->playbackSpeed) / fps) : 0.0f);
  const float from = p_instance.sprite_sequence_position;
  float& head = p_instance.sprite_sequence_position;
  head += p_instance.image_speed * p_instance.sprite_sequence_speed * step;
  bool finished = false, wrapped = false;
  sequence::ApplySequenceLoopMode(frames, &head, &p_instance.sprite_sequence_speed, &finished, &wrapped);
  if (const float frame = sequence::SpriteFrameAt(frames, head); frame >= 0) p_instance.image_index = frame;
  if (frames->playbackSpeed != 0) {
    int32_t element_id = -1;
    if (CRoom* room = CurrentRoom())
      if (CInstanceElement** element = room->layer_state.instance_map.Find(p_instance.id))
        element_id = (*element)->id;
    sequence::QueueSpriteMessageEvents(frames, element_id, fps, frames->playbackSpeed,
                                       p_instance.sprite_sequence_speed, from, head);
  }
  // The loop mode acted (wrapped, turned, or held the head at an end): the animation ended.
  if (!wrapped) return;
  PerformEventSafe(&p_instance, &p_instance, EventKind::Other, kOtherAnimationEnd);
  r_rate.Forget();
}

// Inline in the pass: the wrap and a sequence's frames, seldom taken, are calls.
[[gnu::always_inline]] inline void AdvanceImageAtRate(CInstance& p_instance, PassFrameRate& r_rate) {
  const sprite::CSprite* sprite = r_rate.Sprite(p_instance.sprite_index);
  if (sprite && sprite->sequence) return AdvanceFrameSequence(p_instance, *sprite, r_rate);
  if (!sprite) {
    p_instance.image_index += p_instance.image_speed;
  } else if (sprite->playback_speed_type == 1) {
    p_instance.image_index += p_instance.image_speed * sprite->playback_speed;
  } else if (const double rate = r_rate.Get(); rate != 0) {
    p_instance.image_index += p_instance.image_speed * sprite->playback_speed / float(rate);
  }
  // The sprite found above: nothing ran since.
  float count = sprite ? float(sprite->frame_count) : 0.0f;
  if (sprite && sprite->kind == sprite::SpriteKind::Skeleton) count = p_instance.GetImageNumber();
  if (p_instance.image_index >= count || p_instance.image_index < 0) WrapImage(p_instance, count, r_rate);
}

}  // namespace

void AdvanceImage(CInstance& p_instance) {
  PassFrameRate rate;
  AdvanceImageAtRate(p_instance, rate);
}

StepStatus StepInstanceImages() {
  CRoom* room = CurrentRoom();
  if (!room) return Status();
  PassFrameRate rate;
  room->active.Walk(room->active.last, [&rate](CInstance* p_instance) {
    if (!p_instance->IsLive()) return;
    p_instance->xprevious = p_instance->x;
    p_instance->yprevious = p_instance->y;
    // A solid collision puts the path position back here too.
    if (p_instance->path_state)
      p_instance->path_state->path_positionprevious = p_instance->path_state->path_position;
    AdvanceImageAtRate(*p_instance, rate);
  });
  room->UpdateLayers(FrameRate());
  return Status();
}

StepStatus ApplyDeferredInstanceChanges() {
  DeferredInstanceList& changes = PendingObjectChanges();
  for (int32_t i = 0; i < changes.count; ++i) {
    CInstance* instance = changes.items[i];
    instance->CompleteObjectChange();
    instance->flags &= ~kInstanceObjectChangePending;
  }
  changes.count = 0;
  if (CRoom* room = CurrentRoom()) {
    room->SyncActiveLists();
    ApplyLayerMoves(room);
  }
  LayerParticles().DeferredChanges();
  return Status();
}

StepStatus FinishStep() {
  SettleInstances();
  return Status();
}

}  // namespace world
