#pragma once
// A silent output device driven by the test's own clock, with its context current and a bus
// manager, on a fresh library state. Tests move the clock and mix what is due; nothing sleeps.

#include <gtest/gtest.h>

#include "runner/audio/Audio.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace audio {

// What the library logged through CaptureLog, each text preceded by "level:".
inline std::string& CapturedLog() {
  static std::string text;
  return text;
}
inline void CaptureLog(int32_t p_level, const char* p_format, ...) {
  char text[2048];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  CapturedLog() += std::to_string(p_level) + ":" + text;
}

class SilentDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_now = 0;
    AudioBusManager::Create();
    m_device = OpenNullDevice(&Now);
    m_context = vvalcCreateContext(m_device.get());
    vvalcMakeContextCurrent(m_context.get());
    ASSERT_EQ(m_device->MixDue(s_now), 0);  // sets the clock origin
    (void)vvalGetError();
  }
  void TearDown() override {
    vvalcMakeContextCurrent(nullptr);
    m_context.reset();
    m_device.reset();
    AudioBusManager::Destroy();
  }

  // Moves the clock on by p_blocks blocks of the device and mixes them, one block at a time.
  // A block lasts a little more than the step the device moves its origin by, so each call
  // mixes exactly one block.
  int32_t RunBlocks(int32_t p_blocks) {
    const int64_t block = (int64_t(m_device->update_size) * 1000000000 + m_device->sample_rate - 1) /
                          m_device->sample_rate;
    int32_t mixed = 0;
    for (int32_t i = 0; i < p_blocks; ++i) {
      s_now += block;
      mixed += m_device->MixDue(s_now);
    }
    return mixed;
  }

  uint32_t NewSource() {
    uint32_t id = 0;
    vvalGenSources(1, &id);
    return id;
  }

  // A buffer of p_frames mono 16-bit frames at the device's rate (data owned by the fixture).
  uint32_t NewBuffer(uint32_t p_frames, int32_t p_rate = 48000) {
    m_samples.push_back(std::make_unique<int16_t[]>(p_frames));
    uint32_t id = 0;
    vvalGenBuffers(1, &id);
    vvalBufferData(id, static_cast<uint32_t>(SampleFormat::Mono16), m_samples.back().get(),
                   int32_t(p_frames * 2), p_rate);
    return id;
  }

  int32_t Geti(uint32_t p_source, SourceParam p_param) {
    int32_t value = -12345;
    vvalGetSourcei(p_source, p_param, &value);
    return value;
  }
  SourceState State(uint32_t p_source) { return static_cast<SourceState>(Geti(p_source, SourceParam::State)); }

  static int64_t Now() { return s_now; }
  static inline int64_t s_now = 0;

  std::unique_ptr<ALCdevice_null> m_device;
  std::unique_ptr<DeviceContext> m_context;
  std::vector<std::unique_ptr<int16_t[]>> m_samples;
};

}  // namespace audio
