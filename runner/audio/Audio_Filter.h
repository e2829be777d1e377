#pragma once
// Second-order (biquad) filter effects and the EQ chain.
//
// A biquad keeps its frequency, Q and (peaking and shelves) gain, five coefficients already
// divided by a0, and per channel (up to eight) its last two inputs and outputs. The coefficients
// are those of the usual cookbook formulas, the shelves' slope given through Q. The EQ runs up to
// eight other effects in order on the same block; it holds them weakly, so an effect destroyed
// elsewhere simply drops out of the chain.
//
// Invariants:
// - Frequency is clamped on every set to [10, 0.45 × sample rate] (upper bound first), Q to
//   [1, 100], gain to [0.000001, largest double].
// - A filter's history runs on while it is bypassed.
// - Without a sample rate (0 before any device) the coefficients pass the signal unchanged.
//
// Threads: as every effect (Audio_Effect.h).

#include <array>

#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_Effect.h"

namespace audio {

enum class BiquadKind : int32_t {
  LowPass,
  HighPass,
  Peaking,
  LowShelf,
  HighShelf,
};

struct BiquadCoefficients {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The coefficients of a filter kind at a frequency, Q and linear gain for a sample rate; unit
// coefficients for a rate of 0 or less.
[[nodiscard]] BiquadCoefficients ComputeBiquad(BiquadKind p_kind, double p_frequency, double p_q,
                                               double p_gain, int32_t p_sample_rate);

// Parameters: 1 frequency (Hz), 2 q, and for the peaking and shelf kinds 3 gain (linear).
class BiquadEffect : public AudioEffect {
 public:
  BiquadEffect(BiquadKind p_kind, std::span<const double> p_params, const AudioFormat& p_format);
  void Prepare(const AudioFormat& p_format) override;
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;

  [[nodiscard]] double GetFrequency();
  [[nodiscard]] BiquadCoefficients GetCoefficients();

 private:
  void SetFrequency(double p_value);
  void Recompute();

  std::mutex m_lock;
  BiquadKind m_kind;
  int32_t m_sample_rate;
  double m_frequency = 0.0;
  double m_q = 1.0;
  double m_gain = 1.0;
  BiquadCoefficients m_c;
  std::array<float, kMaxEffectChannels> m_x1{}, m_x2{}, m_y1{}, m_y2{};
};

class LPF2Effect final : public BiquadEffect {
 public:
  LPF2Effect(std::span<const double> p_params, const AudioFormat& p_format)
      : BiquadEffect(BiquadKind::LowPass, p_params, p_format) {}
};
class HPF2Effect final : public BiquadEffect {
 public:
  HPF2Effect(std::span<const double> p_params, const AudioFormat& p_format)
      : BiquadEffect(BiquadKind::HighPass, p_params, p_format) {}
};
class PeakEQEffect final : public BiquadEffect {
 public:
  PeakEQEffect(std::span<const double> p_params, const AudioFormat& p_format)
      : BiquadEffect(BiquadKind::Peaking, p_params, p_format) {}
};
class LoShelfEffect final : public BiquadEffect {
 public:
  LoShelfEffect(std::span<const double> p_params, const AudioFormat& p_format)
      : BiquadEffect(BiquadKind::LowShelf, p_params, p_format) {}
};
class HiShelfEffect final : public BiquadEffect {
 public:
  HiShelfEffect(std::span<const double> p_params, const AudioFormat& p_format)
      : BiquadEffect(BiquadKind::HighShelf, p_params, p_format) {}
};

// Up to eight effects run in slot order; when the EQ is bypassed the block is restored after
// them (the bands keep their state). Knows only parameter 0.
class EQEffect final : public AudioEffect {
 public:
  static constexpr int32_t kSlots = 8;

  explicit EQEffect(std::span<const double> p_params);
  void Prepare(const AudioFormat&) override {}
  void Process(float* r_samples, int32_t p_channels, int32_t p_frames) override;
  void SetParam(uint32_t p_index, double p_value) override;
  // Replaces the slot's reference; a slot outside 0 to 7 is ignored.
  void SetSlot(int32_t p_slot, const std::shared_ptr<AudioEffect>& p_effect);

 private:
  std::mutex m_lock;
  std::array<std::weak_ptr<AudioEffect>, kSlots> m_slots;
  AudioBuffer m_saved;
};

// The library's EQ configuration: sets band p_slot of an EQ effect.
void SetEqSlot(EQEffect& r_eq, int32_t p_slot, const std::shared_ptr<AudioEffect>& p_effect);

}  // namespace audio
