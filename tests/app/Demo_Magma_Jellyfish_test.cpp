// A magma dive's first blue jellyfish in the real runner, headless on the virtual clock with a
// fixed seed, checked through state dumps: it rises toward the player floating at the submarine;
// within 240 pixels the player threatens it, its first approach shortens its rest by 20 steps, and
// its attack counter runs while it is threatened; once the counter reaches its timer and the roll
// lets it charge, it charges for 120 steps whatever the player does, its warning fading in and its
// red blink running slowly from a fifth of the charge and fast from two thirds; then it explodes:
// the one-shot effect follows it, it squashes, and it cannot be hurt until a step after the effect
// has ended. A first run with sparse dumps finds the charge; a second dumps the steps checked.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

constexpr const char* kBlueObject = "o_jellyfish_magma_blue";
// The dive, its oxygen lasting past the explosion; no input, so the player floats at the
// submarine while the first blue rises past it.
const std::vector<std::string> kMagmaJellyfishDive{
    "-seed",         "5",       "-room",         "rm_magma_01", "-global",
    "ocean_biome=3", "-global", "ocean_depth=0", "-global",     "oxygen_jellyfish_permanent_increase=100000"};
// The sparse dumps that find the threat and the charge.
constexpr int kSearchFrom = 400, kSearchTo = 1000, kSearchApart = 10;
// The charge and the attack count in steps, the fear, the threat radius, the first approach's
// shortening of the rest, the attack timer's bounds without a shock frequency bonus.
constexpr int kCharge = 120;
constexpr double kFear = 60, kThreatRange = 240, kFirstApproach = 20;
constexpr double kTimerLeast = 60 / 1.1, kTimerMost = 66;
// The blink's phases: slow (8 steps off, 8 on) from a fifth of the charge, fast (3 and 3) from two
// thirds, shown at 0.8.
constexpr int kSlowBlinkFrom = kCharge / 5, kSlowBlink = 8, kFastBlinkFrom = 80, kFastBlink = 3;
constexpr double kBlinkShown = 0.8;
constexpr double kMagmaSquash = 1.8;
constexpr double kMagmaTolerance = 1e-9;

using state_dump::Flag;
using state_dump::Text;

// The red blink after a charge step that has reached p_delay, from the blink p_before of the step
// before.
double BlinkAt(int p_delay, double p_before) {
  if (p_delay >= kFastBlinkFrom) return kBlinkShown * ((p_delay - kFastBlinkFrom) / kFastBlink % 2);
  if (p_delay >= kSlowBlinkFrom) return kBlinkShown * ((p_delay - kSlowBlinkFrom) / kSlowBlink % 2);
  return kBlinkShown * p_before;
}

class DemoMagmaJellyfishTest : public DemoRunTest {
 protected:
  // The dump after frame p_frame of the last run, read once.
  json_object* At(int p_frame) {
    json_object*& dump = m_read[p_frame];
    if (dump == nullptr) dump = KeptDumpAt(p_frame);
    return dump;
  }
  json_object* Blue(int p_frame) { return state_dump::ObjectOf(At(p_frame), kBlueObject); }
  json_object* Player(int p_frame) { return state_dump::ObjectOf(At(p_frame), "o_turtle_player"); }

  // The frames of the first approach (the first with the fear set) and of the first charge step,
  // from a run with sparse dumps; 0 when not seen.
  struct Found {
    int approach = 0, charge = 0;
  };
  Found Search() {
    std::vector<std::string> options = kMagmaJellyfishDive;
    for (int frame = kSearchFrom; frame <= kSearchTo; frame += kSearchApart)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    Found found;
    if (Play(kSearchTo + 1, {}, options) == nullptr) return found;
    std::string id;
    for (int frame = kSearchFrom; frame <= kSearchTo && found.charge == 0; frame += kSearchApart) {
      json_object* blue = Blue(frame);
      if (id.empty()) id = Text(blue, "id");
      EXPECT_EQ(Text(blue, "id"), id) << "the same first blue";
      // The count starts in the step after the approach and cannot have reached its timer yet.
      if (found.approach == 0 && !Flag(blue, "first_approach"))
        found.approach = frame - int(Number(blue, "jellyfish_attack_delay"));
      if (Number(blue, "jellyfish_explosion_delay") > 0)
        found.charge = frame - int(Number(blue, "jellyfish_explosion_delay")) + 1;
    }
    m_read.clear();
    return found;
  }

  std::map<int, json_object*> m_read;  // the dumps At read, owned by the fixture
};

TEST_F(DemoMagmaJellyfishTest, ThreatenedByTheNearPlayer_ItCountsChargesAndExplodes) {
  const Found found = Search();
  ASSERT_GT(found.approach, kSearchFrom) << "the blue came near the player";
  ASSERT_GT(found.charge, found.approach) << "and charged";
  const int approach = found.approach, charge = found.charge, blast = charge + kCharge - 1;
  // Dumped steps: around the approach, the last of the count and the first of the charge, the
  // slow blink's start, the fast blink's start, and from the explosion until the effect's end.
  std::vector<int> frames;
  const auto span = [&](int p_from, int p_to) {
    for (int frame = p_from; frame <= p_to; ++frame) frames.push_back(frame);
  };
  span(approach - 2, approach + 3);
  span(charge - 4, charge + 10);
  span(charge + kSlowBlinkFrom - 2, charge + kSlowBlinkFrom + 2 * kSlowBlink);
  span(charge + kFastBlinkFrom - 2, charge + kFastBlinkFrom + 4 * kFastBlink);
  span(blast - 1, blast + 24);
  std::vector<std::string> options = kMagmaJellyfishDive;
  for (int frame : frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(blast + 25, {}, options), nullptr);

  // The approach: no fear and no count before; on the step the player comes within 240 pixels the
  // fear is set, the first approach spent and the rest shortened by 20 steps.
  {
    SCOPED_TRACE("the approach at frame " + std::to_string(approach));
    json_object* before = Blue(approach - 1);
    json_object* after = Blue(approach);
    json_object* player = Player(approach);
    EXPECT_TRUE(Flag(before, "first_approach"));
    EXPECT_LE(Number(before, "delay_threat"), 0);
    EXPECT_EQ(Number(before, "jellyfish_attack_delay"), 0);
    EXPECT_FALSE(Flag(after, "first_approach"));
    EXPECT_EQ(Number(after, "delay_threat"), kFear);
    EXPECT_LE(
        std::hypot(Number(before, "x") - Number(player, "x"), Number(before, "y") - Number(player, "y")),
        kThreatRange + 1);
    EXPECT_GE(Number(after, "jellyfish_boost_delay") - Number(before, "jellyfish_boost_delay"),
              kFirstApproach);
    const double timer = Number(after, "jellyfish_attack_timer");
    EXPECT_GE(timer, kTimerLeast);
    EXPECT_LE(timer, kTimerMost);
    // Threatened, the count runs from the next step.
    for (int frame = approach + 1; frame <= approach + 3; ++frame)
      EXPECT_EQ(Number(Blue(frame), "jellyfish_attack_delay"), frame - approach) << "frame " << frame;
  }

  // The count's last steps reach the timer, and the charge follows: one step a frame, whatever the
  // count, the warning fading in toward full.
  for (int frame = charge - 3; frame <= charge + 10; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* before = Blue(frame - 1);
    json_object* now = Blue(frame);
    const double timer = Number(now, "jellyfish_attack_timer");
    if (frame < charge) {
      EXPECT_GT(Number(before, "delay_threat"), 0) << "threatened";
      EXPECT_EQ(Number(now, "jellyfish_attack_delay"), Number(before, "jellyfish_attack_delay") + 1);
      EXPECT_EQ(Number(now, "jellyfish_explosion_delay"), 0);
      EXPECT_EQ(Number(now, "explosion_alpha"), 0);
      continue;
    }
    EXPECT_GE(Number(now, "jellyfish_attack_delay"), timer) << "the count held at its timer";
    EXPECT_EQ(Number(now, "jellyfish_explosion_delay"), frame - charge + 1);
    const double alpha = Number(before, "explosion_alpha");
    EXPECT_NEAR(Number(now, "explosion_alpha"), alpha + (1 - alpha) * (0.1 + 0.3 * alpha), kMagmaTolerance);
    EXPECT_EQ(Number(now, "red_blink"), 0) << "no blink in the first fifth";
    EXPECT_LE(Number(now, "jellyfish_explosion_icon_alpha"), 1);
  }

  // The blink: slow from a fifth of the charge, fast from two thirds.
  int slow_shown = 0, fast_shown = 0;
  for (int frame = charge + kSlowBlinkFrom - 1; frame <= blast - 1; ++frame) {
    if (std::find(frames.begin(), frames.end(), frame - 1) == frames.end() ||
        std::find(frames.begin(), frames.end(), frame) == frames.end())
      continue;
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* now = Blue(frame);
    const int delay = int(Number(now, "jellyfish_explosion_delay"));
    ASSERT_EQ(delay, frame - charge + 1);
    EXPECT_NEAR(Number(now, "red_blink"), BlinkAt(delay, Number(Blue(frame - 1), "red_blink")),
                kMagmaTolerance);
    (delay >= kFastBlinkFrom ? fast_shown : slow_shown) += Number(now, "red_blink") > 0;
  }
  EXPECT_EQ(slow_shown, kSlowBlink) << "one run of slow blinking shown";
  EXPECT_EQ(fast_shown, 2 * kFastBlink) << "two runs of fast blinking shown";

  // The explosion: the counters start again, the effect is made at the jellyfish, which squashes;
  // the explosion sound's cooldown is set.
  json_object* ready = Blue(blast - 1);
  EXPECT_EQ(Number(ready, "jellyfish_explosion_delay"), kCharge - 1);
  EXPECT_EQ(Text(ready, "explosion"), "-4") << "no effect yet";
  json_object* exploded = At(blast);
  json_object* blue = Blue(blast);
  const std::string effect = Text(blue, "explosion");
  ASSERT_EQ(effect.rfind("ref instance ", 0), 0u) << effect;
  EXPECT_EQ(Number(blue, "jellyfish_attack_delay"), 0);
  EXPECT_EQ(Number(blue, "jellyfish_explosion_delay"), 0);
  EXPECT_EQ(Number(blue, "springxscale"), kMagmaSquash);
  EXPECT_EQ(Number(blue, "red_blink"), 0);
  EXPECT_EQ(Number(Member(exploded, "globals"), "jellyfish_explode_sound"), 2);
  EXPECT_GE(state_dump::CountOf(exploded, "o_vfx"), 1);

  // While the effect lives the jellyfish cannot be hurt, wears the explosion's mask and the effect
  // follows it; in the step after the effect ends its own mask and a quiet warning come back, it
  // is still unhurt, and from the next it can be hurt again.
  int ended = 0;
  for (int frame = blast + 1; frame <= blast + 24 && ended == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* now = Blue(frame);
    EXPECT_TRUE(Flag(now, "invulnerable"));
    if (Text(now, "explosion") == "-4") {
      ended = frame;
      EXPECT_EQ(Number(now, "explosion_alpha"), 0);
      EXPECT_EQ(Number(now, "explosion_range_lerp"), 0);
      continue;
    }
    EXPECT_EQ(Text(now, "explosion"), effect);
    EXPECT_NE(Text(now, "old_mask"), Text(Blue(blast), "explosion_mask")) << "its own mask kept aside";
    EXPECT_EQ(Number(now, "jellyfish_explosion_icon_alpha"), 0);
    json_object* dump = At(frame);
    if (frame > blast + 1 && state_dump::CountOf(dump, "o_vfx") == 1) {
      // Moved to where the jellyfish was before this step's swim.
      json_object* vfx = state_dump::ObjectOf(dump, "o_vfx");
      EXPECT_EQ(Number(vfx, "x"), Number(Blue(frame - 1), "x"));
      EXPECT_EQ(Number(vfx, "y"), Number(Blue(frame - 1), "y"));
    }
  }
  ASSERT_GT(ended, blast + 1) << "the effect ended";
  EXPECT_FALSE(Flag(Blue(ended + 1), "invulnerable"));
}

}  // namespace
}  // namespace app::demo_run
