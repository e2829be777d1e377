// A sound a script plays, heard in the real runner's mix: a headless run on the silent device with
// RUNNER_AUDIO_WAV writes what it mixed into a WAV file, whose samples show the sound played. And
// a run that ends on an uncaught script error while the sound plays ends cleanly, as a normal run
// does: its shut-down saves the high scores the game added.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/app/Wav_Samples.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sounds.h"

namespace app {
namespace {

using testing_support::RunnerRun;
using testing_support::WavSamples;

using testing_support::kFramesPerSecond;
constexpr int32_t kRate = 48000;
constexpr int16_t kVoiceLevel = 12000;
constexpr double kSoundSeconds = 0.25;

// o_voice (code 4 of the frame test game) plays sound 0, a quarter second at one level, when it
// is created; the other codes are listed so that the indices match the game's. With p_fails its
// Step (code 5) raises an error no script catches, and an o_keeper adds a high score when it is
// created (code 6).
wad::WadFile VoiceGame(bool p_fails = false) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Voice";
  general.display_name = "Voice";
  general.room_order = {0};
  general.game_speed = kFramesPerSecond;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {{"tsl_Object_o_left_Collision_1", {}, std::nullopt},
                        {"tsl_Object_o_right_Collision_0", {}, std::nullopt},
                        {"tsl_Object_o_sound_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_sound_Step_0", {}, std::nullopt},
                        {"tsl_Object_o_voice_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_voice_Step_0", {}, std::nullopt},
                        {"tsl_Object_o_keeper_Create_0", {}, std::nullopt}});
  wad::ObjectDesc voice;
  voice.name = "o_voice";
  voice.events = {{world::EventKind::Create, 0, 4}};
  wad::ObjectDesc keeper;
  keeper.name = "o_keeper";
  keeper.events = {{world::EventKind::Create, 0, 6}};
  if (p_fails) voice.events.push_back({world::EventKind::Step, 0, 5});
  wad::AddObjects(writer, {voice, keeper});
  wad::RoomDesc room;
  room.name = "rm_voice";
  room.speed = kFramesPerSecond;
  room.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001}};
  room.creation_order = {100001};
  if (p_fails) {
    room.instances.push_back({.x = 0, .y = 0, .object = 1, .id = 100002});
    room.creation_order.push_back(100002);
  }
  wad::AddRooms(writer, {room});
  const std::vector<int16_t> samples(size_t(kSoundSeconds * kRate), kVoiceLevel);
  wad::AddSounds(writer, {wad::SoundDesc{"snd_level", wad::kSoundWav, "", 1.0f, 0, 0, float(kSoundSeconds)}});
  wad::AddAudioGroups(writer, {"audiogroup_default"});
  wad::AddAudioData(writer, {wad::WavImage(samples, kRate)});
  writer.AddStringTable();
  return writer.Finish();
}

TEST(VoiceRunTest, AHeadlessRunRecordsTheSoundAScriptPlays) {
  ::testing_support::TempFolder temp;
  const std::string folder = temp.Root();
  wad::WadFile file = VoiceGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  ASSERT_TRUE(wad::WriteFileBytes(folder + "/data.win", file.bytes));
  const std::string wav = folder + "/mix.wav";
  RunnerRun run = testing_support::RunProgram(
      test_paths::kFrameGame, {"-game", folder + "/data.win", "-virtualclock", "-headless", "-frames", "60"},
      folder + "/output.txt", {"RUNNER_AUDIO_WAV=" + wav});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_NE(run.output.find("voice: 4000"), std::string::npos) << "the built-in gave no instance:\n"
                                                               << run.output;

  int32_t channels = 0;
  const std::vector<int16_t> samples = WavSamples(wav, &channels);
  ASSERT_GT(channels, 0);
  // The mix holds the sound's level for about its length (panned to the speakers, so each side at
  // a share of it), and silence after it.
  size_t loud = 0;
  int16_t peak = 0;
  for (int16_t sample : samples) {
    if (sample > kVoiceLevel / 4) ++loud;
    peak = std::max(peak, sample);
  }
  const double loud_seconds = double(loud) / channels / kRate;
  EXPECT_NEAR(loud_seconds, kSoundSeconds, 0.05) << "peak " << peak << " of " << samples.size() << " samples";
  EXPECT_LE(peak, kVoiceLevel);
  EXPECT_GT(samples.size() / size_t(channels), size_t(kRate / 2)) << "a second of frames was mixed";
  EXPECT_EQ(samples.back(), 0) << "silence after the sound";
}

// The error's report, exit code 1, and a shut-down that neither touches freed audio state nor
// leaves memory unowned (the sanitizer build reports either in the output).
TEST(VoiceRunTest, AnUncaughtErrorWhileASoundPlays_EndsWithItsReportAndACleanShutdown) {
  ::testing_support::TempFolder temp;
  const std::string folder = temp.Root();
  wad::WadFile file = VoiceGame(true);
  ASSERT_TRUE(file.Ok()) << file.error;
  ASSERT_TRUE(wad::WriteFileBytes(folder + "/data.win", file.bytes));
  RunnerRun run = testing_support::RunProgram(
      test_paths::kFrameGame, {"-game", folder + "/data.win", "-virtualclock", "-headless", "-frames", "60"},
      folder + "/output.txt", {"XDG_DATA_HOME=" + folder});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("voice: 4000"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("keeper: score kept"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("o_voice fails on purpose"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
  // The shut-down ran: the high-score table went to the save area with the game's entry.
  std::string saved;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename() == "hiscore.dat") {
      std::ifstream in(entry.path(), std::ios::binary);
      saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  EXPECT_NE(saved.find("kept"), std::string::npos) << "no saved high score under " << folder << "\n"
                                                   << run.output;
}

}  // namespace
}  // namespace app
