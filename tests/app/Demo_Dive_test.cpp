// The demo game in the real runner started in a named room with -room, after the game's own
// start-up, checked through the state dump.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"

namespace app {
namespace {

json_object* Member(json_object* p_object, const char* p_name) {
  json_object* found = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(p_object, p_name, &found)) << p_name;
  return found;
}

class DemoDiveTest : public ::testing::Test {
 protected:
  // The demo run headless for p_frames frames in p_room, its state dump read back (null when
  // the run failed).
  json_object* Dive(const char* p_room, const char* p_frames, const char* p_seed = "5") {
    const std::string dump = m_folder.Path("state.json");
    testing_support::RunnerRun run = testing_support::RunRunner(
        {"-game", DEMO_DATA_PATH, "-headless", "-frames", p_frames, "-virtualclock", "-seed", p_seed, "-room", p_room,
         "-statedump", dump},
        m_folder.Path("output.txt"), {"XDG_DATA_HOME=" + m_folder.Root()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    m_output = run.output;
    m_root = json_tokener_parse(m_folder.Read("state.json").c_str());
    EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
    return m_root;
  }
  void TearDown() override {
    if (m_root) json_object_put(m_root);
  }
  ::testing_support::TempFolder m_folder;
  json_object* m_root = nullptr;
  std::string m_output;
};

// -room with a name no room has: the game goes where it asked (its start room, then on to the
// logo), and the run says why.
TEST_F(DemoDiveTest, ARoomNameThatNamesNoRoom_IsReportedAndTheGameGoesWhereItAsked) {
  json_object* root = Dive("rm_nowhere", "3");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_to_json_string_ext(Member(root, "rooms_visited"), JSON_C_TO_STRING_PLAIN),
               R"(["rm_init","rm_start","rm_logo"])");
  EXPECT_NE(m_output.find("-room: no room is named \"rm_nowhere\""), std::string::npos) << m_output;
}

// -room lets the start-up settle (its cut to the logo has run) and then sends the game to the
// named room, which it enters in play, no transition running.
TEST_F(DemoDiveTest, TheStartUpSettlesThenTheGameGoesToTheNamedRoom) {
  json_object* root = Dive("rm_main_island", "10");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_to_json_string_ext(Member(root, "rooms_visited"), JSON_C_TO_STRING_PLAIN),
               R"(["rm_init","rm_start","rm_logo","rm_main_island"])");
  json_object* globals = Member(root, "globals");
  EXPECT_FALSE(json_object_get_boolean(Member(globals, "transitioning")));
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "in_game")));
}

}  // namespace
}  // namespace app
