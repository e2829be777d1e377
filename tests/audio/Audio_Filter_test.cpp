// The biquad filters and the EQ chain: responses measured on sines against the analog
// prototypes the bilinear transform maps them from.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "runner/audio/Audio_Host.h"

namespace audio {
namespace {

constexpr int32_t kFilterRate = 48000;

std::vector<float> Sine(double p_frequency, int32_t p_frames, float p_amplitude = 0.5f) {
  std::vector<float> samples(size_t(p_frames), 0.0f);
  for (int32_t i = 0; i < p_frames; ++i)
    samples[size_t(i)] = p_amplitude * float(std::sin(2.0 * M_PI * p_frequency * i / kFilterRate));
  return samples;
}

// Peak amplitude of the second half (the filter has settled).
float SettledPeak(const std::vector<float>& p_samples) {
  float peak = 0.0f;
  // The first half is skipped because the filter's starting transient could exceed the settled
  // level.
  for (size_t i = p_samples.size() / 2; i < p_samples.size(); ++i)
    peak = std::max(peak, std::fabs(p_samples[i]));
  return peak;
}

// |H| of the analog prototype at the frequency the bilinear transform maps p_frequency to.
double PrototypeGain(BiquadKind p_kind, double p_f0, double p_q, double p_gain, double p_frequency) {
  // The bilinear transform bends the frequency axis, and the ratio of tangents undoes this and
  // scales it so that the filter's own frequency falls on w = 1. There the low-pass is 1 / (i /
  // q), so its gain equals q, 1.5 in the first case.
  const double w = std::tan(M_PI * p_frequency / kFilterRate) / std::tan(M_PI * p_f0 / kFilterRate);
  const std::complex<double> s(0.0, w);
  // The root is used because the formulas apply it twice: the peaking filter at w = 1 comes to a ×
  // a, the gain asked for. The low shelf gives a × a at w = 0 and 1 far above, the high shelf the
  // reverse.
  const double a = std::sqrt(p_gain);
  const double ra = std::sqrt(a) / p_q;
  std::complex<double> h;
  switch (p_kind) {
    case BiquadKind::LowPass:
      h = 1.0 / (s * s + s / p_q + 1.0);
      break;
    case BiquadKind::HighPass:
      h = s * s / (s * s + s / p_q + 1.0);
      break;
    case BiquadKind::Peaking:
      h = (s * s + s * (a / p_q) + 1.0) / (s * s + s / (a * p_q) + 1.0);
      break;
    case BiquadKind::LowShelf:
      h = a * (s * s + ra * s + a) / (a * s * s + ra * s + 1.0);
      break;
    case BiquadKind::HighShelf:
      h = a * (a * s * s + ra * s + 1.0) / (s * s + ra * s + a);
      break;
  }
  return std::abs(h);
}

TEST(FilterTest, SinesAreShapedAsTheResponseSaysAtThreeFrequencies) {
  struct Case {
    EffectType type;
    BiquadKind kind;
    double f0, q, gain;
  };
  const Case cases[] = {
      {EffectType::LPF2, BiquadKind::LowPass, 1000, 1.5, 1},
      {EffectType::HPF2, BiquadKind::HighPass, 1000, 2.0, 1},
      {EffectType::PeakEQ, BiquadKind::Peaking, 2000, 1.0, 4.0},
      {EffectType::LoShelf, BiquadKind::LowShelf, 500, 1.0, 0.25},
      {EffectType::HiShelf, BiquadKind::HighShelf, 5000, 1.0, 3.0},
  };
  const double frequencies[] = {120.0, 0.0, 9000.0};  // 0: the filter's own frequency
  for (const Case& c : cases) {
    for (double frequency : frequencies) {
      const double f = frequency == 0.0 ? c.f0 : frequency;
      const double params[] = {0.0, c.f0, c.q, c.gain};
      auto effect = AudioEffect::Create(int32_t(c.type), params, {kFilterRate, 1});
      // A quarter of a second is 12000 frames, of which the last 6000 are measured.
      std::vector<float> samples = Sine(f, kFilterRate / 4);
      effect->Process(samples.data(), 1, int32_t(samples.size()));
      const double expected = 0.5 * PrototypeGain(c.kind, c.f0, c.q, c.gain, f);
      // The fixed part of the tolerance matters where little is left: the low-pass lets through
      // about 0.005 at 9000 Hz, and 1 % of that would be tighter than the measurement.
      EXPECT_NEAR(SettledPeak(samples), expected, 0.01 * expected + 2e-4)
          << "type " << int(c.type) << " at " << f << " Hz";
    }
  }
}

TEST(FilterTest, FrequencyIsClampedToTheRate) {
  struct Case {
    double asked, stored;
  };
  // The upper limit is 0.45 × 48000 = 21600 and the lower one 10 Hz. The constructor and SetParam
  // must clamp alike.
  const Case cases[] = {{30000, 21600}, {5, 10}, {21600, 21600}, {440, 440}};
  for (const Case& c : cases) {
    const double params[] = {0.0, c.asked, 1.0};
    LPF2Effect filter(params, {kFilterRate, 2});
    EXPECT_EQ(filter.GetFrequency(), c.stored) << c.asked;
    filter.SetParam(1, c.asked);
    EXPECT_EQ(filter.GetFrequency(), c.stored) << c.asked;
  }
  const double params[] = {0.0, 1000.0, 1.0};
  LPF2Effect filter(params, {8000, 1});
  // At a rate of 16 the same limit would be 7.2 Hz, so a second clamp would lose the 1000 Hz that
  // were set.
  filter.Prepare({16, 1});  // the stored frequency is kept, not clamped again
  EXPECT_EQ(filter.GetFrequency(), 1000.0);
}

TEST(FilterTest, UnitGainPeakingAndShelvesPassTheBlock) {
  for (EffectType type : {EffectType::PeakEQ, EffectType::LoShelf, EffectType::HiShelf}) {
    const double params[] = {0.0, 800.0, 2.0, 1.0};
    auto effect = AudioEffect::Create(int32_t(type), params, {kFilterRate, 1});
    std::vector<float> samples = Sine(300.0, 2000);
    const std::vector<float> input = samples;
    effect->Process(samples.data(), 1, int32_t(samples.size()));
    // With gain 1 the numerator and denominator are equal, so each sample is compared from the
    // first on; there is no transient to skip.
    for (size_t i = 0; i < samples.size(); ++i)
      ASSERT_NEAR(samples[i], input[i], 1e-6f) << int(type) << " " << i;
  }
}

TEST(FilterTest, BypassKeepsTheHistoryRunning) {
  const double params[] = {0.0, 700.0, 3.0};
  // The steady filter is never bypassed and serves as the reference for the one that is switched.
  LPF2Effect steady(params, {kFilterRate, 2});
  LPF2Effect switched(params, {kFilterRate, 2});
  std::vector<float> a = Sine(500.0, 3000), b = a;
  std::vector<float> stereo_a(a.size() * 2), stereo_b(a.size() * 2);
  for (size_t i = 0; i < a.size(); ++i)
    stereo_a[2 * i] = stereo_a[2 * i + 1] = stereo_b[2 * i] = stereo_b[2 * i + 1] = a[i];
  steady.Process(stereo_a.data(), 2, 3000);
  switched.Process(stereo_b.data(), 2, 1000);
  switched.SetParam(0, 1.0);
  // The offset counts floats: frame 1000 of a stereo block starts at index 2000.
  switched.Process(stereo_b.data() + 2000, 2, 1000);
  for (size_t i = 2000; i < 4000; ++i) EXPECT_EQ(stereo_b[i], b[i / 2]);  // untouched while bypassed
  switched.SetParam(0, 0.0);
  switched.Process(stereo_b.data() + 4000, 2, 1000);
  // Frames 2000 to 2999 must match the reference exactly. They do so only if the filter kept
  // feeding its history while bypassed; a frozen history would click on return.
  for (size_t i = 4000; i < 6000; ++i) ASSERT_EQ(stereo_b[i], stereo_a[i]) << i;
}

TEST(FilterTest, EqRunsItsLiveBandsAndRestoresWhenBypassed) {
  const double cut[] = {0.0, 200.0, 1.0};
  auto low_pass = std::make_shared<LPF2Effect>(cut, AudioFormat{kFilterRate, 1});
  EQEffect eq({});
  // The other slots stay empty and are skipped. The EQ does not keep the band alive, so low_pass
  // has to be held here for as long as it should sound.
  eq.SetSlot(3, low_pass);
  std::vector<float> samples = Sine(8000.0, 4000);
  eq.Process(samples.data(), 1, 4000);
  // 8000 Hz lies far above the 200 Hz cut: of the amplitude 0.5 less than 0.001 is left.
  EXPECT_LT(SettledPeak(samples), 0.01f);

  eq.SetParam(0, 1.0);
  samples = Sine(8000.0, 4000);
  std::vector<float> input = samples;
  eq.Process(samples.data(), 1, 4000);
  EXPECT_EQ(samples, input);

  eq.SetParam(0, 0.0);
  low_pass.reset();  // the band is gone: the EQ passes the block
  eq.Process(samples.data(), 1, 4000);
  EXPECT_EQ(samples, input);
}

}  // namespace
}  // namespace audio
