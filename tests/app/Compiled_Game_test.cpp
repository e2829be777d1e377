// Compiled game code in the real runner: a test object written with the facade, bound to its
// events when a wad-built file is loaded, and the demo game's data file run headless.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/app/One_Object_Game.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

using testing_support::RunnerRun;

class CompiledGameTest : public ::testing::Test {
 protected:
  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
};

// The file the facade test runner expects: its four code names in code-index order, the two
// scripts, and one room holding one o_facade.
wad::WadFile FacadeGame() {
  return testing_support::OneObjectGame("Facade", "o_facade", "rm_facade",
                                        {wad::ScriptDesc{"scr_heal", 2}, wad::ScriptDesc{"scr_fail", 3}});
}

TEST_F(CompiledGameTest, FacadeEventsRunInTheRunnerAndAThrowPutsTheRuntimeBack) {
  wad::WadFile file = FacadeGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  std::string path = m_folder + "/data.win";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  RunnerRun run = testing_support::RunProgram(test_paths::kFacadeGame,
                                              {"-game", path, "-headless", "-frames", "3", "-virtualclock"},
                                              m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Create once; then each step heals by 5 through a script and catches a script's throw with
  // the frame chain, the context stack and the reference counts as they were.
  std::vector<std::string> expected = {"create hp=10 spawned=1",
                                       "step 1 hp=15",
                                       "caught 'failed at 15' restored=yes",
                                       "step 2 hp=20",
                                       "caught 'failed at 20' restored=yes",
                                       "step 3 hp=25",
                                       "caught 'failed at 25' restored=yes"};
  size_t at = 0;
  for (const std::string& text : expected) {
    size_t found = run.output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing in order in:\n" << run.output;
    at = found + text.size();
  }
  EXPECT_EQ(run.output.find("step 4"), std::string::npos) << run.output;
}

// Structs freed outside the collector in one step are deleted in the next frame's timing wait.
TEST_F(CompiledGameTest, RecycledObjectsAreDeletedInTheNextFramesWait) {
  wad::WadFile file = FacadeGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  std::string path = m_folder + "/data.win";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  RunnerRun run = testing_support::RunProgram(test_paths::kFacadeGame,
                                              {"-game", path, "-headless", "-frames", "2", "-virtualclock"},
                                              m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  size_t after = run.output.find("recycled after step 1=20");
  ASSERT_NE(after, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("recycled before step 2=0", after), std::string::npos) << run.output;
}

// -profiledump FILE SECONDS: at exit the frames' call tree, merged by key, with its call counts.
TEST_F(CompiledGameTest, AProfileDumpRunWritesTheTreeWithItsCallCounts) {
  wad::WadFile file = FacadeGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  std::string path = m_folder + "/data.win";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  const std::string dump = m_folder + "/profile.txt";
  RunnerRun run = testing_support::RunProgram(
      test_paths::kFacadeGame,
      {"-game", path, "-headless", "-frames", "4", "-virtualclock", "-profiledump", dump, "0"},
      m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::ifstream written(dump);
  std::stringstream text;
  text << written.rdbuf();
  const std::string report = text.str();
  EXPECT_NE(report.find("Frame Count:                   4\n"), std::string::npos) << report;
  // Once a frame: the step, its step events, its outside and boundary events and the room's
  // drawing.
  for (const char* block : {"[DoAStep]", "[HandleStep]", "[HandleOther]", "[DrawRoom]", "[SoundTick]"}) {
    const size_t at = report.find(block);
    ASSERT_NE(at, std::string::npos) << block << " in:\n" << report;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    const double calls_per_frame = std::stod(line.substr(line.find_last_of(' ') + 1));
    EXPECT_GE(calls_per_frame, 1.0) << line;
  }
}

TEST_F(CompiledGameTest, TheDemoGameRunsHeadlessForThreeHundredFrames) {
  RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", "300", "-virtualclock"},
      m_folder + "/output.txt", {"XDG_DATA_HOME=" + m_folder});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Frame limit reached after 300 frames"), std::string::npos) << run.output;
  for (const char* failure : {"ERROR", "Unable to", "unresolved"})
    EXPECT_EQ(run.output.find(failure), std::string::npos) << failure << " in:\n" << run.output;
}

// The demo drawn by the runner without a display (SDL's offscreen driver on llvmpipe) and saved
// by -screenshot after the last frame: a PNG of the window's size that is not one colour.
// The frame goes to the window through the controller's post-processing pass: until the game has
// run for 800 ms only the black clear shows; after it, the start-up logo on the logo room.
TEST_F(CompiledGameTest, TheDemosFirstRoomIsOnTheScreenshotOnceTheGameHasStarted) {
  struct Case {
    const char* frames;
    bool drawn;
  };
  for (const Case& c : {Case{"10", false}, Case{"60", true}}) {
    const std::string shot = m_folder + "/shot.png";
    RunnerRun run = testing_support::RunRunner(
        {"-game", test_paths::kDemoData, "-frames", c.frames, "-virtualclock", "-screenshot", shot},
        m_folder + "/output.txt",
        {"XDG_DATA_HOME=" + m_folder, "SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe",
         "RUNNER_WINDOW=sdl"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    const std::string bytes = m_temp.Read("shot.png");
    graphics::ImageResult<graphics::DecodedImage> image =
        graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(image.Ok()) << image.error << "\n" << run.output;
    EXPECT_GE(image.value->width, 320);
    EXPECT_GE(image.value->height, 180);
    const std::vector<uint8_t>& pixels = image.value->pixels;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < pixels.size() && colours.size() < 3; i += 4)
      colours.insert(uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16);
    if (c.drawn) {
      EXPECT_GE(colours.size(), 3u) << "the screenshot is blank after " << c.frames << " frames";
    } else {
      EXPECT_EQ(colours, std::set<uint32_t>{0}) << "only the black clear after " << c.frames << " frames";
    }
  }
}

// The demo's files in the save area over three runs: the first start writes Game.json and
// Settings.json; the next reads them and the bindings that the player saved in between, and
// writes nothing back; a Game.json holding no progress is reported once and left as it is.
TEST_F(CompiledGameTest, TheDemoReadsItsFilesBackAndNeverOverwritesThemWithoutASave) {
  auto run = [&] {
    return testing_support::RunRunner(
        {"-game", test_paths::kDemoData, "-headless", "-frames", "30", "-virtualclock"},
        m_folder + "/output.txt", {"XDG_DATA_HOME=" + m_folder});
  };
  RunnerRun first = run();
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("saved successfully!"), std::string::npos) << first.output;
  const std::string game = m_temp.Read("Tessarine/save/Game.json");
  EXPECT_EQ(game.substr(0, 24), "2F0100000100000001000000");
  std::string settings = m_temp.Read("Tessarine/save/Settings.json");
  const size_t music = settings.find("\"volume_music\":0.5");
  ASSERT_NE(music, std::string::npos) << settings;

  // The player's saves, as the options menu and the remapping panel make them.
  settings.replace(music, std::string("\"volume_music\":0.5").size(), "\"volume_music\":0.25");
  m_temp.Write("Tessarine/save/Settings.json", settings);
  const std::string inputs =
      R"({"player_01": {"keyboard_and_mouse_map": {"jump": ["keyboard", "J"]}, "gamepad_map": {}}})";
  m_temp.Write("Tessarine/save/Inputs.json", inputs);
  RunnerRun second = run();
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_NE(second.output.find("loaded successfully!"), std::string::npos) << second.output;
  for (const char* failure : {"ERROR", "load failed", "saved successfully!"})
    EXPECT_EQ(second.output.find(failure), std::string::npos) << failure << " in:\n" << second.output;
  EXPECT_EQ(m_temp.Read("Tessarine/save/Game.json"), game);
  EXPECT_EQ(m_temp.Read("Tessarine/save/Settings.json"), settings);
  EXPECT_EQ(m_temp.Read("Tessarine/save/Inputs.json"), inputs);

  m_temp.Write("Tessarine/save/Game.json", "not the game's file");
  RunnerRun third = run();
  EXPECT_EQ(third.exit_code, 0) << third.output;
  const size_t failed = third.output.find("load failed");
  ASSERT_NE(failed, std::string::npos) << third.output;
  EXPECT_EQ(third.output.find("load failed", failed + 1), std::string::npos) << "reported once";
  EXPECT_EQ(m_temp.Read("Tessarine/save/Game.json"), "not the game's file");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

std::string ReadWhole(const std::string& p_path) {
  std::ifstream file(p_path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The state dump of a real run: after three frames of the facade game, one JSON object of its
// state, written whole (no temporary file left beside it).
TEST_F(CompiledGameTest, TheStateDumpHoldsTheGameAsTheRunLeftIt) {
  wad::WadFile file = FacadeGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  const std::string path = m_folder + "/data.win", dump = m_folder + "/state.json";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  RunnerRun run = testing_support::RunProgram(
      test_paths::kFacadeGame,
      {"-game", path, "-headless", "-frames", "3", "-virtualclock", "-statedump", dump},
      m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  json_object* root = json_tokener_parse(ReadWhole(dump).c_str());
  ASSERT_NE(root, nullptr) << ReadWhole(dump);
  using state_dump::Member;
  EXPECT_EQ(json_object_get_int(Member(root, "frame")), 3);
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_facade");
  json_object* visited = Member(root, "rooms_visited");
  ASSERT_EQ(json_object_array_length(visited), 1u);
  EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(visited, 0)), "rm_facade");
  EXPECT_EQ(json_object_get_int(Member(Member(root, "instances"), "o_facade")), 1);
  EXPECT_EQ(json_object_get_double(Member(Member(root, "globals"), "spawned")), 1.0);
  json_object* facade = state_dump::ObjectOf(root, "o_facade");
  EXPECT_EQ(json_object_get_int(Member(facade, "id")), 100001);
  EXPECT_EQ(json_object_get_double(Member(facade, "hp")), 25.0);
  json_object_put(root);
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"data.win", "output.txt", "state.json"}));
}

// -builtins lists every registered built-in with its argument count, then the ledger's names.
TEST_F(CompiledGameTest, TheBuiltinListNamesRegisteredAndUnbuiltBuiltins) {
  wad::WadFile file = FacadeGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  const std::string path = m_folder + "/data.win", list = m_folder + "/builtins.txt";
  ASSERT_TRUE(wad::WriteFileBytes(path, file.bytes));
  RunnerRun run = testing_support::RunProgram(
      test_paths::kFacadeGame, {"-game", path, "-headless", "-builtins", list}, m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string text = ReadWhole(list);
  for (const char* line :
       {"\nroom_goto 1\n", "\ngame_save 1\n", "\nmp_grid_path 7\n", "\ninstance_destroy -1\n",
        "\ndraw_path 4\n", "\ndraw_skeleton 11\n", "\nskeleton_bone_data_set 2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  for (const app::UnbuiltBuiltin& entry : app::UnbuiltBuiltins()) {
    const std::string line =
        "\n" + std::string(entry.name) + " " + std::to_string(entry.argument_count) + " unbuilt\n";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("\nroom_goto 1 unbuilt"), std::string::npos);
}

}  // namespace
}  // namespace app
