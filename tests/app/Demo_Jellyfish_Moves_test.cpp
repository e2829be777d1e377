// Each biome's jellyfish swimming in the first dive of its biome in the real runner, headless on
// the virtual clock with a fixed seed: the first jellyfish of the biome's species is watched over
// pairs of consecutive steps spread over more than one stroke cycle, and each step is the one its
// biome's behaviour gives: the move of the step is its speeds, the speeds are the heading times the
// speed with its factors, the speed either glides down by 2% or jumps to the top speed at a stroke,
// and the heading stays straight up or, for the glacial kind, turns toward straight up or straight
// away from a near player by the step's turn rate: a glacial jellyfish beside which the carry cheat
// puts the player turns away from it, and while it is scared by the player's approach it rests a
// third as long between strokes. A jellyfish that rises out through the top of the room comes
// back at its bottom. Checked through state dumps.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// The steps watched: a pair every 16 steps from the end of the dive's start-up for 176 steps, more
// than the longest rest (120 steps) and its stroke.
constexpr int kFirstPair = 120, kPairsApart = 16, kPairs = 12;
// Positions are single floats in the dump; speeds and headings are doubles.
constexpr double kPositionTolerance = 1e-3;
constexpr double kTolerance = 1e-9;
constexpr double kGlide = 0.98;
constexpr double kUpward = 90;
constexpr double kDegrees = M_PI / 180;

// The heading from p_from turned toward p_to along the shorter way by the fraction p_amount.
double TurnToward(double p_from, double p_to, double p_amount) {
  double d = std::fmod(p_to - p_from, 360);
  d = std::fmod(2 * d, 360) - d;
  return p_from + d * p_amount;
}

// A biome's first dive and the species watched there.
struct Biome {
  const char* room;
  const char* biome;
  const char* jellyfish;
  bool flees;  // turns away from a near player
};

// What a watch saw: the steps checked, the strokes, and the steps of a scared jellyfish that turned.
struct Watched {
  int steps = 0;
  int strokes = 0;
  int scared_turns = 0;
};

// The glacial watch with the player near: the carry cheat takes the player at kCarryFrom by a click
// and puts it down beside the jellyfish, within its threat range, by kCarried.
constexpr int kCarryFrom = 200, kCarried = 208;
constexpr double kBesideJellyfish = 60;
constexpr double kPlayerMiddle = -6;

class DemoJellyfishMovesTest : public DemoRunTest {
 protected:
  // The first live p_object in the dump p_dump (null when none lives).
  static json_object* FirstIn(json_object* p_dump, const char* p_object) {
    return p_dump == nullptr ? nullptr : state_dump::FirstOf(p_dump, p_object);
  }
  // The first live p_object after frame p_frame (null when none lives).
  json_object* WatchedAt(int p_frame, const char* p_object) { return FirstIn(KeptDumpAt(p_frame), p_object); }
  static std::vector<std::string> DiveOf(const Biome& p_biome) {
    return {"-seed",        "5",
            "-room",        p_biome.room,
            "-global",      std::string("ocean_biome=") + p_biome.biome,
            "-global",      "ocean_depth=0",
            "-statedumpat", std::to_string(kCarryFrom)};
  }
  // The biome's jellyfish watched in a run doing p_actions with p_options, each watched step
  // checked against its biome's behaviour.
  Watched Watch(const Biome& p_biome, const std::vector<testing_support::PlayerAction>& p_actions,
                std::vector<std::string> p_options) {
    for (int pair = 0; pair < kPairs; ++pair) {
      const int frame = kFirstPair + pair * kPairsApart;
      p_options.insert(p_options.end(),
                       {"-statedumpat", std::to_string(frame), "-statedumpat", std::to_string(frame + 1)});
    }
    Watched seen;
    double last_speed = 0;
    std::string last_id;
    if (Play(kFirstPair + kPairs * kPairsApart, p_actions, p_options) == nullptr) return seen;
    for (int pair = 0; pair < kPairs; ++pair) {
      const int frame = kFirstPair + pair * kPairsApart;
      json_object* before = WatchedAt(frame, p_biome.jellyfish);
      json_object* after = WatchedAt(frame + 1, p_biome.jellyfish);
      EXPECT_TRUE(before && after) << "frame " << frame;
      if (!before || !after) return seen;
      SCOPED_TRACE("step after frame " + std::to_string(frame));
      // Between two pairs only a stroke raises the speed of the same jellyfish.
      const std::string id = json_object_get_string(Member(before, "id"));
      seen.strokes += id == last_id && Number(before, "vel") > last_speed;
      last_id = json_object_get_string(Member(after, "id"));
      last_speed = Number(after, "vel");
      // The same jellyfish swimming in both, unhurt, started and not recycled through the top.
      if (id != last_id || std::string(json_object_get_string(Member(after, "state"))) != "move" ||
          !json_object_get_boolean(Member(after, "entity_has_started")) || Number(before, "delay_hit") > 0 ||
          Number(after, "y") > Number(before, "y") + 1)
        continue;
      ++seen.steps;
      const double dir = Number(after, "dir");
      const double speed = Number(after, "vel") * Number(after, "lerp_in") * Number(after, "vel_variance") *
                           Number(after, "vel_outside_factor");
      EXPECT_NEAR(Number(after, "velh"), std::cos(dir * kDegrees) * speed, kTolerance);
      EXPECT_NEAR(Number(after, "velv"), -std::sin(dir * kDegrees) * speed, kTolerance);
      EXPECT_NEAR(Number(after, "x") - Number(before, "x"), Number(after, "velh"), kPositionTolerance);
      EXPECT_NEAR(Number(after, "y") - Number(before, "y"), Number(after, "velv"), kPositionTolerance);
      const bool stroke =
          Number(after, "vel") == Number(after, "vel_max") && Number(before, "vel") < Number(after, "vel");
      seen.strokes += stroke;
      if (!stroke) {
        EXPECT_NEAR(Number(after, "vel"), Number(before, "vel") * kGlide, kTolerance) << "gliding";
      }
      if (!p_biome.flees) {
        EXPECT_EQ(dir, kUpward) << "straight up";
        continue;
      }
      const bool scared = Number(before, "delay_threat") > 0;
      // The turn uses the rate the step before left; the stroke phases change it after the turn.
      const double target = scared ? Number(after, "current_dir") + 180 : kUpward;
      EXPECT_NEAR(dir, TurnToward(Number(before, "dir"), target, Number(before, "vel_dir")), kTolerance);
      seen.scared_turns += scared && dir != Number(before, "dir");
    }
    return seen;
  }
};

TEST_F(DemoJellyfishMovesTest, EachBiomesJellyfishSwimsUpInStrokesAndGlidesAsItsBiomeGives) {
  for (const Biome& c : {Biome{"rm_shallows_01", "0", "o_jellyfish_shallows_pink", false},
                         Biome{"rm_glacial_01", "1", "o_jellyfish_glacial_purple", true},
                         Biome{"rm_swamp_01", "2", "o_jellyfish_swamp_big_purple", false},
                         Biome{"rm_magma_01", "3", "o_jellyfish_magma_blue", false}}) {
    SCOPED_TRACE(c.room);
    const Watched alone = Watch(c, {}, DiveOf(c));
    EXPECT_GE(alone.steps, kPairs - 2) << "the jellyfish was watched swimming";
    EXPECT_GE(alone.strokes, 1) << "a stroke within the watch";
    EXPECT_EQ(alone.scared_turns, 0) << "no player came near";
    if (!c.flees) continue;
    // The same dive with the player put down beside the jellyfish, which turns away from it.
    json_object* at = KeptDumpAt(kCarryFrom);
    ASSERT_NE(at, nullptr);
    json_object* player = state_dump::ObjectOf(at, "o_turtle_player");
    json_object* jellyfish = state_dump::ObjectOf(at, c.jellyfish);
    std::vector<std::string> options = DiveOf(c);
    options.insert(options.end(), {"-global", "debug_cheats.carry_player=1", "-global", "dbg_camera_free=1"});
    // Where the view held still by the free camera stands when the carry starts.
    ASSERT_NE(Play(kCarryFrom + 1, {}, options), nullptr);
    json_object* view = KeptDumpAt(kCarryFrom);
    ASSERT_NE(view, nullptr);
    const WindowPoint from = WindowPointOf(view, Number(player, "x"), Number(player, "y") + kPlayerMiddle);
    const WindowPoint beside = WindowPointOf(view, Number(jellyfish, "x") - kBesideJellyfish,
                                             Number(jellyfish, "y") - kPlayerMiddle);
    const Watched near =
        Watch(c,
              {testing_support::MoveMouse(kCarryFrom + 1, from.x, from.y),
               testing_support::Click(kCarryFrom + 2, from.x, from.y, kCarried - kCarryFrom - 2),
               testing_support::MoveMouse(kCarryFrom + 4, beside.x, beside.y)},
              options);
    EXPECT_GE(near.scared_turns, 1) << "scared by the player, it turned away";
  }
}

// The first jellyfish of a shallows dive and of a magma dive, rising out through the top of the room,
// comes back at its bottom, at an x of the level's jellyfish areas (its y the room's, not the areas'),
// with its full life and the ordinary rarity: with the rarity nodes bought the first magma blue is
// silver until then. Seen in dumps ten steps apart.
TEST_F(DemoJellyfishMovesTest, AJellyfishLeavingThroughTheTop_ComesBackAtTheBottomWholeAndOrdinary) {
  struct Case {
    Biome biome;
    bool rare_before;  // rolled silver or better before it left
  };
  constexpr int kFrom = 150, kTo = 470, kApart = 10;
  constexpr double kRoomHeight = 720, kNearTop = 48, kNearBottom = 600;
  for (const Case& c : {Case{{"rm_shallows_01", "0", "o_jellyfish_shallows_pink", false}, false},
                        Case{{"rm_magma_01", "3", "o_jellyfish_magma_blue", false}, true}}) {
    SCOPED_TRACE(c.biome.room);
    WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_biovalue_silver": 1,)"
                  R"( "o_skill_biovalue_gold": 1, "o_skill_biovalue_rainbow": 1}})");
    std::vector<std::string> options{"-seed",   "5",
                                     "-room",   c.biome.room,
                                     "-global", std::string("ocean_biome=") + c.biome.biome,
                                     "-global", "ocean_depth=0"};
    for (int frame = kFrom; frame <= kTo; frame += kApart)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    ASSERT_NE(Play(kTo + 1, {}, options), nullptr);
    int recycled = 0;
    for (int frame = kFrom + kApart; frame <= kTo && recycled == 0; frame += kApart) {
      json_object* before = WatchedAt(frame - kApart, c.biome.jellyfish);
      json_object* after = WatchedAt(frame, c.biome.jellyfish);
      ASSERT_TRUE(before && after) << "frame " << frame;
      if (Number(after, "y") < Number(before, "y")) continue;
      recycled = frame;
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_STREQ(json_object_get_string(Member(after, "id")), json_object_get_string(Member(before, "id")))
          << "the same jellyfish";
      EXPECT_LT(Number(before, "y"), kNearTop) << "it rose to the top";
      EXPECT_GT(Number(after, "y"), kNearBottom) << "and came back at the bottom";
      EXPECT_LT(Number(after, "y"), kRoomHeight);
      json_object* areas =
          Member(state_dump::ObjectOf(KeptDumpAt(frame), "o_level_setup"), "jellyfish_areas");
      bool in_an_area = false;
      for (size_t i = 0; i < json_object_array_length(areas); ++i) {
        json_object* area = json_object_array_get_idx(areas, i);
        const double x1 = json_object_get_double(json_object_array_get_idx(area, 0));
        const double x2 = json_object_get_double(json_object_array_get_idx(area, 2));
        in_an_area |= Number(after, "x") >= x1 && Number(after, "x") <= x2;
      }
      EXPECT_TRUE(in_an_area) << "x " << Number(after, "x");
      EXPECT_EQ(Number(before, "jellyfish_type") > 0, c.rare_before);
      EXPECT_EQ(Number(after, "jellyfish_type"), 0) << "ordinary";
      EXPECT_EQ(Number(after, "life"), Number(after, "life_max")) << "whole";
    }
    EXPECT_GT(recycled, 0) << "it left through the top";
  }
}

// A glacial jellyfish beside which the carry cheat puts the player, checked in a dump of every
// step. On the first approach (within 100 pixels) it is scared for 60 steps and its rest counter
// gains 20 steps once; the fear is kept at 60 while the player stays within 150 pixels and runs
// down beyond; scared, it rests only a third of its stroke period, so from the raised counter it
// strokes at once, and again after a rest of a third; its drawn tilt follows its heading.
TEST_F(DemoJellyfishMovesTest, AScaredGlacialJellyfish_StrokesThreeTimesAsOftenWhileThePlayerStaysNear) {
  const Biome glacial{"rm_glacial_01", "1", "o_jellyfish_glacial_purple", true};
  // The fear outlasts a stroke (about 70 steps from its start to its last frame) and a scared rest.
  constexpr int kLast = kCarryFrom + 130;
  constexpr double kFear = 60, kThreatIn = 100, kThreatOut = 150, kFirstApproach = 20,
                   kScaredPeriod = 1.0 / 3;
  // The step measures the distance before the jellyfish moves, from a player that may have moved
  // before it or not: the radii are judged only beyond this margin.
  constexpr double kMargin = 1;
  std::vector<std::string> options = DiveOf(glacial);
  options.insert(options.end(), {"-global", "debug_cheats.carry_player=1", "-global", "dbg_camera_free=1"});
  ASSERT_NE(Play(kCarryFrom + 1, {}, options), nullptr);
  json_object* view = KeptDumpAt(kCarryFrom);
  ASSERT_NE(view, nullptr);
  json_object* player = state_dump::ObjectOf(view, "o_turtle_player");
  json_object* jellyfish = state_dump::ObjectOf(view, glacial.jellyfish);
  const WindowPoint from = WindowPointOf(view, Number(player, "x"), Number(player, "y") + kPlayerMiddle);
  const WindowPoint beside =
      WindowPointOf(view, Number(jellyfish, "x") - kBesideJellyfish, Number(jellyfish, "y") - kPlayerMiddle);
  for (int frame = kCarryFrom + 1; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1,
                 {testing_support::MoveMouse(kCarryFrom + 1, from.x, from.y),
                  testing_support::Click(kCarryFrom + 2, from.x, from.y, kCarried - kCarryFrom - 2),
                  testing_support::MoveMouse(kCarryFrom + 4, beside.x, beside.y)},
                 options),
            nullptr);
  int approach = 0, scared_rests = 0, scared_strokes = 0, kept = 0;
  const std::string id = json_object_get_string(Member(jellyfish, "id"));
  Dump last = OwnedDumpAt(kCarryFrom + 1);
  for (int frame = kCarryFrom + 2; frame <= kLast; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Dump now = OwnedDumpAt(frame);
    const Dump previous = std::exchange(last, std::move(now));
    json_object* before = FirstIn(previous.get(), glacial.jellyfish);
    json_object* after = FirstIn(last.get(), glacial.jellyfish);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(json_object_get_string(Member(after, "id")), id) << "the same jellyfish";
    if (std::string(json_object_get_string(Member(after, "state"))) != "move" ||
        !json_object_get_boolean(Member(before, "entity_has_started")))
      continue;
    EXPECT_NEAR(Number(after, "imageangle"), Number(after, "dir") - kUpward, kTolerance)
        << "tilted to its heading";
    const double rest_before = Number(before, "jellyfish_boost_delay"),
                 rest_after = Number(after, "jellyfish_boost_delay");
    const double period = Number(after, "jellyfish_boost_timer");
    if (approach == 0 && !json_object_get_boolean(Member(after, "first_approach"))) {
      approach = frame;
      EXPECT_TRUE(json_object_get_boolean(Member(before, "first_approach")));
      EXPECT_EQ(Number(after, "delay_threat"), kFear);
      // Not yet scared in this step: the raised counter rests on only while below the whole period.
      const double raised = rest_before + kFirstApproach;
      EXPECT_EQ(rest_after, raised + (raised < period ? 1 : 0)) << "the first approach's bonus";
      continue;
    }
    if (approach == 0) continue;
    // The fear: set within the inner radius, kept within the outer one while it lasts, else running down.
    const auto away = [&](json_object* p_dump) {
      json_object* player_then = state_dump::ObjectOf(p_dump, "o_turtle_player");
      return std::hypot(Number(before, "x") - Number(player_then, "x"),
                        Number(before, "y") - Number(player_then, "y"));
    };
    const double near = std::min(away(previous.get()), away(last.get()));
    const double far = std::max(away(previous.get()), away(last.get()));
    const double fear = Number(before, "delay_threat");
    if (far < kThreatIn - kMargin || (fear - 1 > 0 && far < kThreatOut - kMargin)) {
      EXPECT_EQ(Number(after, "delay_threat"), kFear) << "fear kept at " << far;
      ++kept;
    } else if (near > kThreatOut + kMargin) {
      EXPECT_EQ(Number(after, "delay_threat"), fear - 1) << "fear running down at " << near;
    }
    if (!(fear > 0)) continue;
    // Scared: a counter below a third of the period rests on by a step; one at or above it strokes,
    // holding the counter until the stroke's last frame restarts the rest in the same step.
    if (rest_before < period * kScaredPeriod) {
      EXPECT_EQ(rest_after, rest_before + 1) << "resting, a third of " << period;
      ++scared_rests;
    } else {
      EXPECT_TRUE(rest_after == rest_before || rest_after == 1) << rest_before << " to " << rest_after;
    }
    scared_strokes +=
        Number(after, "vel") == Number(after, "vel_max") && Number(before, "vel") < Number(after, "vel");
  }
  EXPECT_GT(approach, 0) << "the player came near";
  EXPECT_GE(kept, 30) << "the player stayed near";
  EXPECT_GE(scared_rests, 15) << "a scared rest seen";
  EXPECT_GE(scared_strokes, 2) << "strokes again and again while scared";
}

}  // namespace
}  // namespace app::demo_run
