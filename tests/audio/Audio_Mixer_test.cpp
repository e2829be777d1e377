// The mixer, rendering on the silent device without real time: each block is pulled with
// MixBlock and the sources moved on with AdvanceSources, and the samples compared with what
// the sources, gains and bus effects must give.
#include <cmath>
#include <complex>
#include <functional>

#include "tests/audio/Audio_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

constexpr int32_t kMixerRate = 48000;

class MixerTest : public SilentDeviceTest {
 protected:
  void SetUp() override {
    SilentDeviceTest::SetUp();
    m_device->format = uint32_t(SampleFormat::StereoFloat);  // exact samples out
  }

  // Pulls p_frames frames in blocks of p_block and returns them (stereo, interleaved).
  std::vector<float> Render(int32_t p_frames, int32_t p_block = 480) {
    std::vector<float> out(size_t(2 * p_frames), 0.0f);
    for (int32_t done = 0; done < p_frames; done += p_block) {
      const int32_t frames = std::min(p_block, p_frames - done);
      if (m_between_blocks) m_between_blocks();
      MixBlock(*m_device, out.data() + 2 * done, frames);
      AdvanceSources(*m_context, frames);
    }
    return out;
  }

  // A non-spatial source playing mono float samples (kept by the fixture) at p_rate.
  uint32_t PlayFloats(std::vector<float> p_samples, int32_t p_rate = kMixerRate, bool p_loop = false,
                      uint32_t p_format = uint32_t(SampleFormat::MonoFloat)) {
    m_floats.push_back(std::move(p_samples));
    uint32_t buffer = 0;
    vvalGenBuffers(1, &buffer);
    vvalBufferData(buffer, p_format, m_floats.back().data(), int32_t(m_floats.back().size() * 4), p_rate);
    const uint32_t source = NewSource();
    vvalSourcei(source, SourceParam::NonSpatial, 1);
    vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
    vvalSourcei(source, SourceParam::Looping, p_loop ? 1 : 0);
    vvalSourcePlay(source);
    return source;
  }

  std::vector<std::vector<float>> m_floats;
  std::function<void()> m_between_blocks;
};

std::vector<float> MixerSine(double p_frequency, int32_t p_frames) {
  std::vector<float> samples(static_cast<size_t>(p_frames));
  for (int32_t i = 0; i < p_frames; ++i)
    samples[size_t(i)] = 0.5f * float(std::sin(2.0 * M_PI * p_frequency * i / kMixerRate));
  return samples;
}

TEST(MixerStepTest, StepsAreFixedPointRatesTimesPitch) {
  struct Case {
    float doppler, pitch;
    int32_t buffer_rate, device_rate;
    uint32_t step;
  };
  const Case cases[] = {{1, 1, 44100, 48000, 15052}, {1, 1, 48000, 48000, 16384},
                        {1, 2, 24000, 48000, 16384}, {0.5f, 1, 48000, 48000, 8192},
                        {1, 0, 48000, 48000, 0},     {1, 1, 48000, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(SourceStep(c.doppler, c.pitch, c.buffer_rate, c.device_rate), c.step)
        << c.buffer_rate << " " << c.pitch;
}

TEST_F(MixerTest, SixteenBitOutputIsScaledClampedAndTruncated) {
  m_device->format = uint32_t(SampleFormat::Stereo16);
  (void)PlayFloats({1.0f, -1.0f, 0.5f, -0.25f, 2.0f, 0.00002f, 0.0f});
  std::vector<int16_t> out(2 * 8, 1);
  MixBlock(*m_device, out.data(), 8);
  const int16_t expected[] = {32767, -32768, 16384, -8192, 32767, 0, 0, 0};
  for (size_t f = 0; f < 8; ++f) {
    EXPECT_EQ(out[2 * f], expected[f]) << f;
    EXPECT_EQ(out[2 * f + 1], expected[f]) << f;
  }
}

TEST_F(MixerTest, ResamplesByLinearInterpolation) {
  const uint32_t source = PlayFloats({0.0f, 0.5f, 1.0f, 0.0f, -1.0f, 0.25f}, kMixerRate / 2);
  const std::vector<float> out = Render(12, 12);
  // The last frame interpolates against itself; the step past it ends the data unmixed.
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.375f, 0.25f, 0.0f};
  for (size_t f = 0; f < 12; ++f) EXPECT_FLOAT_EQ(out[2 * f], expected[f]) << f;
  EXPECT_EQ(State(source), SourceState::Stopped);
}

TEST_F(MixerTest, StereoSourcesKeepTheirSidesOnAStereoDevice) {
  (void)PlayFloats({0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f}, kMixerRate, false,
                   uint32_t(SampleFormat::StereoFloat));
  const std::vector<float> out = Render(2, 2);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], -0.25f);
  for (int32_t d : {1, 2, 4, 6, 7, 8}) EXPECT_EQ(StereoSourceWeight(*m_device, 1, d, 0, 0), 1.0f);
  EXPECT_EQ(StereoSourceWeight(*m_device, 2, 1, 1, 0), 0.707f);
  EXPECT_EQ(StereoSourceWeight(*m_device, 2, 3, 0, 0), 0.0f);
  EXPECT_EQ(StereoSourceWeight(*m_device, 3, 2, 0, 0), 0.0f);
}

TEST_F(MixerTest, LoopsWrapWhereTheBufferSays) {
  const uint32_t source = PlayFloats(std::vector<float>(100, 0.1f), kMixerRate, true);
  Buffer* buffer = FindSource(*m_context, source)->current;
  buffer->loop_start = 20;
  buffer->loop_end = 80;
  BufferNewData(*m_context, *FindSource(*m_context, source));  // takes up the play
  FindSource(*m_context, source)->sample_offset = 70;
  AdvanceSources(*m_context, 90);
  EXPECT_EQ(Geti(source, SourceParam::SampleOffset), 40);
  EXPECT_EQ(State(source), SourceState::Playing);
}

// A fade stepped once a block drives the source's gain; the mixer glides within each block from
// the last block's gain, so the output follows the fade's line one block late.
TEST_F(MixerTest, AGainFadeRampsTheOutput) {
  const uint32_t source = PlayFloats(std::vector<float>(kMixerRate, 0.5f));
  GainFade fade;
  fade.Init(1.0f);
  fade.Start(0.0f, 100, 0);
  int64_t now = 0;
  m_between_blocks = [&] {
    (void)fade.Step(now);
    vvalSourcef(source, SourceParam::Gain, fade.GetValue());
    now += 10000000;  // 480 frames
  };
  const std::vector<float> out = Render(6000);
  for (int32_t f = 0; f < 6000; f += 7) {
    const float gain = std::clamp(1.0f - float(f - 480) / 4800.0f, 0.0f, 1.0f);
    ASSERT_NEAR(out[size_t(2 * f)], 0.5f * gain, 1e-5f) << f;
  }
}

// |H| of the analog prototype at the frequency the bilinear transform maps p_frequency to.
double EffectPrototypeGain(EffectType p_type, double p_f0, double p_q, double p_gain, double p_frequency) {
  const double w = std::tan(M_PI * p_frequency / kMixerRate) / std::tan(M_PI * p_f0 / kMixerRate);
  const std::complex<double> s(0.0, w);
  const double a = std::sqrt(p_gain);
  const double ra = std::sqrt(a) / p_q;
  switch (p_type) {
    case EffectType::LPF2:
      return std::abs(1.0 / (s * s + s / p_q + 1.0));
    case EffectType::HPF2:
      return std::abs(s * s / (s * s + s / p_q + 1.0));
    case EffectType::PeakEQ:
      return std::abs((s * s + s * (a / p_q) + 1.0) / (s * s + s / (a * p_q) + 1.0));
    case EffectType::LoShelf:
      return std::abs(a * (s * s + ra * s + a) / (a * s * s + ra * s + 1.0));
    case EffectType::HiShelf:
      return std::abs(a * (a * s * s + ra * s + 1.0) / (s * s + ra * s + a));
    default:
      return 0.0;
  }
}

TEST_F(MixerTest, SinesThroughEachFilterAreShapedAsItsResponseSays) {
  struct Case {
    EffectType type;
    double f0, q, gain;
  };
  const Case cases[] = {{EffectType::LPF2, 1000, 1.5, 1},
                        {EffectType::HPF2, 1000, 2.0, 1},
                        {EffectType::PeakEQ, 2000, 1.0, 4.0},
                        {EffectType::LoShelf, 500, 1.0, 0.25},
                        {EffectType::HiShelf, 5000, 1.0, 3.0}};
  AudioBusManager& buses = *AudioBusManager::Get();
  for (const Case& c : cases) {
    for (double frequency : {120.0, c.f0, 9600.0}) {
      const double params[] = {0.0, c.f0, c.q, c.gain};
      buses.GetMainBus().SetSlot(0, buses.FindEffect(buses.CreateEffect(int32_t(c.type), params)));
      const uint32_t source = PlayFloats(MixerSine(frequency, kMixerRate), kMixerRate, true);
      const std::vector<float> out = Render(9600);
      vvalSourceStopImmediate(source);
      // The amplitude from the mean square over the second half: a whole number of periods.
      double sum = 0.0;
      for (size_t i = out.size() / 2; i < out.size(); ++i) sum += double(out[i]) * double(out[i]);
      const double amplitude = std::sqrt(2.0 * sum / double(out.size() / 2));
      const double expected = 0.5 * EffectPrototypeGain(c.type, c.f0, c.q, c.gain, frequency);
      EXPECT_NEAR(amplitude, expected, 0.01 * expected + 2e-4)
          << "type " << int(c.type) << " at " << frequency << " Hz";
    }
  }
}

TEST_F(MixerTest, ADelayOnABusEchoesAtItsSampleOffset) {
  AudioBusManager& buses = *AudioBusManager::Get();
  const double params[] = {0.0, 0.0078125, 0.5, 0.5};  // 375 frames, half wet
  buses.GetMainBus().SetSlot(2, buses.FindEffect(buses.CreateEffect(int32_t(EffectType::Delay), params)));
  std::vector<float> impulse(10, 0.0f);
  impulse[3] = 0.8f;
  (void)PlayFloats(impulse);
  const std::vector<float> out = Render(1200);
  for (int32_t f = 0; f < 1200; ++f) {
    // Dry at frame 3 (half), then echoes every 376 frames, each half the last.
    const int32_t echo = f >= 3 && (f - 3) % 376 == 0 ? (f - 3) / 376 : -1;
    const float expected = echo < 0 ? 0.0f : echo == 0 ? 0.4f : 0.4f * std::ldexp(1.0f, 1 - echo);
    ASSERT_NEAR(out[size_t(2 * f)], expected, 1e-6f) << f;
    ASSERT_NEAR(out[size_t(2 * f + 1)], expected, 1e-6f) << f;
  }
}

TEST_F(MixerTest, ALoopedVorbisStreamPlaysOnWithoutAClickAtTheLoopPoint) {
  AudioEngineState& engine = AudioEngineState::Create(0);
  std::vector<uint8_t> data = ReadVorbis(kLoopSine);
  const uint32_t source = NewSource();
  vvalSourcei(source, SourceParam::NonSpatial, 1);
  vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Streaming));
  DecodingTaskSetup setup;
  setup.sound_name = "snd_loop";
  setup.data = data.data();
  setup.size = data.size();
  setup.source_id = source;
  setup.noise_id = 400001;
  setup.loop = true;
  engine.AddDecodingTask(std::make_unique<DecodingTask>(setup));
  vvalSourcePlay(source);
  m_between_blocks = [&] { engine.GetDecoderPool().UpdateAll(); };
  const std::vector<float> out = Render(3 * kMixerRate, 1600);
  // The source waits for its first chunks during the first blocks; then the sine runs on.
  EXPECT_EQ(State(source), SourceState::Playing);
  float steepest = 0.0f;
  for (size_t f = 4000; f < 40000; ++f) steepest = std::max(steepest, std::fabs(out[2 * f + 2] - out[2 * f]));
  EXPECT_GT(steepest, 0.02f);
  for (size_t f = 40000; f + 1 < size_t(3 * kMixerRate); ++f)
    ASSERT_LE(std::fabs(out[2 * f + 2] - out[2 * f]), steepest * 1.25f) << "frame " << f;
  float peak = 0.0f;
  for (size_t f = 2 * kMixerRate; f < size_t(3 * kMixerRate); ++f)
    peak = std::max(peak, std::fabs(out[2 * f]));
  EXPECT_NEAR(peak, 0.5f, 0.02f);
  vvalSourceStopImmediate(source);  // lets go of the queue before its pool goes
  AudioEngineState::Destroy();
}

}  // namespace
}  // namespace audio
