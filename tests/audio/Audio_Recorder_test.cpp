// The silent device's recording: every mixed block lands in a WAV file whose header says its
// format and length, and whose samples are the sound that played.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

uint32_t U32At(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  return uint32_t(p_bytes[p_at]) | uint32_t(p_bytes[p_at + 1]) << 8 | uint32_t(p_bytes[p_at + 2]) << 16 |
         uint32_t(p_bytes[p_at + 3]) << 24;
}

using RecorderTest = PlaybackTest;

TEST_F(RecorderTest, MixedBlocksLandInAWavFile) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("recorder_" + std::to_string(::getpid()) + ".wav")).string();
  ASSERT_TRUE(m_device->RecordTo(path));
  const int32_t sound = AddSound("snd_tone", 0.1, 8192);  // 4800 frames
  ASSERT_NE(Play(sound), -1);
  RunBlocks(5);  // 8000 frames: the sound, then silence
  vvalcSetContextsDevice(m_context.get(), nullptr);
  m_device.reset();  // closing the device closes the file
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  ASSERT_EQ(bytes.size(), 44u + 8000u * 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(U32At(bytes, 4), 36u + 8000u * 4u);
  EXPECT_EQ(U32At(bytes, 24), 48000u);
  EXPECT_EQ(U32At(bytes, 40), 8000u * 4u);
  auto left = [&](size_t p_frame) { return int16_t(bytes[44 + 4 * p_frame] | bytes[45 + 4 * p_frame] << 8); };
  EXPECT_GT(left(100), 2000) << "the sound is heard";
  EXPECT_EQ(left(7000), 0) << "and then silence";
}

}  // namespace
}  // namespace audio
