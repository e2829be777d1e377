// Elements on a room's layers: taking them from and returning them to their pools, linking them
// in by the layer's ordering rule, lookups, removal by kind, run-time set-up and release, a
// room's layers starting and ending, and instances put on layers by depth.

#include <cmath>
#include <cstdlib>

#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/Background_Table.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Layer_State.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World.h"
#include "runner/world/World_Services.h"

namespace world {

using detail::ListInsertBefore;
using detail::ListRemove;
using detail::Pools;

namespace {

// An instance-element id that never names an instance to destroy.
constexpr int32_t kNoInstanceToDestroy = -14;
// Within this distance of its layer's depth an instance alone on a dynamic layer drags the layer.
constexpr float kDragDepthRange = 20.0f;

// The three marks that LeaveLayer clears together and BindInstance sets according to the layer's
// kind.
constexpr uint32_t kOnLayerFlags = kInstanceOnLayer | kInstanceOnNonRoomLayer | kInstanceOnGuiLayer;

// Calls p_visit with the pool that holds records of p_kind. Each pool has its own type, so the
// visitor must be generic. For kNone or a value outside the enum it is not called at all, and
// callers must cope with that. A new element kind needs a case here.
template <typename Visit>
void WithPool(LayerElementKind p_kind, Visit&& p_visit) {
  detail::LayerPools& pools = Pools();
  switch (p_kind) {
    case LayerElementKind::kBackground:
      p_visit(pools.backgrounds);
      break;
    case LayerElementKind::kInstance:
      p_visit(pools.instances);
      break;
    case LayerElementKind::kOldTileGroup:
      p_visit(pools.old_tiles);
      break;
    case LayerElementKind::kSprite:
      p_visit(pools.sprites);
      break;
    case LayerElementKind::kTilemap:
      p_visit(pools.tilemaps);
      break;
    case LayerElementKind::kParticleSystem:
      p_visit(pools.particle_systems);
      break;
    case LayerElementKind::kTile:
      p_visit(pools.tiles);
      break;
    case LayerElementKind::kSequence:
      p_visit(pools.sequences);
      break;
    case LayerElementKind::kTextItem:
      p_visit(pools.text_items);
      break;
    case LayerElementKind::kNone:
      break;
  }
}

// Zero, negative values and anything from kLayerElementKindCount up are refused. The kind is
// compared as a plain integer, so a damaged value can be tested too.
bool IsKnownKind(LayerElementKind p_kind) {
  return int32_t(p_kind) >= 1 && int32_t(p_kind) < kLayerElementKindCount;
}

// Gives null for a null element as well as for another kind, so callers can test the result alone.
CInstanceElement* AsInstanceElement(CLayerElement* p_element) {
  return p_element && p_element->kind == LayerElementKind::kInstance
             ? static_cast<CInstanceElement*>(p_element)
             : nullptr;
}

// The cache has to go together with the map entry: FindElementById trusts a cached element whose
// id matches without asking the map, and would hand out a record that is back in its pool. The
// instance map is left to the caller.
void ForgetElement(RoomLayerState& p_state, const CLayerElement* p_element) {
  p_state.element_map.Remove(p_element->id);
  if (p_state.element_cache == p_element) p_state.element_cache = nullptr;
}

// The instance takes its place on p_layer.
void BindInstance(CInstanceElement* p_element, CLayer* p_layer, CInstance* p_instance) {
  // Element and instance are tied in both directions here: the pointer on one side, the flags and
  // layer id on the other. The list and the maps are not touched; linking is InsertElement's work.
  p_element->instance = p_instance;
  p_instance->flags |= kInstanceOnLayer;
  p_instance->layer = p_layer->id;
  if (IsRoomLayerKind(p_layer->kind))
    p_instance->flags &= ~kInstanceOnNonRoomLayer;
  else
    p_instance->flags |= kInstanceOnNonRoomLayer;
  if (p_layer->kind == LayerKind::kUiGui)
    p_instance->flags |= kInstanceOnGuiLayer;
  else
    p_instance->flags &= ~kInstanceOnGuiLayer;
  p_element->runtime_ready = true;
}

// Only the instance's side is undone. The element, its list and the maps stay as they are, so this
// is enough alone only when no element holds the instance.
void LeaveLayer(CInstance* p_instance) {
  p_instance->flags &= ~kOnLayerFlags;
  p_instance->layer = -1;
}

// Moves p_element to the end of its layer's list.
void MoveToEnd(CLayerElement* p_element) {
  ElementList& list = p_element->layer->elements;
  // An element already at the end is left alone. Any other is unlinked first, so a loop that calls
  // this must have saved its next step beforehand.
  if (list.last == p_element) return;
  ListRemove(list, p_element);
  detail::ListAppend(list, p_element);
}

// p_index advanced by p_speed (per step with p_per_step, else per second at p_frame_rate) and
// wrapped once into [0, p_count).
float AdvanceFrame(float p_index, float p_speed, bool p_per_step, double p_frame_rate, int32_t p_count) {
  // A speed of 15 per second at 60 steps adds 0.25 a step. From 3.9 with four frames that gives
  // 4.15, which wraps to 0.15. A frame rate of 0 leaves the index as it is instead of dividing by
  // it.
  if (!p_per_step) {
    if (p_frame_rate == 0) return p_index;
    p_speed = float(p_speed / p_frame_rate);
  }
  p_index += p_speed;
  // Without a frame count, as for a missing sprite, the index still moves but is not wrapped.
  if (p_count <= 0) return p_index;
  if (p_index >= float(p_count))
    p_index -= float(p_count);
  else if (p_index < 0)
    p_index += float(p_count);
  return p_index;
}

// A sprite whose frames its own sequence times: the element's head in that sequence advances at
// the sprite's speed, the loop mode keeps it inside, the element shows the image of the frame key
// that holds the head (-1 between keys), and the message keyframes passed are queued for it.
void AdvanceSequenceSprite(CSpriteElement& r_element, const sprite::CSprite& p_sprite, double p_frame_rate) {
  const sequence::CSequence* frames = p_sprite.sequence;
  float speed = p_sprite.playback_speed;
  // Type 0 is a speed per second and is divided by the frame rate; other types are taken as per
  // step.
  if (p_sprite.playback_speed_type == 0) {
    if (p_frame_rate == 0) return;
    speed = float(double(speed) / p_frame_rate);
  }
  // Copied before the head moves, because head refers to the same field. The message search at the
  // end needs both ends of the step.
  const float from = r_element.frame_position;
  float& head = r_element.frame_position;
  // The three speeds multiply: 30 per second at 60 steps gives 0.5, and a sequence_speed of -1
  // would turn that into half a frame backwards.
  head += speed * r_element.sequence_speed * r_element.image_speed;
  bool finished = false, wrapped = false;
  // Both the head and sequence_speed are passed by pointer, so the loop mode can change the
  // position and the speed kept for the next step.
  sequence::ApplySequenceLoopMode(frames, &head, &r_element.sequence_speed, &finished, &wrapped);
  const sequence::CSequenceBaseTrack* track = frames->FirstTrack();
  // Without a first track of sprite frames that has a keyframe store, the head still moves and
  // messages are still queued, but image_index keeps its value.
  if (track && track->Type() == sequence::TrackType::SpriteFrames && track->GetKeyframeStore())
    r_element.image_index = sequence::FrameOfFrameSequence(frames, head);
  sequence::QueueSpriteMessageEvents(frames, r_element.id, p_frame_rate, frames->playbackSpeed,
                                     r_element.sequence_speed, from, head);
}

// A skeleton sprite's frame count is only a marker: its frames are those of the animation a new
// skeleton starts on, or one without skeleton data.
int32_t SpriteFrameCount(int32_t p_sprite) {
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_sprite);
  if (!sprite) return 0;
  if (sprite->kind != sprite::SpriteKind::Skeleton) return sprite->frame_count;
  if (!sprite->skeleton) return 1;
  // A temporary skeleton is built just to ask its track length, and this happens on each call; the
  // length is cut to a whole number.
  const sprite::CSkeletonInstance skeleton(*sprite->skeleton);
  return int32_t(skeleton.GetTrackLength(sprite, 0));
}

// Binds a placeholder element to its instance (room start, element set-up).
void BindInstanceElement(CRoom* p_room, CLayer* p_layer, CInstanceElement* p_element) {
  // A negative id or an instance that does not exist leaves the element unbound and not ready.
  // StartLayers later fills such a placeholder or removes it.
  if (p_element->instance_id < 0) return;
  CInstance* instance = FindInstanceById(p_element->instance_id);
  if (!instance) return;
  RoomLayerState& state = p_room->layer_state;
  if ((instance->flags & kInstanceOnLayer) && instance->layer != -1) {
    // Already on a layer: its element there goes back to the pool.
    if (CLayer* old_layer = CRoom::FindLayerById(p_room, instance->layer)) {
      // The old element is looked for by its instance pointer, since the map may already point at
      // p_element under the same instance id.
      for (CLayerElement* at = old_layer->elements.first; at; at = at->next) {
        CInstanceElement* old = AsInstanceElement(at);
        if (!old || old->instance != instance || old == p_element) continue;
        // Unlinked and forgotten before it goes back to the pool, so that neither the list nor the
        // element map keeps a pointer to a pooled record. The break then leaves the loop without
        // reading the record again.
        ListRemove(old_layer->elements, old);
        ForgetElement(state, old);
        Pools().instances.Give(old);
        break;
      }
    }
    // Points the instance id at the new element, so lookups do not reach the pooled one.
    state.instance_map.Insert(instance->id, p_element);
  }
  BindInstance(p_element, p_layer, instance);
}

// Turns each integer source record into a drawable entry. The source is kept and the entries are
// cleared first, so the group can be built again after ReleaseElementRuntime has emptied it.
void BuildOldTileBlocks(COldTileGroupElement* p_element) {
  p_element->tile_count = int32_t(p_element->source.size());
  p_element->tiles.clear();
  p_element->tiles.reserve(p_element->source.size());
  for (const OldTileRecord& record : p_element->source) {
    OldTileEntry entry;
    // The position in this array is the index in the record, so its order must follow the
    // record's. Indices 0 to 10 go through it, and index 11, the colour, is split below.
    float* fields[] = {&entry.x,         &entry.y,      &entry.sprite_index, &entry.left,
                       &entry.top,       &entry.width,  &entry.height,       &entry.unused[0],
                       &entry.unused[1], &entry.xscale, &entry.yscale};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = float(record[i]);
    // The low 24 bits are the blend and the top byte the alpha: 0x80FF0000 gives 0xFF0000 and
    // 128/255, about 0.502. A float holds every 24-bit integer exactly, so the blend loses
    // nothing.
    const auto colour = uint32_t(record[11]);
    entry.blend = float(colour & 0xFFFFFFu);
    entry.alpha = float(colour >> 24) / 255.0f;
    entry.visible = true;
    p_element->tiles.push_back(entry);
  }
  p_element->runtime_ready = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------

CLayerElement* TakeLayerElement(LayerElementKind p_kind) {
  // Stays null when the kind has no pool.
  CLayerElement* element = nullptr;
  WithPool(p_kind, [&](auto& p_pool) { element = p_pool.Take(); });
  return element;
}

// The record must already be out of its layer's list and the maps, because nothing here unlinks
// it.
void ReturnLayerElement(CLayerElement* p_element) {
  if (!p_element) return;
  WithPool(p_element->kind, [&](auto& p_pool) {
    using Record = std::remove_pointer_t<decltype(p_pool.Take())>;
    // The pool is chosen by the element's kind, and that alone justifies the cast: kind must match
    // the type the record was taken as.
    p_pool.Give(static_cast<Record*>(p_element));
  });
}

// ---------------------------------------------------------------------------------------------
// Linking and lookups
// ---------------------------------------------------------------------------------------------

void CRoom::InsertElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element, bool p_append) {
  // Three rules decide the place. With p_append it is the end. On room layers an instance goes to
  // the front, and anything else goes behind the leading instances that are not deactivated. On
  // other layers the order value decides. A null before means the end of the list.
  if (!p_room || !p_layer || !p_element) return;
  ElementList& list = p_layer->elements;
  CLayerElement* before = nullptr;
  if (p_append) {
    before = nullptr;
  } else if (IsRoomLayerKind(p_layer->kind)) {
    if (p_element->kind == LayerElementKind::kInstance) {
      before = list.first;
    } else {
      before = list.first;
      // Stops at the first element that is not an instance or the first deactivated instance. In a
      // list of instances A and B, sprite S and deactivated D, a new tile goes in front of S. An
      // unbound placeholder is passed like an active instance.
      while (before) {
        const CInstanceElement* instance_element = AsInstanceElement(before);
        if (!instance_element) break;
        if (instance_element->instance && (instance_element->instance->flags & kInstanceDeactivated)) break;
        before = before->next;
      }
    }
  } else {
    // Keeps the list in falling order, with equal values in order of arrival: a new 3 among 5, 3,
    // 3, 1 goes between the second 3 and the 1.
    before = list.first;
    while (before && before->order >= p_element->order) before = before->next;
  }
  ListInsertBefore(list, before, p_element);
  p_element->layer = p_layer;
  RoomLayerState& state = p_room->layer_state;
  // The id must be set before this call, or the element would be filed under a wrong one. For an
  // instance element the second map is keyed by instance_id, even while no instance is bound.
  state.element_map.Insert(p_element->id, p_element);
  if (CInstanceElement* instance_element = AsInstanceElement(p_element))
    state.instance_map.Insert(instance_element->instance_id, instance_element);
}

// The id is taken here, replacing any the element had. Without p_set_up the element is linked but
// not ready, and SetUpElement has to follow, as StartLayers does for the whole room.
int32_t CRoom::AddElementToLayer(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element, bool p_set_up) {
  if (!p_room || !p_layer || !p_element) return -1;
  p_element->id = TakeElementId();
  InsertElement(p_room, p_layer, p_element, false);
  if (p_set_up) SetUpElement(p_room, p_layer, p_element);
  return p_element->id;
}

// A missing layer is created only with p_dynamic_only; otherwise the result is -1. On -1 the
// element has not been linked or returned to its pool, so it stays the caller's.
int32_t CRoom::AddElementAtDepth(CRoom* p_room, int32_t p_depth, CLayerElement* p_element, bool p_set_up,
                                 bool p_dynamic_only) {
  if (!p_room || !p_element) return -1;
  CLayer* layer = FindLayerAtDepth(p_room, p_depth, p_dynamic_only);
  if (!layer) {
    if (!p_dynamic_only) return -1;
    layer = CreateDynamicLayer(p_room, p_depth);
  }
  return AddElementToLayer(p_room, layer, p_element, p_set_up);
}

// The last element found is cached, so repeated calls for one id skip the map. A miss leaves the
// cache alone and sets *out_layer to null. With no room, *out_layer is not written, so callers
// should give it a value first.
CLayerElement* CRoom::FindElementById(CRoom* p_room, int32_t p_element_id, CLayer** out_layer) {
  if (!p_room) return nullptr;
  RoomLayerState& state = p_room->layer_state;
  CLayerElement* element = state.element_cache;
  if (!element || element->id != p_element_id) {
    CLayerElement** found = state.element_map.Find(p_element_id);
    element = found ? *found : nullptr;
    if (element) state.element_cache = element;
  }
  if (out_layer) *out_layer = element ? element->layer : nullptr;
  return element;
}

// Answers from the element map rather than from the instance's own layer field, so placeholders of
// instances not yet bound are found too.
int32_t CRoom::GetInstanceLayerId(CRoom* p_room, int32_t p_instance_id) {
  if (!p_room) return -1;
  CInstanceElement** found = p_room->layer_state.instance_map.Find(p_instance_id);
  return found && (*found)->layer ? (*found)->layer->id : -1;
}

// ---------------------------------------------------------------------------------------------
// Removal
// ---------------------------------------------------------------------------------------------

void CRoom::RemoveElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element, bool p_destroy_instance) {
  if (!p_room || !p_layer || !p_element) return;
  // An element of unknown kind has no pool to return to; it is reported and stays linked.
  if (!IsKnownKind(p_element->kind)) {
    script::ReportRuntimeError("Trying to remove layer element of unknown type: %d\n",
                               int32_t(p_element->kind));
    return;
  }
  RoomLayerState& state = p_room->layer_state;
  // Lookups by id stop finding the element before its run-time part is released, so a sequence's
  // clean-up event, raised there, cannot reach it by id.
  ForgetElement(state, p_element);
  ReleaseElementRuntime(p_room, p_element);
  CInstance* doomed = nullptr;
  if (CInstanceElement* instance_element = AsInstanceElement(p_element)) {
    CInstanceElement** mapped = state.instance_map.Find(instance_element->instance_id);
    // The entry goes only while it still points at this element. Binding may have given the
    // instance id to another element, whose entry must stay.
    if (mapped && *mapped == instance_element) state.instance_map.Remove(instance_element->instance_id);
    CInstance* instance = instance_element->instance;
    if (instance) {
      instance->flags &= ~(kInstanceOnLayer | kInstanceOnNonRoomLayer);
      instance->layer = -1;
    }
    // ReleaseElementRuntime clears the instance pointer of a ready element, so the instance is
    // usually found again by id here. This has to happen before the element returns to the pool.
    if (p_destroy_instance && instance_element->instance_id != kNoInstanceToDestroy)
      doomed = instance ? instance : FindInstanceById(instance_element->instance_id);
  }
  ListRemove(p_layer->elements, p_element);
  ReturnLayerElement(p_element);
  // Last: its Destroy event may change this layer (even destroy it).
  if (doomed) DestroyWithEvents(doomed);
}

// The layer comes from the element itself. An unknown id does nothing, and a layer that is not
// dynamic stays even when this was its last element.
void CRoom::RemoveElementById(CRoom* p_room, int32_t p_element_id, bool p_destroy_empty_dynamic_layer,
                              bool p_destroy_instance) {
  CLayer* layer = nullptr;
  CLayerElement* element = FindElementById(p_room, p_element_id, &layer);
  if (!element || !layer) return;
  RemoveElement(p_room, layer, element, p_destroy_instance);
  if (p_destroy_empty_dynamic_layer && layer->dynamic && layer->elements.count == 0)
    DestroyLayer(p_room, layer->id);
}

void CRoom::RemoveInstanceFromLayer(CRoom* p_room, CInstance* p_instance) {
  if (!p_room || !p_instance || !(p_instance->flags & kInstanceOnLayer)) return;
  // When the layer id leads nowhere there is no list to unlink from, so only the instance's marks
  // are cleared.
  if (CLayer* layer = FindLayerById(p_room, p_instance->layer))
    DetachInstanceElement(p_room, layer, p_instance);
  else
    LeaveLayer(p_instance);
}

// Takes the instance off the layer without destroying it or raising an event. As the last step an
// emptied dynamic layer is destroyed, so p_layer may be gone on return and callers should look
// layers up again by id.
void CRoom::DetachInstanceElement(CRoom* p_room, CLayer* p_layer, CInstance* p_instance) {
  if (!p_room || !p_layer || !p_instance || !(p_instance->flags & kInstanceOnLayer)) return;
  RoomLayerState& state = p_room->layer_state;
  CInstanceElement** found = state.instance_map.Find(p_instance->id);
  if (!found || !(*found)->layer) return;
  CInstanceElement* element = *found;
  // The map and the instance disagree about the layer. Unlinking from the wrong list would damage
  // it, so this is only logged and nothing changes.
  if (element->layer != p_layer) {
    script::DebugConsolePrintf("Layer system integrity compromised, instance %d not on layer %d\n",
                               p_instance->id, p_layer->id);
    return;
  }
  ForgetElement(state, element);
  state.instance_map.Remove(p_instance->id);
  ListRemove(p_layer->elements, element);
  Pools().instances.Give(element);
  LeaveLayer(p_instance);
  if (p_layer->dynamic && p_layer->elements.count == 0) DestroyLayer(p_room, p_layer->id);
}

// Puts one instance back where the room-layer order wants it: at the front when active, at the end
// when deactivated. Other layers are ordered by value and are left alone.
void CRoom::SortInstanceElement(CRoom* p_room, CInstance* p_instance) {
  if (!p_room || !p_instance || !(p_instance->flags & kInstanceOnLayer)) return;
  CLayer* layer = FindLayerById(p_room, p_instance->layer);
  CInstanceElement** found = p_room->layer_state.instance_map.Find(p_instance->id);
  if (!layer || !found || !(*found)->layer || !IsRoomLayerKind(layer->kind)) return;
  CInstanceElement* element = *found;
  ElementList& list = element->layer->elements;
  ListRemove(list, element);
  // list.first must be read after the removal; read before it, it could be the element itself.
  ListInsertBefore(list, (p_instance->flags & kInstanceDeactivated) ? nullptr : list.first, element);
}

// The element keeps its id. The layer it leaves is not destroyed here, even when it is dynamic and
// now empty.
void CRoom::MoveElementToLayer(CRoom* p_room, CLayerElement* p_element, CLayer* p_target) {
  if (!p_room || !p_element || !p_target || p_element->layer == p_target) return;
  if (p_element->layer) ListRemove(p_element->layer->elements, p_element);
  CInstanceElement* instance_element = AsInstanceElement(p_element);
  CInstance* instance = instance_element ? instance_element->instance : nullptr;
  // Binding comes first because SortInstanceElement finds the layer through the instance's layer
  // id, which must already name the target.
  if (instance) BindInstance(instance_element, p_target, instance);
  InsertElement(p_room, p_target, p_element, false);
  // InsertElement puts an instance at the front of a room layer, so a deactivated one still has to
  // go to the end.
  if (instance) SortInstanceElement(p_room, instance);
}

// ---------------------------------------------------------------------------------------------
// Run-time parts
// ---------------------------------------------------------------------------------------------

namespace {

// A sequence element's playing instance: its sequence, head and speed scale from the element,
// entered in the room's list of sequence elements, and its create event raised.
void SetUpSequenceElement(CRoom* p_room, CSequenceElement* p_element) {
  // Without the sequence engine (a world alone, in tools and tests) the element stays unplayed.
  if (!sequence::SequenceSystem::Exists()) {
    // runtime_ready stays false, so a later SetUpElement tries again.
    script::DebugConsolePrintf("Couldn't create new sequence instance for layer element\n");
    return;
  }
  sequence::CSequenceInstance* instance = sequence::Sequences().CreateSequenceInstance();
  instance->sequence = p_element->sequence_index;
  instance->headPosition = p_element->head_position;
  instance->speedScale = p_element->speed_scale;
  p_element->instance_index = instance->id;
  p_element->runtime_ready = true;
  p_room->AddSequenceElementId(p_element->id);
  // Raised last, when the element already knows its instance and is in the room's list, so that
  // code run by the event finds both in place.
  sequence::CallSequenceEvent(instance, sequence::kEventCreate, 0);
}

}  // namespace

// The values are copies, but changed is a pointer into the element, so the view must not outlive
// it. Without a layer the view has layer id -1 and zero offsets.
sequence::SequenceElementView ViewOfSequenceElement(CSequenceElement& p_element, const CLayer* p_layer) {
  return {p_element.id,
          p_element.instance_index,
          p_layer != nullptr ? p_layer->id : -1,
          p_element.x,
          p_element.y,
          p_element.xscale,
          p_element.yscale,
          p_element.angle,
          p_layer != nullptr ? p_layer->x_offset : 0.0f,
          p_layer != nullptr ? p_layer->y_offset : 0.0f,
          p_element.blend,
          p_element.alpha,
          &p_element.changed};
}

// A layer id of -1 creates the instance by depth, at depth 0. The result is -1 when no instance
// was made.
int32_t CreateSequenceTrackInstance(int32_t p_object, int32_t p_layer_id, script::VVObjectBase* p_creator) {
  CInstance* made = p_layer_id != -1 ? InstanceCreateLayer(p_object, 0, 0, p_layer_id, p_creator, nullptr)
                                     : InstanceCreateDepth(p_object, 0, 0, 0, p_creator, nullptr);
  return made != nullptr ? made->id : -1;
}

void ReleaseSequenceTrackInstance(CInstance* p_instance, bool p_destroy) {
  constexpr uint32_t kDrivenBySequence = 0x800000;
  if (p_instance == nullptr) return;
  // The ties to the sequence are cut before the instance is destroyed, so its events already run
  // without them. With p_destroy false the instance lives on as an ordinary one.
  p_instance->flags &= ~(kInstanceFromSequence | kDrivenBySequence);
  p_instance->sequence_instance = nullptr;
  if (p_destroy) DestroyWithEvents(p_instance);
}

// An element that is already ready is left alone, so calling this twice does not make a second
// sequence instance. Instance and sequence elements become ready only inside their own set-up, and
// only when it succeeds; the other kinds are ready after this call.
void CRoom::SetUpElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element) {
  if (!p_room || !p_layer || !p_element || p_element->runtime_ready || !IsKnownKind(p_element->kind)) return;
  switch (p_element->kind) {
    case LayerElementKind::kInstance:
      BindInstanceElement(p_room, p_layer, static_cast<CInstanceElement*>(p_element));
      break;
    case LayerElementKind::kOldTileGroup:
      BuildOldTileBlocks(static_cast<COldTileGroupElement*>(p_element));
      break;
    case LayerElementKind::kSequence:
      SetUpSequenceElement(p_room, static_cast<CSequenceElement*>(p_element));
      break;
    case LayerElementKind::kParticleSystem:
      LayerParticles().SetUpElement(p_room, p_layer, static_cast<CParticleSystemElement*>(p_element));
      p_element->runtime_ready = true;
      break;
    default:  // no run-time part
      p_element->runtime_ready = true;
      break;
  }
}

// The counterpart of SetUpElement: the element stays in its list and keeps its id, only its
// run-time part goes. Because runtime_ready is false afterwards, a second call does nothing and a
// later StartLayers can set it up again.
void CRoom::ReleaseElementRuntime(CRoom* p_room, CLayerElement* p_element) {
  if (!p_element || !p_element->runtime_ready) return;
  if (CInstanceElement* instance_element = AsInstanceElement(p_element)) {
    // The instance is found by id rather than through the stored pointer, so one that no longer
    // exists is simply passed over.
    if (CInstance* instance = FindInstanceById(instance_element->instance_id)) LeaveLayer(instance);
    instance_element->instance = nullptr;
  } else if (p_element->kind == LayerElementKind::kOldTileGroup) {
    static_cast<COldTileGroupElement*>(p_element)->tiles.clear();
  } else if (p_element->kind == LayerElementKind::kSequence) {
    // The element's instance ends with it: its clean-up event first.
    auto* sequence_element = static_cast<CSequenceElement*>(p_element);
    sequence::CSequenceInstance* instance =
        sequence::SequenceSystem::Exists()
            ? sequence::Sequences().GetSequenceInstance(sequence_element->instance_index)
            : nullptr;
    if (instance != nullptr) {
      // The event needs a live instance, so it is raised before the destruction. The index is
      // reset to -1 afterwards so that it cannot lead to a destroyed instance.
      sequence::CallSequenceEvent(instance, sequence::kEventCleanUp, 0);
      sequence::Sequences().DestroySequenceInstance(instance);
    }
    sequence_element->instance_index = -1;
    if (p_room) p_room->RemoveSequenceElementId(p_element->id);
  }
  p_element->runtime_ready = false;
}

// ---------------------------------------------------------------------------------------------
// Rooms starting and ending
// ---------------------------------------------------------------------------------------------

void CRoom::StartLayers(CRoom* p_room) {
  // Four passes whose order matters: bind elements, place instances that have no layer, drop
  // placeholders still empty, then move deactivated instances back. Placing comes before dropping
  // because AddInstanceToLayer can fill an unbound placeholder for the instance.
  if (!p_room) return;
  RoomLayerState& state = p_room->layer_state;
  for (CLayer* layer = state.layers.first; layer; layer = layer->next)
    for (CLayerElement* element = layer->elements.first; element;) {
      CLayerElement* next = element->next;  // binding may pool another element of this layer
      SetUpElement(p_room, layer, element);
      element = next;
    }
  for (RoomInstanceList* list : {&p_room->active, &p_room->deactivated})
    for (CInstance* instance = list->first; instance; instance = instance->room_list_next)
      if (!(instance->flags & kInstanceOnLayer)) PlaceInstanceOnLayer(p_room, instance);
  // Placeholders whose instance does not exist go.
  for (CLayer* layer = state.layers.first; layer;) {
    // Taken before the inner loop, since removing the last placeholder of a dynamic layer destroys
    // the layer.
    CLayer* next_layer = layer->next;
    for (CLayerElement* element = layer->elements.first; element;) {
      CLayerElement* next = element->next;
      const CInstanceElement* instance_element = AsInstanceElement(element);
      if (instance_element && !instance_element->instance) {
        const bool last = layer->elements.count == 1;
        RemoveElementById(p_room, element->id, true, false);
        if (last && !FindLayerById(p_room, layer->id)) break;  // the layer went with it
      }
      element = next;
    }
    layer = next_layer;
  }
  // Deactivated instances to the end of their room layers.
  for (CLayer* layer = state.layers.first; layer; layer = layer->next) {
    if (!IsRoomLayerKind(layer->kind)) continue;
    // Walking backwards never meets a moved element again, as a forward walk would. A, D1, B, D2
    // with both D deactivated becomes A, B, D2, D1: D2 is already last, and D1 is moved behind it.
    for (CLayerElement* element = layer->elements.last; element;) {
      CLayerElement* prev = element->prev;
      const CInstanceElement* instance_element = AsInstanceElement(element);
      if (instance_element && instance_element->instance &&
          (instance_element->instance->flags & kInstanceDeactivated))
        MoveToEnd(element);
      element = prev;
    }
  }
}

// Only room layers are released. Their elements stay linked without run-time parts until
// StartLayers sets them up again.
void CRoom::EndLayers(CRoom* p_room) {
  if (!p_room) return;
  for (CLayer* layer = p_room->layer_state.layers.first; layer; layer = layer->next) {
    if (!IsRoomLayerKind(layer->kind)) continue;
    for (CLayerElement* element = layer->elements.first; element; element = element->next)
      ReleaseElementRuntime(p_room, element);
  }
  DropLayerScriptInstance();
}

// ---------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------

void CRoom::UpdateLayers(double p_frame_rate) {
  for (CLayer* layer = layer_state.layers.first; layer; layer = layer->next) {
    // The layer's own speeds are per step and are not scaled by the frame rate.
    layer->x_offset += layer->hspeed;
    layer->y_offset += layer->vspeed;
    for (CLayerElement* element = layer->elements.first; element; element = element->next) {
      if (element->kind == LayerElementKind::kBackground) {
        CLayerBackground* background = static_cast<CBackgroundElement*>(element)->background.get();
        if (!background) continue;
        background->image_index =
            AdvanceFrame(background->image_index, background->image_speed, background->speed_type == 1,
                         p_frame_rate, SpriteFrameCount(background->sprite_index));
      } else if (element->kind == LayerElementKind::kSprite) {
        auto* sprite_element = static_cast<CSpriteElement*>(element);
        const sprite::CSprite* sprite = sprite::FindSpriteByIndex(sprite_element->sprite_index);
        // A sprite timed by its own sequence takes this path alone; the plain frame advance below
        // would move image_index a second time.
        if (sprite && sprite->sequence) {
          AdvanceSequenceSprite(*sprite_element, *sprite, p_frame_rate);
          continue;
        }
        // With a frame rate of 0 these sprites stand still even when their speed is per step.
        if (!sprite || p_frame_rate == 0) continue;
        sprite_element->image_index = AdvanceFrame(
            sprite_element->image_index, sprite->playback_speed * sprite_element->image_speed,
            sprite->playback_speed_type != 0, p_frame_rate, SpriteFrameCount(sprite_element->sprite_index));
      } else if (element->kind == LayerElementKind::kTilemap) {
        auto* tilemap = static_cast<CTilemapElement*>(element);
        const CBackground* tileset = FindBackgroundByIndex(tilemap->tileset_index);
        // Ruled out first because frame_time and the frame rate are divisors and frames_per_tile
        // is the modulus.
        if (!tileset || tileset->frame_time <= 0 || tileset->frames_per_tile <= 0 || p_frame_rate == 0)
          continue;
        // frame_time counts in millionths of a second. 50000 gives 20 frames a second, a third of
        // a frame per step at 60; fmod keeps the sum below frames_per_tile.
        const double frames = 1000000.0 / double(tileset->frame_time) / p_frame_rate;
        tilemap->frame = float(std::fmod(double(tilemap->frame) + frames, double(tileset->frames_per_tile)));
      } else if (const CInstanceElement* instance_element = AsInstanceElement(element)) {
        // Ends this layer's walk, not just this element. It relies on deactivated instances
        // standing last on room layers, an order InsertElement, SortInstanceElement and
        // StartLayers keep.
        if (instance_element->instance && (instance_element->instance->flags & kInstanceDeactivated)) break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Instances on layers
// ---------------------------------------------------------------------------------------------

void CRoom::PlaceInstanceOnLayer(CRoom* p_room, CInstance* p_instance) {
  if (!p_room || !p_instance || (p_instance->flags & kInstanceOnLayer)) return;
  // The layer the instance names comes first. If that is -1 or does not exist, a dynamic layer at
  // its depth is found or created.
  CLayer* layer = p_instance->layer != -1 ? FindLayerById(p_room, p_instance->layer) : nullptr;
  if (!layer) {
    // Layer depths are whole numbers, so the fraction is cut: a depth of 99.7 asks for a layer at
    // 99.
    const auto depth = int32_t(p_instance->depth);
    layer = FindLayerAtDepth(p_room, depth, true);
    if (!layer) layer = CreateDynamicLayer(p_room, depth);
  }
  AddInstanceToLayer(p_room, layer, p_instance, 0);
}

void CRoom::AddInstanceToLayer(CRoom* p_room, CLayer* p_layer, CInstance* p_instance, int32_t p_order) {
  if (!p_room || !p_layer || !p_instance || (p_instance->flags & kInstanceOnLayer)) return;
  RoomLayerState& state = p_room->layer_state;
  CInstanceElement* element = nullptr;
  bool reused = false;
  if (CInstanceElement** found = state.instance_map.Find(p_instance->id)) {
    // An element that already holds an instance means it is on a layer despite its flag, so the
    // call is logged and refused. An empty one is a placeholder from the room's data and is filled
    // instead of making a second element.
    if ((*found)->instance) {
      script::DebugConsolePrintf("Attempting to add instance %d multiple times to a layer\n", p_instance->id);
      return;
    }
    element = *found;
    reused = true;
  } else {
    element = TakeElement<CInstanceElement>();
    element->id = TakeElementId();
    element->instance_id = p_instance->id;
    // p_order counts only for a new element; a placeholder keeps its own order and id.
    element->order = p_order;
  }
  BindInstance(element, p_layer, p_instance);
  // The instance takes the layer's depth, whatever depth it had. FollowInstanceDepth would
  // otherwise see a difference and move it again.
  p_instance->depth = float(p_layer->depth);
  if (!reused) {
    // Instances from the deactivated list are appended, since the front of a room layer is for
    // active ones.
    InsertElement(p_room, p_layer, element, (p_instance->flags & kInstanceInDeactivatedList) != 0);
    return;
  }
  // A placeholder stays in the list that holds it; only one in the asked layer moves.
  if ((p_instance->flags & kInstanceDeactivated) && IsRoomLayerKind(p_layer->kind) &&
      element->layer == p_layer)
    MoveToEnd(element);
}

void MoveInstanceToLayer(CRoom* p_room, CInstance* p_instance, int32_t p_layer_id) {
  if (!p_room || !p_instance) return;
  if ((p_instance->flags & kInstanceOnLayer) && p_instance->layer == p_layer_id) return;
  // Leaving the old layer may destroy it, so the target is looked up only after this.
  CRoom::RemoveInstanceFromLayer(p_room, p_instance);
  // If the target does not exist, the instance is placed by its own layer id or depth rather than
  // left without a layer.
  if (CLayer* layer = CRoom::FindLayerById(p_room, p_layer_id))
    CRoom::AddInstanceToLayer(p_room, layer, p_instance, 0);
  else
    CRoom::PlaceInstanceOnLayer(p_room, p_instance);
}

void CRoom::FollowInstanceDepth(CRoom* p_room, CInstance* p_instance) {
  if (!p_room || !p_instance || !(p_instance->flags & kInstanceOnLayer)) return;
  CLayer* layer = FindLayerById(p_room, p_instance->layer);
  if (!layer) return;
  const auto depth = int32_t(p_instance->depth);
  // Compared as whole numbers: an instance at 100.6 stays on a layer at 100.
  if (layer->depth == depth) return;
  // An instance alone on a dynamic layer takes the layer along for a small change. From a layer at
  // 100, a depth of 110 moves the layer to 110, while 150 is out of range and sends the instance
  // to another layer.
  if (std::fabs(p_instance->depth - float(layer->depth)) < kDragDepthRange && layer->dynamic &&
      layer->elements.count == 1) {
    const CInstanceElement* only = AsInstanceElement(layer->elements.first);
    if (only && only->instance == p_instance) SetLayerDepth(p_room, layer, depth, true);
    return;
  }
  const float kept_depth = p_instance->depth;
  RemoveInstanceFromLayer(p_room, p_instance);
  // DetachInstanceElement can return early with the on-layer flag still set, and
  // PlaceInstanceOnLayer would then do nothing. Clearing the layer id also makes it choose by
  // depth rather than by the old layer.
  LeaveLayer(p_instance);
  // The depth asked for is put back in case leaving the layer changed it, as the new layer is
  // chosen from it.
  p_instance->depth = kept_depth;
  PlaceInstanceOnLayer(p_room, p_instance);
}

}  // namespace world
