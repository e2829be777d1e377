// The demo game in the real runner: fifteen steps after start-up the controller sets the window
// up from the saved settings, and the view, the interface and the sound ranges follow the window
// size and the pixel-perfect option; the start-up has gone on through its first room to the logo.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <string>

#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

double Global(json_object* p_root, const char* p_name) {
  return json_object_get_double(Member(Member(p_root, "globals"), p_name));
}

// The game run headless for p_frames frames with the settings file p_settings in its save area;
// the state dump's root (null on failure).
json_object* RunWithSettings(::testing_support::TempFolder& p_folder, const std::string& p_settings,
                             int p_frames) {
  std::filesystem::create_directories(p_folder.Path("Tessarine/save"));
  p_folder.Write("Tessarine/save/Settings.json", p_settings);
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", std::to_string(p_frames), "-virtualclock",
       "-statedump", p_folder.Path("state.json")},
      p_folder.Path("output.txt"), {"XDG_DATA_HOME=" + p_folder.Root()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  return state_dump::Parse(p_folder.Read("state.json"));
}

TEST(DemoResolutionTest, TheSavedWindowSizeSetsTheViewAndTheInterfaceAfterFifteenSteps) {
  ::testing_support::TempFolder folder;
  json_object* root =
      RunWithSettings(folder, R"({"fullscreen": false, "resolution_w": 1366, "resolution_h": 768})", 30);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_logo");
  EXPECT_STREQ(json_object_to_json_string_ext(Member(root, "rooms_visited"), JSON_C_TO_STRING_PLAIN),
               R"(["rm_init","rm_start","rm_logo"])");
  EXPECT_EQ(Global(root, "view_width"), 1366);
  EXPECT_EQ(Global(root, "view_height"), 768);
  EXPECT_EQ(Global(root, "view_scale"), 2);
  EXPECT_EQ(Global(root, "camera_width"), 683);
  EXPECT_EQ(Global(root, "camera_height"), 384);
  // Pixel-perfect (the default): the interface is the camera's size at scale 1.
  EXPECT_EQ(Global(root, "ui_scale"), 1);
  EXPECT_EQ(Global(root, "ui_width"), 683);
  EXPECT_EQ(Global(root, "ui_height"), 384);
  EXPECT_FALSE(json_object_get_boolean(Member(Member(root, "globals"), "camera_resizing")))
      << "the controller's next Begin Step ends the resize";
  json_object_put(root);
}

TEST(DemoResolutionTest, BeforeTheAlarmTheViewIsTheDesignSize) {
  ::testing_support::TempFolder folder;
  json_object* root =
      RunWithSettings(folder, R"({"fullscreen": false, "resolution_w": 1920, "resolution_h": 1080})", 10);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Global(root, "camera_width"), 640);
  EXPECT_EQ(Global(root, "camera_height"), 360);
  EXPECT_EQ(Global(root, "ui_scale"), 1);
  json_object_put(root);
}

}  // namespace
}  // namespace app
