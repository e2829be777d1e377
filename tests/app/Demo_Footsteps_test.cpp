// The player's footsteps in the real runner, headless on the virtual clock: walking left along the
// island from its wake-up marker it treads sand, then the jetty's planks at the submarine's
// mooring, then the bare rock of the island's left end, and each step plays one of the four sounds
// of the material underfoot. The planks lie level with the floor: the player treads all three at
// the ground line. Every sound played at a place is recorded in global.emitter_holders
// until it stops; the state dumps taken every few frames show each new one with where the player
// was.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;

// A footstep heard: where the player stood in the dump that first showed it, and its sound.
struct Step {
  double x, y;
  int sound;
};

// The footstep sounds of each material (the game's sound assets 123 to 138).
struct Material {
  const char* name;
  int first_sound;  // four in a row
};
constexpr Material kSand{"sand", 131}, kRock{"rock", 127}, kPlanks{"planks", 135};
constexpr int kFirstStepSound = 123, kLastStepSound = 138;

// Where on the island each is heard: the player's x in the dump, kept clear of the stretches'
// edges by the mask's half width (a plank under either foot decides) and the few pixels walked
// before the dump. The rock ends at 128, the jetty spans 176 to 240.
struct Stretch {
  Material material;
  double from, to;
};
constexpr Stretch kStretches[] = {{kSand, 262, 350}, {kPlanks, 166, 244}, {kRock, 48, 120}};

constexpr double kGroundLine = 432;  // the top of the floor, where the player stands by its feet
constexpr int kEvery = 3;            // frames between dumps: a footstep's sound lasts longer

class DemoFootstepsTest : public DemoRunTest {
 protected:
  // The footsteps that turn up in the dumps after frames p_first, p_first + kEvery, ... p_last.
  std::vector<Step> StepsHeard(int p_first, int p_last) {
    std::vector<Step> steps;
    std::set<std::string> seen;
    for (int frame = p_first; frame <= p_last; frame += kEvery) {
      json_object* dump = state_dump::Parse(m_folder.Read("state-" + std::to_string(frame) + ".json"));
      EXPECT_NE(dump, nullptr) << "frame " << frame;
      if (dump == nullptr) continue;
      json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
      const double x = json_object_get_double(Member(player, "x")),
                   y = json_object_get_double(Member(player, "y"));
      json_object* holders = Member(Member(dump, "globals"), "emitter_holders");
      for (size_t i = 0; i < json_object_array_length(holders); ++i) {
        json_object* holder = json_object_array_get_idx(holders, i);
        const int sound = json_object_get_int(Member(holder, "sound"));
        if (sound < kFirstStepSound || sound > kLastStepSound) continue;
        if (seen.insert(Plain(Member(holder, "audio"))).second) steps.push_back({x, y, sound});
      }
      json_object_put(dump);
    }
    return steps;
  }
};

TEST_F(DemoFootstepsTest, WalkingOnSandPlanksAndRockPlaysEachMaterialsOwnSteps) {
  constexpr int kWalk = 120, kWalked = 200, kLast = kWalk + kWalked;
  std::vector<std::string> options{"-room", "rm_main_island", "-global", "is_tutorial_finished=1"};
  for (int frame = kWalk; frame <= kLast; frame += kEvery)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {Hold(kWalk, platform::kKeyA, kWalked)}, options), nullptr);
  const std::vector<Step> steps = StepsHeard(kWalk, kLast);
  for (const Stretch& stretch : kStretches) {
    int heard = 0;
    for (const Step& step : steps) {
      if (step.x < stretch.from || step.x > stretch.to) continue;
      ++heard;
      EXPECT_GE(step.sound, stretch.material.first_sound) << stretch.material.name << " at x " << step.x;
      EXPECT_LT(step.sound, stretch.material.first_sound + 4) << stretch.material.name << " at x " << step.x;
      EXPECT_EQ(step.y, kGroundLine) << stretch.material.name << " at x " << step.x;
    }
    EXPECT_GE(heard, 1) << "no step heard on the " << stretch.material.name;
  }
}

}  // namespace
}  // namespace app::demo_run
