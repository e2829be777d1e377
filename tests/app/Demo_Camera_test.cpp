// The game camera in the real runner, headless on the virtual clock and driven by played-back
// keys: a game continued from the title enters the island through a transition, which hands the
// camera to the player; it first looks at the hammock the player wakes beside (a station that
// holds the camera), then follows the player walking left (the view's centre on the player, its
// look-ahead and the offset zones' pushes), and the zone at the island's left end leans the view
// out by its full push once the player has walked through it. In a dive the view stays within the
// room's bounds less their margin while the debug free camera moves into the room's corner, and an
// explosion in view holds the game for one step and shakes the view around it. Checked through
// the state dump.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;

constexpr int32_t kCameraCentres = 0;
using testing_support::kKeyD;
using testing_support::kKeyS;
constexpr int32_t kCameraFollowsPlayer = 2;
// The headless runner's view is 512 by 384.
constexpr double kHalfViewWidth = 256;
constexpr double kHalfViewHeight = 192;
// How far a dive's view may pass the room's edges; no instance.
constexpr double kRoomMargin = 32;
constexpr double kNoone = -4;
// The island's left zone pushes by 32 to the right once the player is past it, the right one by 32
// to the left while the player is short of it: left of both the view leans 32 to the left.
constexpr double kZonePush = 32;

class DemoCameraTest : public DemoRunTest {
 protected:
  void TearDown() override {
    for (json_object* dump : m_dumps) json_object_put(dump);
    DemoRunTest::TearDown();
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  // The dump written after frame p_frame (-statedumpat), parsed and kept for the test's end.
  json_object* KeptDumpAt(int p_frame) {
    json_object* dump = state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json"));
    EXPECT_NE(dump, nullptr) << "frame " << p_frame;
    m_dumps.push_back(dump);
    return dump;
  }
  // The view's centre on the point the camera follows (p_focus_x, p_focus_y), pushed by the zones
  // (the camera's unbounded offset) and raised by the room's view offset, within a pixel or two of
  // easing.
  void ExpectTheViewOn(json_object* p_root, double p_focus_x, double p_focus_y) {
    json_object* camera = state_dump::ObjectOf(p_root, "o_camera");
    json_object* globals = Member(p_root, "globals");
    EXPECT_EQ(json_object_get_int(Member(camera, "state")), kCameraFollowsPlayer);
    EXPECT_NEAR(Number(globals, "cam_x") + Number(globals, "camera_width") / 2,
                p_focus_x + Number(camera, "unbounded_xoffset"), 2.0);
    EXPECT_NEAR(Number(globals, "cam_y") + Number(globals, "camera_height") / 2,
                p_focus_y + Number(globals, "room_camera_yoffset"), 2.0);
  }
  std::vector<json_object*> m_dumps;
};

// The title's Continue (its first button once the tutorial is finished) takes the game to the
// island, where the player wakes on its marker (x 360) beside the hammock, between the zones,
// whose pushes cancel. Walking left it passes the left zone (160 to 288) and stops at the
// island's left wall, where only the right zone's push is left and no station is near.
TEST_F(DemoCameraTest, AContinuedGameHandsTheCameraToThePlayerWhichItFollowsPastTheLeftZone) {
  constexpr int kSettled = kMainPageReady + 300, kWalk = kSettled + 10, kWalked = 200,
                kEnd = kWalk + kWalked + 90;
  WriteProgress(R"({"is_tutorial_finished": true})");
  std::vector<PlayerAction> actions;
  for (int frame = 20; frame < kMainPageReady + 60; frame += 20)
    actions.push_back(Tap(frame, platform::kKeyEnter));
  actions.push_back(Hold(kWalk, platform::kKeyA, kWalked));
  ASSERT_NE(Play(kEnd, actions, {"-statedumpat", std::to_string(kSettled)}), nullptr);
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_main_island");

  json_object* waking = KeptDumpAt(kSettled);
  json_object* hammock = state_dump::ObjectOf(waking, "o_hammock");
  EXPECT_STREQ(json_object_get_string(Member(state_dump::ObjectOf(waking, "o_turtle_player"), "state")),
               "sleep");
  EXPECT_STRNE(json_object_get_string(
                   Member(state_dump::ObjectOf(waking, "o_turtle_player"), "alternative_camera_focus")),
               "-4")
      << "the hammock holds the camera";
  ExpectTheViewOn(waking, Number(hammock, "x"), Number(hammock, "y"));
  EXPECT_NEAR(Number(state_dump::ObjectOf(waking, "o_camera"), "unbounded_xoffset"), 0, 0.5)
      << "the zones' pushes cancel";

  json_object* player = state_dump::ObjectOf(m_root, "o_turtle_player");
  EXPECT_EQ(Number(player, "alternative_camera_focus"), kNoone) << "no station holds the camera";
  const double lead_x = Number(player, "look_ahead_offseth") * Number(player, "look_ahead_amount");
  ExpectTheViewOn(m_root, Number(player, "x") + lead_x, Number(player, "y"));
  EXPECT_LT(Number(player, "x"), 160) << "walked past the left zone";
  EXPECT_NEAR(Number(state_dump::ObjectOf(m_root, "o_camera"), "unbounded_xoffset"), -kZonePush, 0.5)
      << "the left zone's push gone, the right one's left";
}

// In the shallows the debug free camera moves up and left into the room's corner; the view stops
// at the room's edges less the margin, while the point it looks at lies beyond them. The audio
// listener goes with the view, at its middle, all the way (the transition runner's scene probe
// shows where the listener is).
TEST_F(DemoCameraTest, InADiveTheViewStaysWithinTheRoomAsTheFreeCameraMovesIntoItsCorner) {
  constexpr int kMove = 60, kMoved = 400, kEnd = kMove + kMoved + 30;
  constexpr int kStill = kMove - 1, kMoving = kMove + 40, kFurther = kMove + 80;
  m_program = test_paths::kTransitionGame;
  m_environment = {"SCENE_PROBE=listener"};
  ASSERT_NE(Play(kEnd, {Hold(kMove, platform::kKeyLeft, kMoved), Hold(kMove, platform::kKeyUp, kMoved)},
                 DumpsAt({"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                          "ocean_depth=0", "-global", "dbg_camera_free=1"},
                         {kStill, kMoving, kFurther})),
            nullptr);
  std::vector<double> view_xs;
  for (json_object* dump : {KeptDumpAt(kStill), KeptDumpAt(kMoving), KeptDumpAt(kFurther), m_root}) {
    ASSERT_NE(dump, nullptr);
    json_object* view = Member(dump, "globals");
    view_xs.push_back(Number(view, "cam_x"));
    EXPECT_NEAR(Number(view, "probe_listener_x"), Number(view, "cam_x") + Number(view, "camera_width") / 2,
                1e-3);
    EXPECT_NEAR(Number(view, "probe_listener_y"), Number(view, "cam_y") + Number(view, "camera_height") / 2,
                1e-3);
  }
  EXPECT_GT(view_xs[0], view_xs[1] + 10) << "the view moves left";
  EXPECT_GT(view_xs[1], view_xs[2] + 10);
  json_object* camera = state_dump::ObjectOf(m_root, "o_camera");
  json_object* globals = Member(m_root, "globals");
  EXPECT_EQ(json_object_get_int(Member(camera, "state")), kCameraCentres) << "the state machine stood still";
  EXPECT_LT(Number(camera, "x") + Number(camera, "xoffset") - kHalfViewWidth, -kRoomMargin)
      << "moved past the edge";
  EXPECT_LT(Number(camera, "y") + Number(camera, "yoffset") - kHalfViewHeight, -kRoomMargin);
  EXPECT_NEAR(Number(globals, "cam_x") - Number(camera, "unbounded_xoffset"), -kRoomMargin, 0.01)
      << "held at the margin";
  EXPECT_NEAR(Number(globals, "cam_y") - Number(camera, "unbounded_yoffset"), -kRoomMargin, 0.01);
}

// With the plasma explosions' chance bought, a block that the robot breaks beside the swimming
// player bursts into a plasma explosion inside the view, which asks for a hit-stop of one step
// after one step's delay; the break and the burst shake the view. The held step stands still (pause
// 0.6, no shake processed or decayed, the view at its place); the steps around it run, each putting
// the view off its place by the decaying shakes, until the last shake is gone. A dive entered by
// -room keeps its camera centred, so the view's place stays the same throughout.
TEST_F(DemoCameraTest, AnExplosionInViewHoldsTheGameForOneStepAndShakesTheView) {
  // A first run finds the first step with a plasma explosion among the robot's breaks (each
  // bursts with the bought chance of 80 percent) by a dump every kSearchApart steps; the same run
  // again dumps every step around it, from kBefore steps before it to past the shakes' end.
  constexpr int kSearchFrom = 300, kSearchTo = 900, kSearchApart = 2, kBefore = 8, kAfter = 48, kSwim = 60;
  constexpr double kHitStopPause = 0.6, kDecrease = 0.6;
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_robot_number_01": 1,)"
                R"( "o_skill_plasma_explosion_chance_01": 4, "o_skill_plasma_explosion_chance_02": 2}})");
  const std::vector<std::string> dive{"-seed",         "5",       "-room",        "rm_shallows_01", "-global",
                                      "ocean_biome=0", "-global", "ocean_depth=0"};
  const std::vector<testing_support::PlayerAction> swim{Hold(kSwim, kKeyS, 150), Hold(kSwim, kKeyD, 110)};
  std::vector<std::string> search = dive;
  for (int frame = kSearchFrom; frame <= kSearchTo; frame += kSearchApart)
    search.insert(search.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kSearchTo + 1, swim, search), nullptr);
  int burst = -1;
  for (int frame = kSearchFrom; frame <= kSearchTo && burst < 0; frame += kSearchApart)
    if (state_dump::CountOf(OwnedDumpAt(frame).get(), "o_plasma_explosion") > 0) burst = frame;
  ASSERT_GE(burst, 0) << "no block broken by the robot burst into a plasma explosion";
  const int first = burst - kBefore, last = burst + kAfter;
  std::vector<std::string> options = dive;
  for (int frame = first; frame <= last; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(last + 1, swim, options), nullptr);
  std::vector<json_object*> dumps;
  for (int frame = first; frame <= last; ++frame) dumps.push_back(KeptDumpAt(frame));
  const auto globals = [&](size_t p_at) { return Member(dumps[p_at], "globals"); };
  const auto offsets = [&](size_t p_at) {
    std::vector<double> found;
    json_object* holders = Member(globals(p_at), "camera_shake_holders");
    for (size_t i = 0; i < json_object_array_length(holders); ++i)
      found.push_back(Number(json_object_array_get_idx(holders, i), "offset"));
    return found;
  };
  // The view's place: where it stands once no shake is left.
  const double place_x = Number(globals(dumps.size() - 1), "cam_x"),
               place_y = Number(globals(dumps.size() - 1), "cam_y");
  const auto shaken = [&](size_t p_at) {
    return std::hypot(Number(globals(p_at), "cam_x") - place_x, Number(globals(p_at), "cam_y") - place_y);
  };

  std::vector<size_t> held;
  for (size_t at = 0; at < dumps.size(); ++at) {
    EXPECT_EQ(json_object_get_int(Member(state_dump::ObjectOf(dumps[at], "o_camera"), "state")),
              kCameraCentres);
    if (json_object_get_boolean(Member(globals(at), "is_game_on_sleep"))) held.push_back(at);
  }
  // An explosion may break a further block whose own burst follows a few steps later: each burst
  // holds the game for one step of its own.
  ASSERT_FALSE(held.empty()) << "a held step";
  for (const size_t h : held) {
    SCOPED_TRACE("the step held after frame " + std::to_string(first + int(h)));
    ASSERT_GE(h, 2u);
    ASSERT_LT(h + 1, dumps.size());
    EXPECT_GE(state_dump::CountOf(dumps[h - 2], "o_plasma_explosion"), 1);
    EXPECT_EQ(Plain(Member(globals(h - 2), "sleep_holders")), R"([{"sleep_frames":1,"delay_sleep":1}])")
        << "asked";
    EXPECT_EQ(Number(globals(h - 1), "pause"), 0) << "the step after the request runs";
    EXPECT_EQ(Number(globals(h), "pause"), kHitStopPause);
    EXPECT_EQ(Number(globals(h + 1), "pause"), 0) << "and the one after the held step";
    EXPECT_EQ(Plain(Member(globals(h + 1), "sleep_holders")), "[]");

    const std::vector<double> before = offsets(h - 1), during = offsets(h), after = offsets(h + 1);
    ASSERT_FALSE(before.empty()) << "the break's shakes run";
    EXPECT_EQ(during, before) << "no shake decays in the held step";
    ASSERT_GE(after.size(), during.size());
    for (size_t i = 0; i < during.size(); ++i) EXPECT_NEAR(after[i], during[i] * kDecrease, 1e-9) << i;
    EXPECT_GT(shaken(h - 1) + shaken(h + 1), 0.1) << "the steps around the hold shake the view";
    EXPECT_NEAR(shaken(h), 0, 1e-3) << "the held step shows the view at its place";
  }
  size_t calm = 0;
  for (size_t at = held.back() + 1; at < dumps.size() && calm == 0; ++at)
    if (offsets(at - 1).empty()) calm = at;
  ASSERT_NE(calm, 0u) << "the shakes end within the dumps";
  ASSERT_LT(calm + 1, dumps.size()) << "with a later step to take the view's place from";
  EXPECT_NEAR(shaken(calm), 0, 1e-3) << "no shake left, the view is back in place";
}

}  // namespace
}  // namespace app::demo_run
