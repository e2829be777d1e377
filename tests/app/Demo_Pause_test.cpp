// The demo game in the real runner, driven by a played-back input file: the pause action opens
// the pause menu once, driven by the input manager that asked for it, and the menu holds the game
// paused; the input manager's cursor follows it. -room brings the game back to the start-up's
// first room, a playing room, once the start-up's cut to the logo has run.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <fstream>
#include <string>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "tests/app/Escape_Press.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"

namespace app {
namespace {

json_object* Member(json_object* p_object, const char* p_name) {
  json_object* found = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(p_object, p_name, &found)) << p_name;
  return found;
}

TEST(DemoPauseTest, ThePauseActionOpensThePauseMenuOnceForTheInputManagerThatAsked) {
  ::testing_support::TempFolder folder;
  const std::string playback = folder.Path("escape.rec");
  const std::string dump = folder.Path("state.json");
  testing_support::WriteEscapePress(playback, 60, 30);
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", DEMO_DATA_PATH, "-headless", "-frames", "60", "-virtualclock", "-playback", playback, "-room", "rm_start",
       "-statedump", dump},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = json_tokener_parse(folder.Read("state.json").c_str());
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_start") << "back in the start-up's first room";
  EXPECT_EQ(json_object_get_int(Member(Member(root, "instances"), "o_pause")), 1) << "one menu for one press";
  json_object* globals = Member(root, "globals");
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "in_game"))) << "the start-up's first room is no room outside play";
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "pause"))) << "the open menu holds the game paused";
  const int input_id = json_object_get_int(Member(Member(Member(root, "objects"), "o_input"), "id"));
  EXPECT_EQ(std::string(json_object_get_string(Member(globals, "menu_inputs"))), "ref instance " + std::to_string(input_id));
  json_object* cursor = Member(Member(root, "objects"), "o_cursor");
  EXPECT_EQ(std::string(json_object_get_string(Member(cursor, "input"))), "ref instance " + std::to_string(input_id))
      << "the cursor follows the input manager";
  json_object_put(root);
}

}  // namespace
}  // namespace app
