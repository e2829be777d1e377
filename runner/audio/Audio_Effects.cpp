/*
 * Implements the delay, reverb, tremolo, bitcrusher and compressor, which change interleaved
 * samples in place. SetParam stores clamped settings under the effect's lock, and Process takes
 * the same lock for the whole block, so settings do not change partway through one. Ramps and
 * smoothers advance once per frame, while delay memories, oscillators and held samples are kept
 * per channel. Delay and reverb bypass by forcing the wet share to 0 while their memories keep
 * running. Channels beyond those an effect keeps state for pass through unchanged.
 */
#include "runner/audio/Audio_Effects.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace audio {

namespace {

// Values whose exponent bits are all 0 (zero and denormals) become 0.
float FlushDenormal(float p_value) {
  // The reverb's feedback loops decay toward zero, where arithmetic on denormal values is slow on
  // many processors.
  return (std::bit_cast<uint32_t>(p_value) & 0x7F800000u) == 0 ? 0.0f : p_value;
}

double Fraction(double p_value) {
  // Rounding down instead of toward zero keeps negative input in range: -0.25 gives 0.75.
  return p_value - std::floor(p_value);
}

}  // namespace

// ---- Delay ----------------------------------------------------------------------------------

void DelayLine::Resize(int32_t p_channels, int32_t p_length) {
  m_memory.Resize(p_channels, p_length);
  // Each channel has its own write position because Tick is called separately for every channel.
  m_write.assign(size_t(m_memory.GetChannels()), 0);
}

// Reads the delayed value, advances the write position, then stores the input plus the fed-back
// part. Between calls m_write names the slot written last.
float DelayLine::Tick(int32_t p_channel, double p_delay_frames, float p_feedback, float p_input) {
  const int32_t length = Length();
  const int32_t channels = Channels();
  float* memory = m_memory.GetSamples();
  int32_t& write = m_write[size_t(p_channel)];
  const int32_t whole = int32_t(p_delay_frames);
  // With a length of 10, the write position at 2 and a delay of 3.25, r1 wraps from -1 to 9 and r0
  // is 8. The result is three quarters of slot 9 and one quarter of slot 8, the older one.
  int32_t r1 = write - whole;
  if (r1 < 0) r1 += length;
  int32_t r0 = r1 - 1;
  if (r0 < 0) r0 += length;
  // One wrap is not enough for a delay that is too long for the line, and such a position reads as
  // 0 instead of reaching outside the memory.
  const float a = r1 >= 0 && r1 < length ? memory[size_t(r1) * size_t(channels) + size_t(p_channel)] : 0.0f;
  const float b = r0 >= 0 && r0 < length ? memory[size_t(r0) * size_t(channels) + size_t(p_channel)] : 0.0f;
  // Advanced only after both reads, because the slot about to be overwritten holds the oldest
  // frame, which the longest delay still needs.
  write = (write + 1) % length;
  const float value = a + (b - a) * float(p_delay_frames - double(whole));
  memory[size_t(write) * size_t(channels) + size_t(p_channel)] = value * p_feedback + p_input;
  return value;
}

DelayEffect::DelayEffect(std::span<const double> p_params, const AudioFormat& p_format)
    : m_time(float(ClampParam(ParamOr(p_params, 1, 0.2), 0.0, 5.0))),
      m_feedback(float(ClampParam(ParamOr(p_params, 2, 0.5), 0.0, 1.0))),
      m_mix(float(ClampParam(ParamOr(p_params, 3, 0.35), 0.0, 1.0))) {
  Prepare(p_format);
}

void DelayEffect::Prepare(const AudioFormat& p_format) {
  std::scoped_lock lock(m_lock);
  m_sample_rate = std::max(p_format.sample_rate, 0);
  // Five seconds is the largest delay time, and the extra frame lets that full delay be read:
  // 240001 frames at 48000. It also keeps the length at 1 or more when the rate is 0, so the
  // modulo in Tick has a valid divisor.
  m_line.Resize(std::max(p_format.channels, 1), 1 + int32_t(5.0 * double(m_sample_rate)));
}

void DelayEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  std::scoped_lock lock(m_lock);
  // The time glides as well, so the read position slides to its new distance over the ramp instead
  // of jumping.
  if (p_index == 1) m_time.Set(float(ClampParam(p_value, 0.0, 5.0)));
  if (p_index == 2) m_feedback.Set(float(ClampParam(p_value, 0.0, 1.0)));
  if (p_index == 3) m_mix.Set(float(ClampParam(p_value, 0.0, 1.0)));
}

void DelayEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  const int32_t channels = std::min(p_channels, m_line.Channels());
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    const float time = m_time.Next();
    const float feedback = m_feedback.Next();
    const float ramp = m_mix.Next();
    // The ramp has already advanced at this point, so the mix is where it should be when bypass
    // ends. At a mix of 0 the output equals the input, yet Tick below still feeds the line.
    const float mix = bypassed ? 0.0f : ramp;
    const double delay = double(m_sample_rate) * double(time);
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t j = 0; j < channels; ++j) {
      const float x = samples[j];
      const float value = m_line.Tick(j, delay, feedback, x);
      samples[j] = x * (1.0f - mix) + value * mix;
    }
  }
}

int32_t DelayEffect::LineLength() {
  std::scoped_lock lock(m_lock);
  return m_line.Length();
}

// ---- Reverb ---------------------------------------------------------------------------------

namespace {

// Lengths are in frames and are not scaled by the output rate, so the longest comb, 1617 frames,
// lasts about 37 ms at 44100 and 34 ms at 48000.
constexpr int32_t kCombLengths[Reverb1Effect::kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllPassLengths[Reverb1Effect::kAllPasses] = {556, 441, 341, 225};
// Added to every comb and all-pass length of odd channels, so the left and right tails of a stereo
// signal differ.
constexpr int32_t kOddChannelSpread = 23;

}  // namespace

Reverb1Effect::Reverb1Effect(std::span<const double> p_params, const AudioFormat& p_format)
    : m_mix(float(ClampParam(ParamOr(p_params, 3, 0.35), 0.0, 1.0))) {
  m_size = float(ClampParam(ParamOr(p_params, 1, 0.7), 0.0, 1.0));
  m_damp = float(ClampParam(ParamOr(p_params, 2, 0.1), 0.0, 1.0));
  // Maps size to a feedback from 0.7 to 0.98, which stays below 1 so the combs die away. The
  // default size of 0.7 gives 0.896.
  m_feedback = std::clamp(m_size * 0.28f + 0.7f, 0.0f, 1.0f);
  // Full damping gives 0.4, and the default of 0.1 gives 0.04.
  m_damp1 = std::clamp(m_damp * 0.4f, 0.0f, 1.0f);
  SetChannels(p_format.channels);
}

void Reverb1Effect::ApplyCombSettings(Channel& r_channel) const {
  for (Comb& comb : r_channel.combs) {
    comb.feedback = m_feedback;
    comb.damp1 = m_damp1;
    // The two damping weights add up to 1, so the filter inside the comb does not change the level
    // of a steady signal.
    comb.damp2 = 1.0f - m_damp1;
  }
}

// Channels kept from before keep their memories; new ones start silent.
void Reverb1Effect::SetChannels(int32_t p_channels) {
  const size_t count = size_t(std::clamp(p_channels, 0, kMaxEffectChannels));
  const size_t previous = m_channels.size();
  // Shrinking discards the memories of the removed channels, so if they come back later they start
  // silent.
  m_channels.resize(count);
  for (size_t k = previous; k < count; ++k) {
    const int32_t spread = k % 2 == 1 ? kOddChannelSpread : 0;
    Channel& channel = m_channels[k];
    for (int32_t i = 0; i < kCombs; ++i)
      channel.combs[size_t(i)].memory.assign(size_t(kCombLengths[i] + spread), 0.0f);
    for (int32_t i = 0; i < kAllPasses; ++i)
      channel.all_passes[size_t(i)].memory.assign(size_t(kAllPassLengths[i] + spread), 0.0f);
    ApplyCombSettings(channel);
  }
}

void Reverb1Effect::Prepare(const AudioFormat& p_format) {
  std::scoped_lock lock(m_lock);
  SetChannels(p_format.channels);
}

void Reverb1Effect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  std::scoped_lock lock(m_lock);
  if (p_index == 1) {
    m_size = float(ClampParam(p_value, 0.0, 1.0));
    m_feedback = std::clamp(m_size * 0.28f + 0.7f, 0.0f, 1.0f);
  } else if (p_index == 2) {
    m_damp = float(ClampParam(p_value, 0.0, 1.0));
    m_damp1 = std::clamp(m_damp * 0.4f, 0.0f, 1.0f);
  } else if (p_index == 3) {
    m_mix.Set(float(ClampParam(p_value, 0.0, 1.0)));
    // The mix does not affect the combs, so this returns before the loop that copies the settings
    // into every channel.
    return;
  } else {
    return;
  }
  for (Channel& channel : m_channels) ApplyCombSettings(channel);
}

float Reverb1Effect::ProcessChannel(Channel& r_channel, float p_input) {
  // The input is scaled down because eight combs with strong feedback are added together.
  const float in = p_input * 0.015f;
  float sum = 0.0f;
  for (Comb& comb : r_channel.combs) {
    const float out = FlushDenormal(comb.memory[size_t(comb.index)]);
    // A one-pole low-pass inside the feedback path. The larger damp1 is, the more of the previous
    // value remains and the faster high frequencies fade from the tail.
    comb.store = FlushDenormal(out * comb.damp2 + comb.store * comb.damp1);
    // The slot is read above before it is overwritten here, so each value returns exactly one
    // memory length later.
    comb.memory[size_t(comb.index)] = in + comb.store * comb.feedback;
    if (++comb.index >= int32_t(comb.memory.size())) comb.index = 0;
    sum += out;
  }
  // The all-passes run in series, each taking the previous one's output through sum. They spread
  // the echoes out in time, while the combs above work in parallel on the same input.
  for (AllPass& pass : r_channel.all_passes) {
    const float out = FlushDenormal(pass.memory[size_t(pass.index)]);
    pass.memory[size_t(pass.index)] = sum + out * 0.5f;
    sum = out - sum;
    if (++pass.index >= int32_t(pass.memory.size())) pass.index = 0;
  }
  return sum;
}

void Reverb1Effect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  const int32_t channels = std::min(p_channels, int32_t(m_channels.size()));
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    const float ramp = m_mix.Next();
    const float mix = bypassed ? 0.0f : ramp;
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t k = 0; k < channels; ++k) {
      const float x = samples[k];
      const float wet = ProcessChannel(m_channels[size_t(k)], x);
      samples[k] = x * (1.0f - mix) + wet * mix;
    }
  }
}

int32_t Reverb1Effect::PreparedChannels() {
  std::scoped_lock lock(m_lock);
  return int32_t(m_channels.size());
}

// ---- Tremolo --------------------------------------------------------------------------------

namespace {

using ShapeTables = std::array<std::array<double, kLfoTableSize>, kLfoShapes>;

const ShapeTables& LfoShapeTables() {
  // Built once, on the first call, and static initialisation in C++ makes simultaneous first calls
  // wait for it. Afterwards the tables are only read.
  static const ShapeTables tables = [] {
    ShapeTables made{};
    for (int32_t j = 0; j < kLfoTableSize; ++j) {
      const double x = double(j) / double(kLfoTableSize);
      // The shapes are, in order, a falling ramp, a rising ramp, a sine that starts at its lowest
      // point, a square and a triangle. All of them stay between 0 and 1, so the tremolo only ever
      // lowers the level.
      made[0][size_t(j)] = 1.0 - x;
      made[1][size_t(j)] = x;
      made[2][size_t(j)] = (std::sin(2.0 * M_PI * x - M_PI / 2.0) + 1.0) / 2.0;
      made[3][size_t(j)] = x < 0.5 ? 0.0 : 1.0;
      made[4][size_t(j)] = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
    }
    return made;
  }();
  return tables;
}

}  // namespace

double TremoloLfo::Next() {
  const auto& table = LfoShapeTables()[size_t(std::clamp(shape, 0, kLfoShapes - 1))];
  const double position = phase * double(kLfoTableSize);
  // Fraction can round a tiny negative phase up to exactly 1. The clamp then picks the last entry
  // with f equal to 1, which yields entry 0, the same as phase 0.
  const int32_t i = std::clamp(int32_t(position), 0, kLfoTableSize - 1);
  const double f = position - double(i);
  // The entry after the last is the first, so interpolation runs across the end of the cycle.
  const double value = table[size_t(i)] + (table[size_t((i + 1) % kLfoTableSize)] - table[size_t(i)]) * f;
  phase = Fraction(phase + increment);
  return value;
}

TremoloEffect::TremoloEffect(std::span<const double> p_params, const AudioFormat& p_format)
    : m_intensity(ClampParam(ParamOr(p_params, 2, 1.0), 0.0, 1.0)) {
  m_offset = ClampParam(ParamOr(p_params, 3, 0.0), 0.0, 1.0);
  const int32_t shape = int32_t(ClampParam(ParamOr(p_params, 4, 0.0), 0.0, 4.0));
  for (size_t k = 0; k < m_lfos.size(); ++k) {
    m_lfos[k].sample_rate = p_format.sample_rate;
    m_lfos[k].shape = shape;
    // Only odd channels are shifted, so channel 0 always has offset 0 and can serve as the
    // reference in AlignPhases.
    m_lfos[k].offset = k % 2 == 1 ? m_offset : 0.0;
  }
  SetRate(ParamOr(p_params, 1, 5.0));
  AlignPhases();
}

void TremoloEffect::SetRate(double p_rate) {
  const double rate = ClampParam(p_rate, 0.0, 20.0);
  for (TremoloLfo& lfo : m_lfos) {
    lfo.frequency = rate;
    // The increment is the share of a cycle covered by one frame. A rate of 5 at 48000 frames per
    // second completes a cycle every 9600 frames, and without a valid sample rate the oscillator
    // stands still.
    lfo.increment = lfo.sample_rate > 0 ? rate / double(lfo.sample_rate) : 0.0;
  }
}

void TremoloEffect::AlignPhases() {
  // Copied before the loop, which also rewrites the phase of channel 0.
  const double base = m_lfos[0].phase;
  for (TremoloLfo& lfo : m_lfos) lfo.phase = Fraction(base + lfo.offset);
}

void TremoloEffect::Prepare(const AudioFormat& p_format) {
  std::scoped_lock lock(m_lock);
  for (TremoloLfo& lfo : m_lfos) lfo.sample_rate = p_format.sample_rate;
  // The frequency is the same in all oscillators, so the first one supplies it for recomputing the
  // increments at the new sample rate.
  SetRate(m_lfos[0].frequency);
  AlignPhases();
}

void TremoloEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  std::scoped_lock lock(m_lock);
  if (p_index == 1) {
    SetRate(p_value);
  } else if (p_index == 2) {
    m_intensity.SetTarget(ClampParam(p_value, 0.0, 1.0));
  } else if (p_index == 3) {
    const double offset = ClampParam(p_value, 0.0, 1.0);
    for (size_t k = 1; k < m_lfos.size(); k += 2) {
      // Moves the phase by the change in offset instead of restarting it. Going from 0 to 0.25 at
      // phase 0.9 gives 0.15, still a quarter cycle ahead of the even channels.
      m_lfos[k].phase = Fraction(m_lfos[k].phase + (offset - m_offset));
      m_lfos[k].offset = offset;
    }
    m_offset = offset;
  } else if (p_index == 4) {
    const int32_t shape = int32_t(ClampParam(p_value, 0.0, 4.0));
    for (TremoloLfo& lfo : m_lfos) lfo.shape = shape;
  }
}

void TremoloEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  const int32_t channels = std::min(p_channels, kMaxEffectChannels);
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    const float intensity = float(m_intensity.Next());
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t k = 0; k < channels; ++k) {
      // Called even while bypassed, so the oscillators keep their place in the cycle.
      const float lfo = float(m_lfos[size_t(k)].Next());
      const float x = samples[k];
      // Intensity sets the depth: at 1 an oscillator value of 0 silences the sample, and at 0.5 it
      // halves it.
      if (!bypassed) samples[k] = x * (1.0f - intensity) + x * lfo * intensity;
    }
  }
}

// ---- Bitcrusher -----------------------------------------------------------------------------

BitcrusherEffect::BitcrusherEffect(std::span<const double> p_params)
    : m_gain(ClampParam(ParamOr(p_params, 1, 1.0), 0.0, DBL_MAX)),
      m_factor(int32_t(ClampParam(ParamOr(p_params, 2, 20.0), 1.0, 100.0))),
      m_resolution(int32_t(ClampParam(ParamOr(p_params, 3, 8.0), 2.0, 16.0))),
      m_mix(float(ClampParam(ParamOr(p_params, 4, 0.8), 0.0, 1.0))) {}

void BitcrusherEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  std::scoped_lock lock(m_lock);
  if (p_index == 1) m_gain.SetTarget(ClampParam(p_value, 0.0, DBL_MAX));
  // The lower limit of 1 matters because Process uses the factor as a divisor.
  if (p_index == 2) m_factor = int32_t(ClampParam(p_value, 1.0, 100.0));
  if (p_index == 3) m_resolution = int32_t(ClampParam(p_value, 2.0, 16.0));
  if (p_index == 4) m_mix.Set(float(ClampParam(p_value, 0.0, 1.0)));
}

void BitcrusherEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  const int32_t channels = std::min(p_channels, kMaxEffectChannels);
  // Half the number of steps at this resolution: 128 for 8 bits.
  const double q = std::ldexp(1.0, m_resolution - 1);
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    const double gain = m_gain.Next();
    const float mix = m_mix.Next();
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    for (int32_t k = 0; k < channels; ++k) {
      const float x = samples[k];
      double& held = m_held[size_t(k)];
      // A new sample is taken only when the counter is 0. With a factor of 20 that is every
      // twentieth frame, and the frames between repeat the held value.
      if (m_counter == 0) held = std::clamp(double(x) * gain, -1.0, 1.0);
      if (bypassed) continue;
      // Like signed integers, the positive side has one step fewer. At 8 bits a held 0.5 becomes
      // round(63.5) / 127, about 0.504, while -0.5 stays exact with 128 steps.
      const double levels = held > 0.0 ? q - 1.0 : q;
      // Writing the rounded value back is harmless on repeated frames, since rounding it again
      // gives the same step.
      held = std::round(held * levels) / levels;
      samples[k] = (1.0f - mix) * x + mix * float(held);
    }
    // Advanced once per frame after all channels, so they all take their new samples together.
    m_counter = (m_counter + 1) % m_factor;
  }
}

// ---- Compressor -----------------------------------------------------------------------------

namespace {

double FollowerCoefficient(int32_t p_rate, double p_time) {
  // The share of the distance to the target that is left after one frame. For 0.05 seconds at
  // 48000 it is about 0.99958, and after 2400 frames some 37% of the distance remains.
  return std::exp(-1.0 / (double(p_rate) * p_time));
}

}  // namespace

CompressorEffect::CompressorEffect(std::span<const double> p_params, const AudioFormat& p_format)
    : m_in_gain(ClampParam(ParamOr(p_params, 1, 1.0), 0.0, DBL_MAX)),
      m_out_gain(ClampParam(ParamOr(p_params, 6, 1.0), 0.0, DBL_MAX)),
      m_threshold(ClampParam(ParamOr(p_params, 2, 0.125), 0.001, 1.0)),
      m_ratio(ClampParam(ParamOr(p_params, 3, 4.0), 1.0, DBL_MAX)),
      m_attack(ClampParam(ParamOr(p_params, 4, 0.05), 0.001, 0.1)),
      m_release(ClampParam(ParamOr(p_params, 5, 0.25), 0.01, 1.0)),
      m_sample_rate(p_format.sample_rate),
      m_attack_coefficient(FollowerCoefficient(p_format.sample_rate, 0.05)),
      m_release_coefficient(FollowerCoefficient(p_format.sample_rate, 0.25)) {}

void CompressorEffect::SetParam(uint32_t p_index, double p_value) {
  if (p_index == 0) {
    (void)SetBypass(p_value);
    return;
  }
  std::scoped_lock lock(m_lock);
  switch (p_index) {
    case 1:
      m_in_gain.SetTarget(ClampParam(p_value, 0.0, DBL_MAX));
      break;
    case 2:
      m_threshold = ClampParam(p_value, 0.001, 1.0);
      break;
    case 3:
      m_ratio = ClampParam(p_value, 1.0, DBL_MAX);
      break;
    case 4:
      // Only the time is stored here. Process notices the difference at its next block and
      // computes the coefficient then.
      m_attack = ClampParam(p_value, 0.001, 0.1);
      break;
    case 5:
      m_release = ClampParam(p_value, 0.01, 1.0);
      break;
    case 6:
      m_out_gain.SetTarget(ClampParam(p_value, 0.0, DBL_MAX));
      break;
    default:
      break;
  }
}

void CompressorEffect::Process(float* r_samples, int32_t p_channels, int32_t p_frames) {
  std::scoped_lock lock(m_lock);
  const bool bypassed = IsBypassed();
  const int32_t channels = std::min(p_channels, kMaxEffectChannels);
  const double threshold_db = 20.0 * std::log10(m_threshold);
  if (m_attack != m_attack_time) {
    m_attack_time = m_attack;
    m_attack_coefficient = FollowerCoefficient(m_sample_rate, m_attack);
  }
  if (m_release != m_release_time) {
    m_release_time = m_release;
    m_release_coefficient = FollowerCoefficient(m_sample_rate, m_release);
  }
  std::array<double, kMaxEffectChannels> y{};
  for (int32_t frame = 0; frame < p_frames; ++frame) {
    float* samples = r_samples + size_t(frame) * size_t(p_channels);
    const double in_gain = m_in_gain.Next();
    double peak = 0.0;
    for (int32_t k = 0; k < channels; ++k) {
      y[size_t(k)] = double(samples[k]) * in_gain;
      // One peak across all channels drives a common reduction, so the balance between the
      // channels is kept.
      peak = std::max(peak, std::fabs(y[size_t(k)]));
    }
    // A silent frame gives minus infinity here, which the next line turns into a target of 0.
    const double over = 20.0 * std::log10(peak) - threshold_db;
    const double target = over > 0.0 ? over : 0.0;
    // The attack time applies while the excess grows, the release time while it shrinks.
    const double coefficient = target > m_envelope_db ? m_attack_coefficient : m_release_coefficient;
    m_envelope_db = target + (m_envelope_db - target) * coefficient;
    if (bypassed) continue;
    // With a threshold of 0.125 (about -18 dB), a steady peak of 0.5 (about -6 dB) is 12 dB over.
    // A ratio of 4 leaves 3 dB of that, so the reduction is 9 dB, a factor of about 0.35.
    const double reduction = std::pow(10.0, (m_envelope_db / m_ratio - m_envelope_db) / 20.0);
    const double out_gain = m_out_gain.Next();
    for (int32_t k = 0; k < channels; ++k) samples[k] = float(y[size_t(k)] * reduction * out_gain);
  }
}

double CompressorEffect::EnvelopeDb() {
  std::scoped_lock lock(m_lock);
  return m_envelope_db;
}

}  // namespace audio
