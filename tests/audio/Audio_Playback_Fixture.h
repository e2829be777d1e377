#pragma once
// The playback interface on the silent device: the engine state (decoders without threads), the
// bus manager and a voice per source, sounds made from WAV images the fixture builds, and a tick
// that does what the library's frame tick does after the device has mixed.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/audio/Audio_Fixture.h"

namespace audio {

// A data image as the game data holds it: a 32-bit length, then a mono or stereo 16-bit WAV file
// of p_frames frames, every sample p_value.
inline std::vector<uint8_t> WavDataImage(uint32_t p_frames, int16_t p_value, int32_t p_rate = 48000,
                                         uint16_t p_channels = 1) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const uint32_t data_bytes = p_frames * 2u * p_channels;
  u32(36 + data_bytes + 8);  // the image's length
  tag("RIFF");
  u32(36 + data_bytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(p_channels);
  u32(uint32_t(p_rate));
  u32(uint32_t(p_rate) * 2u * p_channels);
  u16(uint16_t(2 * p_channels));
  u16(16);
  tag("data");
  u32(data_bytes);
  // The samples: the first one written, then the part filled so far copied onto the rest, doubling
  // each time (pushing them byte by byte was most of a game audio test's time in the sanitizer build,
  // which makes hundreds of one-second images a test).
  const size_t header_bytes = out.size();
  out.resize(header_bytes + data_bytes);
  uint8_t* samples = out.data() + header_bytes;
  if (data_bytes > 0) {
    samples[0] = uint8_t(uint16_t(p_value));
    samples[1] = uint8_t(uint16_t(p_value) >> 8);
  }
  for (size_t filled = 2; filled < data_bytes; filled *= 2)
    std::memcpy(samples + filled, samples, std::min<size_t>(filled, data_bytes - filled));
  return out;
}

// Registers a sound of group 0 with a WAV image of p_seconds at 48 kHz (kept in r_images, whose
// index is its data index) and prepares it; its index.
inline int32_t AddWavSound(std::vector<std::vector<uint8_t>>& r_images, const std::string& p_name,
                           double p_seconds, int16_t p_value = 8192, float p_gain = 1.0f) {
  r_images.push_back(WavDataImage(uint32_t(p_seconds * 48000.0), p_value));
  SoundAssetDesc desc;
  desc.name = p_name.c_str();
  desc.gain = p_gain;
  desc.data_index = int32_t(r_images.size() - 1);
  desc.duration = float(p_seconds);
  int32_t index = -1;
  EXPECT_EQ(VVAL_AudioCreate(&desc, &index), AudioResult::Ok);
  EXPECT_EQ(VVAL_GroupSetAssetData(0, desc.data_index, r_images.back().data()), AudioResult::Ok);
  Audio_GetSound(index)->Prepare();
  return index;
}

class PlaybackTest : public SilentDeviceTest {
 protected:
  void SetUp() override {
    SilentDeviceTest::SetUp();
    CapturedLog().clear();
    LoggingFunctions logging{CaptureLog};
    ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
    AudioEngineState::Create(0);
    Audio_InitPlayback();
  }
  void TearDown() override {
    Audio_QuitPlayback();
    AudioEngineState::Destroy();
    SilentDeviceTest::TearDown();
  }

  // A sound of group 0 with a WAV image of p_seconds at 48 kHz, prepared; its index.
  int32_t AddSound(const std::string& p_name, double p_seconds, int16_t p_value = 8192, float p_gain = 1.0f) {
    return AddWavSound(m_images, p_name, p_seconds, p_value, p_gain);
  }

  // Plays a sound plainly; the handle.
  int32_t Play(int32_t p_sound, double p_priority = 0.0, bool p_loop = false) {
    SoundPlayParams params;
    params.sound = p_sound;
    params.priority = p_priority;
    params.loop = p_loop;
    int32_t handle = -2;
    EXPECT_EQ(VVAL_AudioPlay(&params, &handle), AudioResult::Ok);
    return handle;
  }

  // What the library's tick does after the device mixed: the due events, then the rest.
  void Tick() {
    Library().events->CollectDue();
    Audio_TickPlayback(s_now);
  }

  // Sets the engine's voice count and a source per voice (the voice list must be empty).
  void SetVoices(int64_t p_count) {
    Audio_DeleteSources();
    AudioEngineState::Get()->SetNumVoices(p_count);
    Audio_CreateSources(p_count);
  }

  float Position(int32_t p_id) {
    float seconds = -1.0f;
    EXPECT_EQ(VVAL_AudioGetPlaybackPosition(p_id, &seconds), AudioResult::Ok);
    return seconds;
  }

  bool LogHas(const std::string& p_text) { return CapturedLog().find(p_text) != std::string::npos; }

  std::vector<std::vector<uint8_t>> m_images;
};

}  // namespace audio
