#pragma once
// A silent output device driven by the test's own clock, with its context current and a bus
// manager, on a fresh library state. Tests move the clock and mix what is due; nothing sleeps.
//
// Threads: the test's own (the silent device mixes on the thread that moves its clock).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/Audio_Host.h"

namespace audio {

// What the library logged through CaptureLog, each text preceded by "level:".
std::string& CapturedLog();
void CaptureLog(int32_t p_level, const char* p_format, ...);

class SilentDeviceTest : public ::testing::Test {
 protected:
  SilentDeviceTest();
  ~SilentDeviceTest() override;
  void SetUp() override;
  void TearDown() override;

  // Moves the clock on by p_blocks blocks of the device and mixes them, one block at a time.
  // A block lasts a little more than the step the device moves its origin by, so each call
  // mixes exactly one block.
  int32_t RunBlocks(int32_t p_blocks);
  uint32_t NewSource();
  // A buffer of p_frames mono 16-bit frames at the device's rate (data owned by the fixture).
  uint32_t NewBuffer(uint32_t p_frames, int32_t p_rate = 48000);
  int32_t Geti(uint32_t p_source, SourceParam p_param);
  SourceState State(uint32_t p_source) {
    return static_cast<SourceState>(Geti(p_source, SourceParam::State));
  }

  static int64_t Now() { return s_now; }
  static inline int64_t s_now = 0;

  std::unique_ptr<ALCdevice_null> m_device;
  std::unique_ptr<DeviceContext> m_context;
  std::vector<std::unique_ptr<int16_t[]>> m_samples;
};

}  // namespace audio
