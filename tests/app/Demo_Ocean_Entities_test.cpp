// What every creature and block of a dive shares, shown on the real runner, headless on the
// virtual clock with a fixed seed and checked through state dumps of every step in two stretches
// of one long run: a glacial dive left alone, whose first large crystal block, made in the dive's
// opening steps, is still arriving out of the depth. While its count of steps is under the
// arrival's 1400 it cannot be hit, its arrival grows as the square of the count's share up to 0.9,
// its quick fade-in eases toward 1 and its drawn size follows both; in the step its count reaches
// 1400 it starts: at full arrival, hittable from then on, with a spring pop, a full white flash and
// the arrival sound at its place. Much later the drifting blocks leave the room or bury themselves
// in its walls: each block looks every 61st step, and one found gone is removed in that step,
// bringing the level's next block forward by a whole interval (its spawns stopped by then: the
// player's oxygen ran out in the submarine and the dive's results show).

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

// The third glacial level left alone: the player stays in the submarine, where its oxygen runs
// out, and the dive's results show over the level from frame 400 or so while its blocks drift on.
const std::vector<std::string> kEntitiesDive{
    "-seed", "5", "-room", "rm_glacial_01", "-global", "ocean_biome=1", "-global", "ocean_depth=2"};
const char* const kBlocks[] = {"o_crystal_block_01", "o_crystal_block_02", "o_crystal_block_03"};
constexpr const char* kArriving = "o_crystal_block_03";
// The stretches dumped every step: the first large block's start, and the drifting blocks' end.
constexpr int kArrivalFrom = 300, kArrivalTo = 420, kRemovalFrom = 2790, kRemovalTo = 3000;
// The arrival's length without an arrival bonus, its share of the size at its end, the spring pop
// of the start, the arrival sound's id.
constexpr double kArrival = 1400, kArrived = 0.9, kPop = 1.4;
constexpr int kArriveSound = 102;
// The quick fade-in's ease, growing with it, and its share of the drawn size early on.
constexpr double kAppearEase = 0.2, kAppearGrowth = 0.1, kAppearShare = 0.2;
// Steps between two looks for a block gone from the room; the room's size.
constexpr double kCheckEvery = 60, kRoomWidth = 1280, kRoomHeight = 720;

class DemoOceanEntitiesTest : public DemoToolsTest {
 protected:
  // The first large block from kArrivalFrom: arriving step by step, then started.
  void ExpectArrival() {
    Dump last = OwnedDumpAt(kArrivalFrom);
    const std::string id = FirstId(last.get(), kArriving);
    ASSERT_FALSE(id.empty());
    std::set<std::string> heard;
    NewSounds(last.get(), heard, kArriveSound, kArriveSound);
    int arriving = 0, started = 0;
    for (int frame = kArrivalFrom + 1; frame <= kArrivalTo; ++frame) {
      SCOPED_TRACE("arrival, frame " + std::to_string(frame));
      Dump now = OwnedDumpAt(frame);
      ASSERT_EQ(FirstId(now.get(), kArriving), id) << "the same block";
      json_object* before = state_dump::ObjectOf(last.get(), kArriving);
      json_object* after = state_dump::ObjectOf(now.get(), kArriving);
      const int sounds = NewSounds(now.get(), heard, kArriveSound, kArriveSound);
      // Its size this step follows the arrival as the step found it.
      const double appear = Number(before, "appear_in"), arrival = Number(before, "lerp_in");
      EXPECT_NEAR(Number(after, "scl"), std::lerp(appear * kAppearShare, kArrived, arrival), 1e-12);
      const double count = Number(before, "delay_start");
      if (Flag(before, "entity_has_started")) {
        EXPECT_FALSE(Flag(after, "invulnerable")) << "hittable once started";
        EXPECT_EQ(Number(after, "lerp_in"), 1);
        EXPECT_EQ(sounds, 0);
      } else if (count < kArrival) {
        ++arriving;
        EXPECT_TRUE(Flag(after, "invulnerable")) << "arriving";
        EXPECT_FALSE(Flag(after, "entity_has_started"));
        EXPECT_EQ(Number(after, "delay_start"), count + 1);
        EXPECT_NEAR(Number(after, "lerp_in"), std::pow(count / kArrival, 2) * kArrived, 1e-12);
        EXPECT_NEAR(Number(after, "appear_in"), std::lerp(appear, 1.0, kAppearEase + appear * kAppearGrowth),
                    1e-12);
        EXPECT_EQ(sounds, 0);
      } else {
        started = frame;
        EXPECT_TRUE(Flag(after, "entity_has_started"));
        EXPECT_FALSE(Flag(after, "invulnerable")) << "hittable from its start";
        EXPECT_EQ(Number(after, "lerp_in"), 1);
        EXPECT_EQ(Number(after, "appear_in"), 1);
        EXPECT_EQ(Number(after, "delay_start"), kArrival);
        EXPECT_EQ(Number(after, "springxscale"), kPop) << "the pop";
        EXPECT_NEAR(Number(after, "springyscale"), 1 / kPop, 1e-12);
        EXPECT_GE(Number(after, "delay_white"), Number(after, "timer_white") - 1) << "a full flash";
        EXPECT_EQ(sounds, 1) << "its arrival sound";
      }
      last = std::move(now);
    }
    EXPECT_GT(arriving, 10) << "watched arriving";
    EXPECT_GT(started, kArrivalFrom + 1) << "and starting";
    EXPECT_LT(started, kArrivalTo) << "watched after its start";
  }

  // The first block of each size from kRemovalFrom: each step its look comes nearer, every 61st
  // step it looks; a block gone (none is broken or caught) went in a step it looked. Every block
  // gone moved the level's next block spawn forward by an interval.
  void ExpectRemovals() {
    Dump last = OwnedDumpAt(kRemovalFrom);
    int removed = 0, left_above = 0, buried = 0;
    for (int frame = kRemovalFrom + 1; frame <= kRemovalTo; ++frame) {
      SCOPED_TRACE("removal, frame " + std::to_string(frame));
      Dump now = OwnedDumpAt(frame);
      json_object* level_before = state_dump::ObjectOf(last.get(), "o_level_setup");
      json_object* level_after = state_dump::ObjectOf(now.get(), "o_level_setup");
      int gone_now = 0;
      for (const char* object : kBlocks) {
        const std::string id = FirstId(last.get(), object);
        if (id.empty()) continue;
        json_object* before = state_dump::ObjectOf(last.get(), object);
        const double look = Number(before, "delay_check_destroy");
        if (FirstId(now.get(), object) == id) {
          json_object* after = state_dump::ObjectOf(now.get(), object);
          EXPECT_EQ(Number(after, "delay_check_destroy"), look <= 0 ? kCheckEvery : look - 1) << object;
          continue;
        }
        ++gone_now;
        EXPECT_LE(look, 0) << object << " went in a step it looked";
        EXPECT_STREQ(Text(before, "state").c_str(), "move") << "not broken";
        const double x = Number(before, "x"), y = Number(before, "y");
        left_above += y < 0;
        buried += x > 0 && y > 0 && x < kRoomWidth && y < kRoomHeight;
      }
      // The level spawns nothing behind its results, so its counter moves only for each block
      // gone, watched or not.
      int64_t lost = 0;
      for (const char* object : kBlocks)
        lost += state_dump::CountOf(last.get(), object) - state_dump::CountOf(now.get(), object);
      EXPECT_GE(lost, gone_now);
      EXPECT_EQ(Number(level_after, "delay_resource") - Number(level_before, "delay_resource"),
                double(lost) * Number(level_before, "timer_resource"))
          << "the next block brought forward";
      removed += gone_now;
      last = std::move(now);
    }
    EXPECT_GE(removed, 2) << "blocks removed";
    EXPECT_GE(left_above, 1) << "one left through the room's top";
    EXPECT_GE(buried, 1) << "one went from inside the room, buried in its walls";
  }
};

TEST_F(DemoOceanEntitiesTest, ABlockArrivesUnhittableEasingInAndStartsAndBlocksGoneFromTheRoomAreRemoved) {
  ASSERT_NE(Play(kRemovalTo + 1, {},
                 DumpsEvery(DumpsEvery(kEntitiesDive, kArrivalFrom, kArrivalTo), kRemovalFrom, kRemovalTo)),
            nullptr);
  ExpectArrival();
  ExpectRemovals();
}

}  // namespace
}  // namespace app::demo_run
