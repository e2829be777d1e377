/*
 * Answers the sequence engine's questions and commands by looking up the world, sprite, audio and
 * particle state afresh at each call, so nothing found is kept between calls. Ids of instances to
 * be changed pass through Live, and buses and effects arrive as base pointers that BusOf and
 * EffectOf check before casting; a failed lookup ends as false, null, 0, -1 or no action. The free
 * functions at the end work on the runner's startup state: the sequences owner is made first, the
 * link is installed next, and shut-down empties the registries before it removes the link.
 */
#include "runner/app/App_Sequence.h"

#include <span>

#include "runner/app/App_State.h"
#include "runner/audio/Audio.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"

namespace app {

namespace {

// in_sequence: the instance is driven by a sequence instance now.
constexpr uint32_t kInSequence = world::kInstanceFromSequence;
// Held by an instance track: its sequence draws it while it is drawn by sequences.
constexpr uint32_t kHeldBySequence = world::kInstanceHeldBySequence;
// The flag an instance track shows and hides the instance of a keyframe by.
constexpr uint32_t kShown = world::kInstanceVisible;
// Also serves as the mask that keeps a blend to its low 24 bits: 0xFF102030 becomes 0x102030.
constexpr uint32_t kWhiteBlend = 0xFFFFFF;

// Gives null both for an unknown id and for an instance that is found but not live, so callers
// that change an instance need a single test.
world::CInstance* Live(int32_t p_id) {
  world::CInstance* instance = world::FindInstanceById(p_id);
  return instance != nullptr && instance->IsLive() ? instance : nullptr;
}

// The kind tag is compared before the static_cast, which checks nothing itself. Null and objects
// of another kind both give null.
audio::AudioBusStruct* BusOf(script::VVObjectBase* p_object) {
  return p_object != nullptr && p_object->m_kind == audio::kAudioBusKind
             ? static_cast<audio::AudioBusStruct*>(p_object)
             : nullptr;
}

// The counterpart of BusOf for effects. SetBusEffect relies on it to turn anything that is not an
// effect into null before it reaches the bus.
audio::AudioEffectStruct* EffectOf(script::VVObjectBase* p_object) {
  return p_object != nullptr && p_object->m_kind == audio::kAudioEffectKind
             ? static_cast<audio::AudioEffectStruct*>(p_object)
             : nullptr;
}

// The parameter descriptors of a bus or an effect; empty for anything else.
std::span<const audio::AudioParamDesc> ParameterDescs(script::VVObjectBase* p_owner) {
  // The descriptors of a bus come from one shared function, while an effect is asked for its own,
  // so two effects may differ in their number of parameters.
  if (BusOf(p_owner) != nullptr) return audio::GetBusParamDescs();
  if (const audio::AudioEffectStruct* effect = EffectOf(p_owner)) return effect->GetParamDescs();
  return {};
}

}  // namespace

bool SequenceWorldLink::HasRoom() {
  return world::CurrentRoom() != nullptr;
}

int32_t SequenceWorldLink::SequenceElementCount() {
  const world::CRoom* room = world::CurrentRoom();
  return room != nullptr ? int32_t(room->sequence_element_ids.size()) : 0;
}

// Valid indices run from 0 to SequenceElementCount() - 1: with three elements, 2 gives the last id
// and 3 gives -1. The room is read again here, so an index from an earlier count is checked
// against the list as it stands now.
int32_t SequenceWorldLink::SequenceElementIdAt(int32_t p_index) {
  const world::CRoom* room = world::CurrentRoom();
  if (room == nullptr || p_index < 0 || size_t(p_index) >= room->sequence_element_ids.size()) return -1;
  return room->sequence_element_ids[size_t(p_index)];
}

bool SequenceWorldLink::FindSequenceElement(int32_t p_id, sequence::SequenceElementView* out_view) {
  world::CLayer* layer = nullptr;
  // The lookup also reports the layer that holds the element, which the view is built from.
  world::CLayerElement* found = world::CRoom::FindElementById(world::CurrentRoom(), p_id, &layer);
  // The kind must be tested before the downcast below, since layers hold other kinds of element
  // too. On false, out_view is left as it was.
  if (found == nullptr || found->kind != world::LayerElementKind::kSequence) return false;
  *out_view = world::ViewOfSequenceElement(*static_cast<world::CSequenceElement*>(found), layer);
  return true;
}

// p_cached is only a hint, the element id an earlier search may have given. It is returned when
// that element still plays p_instance; otherwise each layer of the room is walked in list order
// and the first match wins. Without a match or a room the result is -1.
int32_t SequenceWorldLink::ElementIdOfInstance(int32_t p_instance, int32_t p_cached) {
  world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return -1;
  auto plays = [&](const world::CLayerElement* p_element) {
    // The short-circuit order matters: instance_index belongs to the sequence element type, so it
    // is read only once the pointer and the kind have been checked.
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

// Copies the four values the engine needs rather than handing out the sprite; their order must
// match the fields of SpriteView. out_view is untouched when the sprite is not found.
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

// Unlike LiveInstance, this also returns an instance that is no longer live, so a caller must not
// take a non-null result as leave to drive it.
script::VVObjectBase* SequenceWorldLink::FindInstance(int32_t p_id) {
  return world::FindInstanceById(p_id);
}

// Flag and owner change together, so an instance marked as driven has its sequence instance
// recorded. Turning it off clears kInSequence alone; the held and shown flags that
// HoldTrackInstance sets keep their values.
void SequenceWorldLink::SetInSequence(int32_t p_id, bool p_on, sequence::CSequenceInstance* p_owner) {
  world::CInstance* instance = Live(p_id);
  if (instance == nullptr) return;
  if (p_on) {
    instance->flags |= kInSequence;
    instance->sequence_instance = p_owner;
    // Tells the collector that the instance now refers to p_owner. The branch that stores null
    // adds no reference and so needs no barrier.
    script::GCWriteBarrier(instance, p_owner);
  } else {
    instance->flags &= ~kInSequence;
    instance->sequence_instance = nullptr;
  }
}

void SequenceWorldLink::ReleaseInstance(int32_t p_id, bool p_destroy) {
  world::ReleaseSequenceTrackInstance(Live(p_id), p_destroy);
}

// Claims the instance for a track, shows it only if its keyframe is the current one, and reports
// the flags as they are after these changes. False means there is no live instance, and out_view
// is then not written.
bool SequenceWorldLink::HoldTrackInstance(int32_t p_id, sequence::CSequenceInstance* p_owner, bool p_current,
                                          sequence::TrackInstanceView* out_view) {
  world::CInstance* instance = Live(p_id);
  if (instance == nullptr) return false;
  instance->flags |= kInSequence | kHeldBySequence;
  // A repeated call with the same owner skips both the store and its write barrier.
  if (instance->sequence_instance != p_owner) {
    instance->sequence_instance = p_owner;
    script::GCWriteBarrier(instance, p_owner);
  }
  // The flag is written both ways, so an instance whose keyframe stops being current is hidden by
  // the next call.
  if (p_current)
    instance->flags |= kShown;
  else
    instance->flags &= ~kShown;
  *out_view = {instance->flags, instance->sprite_index};
  return true;
}

// Each group of values has its own switch, and a group that is off leaves the instance's value
// alone. With only position and angle on, the instance moves and turns but keeps its scale,
// colour, speed and frame.
void SequenceWorldLink::DriveTrackInstance(int32_t p_id, const sequence::TrackInstanceDrive& p_drive) {
  world::CInstance* instance = Live(p_id);
  if (instance == nullptr) return;
  if (p_drive.position) instance->SetPosition(p_drive.x, p_drive.y);
  if (p_drive.angle) instance->SetImageAngle(p_drive.degrees);
  if (p_drive.scale) {
    instance->SetImageXScale(p_drive.xscale);
    instance->SetImageYScale(p_drive.yscale);
  }
  if (p_drive.colour) {
    instance->image_blend = p_drive.blend & kWhiteBlend;
    // Colour and alpha are written straight to their fields, so the draw flag is refreshed by hand
    // after each; the second refresh sees both new values.
    instance->UpdateSimpleDrawFlag();
    instance->image_alpha = p_drive.alpha;
    instance->UpdateSimpleDrawFlag();
  }
  if (p_drive.image_speed) instance->image_speed = p_drive.speed;
  if (p_drive.image_index) instance->image_index = p_drive.index;
}

int32_t SequenceWorldLink::CreateEmitter() {
  return audio::Audio_EmitterCreate();
}

// Negative ids are answered here without asking the audio engine, so -1 can stand for no emitter.
bool SequenceWorldLink::EmitterExists(int32_t p_emitter) {
  return p_emitter >= 0 && audio::Audio_EmitterExists(p_emitter);
}

void SequenceWorldLink::FreeEmitter(int32_t p_emitter) {
  audio::Audio_EmitterFree(p_emitter);
}

void SequenceWorldLink::DetachEmitterFromBus(int32_t p_emitter) {
  if (!EmitterExists(p_emitter)) return;
  const audio::AudioBusStruct* bus = audio::Audio_EmitterGetBus(p_emitter);
  // The clearing call takes the bus and not the emitter, so it acts on the bus as a whole. The
  // main bus is left out for that reason: other sounds may be using it.
  if (bus != nullptr && bus != audio::GetMainAudioBusStruct()) audio::Audio_BusClearEmitters(bus);
}

int32_t SequenceWorldLink::PlaySoundOnEmitter(int32_t p_emitter, int32_t p_sound, bool p_loop,
                                              double p_offset) {
  audio::SoundPlayParams request;
  request.mode = int32_t(audio::PlayMode::Emitter);
  request.emitter = p_emitter;
  request.sound = p_sound;
  // The sound itself plays at full gain; SteerEmitter sets the loudness on the emitter instead.
  // Request fields not set here keep their defaults.
  request.gain = 1.0;
  request.loop = p_loop;
  request.offset = p_offset;
  return audio::Audio_SoundPlay(request);
}

void SequenceWorldLink::SetEmitterPosition(int32_t p_emitter, float p_x, float p_y) {
  audio::Audio_EmitterSetPosition(p_emitter, p_x, p_y, 0);
}

void SequenceWorldLink::SteerEmitter(int32_t p_emitter, float p_gain, float p_pitch,
                                     const float (&p_falloff)[3], float p_x, float p_y) {
  audio::Audio_EmitterSetGain(p_emitter, p_gain);
  audio::Audio_EmitterSetPitch(p_emitter, p_pitch);
  audio::Audio_EmitterSetFalloff(p_emitter, p_falloff[0], p_falloff[1], p_falloff[2]);
  audio::Audio_EmitterSetPosition(p_emitter, p_x, p_y, 0);
}

// As in the pause and resume calls below, a negative handle is ignored, so a caller may pass one
// for a sound that never started.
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

script::VVObjectBase* SequenceWorldLink::CreateBus() {
  return audio::Audio_BusCreate();
}

script::VVObjectBase* SequenceWorldLink::CreateEffect(int32_t p_type) {
  return audio::Audio_EffectStructCreate(p_type, nullptr);
}

script::VVObjectBase* SequenceWorldLink::BusEffect(script::VVObjectBase* p_bus, int32_t p_slot) {
  const audio::AudioBusStruct* bus = BusOf(p_bus);
  return bus != nullptr ? bus->GetEffect(p_slot) : nullptr;
}

// A p_effect that is null or not an effect reaches the slot as null, while a p_bus that is not a
// bus makes the whole call do nothing.
void SequenceWorldLink::SetBusEffect(script::VVObjectBase* p_bus, int32_t p_slot,
                                     script::VVObjectBase* p_effect) {
  if (audio::AudioBusStruct* bus = BusOf(p_bus)) bus->SetEffect(p_slot, EffectOf(p_effect));
}

void SequenceWorldLink::ClearBusEmitters(script::VVObjectBase* p_bus) {
  if (const audio::AudioBusStruct* bus = BusOf(p_bus)) audio::Audio_BusClearEmitters(bus);
}

script::VVObjectBase* SequenceWorldLink::EmitterBus(int32_t p_emitter) {
  return audio::Audio_EmitterGetBus(p_emitter);
}

void SequenceWorldLink::SetEmitterBus(int32_t p_emitter, script::VVObjectBase* p_bus) {
  if (const audio::AudioBusStruct* bus = BusOf(p_bus)) audio::Audio_EmitterSetBus(p_emitter, bus);
}

int32_t SequenceWorldLink::ParameterCount(script::VVObjectBase* p_owner) {
  return int32_t(ParameterDescs(p_owner).size());
}

// Accepts the indices below ParameterCount for the same owner, as both read the same descriptors.
// out_range is written only on true.
bool SequenceWorldLink::ParameterRange(script::VVObjectBase* p_owner, int32_t p_index,
                                       sequence::AudioParameterRange* out_range) {
  const std::span<const audio::AudioParamDesc> descs = ParameterDescs(p_owner);
  if (p_index < 0 || size_t(p_index) >= descs.size()) return false;
  const audio::AudioParamDesc& desc = descs[size_t(p_index)];
  *out_range = {desc.minimum, desc.maximum, desc.default_value, desc.integer};
  return true;
}

// Reads the current value, not the default. A negative index, one past the end or an owner of
// another kind gives 0, which looks the same as a parameter set to 0; ParameterRange can tell them
// apart.
double SequenceWorldLink::Parameter(script::VVObjectBase* p_owner, int32_t p_index) {
  if (p_index < 0) return 0;
  if (const audio::AudioBusStruct* bus = BusOf(p_owner))
    return size_t(p_index) < bus->GetParamValues().size() ? bus->GetParamValues()[size_t(p_index)] : 0;
  if (const audio::AudioEffectStruct* effect = EffectOf(p_owner))
    return size_t(p_index) < effect->GetParamValues().size() ? effect->GetParamValues()[size_t(p_index)] : 0;
  return 0;
}

// An object has one kind, so at most one of the two branches acts. Index and value are handed on
// as given.
void SequenceWorldLink::SetParameter(script::VVObjectBase* p_owner, int32_t p_index, double p_value) {
  if (audio::AudioBusStruct* bus = BusOf(p_owner)) bus->SetParam(p_index, p_value);
  if (audio::AudioEffectStruct* effect = EffectOf(p_owner)) effect->SetParam(p_index, p_value);
}

int32_t SequenceWorldLink::CreateParticleSystem(int32_t p_asset) {
  const int32_t system = layer::ParticleSystemCreateFromAsset(p_asset, -1, true, nullptr);
  if (system < 0) return -1;
  // Automatic drawing and updating are switched off so that StepParticleSystem alone advances the
  // system; otherwise it would also move on by itself.
  layer::ParticleSystemSetAutomaticDraw(system, false);
  layer::ParticleSystemSetAutomaticUpdate(system, false);
  return system;
}

// The order matters: the matrix is set and the emitters are restarted before the update, so that
// this step already uses the new transform and the restarted emitters.
void SequenceWorldLink::StepParticleSystem(int32_t p_system, const sequence::Matrix44& p_transform,
                                           bool p_restart) {
  graphics::Matrix44 transform;
  transform.m = p_transform.m;
  layer::ParticleSystemSetMatrix(p_system, transform);
  if (p_restart) layer::ParticleSystemRestartEmitters(p_system);
  layer::ParticleSystemUpdate(p_system);
}

void SequenceWorldLink::DestroyParticleSystem(int32_t p_system) {
  layer::ParticleSystemDestroy(p_system);
}

void SequenceWorldLink::BroadcastToInstances() {
  world::BroadcastMessageEvent();
}

int32_t SequenceWorldLink::CreateBroadcastMap(const char* p_event_type, int32_t p_element_id,
                                              const char* p_message) {
  // The three arrays run in parallel and their length must match the count of 3 passed below.
  // Entry 1 has no text and carries its number instead: element 7 gives the key "element_id" with
  // 7.0.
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
  return data::AsyncLoadMap();
}

void StartSequences() {
  detail::StartupState& startup = Runner::State().startup;
  // Emplacing builds a new owner and destroys one that was already there. ShutdownSequences tests
  // this member to learn whether start-up got this far.
  startup.sequences.emplace();
}

void InstallSequenceWorld() {
  sequence::SequenceWorldService().Install(Runner::State().startup.sequence_world);
}

void ShutdownSequences() {
  detail::StartupState& startup = Runner::State().startup;
  // Without an owner there are no registries to empty, so a run that ended before StartSequences
  // passes through here unharmed.
  if (!startup.sequences) return;
  // The registries are emptied while the link is still installed, so anything their release asks
  // of the world can still be answered.
  sequence::Sequences().Clear();
  sequence::Curves().Clear();
  sequence::SequenceWorldService().Remove();
}

}  // namespace app
