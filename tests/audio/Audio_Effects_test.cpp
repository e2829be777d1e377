// Gain, delay, reverb, tremolo, bitcrusher and compressor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/audio/Audio_Host.h"

namespace audio {
namespace {

constexpr int32_t kEffectsRate = 48000;

// A ramp from 1 to 0 over 720 frames falls by 1/720 a call, so after 719 calls about 0.0014 is
// left. Call 720 is compared with a tolerance because summed steps carry rounding; the call after
// it must give the target exactly, so no rounding error stays in the gain.
TEST(RampTest, ReachesItsTargetAfterExactly720Frames) {
  LinearRamp ramp(1.0f);
  EXPECT_EQ(ramp.Next(), 1.0f);  // creation: no ramp
  ramp.Set(0.0f);
  float value = 1.0f;
  for (int32_t i = 0; i < 719; ++i) value = ramp.Next();
  EXPECT_GT(value, 0.0f);
  EXPECT_NEAR(ramp.Next(), 0.0f, 1e-5f);  // frame 720
  EXPECT_EQ(ramp.Next(), 0.0f);
}

TEST(DelayTest, EchoesAtItsSampleOffsetWithFeedback) {
  struct Case {
    double time;
    int32_t first_echo;  // the delay heard is rate × time + 1 frames
  };
  const Case cases[] = {{0.0078125, 376}, {0.0, 1}, {0.015625, 751}};  // whole frames at 48 kHz
  // The times are binary fractions, so rate × time is exact: 0.0078125 × 48000 = 375, and the
  // extra frame makes 376. Time 0 gives an echo on every frame from frame 1 on.
  for (const Case& c : cases) {
    const double params[] = {0.0, c.time, 0.5, 1.0};  // fully wet
    DelayEffect delay(params, {kEffectsRate, 2});
    std::vector<float> block(2 * 2000, 0.0f);
    block[0] = 1.0f;   // left impulse
    block[1] = -0.5f;  // right impulse
    delay.Process(block.data(), 2, 2000);
    for (int32_t f = 0; f < 2000; ++f) {
      // Echo n arrives n delays late, halved by the feedback each time round.
      const int32_t echo = f > 0 && f % c.first_echo == 0 ? f / c.first_echo : 0;
      // With a first echo at 376, frame 752 is echo 2 and its level is 2^(1 - 2) = 0.5 on the left
      // and -0.25 on the right. Frame 0 counts as silent because the fully wet mix drops the dry
      // impulse.
      const float level = echo > 0 ? std::ldexp(1.0f, 1 - echo) : 0.0f;
      ASSERT_NEAR(block[size_t(2 * f)], level, 1e-6f) << c.time << " frame " << f;
      ASSERT_NEAR(block[size_t(2 * f + 1)], -0.5f * level, 1e-6f) << c.time << " frame " << f;
    }
  }
  const double longest[] = {0.0, 5.0, 0.0, 1.0};
  DelayEffect delay(longest, {kEffectsRate, 2});
  // Five seconds need 240000 frames, and one more for the frame that is added to each delay.
  EXPECT_EQ(delay.LineLength(), 1 + 5 * kEffectsRate);
}

TEST(BitcrusherTest, QuantisesHeldValuesAtTheResolution) {
  struct Case {
    float input;
    float crushed;
  };
  // Resolution 2: one level above zero, two below.
  const Case cases[] = {{0.9f, 1.0f},  {0.4f, 0.0f},   {0.6f, 1.0f},  {-0.3f, -0.5f},
                        {-0.2f, 0.0f}, {-0.8f, -1.0f}, {-2.0f, -1.0f}};
  // Above zero the outputs are 1 apart, below it 0.5 apart, and each input goes to the nearest:
  // -0.3 is closer to -0.5 than to 0, -0.2 is closer to 0. Input beyond full scale, such as -2.0,
  // is clamped to -1.
  for (const Case& c : cases) {
    const double params[] = {0.0, 1.0, 1.0, 2.0, 1.0};  // gain 1, factor 1, 2 bits, fully wet
    BitcrusherEffect crusher(params);
    float sample = c.input;
    crusher.Process(&sample, 1, 1);
    EXPECT_EQ(sample, c.crushed) << c.input;
  }
}

TEST(BitcrusherTest, HoldsEachValueForFactorFrames) {
  const double params[] = {0.0, 1.0, 20.0, 16.0, 1.0};
  BitcrusherEffect crusher(params);
  std::vector<float> ramp(60);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 100.0f;
  crusher.Process(ramp.data(), 1, 60);
  // Integer division finds the start of the held group: for i = 37, 37 / 20 * 20 = 20, so 0.20 is
  // expected. The tolerance leaves room for the 16-bit steps.
  for (size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(ramp[i], float(i / 20 * 20) / 100.0f, 1e-4f) << i;
}

// A constant stereo block through a compressor; the last frame's left sample.
float Compress(double p_threshold, double p_ratio, float p_level, int32_t p_frames) {
  const double params[] = {0.0, 1.0, p_threshold, p_ratio, 0.001, 0.01, 1.0};
  CompressorEffect compressor(params, {kEffectsRate, 2});
  std::vector<float> block(size_t(2 * p_frames), p_level);
  compressor.Process(block.data(), 2, p_frames);
  // The last frame is read so that the gain has had the whole block to settle; for 4800 frames
  // that is index 9598 after 0.1 s.
  return block[size_t(2 * p_frames - 2)];
}

TEST(CompressorTest, ReducesOnlyAboveTheThreshold) {
  EXPECT_FLOAT_EQ(Compress(0.5, 4.0, 0.5f, 4800), 0.5f);    // at the threshold
  EXPECT_FLOAT_EQ(Compress(0.1, 1.0, 0.9f, 4800), 0.9f);    // ratio 1
  EXPECT_FLOAT_EQ(Compress(0.5, 4.0, 0.25f, 4800), 0.25f);  // below
  // 1.0 is 6.02 dB over 0.5; ratio 4 leaves a quarter of it: 0.5 × 10^(6.02 / 4 / 20).
  EXPECT_NEAR(Compress(0.5, 4.0, 1.0f, 4800), 0.5f * std::pow(2.0f, 0.25f), 1e-3f);
}

TEST(TremoloTest, SquareShapeAtFullIntensityGatesTheSignal) {
  const double params[] = {0.0, 10.0, 1.0, 0.0, 3.0};  // 10 Hz: 4800 frames a period
  TremoloEffect tremolo(params, {kEffectsRate, 1});
  std::vector<float> block(9600, 1.0f);
  tremolo.Process(block.data(), 1, 9600);
  // The gate is shut for the first 2400 frames of each period and open for the next 2400. The
  // frames tested stay at least ten away from the edges, so a short slope there does not matter.
  for (int32_t f : {10, 2000, 2390, 4810, 7000}) EXPECT_NEAR(block[size_t(f)], 0.0f, 1e-3f) << f;
  for (int32_t f : {2410, 3000, 4790, 7210, 9500}) EXPECT_NEAR(block[size_t(f)], 1.0f, 1e-3f) << f;
}

TEST(TremoloTest, OffsetShiftsTheOddChannels) {
  const double params[] = {0.0, 10.0, 1.0, 0.5, 4.0};  // triangle, odd channels half a period on
  TremoloEffect tremolo(params, {kEffectsRate, 2});
  std::vector<float> block(2 * 4800, 1.0f);
  tremolo.Process(block.data(), 2, 4800);
  // The triangle starts at 0 on the left and reaches 1 half a period later, at frame 2400. The
  // right channel is half a period ahead, so it runs the opposite way.
  EXPECT_NEAR(block[0], 0.0f, 1e-3f);
  EXPECT_NEAR(block[1], 1.0f, 1e-3f);
  EXPECT_NEAR(block[2 * 2400], 1.0f, 1e-3f);
  EXPECT_NEAR(block[2 * 2400 + 1], 0.0f, 1e-3f);
}

TEST(ReverbTest, WideningKeepsOldTailsAndStartsNewChannelsSilent) {
  const double params[] = {0.0, 0.7, 0.1, 1.0};
  Reverb1Effect reverb(params, {kEffectsRate, 2});
  std::vector<float> stereo(2 * 2000, 0.0f);
  stereo[0] = stereo[1] = 1.0f;
  reverb.Process(stereo.data(), 2, 2000);
  // Preparing for more channels must keep the reverb's lines for channels 0 and 1, which still
  // hold the impulse's tail.
  reverb.Prepare({kEffectsRate, 6});
  EXPECT_EQ(reverb.PreparedChannels(), 6);
  // The input is now silence, so whatever is heard comes from the state kept across Prepare.
  std::vector<float> wide(6 * 4000, 0.0f);
  reverb.Process(wide.data(), 6, 4000);
  float tails[6] = {};
  for (int32_t f = 0; f < 4000; ++f)
    for (int32_t k = 0; k < 6; ++k) tails[k] += std::fabs(wide[size_t(6 * f + k)]);
  EXPECT_GT(tails[0], 0.01f);
  EXPECT_GT(tails[1], 0.01f);
  // Exact zero is asked for: the new channels may not pick up any leftover of the stereo lines.
  for (int32_t k = 2; k < 6; ++k) EXPECT_EQ(tails[k], 0.0f) << k;
  // Twelve channels are asked for and eight prepared, the most this effect takes.
  reverb.Prepare({kEffectsRate, 12});
  EXPECT_EQ(reverb.PreparedChannels(), 8);
}

TEST(GainTest, SettingTheGainTakesEffectWithoutAGlide) {
  const double params[] = {0.0, 2.0};
  GainEffect gain(params);
  float block[4] = {0.5f, -0.5f, 0.25f, 1.0f};
  gain.Process(block, 2, 2);
  EXPECT_FLOAT_EQ(block[0], 1.0f);
  EXPECT_FLOAT_EQ(block[3], 2.0f);
  gain.SetParam(1, -1.0);  // clamped to 0
  gain.Process(block, 2, 2);
  // This sample is in the first frame after the change, where a glide would still leave some of
  // the old gain. Minus zero compares equal to zero, so the sign plays no part.
  EXPECT_EQ(block[1], -0.0f);
  EXPECT_EQ(gain.GetGain(), 0.0);
}

}  // namespace
}  // namespace audio
