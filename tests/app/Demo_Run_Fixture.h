#pragma once
// The demo game run by the real runner, headless (or drawn without a display for a screenshot)
// on the virtual clock, driven by a played-back input file written from a short script of what
// the player does, and checked through its state dump: the fixture of the title's tests and of
// the menus reached from the title. The dumps it parses are its own and are put at tear-down (the
// last run's and the kept ones); a test that parses more puts them itself. They are parsed without
// their bulky members (State_Dump_Reader.h) unless the test sets m_dump_bulk to Bulk::kWhole.
// A drawn run asks the runner to rasterise only what its screenshots show (-drawwatched), and runs
// again drawing everything when the runner says that was not exact.
//
// Threads: the test's own.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Image_Codecs.h"
#include "tests/app/Game_Save.h"
#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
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
json_object* LanguageFile(const char* p_file);

// The JSON text of p_value without spaces.
std::string Plain(json_object* p_value);

class DemoRunTest : public ::testing::Test {
 protected:
  DemoRunTest();
  ~DemoRunTest() override;
  void TearDown() override;

  // The demo run headless (drawn when p_extra asks for a screenshot) for p_frames frames doing
  // p_actions; its state dump (null on failure).
  json_object* Play(int p_frames, const std::vector<PlayerAction>& p_actions,
                    const std::vector<std::string>& p_extra = {});
  // The save area's progress file holding the JSON text p_progress, for the next run to load.
  void WriteProgress(const std::string& p_progress);
  // m_root read again from a dump file of the run; a missing or damaged one is a failure.
  void Reread(const std::string& p_file);
  // The window's last frame of a run of p_frames frames doing p_actions (with the options p_extra),
  // drawn without a display.
  graphics::DecodedImage Screenshot(int p_frames, const std::vector<PlayerAction>& p_actions,
                                    const std::vector<std::string>& p_extra = {});
  // A screenshot the run wrote into the folder (an empty image, and a failure, when it is missing
  // or damaged).
  graphics::DecodedImage Shot(const std::string& p_file);
  // The red, green and blue of the pixel whose bytes start at p_at, as 0xBBGGRR.
  static uint32_t Rgb(const graphics::DecodedImage& p_image, size_t p_at);
  // p_options asking for a dump (and, with -screenshot, a screenshot) after each of p_frames.
  static std::vector<std::string> DumpsAt(std::vector<std::string> p_options,
                                          std::initializer_list<int> p_frames);
  // The dump after frame p_frame, or the run's own last one, into m_root.
  void DumpAt(int p_frame);
  void LastDump();
  // The dump written after frame p_frame, parsed and kept until the test's end (null when missing).
  json_object* KeptDumpAt(int p_frame);
  // The dump written after frame p_frame, parsed and owned by the caller (null when missing): for
  // watches of many steps that hold only a few dumps at a time.
  using Dump = std::unique_ptr<json_object, decltype(&json_object_put)>;
  Dump OwnedDumpAt(int p_frame);
  static double Number(json_object* p_object, const char* p_name);
  // The window pointer at which the game reads the room point (p_x, p_y) with the view of the
  // dump p_dump: the game's view from (cam_x, cam_y), its camera size stretched over the window.
  struct WindowPoint {
    int x, y;
  };
  static WindowPoint WindowPointOf(json_object* p_dump, double p_x, double p_y);
  json_object* Title();
  json_object* Global(const char* p_name);
  json_object* Object(const char* p_name);
  int64_t Count(const char* p_object);

  ::testing_support::TempFolder m_folder;
  json_object* m_root = nullptr;
  std::vector<json_object*> m_kept;  // the dumps KeptDumpAt read
  state_dump::Bulk m_dump_bulk = state_dump::Bulk::kLeftOut;
  // The runner that plays the demo, and what its environment holds beyond the save area.
  std::string m_program = test_paths::kRunner;
  std::vector<std::string> m_environment;
  bool m_draw_watched = true;  // drawn runs pass -drawwatched
  int m_inexact_runs = 0;      // drawn runs run again as they were not exact
};

}  // namespace app::demo_run
