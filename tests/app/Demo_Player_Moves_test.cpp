// The player moved by played-back keys in the real runner, headless on the virtual clock: on the
// island a jump rises as high as its launch and gravity give, a short press is cut to a lower hop,
// and the player lands back on the floor with its landing dust; a jump pressed just before landing
// is carried out on the landing step, one pressed too early is forgotten; a crouch lasts while down
// is held and ends in the step it is let go; the shellphone taken out opens the skill tree once,
// late in its animation, and waits put away while the tree is shown; in a shallows dive with the
// submarine's recovery zone bought, the oxygen the player spent away from the submarine comes back
// in ticks once it swims into the zone, up to the full tank, which the zone then keeps full.
// Checked through state dumps written along each run.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;

using testing_support::Key;

class DemoPlayerMovesTest : public demo_run::DemoRunTest {
 protected:
  void TearDown() override {
    for (json_object* root : m_dumps) json_object_put(root);
    DemoRunTest::TearDown();
  }
  // The player's variables in the dump written after frame p_frame.
  json_object* PlayerAt(int p_frame) {
    json_object* root = state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json"));
    EXPECT_NE(root, nullptr) << "frame " << p_frame;
    if (root == nullptr) return nullptr;
    m_dumps.push_back(root);
    return state_dump::ObjectOf(root, "o_turtle_player");
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  static std::string Text(json_object* p_object, const char* p_name) {
    return json_object_get_string(Member(p_object, p_name));
  }
  std::vector<json_object*> m_dumps;
};

// On the island's floor (y 432, where the player stands by its feet) with the tutorial over, space
// pressed on frame 60 launches the jump on the next frame at 4 pixels a step up, which gravity
// slows by 0.2 a step. Held, the rise is 4 + 3.8 + ... + 0.2 = 42 pixels, less the part of a pixel
// still carried at the top, where it rests for several frames; let go after one frame, the rise is
// halved once on the first frame up, leaving 4 + 1.9 + 1.7 + ... + 0.1 = 14 pixels. Either way the
// player lands on the floor again as "idle", its jump back, with six or seven puffs of landing dust.
TEST_F(DemoPlayerMovesTest, AJumpRisesAsItsPressIsHeldAndLandsBackOnTheFloor) {
  struct Jump {
    const char* press;
    int held_frames;
    int top_frame;
    double least_rise, most_rise;
    int landed_frame;
  };
  constexpr int kPress = 60;
  constexpr double kFloor = 432;
  WriteProgress(R"({"is_tutorial_finished": true})");
  for (const Jump& jump : {Jump{"held", 40, 82, 41, 42, 104}, Jump{"tapped", 1, 73, 14, 14, 86}}) {
    SCOPED_TRACE(jump.press);
    ASSERT_NE(
        Play(jump.landed_frame + 1, {Hold(kPress, platform::kKeySpace, jump.held_frames)},
             DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kPress, jump.top_frame, jump.landed_frame})),
        nullptr);
    json_object* standing = PlayerAt(kPress);
    json_object* top = PlayerAt(jump.top_frame);
    const int64_t dust_before = state_dump::CountOf(m_dumps.back(), "o_vfx");
    json_object* landed = PlayerAt(jump.landed_frame);
    ASSERT_TRUE(standing && top && landed);
    EXPECT_EQ(Number(standing, "y"), kFloor);
    EXPECT_STREQ(Text(top, "state").c_str(), "jump");
    EXPECT_NEAR(Number(top, "yspeed"), 0, 1.0) << "about the top of the rise";
    EXPECT_GE(kFloor - Number(top, "y"), jump.least_rise);
    EXPECT_LE(kFloor - Number(top, "y"), jump.most_rise);
    EXPECT_EQ(Number(landed, "y"), kFloor);
    EXPECT_STREQ(Text(landed, "state").c_str(), "idle");
    EXPECT_TRUE(json_object_get_boolean(Member(landed, "is_on_floor")));
    EXPECT_EQ(Number(landed, "yspeed"), 0);
    EXPECT_EQ(Number(landed, "current_jumps_available"), Number(landed, "jumps_available"))
        << "the jump back";
    // The island's own effects come and go around the dust (two or three of them).
    EXPECT_GE(state_dump::CountOf(m_dumps.back(), "o_vfx") - dust_before, 5) << "the landing dust";
  }
}

// A continued game's player wakes on its marker and walks a little (D). Down (S) held makes it
// crouch; in the step that down is let go it stands ("idle") with its squash already set, no crouch
// left for a step. Then a hop (space tapped) is followed by two presses while it falls: one 5 steps
// before it lands is remembered and carried out on the landing step (its jump speed -4 already
// there), the next hop's press 12 steps before landing is forgotten (the memory lasts 8 steps) and
// the player stays on the floor, showing its landing pose for a step before it stands.
TEST_F(DemoPlayerMovesTest, ACrouchEndsTheStepDownIsLetGoAndAJumpPressedJustBeforeLandingIsCarriedOut) {
  constexpr int kWake = 40, kCrouch = 60, kCrouchHeld = 10, kHop = 100, kLast = kHop + 64;
  constexpr int kRemembered = 5, kForgotten = 12, kMemory = 8;
  constexpr double kFloor = 432, kJumpSpeed = -4, kRiseSquash = 1.2;
  WriteProgress(R"({"is_tutorial_finished": true})");
  // About where the hop lands (26 steps after its press) and the remembered one (25 steps after).
  const int first_landing = kHop + 26, second_landing = first_landing + 25;
  std::vector<std::string> options{"-seed", "7", "-room", "rm_main_island"};
  for (int frame = kCrouch; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1,
                 {Hold(kWake, Key('D'), 6), Hold(kCrouch, Key('S'), kCrouchHeld),
                  testing_support::Tap(kHop, platform::kKeySpace),
                  testing_support::Tap(first_landing - kRemembered, platform::kKeySpace),
                  testing_support::Tap(second_landing - kForgotten, platform::kKeySpace)},
                 options),
            nullptr);
  {
    SCOPED_TRACE("crouch");
    int crouched = 0, stood = 0;
    for (int frame = kCrouch; frame < kHop && stood == 0; ++frame) {
      json_object* player = PlayerAt(frame);
      ASSERT_NE(player, nullptr);
      const std::string state = Text(player, "state");
      if (state == "crouch" && crouched == 0) crouched = frame;
      if (crouched != 0 && state != "crouch") {
        stood = frame;
        EXPECT_EQ(state, "idle") << "frame " << frame;
        EXPECT_EQ(Number(player, "springyscale"), kRiseSquash) << "the squash of standing up, set this step";
      }
    }
    ASSERT_GT(crouched, 0) << "down held crouches";
    EXPECT_EQ(stood - crouched, kCrouchHeld) << "for as long as down is held";
  }
  {
    SCOPED_TRACE("jump memory");
    std::vector<int> landings;
    std::string last_state = "idle";
    for (int frame = kHop; frame <= kLast; ++frame) {
      json_object* player = PlayerAt(frame);
      ASSERT_NE(player, nullptr);
      const std::string state = Text(player, "state");
      if (state == "idle" && last_state == "jump") {
        landings.push_back(frame);
        SCOPED_TRACE("landing " + std::to_string(landings.size()));
        EXPECT_EQ(Number(player, "y"), kFloor);
        EXPECT_EQ(Number(player, "yspeed"), landings.size() == 1 ? kJumpSpeed : 0)
            << "a remembered press jumps at once";
      }
      last_state = state;
    }
    ASSERT_EQ(landings.size(), 2u);
    // The step after the last landing shows the landing pose, one frame long, and the next one the
    // standing sprite.
    const auto sprite = [&](int p_frame, const char* p_name) {
      json_object* player = PlayerAt(p_frame);
      return std::make_pair(Number(player, "sprite_index"), Number(Member(player, "sprites"), p_name));
    };
    const auto [posed, landing_pose] = sprite(landings[1] + 1, "jump_ground_out");
    EXPECT_EQ(posed, landing_pose);
    const auto [standing, idle] = sprite(landings[1] + 2, "idle_ground");
    EXPECT_EQ(standing, idle);
    EXPECT_LT(landings[0] - (first_landing - kRemembered), kMemory) << "pressed within the memory";
    EXPECT_GT(landings[1] - (second_landing - kForgotten), kMemory) << "pressed before the memory";
    EXPECT_EQ(Number(PlayerAt(kLast), "y"), kFloor) << "no jump after the forgotten press";
    EXPECT_STREQ(Text(PlayerAt(kLast), "state").c_str(), "idle");
  }
}

// The shellphone bought in an earlier session (its station's repair scene already seen, so none
// holds the player at the start): a continued game's player, awake, takes it out with its input
// (W). Its take-out animation opens the skill tree once, from its eighth frame on: the demo's
// sprites play at half a frame a step, so 14 steps in; the put-away animation then waits while
// the tree is shown, so the player stays in the gesture.
TEST_F(DemoPlayerMovesTest, TheShellphoneOpensTheSkillTreeOnceLateInItsTakeOut) {
  constexpr int kWake = 40, kPhone = 80, kLast = kPhone + 40, kOpensAfter = 7 * 2;
  WriteProgress(
      R"({"is_tutorial_finished": true, "shellphone_unlocked": true, "skills_saved": {"o_skill_cellphone":)"
      R"( 1}})");
  std::vector<std::string> options{"-seed", "7", "-room", "rm_main_island"};
  for (int frame = kPhone; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(kWake, Key('D'), 6), testing_support::Tap(kPhone, Key('W'))}, options),
            nullptr);
  int taken_out = 0, opened = 0;
  for (int frame = kPhone; frame <= kLast; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* player = PlayerAt(frame);
    ASSERT_NE(player, nullptr);
    const bool tree = json_object_get_boolean(state_dump::GlobalOf(m_dumps.back(), "skill_tree_ui"));
    if (taken_out == 0 && Text(player, "state") == "shellphone") {
      taken_out = frame;
      EXPECT_TRUE(json_object_get_boolean(Member(player, "open_skilltree")));
    }
    if (tree && opened == 0) opened = frame;
    if (opened != 0) {
      EXPECT_TRUE(tree) << "stays open";
      EXPECT_EQ(Text(player, "state"), "shellphone") << "the put-away waits";
      EXPECT_FALSE(json_object_get_boolean(Member(player, "open_skilltree"))) << "opened once";
    }
  }
  ASSERT_GT(taken_out, 0) << "the shellphone taken out";
  ASSERT_GT(opened, 0) << "the skill tree opened";
  EXPECT_GE(opened - taken_out, kOpensAfter) << "late in the take-out";
  EXPECT_LE(opened - taken_out, kOpensAfter + 1);
}

// Coyote time: a player that walks off a ledge keeps its ground jump for 11 steps in the air and
// loses it in the 12th, when its coyote count (12 from the last step on the floor) runs out. An
// arrival's player (on the marker by the stair, awake) walks right (D) to the stair, jumps onto it
// with space held, and walks left (A) off its edge, a 32-pixel drop that lasts longer than the
// coyote time. A first run without a press shows the count and the loss; a second one, the same
// input with a space press read in the 5th step off the ledge, jumps with the ground jump from
// mid-air.
TEST_F(DemoPlayerMovesTest, OffALedgeTheGroundJumpLastsForTheCoyoteTime) {
  constexpr int kWalkRight = 30, kClimb = 90, kWalkLeft = 150, kLast = 200, kCoyote = 12, kPressedStep = 5;
  constexpr double kFloor = 432, kStairTop = 400, kJumpSpeed = -4;
  WriteProgress(R"({"is_tutorial_finished": true})");
  const std::vector<testing_support::PlayerAction> walk_off{
      Hold(kWalkRight, Key('D'), 100), Hold(kClimb, platform::kKeySpace, 20), Hold(kWalkLeft, Key('A'), 30)};
  std::vector<std::string> options{"-seed", "7", "-room", "rm_main_island", "-global", "player_spawn=0"};
  for (int frame = kWalkLeft - 1; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, walk_off, options), nullptr);
  EXPECT_EQ(Number(PlayerAt(kWalkLeft - 1), "y"), kStairTop) << "on the stair";
  int off = 0;
  for (int frame = kWalkLeft; frame <= kLast && off == 0; ++frame)
    if (!json_object_get_boolean(Member(PlayerAt(frame), "is_on_floor"))) off = frame;
  ASSERT_GT(off, 0) << "walked off the stair";
  {
    SCOPED_TRACE("no press");
    for (int step = 1; step <= kCoyote + 1; ++step) {
      json_object* player = PlayerAt(off + step - 1);
      SCOPED_TRACE("airborne step " + std::to_string(step));
      EXPECT_STREQ(Text(player, "state").c_str(), "jump");
      EXPECT_LT(Number(player, "y"), kFloor) << "still falling";
      EXPECT_EQ(Number(player, "jump_coyote"), std::max(kCoyote - step, 0));
      EXPECT_EQ(Number(player, "current_jumps_available"), step < kCoyote ? 1 : 0) << "the ground jump";
    }
  }
  {
    SCOPED_TRACE("pressed in the 5th step off the ledge");
    // A key tapped on one frame is read by the game's step of the next.
    const int fifth_step = off + kPressedStep - 1;
    std::vector<testing_support::PlayerAction> actions = walk_off;
    actions.push_back(testing_support::Tap(fifth_step - 1, platform::kKeySpace));
    ASSERT_NE(Play(kLast + 1, actions, options), nullptr);
    json_object* before = PlayerAt(fifth_step - 1);
    json_object* jumped = PlayerAt(fifth_step);
    EXPECT_GT(Number(before, "yspeed"), 0) << "falling";
    EXPECT_EQ(Number(jumped, "yspeed"), kJumpSpeed) << "a jump from mid-air";
    EXPECT_EQ(Number(jumped, "current_jumps_available"), 0) << "the ground jump used";
    EXPECT_EQ(Number(jumped, "jump_coyote"), 0);
  }
}

// The camera's lead on the island: a continued game's player, awake by the hammock, walks right (D
// held), turns back left (A) and stops. While the hammock holds the camera the lead stays at
// nothing; past its range the lead (32 pixels on land) turns toward the walk at 2% a step at
// first and faster the longer the walk keeps on, toward 6%, as its firmness builds up. In each
// step of the turn in which the player still drifts right, the firmness starts again from nothing;
// the lead then swings to the left. Standing still, the lead stays where it was.
TEST_F(DemoPlayerMovesTest, TheCamerasLeadFirmsUpAlongAWalkStartsAgainOnATurnAndStaysWhenThePlayerStops) {
  constexpr int kWake = 40, kRight = 60, kWalk = 90, kLeft = kRight + kWalk, kStop = kLeft + 60,
                kLast = kStop + 20;
  constexpr int kTurnWatched = 30, kStopEvery = 5;
  constexpr double kLand = 32, kFirstRate = 0.02, kLastRate = 0.06, kFirmUp = 0.04, kNoone = -4;
  WriteProgress(R"({"is_tutorial_finished": true})");
  // Dumps over the walk's first steps, its last ones and the turn, every step; then a few.
  std::vector<int> frames;
  for (int frame = kRight; frame <= kRight + 30; ++frame) frames.push_back(frame);
  for (int frame = kLeft - 3; frame <= kLeft + kTurnWatched; ++frame) frames.push_back(frame);
  for (int frame = kStop - 1; frame <= kLast; frame += frame < kStop + 1 ? 1 : kStopEvery)
    frames.push_back(frame);
  std::vector<std::string> options{"-seed", "7", "-room", "rm_main_island"};
  for (int frame : frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(
      Play(kLast + 1,
           {Hold(kWake, Key('D'), 6), Hold(kRight, Key('D'), kWalk), Hold(kLeft, Key('A'), kStop - kLeft)},
           options),
      nullptr);
  struct Step {
    double lead = 0, firmness = 0, velh = 0, progress = 0;
    bool held = false;  // a station holds the camera
  };
  std::vector<Step> steps(kLast + 1);
  for (int frame : frames) {
    json_object* player = PlayerAt(frame);
    ASSERT_NE(player, nullptr);
    json_object* focus = Member(player, "alternative_camera_focus");
    steps[size_t(frame)] = {
        Number(player, "look_ahead_offseth"), Number(player, "look_ahead_lerp_speed"), Number(player, "velh"),
        Number(player, "vel_progress"),
        !json_object_is_type(focus, json_type_int) || json_object_get_int(focus) != kNoone};
  }
  EXPECT_EQ(Number(PlayerAt(kLeft), "look_ahead_amount"), kLand);
  // The share of the way to p_toward that the lead went in p_frame.
  const auto rate = [&](int p_frame, double p_toward) {
    const Step& before = steps[size_t(p_frame - 1)];
    return (steps[size_t(p_frame)].lead - before.lead) / (p_toward - before.lead);
  };
  {
    SCOPED_TRACE("walking right");
    int held_at_speed = 0, free = 0;
    for (int frame = kRight + 1; frame <= kRight + 30 && free == 0; ++frame) {
      const Step& step = steps[size_t(frame)];
      if (!step.held) {
        free = frame;
        continue;
      }
      held_at_speed += step.progress > 0.4;
      EXPECT_EQ(step.lead, 0) << "held by the hammock, frame " << frame;
      EXPECT_EQ(step.firmness, 0);
    }
    EXPECT_GT(held_at_speed, 0) << "the hammock holds the camera while the player walks away";
    ASSERT_GT(free, 0) << "out of the hammock's range";
    EXPECT_NEAR(rate(free, 1), kFirstRate, 1e-9) << "2% at first";
    EXPECT_NEAR(steps[size_t(free)].firmness, kFirmUp, 1e-9);
    const int late = kLeft - 1;
    EXPECT_GT(steps[size_t(late)].firmness, 0.9);
    EXPECT_NEAR(rate(late, 1), kFirstRate + (kLastRate - kFirstRate) * steps[size_t(late - 1)].firmness, 1e-9)
        << "toward 6% as the walk keeps on";
    EXPECT_GT(steps[size_t(late)].lead, 0.8);
  }
  {
    SCOPED_TRACE("turning back");
    int drifting = 0;
    for (int frame = kLeft + 1; frame <= kLeft + kTurnWatched; ++frame) {
      const Step& step = steps[size_t(frame)];
      EXPECT_FALSE(step.held) << frame;
      if (step.velh <= 0) continue;
      ++drifting;
      EXPECT_LE(step.firmness, kFirmUp) << "started again in frame " << frame;
    }
    EXPECT_GT(drifting, 0) << "the turn takes a few steps";
    EXPECT_LT(steps[size_t(kLeft + kTurnWatched)].lead, steps[size_t(kLeft)].lead) << "swinging over";
    EXPECT_LT(steps[size_t(kStop - 1)].lead, -0.5) << "swung to the left";
  }
  {
    SCOPED_TRACE("stopped");
    for (int frame = kStop + 1 + kStopEvery; frame <= kLast; frame += kStopEvery) {
      EXPECT_EQ(steps[size_t(frame)].velh, 0) << frame;
      EXPECT_EQ(steps[size_t(frame)].firmness, 0) << frame;
      EXPECT_EQ(steps[size_t(frame)].lead, steps[size_t(kStop + 1)].lead) << "kept, frame " << frame;
    }
  }
}

// The interface the player's step keeps in a shallows dive with the plasma gun bought and three
// jellyfish carried that the inventory has not shown yet (-global): the new-catch bubble counts
// them at once, popped to 1.4 across and fading in; the oxygen icon, 90 steps after the player is
// made, then the bubble gun's meter 18 steps later and the plasma gun's 24 steps later spring in,
// each overshooting 1 and settling there. The inventory's input (TAB) does nothing before the icon
// has slid in; later it opens the inventory, which shows the catch (the count seen, the bubble
// fading out) and eases the camera's shift to 1; pressed again it closes it, and the bubble pops
// to its new count, 0.
TEST_F(DemoPlayerMovesTest, TheInterfaceSpringsInAndTheInventoryShowsTheNewCatch) {
  constexpr int kTooEarly = 60, kOpen = 200, kClose = 260, kLast = 300;
  constexpr int kIconDelay = 90, kBubbleMeterAfter = 18, kPlasmaMeterAfter = 24;
  constexpr double kPop = 1.4, kCarried = 3;
  WriteProgress(
      R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_plasma_tool":)"
      R"( 1}})");
  // Dumps after the first frames, over the slide-ins and around each press.
  std::vector<int> frames{kTooEarly, kTooEarly + 1, kOpen - 1, kOpen + 1, kClose - 1, kClose + 1, kLast};
  for (int frame = 1; frame <= 6; ++frame) frames.push_back(frame);
  for (int frame = kIconDelay - 5; frame <= kIconDelay + 45; ++frame) frames.push_back(frame);
  std::vector<std::string> options{"-seed",   "5",
                                   "-room",   "rm_shallows_01",
                                   "-global", "ocean_biome=0",
                                   "-global", "ocean_depth=0",
                                   "-global", "debug_cheats.unlimited_oxygen=1",
                                   "-global", "jellyfish_amount=3"};
  for (int frame : frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(
      Play(kLast + 1,
           {testing_support::Tap(kTooEarly, platform::kKeyTab),
            testing_support::Tap(kOpen, platform::kKeyTab), testing_support::Tap(kClose, platform::kKeyTab)},
           options),
      nullptr);
  struct Moment {
    json_object* player;
    json_object* globals;
  };
  std::vector<Moment> at(kLast + 1, Moment{nullptr, nullptr});
  int made = 0;
  for (int frame : frames) {
    json_object* dump = KeptDumpAt(frame);
    if (dump == nullptr || state_dump::CountOf(dump, "o_turtle_player") == 0) continue;
    at[frame] = Moment{state_dump::ObjectOf(dump, "o_turtle_player"), Member(dump, "globals")};
    if (made == 0 || frame < made) made = frame;
  }
  ASSERT_GT(made, 0);
  ASSERT_LE(made, 5);
  for (int frame : frames) ASSERT_TRUE(frame < made || at[frame].player != nullptr) << frame;
  {
    SCOPED_TRACE("the new-catch bubble");
    EXPECT_EQ(Number(at[made + 1].player, "new_fish_bubble_amount"), kCarried);
    EXPECT_LE(Number(at[made + 1].player, "new_fish_bubble_xscl"), kPop);
    EXPECT_GT(Number(at[made + 1].player, "new_fish_bubble_xscl"), 1.2) << "popped";
    EXPECT_NEAR(Number(at[kOpen - 1].player, "new_fish_bubble_xscl"), 1, 1e-6) << "eased back";
    EXPECT_NEAR(Number(at[kOpen - 1].player, "new_fish_bubble_lerp_in"), 1, 1e-6) << "faded in";
  }
  {
    SCOPED_TRACE("the slide-ins");
    const auto first_shown = [&](const char* p_element) {
      for (int frame = kIconDelay - 5; frame <= kIconDelay + 45; ++frame)
        if (Number(at[frame].player, p_element) > 0) return frame;
      return 0;
    };
    const int icon = first_shown("lerp_icon_element");
    ASSERT_GT(icon, 0);
    EXPECT_NEAR(icon - made, kIconDelay, 2) << "after the icon's delay";
    EXPECT_EQ(first_shown("lerp_bubble_element") - icon, kBubbleMeterAfter);
    EXPECT_EQ(first_shown("lerp_plasma_element") - icon, kPlasmaMeterAfter);
    for (const char* element : {"lerp_icon_element", "lerp_bubble_element", "lerp_plasma_element"}) {
      double most = 0;
      for (int frame = icon; frame <= kIconDelay + 45; ++frame)
        most = std::max(most, Number(at[frame].player, element));
      EXPECT_GT(most, 1.2) << element << " overshoots";
      EXPECT_NEAR(Number(at[kOpen - 1].player, element), 1, 0.01) << element << " settles";
    }
    EXPECT_NEAR(Number(at[kOpen - 1].player, "lerp_ui"), 1, 1e-6) << "the interface faded in";
  }
  {
    SCOPED_TRACE("the inventory");
    EXPECT_EQ(Number(at[kTooEarly].player, "lerp_icon_element"), 0);
    for (int frame : {kTooEarly, kTooEarly + 1, kIconDelay, kOpen - 1})
      EXPECT_FALSE(json_object_get_boolean(Member(at[frame].globals, "player_inventory_open")))
          << "frame " << frame;
    const Moment opened = at[kOpen + 1];
    EXPECT_TRUE(json_object_get_boolean(Member(opened.globals, "player_inventory_open")));
    EXPECT_EQ(Number(opened.globals, "last_jellyfish_amount"), kCarried) << "the catch seen";
    EXPECT_GT(Number(opened.player, "inventory_camera_offset"), 0);
    EXPECT_NEAR(Number(at[kClose - 1].player, "inventory_camera_offset"), 1, 0.01);
    EXPECT_LT(Number(at[kClose - 1].player, "new_fish_bubble_lerp_in"), 0.01) << "faded out while shown";
    const Moment closed = at[kClose + 1];
    EXPECT_FALSE(json_object_get_boolean(Member(closed.globals, "player_inventory_open")));
    EXPECT_EQ(Number(closed.player, "new_fish_bubble_amount"), 0) << "nothing new since";
    EXPECT_GT(Number(closed.player, "new_fish_bubble_xscl"), 1.2) << "popped again";
    EXPECT_LT(Number(at[kLast].player, "inventory_camera_offset"), 0.01);
  }
}

// The first recovery node gives a zone 200 pixels across round the submarine's bubble, each tick
// 5% of the tank. The shallows' first level drains 3.5 oxygen every 61 steps. The player, let out
// beside the submarine, swims down out of the zone (S held from frame 60) and waits there while
// the oxygen drains; from frame 400 it swims back up and left (W and A) into the zone. Ticks then
// come 61, 53, 45 ... steps apart, 5 each, until the tank is full, and the zone keeps it full.
TEST_F(DemoPlayerMovesTest, InTheSubmarinesRecoveryZoneTheSpentOxygenComesBackInTicksAndStays) {
  constexpr int kAway = 402, kBack = 502, kTicked = 552, kFull = 652, kStayed = 852;
  constexpr double kZoneRadius = 100, kTick = 5, kDrain = 3.5, kTank = 100;
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1,)"
                R"( "o_skill_submarine_recover": 1}})");
  ASSERT_NE(Play(kStayed + 1, {Hold(60, Key('S'), 60), Hold(400, Key('W'), 100), Hold(400, Key('A'), 40)},
                 DumpsAt({"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                          "ocean_depth=0"},
                         {kAway, kBack, kTicked, kFull, kStayed})),
            nullptr);
  struct Moment {
    json_object* player;
    json_object* submarine;
    double FromZone() const {
      return std::hypot(Number(player, "x") - Number(submarine, "bubble_x"),
                        Number(player, "y") - Number(submarine, "bubble_y"));
    }
  };
  auto at = [&](int p_frame) {
    json_object* player = PlayerAt(p_frame);
    return Moment{player, state_dump::ObjectOf(m_dumps.back(), "o_submarine_leave")};
  };
  const Moment away = at(kAway), back = at(kBack), ticked = at(kTicked), full = at(kFull),
               stayed = at(kStayed);
  ASSERT_EQ(Number(away.submarine, "bubble_range"), 2 * kZoneRadius);
  EXPECT_GT(away.FromZone(), kZoneRadius);
  EXPECT_LT(Number(away.player, "oxygen"), kTank) << "drained away from the zone";
  EXPECT_EQ(std::fmod(kTank - Number(away.player, "oxygen"), kDrain), 0) << "in drains of 3.5";
  EXPECT_EQ(Number(away.submarine, "bubble_timer"), 60) << "outside: the interval starts again at 60";

  EXPECT_LE(back.FromZone(), kZoneRadius);
  EXPECT_LE(ticked.FromZone(), kZoneRadius);
  const double regained = Number(ticked.player, "oxygen") - Number(back.player, "oxygen");
  EXPECT_GT(regained, 0);
  EXPECT_EQ(std::fmod(regained, kTick), 0) << "in ticks of 5% of the tank";
  EXPECT_LT(Number(ticked.submarine, "bubble_timer"), 60) << "each tick shortens the interval";

  EXPECT_EQ(Number(full.player, "oxygen"), kTank);
  EXPECT_LE(stayed.FromZone(), kZoneRadius);
  EXPECT_EQ(Number(stayed.player, "oxygen"), kTank) << "no drain in the zone";
  EXPECT_EQ(Number(stayed.submarine, "bubble_timer"), 15) << "the shortest interval";
}

}  // namespace
}  // namespace app
