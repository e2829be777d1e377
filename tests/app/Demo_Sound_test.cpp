// The demo game's sound in the real runner: a headless run on the silent device with
// RUNNER_AUDIO_WAV records what the game mixed. The demo's audio group files load at start-up and
// the pause menu's click (an interface sound of group 3, read from its audio group file) is heard
// when the player pauses, and nothing before; the open menu lowers the music. -room brings the
// game back to the start-up's first room, a playing room, before the logo and its music come.
// Without it the title tune plays from the logo on.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "tests/app/Escape_Press.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/app/Wav_Samples.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

constexpr int kSoundFrames = 90;
constexpr int kPressFrame = 40;
using testing_support::kFramesPerSecond;

// The loudest sample of the mix between two times (seconds).
int32_t Peak(const std::vector<int16_t>& p_samples, int32_t p_channels, int32_t p_rate, double p_from,
             double p_to) {
  const size_t first = size_t(p_from * p_rate) * size_t(p_channels);
  const size_t last = std::min(p_samples.size(), size_t(p_to * p_rate) * size_t(p_channels));
  int32_t peak = 0;
  for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(int32_t(p_samples[i])));
  return peak;
}

TEST(DemoSoundTest, ThePauseMenusClickIsHeardWhenThePlayerPausesAndNothingBefore) {
  ::testing_support::TempFolder folder;
  const std::string playback = folder.Path("escape.rec");
  const std::string wav = folder.Path("mix.wav");
  testing_support::WriteEscapePress(playback, kSoundFrames, kPressFrame);
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", std::to_string(kSoundFrames), "-virtualclock",
       "-playback", playback, "-room", "rm_start", "-statedump", folder.Path("state.json")},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root(), "RUNNER_AUDIO_WAV=" + wav});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("Failed to load audiogroup"), std::string::npos)
      << "the group files sit beside the data file";
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;

  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr);
  json_object* globals = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(root, "globals", &globals));
  json_object* music_lowered = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(globals, "music_lowered", &music_lowered));
  EXPECT_NEAR(json_object_get_double(music_lowered), 0.4, 0.01)
      << "the open menu lowers the music towards 0.4";
  json_object_put(root);

  int32_t channels = 0;
  const std::vector<int16_t> samples = testing_support::WavSamples(wav, &channels);
  ASSERT_GT(channels, 0);
  const int32_t rate = 48000;
  const double press = double(kPressFrame) / kFramesPerSecond;
  EXPECT_EQ(Peak(samples, channels, rate, 0, press - 0.05), 0) << "no sound before the pause";
  EXPECT_GT(Peak(samples, channels, rate, press, press + 0.3), 1000) << "the click after it";
}

// With the audio off the demo runs silent: no main bus, no effects, no groups, and no script error.
// The start-up as a player meets it: silence until the logo, then the title tune, streamed from
// its audio group file, through the logo and into the title screen.
TEST(DemoSoundTest, TheTitleMusicIsHeardFromTheLogoOn) {
  constexpr int kTitleFrames = 360;
  ::testing_support::TempFolder folder;
  const std::string wav = folder.Path("mix.wav");
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", std::to_string(kTitleFrames), "-virtualclock",
       "-statedump", folder.Path("state.json")},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root(), "RUNNER_AUDIO_WAV=" + wav});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  const std::string state = folder.Read("state.json");
  EXPECT_NE(state.find("\"rm_logo\",\"rm_title\"]"), std::string::npos) << state.substr(0, 400);

  int32_t channels = 0;
  const std::vector<int16_t> samples = testing_support::WavSamples(wav, &channels);
  ASSERT_GT(channels, 0);
  const int32_t rate = 48000;
  EXPECT_EQ(Peak(samples, channels, rate, 0, 0.3), 0) << "nothing before the logo";
  for (double second = 1; second < 5; ++second)
    EXPECT_GT(Peak(samples, channels, rate, second, second + 1), 500)
        << "the tune plays in second " << second;
}

TEST(DemoSoundTest, WithTheAudioOffTheDemoRunsSilent) {
  ::testing_support::TempFolder folder;
  testing_support::RunnerRun run =
      testing_support::RunRunner({"-game", test_paths::kDemoData, "-headless", "-noaudio", "-frames", "30",
                                  "-virtualclock", "-statedump", folder.Path("state.json")},
                                 folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr);
  json_object* frame = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(root, "frame", &frame));
  EXPECT_GE(json_object_get_int(frame), 29) << "the game ran its frames";
  json_object_put(root);
}

}  // namespace
}  // namespace app
