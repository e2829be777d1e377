// Coins in the real runner, headless on the virtual clock: a glacial dive whose player holds a
// million crystals runs out of oxygen, and the death scatters the lost share as coins from the
// player's place. They never home in on a dead or departed player: they burst out and slow down,
// the slow ones that touch merge into one, and the rest expire together on their 240th idle step.
// Checked in a dump of every step around the death, the merges and the expiry.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// The death comes with the level's oxygen drain after frame 330; the coins slow enough to merge
// before frame 470 and expire 240 steps after the death.
constexpr int kFirst = 330, kMergesBy = 470, kExpiryFrom = 580, kLast = 610;
// A million crystals, of which the death loses 90% (the kept tenth rounded up): 900,000 in coins.
// Above 5000 a value splits by its sixth root rounded up, 10: ten coins of 90,000.
constexpr int kCrystals = 1000000, kKept = 100000, kCoins = 10;
constexpr double kCoinValue = 90000;
constexpr int kCrystalType = 4;
// A coin that flies no more: its start speed, its idle life, its reach (a dive resource's).
constexpr double kSlowestStart = 2.2, kFastestStart = 2.4, kReach = 64;
constexpr int kIdleLife = 240;
// A merge: only coins at 0.2 pixels a step or slower look for a touching coin; the kept coin bumps
// and flashes from full (drawn once since).
constexpr double kMergeSpeed = 0.2, kBump = 1.4;
constexpr int kFlash = 24;
constexpr const char* kCoin = "par_collectable";

class DemoCoinsTest : public DemoRunTest {};

TEST_F(DemoCoinsTest, ADeathsLostCrystals_BurstIntoCoinsThatMergeWhenSlowAndExpireUntouched) {
  std::vector<std::string> options{"-room",   "rm_glacial_01",
                                   "-global", "ocean_biome=1",
                                   "-global", "ocean_depth=0",
                                   "-global", "crystal_coins=" + std::to_string(kCrystals),
                                   "-global", "crystal_collected=" + std::to_string(kCrystals),
                                   "-seed",   "5"};
  for (int frame = kFirst; frame <= kMergesBy; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  for (int frame = kExpiryFrom; frame <= kLast; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {}, options), nullptr);

  // The death: the first step with coins, all at the player's place, bursting out.
  int death = 0;
  Dump at_death(nullptr, json_object_put);
  for (int frame = kFirst; frame <= kMergesBy && death == 0; ++frame) {
    at_death = OwnedDumpAt(frame);
    if (state_dump::CountOf(at_death.get(), kCoin) > 0) death = frame;
  }
  ASSERT_GT(death, kFirst) << "the player died after the first watched step";
  {
    json_object* at = at_death.get();
    json_object* player = state_dump::ObjectOf(at, "o_turtle_player");
    json_object* coin = state_dump::ObjectOf(at, kCoin);
    EXPECT_STREQ(json_object_get_string(Member(player, "state")), "dead");
    EXPECT_EQ(json_object_get_int(state_dump::GlobalOf(at, "crystal_coins")), kKept);
    EXPECT_EQ(json_object_get_int(state_dump::GlobalOf(at, "crystal_collected")), kKept);
    EXPECT_EQ(state_dump::CountOf(at, kCoin), kCoins) << "split by the sixth root";
    EXPECT_EQ(Number(coin, "value"), kCoinValue);
    EXPECT_EQ(Number(coin, "type"), kCrystalType);
    EXPECT_TRUE(json_object_get_boolean(Member(coin, "non_collectable")));
    EXPECT_NEAR(Number(coin, "x"), Number(player, "x"), 1e-3) << "no spread";
    EXPECT_NEAR(Number(coin, "y"), Number(player, "y"), 1e-3);
    EXPECT_GE(Number(coin, "vel_start"), kSlowestStart);
    EXPECT_LE(Number(coin, "vel_start"), kFastestStart);
    EXPECT_EQ(Number(coin, "vel"), Number(coin, "vel_start"));
    EXPECT_EQ(Number(coin, "range"), kReach);
  }

  // Every coin brakes along the same curve of its start speed, so while the first coin is above
  // the merging speed's share of the slowest start, none merges.
  int count = kCoins, kept_merges = 0, idle_within_reach = 0;
  std::string id = json_object_get_string(Member(state_dump::ObjectOf(at_death.get(), kCoin), "id"));
  double value = kCoinValue;
  for (int frame = death + 1; frame <= kMergesBy; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Dump dump = OwnedDumpAt(frame);
    json_object* at = dump.get();
    json_object* coin = state_dump::ObjectOf(at, kCoin);
    const std::string player_state =
        json_object_get_string(Member(state_dump::ObjectOf(at, "o_turtle_player"), "state"));
    EXPECT_TRUE(player_state == "dead" || player_state == "leave") << player_state;
    EXPECT_STREQ(json_object_get_string(Member(coin, "state")), "idle") << "never homing in";
    EXPECT_EQ(Number(coin, "delay_standing"), frame - death) << "counting its idle steps";
    idle_within_reach += Number(coin, "dis_to_player") < kReach;
    const int now = int(state_dump::CountOf(at, kCoin));
    EXPECT_LE(now, count) << "no coin made";
    if (Number(coin, "vel") / Number(coin, "vel_start") > kMergeSpeed / kSlowestStart) {
      EXPECT_EQ(now, count) << "too fast to merge";
    }
    const std::string now_id = json_object_get_string(Member(coin, "id"));
    if (now_id == id && Number(coin, "value") != value) {
      ++kept_merges;
      const double gained = Number(coin, "value") - value;
      EXPECT_GT(gained, 0);
      EXPECT_EQ(std::fmod(gained, kCoinValue), 0) << "the removed coins' values";
      EXPECT_LT(now, count) << "the merged coin is gone";
      EXPECT_EQ(Number(coin, "imagexscale"), kBump);
      EXPECT_NEAR(Number(coin, "imageyscale"), 1 / kBump, 1e-12);
      EXPECT_EQ(Number(coin, "delay_white"), kFlash - 1);
    }
    id = now_id;
    value = Number(coin, "value");
    count = now;
  }
  EXPECT_LT(count, kCoins) << "slow coins merged";
  EXPECT_GE(kept_merges, 1) << "the first coin took another's value";
  EXPECT_GT(idle_within_reach, 0) << "idle within its reach of the dead player";

  // The expiry: every coin left is idle until its 240th idle step, all of them then at once.
  int gone = 0;
  for (int frame = kExpiryFrom; frame <= kLast && gone == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Dump dump = OwnedDumpAt(frame);
    json_object* at = dump.get();
    if (state_dump::CountOf(at, kCoin) == 0) {
      gone = frame;
      break;
    }
    json_object* coin = state_dump::ObjectOf(at, kCoin);
    EXPECT_STREQ(json_object_get_string(Member(coin, "state")), "idle");
    EXPECT_EQ(Number(coin, "delay_standing"), frame - death);
  }
  EXPECT_EQ(gone, death + kIdleLife) << "expired on the 240th idle step";
}

}  // namespace
}  // namespace app::demo_run
