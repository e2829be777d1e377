/*
 * Turns a filter kind, frequency, Q and gain into five coefficients and runs interleaved float
 * blocks through them in place. Parameter setters and `Prepare` rebuild the coefficients under the
 * effect's own lock, and `Process` holds that lock for a whole block, so one block is filtered
 * with one set. The EQ has no filter arithmetic of its own: it passes the block through its slots,
 * each working on the output of the one before.
 */
#include "runner/audio/Audio_Filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

constexpr double kTwoPi = double(float(6.283185307179586));  // the float nearest 2π, as a double

}  // namespace

// `p_q` must not be 0, nor `p_gain` for the peaking kind, since both end up in divisors;
// `BiquadEffect` clamps them before it calls. The gain is split by a square root between numerator
// and denominator. A peaking gain of 4 gives a = 2, and at the centre frequency the response is
// (alpha * 2) / (alpha / 2) = 4.
BiquadCoefficients ComputeBiquad(BiquadKind p_kind, double p_frequency, double p_q, double p_gain,
                                 int32_t p_sample_rate) {
  if (p_sample_rate <= 0) return {};
  const double w0 = p_frequency * kTwoPi / double(p_sample_rate);
  const double cs = std::cos(w0);
  const double alpha = std::sin(w0) / (2.0 * p_q);
  const double a = std::sqrt(p_gain);
  const double root_a_alpha = 2.0 * std::sqrt(a) * alpha;
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (p_kind) {
    case BiquadKind::LowPass:
      b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2;
      a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case BiquadKind::HighPass:
      b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2;
      a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
      break;
    case BiquadKind::Peaking:
      b0 = 1 + alpha * a, b1 = -2 * cs, b2 = 1 - alpha * a;
      a0 = 1 + alpha / a, a1 = -2 * cs, a2 = 1 - alpha / a;
      break;
    case BiquadKind::LowShelf:
      b0 = a * ((a + 1) - (a - 1) * cs + root_a_alpha);
      b1 = 2 * a * ((a - 1) - (a + 1) * cs);
      b2 = a * ((a + 1) - (a - 1) * cs - root_a_alpha);
      a0 = (a + 1) + (a - 1) * cs + root_a_alpha;
      a1 = -2 * ((a - 1) + (a + 1) * cs);
      a2 = (a + 1) + (a - 1) * cs - root_a_alpha;
      break;
    case BiquadKind::HighShelf:
      b0 = a * ((a + 1) + (a - 1) * cs + root_a_alpha);
      b1 = -2 * a * ((a - 1) + (a + 1) * cs);
      b2 = a * ((a + 1) + (a - 1) * cs - root_a_alpha);
      a0 = (a + 1) - (a - 1) * cs + root_a_alpha;
      a1 = 2 * ((a - 1) - (a + 1) * cs);
      a2 = (a + 1) - (a - 1) * cs - root_a_alpha;
      break;
  }
  // Dividing by a0 here spares `Process` a division per sample. Low pass, 12000 Hz at a rate of
  // 48000, Q 1: alpha is 0.5 and a0 1.5, so b0, b1, b2 become about 0.33, 0.67, 0.33 and a2 0.33;
  // a constant input keeps its level.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// ---- Biquad ---------------------------------------------------------------------------------

BiquadEffect::BiquadEffect(BiquadKind p_kind, std::span<const double> p_params, const AudioFormat& p_format)
    : m_kind(p_kind), m_sample_rate(p_format.sample_rate) {
  // Low and high pass have no gain parameter; their gain stays 1 and their formulas don't read it.
  const bool has_gain = p_kind != BiquadKind::LowPass && p_kind != BiquadKind::HighPass;
  const double default_frequency = p_kind == BiquadKind::LowPass    ? 500.0
                                   : p_kind == BiquadKind::HighPass ? 1500.0
                                   : p_kind == BiquadKind::Peaking  ? 1500.0
                                   : p_kind == BiquadKind::LowShelf ? 500.0
                                                                    : 5000.0;
  SetFrequency(ParamOr(p_params, 1, default_frequency));
  m_q = ClampParam(ParamOr(p_params, 2, has_gain ? 1.0 : 1.5), 1.0, 100.0);
  m_gain = has_gain ? ClampParam(ParamOr(p_params, 3, 0.01), 0.000001, DBL_MAX) : 1.0;
  Recompute();
}

// Upper bound first, then the lower one: a rate too small for both ends at 10 Hz.
void BiquadEffect::SetFrequency(double p_value) {
  // NaN has to go first: both `std::min` and `std::max` would hand it on, and it would spoil the
  // coefficients.
  double value = std::isnan(p_value) ? 10.0 : p_value;
  // At a rate of 48000 a request for 30000 Hz becomes 21600; at a rate of 0 the bound is 0 and the
  // next line lifts it to 10.
  value = std::min(value, 0.45 * double(m_sample_rate));
  m_frequency = std::max(value, 10.0);
}

// The caller holds `m_lock`, except the constructor, where no other thread can know the object
// yet.
void BiquadEffect::Recompute() {
  m_c = ComputeBiquad(m_kind, m_frequency, m_q, m_gain, m_sample_rate);
}

void BiquadEffect::Prepare(const AudioFormat& p_format) {
  std::scoped_lock lock(m_lock);
  m_sample_rate = p_format.sample_rate;
  Recompute();
}

void BiquadEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  // Unknown indices, and a gain sent to a low or high pass, leave without recomputing.
  std::scoped_lock lock(m_lock);
  const bool has_gain = m_kind != BiquadKind::LowPass && m_kind != BiquadKind::HighPass;
  if (p_index == 1)
    SetFrequency(p_value);
  else if (p_index == 2)
    m_q = ClampParam(p_value, 1.0, 100.0);
  else if (p_index == 3 && has_gain)
    m_gain = ClampParam(p_value, 0.000001, DBL_MAX);
  else
    return;
  Recompute();
}

// Channels beyond `kMaxEffectChannels` have no history and pass through untouched.
void BiquadEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const int32_t channels = std::min(p_channels, kMaxEffectChannels);
  const bool bypassed = IsBypassed();
  const BiquadCoefficients c = m_c;
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t k = 0; k < channels; ++k) {
      const double x = samples[k];
      const double y = x * c.b0 + double(m_x1[k]) * c.b1 + double(m_x2[k]) * c.b2 - double(m_y1[k]) * c.a1 -
                       double(m_y2[k]) * c.a2;
      // The older entry is overwritten first; the other way round both would hold the newest
      // sample.
      m_x2[k] = m_x1[k];
      m_x1[k] = float(x);
      m_y2[k] = m_y1[k];
      m_y1[k] = float(y);
      // The history above takes the filtered value even when the sample is left alone, so lifting
      // the bypass continues a settled filter.
      if (!bypassed) samples[k] = float(y);
    }
  }
}

double BiquadEffect::GetFrequency() {
  std::scoped_lock lock(m_lock);
  return m_frequency;
}

BiquadCoefficients BiquadEffect::GetCoefficients() {
  std::scoped_lock lock(m_lock);
  return m_c;
}

// ---- EQ -------------------------------------------------------------------------------------

EQEffect::EQEffect(std::span<const double>) {}

void EQEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) (void)SetBypass(p_value);
}

void EQEffect::SetSlot(int32_t p_slot, const std::shared_ptr<AudioEffect>& p_effect) {
  if (p_slot < 0 || p_slot >= kSlots) return;
  std::scoped_lock lock(m_lock);
  // A null effect empties the slot. The slot doesn't keep the effect alive, so its owner must.
  m_slots[size_t(p_slot)] = p_effect;
}

void SetEqSlot(EQEffect& r_eq, int32_t p_slot, const std::shared_ptr<AudioEffect>& p_effect) {
  r_eq.SetSlot(p_slot, p_effect);
}

void EQEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const int32_t channels = std::min(p_channels, kMaxEffectChannels);
  const size_t count = size_t(p_channels) * size_t(std::max(p_frames, 0));
  m_saved.Resize(channels * p_frames, 1);
  // The whole interleaved block is saved: a block is never wider than eight channels.
  if (channels == p_channels) std::memcpy(m_saved.GetSamples(), r_samples, count * sizeof(float));
  // `lock` keeps a band alive while it runs, even if its last owner lets go meanwhile.
  for (std::weak_ptr<AudioEffect>& slot : m_slots)
    if (std::shared_ptr<AudioEffect> effect = slot.lock()) effect->Process(r_samples, p_channels, p_frames);
  // The width test matches the one at the save, so a copy that was never taken is never written
  // back.
  if (IsBypassed() && channels == p_channels)
    std::memcpy(r_samples, m_saved.GetSamples(), count * sizeof(float));
}

}  // namespace audio
