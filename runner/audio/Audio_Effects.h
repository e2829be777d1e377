#pragma once
// The time-domain effects: delay (with its delay line), reverb, tremolo, bitcrusher and
// compressor.
//
// Invariants:
// - Every parameter is clamped on every set, integer ones truncated after clamping.
// - Settings that glide: delay time, feedback and mix, reverb mix and bitcrusher mix ramp
//   linearly over 720 frames; tremolo intensity, bitcrusher gain and the compressor's input and
//   output gains follow an exponential smoother. Creation sets every value without a glide.
// - Running state (delay line, reverb memories, oscillators, envelope) moves on while bypassed.
// - Process never allocates; the delay line and reverb memories are made at creation and in
//   Prepare.
//
// Threads: as every effect (Audio_Effect.h).

#include <array>
#include <vector>

#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_Effect.h"

namespace audio {

// One circular line of samples per channel.
class DelayLine {
 public:
  // Shapes the line to p_channels × p_length frames, cleared, write positions 0.
  void Resize(int32_t p_channels, int32_t p_length);
  [[nodiscard]] int32_t Length() const { return m_memory.GetFrames(); }
  [[nodiscard]] int32_t Channels() const { return m_memory.GetChannels(); }
  // One frame of channel p_channel: reads the value e frames back (interpolated), writes
  // value × feedback + input, returns the value read.
  float Tick(int32_t p_channel, double p_delay_frames, float p_feedback, float p_input);

 private:
  AudioBuffer m_memory;  // channels are interleaved like any block
  std::vector<int32_t> m_write;
};

// Parameters: 1 time s [0, 5], 2 feedback [0, 1], 3 mix [0, 1].
class DelayEffect final : public AudioEffect {
 public:
  DelayEffect(std::span<const double> p_params, const AudioFormat& p_format);
  void Prepare(const AudioFormat& p_format) override;
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;
  [[nodiscard]] int32_t LineLength();

 private:
  std::mutex m_lock;
  LinearRamp m_time, m_feedback, m_mix;
  int32_t m_sample_rate = 0;
  DelayLine m_line;
};

// Parameters: 1 size [0, 1], 2 damp [0, 1], 3 mix [0, 1]. A bank of eight damped combs and four
// all-passes per channel (up to eight), tuned apart on odd channels.
class Reverb1Effect final : public AudioEffect {
 public:
  static constexpr int32_t kCombs = 8;
  static constexpr int32_t kAllPasses = 4;

  Reverb1Effect(std::span<const double> p_params, const AudioFormat& p_format);
  void Prepare(const AudioFormat& p_format) override;
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;
  [[nodiscard]] int32_t PreparedChannels();

 private:
  struct Comb {
    std::vector<float> memory;
    int32_t index = 0;
    float damp1 = 0.0f, damp2 = 1.0f, feedback = 0.0f, store = 0.0f;
  };
  struct AllPass {
    std::vector<float> memory;
    int32_t index = 0;
  };
  struct Channel {
    std::array<Comb, kCombs> combs;
    std::array<AllPass, kAllPasses> all_passes;
  };

  void SetChannels(int32_t p_channels);
  void ApplyCombSettings(Channel& r_channel) const;
  float ProcessChannel(Channel& r_channel, float p_input);

  std::mutex m_lock;
  float m_size = 0.0f, m_damp = 0.0f;
  float m_feedback = 0.0f, m_damp1 = 0.0f;
  LinearRamp m_mix;
  std::vector<Channel> m_channels;
};

// The shape tables of the tremolo's oscillators (512 points each, shapes 0 to 4).
inline constexpr int32_t kLfoShapes = 5;
inline constexpr int32_t kLfoTableSize = 512;

// A low-frequency oscillator reading one shape table with linear interpolation.
struct TremoloLfo {
  int32_t sample_rate = 48000;
  int32_t shape = 0;
  double frequency = 0.0;
  double phase = 0.0;  // [0, 1)
  double increment = 0.0;
  double offset = 0.0;
  // The value at the phase, then the phase moves on; 1 without shape tables.
  double Next();
};

// Parameters: 1 rate Hz [0, 20], 2 intensity [0, 1], 3 offset [0, 1] (phase of the odd
// channels), 4 shape 0 to 4.
class TremoloEffect final : public AudioEffect {
 public:
  TremoloEffect(std::span<const double> p_params, const AudioFormat& p_format);
  void Prepare(const AudioFormat& p_format) override;
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;

 private:
  void SetRate(double p_rate);
  void AlignPhases();

  std::mutex m_lock;
  ParamSmoother m_intensity;
  double m_offset = 0.0;
  std::array<TremoloLfo, kMaxEffectChannels> m_lfos;
};

// Parameters: 1 gain [0, max], 2 hold factor 1 to 100, 3 resolution 2 to 16 bits, 4 mix [0, 1].
class BitcrusherEffect final : public AudioEffect {
 public:
  explicit BitcrusherEffect(std::span<const double> p_params);
  void Prepare(const AudioFormat&) override {}
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;

 private:
  std::mutex m_lock;
  ParamSmoother m_gain;
  int32_t m_factor = 20;
  int32_t m_resolution = 8;
  LinearRamp m_mix;
  std::array<double, kMaxEffectChannels> m_held{};
  int32_t m_counter = 0;
};

// Parameters: 1 input gain [0, max], 2 threshold [0.001, 1], 3 ratio [1, max], 4 attack s
// [0.001, 0.1], 5 release s [0.01, 1], 6 output gain [0, max]. A peak envelope in dB above the
// threshold, reduced by the ratio.
class CompressorEffect final : public AudioEffect {
 public:
  CompressorEffect(std::span<const double> p_params, const AudioFormat& p_format);
  void Prepare(const AudioFormat&) override {}
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;
  [[nodiscard]] double EnvelopeDb();

 private:
  std::mutex m_lock;
  ParamSmoother m_in_gain, m_out_gain;
  double m_threshold = 0.125, m_ratio = 4.0, m_attack = 0.05, m_release = 0.25;
  int32_t m_sample_rate;
  double m_attack_time = 0.05, m_release_time = 0.25;
  double m_attack_coefficient, m_release_coefficient;
  double m_envelope_db = 0.0;
};

}  // namespace audio
