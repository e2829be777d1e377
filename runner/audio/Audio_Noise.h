#pragma once
// Sound instances: one playing copy of a sound on one voice (a device source of the library),
// the library's play request with its validation, and the set-up of the voice's source from a
// request. The effective gain of an instance is the product of its own, its sound's, its
// emitter's and its audio group's gains; its effective pitch the product of its own, its
// sound's and its emitter's pitch, clamped to [1/256, 4] for decoded sounds and [1/256, 256]
// otherwise.
//
// Invariants:
// - A voice is free (neither active nor stopping), active, or active and stopping (fading out);
//   only a live voice (active, not stopping, with a source) takes loop changes.
// - A voice keeps its device source for its whole life: voice i plays source ids[i].
// - Loop changes of a decoded voice go to its decoding task as messages, never to its source.
//
// Threads: the main thread.

#include <cstdint>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Fade.h"

namespace audio {

class SoundAsset;

inline constexpr float kLowestPriority = -3.4028235e38f;
inline constexpr float kHighestPriority = 3.4028235e38f;
inline constexpr float kMinPitch = 0.00390625f;  // 1/256
inline constexpr float kMaxDecodedPitch = 4.0f;
inline constexpr float kMaxPitch = 256.0f;
inline constexpr float kPlainMaxDistance = 100000.0f;

// The library's play request.
struct NoisePlayParams {
  PlayMode mode = PlayMode::Plain;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float falloff_reference = 0.0f;
  float falloff_maximum = 1.0f;
  float falloff_factor = 1.0f;
  SoundAsset* sound = nullptr;
  int32_t sound_id = -1;
  AudioEmitter* emitter = nullptr;
  int32_t emitter_id = -1;
  float priority = 0.0f;
  bool loop = false;
  float gain = 1.0f;
  float start_offset = -1.0f;
  float pitch = 1.0f;
  uint32_t listener_mask = 1;

  void Init(int32_t p_sound_id, float p_priority, bool p_loop);
  void InitFromSoundPlayParams(const SoundPlayParams& p_params);
  void SetSound(int32_t p_sound_id, int32_t p_emitter_id, float p_priority, bool p_loop);
  // True when the request cannot be played (logged, except for a missing sound).
  [[nodiscard]] bool Validate() const;
  // Plays the request on a voice; the instance handle, or -1 when nothing plays.
  [[nodiscard]] int32_t Play() const;
};

class AudioNoise : public EmitterVoice {
 public:
  explicit AudioNoise(int32_t p_voice_index);
  ~AudioNoise();
  AudioNoise(const AudioNoise&) = delete;
  AudioNoise& operator=(const AudioNoise&) = delete;

  // Sets the free voice up for the request: a new handle, the request's settings, the sound's
  // loop points, the emitter's list, then ConfigureSource.
  void Init(const NoisePlayParams& p_params);
  // Every device parameter of the voice's source, in a fixed order.
  void ConfigureSource(const NoisePlayParams& p_params);

  [[nodiscard]] float GetGain() const;
  [[nodiscard]] float GetPitch() const;
  [[nodiscard]] float GetStartOffset() const;
  [[nodiscard]] AudioBus* GetBus() const;
  [[nodiscard]] uint32_t GetListenerMask() const { return listener_mask; }
  [[nodiscard]] bool IsLive() const { return active && stopping == 0 && voice_index >= 0; }

  void SetLoopStart(double p_seconds);
  void SetLoopEnd(double p_seconds);
  void SetLoopState(bool p_loop);
  [[nodiscard]] double GetLoopStart() const { return IsLive() ? loop_start : 0.0; }
  [[nodiscard]] double GetLoopEnd() const { return IsLive() ? loop_end : 0.0; }
  [[nodiscard]] bool GetLoopState() const { return IsLive() && loop != 0; }
  [[nodiscard]] double GetEffectiveLoopEnd() const;
  // The sound this voice plays, or none.
  [[nodiscard]] SoundAsset* Sound() const;

  uint8_t stopping = 0;
  uint8_t decoded = 0;
  int32_t voice_index = -1;
  int32_t noise_id = 0;
  int32_t sound_id = 0;
  float priority = 1.0f;
  uint8_t loop = 0;
  GainFade gain;
  float start_offset = 0.0f;
  float pitch = 1.0f;
  uint32_t listener_mask = 1;
  double loop_start = 0.0;
  double loop_end = 0.0;
};

// Leaves the running fades: the instance's gain is about to go.
void RemoveNoiseFromGainFades(AudioNoise& r_noise);

}  // namespace audio
