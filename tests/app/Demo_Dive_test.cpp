// The demo game in the real runner started in a named room with -room (and the biome and depth
// the travel screen would have chosen, with -global), after the game's own start-up, checked
// through the state dump and a screenshot.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

class DemoDiveTest : public ::testing::Test {
 protected:
  // The demo run headless for p_frames frames in p_room, its state dump read back (null when
  // the run failed).
  json_object* Dive(const char* p_room, const char* p_frames, std::vector<std::string> p_more = {}) {
    const std::string dump = m_folder.Path("state.json");
    std::vector<std::string> arguments{"-game",      test_paths::kDemoData,
                                       "-headless",  "-frames",
                                       p_frames,     "-virtualclock",
                                       "-seed",      "5",
                                       "-room",      p_room,
                                       "-statedump", dump};
    arguments.insert(arguments.end(), p_more.begin(), p_more.end());
    testing_support::RunnerRun run = testing_support::RunRunner(arguments, m_folder.Path("output.txt"),
                                                                {"XDG_DATA_HOME=" + m_folder.Root()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    m_output = run.output;
    m_root = state_dump::Parse(m_folder.Read("state.json"));
    EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
    return m_root;
  }
  void TearDown() override {
    if (m_root) json_object_put(m_root);
  }
  int64_t Count(const char* p_object) { return state_dump::CountOf(m_root, p_object); }
  json_object* Object(const char* p_object) { return state_dump::ObjectOf(m_root, p_object); }
  json_object* Global(const char* p_name) { return state_dump::GlobalOf(m_root, p_name); }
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

// Each biome's first dive, entered as the travel screen would enter it: the manager sets the dive
// up from the biome and its level (the markers gone into its areas, a player created inside the
// dive's submarine), the warm-up ends after its 30 frames, the dive time runs, and the
// scheduler has filled the water with the level's jellyfish.
TEST_F(DemoDiveTest, EachBiomesFirstDive_IsSetUpAndFilledWithItsJellyfishByTheScheduler) {
  struct Case {
    const char* room;
    const char* biome;
    const char* jellyfish;
  };
  for (const Case& c : {Case{"rm_shallows_01", "0", "o_jellyfish_shallows_pink"},
                        Case{"rm_glacial_01", "1", "o_jellyfish_glacial_purple"},
                        Case{"rm_swamp_01", "2", "o_jellyfish_swamp_big_purple"},
                        Case{"rm_magma_01", "3", "o_jellyfish_magma_blue"}}) {
    SCOPED_TRACE(c.room);
    if (m_root) json_object_put(m_root);
    ASSERT_NE(
        Dive(c.room, "90", {"-global", std::string("ocean_biome=") + c.biome, "-global", "ocean_depth=0"}),
        nullptr);
    EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), c.room);
    EXPECT_EQ(json_object_get_int(Global("game_mode")), 1);
    EXPECT_EQ(json_object_get_int(Global("ocean_biome")), std::stoi(c.biome));
    EXPECT_FALSE(json_object_get_boolean(Global("is_simulating"))) << "the warm-up is over";
    EXPECT_GT(json_object_get_double(Global("completion_time")), 1000.0) << "a second and a half of diving";
    EXPECT_STREQ(json_object_get_string(Member(Object("o_level_setup"), "state")), "expedition");
    EXPECT_EQ(json_object_get_int(Member(Object("o_level_setup"), "jellyfish_areas_n")), 2);
    EXPECT_EQ(Count("o_jellyfish_area") + Count("o_resource_area"), 0) << "the markers are gone";
    EXPECT_EQ(Count("o_turtle_player"), 1);
    // Made inside the dive's submarine, which lets it out into the water once it has arrived.
    const std::string state = json_object_get_string(Member(Object("o_turtle_player"), "state"));
    EXPECT_TRUE(state == "cutscene" || state == "swim") << state;
    EXPECT_GT(json_object_get_double(Member(Object("o_turtle_player"), "y")), 0.0) << "below the surface";
    EXPECT_GE(Count(c.jellyfish), 3) << m_output;
  }
}

// A shallows dive on the screen (SDL's offscreen driver): the spawned jellyfish and blocks stand
// out of the blue water.
TEST_F(DemoDiveTest, AShallowsDive_IsDrawnOnTheScreen) {
  const std::string shot = m_folder.Path("dive.png");
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-frames", "120", "-virtualclock", "-seed", "5", "-room",
       "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0", "-screenshot", shot},
      m_folder.Path("output.txt"),
      {"XDG_DATA_HOME=" + m_folder.Root(), "SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe",
       "RUNNER_WINDOW=sdl"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  const std::string bytes = m_folder.Read("dive.png");
  graphics::ImageResult<graphics::DecodedImage> image =
      graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image.Ok()) << image.error;
  std::set<uint32_t> colours;
  size_t warm = 0;  // pixels redder than green: the violet bells and the rocks, never the blue water
  const std::vector<uint8_t>& pixels = image.value->pixels;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    colours.insert(uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16);
    if (pixels[i] > pixels[i + 1] + 16) ++warm;
  }
  EXPECT_GE(colours.size(), 8u);
  EXPECT_GE(warm, 200u) << "no jellyfish or block in sight";
}

}  // namespace
}  // namespace app
