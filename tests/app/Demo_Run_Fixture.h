#pragma once
// The demo game run by the real runner, headless (or drawn without a display for a screenshot)
// on the virtual clock, driven by a played-back input file written from a short script of what
// the player does, and checked through its state dump: the fixture of the title's tests and of
// the menus reached from the title.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "tests/app/Game_Save.h"
#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app::demo_run {

using testing_support::PlayerAction;
using testing_support::Tap;

// The frame by which the title's background has risen and the start input counts (the logo's 90
// frames from the controller's alarm, the fade, then the intro's two pauses and the rise), and a
// frame on which the main page's buttons have all entered after a start press there.
inline constexpr int kTitleReady = 540;
inline constexpr int kMainPageReady = kTitleReady + 40;

using state_dump::Member;

// A language file beside the demo's data file, parsed (null when missing or damaged); the caller
// puts it.
inline json_object* LanguageFile(const char* p_file) {
  std::ifstream in(std::filesystem::path(test_paths::kDemoData).parent_path() / "localizations" / p_file);
  std::stringstream text;
  text << in.rdbuf();
  return json_tokener_parse(text.str().c_str());
}

inline std::string Plain(json_object* p_value) { return json_object_to_json_string_ext(p_value, JSON_C_TO_STRING_PLAIN); }

class DemoRunTest : public ::testing::Test {
 protected:
  // The demo run headless for p_frames frames doing p_actions; its state dump (null on failure).
  json_object* Play(int p_frames, const std::vector<PlayerAction>& p_actions,
                    const std::vector<std::string>& p_extra = {}) {
    const std::string playback = m_folder.Path("input.rec");
    testing_support::WritePlayerActions(playback, p_frames, p_actions);
    std::vector<std::string> arguments{"-game", test_paths::kDemoData, "-frames", std::to_string(p_frames), "-virtualclock",
                                       "-playback", playback, "-statedump", m_folder.Path("state.json")};
    arguments.insert(arguments.end(), p_extra.begin(), p_extra.end());
    std::vector<std::string> environment{"XDG_DATA_HOME=" + m_folder.Root()};
    environment.insert(environment.end(), m_environment.begin(), m_environment.end());
    // Headless unless a screenshot is asked for, which needs a window with pixels.
    if (std::find(p_extra.begin(), p_extra.end(), "-screenshot") == p_extra.end())
      arguments.push_back("-headless");
    else environment.insert(environment.end(), {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"});
    testing_support::RunnerRun run =
        testing_support::RunProgram(m_program, arguments, m_folder.Path("output.txt"), environment);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    if (m_root) json_object_put(m_root);
    m_root = json_tokener_parse(m_folder.Read("state.json").c_str());
    EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
    return m_root;
  }
  void TearDown() override {
    for (json_object* dump : m_kept) json_object_put(dump);
    if (m_root) json_object_put(m_root);
  }
  // The save area's progress file holding the JSON text p_progress, for the next run to load.
  void WriteProgress(const std::string& p_progress) {
    std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
    m_folder.Write("Tessarine/save/Game.json", game_save::FileOf(p_progress));
  }
  // m_root read again from a dump file of the run; a missing or damaged one is a failure.
  void Reread(const std::string& p_file) {
    if (m_root) json_object_put(m_root);
    m_root = json_tokener_parse(m_folder.Read(p_file).c_str());
    ASSERT_NE(m_root, nullptr) << "no dump " << p_file;
  }
  // The window's last frame of a run of p_frames frames doing p_actions (with the options p_extra),
  // drawn without a display.
  graphics::DecodedImage Screenshot(int p_frames, const std::vector<PlayerAction>& p_actions,
                                    const std::vector<std::string>& p_extra = {}) {
    const std::string shot = m_folder.Path("shot.png");
    std::vector<std::string> extra{"-screenshot", shot};
    extra.insert(extra.end(), p_extra.begin(), p_extra.end());
    EXPECT_NE(Play(p_frames, p_actions, extra), nullptr);
    return Shot("shot.png");
  }
  // A screenshot the run wrote into the folder (an empty image, and a failure, when it is missing
  // or damaged).
  graphics::DecodedImage Shot(const std::string& p_file) { return testing_support::DecodeShot(m_folder.Read(p_file)); }
  static uint32_t Rgb(const graphics::DecodedImage& p_image, size_t p_at) {
    return uint32_t(p_image.pixels[p_at]) | uint32_t(p_image.pixels[p_at + 1]) << 8 |
           uint32_t(p_image.pixels[p_at + 2]) << 16;
  }
  // p_options asking for a dump (and, with -screenshot, a screenshot) after each of p_frames.
  static std::vector<std::string> DumpsAt(std::vector<std::string> p_options, std::initializer_list<int> p_frames) {
    for (int frame : p_frames) p_options.insert(p_options.end(), {"-statedumpat", std::to_string(frame)});
    return p_options;
  }
  // The dump after frame p_frame, or the run's own last one, into m_root.
  void DumpAt(int p_frame) { Reread("state-" + std::to_string(p_frame) + ".json"); }
  void LastDump() { Reread("state.json"); }
  // The dump written after frame p_frame, parsed and kept until the test's end (null when missing).
  json_object* KeptDumpAt(int p_frame) {
    json_object* dump = json_tokener_parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json").c_str());
    EXPECT_NE(dump, nullptr) << "frame " << p_frame;
    if (dump) m_kept.push_back(dump);
    return dump;
  }
  // The dump written after frame p_frame, parsed and owned by the caller (null when missing): for
  // watches of many steps that hold only a few dumps at a time.
  using Dump = std::unique_ptr<json_object, decltype(&json_object_put)>;
  Dump OwnedDumpAt(int p_frame) {
    Dump dump(json_tokener_parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json").c_str()), json_object_put);
    EXPECT_NE(dump, nullptr) << "frame " << p_frame;
    return dump;
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  // The window pointer at which the game reads the room point (p_x, p_y) with the view of the
  // dump p_dump: the game's view from (cam_x, cam_y), its camera size stretched over the window.
  struct WindowPoint {
    int x, y;
  };
  static WindowPoint WindowPointOf(json_object* p_dump, double p_x, double p_y) {
    json_object* globals = Member(p_dump, "globals");
    const double zoom = Number(globals, "camera_size");
    const double scale_x = Number(globals, "view_width") / (Number(globals, "camera_width") * zoom);
    const double scale_y = Number(globals, "view_height") / (Number(globals, "camera_height") * zoom);
    return {int(std::lround((p_x - Number(globals, "cam_x")) * scale_x)),
            int(std::lround((p_y - Number(globals, "cam_y")) * scale_y))};
  }
  json_object* Title() { return Object("o_menu"); }
  json_object* Global(const char* p_name) { return state_dump::GlobalOf(m_root, p_name); }
  json_object* Object(const char* p_name) { return state_dump::ObjectOf(m_root, p_name); }
  int64_t Count(const char* p_object) { return state_dump::CountOf(m_root, p_object); }

  ::testing_support::TempFolder m_folder;
  json_object* m_root = nullptr;
  std::vector<json_object*> m_kept;  // the dumps KeptDumpAt read
  // The runner that plays the demo, and what its environment holds beyond the save area.
  std::string m_program = test_paths::kRunner;
  std::vector<std::string> m_environment;
};

}  // namespace app::demo_run
