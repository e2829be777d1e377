// The small aids drawn beside the player in the real runner, each seen in a screenshot where the
// state dump says it stands. In a shallows dive with the plasma gun unlocked, its one-time hint is
// up above the player; two seconds of firing the plasma gun (the right mouse button) mark the tool
// as introduced, save it, and the hint fades. On the island, next to the upgrade station, the
// interaction glyph (the key bound to "interact") floats above the player's head. With a gamepad
// in a dive, the right stick held up shows the aim guide: a white arrow 48 pixels above the
// player's middle, turned to the aim.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app::demo_run {
namespace {

using testing_support::Click;
using testing_support::Hold;
using testing_support::MoveMouse;
using testing_support::PadPress;
using testing_support::PadTilt;

// A dive entered directly keeps its view centred on the room, above the player: S held first
// swims the player down into it.
constexpr int kAidsSwimDown = 50, kAidsSwum = 40;
// The pointer rests right of the player; the right button is held from kFire, long enough for the
// plasma gun's two seconds of firing between its cool-downs, then the hint fades.
constexpr int kAidsPoint = 100, kShown = 200, kFire = 210, kFiring = 400, kAidsLast = kFire + kFiring + 30;
// The plasma hint's line: centred on the player, 20 + 12 pixels above it when fully shown.
constexpr double kHintAbove = 32;
using testing_support::kKeyD;
using testing_support::kKeyS;

class DemoPlayerAidsTest : public DemoRunTest {
 protected:
  // The window pixels of the room box (p_x0, p_y0)-(p_x1, p_y1) in the dump's view whose colour passes
  // p_test.
  static int CountInRoomBox(const graphics::DecodedImage& p_shot, json_object* p_dump, double p_x0,
                            double p_y0, double p_x1, double p_y1, const testing_support::PixelTest& p_test) {
    const WindowPoint from = WindowPointOf(p_dump, p_x0, p_y0), to = WindowPointOf(p_dump, p_x1, p_y1);
    return testing_support::CountInPixelBox(p_shot, from.x, from.y, to.x, to.y, p_test);
  }
  static bool IsWhite(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }
  // A shallows dive played for p_frames frames doing p_actions, with a dump and a screenshot after
  // frame p_dump: that dump (null, and a failure, when the run or the dump fails).
  json_object* Dive(int p_frames, const std::vector<testing_support::PlayerAction>& p_actions, int p_dump) {
    if (Play(p_frames, p_actions,
             DumpsAt({"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                      "ocean_depth=0", "-screenshot", m_folder.Path("shot.png")},
                     {p_dump})) == nullptr)
      return nullptr;
    return KeptDumpAt(p_dump);
  }
};

TEST_F(DemoPlayerAidsTest, InADiveThePlasmaHintShowsUntilTheGunHasFiredTwoSeconds) {
  WriteProgress(
      R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_plasma_tool":)"
      R"( 1}})");
  const std::vector<testing_support::PlayerAction> actions{
      Hold(kAidsSwimDown, kKeyS, kAidsSwum), MoveMouse(kAidsPoint, 900, 384),
      Click(kFire, 900, 384, kFiring, platform::kMouseRight)};
  json_object* shown = Dive(kAidsLast, actions, kShown);
  ASSERT_NE(shown, nullptr);
  json_object* player = state_dump::ObjectOf(shown, "o_turtle_player");
  EXPECT_TRUE(json_object_get_boolean(Member(player, "do_show_plasma_hint")));
  EXPECT_GT(Number(player, "lerp_plasma_hint"), 0.99) << "the hint up";
  EXPECT_LT(Number(player, "lerp_int_hint"), 0.01);
  EXPECT_GT(Number(player, "lerp_ui"), 0.99);
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kShown) + ".png");
  ASSERT_GT(int(shot.width), 0);
  // The hint's white letters on their black outline, in a line centred above the player.
  const double x = Number(player, "x"), y = Number(player, "y") - kHintAbove;
  EXPECT_GE(CountInRoomBox(shot, shown, x - 40, y - 6, x + 40, y + 6, IsWhite), 20) << "the hint's text";
  EXPECT_GE(CountInRoomBox(shot, shown, x - 40, y - 6, x + 40, y + 6,
                           [](int r, int g, int b) { return r + g + b < 40; }),
            20)
      << "its outline";

  // Fired long enough, the tool is introduced for good: saved, and the hint gone.
  EXPECT_TRUE(json_object_get_boolean(Global("was_plasma_tool_introduced")));
  json_object* after = Object("o_turtle_player");
  EXPECT_FALSE(json_object_get_boolean(Member(after, "do_show_plasma_hint")));
  EXPECT_LT(Number(after, "lerp_plasma_hint"), 0.05) << "faded out";
  EXPECT_EQ(Number(after, "delay_plasma_hint"), 0);
  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(json_object_get_boolean(Member(saved, "was_plasma_tool_introduced"))) << "saved";
  json_object_put(saved);
}

// Walked up to the upgrade station (the tutorial over), the player can use it: the glyph of the
// interact key, a pale key cap with its dark letter, floats 24 + 16 pixels above the player's feet.
// It is drawn in the world, so the island's colour grade tints its face a little: pale and nearly
// grey rather than the sprite's own colour, and short of the white of the dust about the feet.
TEST_F(DemoPlayerAidsTest, OnTheIslandNextToTheStationTheInteractGlyphFloatsAboveThePlayer) {
  WriteProgress(R"({"is_tutorial_finished": true})");
  constexpr int kWalk = 60, kBeside = 150;
  const graphics::DecodedImage shot =
      Screenshot(kBeside, {Hold(kWalk, kKeyD, 48), Hold(kWalk + 2, platform::kKeySpace, 20)},
                 {"-seed", "7", "-room", "rm_main_island"});
  json_object* player = Object("o_turtle_player");
  ASSERT_NE(player, nullptr);
  EXPECT_GT(Number(player, "lerp_int_hint"), 0.99) << "the station in reach";
  EXPECT_FALSE(json_object_get_boolean(Member(player, "is_underwater")));
  const double x = Number(player, "x"), y = Number(player, "y") - 40;
  const auto is_key_face = [](int r, int g, int b) {
    return std::min({r, g, b}) > 190 && std::max({r, g, b}) < 240 &&
           std::max({r, g, b}) - std::min({r, g, b}) < 30;
  };
  const auto is_letter = [](int r, int g, int b) { return r < 50 && g < 50 && b < 60; };
  EXPECT_GE(CountInRoomBox(shot, m_root, x - 10, y - 7, x + 10, y + 7, is_key_face), 60) << "the key cap";
  EXPECT_GE(CountInRoomBox(shot, m_root, x - 6, y - 5, x + 6, y + 5, is_letter), 8) << "its letter";
  EXPECT_EQ(CountInRoomBox(shot, m_root, x - 10, y + 30, x + 10, y + 44, is_key_face), 0)
      << "not at the player's body";
}

// The pad takes over with a button, then its right stick is held straight up: the guide fades
// in at once, out at 48 pixels from the body's middle, along the tool's direction (eased to the
// stick's 90 degrees). Its white arrow shows there at 0.6 of the interface's alpha; the other
// side of the player, where a guide would be if it pointed down, shows none of it.
TEST_F(DemoPlayerAidsTest, WithAPadInADiveTheAimGuidePointsAlongTheRightStick) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})");
  constexpr int kPadTakesOver = 100, kTilt = 150, kAimed = 230;
  // The right stick's vertical axis, held up: the pad's vertical axes grow upwards.
  constexpr int kRightStickY = 3;
  constexpr float kStickUp = 1.0f;
  const std::vector<testing_support::PlayerAction> actions{
      Hold(kAidsSwimDown, kKeyS, kAidsSwum), PadPress(kPadTakesOver, input::kPadFaceB),
      PadTilt(kTilt, kRightStickY, kStickUp, kAimed - kTilt + 10)};
  json_object* aimed = Dive(kAimed + 1, actions, kAimed);
  ASSERT_NE(aimed, nullptr);
  json_object* player = state_dump::ObjectOf(aimed, "o_turtle_player");
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(json_object_get_boolean(Member(player, "is_on_keyboard"))) << "the pad in use";
  EXPECT_EQ(Number(player, "aim_guide_lerp"), 1);
  const double dir = Number(player, "aim_guide_dir");
  EXPECT_NEAR(dir, 90, 2) << "the tool turned to the stick";
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kAimed) + ".png");
  ASSERT_GT(int(shot.width), 0);
  constexpr double kGuideOut = 48;
  constexpr double kPi = 3.14159265358979323846;
  const double mx = Number(player, "x") + Number(player, "middle_xoffset");
  const double my = Number(player, "y") + Number(player, "middle_yoffset");
  const double gx = mx + std::cos(dir * kPi / 180) * kGuideOut,
               gy = my - std::sin(dir * kPi / 180) * kGuideOut;
  // The arrow's white at 0.6 over the water: pale and nearly grey.
  const auto is_guide = [](int r, int g, int b) {
    return std::min({r, g, b}) > 140 && std::max({r, g, b}) - std::min({r, g, b}) < 70;
  };
  EXPECT_GE(CountInRoomBox(shot, aimed, gx - 9, gy - 9, gx + 9, gy + 9, is_guide), 15)
      << "the arrow at " << gx << "," << gy;
  const double ox = 2 * mx - gx, oy = 2 * my - gy;
  EXPECT_LT(CountInRoomBox(shot, aimed, ox - 9, oy - 9, ox + 9, oy + 9, is_guide), 5)
      << "none on the other side";
}

}  // namespace
}  // namespace app::demo_run
