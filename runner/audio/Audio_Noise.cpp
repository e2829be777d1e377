// Sound instances: the play request and its validation, the set-up of a voice and its source,
// the effective gain and pitch, and loop points of a live instance.
#include "runner/audio/Audio_Noise.h"

#include <algorithm>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

constexpr const char kNoiseModule[] = "VVAL/src/Audio_Noise";

// The result is dropped, so a failing device call is reported but does not stop the caller:
// ConfigureSource goes on to the next parameter. p_line comes from __LINE__ at the call. In
// ApplyLoopChange that line is shared by all the loop setters, so only p_step and p_operation tell
// them apart there.
void CheckNoise(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kNoiseModule, p_operation, p_line);
}

// A loop change: a decoded voice's goes to its decoding task, another's to its source.
void ApplyLoopChange(const AudioNoise& p_voice, DecoderMessageKind p_kind, SourceParam p_param,
                     double p_value, const char* p_step, const char* p_operation) {
  // A decoded voice returns here even without an engine. The change is then held only in the
  // voice's own field, which the setters write before they call this.
  if (p_voice.decoded != 0) {
    if (AudioEngineState* engine = AudioEngineState::Get())
      engine->PostMessage(p_voice.noise_id, {p_kind, p_value});
    return;
  }
  // The loop flag is an integer parameter while the loop points are seconds in double. Both arrive
  // as p_value, so the flag is turned back into 0 or 1 here.
  if (p_param == SourceParam::Looping)
    vvalSourcei(p_voice.source_id, p_param, p_value != 0.0 ? 1 : 0);
  else
    vvalSourced(p_voice.source_id, p_param, p_value);
  CheckNoise(p_step, p_operation, __LINE__);
}

}  // namespace

// ---- Play requests -----------------------------------------------------------------------------

void NoisePlayParams::Init(int32_t p_sound_id, float p_priority, bool p_loop) {
  // x, y and z are not reset. A plain request does not read them, because ConfigureSource places
  // it at the origin.
  mode = PlayMode::Plain;
  falloff_reference = 0.0f;
  falloff_maximum = 1.0f;
  falloff_factor = 1.0f;
  SetSound(p_sound_id, -1, p_priority, p_loop);
}

void NoisePlayParams::InitFromSoundPlayParams(const SoundPlayParams& p_params) {
  mode = static_cast<PlayMode>(p_params.mode);
  // SetSound has to come before the assignments below: it resets gain, start offset, pitch and
  // listener mask to defaults, and would wipe the caller's values if it ran later.
  SetSound(p_params.sound, p_params.emitter, float(p_params.priority), p_params.loop);
  gain = float(p_params.gain);
  start_offset = float(p_params.offset);
  pitch = float(p_params.pitch);
  // Replaces the mask SetSound has just taken from the emitter, so the caller's mask wins over the
  // emitter's.
  listener_mask = p_params.listener_mask;
  x = p_params.x;
  y = p_params.y;
  z = p_params.z;
  falloff_reference = p_params.falloff_reference;
  falloff_maximum = p_params.falloff_maximum;
  falloff_factor = p_params.falloff_factor;
}

void NoisePlayParams::SetSound(int32_t p_sound_id, int32_t p_emitter_id, float p_priority, bool p_loop) {
  sound = Audio_GetSound(p_sound_id);
  sound_id = p_sound_id;
  emitter_id = p_emitter_id;
  // A negative id or one past the end gives a null emitter instead of an invalid index. That is no
  // error yet: Validate rejects it only in Emitter mode.
  emitter = p_emitter_id >= 0 && size_t(p_emitter_id) < Sounds().emitters.size()
                ? Sounds().emitters[size_t(p_emitter_id)].get()
                : nullptr;
  priority = p_priority;
  loop = p_loop;
  gain = 1.0f;
  // -1 means that no offset was given, and GetStartOffset then falls back to the sound's own start
  // position.
  start_offset = -1.0f;
  pitch = 1.0f;
  listener_mask = emitter != nullptr ? emitter->listener_mask : 1;
}

bool NoisePlayParams::Validate() const {
  // This test comes first because the checks below read the sound's group and name through the
  // pointer.
  if (sound == nullptr) return true;
  if (!Sounds().groups.IsLoaded(sound->group_id)) {
    Log(LogLevel::Error, "Error: Audio group for %s (%d) is not loaded\n", sound->name.c_str(),
        sound->group_id);
    return true;
  }
  // The null test has to precede the check of the active flag, which dereferences the emitter.
  if (mode == PlayMode::Emitter && emitter == nullptr) {
    Log(LogLevel::Error, "Error: No emitter found for index %d\n", emitter_id);
    return true;
  }
  if (mode == PlayMode::Emitter && emitter->active == 0) {
    Log(LogLevel::Error, "Error: Emitter %d is inactive\n", emitter_id);
    return true;
  }
  return false;
}

// ---- Instances ---------------------------------------------------------------------------------

AudioNoise::AudioNoise(int32_t p_voice_index) : voice_index(p_voice_index) {
  gain.Init(1.0f);
  listener_mask = Library().listener_mask;
  source_id = Audio_VoiceSource(p_voice_index);
}

AudioNoise::~AudioNoise() {
  // The body of a destructor runs before the members are destroyed, so the gain still exists while
  // its fade is being removed.
  RemoveNoiseFromGainFades(*this);
}

SoundAsset* AudioNoise::Sound() const {
  return Audio_GetSound(sound_id);
}

// The request must have passed Validate: the sound is dereferenced without a test, and so is the
// emitter in Emitter mode.
void AudioNoise::Init(const NoisePlayParams& p_params) {
  stopping = 0;
  noise_id = NextInstanceHandle();
  sound_id = p_params.sound_id;
  priority = p_params.priority;
  // A queue sound never starts as looping, even when the request asks for it.
  loop = p_params.loop && !p_params.sound->IsQueue() ? 1 : 0;
  gain.Init(p_params.gain);
  start_offset = p_params.start_offset;
  pitch = p_params.pitch;
  listener_mask = p_params.listener_mask;
  emitter = p_params.emitter;
  loop_start = p_params.sound->loop_start;
  loop_end = p_params.sound->loop_end;
  // Only Emitter mode joins the emitter's list, through which Audio_TickPlayback moves the source
  // each frame. The pointer stored above is kept in every mode and also feeds the gain, pitch and
  // bus.
  if (p_params.mode == PlayMode::Emitter) p_params.emitter->AttachNoise(this);
  // Comes last because ConfigureSource reads the fields set above, both directly and through
  // GetGain, GetPitch, GetStartOffset and GetBus.
  ConfigureSource(p_params);
}

void AudioNoise::ConfigureSource(const NoisePlayParams& p_params) {
  const uint32_t source = source_id;
  const SoundAsset& sound = *p_params.sound;
  int32_t notifications = 0;
  // A streamed sound gets no buffer and no looping on its source, whatever the loop field says.
  // Its start offset and loop points are not passed to the source either.
  if (sound.IsStreamed()) {
    vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Streaming));
    CheckNoise("Setting source type", "ConfigureSource", __LINE__);
    vvalSourcei(source, SourceParam::Looping, 0);
    CheckNoise("Setting source loop state", "ConfigureSource", __LINE__);
    vvalSourcei(source, SourceParam::Buffer, 0);
    CheckNoise("Setting source buffer", "ConfigureSource", __LINE__);
  } else if (sound.IsQueue()) {
    vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Streaming));
    CheckNoise("Setting source type", "ConfigureSource", __LINE__);
    // Queues are the one kind that wants buffer notifications. The call after the branches sends
    // the value for all kinds, so a voice that played a queue before has them switched off again
    // for its next sound.
    notifications = 1;
  } else {
    // A static sound has its whole data in one buffer, so the source itself is given the start
    // offset, the loop flag and both loop points.
    vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Static));
    CheckNoise("Setting source type", "ConfigureSource", __LINE__);
    vvalSourcei(source, SourceParam::Buffer, sound.buffer_id);
    CheckNoise("Setting source buffer", "ConfigureSource", __LINE__);
    vvalSourcef(source, SourceParam::SecOffset, GetStartOffset());
    CheckNoise("Setting source offset", "ConfigureSource", __LINE__);
    vvalSourcei(source, SourceParam::Looping, loop);
    CheckNoise("Setting source loop state", "ConfigureSource", __LINE__);
    vvalSourced(source, SourceParam::LoopStart, loop_start);
    CheckNoise("Setting source loop start", "ConfigureSource", __LINE__);
    vvalSourced(source, SourceParam::LoopEnd, loop_end);
    CheckNoise("Setting source loop end", "ConfigureSource", __LINE__);
  }
  vvalSourcei(source, SourceParam::BufferNotifications, notifications);
  CheckNoise("Setting buffer notifications", "ConfigureSource", __LINE__);
  // Audio_TickPlayback sends the gain again each frame. Setting it here as well covers blocks
  // mixed before the next tick.
  vvalSourcef(source, SourceParam::Gain, GetGain());
  CheckNoise("Setting source gain", "ConfigureSource", __LINE__);
  vvalSourcef(source, SourceParam::Pitch, GetPitch());
  CheckNoise("Setting source pitch", "ConfigureSource", __LINE__);
  vvalSourcep(source, SourceParam::Bus, GetBus());
  CheckNoise("Setting source bus", "ConfigureSource", __LINE__);
  SetContextListenerMask(listener_mask);

  // A plain sound sits at offset zero from the listener, so it stays there when the listener
  // moves. Position and velocity are written even though they are zero, because the voice keeps
  // its source between sounds and the last one may have left other values.
  if (p_params.mode == PlayMode::Plain) {
    vvalSourcef(source, SourceParam::MaxDistance, kPlainMaxDistance);
    CheckNoise("Setting source max distance", "ConfigureSource", __LINE__);
    vvalSourcei(source, SourceParam::Relative, 1);
    CheckNoise("Setting source relativity", "ConfigureSource", __LINE__);
    vvalSource3f(source, SourceParam::Position, 0.0f, 0.0f, 0.0f);
    CheckNoise("Setting source position", "ConfigureSource", __LINE__);
    vvalSource3f(source, SourceParam::Velocity, 0.0f, 0.0f, 0.0f);
    CheckNoise("Setting source velocity", "ConfigureSource", __LINE__);
    return;
  }
  // In Emitter mode the falloff and position come from the emitter and those in the request are
  // ignored. The conditionals evaluate only the chosen side, so the emitter pointer may be null in
  // the other mode.
  const bool on_emitter = p_params.mode == PlayMode::Emitter;
  const AudioEmitter* at = p_params.emitter;
  const float maximum = on_emitter ? at->falloff_maximum : p_params.falloff_maximum;
  const float reference = on_emitter ? at->falloff_reference : p_params.falloff_reference;
  const float factor = on_emitter ? at->falloff_factor : p_params.falloff_factor;
  const float position[3] = {on_emitter ? at->position[0] : p_params.x,
                             on_emitter ? at->position[1] : p_params.y,
                             on_emitter ? at->position[2] : p_params.z};
  vvalSourcef(source, SourceParam::MaxDistance, maximum);
  CheckNoise("Setting source max distance", "ConfigureSource", __LINE__);
  vvalSourcei(source, SourceParam::Relative, 0);
  CheckNoise("Setting source relativity", "ConfigureSource", __LINE__);
  vvalSource3f(source, SourceParam::Position, position[0], position[1], position[2]);
  CheckNoise("Setting source position", "ConfigureSource", __LINE__);
  // A request carries a position but no velocity, so without an emitter the velocity is cleared of
  // whatever the source had before.
  if (on_emitter)
    vvalSource3f(source, SourceParam::Velocity, at->velocity[0], at->velocity[1], at->velocity[2]);
  else
    vvalSource3f(source, SourceParam::Velocity, 0.0f, 0.0f, 0.0f);
  CheckNoise("Setting source velocity", "ConfigureSource", __LINE__);
  vvalSourcef(source, SourceParam::ReferenceDistance, reference);
  CheckNoise("Setting source reference distance", "ConfigureSource", __LINE__);
  vvalSourcef(source, SourceParam::RolloffFactor, factor);
  CheckNoise("Setting source rolloff factor", "ConfigureSource", __LINE__);
  vvalSourcei(source, SourceParam::DistanceModel, int32_t(GetSourceDistanceModel()));
  CheckNoise("Setting source distance model", "ConfigureSource", __LINE__);
}

// Nothing is cached: the fades and group gain are read at each call, so a change is heard from the
// next tick. For example 0.5 for the instance, 0.8 for the sound, 0.5 for the group and 2 for the
// emitter give 0.4. When the sound is gone, its gain and its group's both drop out of the product.
float AudioNoise::GetGain() const {
  const SoundAsset* sound = Sound();
  float result = gain.GetValue();
  if (sound != nullptr) result *= sound->gain.GetValue() * Audio_GroupGain(sound->group_id);
  if (emitter != nullptr) result *= emitter->gain;
  return result;
}

// With a sound pitch of 2, an instance pitch of 1.5 and an emitter pitch of 2 the product is 6: a
// decoded voice gets 4, another keeps 6.
float AudioNoise::GetPitch() const {
  const SoundAsset* sound = Sound();
  const float product =
      (sound != nullptr ? sound->pitch : 1.0f) * pitch * (emitter != nullptr ? emitter->pitch : 1.0f);
  const float limit = decoded != 0 ? kMaxDecodedPitch : kMaxPitch;
  const float result = std::min(std::max(product, kMinPitch), limit);
  // The exact comparison works because min and max return one of their arguments unchanged, so the
  // two differ only when a limit was applied.
  if (result != product) {
    Log(LogLevel::Warning, "Warning: Source pitch was clipped to %f\n", double(result));
    // The note is for the upper limit only; a decoded voice raised to the minimum pitch gets just
    // the warning.
    if (decoded != 0 && result == kMaxDecodedPitch)
      Log(LogLevel::Note, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
  }
  return result;
}

float AudioNoise::GetStartOffset() const {
  // Only exactly -1 counts as unset. An offset of 0 is a real value and starts at the beginning,
  // even if the sound has another start position.
  if (start_offset != -1.0f) return start_offset;
  const SoundAsset* sound = Sound();
  return sound != nullptr ? sound->start_position : 0.0f;
}

AudioBus* AudioNoise::GetBus() const {
  // The emitter's bus goes before the main bus. The result is null when there is neither an
  // emitter nor a bus manager.
  if (emitter != nullptr) return emitter->GetBus();
  AudioBusManager* manager = AudioBusManager::Get();
  return manager != nullptr ? &manager->GetMainBus() : nullptr;
}

double AudioNoise::GetEffectiveLoopEnd() const {
  if (!IsLive()) return 0.0;
  // A stored loop end of 0 stands for the end of the sound, so the duration is used in its place.
  if (loop_end > 0.0) return loop_end;
  const SoundAsset* sound = Sound();
  return sound != nullptr ? sound->info.duration : 0.0;
}

// ---- Loop points of a live instance ------------------------------------------------------------

void AudioNoise::SetLoopStart(double p_seconds) {
  if (!IsLive()) return;
  double value = p_seconds;
  if (p_seconds < 0.0) {
    value = 0.0;
    Log(LogLevel::Warning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0,
        p_seconds);
  } else {
    // The limit is the effective end, not the raw field, since a raw 0 would clip every start to
    // 0. In a 10 second sound with loop end 0, a start of 12 becomes 10; with loop end 4, a start
    // of 5 becomes 4. If the sound is gone the limit is 0.
    const double end = GetEffectiveLoopEnd();
    value = std::min(p_seconds, end);
    if (value != p_seconds)
      Log(LogLevel::Warning,
          "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
          p_seconds, value, end);
  }
  // The field is stored before the change is passed on, so GetLoopStart returns the new value at
  // once, even when a decoding task has yet to take the message.
  loop_start = value;
  ApplyLoopChange(*this, DecoderMessageKind::LoopStart, SourceParam::LoopStart, value,
                  "Setting source loop start", "SetLoopStart");
}

void AudioNoise::SetLoopEnd(double p_seconds) {
  if (!IsLive()) return;
  // Zero must get past the loop start check, as it means the end of the sound. With a loop start
  // of 3 in a 10 second sound, 0 is stored as 0, 2 becomes 3, -1 becomes 0 and 12 becomes 10.
  const double lower = p_seconds <= 0.0 ? 0.0 : loop_start;
  double value = p_seconds;
  if (p_seconds < lower) {
    value = lower;
    Log(LogLevel::Warning,
        "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", p_seconds,
        value, lower);
  } else {
    const SoundAsset* sound = Sound();
    const double length = sound != nullptr ? sound->info.duration : 0.0;
    value = std::min(p_seconds, length);
    if (value != p_seconds)
      Log(LogLevel::Warning,
          "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", p_seconds,
          value);
  }
  loop_end = value;
  ApplyLoopChange(*this, DecoderMessageKind::LoopEnd, SourceParam::LoopEnd, value, "Setting source loop end",
                  "SetLoopEnd");
}

void AudioNoise::SetLoopState(bool p_loop) {
  if (!IsLive()) return;
  loop = p_loop ? 1 : 0;
  ApplyLoopChange(*this, DecoderMessageKind::Loop, SourceParam::Looping, loop, "Setting source loop state",
                  "SetLoopState");
}

void RemoveNoiseFromGainFades(AudioNoise& r_noise) {
  // The fade is identified by the address of the gain, so the instance must not have moved since
  // the fade began.
  RemoveRunningFade(&r_noise.gain);
}

}  // namespace audio
