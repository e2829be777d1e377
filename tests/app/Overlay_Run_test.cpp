// The debug overlay in the real runner (a runner carrying the frame test game, Frame_Game_Main.cpp):
// a game's developer shortcut toggles it with F1 in a headless run with played-back keys, audio_debug
// hides it whole, and a drawn run shows its menu bar over the game once F1 has opened it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

using testing_support::RunnerRun;

constexpr int32_t kOverlayDrawGuiEnd = 75;
constexpr int kKeyF2 = platform::kKeyF1 + 1;
constexpr int kOverlayRoomWidth = 320, kOverlayRoomHeight = 240;

// One room with one o_overlay, whose Draw GUI End is the test game's code for it.
wad::WadFile OverlayGame() {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Overlay";
  general.display_name = "Overlay";
  general.room_order = {0};
  general.window_width = kOverlayRoomWidth;
  general.window_height = kOverlayRoomHeight;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  // The test game's code table, in its order: o_overlay's event is its eighth entry.
  std::vector<wad::CodeDesc> code;
  for (const char* name :
       {"tsl_Object_o_left_Collision_1", "tsl_Object_o_right_Collision_0", "tsl_Object_o_sound_Create_0",
        "tsl_Object_o_sound_Step_0", "tsl_Object_o_voice_Create_0", "tsl_Object_o_voice_Step_0",
        "tsl_Object_o_keeper_Create_0", "tsl_Object_o_overlay_Draw_75"})
    code.push_back({name, {}, std::nullopt});
  wad::AddCode(writer, code);
  wad::ObjectDesc overlay;
  overlay.name = "o_overlay";
  overlay.events = {{world::EventKind::Draw, kOverlayDrawGuiEnd, int32_t(code.size() - 1)}};
  wad::AddObjects(writer, {overlay});
  wad::RoomDesc room;
  room.name = "rm_overlay";
  room.width = kOverlayRoomWidth;
  room.height = kOverlayRoomHeight;
  room.instances = {{.x = 0, .y = 0, .object = 0, .id = 100001}};
  room.creation_order = {100001};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

class OverlayRunTest : public ::testing::Test {
 protected:
  // The game for p_frames frames with the keys of p_actions played back; drawn on llvmpipe with a
  // screenshot of the last frame when p_shot names one.
  RunnerRun Run(int p_frames, const std::vector<testing_support::PlayerAction>& p_actions,
                const std::string& p_shot = {}) {
    wad::WadFile file = OverlayGame();
    EXPECT_TRUE(file.Ok()) << file.error;
    const std::string path = m_folder.Path("data.win");
    EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
    const std::string playback = m_folder.Path("keys.rec");
    testing_support::WritePlayerActions(playback, p_frames, p_actions);
    std::vector<std::string> arguments{
        "-game", path, "-virtualclock", "-frames", std::to_string(p_frames), "-playback", playback};
    std::vector<std::string> environment;
    if (p_shot.empty()) {
      arguments.push_back("-headless");
    } else {
      arguments.insert(arguments.end(), {"-screenshot", p_shot});
      environment = {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"};
    }
    return testing_support::RunProgram(test_paths::kFrameGame, arguments, m_folder.Path("output.txt"),
                                       environment);
  }

  // The overlay's state of each frame as the game printed it: open, and the mouse over it.
  struct FrameState {
    int open;
    int mouse;
  };
  static std::vector<FrameState> FrameStates(const std::string& p_output) {
    std::vector<FrameState> states;
    const std::string prefix = "overlay open=";
    for (size_t at = p_output.find(prefix); at != std::string::npos; at = p_output.find(prefix, at + 1)) {
      const size_t mouse = p_output.find("mouse=", at);
      if (mouse == std::string::npos) break;
      states.push_back({p_output[at + prefix.size()] - '0', p_output[mouse + 6] - '0'});
    }
    return states;
  }

  ::testing_support::TempFolder m_folder;
};

TEST_F(OverlayRunTest, F1TogglesTheOverlayAndAudioDebugOffHidesIt) {
  constexpr int kFrames = 14;
  // The pointer rests over the menu bar's place from frame 3 to frame 6: open on frames 2 to 4.
  const RunnerRun run =
      Run(kFrames,
          {testing_support::MoveMouse(0, kOverlayRoomWidth / 2, kOverlayRoomHeight - 10),
           testing_support::Tap(2, platform::kKeyF1), testing_support::MoveMouse(3, kOverlayRoomWidth / 3, 4),
           testing_support::Tap(5, platform::kKeyF1),
           testing_support::MoveMouse(7, kOverlayRoomWidth / 2, kOverlayRoomHeight - 10),
           testing_support::Tap(8, platform::kKeyF1), testing_support::Tap(11, kKeyF2)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<FrameState> states = FrameStates(run.output);
  ASSERT_EQ(states.size(), size_t(kFrames)) << run.output;
  // Each press changes the state from its frame on: closed, open, closed, open, and closed by F2.
  std::vector<int> runs;
  std::vector<int> lengths;
  int over = 0;
  for (const FrameState& state : states) {
    if (runs.empty() || runs.back() != state.open) {
      runs.push_back(state.open);
      lengths.push_back(0);
    }
    ++lengths.back();
    EXPECT_TRUE(state.open || !state.mouse) << "a hidden overlay holds no mouse";
    over += state.mouse;
  }
  ASSERT_EQ(runs, (std::vector<int>{0, 1, 0, 1, 0})) << run.output;
  EXPECT_EQ(std::vector<int>(lengths.begin() + 1, lengths.end() - 1), (std::vector<int>{3, 3, 3}))
      << "three frames between the presses";
  EXPECT_GT(over, 0) << "the pointer over the open overlay's menu bar";
  EXPECT_LT(over, 3) << "only while it was open";
  EXPECT_EQ(run.output.find("overlay: no "), std::string::npos) << run.output;
}

TEST_F(OverlayRunTest, ADrawnRunShowsTheMenuBarOnceF1OpensIt) {
  constexpr int kFrames = 6;
  // The top band of the window: the menu bar's dark grey and its white labels, or the room's black.
  auto lit_in_top_band = [&](const std::string& p_shot) {
    const graphics::DecodedImage image = testing_support::DecodeShot(m_folder.Read(p_shot));
    return testing_support::CountInPixelBox(image, 0, 0, kOverlayRoomWidth, 12,
                                            [](int r, int g, int b) { return r + g + b > 3 * 16; });
  };
  const RunnerRun closed = Run(kFrames, {}, m_folder.Path("closed.png"));
  ASSERT_EQ(closed.exit_code, 0) << closed.output;
  const RunnerRun open = Run(kFrames, {testing_support::Tap(2, platform::kKeyF1)}, m_folder.Path("open.png"));
  ASSERT_EQ(open.exit_code, 0) << open.output;
  EXPECT_EQ(lit_in_top_band("closed.png"), 0) << "no overlay: the room's background";
  EXPECT_GT(lit_in_top_band("open.png"), kOverlayRoomWidth * 12 * 3 / 4) << "the menu bar spans the window";
}

}  // namespace
}  // namespace app
