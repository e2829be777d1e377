// Each biome's jellyfish swimming in the first dive of its biome in the real runner, headless on
// the virtual clock with a fixed seed: the first jellyfish of the biome's species is watched over
// pairs of consecutive steps spread over more than one stroke cycle, and each step is the one its
// biome's behaviour gives: the move of the step is its speeds, the speeds are the heading times the
// speed with its factors, the speed either glides down by 2% or jumps to the top speed at a stroke,
// and the heading stays straight up or, for the glacial kind, turns toward straight up or straight
// away from a near player by the step's turn rate. Checked through state dumps.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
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
constexpr double kUp = 90;
constexpr double kDegrees = M_PI / 180;

// The heading from p_from turned toward p_to along the shorter way by the fraction p_amount.
double TurnToward(double p_from, double p_to, double p_amount) {
  double d = std::fmod(p_to - p_from, 360);
  d = std::fmod(2 * d, 360) - d;
  return p_from + d * p_amount;
}

class DemoJellyfishMovesTest : public DemoRunTest {
 protected:
  // The first live p_object after frame p_frame (null when none lives).
  json_object* WatchedAt(int p_frame, const char* p_object) {
    json_object* dump = KeptDumpAt(p_frame);
    if (dump == nullptr) return nullptr;
    json_object* found = nullptr;
    return json_object_object_get_ex(Member(dump, "objects"), p_object, &found) ? found : nullptr;
  }
};

TEST_F(DemoJellyfishMovesTest, EachBiomesJellyfishSwimsUpInStrokesAndGlidesAsItsBiomeGives) {
  struct Biome {
    const char* room;
    const char* biome;
    const char* jellyfish;
    bool flees;  // turns away from a near player
  };
  for (const Biome& c : {Biome{"rm_shallows_01", "0", "o_jellyfish_shallows_pink", false},
                         Biome{"rm_glacial_01", "1", "o_jellyfish_glacial_purple", true},
                         Biome{"rm_swamp_01", "2", "o_jellyfish_swamp_big_purple", false},
                         Biome{"rm_magma_01", "3", "o_jellyfish_magma_blue", false}}) {
    SCOPED_TRACE(c.room);
    std::vector<std::string> options{"-seed", "5", "-room", c.room, "-global", std::string("ocean_biome=") + c.biome,
                                     "-global", "ocean_depth=0"};
    for (int pair = 0; pair < kPairs; ++pair) {
      const int frame = kFirstPair + pair * kPairsApart;
      options.insert(options.end(), {"-statedumpat", std::to_string(frame), "-statedumpat", std::to_string(frame + 1)});
    }
    const int last = kFirstPair + kPairs * kPairsApart;
    ASSERT_NE(Play(last, {}, options), nullptr);
    int steps = 0, strokes = 0;
    double last_speed = 0;
    std::string last_id;
    for (int pair = 0; pair < kPairs; ++pair) {
      const int frame = kFirstPair + pair * kPairsApart;
      json_object* before = WatchedAt(frame, c.jellyfish);
      json_object* after = WatchedAt(frame + 1, c.jellyfish);
      ASSERT_TRUE(before && after) << "frame " << frame;
      SCOPED_TRACE("step after frame " + std::to_string(frame));
      // Between two pairs only a stroke raises the speed.
      const std::string id = json_object_get_string(Member(before, "id"));
      strokes += id == last_id && Number(before, "vel") > last_speed;
      last_id = json_object_get_string(Member(after, "id"));
      last_speed = Number(after, "vel");
      // The same jellyfish swimming in both, unhurt, started and not recycled through the top.
      if (id != last_id ||
          std::string(json_object_get_string(Member(after, "state"))) != "move" ||
          !json_object_get_boolean(Member(after, "entity_has_started")) || Number(before, "delay_hit") > 0 ||
          Number(after, "y") > Number(before, "y") + 1)
        continue;
      ++steps;
      const double dir = Number(after, "dir");
      const double speed = Number(after, "vel") * Number(after, "lerp_in") * Number(after, "vel_variance") *
                           Number(after, "vel_outside_factor");
      EXPECT_NEAR(Number(after, "velh"), std::cos(dir * kDegrees) * speed, kTolerance);
      EXPECT_NEAR(Number(after, "velv"), -std::sin(dir * kDegrees) * speed, kTolerance);
      EXPECT_NEAR(Number(after, "x") - Number(before, "x"), Number(after, "velh"), kPositionTolerance);
      EXPECT_NEAR(Number(after, "y") - Number(before, "y"), Number(after, "velv"), kPositionTolerance);
      const bool stroke = Number(after, "vel") == Number(after, "vel_max") && Number(before, "vel") < Number(after, "vel");
      strokes += stroke;
      if (!stroke) {
        EXPECT_NEAR(Number(after, "vel"), Number(before, "vel") * kGlide, kTolerance) << "gliding";
      }
      if (!c.flees) {
        EXPECT_EQ(dir, kUp) << "straight up";
        continue;
      }
      const bool scared = Number(before, "delay_threat") > 0;
      const double target = scared ? Number(after, "current_dir") + 180 : kUp;
      EXPECT_NEAR(dir, TurnToward(Number(before, "dir"), target, Number(after, "vel_dir")), kTolerance);
    }
    EXPECT_GE(steps, kPairs - 2) << "the jellyfish was watched swimming";
    EXPECT_GE(strokes, 1) << "a stroke within the watch";
  }
}

}  // namespace
}  // namespace app::demo_run
