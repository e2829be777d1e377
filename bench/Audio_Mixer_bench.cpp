// The mixer: CPU time per second of 48 kHz stereo output with 32, 128 and 256 playing voices
// (looping 44.1 kHz mono and stereo 16-bit sounds, resampled, spread over the listener's plane,
// through the main bus with its gain), beside a plain copy of the same number of samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runner/audio/Audio_Host.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kBlock = 480;  // 10 ms

// A silent device, its context and bus manager, and p_voices looping sources; torn down after.
class MixerRig {
 public:
  explicit MixerRig(int32_t p_voices) {
    audio::AudioBusManager::Create();
    m_device = audio::OpenNullDevice(nullptr);
    m_context = audio::vvalcCreateContext(m_device.get());
    audio::vvalcMakeContextCurrent(m_context.get());
    for (int32_t channels : {1, 2}) {
      m_samples.emplace_back(size_t(44100 * channels));
      for (size_t i = 0; i < m_samples.back().size(); ++i)
        m_samples.back()[i] = int16_t(8000.0 * std::sin(double(i) * 0.05));
      uint32_t buffer = 0;
      audio::vvalGenBuffers(1, &buffer);
      const auto format = channels == 1 ? audio::SampleFormat::Mono16 : audio::SampleFormat::Stereo16;
      audio::vvalBufferData(buffer, uint32_t(format), m_samples.back().data(),
                            int32_t(m_samples.back().size() * 2), 44100);
      m_buffers.push_back(buffer);
    }
    for (int32_t v = 0; v < p_voices; ++v) {
      uint32_t source = 0;
      audio::vvalGenSources(1, &source);
      audio::vvalSourcei(source, audio::SourceParam::Buffer, int32_t(m_buffers[size_t(v % 2)]));
      audio::vvalSourcei(source, audio::SourceParam::Looping, 1);
      const float angle = float(v) * 0.7f;
      audio::vvalSource3f(source, audio::SourceParam::Position, 5.0f * std::cos(angle), 0.0f,
                          5.0f * std::sin(angle));
      audio::vvalSourcePlay(source);
    }
    m_output.resize(size_t(kBlock) * 2);
  }
  ~MixerRig() {
    audio::vvalcMakeContextCurrent(nullptr);
    m_context.reset();
    m_device.reset();
    audio::AudioBusManager::Destroy();
  }
  // One second of output.
  void MixSecond() {
    for (int32_t done = 0; done < kRate; done += kBlock) {
      audio::MixBlock(*m_device, m_output.data(), kBlock);
      audio::AdvanceSources(*m_context, kBlock);
    }
  }
  const std::vector<int16_t>& Output() const { return m_output; }

 private:
  audio::AudioLibrary m_library;  // made first, freed last
  std::unique_ptr<audio::ALCdevice_null> m_device;
  std::unique_ptr<audio::DeviceContext> m_context;
  std::vector<std::vector<int16_t>> m_samples;
  std::vector<uint32_t> m_buffers;
  std::vector<int16_t> m_output;
};

void BM_MixerSecondOfOutput(benchmark::State& p_state) {
  MixerRig rig(int32_t(p_state.range(0)));
  for (auto _ : p_state) {
    rig.MixSecond();
    benchmark::DoNotOptimize(rig.Output().data());
  }
  // One iteration is a second of output: CPU seconds per iteration × 100 is the share of a core.
  p_state.counters["core_percent"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerSecondOfOutput)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// The baseline: copying as many samples as the voices give in one second (one per voice per
// output frame per channel of the stereo output), block by block.
void BM_MixerCopyBaseline(benchmark::State& p_state) {
  const size_t voices = size_t(p_state.range(0));
  std::vector<float> source(size_t(kBlock) * 2, 0.25f), destination(size_t(kBlock) * 2);
  for (auto _ : p_state) {
    for (int32_t done = 0; done < kRate; done += kBlock)
      for (size_t v = 0; v < voices; ++v) {
        std::copy(source.begin(), source.end(), destination.begin());
        benchmark::ClobberMemory();
      }
    benchmark::DoNotOptimize(destination.data());
  }
}
BENCHMARK(BM_MixerCopyBaseline)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
