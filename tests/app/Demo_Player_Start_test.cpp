// The player as it is made in the real runner, headless on the virtual clock: on the island and in
// a dive it starts with its character's base values and the variables its parent builds on them
// (the meters waiting for the first stat rebuild, every bonus name 0 but the one its character
// set), standing on land or swimming; in a dive its first step makes both tools from their holders
// and selects the bubble gun; the other tool's fire input switches to it only once it is
// available; and the aim follows the mouse from the player's middle, no further than its longest
// reach. Checked through state dumps.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Click;
using testing_support::Hold;
using testing_support::MoveMouse;
using testing_support::PlayerAction;

using testing_support::kKeyS;
// The room change that -room asks for happens during the runner's start-up: the player is made by
// one of the first frames and has taken its first step by the frame after.
constexpr int kMadeBy = 5;
constexpr int kNoOne = -4;
// Where a new or restarted game's marker stands on the island.
constexpr double kNewGameMarkerX = 360, kIslandFloor = 432;

// A shallows dive with the view held still by the free camera; the player leaves the submarine
// and swims down into view with S held, and by kStartSettled floats at rest.
const std::vector<std::string> kStartDive{
    "-seed",         "5",       "-room",         "rm_shallows_01", "-global",
    "ocean_biome=0", "-global", "ocean_depth=0", "-global",        "dbg_camera_free=1"};
const PlayerAction kStartSwimDown = Hold(150, kKeyS, 40);
constexpr int kStartSettled = 260;
// The mouse put near the player, then a little further, then far away, each held for a few steps;
// then the plasma gun's button (the right one) held, and the bubble gun's (the left one).
constexpr int kAimNear = kStartSettled + 2, kAimMiddle = kAimNear + 6, kAimFar = kAimMiddle + 6,
              kAimEnd = kAimFar + 6;
constexpr int kPressPlasma = kAimEnd + 4, kStartPressBubbles = kPressPlasma + 20,
              kStartLast = kStartPressBubbles + 4;

using state_dump::Flag;
using state_dump::Text;

class DemoPlayerStartTest : public DemoRunTest {
 protected:
  // A run of p_room's start-up (p_options added) dumped after each of its first frames; the frame
  // whose dump first holds the player (0 when none does).
  int RunToTheFirstStep(const std::vector<std::string>& p_options) {
    std::vector<std::string> options = p_options;
    for (int frame = 1; frame <= kMadeBy + 1; ++frame)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    if (Play(kMadeBy + 2, {}, options) == nullptr) return 0;
    for (int frame = 1; frame <= kMadeBy; ++frame)
      if (state_dump::CountOf(KeptDumpAt(frame), "o_turtle_player") == 1) return frame;
    return 0;
  }
  json_object* PlayerAt(int p_frame) { return state_dump::ObjectOf(KeptDumpAt(p_frame), "o_turtle_player"); }
};

// The character's own values and the parent's, the same on land and under water.
void ExpectTheCharactersValues(json_object* p_player) {
  struct Value {
    const char* name;
    double value;
  };
  constexpr Value kValues[] = {{"base_oxygen", 100},
                               {"base_bubbles", 36},
                               {"base_plasma", 30},
                               {"base_bubble_capacity", 12},
                               {"base_plasma_capacity", 30},
                               {"walk_speed", 2},
                               {"swim_speed", 1.5},
                               {"jumps_available", 1},
                               {"air_friction", 0.4},
                               {"water_deceleration", 0.03},
                               {"base_jellyfish_lost", 0.9},
                               {"middle_xoffset", 0},
                               {"middle_yoffset", -6},
                               {"type", 0},
                               {"timer_invulnerable", 60},
                               {"delay_oxygen_drain_start", 60},
                               {"delay_oxygen_gain_start", 240},
                               {"oxygen_warn_start", 0.3},
                               {"oxygen_warn_max", 0.1},
                               {"jump_buffer_timer", 8},
                               {"jump_coyote_timer", 12},
                               {"ygravity", 0.2},
                               {"yspeed_max", 4},
                               {"yjump_speed", -4},
                               {"bubble_size", 48},
                               {"bubble_yoffset", -8},
                               {"delay_title", 120},
                               {"oxygen_start", 100},
                               {"bubbles_start", 36},
                               {"plasma_start", 30},
                               {"tools_n", 2},
                               {"alternative_camera_focus", kNoOne},
                               {"current_tool", kNoOne}};
  for (const Value& value : kValues)
    EXPECT_EQ(json_object_get_double(Member(p_player, value.name)), value.value) << value.name;
  // The meters wait for the first rebuild to fill them.
  for (const char* meter : {"oxygen", "bubbles", "plasma", "oxygen_real", "bubbles_white"})
    EXPECT_EQ(json_object_get_double(Member(p_player, meter)), -1) << meter;
  EXPECT_TRUE(Flag(p_player, "update_position"));
  EXPECT_TRUE(Flag(p_player, "create_tools"));
  EXPECT_TRUE(Flag(p_player, "open_inventory_when_full"));
  EXPECT_FALSE(Flag(p_player, "did_lose_jellyfish"));
  // Every bonus name is a variable of the player: the character's critical damage 1, the rest 0.
  json_object* names = Member(p_player, "all_bonuses");
  ASSERT_EQ(json_object_array_length(names), 86u);
  EXPECT_EQ(json_object_get_int(Member(p_player, "all_bonuses_n")), 86);
  for (size_t i = 0; i < json_object_array_length(names); ++i) {
    const std::string name = json_object_get_string(json_object_array_get_idx(names, i));
    EXPECT_EQ(json_object_get_double(Member(p_player, name.c_str())),
              name == "bonus_bubble_critical_damage" ? 1 : 0)
        << name;
  }
}

// A continued game's island (no prestige yet) and a new game's shallows dive: the player is made
// with the character's and its parent's values; on land it stands with the interface held back
// until the first prestige and no title card; under water it swims, its interface usable, the
// biome's title card coming in, the level's drain taken from the level and its tools' ammunition
// free while the tutorial is under way (the dive's level rides it in the submarine as it starts).
// After its first step the meters are full; on land it has been put to bed at a new or restarted
// game's marker.
TEST_F(DemoPlayerStartTest, ThePlayerIsMadeWithItsValuesOnLandAndUnderWater) {
  struct Start {
    const char* room;
    std::vector<std::string> options;
    bool is_underwater;
    const char* made_state;  // null where its maker sets another at once
    const char* first_state;
    const char* title_state;
    bool can_use_ui;
    bool is_tutorial_finished;
  };
  const Start kStarts[] = {
      // First, before the continued game's progress is written.
      {"rm_shallows_01",
       {"-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0"},
       true,
       nullptr,
       "swim",
       "in",
       true,
       false},
      {"rm_main_island", {"-room", "rm_main_island"}, false, "idle", "sleep", "", false, true}};
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.room);
    if (start.is_tutorial_finished) WriteProgress(R"({"is_tutorial_finished": true})");
    const int made = RunToTheFirstStep(start.options);
    ASSERT_GT(made, 0) << "no player";
    json_object* player = PlayerAt(made);
    EXPECT_EQ(Flag(player, "is_underwater"), start.is_underwater);
    if (start.made_state) {
      EXPECT_EQ(Text(player, "state"), start.made_state);
    }
    EXPECT_EQ(Text(player, "title_state"), start.title_state);
    EXPECT_EQ(Flag(player, "can_use_ui"), start.can_use_ui);
    EXPECT_EQ(Flag(player, "do_ignore_ammo_consumption"), !start.is_tutorial_finished);
    EXPECT_FALSE(Flag(player, "starfish_travel_immediately"));
    ExpectTheCharactersValues(player);
    json_object* level = state_dump::GlobalOf(KeptDumpAt(made), "level_info");
    if (start.is_underwater) {
      EXPECT_EQ(Number(player, "rate_oxygen_drain"), Number(level, "oxygen_drain_amount"));
      EXPECT_EQ(Number(player, "timer_oxygen_drain"), Number(level, "oxygen_drain_interval"));
    }
    json_object* stepped = PlayerAt(made + 1);
    EXPECT_EQ(Text(stepped, "state"), start.first_state);
    if (!start.is_underwater) {
      EXPECT_EQ(Number(stepped, "x"), kNewGameMarkerX) << "on its marker";
      EXPECT_EQ(Number(stepped, "y"), kIslandFloor);
    }
    EXPECT_EQ(Number(stepped, "oxygen"), 100);
    EXPECT_EQ(Number(stepped, "bubbles"), 36);
    EXPECT_EQ(Number(stepped, "plasma"), 30);
    EXPECT_FALSE(Flag(stepped, "update_position"));
    EXPECT_EQ(Flag(stepped, "create_tools"), !start.is_underwater) << "the tools are made under water only";
  }
}

// The dive's first step makes a tool from each holder beside the player and selects the bubble gun
// (the global tool number 0). The plasma gun's button held switches to it only when it is unlocked:
// locked, the search for the next available tool comes back to the bubble gun and nothing changes.
// Switched, the plasma gun is the current tool, selected, its holder flashing on the tools bar, the
// bubble gun deselected; the bubble gun's button then switches back.
TEST_F(DemoPlayerStartTest, TheFirstStepMakesBothToolsAndTheOtherToolsButtonSwitchesOnlyToAnAvailableOne) {
  struct Case {
    const char* progress;
    bool plasma_unlocked;
  };
  const Case kCases[] = {
      {R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})", false},
      {R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_plasma_tool":)"
       R"( 1}})",
       true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.plasma_unlocked ? "plasma gun unlocked" : "plasma gun locked");
    WriteProgress(c.progress);
    std::vector<std::string> options = kStartDive;
    for (int frame = 1; frame <= kMadeBy + 1; ++frame)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    options = DumpsAt(options, {kPressPlasma - 1, kPressPlasma + 2, kStartPressBubbles + 2});
    ASSERT_NE(Play(kStartLast,
                   {kStartSwimDown, Click(kPressPlasma, 0, 0, 5, platform::kMouseRight),
                    Click(kStartPressBubbles, 0, 0, 2, platform::kMouseLeft)},
                   options),
              nullptr);
    int made = 0;
    for (int frame = 1; frame <= kMadeBy && made == 0; ++frame)
      if (state_dump::CountOf(KeptDumpAt(frame), "o_turtle_player") == 1) made = frame;
    ASSERT_GT(made, 0);
    json_object* holders = Member(PlayerAt(made), "tools");
    ASSERT_EQ(json_object_array_length(holders), 2u);
    struct Holder {
      const char* object;
      int object_index;
      bool is_available;
    };
    const Holder kHolders[] = {{"o_bubble_gun", 6, true}, {"o_plasma_gun", 201, false}};
    for (size_t i = 0; i < 2; ++i) {
      json_object* holder = json_object_array_get_idx(holders, i);
      EXPECT_EQ(Number(holder, "inst_index"), kNoOne) << "no tool yet";
      EXPECT_EQ(Number(holder, "object_index"), kHolders[i].object_index);
      EXPECT_EQ(Flag(holder, "is_available"), kHolders[i].is_available) << "as made";
      EXPECT_EQ(Number(holder, "ammo_amount_saved"), -1);
    }
    // The first step: both tools made, the bubble gun selected.
    json_object* first = KeptDumpAt(made + 1);
    json_object* player = state_dump::ObjectOf(first, "o_turtle_player");
    holders = Member(player, "tools");
    const std::string bubble_gun = "ref instance " + Text(state_dump::ObjectOf(first, "o_bubble_gun"), "id");
    const std::string plasma_gun = "ref instance " + Text(state_dump::ObjectOf(first, "o_plasma_gun"), "id");
    EXPECT_EQ(Text(json_object_array_get_idx(holders, 0), "inst_index"), bubble_gun);
    EXPECT_EQ(Text(json_object_array_get_idx(holders, 1), "inst_index"), plasma_gun);
    EXPECT_EQ(Flag(json_object_array_get_idx(holders, 1), "is_available"), c.plasma_unlocked)
        << "follows the unlock";
    EXPECT_FALSE(Flag(player, "create_tools"));
    EXPECT_EQ(Number(player, "tool_index"), 0);
    EXPECT_EQ(Text(player, "current_tool"), bubble_gun);
    EXPECT_GT(Number(json_object_array_get_idx(holders, 0), "selected_effect"), 0) << "its flash";
    EXPECT_TRUE(Flag(state_dump::ObjectOf(first, "o_bubble_gun"), "is_selected"));
    EXPECT_FALSE(Flag(state_dump::ObjectOf(first, "o_plasma_gun"), "is_selected"));
    EXPECT_EQ(Text(state_dump::ObjectOf(first, "o_plasma_gun"), "player"),
              "ref instance " + Text(player, "id"))
        << "made for the player";

    // The plasma gun's button: a switch only to an available tool.
    json_object* before = KeptDumpAt(kPressPlasma - 1);
    EXPECT_EQ(
        Number(json_object_array_get_idx(Member(state_dump::ObjectOf(before, "o_turtle_player"), "tools"), 1),
               "selected_effect"),
        0);
    json_object* pressed = KeptDumpAt(kPressPlasma + 2);
    player = state_dump::ObjectOf(pressed, "o_turtle_player");
    EXPECT_EQ(Number(player, "tool_index"), c.plasma_unlocked ? 1 : 0);
    EXPECT_EQ(Text(player, "current_tool"), c.plasma_unlocked ? plasma_gun : bubble_gun);
    EXPECT_EQ(Flag(state_dump::ObjectOf(pressed, "o_plasma_gun"), "is_selected"), c.plasma_unlocked);
    EXPECT_EQ(Flag(state_dump::ObjectOf(pressed, "o_bubble_gun"), "is_selected"), !c.plasma_unlocked);
    EXPECT_EQ(Number(json_object_array_get_idx(Member(player, "tools"), 1), "selected_effect") > 0,
              c.plasma_unlocked)
        << "the plasma gun's flash on the tools bar";
    // The bubble gun's button: back to the bubble gun.
    json_object* back = KeptDumpAt(kStartPressBubbles + 2);
    player = state_dump::ObjectOf(back, "o_turtle_player");
    EXPECT_EQ(Number(player, "tool_index"), 0);
    EXPECT_EQ(Text(player, "current_tool"), bubble_gun);
    EXPECT_TRUE(Flag(state_dump::ObjectOf(back, "o_bubble_gun"), "is_selected"));
    EXPECT_FALSE(Flag(state_dump::ObjectOf(back, "o_plasma_gun"), "is_selected"));
  }
}

// The mouse aim: from the player's middle (6 pixels above its feet) toward the pointer, the aim's
// direction is the pointer's, and its length the pointer's distance less 16, a fifth of it, times
// the aim setting (1), within 0 .. 32: 0 with the pointer near, 32 with it far. The aim vector the
// camera reads eases 35% of the way to it each step. The pointer's room position is known to within
// a pixel of its window position. A first run without input tells where the
// player floats in the held view.
TEST_F(DemoPlayerStartTest, TheAimFollowsTheMouseFromThePlayersMiddleNoFurtherThanItsReach) {
  constexpr double kEase = 0.35;
  ASSERT_NE(Play(kStartSettled + 1, {kStartSwimDown}, DumpsAt(kStartDive, {kStartSettled})), nullptr);
  json_object* view = KeptDumpAt(kStartSettled);
  json_object* resting = state_dump::ObjectOf(view, "o_turtle_player");
  const double middle_x = Number(resting, "x"),
               middle_y = Number(resting, "y") + Number(resting, "middle_yoffset");
  // The pointer's room position is whole pixels: even window positions keep it exact in a window
  // twice the view.
  const WindowPoint rounded = WindowPointOf(view, middle_x, middle_y);
  const WindowPoint middle{rounded.x & ~1, rounded.y & ~1};
  const int away =
      middle.x < Number(Member(view, "globals"), "view_width") / 2 ? 1 : -1;  // toward the view's middle
  struct Aim {
    const char* where;
    int from, until;
    WindowPoint pointer;
  };
  const Aim kAims[] = {{"near", kAimNear, kAimMiddle, {middle.x + 8 * away, middle.y - 8}},
                       {"further", kAimMiddle, kAimFar, {middle.x - 96 * away, middle.y + 128}},
                       {"far", kAimFar, kAimEnd, {middle.x + 400 * away, middle.y + 100}}};
  std::vector<PlayerAction> actions{kStartSwimDown};
  std::vector<std::string> options = kStartDive;
  for (const Aim& aim : kAims) actions.push_back(MoveMouse(aim.from, aim.pointer.x, aim.pointer.y));
  for (int frame = kAimNear; frame <= kAimEnd; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kAimEnd + 1, actions, options), nullptr);

  json_object* globals = Member(KeptDumpAt(kAimNear), "globals");
  const double start = Number(globals, "aim_offset_start"), scale = Number(globals, "aim_offset"),
               reach = Number(globals, "aim_offset_base");
  const double window_scale =
      Number(globals, "view_width") / (Number(globals, "camera_width") * Number(globals, "camera_size"));
  double lengths[3] = {};
  for (size_t a = 0; a < std::size(kAims); ++a) {
    const Aim& aim = kAims[a];
    SCOPED_TRACE(aim.where);
    for (int frame = aim.from + 1; frame < aim.until; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      json_object* dump = KeptDumpAt(frame);
      json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
      json_object* before = state_dump::ObjectOf(KeptDumpAt(frame - 1), "o_turtle_player");
      // The aim toward the pointer, whose room position the window position gives to within a pixel.
      const double mouse_x = Number(Member(dump, "globals"), "cam_x") + aim.pointer.x / window_scale;
      const double mouse_y = Number(Member(dump, "globals"), "cam_y") + aim.pointer.y / window_scale;
      const double origin_x = Number(player, "x"),
                   origin_y = Number(player, "y") + Number(player, "middle_yoffset");
      double least_direction = 360, most_direction = 0, least_length = reach, most_length = 0;
      for (double shift_x : {-1.0, 0.0, 1.0}) {
        for (double shift_y : {-1.0, 0.0, 1.0}) {
          const double dx = mouse_x + shift_x - origin_x, dy = mouse_y + shift_y - origin_y;
          const double direction = std::fmod(std::atan2(-dy, dx) * 180 / std::numbers::pi + 360, 360);
          const double length =
              std::clamp(std::max(std::hypot(dx, dy) - start, 0.0) * 0.2 * scale, 0.0, reach);
          least_direction = std::min(least_direction, direction);
          most_direction = std::max(most_direction, direction);
          least_length = std::min(least_length, length);
          most_length = std::max(most_length, length);
        }
      }
      const double length = Number(player, "aim_offset"), direction = Number(player, "aim_dir");
      EXPECT_GE(length, least_length - 1e-3);
      EXPECT_LE(length, most_length + 1e-3);
      if (length > 0) {
        EXPECT_GE(direction, least_direction - 1e-3);
        EXPECT_LE(direction, most_direction + 1e-3);
      }
      // The vector the camera reads, eased toward the aim.
      const double goal_x = std::cos(direction * std::numbers::pi / 180) * length,
                   goal_y = -std::sin(direction * std::numbers::pi / 180) * length;
      EXPECT_NEAR(Number(player, "aim_xoffset"),
                  Number(before, "aim_xoffset") + (goal_x - Number(before, "aim_xoffset")) * kEase, 1e-6);
      EXPECT_NEAR(Number(player, "aim_yoffset"),
                  Number(before, "aim_yoffset") + (goal_y - Number(before, "aim_yoffset")) * kEase, 1e-6);
      lengths[a] = length;
    }
  }
  EXPECT_EQ(lengths[0], 0) << "the pointer within 16 of the middle";
  EXPECT_GT(lengths[1], 0);
  EXPECT_LT(lengths[1], reach);
  EXPECT_EQ(lengths[2], reach) << "no further than its reach";
}

}  // namespace
}  // namespace app::demo_run
