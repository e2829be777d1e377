// A dive's results screen in the real runner, drawn without a display: a glacial dive, whose first
// level drains the oxygen fast, ends when the player runs out and its bubble reaches the submarine.
// The screen is drawn over the dive (its overlay, title and rows, the two buttons); a pad takes the
// buttons' focus, moves it from leave to restart, and its A button restarts the same level: the
// next dive's submarine takes the old one's place and the dive is set up again. Checked through
// state dumps and screenshots along one run.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::PadPress;

// Frames of the run: the results are up and both buttons have slid in; a pad's B released makes the
// pad the device in use and the focus comes back to the first button; the D-pad's left moves it
// round to the restart button; A presses it; the restarted dive is set up and filled.
constexpr int kResultsShown = 560;
constexpr int kPadTakesOver = 570;
constexpr int kPadLeft = 590;
constexpr int kPadA = 610;
constexpr int kPressed = kPadA + 2;
constexpr int kRestarted = 800;
constexpr int kSeen = 1;  // a press counts in the step after its frame

class DemoResultsTest : public demo_run::DemoRunTest {
 protected:
  void SetUp() override {
    // A finished tutorial gives the results their restart button.
    WriteProgress(R"({"is_tutorial_finished": true})");
  }
  json_object* Level() { return Object("o_level_setup"); }
  json_object* Button(int p_index) {
    return json_object_array_get_idx(Member(Level(), "buttons"), size_t(p_index));
  }
  bool Selected(int p_index) { return json_object_get_boolean(Member(Button(p_index), "is_selected")); }
  double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
};

TEST_F(DemoResultsTest, TheResultsAreDrawnAndAPadMovesTheFocusToRestartWhichDivesAgain) {
  const std::vector<testing_support::PlayerAction> presses{PadPress(kPadTakesOver, input::kPadFaceB),
                                                           PadPress(kPadLeft, input::kPadDpadLeft),
                                                           PadPress(kPadA, input::kPadFaceA)};
  const graphics::DecodedImage after_restart = Screenshot(
      kRestarted, presses,
      DumpsAt(
          {"-room", "rm_glacial_01", "-global", "ocean_biome=1", "-global", "ocean_depth=0", "-seed", "5"},
          {kResultsShown, kPadLeft - 1, kPadLeft + kSeen, kPressed}));
  ASSERT_GT(after_restart.width, 0);

  {
    SCOPED_TRACE("the results shown: both buttons in, the rows listed, the screen drawn over the dive");
    DumpAt(kResultsShown);
    EXPECT_EQ(std::string(json_object_get_string(Member(Level(), "state"))), "results");
    EXPECT_EQ(json_object_get_int(Member(Level(), "buttons_n")), 2) << "leave and restart";
    EXPECT_GT(Number(Button(0), "lerp_in"), 0.99) << "the leave button has slid in";
    EXPECT_GT(Number(Button(1), "lerp_in"), 0.99) << "and the restart button ten steps after it";
    EXPECT_FALSE(Selected(0) || Selected(1)) << "the pointer rests on neither";
    const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kResultsShown) + ".png");
    ASSERT_GT(shot.width, 0);
    std::set<uint32_t> colours;
    size_t white = 0;  // the title's and the rows' text
    for (size_t i = 0; i + 3 < shot.pixels.size(); i += 4) {
      colours.insert(Rgb(shot, i));
      if (shot.pixels[i] > 235 && shot.pixels[i + 1] > 235 && shot.pixels[i + 2] > 235) ++white;
    }
    EXPECT_GE(colours.size(), 16u);
    EXPECT_GE(white, 300u) << "no text on the results";
    // The buttons say what they do: strokes of their edge's blue inside their pale face, a face
    // pixel three to either side (the edges themselves have the face on one side only).
    constexpr uint32_t kEdge = 0x5A3C28, kFace = 0xF0E6DC;  // 0xBBGGRR
    constexpr int kBeside = 3;
    int strokes = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = kBeside; x + kBeside < shot.width; ++x) {
        const auto at = [&](int p_x) {
          return Rgb(shot, (size_t(y) * size_t(shot.width) + size_t(p_x)) * 4);
        };
        strokes += at(x) == kEdge && at(x - kBeside) == kFace && at(x + kBeside) == kFace;
      }
    EXPECT_GE(strokes, 20) << "the buttons' labels";
  }
  {
    SCOPED_TRACE("the pad in use: the first button drawn gives the focus back to the leave button");
    DumpAt(kPadLeft - 1);
    EXPECT_EQ(json_object_get_int(Member(Object("o_input"), "state")), 1);
    EXPECT_TRUE(Selected(0));
    EXPECT_FALSE(Selected(1));
    EXPECT_EQ(json_object_get_int(Member(Level(), "button_index")), 0);
  }
  {
    SCOPED_TRACE("left from the first button wraps round to the last, the restart button");
    DumpAt(kPadLeft + kSeen);
    EXPECT_FALSE(Selected(0));
    EXPECT_TRUE(Selected(1));
    EXPECT_EQ(json_object_get_int(Member(Level(), "button_index")), 1);
  }
  double leave_x = 0, leave_y = 0;
  {
    SCOPED_TRACE("A on the restart button: the buttons close and the same level's room is asked for");
    DumpAt(kPressed);
    EXPECT_FALSE(json_object_get_boolean(Member(Level(), "can_use_buttons")));
    EXPECT_TRUE(json_object_get_boolean(Global("transitioning")));
    EXPECT_TRUE(json_object_get_boolean(Global("level_was_restarted")));
    json_object* submarine = Object("o_submarine_leave");
    leave_x = Number(submarine, "x");
    leave_y = Number(submarine, "y");
    EXPECT_EQ(Number(Member(m_root, "globals"), "submarine_leave_x"), leave_x);
    EXPECT_EQ(Number(Member(m_root, "globals"), "submarine_leave_y"), leave_y);
  }
  {
    SCOPED_TRACE(
        "the restarted dive: the same room entered again, set up anew, its submarine in the old place");
    LastDump();
    json_object* visited = Member(m_root, "rooms_visited");
    const size_t n = json_object_array_length(visited);
    ASSERT_GE(n, 2u);
    EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(visited, n - 1)), "rm_glacial_01");
    EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(visited, n - 2)), "rm_glacial_01");
    EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_glacial_01");
    EXPECT_EQ(std::string(json_object_get_string(Member(Level(), "state"))), "expedition");
    EXPECT_TRUE(json_object_get_boolean(Member(Level(), "can_use_buttons")));
    EXPECT_FALSE(json_object_get_boolean(Global("is_showing_results")));
    json_object* submarine = Object("o_submarine_leave");
    EXPECT_LT(std::hypot(Number(submarine, "x") - leave_x, Number(submarine, "y") - leave_y), 1.0);
    EXPECT_GT(Number(Object("o_turtle_player"), "oxygen"), 0) << "a fresh supply";
  }
}

}  // namespace
}  // namespace app
