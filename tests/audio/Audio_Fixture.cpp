// The silent device's fixture: the device, its context and the bus manager made and ended around
// each test, and the clock moved a block at a time.
#include "tests/audio/Audio_Fixture.h"

#include <cstdarg>
#include <cstdio>

namespace audio {

// The text lives in a function-local static, so it carries over from test to test until someone
// clears it.
std::string& CapturedLog() {
  static std::string text;
  return text;
}

void CaptureLog(int32_t p_level, const char* p_format, ...) {
  char text[2048];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  // Nothing separates entries but the newlines the messages bring themselves: level 2 with "abc"
  // adds "2:abc".
  CapturedLog() += std::to_string(p_level) + ":" + text;
}

SilentDeviceTest::SilentDeviceTest() = default;
SilentDeviceTest::~SilentDeviceTest() = default;

void SilentDeviceTest::SetUp() {
  // The clock is static and would otherwise keep the last test's time, so it goes back to zero
  // before the device can read it through Now.
  s_now = 0;
  AudioBusManager::Create();
  m_device = OpenNullDevice(&Now);
  m_context = vvalcCreateContext(m_device.get());
  vvalcMakeContextCurrent(m_context.get());
  ASSERT_EQ(m_device->MixDue(s_now), 0);  // sets the clock origin
  (void)vvalGetError();
}

void SilentDeviceTest::TearDown() {
  // Taken down in reverse: the context stops being current before it is destroyed, and goes before
  // the device it was created from.
  vvalcMakeContextCurrent(nullptr);
  m_context.reset();
  m_device.reset();
  AudioBusManager::Destroy();
}

int32_t SilentDeviceTest::RunBlocks(int32_t p_blocks) {
  // Rounded up to whole nanoseconds so the clock never falls short of a block: 1024 frames at
  // 48000 Hz give 21333334, not 21333333. The 64-bit cast comes first because the product
  // overflows 32 bits.
  const int64_t block =
      (int64_t(m_device->update_size) * 1000000000 + m_device->sample_rate - 1) / m_device->sample_rate;
  int32_t mixed = 0;
  for (int32_t i = 0; i < p_blocks; ++i) {
    s_now += block;
    mixed += m_device->MixDue(s_now);
  }
  return mixed;
}

uint32_t SilentDeviceTest::NewSource() {
  uint32_t id = 0;
  vvalGenSources(1, &id);
  return id;
}

uint32_t SilentDeviceTest::NewBuffer(uint32_t p_frames, int32_t p_rate) {
  // The array is zeroed, so the buffer is silence. Growing the vector moves only the pointers, so
  // earlier buffers' data stays where it is.
  m_samples.push_back(std::make_unique<int16_t[]>(p_frames));
  uint32_t id = 0;
  vvalGenBuffers(1, &id);
  vvalBufferData(id, static_cast<uint32_t>(SampleFormat::Mono16), m_samples.back().get(),
                 int32_t(p_frames * 2), p_rate);
  return id;
}

int32_t SilentDeviceTest::Geti(uint32_t p_source, SourceParam p_param) {
  // A value no test expects, so a query that writes nothing shows up as a mismatch.
  int32_t value = -12345;
  vvalGetSourcei(p_source, p_param, &value);
  return value;
}

}  // namespace audio
