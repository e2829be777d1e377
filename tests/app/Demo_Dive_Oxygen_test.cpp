// A glacial dive in the real runner, whose first level drains 40 oxygen every 51 steps, with 20
// crystals gathered (set with -global): the oxygen falls under water; the player dies when it
// runs out, loses the share of its catch that its 0.9 kept-bonus gives (18 of the 20 crystals,
// the kept share rounded up), and its bubble carries it back to the submarine, which ends the dive
// on its results; a click on the results' leave button takes it back up to the island, where its
// oxygen is full again. On the way down to the last fifth of the tank the player is warned, more
// strongly the less is left, and breathes out a bubble now and then, less often while it swims;
// the warning reddens the screen's edges through the vignette (screenshots). Checked through
// state dumps written along the runs.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Click;
using testing_support::Hold;
using testing_support::MoveMouse;

// Frames of the run: under water with some oxygen spent (the level's first drains come after the
// dive's start-up, the oxygen icon's slide-in and the drain's grace), dead and carried into the
// submarine with the results coming in, the pointer on the results' leave button (at (213, 264)
// of the 512 x 384 interface, twice that in the headless window) and its clicks, and back on the
// island.
constexpr int kUnderWater = 300;
constexpr int kInTheSubmarine = 440;
constexpr int kPointAtLeave = 600;
constexpr int kLeaveClicks[] = {620, 660};
constexpr int kLeaveX = 427, kLeaveY = 528;
constexpr int kOnTheIsland = 1000;

class DemoDiveOxygenTest : public demo_run::DemoRunTest {
 protected:
  // The dump written after frame p_frame of the run.
  json_object* DumpAt(int p_frame) {
    json_object* root = state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json"));
    EXPECT_NE(root, nullptr) << "frame " << p_frame;
    m_dumps.push_back(root);
    return root;
  }
  void TearDown() override {
    for (json_object* root : m_dumps) json_object_put(root);
    DemoRunTest::TearDown();
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  std::vector<json_object*> m_dumps;
};

TEST_F(DemoDiveOxygenTest, OutOfOxygenThePlayerDiesLosesItsShareDriftsToTheSubmarineAndBreathesAgainAbove) {
  std::vector<testing_support::PlayerAction> presses{MoveMouse(kPointAtLeave, kLeaveX, kLeaveY)};
  for (int frame : kLeaveClicks) presses.push_back(Click(frame, kLeaveX, kLeaveY));
  ASSERT_NE(Play(kOnTheIsland, presses,
                 {"-room", "rm_glacial_01", "-global", "ocean_biome=1", "-global", "ocean_depth=0", "-global",
                  "crystal_coins=20", "-global", "crystal_collected=20", "-seed", "5", "-statedumpat",
                  std::to_string(kUnderWater), "-statedumpat", std::to_string(kInTheSubmarine)}),
            nullptr);

  json_object* diving = state_dump::ObjectOf(DumpAt(kUnderWater), "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(diving, "state")), "swim");
  EXPECT_LT(Number(diving, "oxygen"), Number(diving, "oxygen_max")) << "the level's drain has begun";
  EXPECT_GT(Number(diving, "oxygen"), 0.0);

  json_object* inside = DumpAt(kInTheSubmarine);
  json_object* player = state_dump::ObjectOf(inside, "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "leave")
      << "died, carried in and gone inside";
  EXPECT_EQ(Number(player, "oxygen"), 0);
  EXPECT_TRUE(json_object_get_boolean(Member(player, "did_lose_jellyfish")));
  EXPECT_EQ(Number(player, "total_bonus_player_jellyfish_kept"), 0.9);
  json_object* globals = Member(inside, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "crystal_coins")), 2) << "ceil(20 x 0.1) kept";
  EXPECT_EQ(json_object_get_int(Member(globals, "crystal_collected")), 2);
  json_object* submarine = state_dump::ObjectOf(inside, "o_submarine_leave");
  EXPECT_LT(
      std::hypot(Number(player, "x") - Number(submarine, "x"), Number(player, "y") - Number(submarine, "y")),
      64.0)
      << "at the submarine";
  EXPECT_STREQ(json_object_get_string(Member(state_dump::ObjectOf(inside, "o_level_setup"), "state")),
               "results");

  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_main_island");
  json_object* above = state_dump::ObjectOf(m_root, "o_turtle_player");
  EXPECT_EQ(Number(above, "oxygen"), Number(above, "oxygen_max")) << "full again on the island";
  EXPECT_GT(Number(above, "oxygen_max"), 0.0);
}

// Two insurance nodes lower the lost share from 0.9 to 0.9 - 0.2 - 0.25 = 0.45, and a slot node
// and a capacity node give the player two slots of six. With 6 pink and 3 green jellyfish and 15
// crystals, the death takes ceil(9 x 0.45) = 5 jellyfish (4 are left, not 5 as a share rounded
// down would leave) from the inventory and from the catch count, each one shown drifting off in
// its bubble, and leaves ceil(15 x 0.55) = 9 crystals. The player then lies still in its bubble
// for 30 steps, and the trip starts at 0.16 pixels a step (16 x 0.01) toward the submarine, which
// it nears every step until it goes inside.
TEST_F(DemoDiveOxygenTest, ADeathLosesTheRoundedUpShareOfTheJellyfishAndTheTripHeadsForTheSubmarine) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1,)"
                R"( "o_skill_jellyfish_insurance_01": 1, "o_skill_jellyfish_insurance_02": 1,)"
                R"( "o_skill_player_slots_01": 1, "o_skill_slot_capacity_01": 1},)"
                R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
                R"( "slot_number": 2, "slot_capacity": 6, "slots": [{"id": 0, "type": 0,)"
                R"( "quantity": 6}, {"id": 1, "type": 0, "quantity": 3}]}}})");
  constexpr int kCarried = 9, kLost = 5, kCrystals = 15, kCrystalsKept = 9;
  constexpr double kShare = 0.45, kFirstTripSpeed = 0.16, kBubbleWait = 30;
  constexpr int kFirst = 300, kLast = 420;
  std::vector<std::string> options{"-room",   "rm_glacial_01",
                                   "-global", "ocean_biome=1",
                                   "-global", "ocean_depth=0",
                                   "-global", "crystal_coins=" + std::to_string(kCrystals),
                                   "-global", "crystal_collected=" + std::to_string(kCrystals),
                                   "-global", "jellyfishes_collected=" + std::to_string(kCarried),
                                   "-seed",   "5"};
  for (int frame = kFirst; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {}, options), nullptr);

  const auto carried = [](json_object* p_player) {
    json_object* slots = Member(Member(p_player, "inventory"), "slots");
    int sum = 0;
    for (size_t i = 0; i < json_object_array_length(slots); ++i)
      sum +=
          json_object_get_int(Member(Member(json_object_array_get_idx(slots, i), "jellyfish"), "quantity"));
    return sum;
  };
  json_object* before = state_dump::ObjectOf(DumpAt(kFirst), "o_turtle_player");
  ASSERT_STREQ(json_object_get_string(Member(before, "state")), "swim");
  EXPECT_NEAR(Number(before, "total_bonus_player_jellyfish_kept"), kShare, 1e-9) << "the lost share";
  EXPECT_EQ(carried(before), kCarried) << "both slots in use, full";

  int death = 0, trip = 0;
  double last_distance = 0;
  for (int frame = kFirst + 1; frame <= kLast; ++frame) {
    json_object* root = DumpAt(frame);
    json_object* player = state_dump::ObjectOf(root, "o_turtle_player");
    const std::string state = json_object_get_string(Member(player, "state"));
    if (state == "swim") continue;
    json_object* submarine = state_dump::ObjectOf(root, "o_submarine_leave");
    const double distance = std::hypot(Number(submarine, "x") - Number(player, "x"),
                                       Number(submarine, "y") - Number(player, "y"));
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (death == 0) {
      death = frame;
      EXPECT_EQ(state, "dead");
      EXPECT_TRUE(json_object_get_boolean(Member(player, "did_lose_jellyfish")))
          << "lost on the first dead step";
      EXPECT_EQ(carried(player), kCarried - kLost);
      EXPECT_EQ(json_object_get_int(state_dump::GlobalOf(root, "jellyfishes_collected")), kCarried - kLost);
      EXPECT_EQ(state_dump::CountOf(root, "o_vfx"), kLost) << "each lost jellyfish drifts off in its bubble";
      EXPECT_EQ(json_object_get_int(state_dump::GlobalOf(root, "crystal_coins")), kCrystalsKept);
      EXPECT_EQ(json_object_get_int(state_dump::GlobalOf(root, "crystal_collected")), kCrystalsKept);
    }
    if (state == "leave") {
      EXPECT_GT(trip, 0) << "went inside after the trip";
      break;
    }
    const double speed = std::hypot(Number(player, "velh"), Number(player, "velv"));
    if (Number(player, "lerp_submarine") == 0) {
      EXPECT_EQ(speed, 0) << "still in the bubble";
      last_distance = distance;
      continue;
    }
    if (trip == 0) {
      trip = frame;
      EXPECT_NEAR(speed, kFirstTripSpeed, 1e-9);
      EXPECT_EQ(Number(player, "delay_to_submarine"), kBubbleWait);
      EXPECT_TRUE(json_object_get_boolean(Member(player, "do_draw_bubble")));
    }
    EXPECT_LT(distance, last_distance) << "nearer the submarine";
    last_distance = distance;
  }
  EXPECT_GT(death, 0) << "the oxygen ran out";
  EXPECT_GE(trip - death, kBubbleWait) << "the bubble's wait before the trip";
  EXPECT_EQ(carried(state_dump::ObjectOf(m_root, "o_turtle_player")), kCarried - kLost) << "lost once";
}

// The glacial dive's drains take the oxygen from 100 to 60 and then to 20. From three tenths of the
// tank down the player is warned: (0.3 - share) / (0.3 - 0.1) of the way to full, scaled by 0.25 and
// the share a death would lose (0.9), with no upper bound (at 0 it is 1.5 x 1.15); its clock runs on
// by three times its strength a step and the oxygen icon shakes as strongly. Above three tenths the
// warning is 0. The player breathes out a bubble (a particle system of its own) once its breath
// counter has reached 30 steps at rest or 50 while it swims, and the counter starts again from
// somewhere in -10 .. 0; a dead player no longer breathes. D is held for a while to swim.
TEST_F(DemoDiveOxygenTest, BelowThreeTenthsOfItsTankThePlayerIsWarnedAndItBreathesOutAtItsPace) {
  constexpr int kFirst = 200, kSwimUntil = 280, kLast = 370;
  constexpr double kWarnStart = 0.3, kWarnFull = 0.1, kWarnBase = 0.25, kLostShare = 0.9, kWarnClock = 3;
  constexpr int kBreathAtRest = 30, kBreathSwimming = 50, kBreathRestartLeast = -10;
  const int key_d = platform::kKeyA + ('D' - 'A');
  std::vector<std::string> options{"-room",   "rm_glacial_01", "-global", "ocean_biome=1",
                                   "-global", "ocean_depth=0", "-seed",   "5"};
  for (int frame = kFirst; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(kFirst, key_d, kSwimUntil - kFirst)}, options), nullptr);

  // The particle systems made so far (those the game still manages).
  const auto systems = [](json_object* p_root) {
    std::set<std::string> ids;
    json_object* holders = state_dump::GlobalOf(p_root, "part_system_holders");
    for (size_t i = 0; i < json_object_array_length(holders); ++i)
      ids.insert(json_object_get_string(Member(json_object_array_get_idx(holders, i), "id")));
    return ids;
  };
  json_object* before_root = DumpAt(kFirst);
  json_object* before = state_dump::ObjectOf(before_root, "o_turtle_player");
  int warned_from = 0, breaths_at_rest = 0, breaths_swimming = 0, dead_from = 0;
  for (int frame = kFirst + 1; frame <= kLast && dead_from == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* root = DumpAt(frame);
    json_object* now = state_dump::ObjectOf(root, "o_turtle_player");
    ASSERT_NE(now, nullptr);
    const double share = Number(now, "oxygen") / Number(now, "oxygen_max");
    ASSERT_EQ(Number(now, "total_bonus_player_jellyfish_kept"), kLostShare);
    const double warning =
        std::max((share - kWarnStart) / (kWarnFull - kWarnStart), 0.0) * (kWarnBase + kLostShare);
    EXPECT_NEAR(Number(now, "oxygen_warn_amount"), warning, 1e-9) << "at " << share << " of the tank";
    EXPECT_NEAR(Number(now, "oxygen_warn_time") - Number(before, "oxygen_warn_time"), kWarnClock * warning,
                1e-9);
    EXPECT_NEAR(Number(now, "shake_icon_amount"), warning, 1e-9);
    if (warning > 0 && warned_from == 0) warned_from = frame;
    const double breath = Number(before, "delay_breath_vfx");
    const bool swimming = json_object_get_boolean(Member(now, "is_moving"));
    if (std::string(json_object_get_string(Member(now, "state"))) == "dead") {
      dead_from = frame;
      EXPECT_EQ(Number(now, "delay_breath_vfx"), breath) << "no breath once dead";
    } else if (breath >= (swimming ? kBreathSwimming : kBreathAtRest)) {
      EXPECT_GE(Number(now, "delay_breath_vfx"), kBreathRestartLeast);
      EXPECT_LE(Number(now, "delay_breath_vfx"), 0);
      std::set<std::string> made = systems(root);
      for (const std::string& id : systems(before_root)) made.erase(id);
      EXPECT_FALSE(made.empty()) << "the breath's bubbles";
      ++(swimming ? breaths_swimming : breaths_at_rest);
    } else {
      EXPECT_EQ(Number(now, "delay_breath_vfx"), breath + 1);
    }
    before_root = root;
    before = now;
  }
  ASSERT_GT(warned_from, kFirst) << "no warning before three tenths";
  EXPECT_LT(Number(state_dump::ObjectOf(DumpAt(warned_from), "o_turtle_player"), "oxygen"), 30);
  EXPECT_GE(Number(state_dump::ObjectOf(DumpAt(warned_from - 1), "o_turtle_player"), "oxygen"), 30);
  EXPECT_GT(dead_from, warned_from) << "the tank ran out";
  EXPECT_NEAR(Number(before, "oxygen_warn_amount"), 1.5 * (kWarnBase + kLostShare), 1e-9) << "no upper bound";
  EXPECT_GE(breaths_swimming, 1);
  EXPECT_GE(breaths_at_rest, 2);
}

// The dive manager eases its warning look toward the player's warning: at a fifth of the tank the
// screen's edges are drawn red through the vignette, which is clear in the middle; with the tank
// still at 60% there is none. The vignette's strength s is the warning's plus the hurt flash's,
// drawn at a quarter of min(s, sqrt(s)) where the vignette is opaque (the screen's corners): the
// red that the corners gain tells that share, within what the warning's desaturation of the water
// behind adds. Screenshots of one run before and after the drain to 20.
TEST_F(DemoDiveOxygenTest, TheLowOxygenWarningDrawsARedVignetteOverTheScreensEdges) {
  constexpr int kCalm = 290, kWarned = 345;
  constexpr double kVignetteShare = 0.25, kCorner = 0.03;
  Screenshot(kWarned + 1, {},
             DumpsAt({"-room", "rm_glacial_01", "-global", "ocean_biome=1", "-global", "ocean_depth=0",
                      "-seed", "5"},
                     {kCalm, kWarned}));
  const auto strength = [&](int p_frame) {
    json_object* dump = DumpAt(p_frame);
    return json_object_get_double(state_dump::GlobalOf(dump, "low_oxygen_lerp")) +
           json_object_get_double(state_dump::GlobalOf(dump, "on_hurt_lerp"));
  };
  EXPECT_EQ(strength(kCalm), 0);
  const double s = strength(kWarned);
  ASSERT_GT(s, 0.4);
  const double drawn_share = std::min(s, std::sqrt(s)) * kVignetteShare;
  // The mean of one channel, or of red less blue, over a box of the image (its corners given as
  // shares of the image's size).
  const auto mean = [](const graphics::DecodedImage& p_image, double p_x0, double p_y0, double p_x1,
                       double p_y1, int (*p_channel)(const uint8_t*)) {
    double sum = 0;
    size_t count = 0;
    for (uint32_t y = uint32_t(p_y0 * p_image.height); y < uint32_t(p_y1 * p_image.height); ++y) {
      for (uint32_t x = uint32_t(p_x0 * p_image.width); x < uint32_t(p_x1 * p_image.width); ++x, ++count)
        sum += p_channel(&p_image.pixels[(size_t(y) * p_image.width + x) * 4]);
    }
    return count > 0 ? sum / double(count) : 0.0;
  };
  const auto redness = [](const uint8_t* p_pixel) { return int(p_pixel[0]) - int(p_pixel[2]); };
  const auto red = [](const uint8_t* p_pixel) { return int(p_pixel[0]); };
  struct Look {
    double corners, middle, corner_red;
  };
  const auto look = [&](int p_frame) {
    const graphics::DecodedImage image = Shot("shot-" + std::to_string(p_frame) + ".png");
    EXPECT_GT(image.width, 0u);
    return Look{
        (mean(image, 0, 0, 0.1, 0.1, redness) + mean(image, 0.9, 0, 1, 0.1, redness)) / 2,
        mean(image, 0.45, 0.45, 0.55, 0.55, redness),
        (mean(image, 0, 0, kCorner, kCorner, red) + mean(image, 1 - kCorner, 0, 1, kCorner, red)) / 2};
  };
  const Look calm = look(kCalm), warned = look(kWarned);
  EXPECT_GT(warned.corners - calm.corners, 15) << "the edges turn red";
  EXPECT_GT(warned.corners - warned.middle, calm.corners - calm.middle + 15)
      << "more at the edges than in the middle";
  // Red drawn at share a over red r gives r + a (255 - r).
  const double seen_share = (warned.corner_red - calm.corner_red) / (255 - calm.corner_red);
  EXPECT_GT(seen_share, drawn_share * 0.8) << "s " << s;
  EXPECT_LT(seen_share, drawn_share * 1.6) << "s " << s;
}

}  // namespace
}  // namespace app
