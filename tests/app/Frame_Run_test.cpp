// The frame in the real runner (a runner carrying the frame test game, Frame_Game_Main.cpp):
// the collision events of overlapping instances run every step, and the audio engine started
// by start-up ticks with the frames, so a playing sound's position follows the game's time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace app {
namespace {

using testing_support::RunnerRun;

constexpr int32_t kBox = 16;
using testing_support::kFramesPerSecond;

// A 16 x 16 sprite whose bounding box is its whole frame, on a page of its own; with
// p_broken_skeleton a skeleton sprite after it whose skeleton does not read.
void AddBoxSprite(wad::WadWriter& r_writer, bool p_broken_skeleton) {
  std::string error;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(std::vector<uint32_t>(kBox * kBox, 0xFFFFFFFFu), kBox, kBox, &error);
  ASSERT_TRUE(page) << error;
  wad::TexturePageEntryDesc entry = wad::WholePageEntry(*page, 0);
  entry.at = r_writer.NewLabel();
  wad::SpriteDesc sprite;
  sprite.name = "spr_box";
  sprite.width = sprite.height = kBox;
  sprite.bbox_right = sprite.bbox_bottom = kBox - 1;
  sprite.collision_kind = 0;  // the bounding box
  sprite.frames = {entry.at};
  wad::SpriteDesc bones;
  bones.name = "spr_bones";
  bones.kind = 2;
  bones.skeleton = wad::SkeletonDesc{7, "{}", "page.png\n", {{kBox, kBox}}};  // a format nobody reads
  bones.frames = {entry.at};
  if (p_broken_skeleton)
    wad::AddSprites(r_writer, {sprite, bones});
  else
    wad::AddSprites(r_writer, {sprite});
  wad::AddTexturePages(r_writer, {*page});
  wad::AddTexturePageEntries(r_writer, {entry});
}

// Where o_right stands, how wide o_left is drawn, and the options' flag word.
struct FrameLayout {
  int32_t right_x = kBox / 2;
  float left_xscale = 1.0f;
  uint64_t option_flags = wad::OptionsDesc{}.flags;
  bool broken_skeleton = false;
};

// o_left (100001 at 0, 0) and o_right (100002 at 8, 0) overlap and have collision events with
// each other; o_sound (100003) plays and reports a sound. The code names are the test game's.
wad::WadFile FrameGame(const FrameLayout& p_layout = {}) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Frame";
  general.display_name = "Frame";
  general.room_order = {0};
  general.game_speed = kFramesPerSecond;
  wad::AddGeneralSettings(writer, general);
  wad::OptionsDesc options;
  options.flags = p_layout.option_flags;
  wad::AddOptions(writer, options);
  wad::AddCode(writer, {{"tsl_Object_o_left_Collision_1", {}, std::nullopt},
                        {"tsl_Object_o_right_Collision_0", {}, std::nullopt},
                        {"tsl_Object_o_sound_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_sound_Step_0", {}, std::nullopt}});
  AddBoxSprite(writer, p_layout.broken_skeleton);
  wad::ObjectDesc left;
  left.name = "o_left";
  left.sprite = 0;
  left.events = {{world::EventKind::Collision, 1, 0}};
  wad::ObjectDesc right;
  right.name = "o_right";
  right.sprite = 0;
  right.events = {{world::EventKind::Collision, 0, 1}};
  wad::ObjectDesc sound;
  sound.name = "o_sound";
  sound.events = {{world::EventKind::Create, 0, 2}, {world::EventKind::Step, 0, 3}};
  wad::AddObjects(writer, {left, right, sound});
  wad::RoomDesc room;
  room.name = "rm_frame";
  room.speed = kFramesPerSecond;
  room.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001, .xscale = p_layout.left_xscale},
                    {.x = p_layout.right_x, .y = 0, .object = 1, .id = 100002},
                    {.x = 200, .y = 200, .object = 2, .id = 100003}};
  room.creation_order = {100001, 100002, 100003};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

class FrameRunTest : public ::testing::Test {
 protected:
  // A headless run unless p_window; the window is SDL's dummy one (no GL).
  RunnerRun Run(std::vector<std::string> p_arguments, bool p_window = false,
                const std::vector<std::string>& p_environment = {}, const FrameLayout& p_layout = {}) {
    wad::WadFile file = FrameGame(p_layout);
    EXPECT_TRUE(file.Ok()) << file.error;
    const std::string path = m_folder + "/data.win";
    EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
    std::vector<std::string> arguments{"-game", path};
    if (m_virtual_clock) arguments.push_back("-virtualclock");
    if (!p_window) arguments.push_back("-headless");
    arguments.insert(arguments.end(), p_arguments.begin(), p_arguments.end());
    return testing_support::RunProgram(test_paths::kFrameGame, arguments, m_folder + "/output.txt",
                                       p_environment);
  }

  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
  bool m_virtual_clock = true;  // runs on the virtual clock; false: the real one
};

size_t CountOf(const std::string& p_text, const std::string& p_needle) {
  size_t count = 0;
  for (size_t at = p_text.find(p_needle); at != std::string::npos; at = p_text.find(p_needle, at + 1))
    ++count;
  return count;
}

// The positions the sound reported, in step order.
std::vector<int64_t> SoundPositions(const std::string& p_output) {
  std::vector<int64_t> positions;
  const std::string prefix = "sound at ";
  for (size_t at = p_output.find(prefix); at != std::string::npos; at = p_output.find(prefix, at + 1))
    positions.push_back(std::stoll(p_output.substr(at + prefix.size())));
  return positions;
}

TEST_F(FrameRunTest, CollisionEventsOfOverlappingInstancesRunEveryStep) {
  RunnerRun run = Run({"-frames", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, "collision o_left 100001 with 100002\n"), 3u) << run.output;
  EXPECT_EQ(CountOf(run.output, "collision o_right 100002 with 100001\n"), 3u) << run.output;
  EXPECT_EQ(CountOf(run.output, "collision "), 6u) << "no other pair collides:\n" << run.output;
}

// o_left drawn 1/32 wider ends at 16.5, half a pixel into o_right beside it: as float boxes
// they meet on the pixel at 16; with the options' integer-collision flag the edge rounds to the
// even 16, the boxes are the whole pixel ranges 0-15 and 16-31, and the two no longer collide.
TEST_F(FrameRunTest, TheIntegerCollisionOptionRoundsBoxesToWholePixels) {
  struct Case {
    bool integer_collisions;
    size_t collisions;
  };
  for (const Case& c : {Case{false, 6}, Case{true, 0}}) {
    SCOPED_TRACE(c.integer_collisions);
    FrameLayout layout{.right_x = kBox, .left_xscale = 1.03125f};
    if (c.integer_collisions) layout.option_flags |= uint64_t{1} << wad::kOptnIntegerCollisions;
    RunnerRun run = Run({"-frames", "3"}, false, {}, layout);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "collision "), c.collisions) << run.output;
  }
}

// The silent device keeps the virtual clock's time and mixes in the tick: the sound moves on by
// whole blocks of the device, never past the game's time and never more than a block and a
// frame behind it.
TEST_F(FrameRunTest, TheAudioEngineTicksWithTheFramesAndAPlayingSoundMovesOn) {
  constexpr int kFrames = 30;
  RunnerRun run = Run({"-frames", std::to_string(kFrames)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_NE(run.output.find("sound: playing\n"), std::string::npos) << run.output;
  const std::vector<int64_t> positions = SoundPositions(run.output);
  ASSERT_EQ(positions.size(), size_t(kFrames)) << run.output;
  for (size_t step = 1; step < positions.size(); ++step)
    EXPECT_GE(positions[step], positions[step - 1]) << "step " << step << " in:\n" << run.output;
  constexpr int64_t kFrameUs = 1000000 / kFramesPerSecond;
  constexpr int64_t kBlockUs = 1600 * int64_t{1000000} / 48000;  // the silent device's block
  const int64_t played_us = int64_t(kFrames - 1) * kFrameUs;     // from the first step to the last
  EXPECT_LE(positions.back(), played_us + kFrameUs) << run.output;
  EXPECT_GE(positions.back(), played_us - kBlockUs - kFrameUs) << run.output;
  EXPECT_GT(positions.back(), positions.front()) << run.output;
}

// With a window on the real clock the engine plays through SDL2 audio (SDL's dummy driver here);
// when no output opens it falls back to the silent device, says so, and the sound plays on all the
// same.
TEST_F(FrameRunTest, TheEnginePlaysThroughSdlAudioAndFallsBackToTheSilentDevice) {
  const std::string fallback =
      "Warning: Could not initialize audio output device. Falling back to dummy device.\n";
  struct Case {
    const char* driver;
    bool falls_back;
  };
  m_virtual_clock = false;
  for (const Case& c : {Case{"dummy", false}, Case{"no-such-driver", true}}) {
    SCOPED_TRACE(c.driver);
    RunnerRun run =
        Run({"-frames", "3"}, true, {"SDL_VIDEODRIVER=dummy", std::string("SDL_AUDIODRIVER=") + c.driver});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("sound: playing\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(fallback) != std::string::npos, c.falls_back) << run.output;
    EXPECT_EQ(SoundPositions(run.output).size(), 3u) << run.output;
  }
}

// A drawn run on the virtual clock hears its sound at the positions a headless run does, step by
// step, whether or not a system output would open (SDL's dummy driver opens and takes the sound at
// the real clock's pace): such a run plays on the silent device on the game's time, so how fast
// the machine runs the frames changes nothing the game can read.
TEST_F(FrameRunTest, ADrawnRunOnTheVirtualClockHearsItsSoundLikeAHeadlessRun) {
  constexpr int kFrames = 30;
  const std::vector<std::string> frames{"-frames", std::to_string(kFrames)};
  RunnerRun headless = Run(frames);
  ASSERT_EQ(headless.exit_code, 0) << headless.output;
  const std::vector<int64_t> heard = SoundPositions(headless.output);
  ASSERT_EQ(heard.size(), size_t(kFrames)) << headless.output;
  ASSERT_GT(heard.back(), heard.front()) << headless.output;
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    RunnerRun drawn = Run(frames, true, {"SDL_VIDEODRIVER=dummy", std::string("SDL_AUDIODRIVER=") + driver});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
    EXPECT_EQ(drawn.output.find("Falling back to dummy device"), std::string::npos) << drawn.output;
    EXPECT_EQ(SoundPositions(drawn.output), heard) << drawn.output;
  }
}

TEST_F(FrameRunTest, WithNoAudioTheEngineNeverStarts) {
  RunnerRun run = Run({"-frames", "2", "-noaudio"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("sound: the engine is not running\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("sound at"), std::string::npos) << run.output;
  EXPECT_EQ(CountOf(run.output, "collision o_left"), 2u) << "the frame runs on without sound:\n"
                                                         << run.output;
}

// A skeleton sprite whose skeleton did not read is reported once the game has started, as an
// error that counts such sprites and gives the last one's message; no script catches it, so the
// game ends there.
TEST_F(FrameRunTest, SkeletonsThatDidNotReadAreReportedOnceTheGameStarts) {
  FrameLayout layout;
  layout.broken_skeleton = true;
  RunnerRun run = Run({"-frames", "3"}, false, {}, layout);
  EXPECT_NE(run.exit_code, 0) << run.output;
  const size_t reported = run.output.find(
      "Spine Errors Detected: 1 errors found - last error:\n"
      "Spine Error Detected: spr_bones - unknown skeleton format\n\n"
      " see console output for further errors");
  EXPECT_NE(reported, std::string::npos) << run.output;
  const size_t created = run.output.find("sound: playing\n");
  ASSERT_NE(created, std::string::npos) << "o_sound's Create ran:\n" << run.output;
  EXPECT_LT(created, reported) << "reported after the game started:\n" << run.output;
  EXPECT_EQ(CountOf(run.output, "collision o_left"), 0u) << "no frame ran:\n" << run.output;
}

}  // namespace
}  // namespace app
