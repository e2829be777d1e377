// The game's managed particle systems in the real runner, watched through state dumps of every
// step: in a dive the player's breath makes systems that the controller advances once a step,
// counting each one's remaining updates down until it is destroyed; the pause menu holds them as
// they are, and they count on once it is closed; leaving the dive restarts the run, and the first
// step after the room change destroys every system the dive left, however long each had to go.
// The transition runner's scene probe shows which of the systems it has seen still exist.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// A dump's managed systems: each holder's system (by its reference's text) and its remaining count.
using Systems = std::map<std::string, double>;

Systems SystemsOf(json_object* p_dump) {
  Systems systems;
  json_object* holders = state_dump::GlobalOf(p_dump, "part_system_holders");
  for (size_t i = 0; i < json_object_array_length(holders); ++i) {
    json_object* holder = json_object_array_get_idx(holders, i);
    systems[json_object_get_string(Member(holder, "id"))] = json_object_get_double(Member(holder, "time"));
  }
  return systems;
}

class DemoParticleSystemsTest : public DemoRunTest {
 protected:
  // The dumps after each of p_from .. p_to, which the run must have written.
  void Watch(int p_from, int p_to) {
    for (int frame = p_from; frame <= p_to; ++frame) m_watched[frame] = KeptDumpAt(frame);
  }
  // Between two successive steps every system still there has counted down by one, and one
  // gone had run out: its count stood at 0. Returns how many ran out.
  int ExpectCountedDown(int p_from, int p_to) {
    int ran_out = 0;
    for (int frame = p_from + 1; frame <= p_to; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const Systems before = SystemsOf(m_watched.at(frame - 1)), now = SystemsOf(m_watched.at(frame));
      for (const auto& [id, count] : before) {
        const auto later = now.find(id);
        // A destroyed system's reference may name a new one at once; a new one counts from its
        // particles' longest life, far above 0.
        const bool gone = later == now.end() || later->second > count;
        if (gone) {
          EXPECT_EQ(count, 0) << id << " went before its count ran out";
          ++ran_out;
        } else {
          EXPECT_EQ(later->second, count - 1) << id;
        }
      }
    }
    return ran_out;
  }

  std::map<int, json_object*> m_watched;
};

// The hand-over runner: from the island, after 30 steps, the hub submarine sets off to the first
// dive; after 30 steps there, the dive's leave button takes the player back to the island. The
// player breathes out a bubble every 30 steps or so.
constexpr int kDiveFrom = 226, kDiveTo = 241;
constexpr int kLeaveFrom = 286, kLeaveTo = 300;

TEST_F(DemoParticleSystemsTest, TheBreathsSystemsCountDownUntilTheyGoAndLeavingTheDiveDestroysThemAll) {
  m_program = test_paths::kTransitionGame;
  m_environment = {"TRANSITION_EFFECT=o_transition_submarine_leave", "TRANSITION_FROM_ISLAND=1",
                   "SCENE_PROBE=listener"};
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})");
  std::vector<std::string> options;
  for (int frame = kDiveFrom; frame <= kDiveTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  for (int frame = kLeaveFrom; frame <= kLeaveTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLeaveTo + 1, {}, options), nullptr);
  Watch(kDiveFrom, kDiveTo);
  Watch(kLeaveFrom, kLeaveTo);
  const auto live = [&](int p_frame) {
    return Number(Member(m_watched.at(p_frame), "globals"), "probe_live_systems");
  };

  // In the dive, one update a step; a system goes in the step after its count reached 0, destroyed
  // with its holder (the probe sees no more of it than the holders name).
  for (int frame = kDiveFrom; frame <= kDiveTo; ++frame) {
    ASSERT_STREQ(json_object_get_string(Member(m_watched.at(frame), "room")), "rm_shallows_01");
    EXPECT_EQ(live(frame), double(SystemsOf(m_watched.at(frame)).size())) << "frame " << frame;
  }
  EXPECT_GE(ExpectCountedDown(kDiveFrom, kDiveTo), 1) << "a breath's system ran its course";

  // The room change: the step that changes the room restarts the run, asking for the clear; the
  // next step destroys every system, each with updates still to go, and takes back the request.
  int change = 0;
  for (int frame = kLeaveFrom; frame <= kLeaveTo && change == 0; ++frame)
    if (std::string(json_object_get_string(Member(m_watched.at(frame), "room"))) == "rm_main_island")
      change = frame;
  ASSERT_GT(change, kLeaveFrom) << "the dive was left";
  ASSERT_LT(change, kLeaveTo);
  EXPECT_EQ(ExpectCountedDown(kLeaveFrom, change), 0) << "none ran out before the change";
  const Systems left = SystemsOf(m_watched.at(change));
  ASSERT_GE(left.size(), 2u) << "systems left by the dive";
  // A breath's system may run out in the very step of the change (its count at 0); the others had
  // updates to go and go all the same.
  const auto to_go =
      std::count_if(left.begin(), left.end(), [](const auto& p_system) { return p_system.second > 0; });
  EXPECT_GE(to_go, 1) << "systems with updates to go";
  EXPECT_GE(to_go + 1, std::ssize(left)) << "at most one ran out just then";
  EXPECT_TRUE(json_object_get_boolean(state_dump::GlobalOf(m_watched.at(change), "part_system_clear_all")));
  EXPECT_FALSE(
      json_object_get_boolean(state_dump::GlobalOf(m_watched.at(change - 1), "part_system_clear_all")));
  for (int frame = change + 1; frame <= kLeaveTo; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_TRUE(SystemsOf(m_watched.at(frame)).empty());
    EXPECT_EQ(live(frame), 0) << "destroyed, not only let go";
    EXPECT_FALSE(json_object_get_boolean(state_dump::GlobalOf(m_watched.at(frame), "part_system_clear_all")));
  }
}

// In the shallows Escape opens the pause menu and a second Escape closes it. While the menu holds
// the game the systems keep their counts and no new one comes; before and after, they count down.
constexpr int kPauseAt = 100, kResumeAt = 140, kPauseWatchFrom = 90, kPauseWatchTo = 170;

TEST_F(DemoParticleSystemsTest, ThePauseMenuHoldsTheSystemsCountsAndTheyCountOnOnceItCloses) {
  using testing_support::Tap;
  std::vector<std::string> options{"-seed",         "5",       "-room",        "rm_shallows_01", "-global",
                                   "ocean_biome=0", "-global", "ocean_depth=0"};
  for (int frame = kPauseWatchFrom; frame <= kPauseWatchTo; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kPauseWatchTo + 1,
                 {Tap(kPauseAt, platform::kKeyEscape), Tap(kResumeAt, platform::kKeyEscape)}, options),
            nullptr);
  Watch(kPauseWatchFrom, kPauseWatchTo);
  int first_paused = 0, last_paused = 0;
  for (int frame = kPauseWatchFrom; frame <= kPauseWatchTo; ++frame) {
    if (Number(Member(m_watched.at(frame), "globals"), "pause") != 1) continue;
    if (first_paused == 0) first_paused = frame;
    last_paused = frame;
  }
  ASSERT_GT(first_paused, kPauseWatchFrom) << "running before the menu";
  ASSERT_LT(last_paused, kPauseWatchTo) << "running after it";
  EXPECT_GE(last_paused - first_paused, kResumeAt - kPauseAt - 2) << "held throughout";
  const Systems held = SystemsOf(m_watched.at(first_paused));
  ASSERT_FALSE(held.empty()) << "systems to hold";
  for (int frame = first_paused + 1; frame <= last_paused; ++frame)
    EXPECT_EQ(SystemsOf(m_watched.at(frame)), held) << "frame " << frame;
  ExpectCountedDown(kPauseWatchFrom, first_paused - 1);
  EXPECT_GE(ExpectCountedDown(last_paused + 1, kPauseWatchTo), 1) << "a system ran its course after the menu";
  const Systems resumed = SystemsOf(m_watched.at(last_paused + 2));
  for (const auto& [id, count] : held) {
    if (resumed.count(id) == 0 || count <= 2) continue;
    EXPECT_LT(resumed.at(id), count) << id << " counts on";
  }
}

}  // namespace
}  // namespace app::demo_run
