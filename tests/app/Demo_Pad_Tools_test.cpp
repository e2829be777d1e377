// The player's tools worked with a gamepad in a shallows dive of the real runner, headless on the
// virtual clock: the bubble gun's trigger held fires bursts of three shots until the magazine is
// empty, then reloads it from the player's bubbles; the plasma gun's trigger pressed during the
// reload switches to the plasma gun while the bubble gun finishes its reload unseen. Checked
// through state dumps written every step.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::PadPress;

// The pad takes over with a press of its B button; the bubble gun's trigger (RT) is then held
// from kPull, and the plasma gun's (LT) pressed at kSwitch, while the reload runs.
constexpr int kPadTakesOver = 100, kPull = 200, kHeld = 250, kSwitch = 455, kPadToolsLast = 490;
// Dumps every step while the gun fires, then every few steps.
constexpr int kFiringUntil = 360, kApartAfter = 3;
// The bubble gun: a magazine of 12 shots fired in bursts of "use", 8, "use", 8, "use" (a wait of
// 8 takes 9 steps, so shots come 10 steps apart), 20 steps from one burst's end to the next; the
// empty magazine held on reloads once 10 steps have passed, over 120 steps and one more.
constexpr int kMagazine = 12, kBurst = 3, kInBurst = 10, kBetweenBursts = 20, kReloadWait = 10, kReload = 121;
constexpr double kBubbles = 36;  // the player's bubble tank with nothing bought

class DemoPadToolsTest : public DemoRunTest {
 protected:
  using Dump = std::unique_ptr<json_object, decltype(&json_object_put)>;
  Dump DumpOf(int p_frame) {
    return Dump(state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json")),
                json_object_put);
  }
};

TEST_F(DemoPadToolsTest, TheBubbleGunFiresBurstsEmptiesAndReloadsAndThePlasmaTriggerSwitchesTools) {
  WriteProgress(
      R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_plasma_tool":)"
      R"( 1}})");
  std::vector<std::string> options{"-seed",         "5",       "-room",        "rm_shallows_01", "-global",
                                   "ocean_biome=0", "-global", "ocean_depth=0"};
  for (int frame = kPull; frame <= kPadToolsLast; frame += frame < kFiringUntil ? 1 : kApartAfter)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kPadToolsLast + 1,
                 {PadPress(kPadTakesOver, input::kPadFaceB), PadPress(kPull, input::kPadTriggerRight, kHeld),
                  PadPress(kSwitch, input::kPadTriggerLeft, 5)},
                 options),
            nullptr);

  std::vector<int> shots;
  int reload_start = 0, reload_end = 0, switched = 0;
  double ammo_before = kMagazine;
  for (int frame = kPull; frame <= kPadToolsLast; frame += frame < kFiringUntil ? 1 : kApartAfter) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Dump dump = DumpOf(frame);
    ASSERT_NE(dump, nullptr);
    json_object* gun = state_dump::ObjectOf(dump.get(), "o_bubble_gun");
    json_object* player = state_dump::ObjectOf(dump.get(), "o_turtle_player");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(player, nullptr);
    const double ammo = Number(gun, "current_ammo_number");
    const bool reloading = std::string(json_object_get_string(Member(gun, "state"))) == "reload";
    if (ammo < ammo_before) {
      EXPECT_EQ(ammo, ammo_before - 1) << "one shot a step";
      EXPECT_GE(state_dump::CountOf(dump.get(), "o_bubble_projectile"), 1) << "the shot's bubble";
      shots.push_back(frame);
    }
    if (reloading && reload_start == 0) {
      reload_start = frame;
      EXPECT_EQ(ammo, 0) << "reloads once empty";
    }
    if (reload_start != 0 && reload_end == 0 && !reloading) reload_end = frame;
    if (reloading) {
      EXPECT_GE(ammo, ammo_before) << "the magazine fills gradually and never drops";
      EXPECT_LT(ammo, kMagazine) << "full only when the reload ends";
      EXPECT_EQ(Number(player, "bubbles"), kBubbles) << "the bubbles are taken at the reload's end";
    }
    const bool plasma_selected =
        json_object_get_boolean(Member(state_dump::ObjectOf(dump.get(), "o_plasma_gun"), "is_selected"));
    if (plasma_selected && switched == 0) {
      switched = frame;
      EXPECT_TRUE(reloading) << "switched while the bubble gun reloads";
      EXPECT_EQ(Number(player, "tool_index"), 1);
      EXPECT_EQ(json_object_get_string(Member(player, "current_tool")),
                "ref instance " + std::string(json_object_get_string(
                                      Member(state_dump::ObjectOf(dump.get(), "o_plasma_gun"), "id"))));
      EXPECT_FALSE(json_object_get_boolean(Member(gun, "is_selected")));
    }
    ammo_before = ammo;
  }

  // Four bursts of three, the first shot on the first step the trigger is read.
  ASSERT_EQ(shots.size(), size_t(kMagazine));
  EXPECT_LE(shots.front() - kPull, 2);
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_EQ(shots[i] - shots[i - 1], i % kBurst == 0 ? kBetweenBursts : kInBurst) << "shot " << i;
  // The trigger still held on the empty magazine starts the reload 10 steps after the last shot.
  EXPECT_EQ(reload_start - shots.back(), kReloadWait);
  ASSERT_GT(switched, 0) << "the plasma trigger selected the plasma gun";
  ASSERT_GT(reload_end, 0) << "the reload ended";
  EXPECT_GE(reload_end - reload_start, kReload);
  EXPECT_LT(reload_end - reload_start, kReload + kApartAfter);
  // Finished unseen: the magazine full, and the player's bubbles less what it loaded.
  LastDump();
  EXPECT_EQ(Number(Object("o_bubble_gun"), "current_ammo_number"), kMagazine);
  EXPECT_EQ(Number(Object("o_turtle_player"), "bubbles"), kBubbles - kMagazine);
  EXPECT_TRUE(json_object_get_boolean(Member(Object("o_plasma_gun"), "is_selected")));
}

}  // namespace
}  // namespace app::demo_run
