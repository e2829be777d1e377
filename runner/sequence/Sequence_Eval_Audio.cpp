// Audio tracks and their audio-effect sub-tracks: the sound of the current keyframe on its
// emitter, which follows the track; the bus whose eight slots take the tracks' effects; and the
// parameters the effect tracks animate.
#include <algorithm>
#include <cmath>

#include "runner/sequence/Sequence_Eval_Kinds.h"

namespace sequence {

namespace {

constexpr int32_t kBusSlots = 8;
constexpr int32_t kLastSlot = kBusSlots - 1;
constexpr int32_t kAudioEffectKindFirst = 35;
// The audio engine's effect type of each effect kind from 35 on.
constexpr int32_t kEffectTypeOfKind[] = {
    0,   // 35 bit crusher
    11,  // 36 compressor
    1,   // 37 delay
    2,   // 38 gain
    8,   // 39 high shelf
    3,   // 40 high-pass
    9,   // 41 low shelf
    4,   // 42 low-pass
    7,   // 43 peak EQ
    5,   // 44 reverb
    6,   // 45 tremolo
};
static_assert(std::size(kEffectTypeOfKind) == size_t(ParamKind::AudioEffectLast) - kAudioEffectKindFirst + 1);

bool IsBusKind(const CSequenceBaseTrack* p_track) {
  return ParamKind(p_track->subType) == ParamKind::AudioBus;
}

// The track's bus, made on first need.
script::VVObjectBase* BusOf(CSequenceBaseTrack* p_track) {
  if (p_track->bus == nullptr) {
    p_track->bus = SequenceWorld().CreateBus();
    if (p_track->bus != nullptr) script::GCWriteBarrier(p_track, p_track->bus);
  }
  return p_track->bus;
}

// Every parameter of p_owner set to the channel of the same number of p_sub (those without a
// channel keep their value).
void ApplyParameters(ISequenceWorld& r_world, script::VVObjectBase* p_owner, CSequenceBaseTrack* p_sub,
                     float p_head, float p_length) {
  const int32_t count = r_world.ParameterCount(p_owner);
  for (int32_t j = 0; j < count; ++j) {
    auto value = float(r_world.Parameter(p_owner, j));
    (void)GetLinkedParameterValue(p_sub, j, p_head, p_length, &value);
    r_world.SetParameter(p_owner, j, value);
  }
}

void StopEntrySound(ISequenceWorld& r_world, AudioEntry& r_entry, CSequenceBaseTrack* p_track) {
  r_world.StopSound(r_entry.sound);
  r_entry.sound = -1;
  if (p_track->bus != nullptr) r_world.ClearBusEmitters(p_track->bus);
}

// The bus's slots from the top take the effects of the track's effect sub-tracks in list order;
// the slots below them are emptied, and the emitter feeds the bus.
void AssignEffectSlots(ISequenceWorld& r_world, CSequenceBaseTrack* p_track, int32_t p_emitter) {
  int32_t slot = kLastSlot;
  for (CSequenceBaseTrack* sub = p_track->firstSubTrack; sub != nullptr; sub = sub->nextSibling) {
    if (sub->Type() != TrackType::AudioEffect || sub->effect == nullptr) continue;
    script::VVObjectBase* bus = BusOf(p_track);
    if (bus == nullptr) return;
    if (slot < 0) {
      script::ReportRuntimeError(
          "Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
          kBusSlots);
      break;
    }
    if (r_world.BusEffect(bus, slot) != sub->effect) r_world.SetBusEffect(bus, slot, sub->effect);
    --slot;
  }
  if (p_track->bus == nullptr) return;
  for (; slot >= 0; --slot)
    if (r_world.BusEffect(p_track->bus, slot) != nullptr) r_world.SetBusEffect(p_track->bus, slot, nullptr);
  if (r_world.EmitterBus(p_emitter) != p_track->bus) r_world.SetEmitterBus(p_emitter, p_track->bus);
}

// The offset a sound starts at: from the keyframe's start going forwards, from its end going
// backwards, in frames, then in seconds when the speed gives them.
double StartOffset(const EvalContext& p_context, const KeyframeBase& p_keyframe, int32_t p_direction) {
  const float head = p_context.head;
  const float frames = p_direction > 0 ? head - p_keyframe.frame
                                       : std::max(0.0f, p_keyframe.frame + p_keyframe.length - 1 - head);
  const float speed = p_context.instance->speedScale * p_context.sequence->playbackSpeed;
  return speed > 0 ? double(frames / speed) : double(frames);
}

}  // namespace

void EvaluateAudioTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                        const Matrix44& p_world) {
  p_node->emitterIndex = p_node->soundIndex = -1;
  IKeyframeStore* store = p_track->ResolveTrackKeyframeStore();
  if (store == nullptr) return;
  const CSequenceInstance& instance = *p_context.instance;
  const float x = p_world.m[12], y = p_world.m[13];
  const float gain = p_node->gain * instance.volume * p_context.sequence->volume;
  const bool silent = instance.finished || instance.paused || !p_track->IsVisible();
  const int32_t current = silent ? -1 : store->GetKeyframeIndexAt(p_context.head, p_context.sequence->length);
  const float falloff[3] = {p_node->falloffRef, p_node->falloffMax, p_node->falloffFactor};
  ISequenceWorld& world = SequenceWorld();
  SequenceAudioMap& sounds = p_context.instance->audio_map;
  for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
    const KeyframeBase* keyframe = store->At(i);
    EvalStackScope keyframe_scope(keyframe);
    for (uint32_t channel = 0; channel < keyframe->channels->Size(); ++channel) {
      const ChannelMap::Entry* key_entry = keyframe->channels->EntryAt(channel);
      const auto* key = key_entry != nullptr ? KeyAs<CAudioTrackKey>(key_entry->value) : nullptr;
      if (key == nullptr) continue;
      EvalStackScope key_scope(key);
      const int32_t slot = sounds.Find(SequenceEvalStackPath());
      if (slot < 0) continue;
      AudioEntry& entry = sounds.At(slot).value;
      if (i != current) {
        if (entry.sound != -1) StopEntrySound(world, entry, p_track);
        continue;
      }
      // The head turned since the sound started: it starts again from the other side.
      if (entry.sound != -1 && (float(entry.direction) * p_context.direction < 0 ||
                                (p_context.head - p_context.last_head) * float(entry.direction) < 0))
        StopEntrySound(world, entry, p_track);
      if (entry.sound == -1) {
        entry.direction = int32_t(std::trunc(p_context.direction));
        if (p_track->bus != nullptr) world.SetEmitterBus(entry.emitter, p_track->bus);
        const double offset = StartOffset(p_context, *keyframe, entry.direction);
        world.SetEmitterPosition(entry.emitter, x, y);
        entry.sound =
            world.PlaySoundOnEmitter(entry.emitter, key->soundIndex, key->playbackMode == 1, offset);
      }
      if (entry.sound != -1 && world.EmitterExists(entry.emitter)) {
        world.SteerEmitter(entry.emitter, gain, p_node->pitch, falloff, x, y);
        AssignEffectSlots(world, p_track, entry.emitter);
      }
      p_node->emitterIndex = entry.emitter;
      p_node->soundIndex = entry.sound;
    }
  }
}

void ApplyAudioEffectParameter(CSequenceBaseTrack* p_track, CSequenceBaseTrack* p_sub, float p_head,
                               float p_length) {
  ISequenceWorld& world = SequenceWorld();
  const int32_t kind = p_sub->subType;
  if (IsBusKind(p_sub)) {
    if (script::VVObjectBase* bus = BusOf(p_track)) ApplyParameters(world, bus, p_sub, p_head, p_length);
    return;
  }
  if (kind < kAudioEffectKindFirst || kind > int32_t(ParamKind::AudioEffectLast)) return;
  if (p_sub->effect == nullptr) {
    p_sub->effect = world.CreateEffect(kEffectTypeOfKind[kind - kAudioEffectKindFirst]);
    if (p_sub->effect == nullptr) return;
    script::GCWriteBarrier(p_sub, p_sub->effect);
    script::VVObjectBase* bus = BusOf(p_track);
    int32_t slot = kLastSlot;
    while (bus != nullptr && slot >= 0 && world.BusEffect(bus, slot) != nullptr) --slot;
    if (slot >= 0 && bus != nullptr) {
      world.SetBusEffect(bus, slot, p_sub->effect);
    } else if (bus != nullptr) {
      script::ReportRuntimeError(
          "Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
          kBusSlots);
    }
  }
  ApplyParameters(world, p_sub->effect, p_sub, p_head, p_length);
}

bool ReadAudioEffectChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position,
                            const std::vector<BakedPoint>& p_points, float* out_value) {
  if (p_points.empty()) return false;
  if (p_position > p_points.back().position) {
    *out_value = p_points.back().value;
    return true;
  }
  const auto count = int32_t(p_points.size());
  const int32_t mid = BakedPointAtOrBefore(p_points, p_position);
  // The parameter the channel drives: of the audio track's bus, or of the track's own effect. A
  // track whose effect was never made (or has fewer parameters) reads with a default of 0.
  AudioParameterRange range;
  script::VVObjectBase* owner =
      IsBusKind(p_track) ? (p_track->parent != nullptr ? p_track->parent->bus : nullptr) : p_track->effect;
  if (owner != nullptr) (void)SequenceWorld().ParameterRange(owner, p_channel, &range);
  const bool before = p_position < p_points.front().position;
  if (p_track->interpolation == 0 || mid + 1 == count) {
    *out_value = before ? float(range.default_value) : p_points[size_t(mid)].value;
    return true;
  }
  BakedPoint left = p_points[size_t(mid)];
  BakedPoint right = p_points[size_t(mid) + 1];
  if (before) {
    left = {0, float(range.default_value)};
    right = p_points.front();
  }
  // Parameter 0 switches, never blends.
  if (p_channel == 0 || !(right.position > left.position)) {
    *out_value = left.value;
    return true;
  }
  const float t = (p_position - left.position) / (right.position - left.position);
  float value = (1 - t) * left.value + t * right.value;
  if (range.integer) value = std::floor(value);
  *out_value = value;
  return true;
}

}  // namespace sequence
