// Gain, pitch, listener mask and playback position of sounds and instances.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// A setter stores its value in the sound or the voice first and then sends the result to the
// device source, so the library's copy and the source agree. The kind of id decides the route: an
// instance handle leads to one voice, a sound id to the asset and, for gain and pitch, on to the
// voices of that sound. A gain change with a duration is only started here, and the tick carries
// it on. Refusals return as result codes; a device error is checked after its call but does not
// change the result.
constexpr const char kVoiceSettingsModule[] = "VVAL/src/Audio_Main";
constexpr const char kSettingsNoAsset[] = "Index did not map to an existing audio asset\n";
constexpr const char kSettingsInstanceNoAsset[] = "Sound instance did not map to a valid audio asset\n";

void CheckVoiceSettings(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kVoiceSettingsModule, p_operation, p_line);
}

// The fade clock: the tick's time, on which the tick steps the running fades.
int64_t FadeNow() {
  return Library().tick_time.load();
}

// Checks IsLive() itself, so the loop over a sound's voices can filter by sound id alone. It sends
// GetGain(), not the number the caller has just stored.
void ApplyGain(const AudioNoise& p_voice) {
  if (!p_voice.IsLive()) return;
  vvalSourcef(p_voice.source_id, SourceParam::Gain, p_voice.GetGain());
  CheckVoiceSettings("Setting source gain", "VVAL_AudioSetGain", __LINE__);
}

// Unlike ApplyGain this has no check of its own: the caller must pass an active voice that is not
// stopping. An instance lookup ensures that, and the loop over a sound's voices tests it.
void ApplyPitch(const AudioNoise& p_voice) {
  vvalSourcef(p_voice.source_id, SourceParam::Pitch, p_voice.GetPitch());
  CheckVoiceSettings("Setting source pitch", "VVAL_AudioSetPitch", __LINE__);
}

// A sound id's sound (code 5) or an instance's live voice (code 6).
template <typename OnSound, typename OnVoice>
AudioResult WithSoundOrVoice(int32_t p_id, OnSound p_on_sound, OnVoice p_on_voice) {
  // One callback runs at most, and none when the lookup fails. The lookup skips stopping voices,
  // so an instance that is fading out gets code 6 although it can still be heard.
  if (IsInstanceHandle(p_id)) {
    AudioNoise* voice = Audio_GetNoiseFromId(p_id);
    if (voice == nullptr) return ReportNoSuchInstance();
    return p_on_voice(*voice);
  }
  SoundAsset* sound = Audio_GetSound(p_id);
  if (sound == nullptr) return ReportNoSuchHandle(kSettingsNoAsset);
  return p_on_sound(*sound);
}

}  // namespace

AudioResult VVAL_AudioSetGain(int32_t p_id, float p_gain, int32_t p_milliseconds) {
  const float gain = std::fmax(p_gain, 0.0f);  // NaN counts as 0
  return WithSoundOrVoice(
      p_id,
      [&](SoundAsset& sound) {
        // Any duration but 0 starts a fade and returns without touching the device; the gain then
        // moves as the tick steps it.
        if (p_milliseconds != 0) {
          sound.gain.Start(gain, p_milliseconds, FadeNow());
          return AudioResult::Ok;
        }
        // The sound takes the new gain before the loop, so each voice's GetGain() is read after
        // the change.
        sound.gain.Init(gain);
        for (const auto& voice : Sounds().voices)
          if (voice->sound_id == p_id) ApplyGain(*voice);
        return AudioResult::Ok;
      },
      [&](AudioNoise& voice) {
        if (p_milliseconds != 0) {
          voice.gain.Start(gain, p_milliseconds, FadeNow());
          return AudioResult::Ok;
        }
        voice.gain.Init(gain);
        ApplyGain(voice);
        return AudioResult::Ok;
      });
}

AudioResult VVAL_AudioGetGain(int32_t p_id, float* out_gain) {
  if (out_gain == nullptr) return ReportNullParameter();
  // Returns the gain held by the sound or the voice alone, not the GetGain() result that goes to
  // the source.
  return WithSoundOrVoice(
      p_id,
      [&](SoundAsset& sound) {
        *out_gain = sound.gain.GetValue();
        return AudioResult::Ok;
      },
      [&](AudioNoise& voice) {
        *out_gain = voice.gain.GetValue();
        return AudioResult::Ok;
      });
}

AudioResult VVAL_AudioSetPitch(int32_t p_id, float p_pitch) {
  // Zero and negative pitches become the smallest normal float, about 1.18e-38, so the pitch sent
  // on stays above zero: -2 and 0 both end there, 0.5 stays 0.5.
  const float pitch = std::max(p_pitch, std::numeric_limits<float>::min());
  return WithSoundOrVoice(
      p_id,
      [&](SoundAsset& sound) {
        sound.pitch = pitch;
        for (const auto& voice : Sounds().voices)
          if (voice->sound_id == p_id && voice->active && voice->stopping == 0) ApplyPitch(*voice);
        return AudioResult::Ok;
      },
      [&](AudioNoise& voice) {
        voice.pitch = pitch;
        ApplyPitch(voice);
        return AudioResult::Ok;
      });
}

AudioResult VVAL_AudioGetPitch(int32_t p_id, float* out_pitch) {
  if (out_pitch == nullptr) return ReportNullParameter();
  return WithSoundOrVoice(
      p_id,
      [&](SoundAsset& sound) {
        *out_pitch = sound.pitch;
        return AudioResult::Ok;
      },
      [&](AudioNoise& voice) {
        *out_pitch = voice.pitch;
        return AudioResult::Ok;
      });
}

AudioResult VVAL_AudioSetListenerMask(int32_t p_handle, uint32_t p_mask) {
  // Only an instance has a mask to set: a sound id gets the same code 6 as a handle whose voice is
  // gone.
  AudioNoise* voice = IsInstanceHandle(p_handle) ? Audio_GetNoiseFromId(p_handle) : nullptr;
  if (voice == nullptr) return ReportNoSuchInstance();
  voice->listener_mask = p_mask;
  vvalSourceSetListenerMask(voice->source_id, voice->GetListenerMask());
  CheckVoiceSettings("Setting source listener mask", "VVAL_AudioSetListenerMask", __LINE__);
  return AudioResult::Ok;
}

AudioResult VVAL_AudioGetListenerMask(int32_t p_id, uint32_t* out_mask) {
  if (out_mask == nullptr) return ReportNullParameter();
  // For a sound id this returns Ok and leaves *out_mask as the caller had it.
  return WithSoundOrVoice(
      p_id, [](SoundAsset&) { return AudioResult::Ok; },
      [&](AudioNoise& voice) {
        *out_mask = voice.GetListenerMask();
        return AudioResult::Ok;
      });
}

AudioResult VVAL_AudioGetPlaybackPosition(int32_t p_id, float* out_seconds) {
  if (out_seconds == nullptr) return ReportNullParameter();
  AudioNoise* voice = nullptr;
  if (IsInstanceHandle(p_id)) {
    voice = Audio_GetNoiseFromId(p_id);
  } else if (Audio_IsQueueId(p_id)) {
    // A queue has no start position to report, so its id leads to its voice. A negative id that is
    // neither a handle nor a queue finds no voice and gets code 6.
    voice = Audio_GetNoiseForAsset(p_id);
  } else if (p_id >= 0) {
    SoundAsset* sound = Audio_GetSound(p_id);
    if (sound == nullptr) return ReportNoSuchHandle(kSettingsNoAsset);
    *out_seconds = sound->start_position;
    return AudioResult::Ok;
  }
  if (voice == nullptr) return ReportNoSuchInstance();
  SoundAsset* sound = voice->Sound();
  if (sound == nullptr) return ReportAudioError(AudioResult::Failed, kSettingsInstanceNoAsset);
  int32_t state = 0;
  vvalGetSourcei(voice->source_id, SourceParam::State, &state);
  CheckVoiceSettings("Getting source state", "VVAL_AudioGetPlaybackPosition", __LINE__);
  // A waiting source has had no data yet, so the answer is where it will begin: the voice's own
  // offset, or the sound's start position when that offset is -1. With a sound start of 2.0, an
  // offset of -1 gives 2.0 and an offset of 5.0 gives 5.0.
  if (static_cast<SourceState>(state) == SourceState::Waiting) {
    *out_seconds = voice->start_offset != -1.0f ? voice->start_offset : sound->start_position;
    return AudioResult::Ok;
  }
  float offset = 0.0f;
  vvalGetSourcef(voice->source_id, SourceParam::SecOffset, &offset);
  CheckVoiceSettings("Getting source offset", "VVAL_AudioGetPlaybackPosition", __LINE__);
  *out_seconds = offset;
  return AudioResult::Ok;
}

AudioResult VVAL_AudioSetPlaybackPosition(int32_t p_id, float p_seconds) {
  const float position = std::max(p_seconds, 0.0f);
  if (!IsInstanceHandle(p_id)) {
    if (Audio_IsQueueId(p_id)) return ReportNoSuchHandle("Audio queues do not support seek operations\n");
    SoundAsset* sound = Audio_GetSound(p_id);
    if (sound == nullptr) return ReportNoSuchHandle(kSettingsNoAsset);
    // The position must lie strictly before the end: with a duration of 10, 9.9 passes and 10 is
    // refused. The negated comparison also refuses NaN on either side.
    if (!(sound->info.duration > double(position)))
      return ReportAudioError(AudioResult::OutOfRange,
                              "Audio playback position cannot be greater than its duration\n");
    // No voice is moved here; streamed plays pass this value to their decoding task.
    sound->start_position = position;
    return AudioResult::Ok;
  }
  AudioNoise* voice = Audio_GetNoiseFromId(p_id);
  if (voice == nullptr) return ReportNoSuchInstance();
  // Stored before the seek, so a position query made while the source is still waiting already
  // returns the new place.
  voice->start_offset = position;
  SoundAsset* sound = voice->Sound();
  if (sound != nullptr && sound->IsStreamed()) {
    // The queued buffers hold audio from the old position. They are dropped before the decoder is
    // told to move, since flushing afterwards could throw away data from the new position.
    vvalSourceFlush(voice->source_id);
    CheckVoiceSettings("Invalidating source buffers", "VVAL_AudioSetPlaybackPosition", __LINE__);
    if (AudioEngineState* engine = AudioEngineState::Get())
      engine->PostMessage(voice->noise_id, {DecoderMessageKind::Position, double(position)});
    return AudioResult::Ok;
  }
  vvalSourcef(voice->source_id, SourceParam::SecOffset, position);
  CheckVoiceSettings("Setting source offset", "VVAL_AudioSetPlaybackPosition", __LINE__);
  return AudioResult::Ok;
}

}  // namespace audio
