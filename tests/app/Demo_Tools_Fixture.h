#pragma once
// The tools' runs of the demo: a dive of the real runner, headless on the virtual clock, driven by
// played-back mouse input. The developers' carry cheat takes the player by a click and puts it
// down beside a target, and a mouse button held on the target fires the plasma gun (right) or the
// bubble gun (left). A first run without input tells where the player and the target are; the
// same seed puts them at the same places in the run that acts. Test thread only.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {

using testing_support::Click;
using testing_support::Hold;
using testing_support::MoveMouse;
using testing_support::PlayerAction;

using testing_support::kKeyS;

// The third level of the glacial biome in its room, which spawns all three crystal block sizes,
// with the oxygen kept full (and the jellyfish harmless), the carry cheat on and the view held
// still by the free camera.
inline const std::vector<std::string> kGlacialDive{"-seed",   "5",
                                                   "-room",   "rm_glacial_01",
                                                   "-global", "ocean_biome=1",
                                                   "-global", "ocean_depth=2",
                                                   "-global", "debug_cheats.unlimited_oxygen=1",
                                                   "-global", "debug_cheats.carry_player=1",
                                                   "-global", "dbg_camera_free=1"};

// The player leaves the submarine and swims down into view with S held; by kSettled it floats at
// rest, where the carry takes it.
inline const PlayerAction kSwimDown = Hold(150, kKeyS, 40);
inline constexpr int kSettled = 260;
// The carry: the pointer on the player, the left button held while the pointer moves to where the
// player is put down; then the pointer on the block and the right button held on it. The plasma
// gun charges for 140 steps from the press (the first step switches the tools), then its beam fires.
inline constexpr int kPointAtPlayer = kSettled + 1, kTake = kSettled + 2, kCarry = kSettled + 4,
                     kPutDown = kSettled + 8;
inline constexpr int kAimAtTarget = kSettled + 10, kPress = kSettled + 11;
inline constexpr int kCharging = kPress + 70;
inline constexpr int kBeamFires = kPress + 145;
// The player's centre is 6 pixels above its feet; it is put down this far left of the block's
// centre, within the beam's base reach of 64 pixels from the gun held 32 from the centre.
inline constexpr double kMiddleYOffset = -6;
inline constexpr double kBesideBlock = 56;

// The first dive of the shallows, of the swamp and of the magma vents, the oxygen kept full, the
// carry cheat on and the view held still.
inline const std::vector<std::string> kShallowsDive{"-seed",   "5",
                                                    "-room",   "rm_shallows_01",
                                                    "-global", "ocean_biome=0",
                                                    "-global", "ocean_depth=0",
                                                    "-global", "debug_cheats.unlimited_oxygen=1",
                                                    "-global", "debug_cheats.carry_player=1",
                                                    "-global", "dbg_camera_free=1"};
inline const std::vector<std::string> kSwampDive{"-seed",   "5",
                                                 "-room",   "rm_swamp_01",
                                                 "-global", "ocean_biome=2",
                                                 "-global", "ocean_depth=0",
                                                 "-global", "debug_cheats.unlimited_oxygen=1",
                                                 "-global", "debug_cheats.carry_player=1",
                                                 "-global", "dbg_camera_free=1"};
inline const std::vector<std::string> kMagmaDive{"-seed",   "5",
                                                 "-room",   "rm_magma_01",
                                                 "-global", "ocean_biome=3",
                                                 "-global", "ocean_depth=0",
                                                 "-global", "debug_cheats.unlimited_oxygen=1",
                                                 "-global", "debug_cheats.carry_player=1",
                                                 "-global", "dbg_camera_free=1"};
// The bubble gun, which trails the carried player for a while after it is put down, is pointed at
// the target at once and fired once it has caught up and turned. The bubbles of the first burst
// leave the gun from the press on, 4 pixels a step: one put down this far beside its target
// reaches it within a dozen steps.
inline constexpr double kBesideTarget = 48;
inline constexpr int kAimBubbles = kPutDown + 1, kPressBubbles = kPutDown + 40;
inline constexpr int kBubblesArrive = kPressBubbles + 8;

// The free camera steered up and left before the player settles, to the room's top left where the
// first shallows jellyfish rises (the carry reaches the player past the window's edge).
inline const std::vector<PlayerAction> kPanUpLeft{Hold(31, platform::kKeyLeft, 70),
                                                  Hold(31, platform::kKeyUp, 70)};

// A bubble-gun target in the shallows: where the player rests and where the first p_object is
// when the bubbles arrive, in a run without input.
struct Target {
  json_object* view;  // a dump of the run's view, held still
  double player_x, player_y, x, y;
  std::string id;
};

class DemoToolsTest : public DemoRunTest {
 protected:
  // A continued game whose progress owns the nodes p_skills ("name": level, ...) beside the
  // submarine.
  void Progress(const std::string& p_skills) {
    WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, )" + p_skills +
                  "}}");
  }
  // The id of the first live instance of p_object in p_root ("" when none lives).
  static std::string FirstId(json_object* p_root, const char* p_object) {
    json_object* first = state_dump::FirstOf(p_root, p_object);
    if (!first) return "";
    return json_object_get_string(Member(first, "id"));
  }
  // Where the player rests and the first p_object is when the bubbles arrive, in a run of p_dive
  // doing nothing but p_also (an empty id when none lives).
  Target FindTarget(const char* p_object, const std::vector<std::string>& p_dive = kShallowsDive,
                    const std::vector<PlayerAction>& p_also = {}) {
    Target target{};
    std::vector<PlayerAction> actions{kSwimDown};
    actions.insert(actions.end(), p_also.begin(), p_also.end());
    if (Play(kBubblesArrive + 1, actions, DumpsAt(p_dive, {kSettled, kBubblesArrive})) == nullptr)
      return target;
    target.view = KeptDumpAt(kSettled);
    json_object* player = state_dump::ObjectOf(target.view, "o_turtle_player");
    json_object* there = KeptDumpAt(kBubblesArrive);
    target.player_x = Number(player, "x");
    target.player_y = Number(player, "y");
    target.id = FirstId(there, p_object);
    if (target.id.empty()) return target;
    target.x = Number(state_dump::ObjectOf(there, p_object), "x");
    target.y = Number(state_dump::ObjectOf(there, p_object), "y");
    return target;
  }
  // Takes the player beside p_target and holds the bubble gun's button on it (or p_aim_above
  // pixels above it) until p_release.
  static std::vector<PlayerAction> ShootAt(const Target& p_target, int p_release, double p_aim_above = 0) {
    return CarryAndFire(p_target.view, p_target.player_x, p_target.player_y, p_target.x - kBesideTarget,
                        p_target.y - kMiddleYOffset, p_target.x, p_target.y - p_aim_above, p_release,
                        platform::kMouseLeft, kAimBubbles, kPressBubbles);
  }
  // The first small crystal block of the glacial dive, found by a run without input but p_also
  // (with the options p_extra; a run that acts on it must share both), and what takes the player
  // beside it and holds the beam on it from the charge until p_release (no actions when the dive
  // has no such block); with where the block is and the dump of the settled view.
  struct BlockAim {
    std::string block;
    std::vector<PlayerAction> actions;
    double x = 0, y = 0;
    json_object* view = nullptr;
  };
  BlockAim AimAtASmallBlock(int p_release, const std::vector<std::string>& p_extra = {},
                            const std::vector<PlayerAction>& p_also = {}) {
    BlockAim aim;
    std::vector<std::string> options = DumpsAt(kGlacialDive, {kSettled, kBeamFires});
    options.insert(options.end(), p_extra.begin(), p_extra.end());
    std::vector<PlayerAction> actions{kSwimDown};
    actions.insert(actions.end(), p_also.begin(), p_also.end());
    if (Play(kBeamFires + 1, actions, options) == nullptr) return aim;
    aim.view = KeptDumpAt(kSettled);
    json_object* firing = KeptDumpAt(kBeamFires);
    json_object* player = state_dump::ObjectOf(aim.view, "o_turtle_player");
    aim.block = FirstId(firing, "o_crystal_block_01");
    if (aim.block.empty()) return aim;
    json_object* block = state_dump::ObjectOf(firing, "o_crystal_block_01");
    aim.x = Number(block, "x");
    aim.y = Number(block, "y");
    aim.actions = CarryAndFire(aim.view, Number(player, "x"), Number(player, "y"), aim.x - kBesideBlock,
                               aim.y - kMiddleYOffset, aim.x, aim.y, p_release);
    aim.actions.insert(aim.actions.end(), p_also.begin(), p_also.end());
    return aim;
  }
  // p_options asking for a dump after every frame from p_from to p_to.
  static std::vector<std::string> DumpsEvery(std::vector<std::string> p_options, int p_from, int p_to) {
    for (int frame = p_from; frame <= p_to; ++frame)
      p_options.insert(p_options.end(), {"-statedumpat", std::to_string(frame)});
    return p_options;
  }
  static std::string Text(json_object* p_object, const char* p_name) {
    const char* text = json_object_get_string(Member(p_object, p_name));
    return text ? text : "";
  }
  static bool Flag(json_object* p_object, const char* p_name) {
    return json_object_get_boolean(Member(p_object, p_name));
  }
  // The sounds of p_first to p_last that the dump p_dump holds playing at a place and that
  // p_heard does not know yet (their audio ids then go into p_heard).
  static int NewSounds(json_object* p_dump, std::set<std::string>& p_heard, int p_first, int p_last) {
    json_object* holders = Member(Member(p_dump, "globals"), "emitter_holders");
    int count = 0;
    for (size_t i = 0; i < json_object_array_length(holders); ++i) {
      json_object* holder = json_object_array_get_idx(holders, i);
      const int sound = json_object_get_int(Member(holder, "sound"));
      if (sound >= p_first && sound <= p_last && p_heard.insert(Plain(Member(holder, "audio"))).second)
        ++count;
    }
    return count;
  }
  // What takes the player from (p_from_x, p_from_y), its feet, to p_to_x, p_to_y, points at
  // (p_aim_x, p_aim_y) from p_aim and holds p_button (the plasma gun's, or the bubble gun's) from
  // p_press until p_release; the pointer placed through the view of p_view, a dump of the run with
  // the view held still.
  static std::vector<PlayerAction> CarryAndFire(json_object* p_view, double p_from_x, double p_from_y,
                                                double p_to_x, double p_to_y, double p_aim_x, double p_aim_y,
                                                int p_release, int p_button = platform::kMouseRight,
                                                int p_aim = kAimAtTarget, int p_press = kPress) {
    const WindowPoint from = WindowPointOf(p_view, p_from_x, p_from_y + kMiddleYOffset);
    const WindowPoint to = WindowPointOf(p_view, p_to_x, p_to_y);
    const WindowPoint aim = WindowPointOf(p_view, p_aim_x, p_aim_y);
    return {kSwimDown,
            MoveMouse(kPointAtPlayer, from.x, from.y),
            Click(kTake, from.x, from.y, kPutDown - kTake),
            MoveMouse(kCarry, to.x, to.y),
            MoveMouse(p_aim, aim.x, aim.y),
            Click(p_press, 0, 0, p_release - p_press, p_button)};
  }
};

}  // namespace app::demo_run
