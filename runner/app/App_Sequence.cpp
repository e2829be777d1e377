#include "runner/app/App_Sequence.h"

#include "runner/app/App_State.h"
#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace app {

namespace {

// in_sequence: the instance is driven by a sequence instance now.
constexpr uint32_t kInSequence = world::kInstanceFromSequence;

world::CInstance* Live(int32_t p_id) {
  world::CInstance* instance = world::FindInstanceById(p_id);
  return instance != nullptr && instance->IsLive() ? instance : nullptr;
}

}  // namespace

bool SequenceWorldLink::HasRoom() {
  return world::CurrentRoom() != nullptr;
}

int32_t SequenceWorldLink::SequenceElementCount() {
  const world::CRoom* room = world::CurrentRoom();
  return room != nullptr ? int32_t(room->sequence_element_ids.size()) : 0;
}

int32_t SequenceWorldLink::SequenceElementIdAt(int32_t p_index) {
  const world::CRoom* room = world::CurrentRoom();
  if (room == nullptr || p_index < 0 || size_t(p_index) >= room->sequence_element_ids.size()) return -1;
  return room->sequence_element_ids[size_t(p_index)];
}

bool SequenceWorldLink::FindSequenceElement(int32_t p_id, sequence::SequenceElementView* out_view) {
  world::CLayer* layer = nullptr;
  world::CLayerElement* found = world::CRoom::FindElementById(world::CurrentRoom(), p_id, &layer);
  if (found == nullptr || found->kind != world::LayerElementKind::kSequence) return false;
  auto* element = static_cast<world::CSequenceElement*>(found);
  *out_view = {element->id,
               element->instance_index,
               layer != nullptr ? layer->id : -1,
               element->x,
               element->y,
               element->xscale,
               element->yscale,
               element->angle,
               layer != nullptr ? layer->x_offset : 0.0f,
               layer != nullptr ? layer->y_offset : 0.0f,
               &element->changed};
  return true;
}

int32_t SequenceWorldLink::ElementIdOfInstance(int32_t p_instance, int32_t p_cached) {
  world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return -1;
  auto plays = [&](const world::CLayerElement* p_element) {
    return p_element != nullptr && p_element->kind == world::LayerElementKind::kSequence &&
           static_cast<const world::CSequenceElement*>(p_element)->instance_index == p_instance;
  };
  if (p_cached != -1 && plays(world::CRoom::FindElementById(room, p_cached))) return p_cached;
  for (const world::CLayer* layer = room->layer_state.layers.first; layer != nullptr; layer = layer->next)
    for (const world::CLayerElement* element = layer->elements.first; element != nullptr;
         element = element->next)
      if (plays(element)) return element->id;
  return -1;
}

double SequenceWorldLink::TargetFps() {
  return host::GetFrameClock().GetFPS();
}

bool SequenceWorldLink::FindSprite(int32_t p_sprite, SpriteView* out_view) {
  const sprite::CSprite* found = sprite::FindSpriteByIndex(p_sprite);
  if (found == nullptr) return false;
  *out_view = {found->x_origin, found->y_origin, found->frame_count, found->sequence};
  return true;
}

int32_t SequenceWorldLink::CreateInstance(int32_t p_object, int32_t p_layer_id,
                                          sequence::CSequenceInstance* p_creator) {
  return world::CreateSequenceTrackInstance(p_object, p_layer_id, p_creator);
}

script::VVObjectBase* SequenceWorldLink::LiveInstance(int32_t p_id) {
  return Live(p_id);
}

script::VVObjectBase* SequenceWorldLink::FindInstance(int32_t p_id) {
  return world::FindInstanceById(p_id);
}

void SequenceWorldLink::SetInSequence(int32_t p_id, bool p_on, sequence::CSequenceInstance* p_owner) {
  world::CInstance* instance = Live(p_id);
  if (instance == nullptr) return;
  if (p_on) {
    instance->flags |= kInSequence;
    instance->sequence_instance = p_owner;
    script::GCWriteBarrier(instance, p_owner);
  } else {
    instance->flags &= ~kInSequence;
    instance->sequence_instance = nullptr;
  }
}

void SequenceWorldLink::ReleaseInstance(int32_t p_id, bool p_destroy) {
  world::ReleaseSequenceTrackInstance(Live(p_id), p_destroy);
}

int32_t SequenceWorldLink::CreateEmitter() {
  return audio::Audio_EmitterCreate();
}

bool SequenceWorldLink::EmitterExists(int32_t p_emitter) {
  return p_emitter >= 0 && audio::Audio_EmitterExists(p_emitter);
}

void SequenceWorldLink::FreeEmitter(int32_t p_emitter) {
  audio::Audio_EmitterFree(p_emitter);
}

void SequenceWorldLink::StopSound(int32_t p_sound) {
  if (p_sound >= 0) audio::Audio_SoundStop(p_sound);
}

void SequenceWorldLink::PauseSound(int32_t p_sound) {
  if (p_sound >= 0) audio::Audio_SoundPause(p_sound);
}

void SequenceWorldLink::ResumeSound(int32_t p_sound) {
  if (p_sound >= 0) audio::Audio_SoundResume(p_sound);
}

bool SequenceWorldLink::IsSoundPaused(int32_t p_sound) {
  return p_sound >= 0 && audio::Audio_SoundIsPaused(p_sound);
}

void SequenceWorldLink::DestroyParticleSystem(int32_t p_system) {
  layer::ParticleSystemDestroy(p_system);
}

void SequenceWorldLink::BroadcastToInstances() {
  world::BroadcastMessageEvent();
}

int32_t SequenceWorldLink::CreateBroadcastMap(const char* p_event_type, int32_t p_element_id,
                                              const char* p_message) {
  const char* const keys[] = {"event_type", "element_id", "message"};
  const double reals[] = {0, double(p_element_id), 0};
  const char* const texts[] = {p_event_type, nullptr, p_message};
  return data::CreateDsMapFromPairs(3, keys, reals, texts);
}

void SequenceWorldLink::DestroyBroadcastMap(int32_t p_map) {
  data::DsMapDestroyIfExists(p_map);
}

void SequenceWorldLink::SetEventData(int32_t p_value) {
  input::SetCurrentEventData(p_value);
}

int32_t SequenceWorldLink::EventData() {
  return input::CurrentEventData();
}

int32_t SequenceWorldLink::AsyncLoad() {
  return data::Ds().async_load_map;
}

void StartSequences() {
  detail::StartupState& startup = Runner::State().startup;
  startup.sequences.emplace();
  sequence::SetSequenceWorld(&startup.sequence_world);
}

void ShutdownSequences() {
  detail::StartupState& startup = Runner::State().startup;
  if (!startup.sequences) return;
  sequence::Sequences().Clear();
  sequence::Curves().Clear();
  sequence::SetSequenceWorld(nullptr);
}

}  // namespace app
