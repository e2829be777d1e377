/*
 * Turns an effect type number and a parameter array into a live effect, and holds the clamping and
 * default helpers that constructors and setters share. Create picks the concrete class, whose
 * constructor reads its own parameters through ParamOr and ClampParam while the base constructor
 * draws an id from the library's counter. Create then applies the bypass value, so that happens in
 * one place for the types it makes. The gain effect shows the usual split: SetParam changes the
 * value under the effect's lock, and Process holds the same lock for a whole block.
 */
#include "runner/audio/Audio_Effect.h"

#include <cfloat>
#include <cmath>

#include "runner/audio/Audio_Effects.h"
#include "runner/audio/Audio_Filter.h"
#include "runner/audio/Audio_Library.h"

namespace audio {

namespace {

int32_t NextEffectId() {
  // The atomic add returns the value before the increment, so two threads creating effects at once
  // still get different ids.
  return Library().next_effect_id.fetch_add(1);
}

}  // namespace

// About 0.974, so each step closes about 2.6% of the remaining distance. After 240 frames roughly
// 0.2% of it is left.
const double ParamSmoother::kCoefficient = std::exp(-double(float(6.283185307179586 / 240.0)));

AudioEffect::AudioEffect() : m_id(NextEffectId()) {}

double AudioEffect::SetBypass(double p_value) {
  const double value = ClampParam(p_value, 0.0, 1.0);
  m_bypass.store(value != 0.0, std::memory_order_relaxed);
  return value;
}

double ClampParam(double p_value, double p_low, double p_high) {
  // The negated comparison is what catches not-a-number, which fails every comparison. Written as
  // p_value < p_low it would pass through both tests.
  if (!(p_value >= p_low)) return p_low;
  return p_value > p_high ? p_high : p_value;
}

double ParamOr(std::span<const double> p_params, size_t p_index, double p_default) {
  return p_index < p_params.size() ? p_params[p_index] : p_default;
}

std::shared_ptr<AudioEffect> AudioEffect::Create(int32_t p_type, std::span<const double> p_params,
                                                 const AudioFormat& p_format) {
  std::shared_ptr<AudioEffect> effect;
  // There is no default case, so an unknown number leaves the pointer empty and the function
  // returns it that way.
  switch (static_cast<EffectType>(p_type)) {
    case EffectType::Bitcrusher:
      effect = std::make_shared<BitcrusherEffect>(p_params);
      break;
    case EffectType::Delay:
      effect = std::make_shared<DelayEffect>(p_params, p_format);
      break;
    case EffectType::Gain:
      effect = std::make_shared<GainEffect>(p_params);
      break;
    case EffectType::HPF2:
      effect = std::make_shared<HPF2Effect>(p_params, p_format);
      break;
    case EffectType::LPF2:
      effect = std::make_shared<LPF2Effect>(p_params, p_format);
      break;
    case EffectType::Reverb1:
      effect = std::make_shared<Reverb1Effect>(p_params, p_format);
      break;
    case EffectType::Tremolo:
      effect = std::make_shared<TremoloEffect>(p_params, p_format);
      break;
    case EffectType::PeakEQ:
      effect = std::make_shared<PeakEQEffect>(p_params, p_format);
      break;
    case EffectType::HiShelf:
      effect = std::make_shared<HiShelfEffect>(p_params, p_format);
      break;
    case EffectType::LoShelf:
      effect = std::make_shared<LoShelfEffect>(p_params, p_format);
      break;
    case EffectType::EQ:
      effect = std::make_shared<EQEffect>(p_params);
      break;
    case EffectType::Compressor:
      effect = std::make_shared<CompressorEffect>(p_params, p_format);
      break;
  }
  if (effect != nullptr) (void)effect->SetBypass(ParamOr(p_params, 0, 0.0));
  return effect;
}

// ---- Gain ---------------------------------------------------------------------------------

GainEffect::GainEffect(std::span<const double> p_params)
    : m_gain(ClampParam(ParamOr(p_params, 1, 0.5), 0.0, DBL_MAX)) {}

void GainEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    // The smoother advances even in a bypassed block, before the samples are skipped.
    const float gain = float(m_gain.Next());
    if (bypassed) continue;
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t channel = 0; channel < p_channels; ++channel) samples[channel] *= gain;
  }
}

void GainEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  if (p_index != 1) return;
  std::scoped_lock lock(m_lock);
  // Reset moves current and target together, so the next frame already uses the new gain.
  m_gain.Reset(ClampParam(p_value, 0.0, DBL_MAX));
}

double GainEffect::GetGain() {
  std::scoped_lock lock(m_lock);
  return m_gain.Target();
}

}  // namespace audio
