// A magma dive's jellyfish in the real runner, headless on the virtual clock and checked through
// state dumps: a rare jellyfish carries its aura while a plain one has none, and the player that
// the carry cheat puts down on a jellyfish loses the jellyfish's touch damage in oxygen, is hurt,
// and the level manager pulses the hurt look over the screen and the sound and then fades it; with
// only its tank of 100 the touch kills it, once.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// The first blue magma jellyfish: silver with the three rarity nodes bought, 20000 oxygen of touch
// damage, rising into the view's top left while the free camera is steered up and left.
constexpr const char* kBlue = "o_jellyfish_magma_blue";
constexpr double kBlueTouchDamage = 20000;
constexpr int kSilver = 1;
// Oxygen enough for a few touches.
constexpr const char* kOxygenAplenty = "oxygen_jellyfish_permanent_increase=100000";
// The free camera steered up and left over kPanFrames from kPanFrom; the player picked up at
// kPick, put down on the jellyfish at kDrop and let go at kLetGo.
constexpr int kPanFrom = 31, kPanFrames = 20, kPick = 100, kDrop = 104, kLetGo = 110;
// Dumps every frame from the drop to kLastDumped, within the hurt player's invulnerable spell
// (its end at kInvulnerableStill); the hurt look is gone by kFaded.
constexpr int kLastDumped = kDrop + 24, kInvulnerableStill = kLastDumped, kFaded = kDrop + 100;
// A full hurt's first fade, the colours drained within the dumped frames, and what is gone.
constexpr double kHurtFadeFromFull = 0.001, kDrained = 0.6, kGone = 0.01;
// The player's middle above its feet, where it is picked up and put down.
constexpr double kTouchPlayerMiddle = -6;

class DemoJellyfishTouchTest : public DemoRunTest {
 protected:
  // A fresh save area whose progress holds the three rarity nodes.
  void BuyRarities() {
    WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_biovalue_silver": 1,)"
                  R"( "o_skill_biovalue_gold": 1, "o_skill_biovalue_rainbow": 1}})");
  }
  // The dive, the player's tank raised for a few touches unless p_plain_tank.
  std::vector<std::string> MagmaDive(std::initializer_list<int> p_dumps) const {
    std::vector<std::string> options{"-room",   "rm_magma_01",      "-global", "ocean_biome=3",
                                     "-global", "ocean_depth=0",    "-global", "debug_cheats.carry_player=1",
                                     "-global", "dbg_camera_free=1"};
    if (!m_plain_tank) options.insert(options.end(), {"-global", kOxygenAplenty});
    return DumpsAt(options, p_dumps);
  }
  bool m_plain_tank = false;
  // The player carried from its place onto the first blue jellyfish, where the two stood in a run
  // without the carry, and let go there; the run dumps every frame from the drop to kLastDumped
  // and at kFaded. The frame of the first hurt (0 when none came).
  int CarryOntoTheBlue() {
    BuyRarities();
    if (Play(kDrop + 1, Pan(), MagmaDive({kPick, kDrop})) == nullptr) return 0;
    json_object* picked = KeptDumpAt(kPick);
    json_object* dropped = KeptDumpAt(kDrop);
    if (!picked || !dropped) return 0;
    json_object* player = state_dump::ObjectOf(picked, "o_turtle_player");
    json_object* blue = state_dump::ObjectOf(dropped, kBlue);
    const WindowPoint from =
        WindowPointOf(picked, Number(player, "x"), Number(player, "y") + kTouchPlayerMiddle);
    const WindowPoint onto =
        WindowPointOf(dropped, Number(blue, "x"), Number(blue, "y") - kTouchPlayerMiddle);
    std::vector<testing_support::PlayerAction> actions = Pan();
    actions.insert(actions.end(), {testing_support::MoveMouse(kPick + 1, from.x, from.y),
                                   testing_support::Click(kPick + 2, from.x, from.y, kLetGo - kPick - 2),
                                   testing_support::MoveMouse(kDrop, onto.x, onto.y)});
    std::vector<std::string> options = MagmaDive({kFaded});
    for (int frame = kDrop; frame <= kLastDumped; ++frame)
      options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
    if (Play(kFaded + 1, actions, options) == nullptr) return 0;
    for (int frame = kDrop; frame <= kLastDumped; ++frame) {
      json_object* dump = KeptDumpAt(frame);
      if (dump && Number(Member(dump, "globals"), "on_hurt_lerp") > 0) return frame;
    }
    return 0;
  }
  static std::vector<testing_support::PlayerAction> Pan() {
    return {testing_support::Hold(kPanFrom, platform::kKeyLeft, kPanFrames),
            testing_support::Hold(kPanFrom, platform::kKeyUp, kPanFrames)};
  }
};

// The jellyfish of a magma dive rolled with the three rarity nodes bought: the first blue one is
// silver and has made its aura's particle system; rolled without them it is plain and has none.
TEST_F(DemoJellyfishTouchTest, ARareJellyfish_GlowsWithItsAuraAndAPlainOneHasNone) {
  ASSERT_NE(Play(kPick, {}, MagmaDive({})), nullptr);
  EXPECT_EQ(Number(Object(kBlue), "jellyfish_type"), 0);
  EXPECT_EQ(Number(Object(kBlue), "special_vfx"), -1) << "no aura";
  BuyRarities();
  ASSERT_NE(Play(kPick, {}, MagmaDive({})), nullptr);
  ASSERT_EQ(Number(Object(kBlue), "jellyfish_type"), kSilver) << "the rarities' roll of the first blue";
  EXPECT_TRUE(json_object_get_boolean(Member(Object(kBlue), "entity_has_started")));
  EXPECT_NE(std::string(json_object_get_string(Member(Object(kBlue), "special_vfx"))).find("particle_system"),
            std::string::npos)
      << "its aura";
}

// Put down on the jellyfish, the player loses its touch damage in oxygen at once (no damage
// resistance bought) and is hurt; invulnerable, it loses no more while it stays on the jellyfish.
// Hurt, it stops with its hurt sprite and swims on once that has played.
TEST_F(DemoJellyfishTouchTest, APlayerPutDownOnAJellyfish_LosesItsTouchDamageOnceWhileInvulnerable) {
  const int hit = CarryOntoTheBlue();
  ASSERT_GT(hit, kDrop) << "no touch";
  const auto player = [&](int p_frame) {
    return state_dump::ObjectOf(KeptDumpAt(p_frame), "o_turtle_player");
  };
  EXPECT_EQ(Number(player(hit - 1), "oxygen") - Number(player(hit), "oxygen"), kBlueTouchDamage);
  EXPECT_TRUE(json_object_get_boolean(Member(player(hit), "invulnerable")));
  EXPECT_EQ(Number(player(kInvulnerableStill), "oxygen"), Number(player(hit), "oxygen")) << "touched once";
  EXPECT_TRUE(json_object_get_boolean(Member(player(kInvulnerableStill), "invulnerable")));
  // The hurt pose: the touch comes before the player's step, whose hurt behaviour shows the hurt
  // sprite; that sprite's only frame is its last, so the player swims again from there.
  json_object* posed = player(hit);
  const double hurt_sprite = Number(Member(posed, "sprites"), "hurt_water");
  EXPECT_EQ(Number(posed, "sprite_index"), hurt_sprite);
  EXPECT_EQ(Number(posed, "image_number"), 1);
  EXPECT_STREQ(json_object_get_string(Member(posed, "state")), "swim");
  EXPECT_NE(Number(player(hit + 1), "sprite_index"), hurt_sprite) << "swimming";
}

// After the hurt the level manager pulses the hurt look each frame: its strength eases out from
// a full hurt, slowly at first, the pulse is the strength of the frame before on the game clock's
// wave, the colours drain toward one less the pulse and the sound's filters and reverb follow the
// pulse; some 90 frames later the look is gone.
TEST_F(DemoJellyfishTouchTest, AHurtPlayer_PulsesTheHurtLookOverTheScreenAndTheSoundUntilItFades) {
  const int hit = CarryOntoTheBlue();
  ASSERT_GT(hit, kDrop) << "no touch";
  json_object* before = Member(KeptDumpAt(hit), "globals");
  EXPECT_NEAR(Number(before, "on_hurt_lerp"), 1 - kHurtFadeFromFull, 1e-9) << "full, then one frame's fade";
  for (int frame = hit + 1; frame <= kLastDumped; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* now = Member(KeptDumpAt(frame), "globals");
    const double hurt = Number(before, "on_hurt_lerp");
    const double pulse = std::max(Number(before, "low_oxygen_lerp"), hurt) *
                         (0.5 + 0.3 * std::cos(Number(now, "time") / 4 * M_PI / 180));
    EXPECT_NEAR(Number(now, "on_hurt_lerp"), hurt * (1 - (kHurtFadeFromFull + 0.25 * (1 - hurt))), 1e-9);
    const double saturation = Number(before, "saturation");
    EXPECT_NEAR(Number(now, "saturation"), saturation + (1 - pulse - saturation) * 0.2, 1e-9);
    EXPECT_NEAR(Number(now, "ef_hpf_amount"), pulse * 0.1, 1e-9);
    EXPECT_NEAR(Number(now, "ef_lpf_amount"), pulse * 0.4, 1e-9);
    EXPECT_NEAR(Number(now, "ef_reverb_amount"), pulse * 0.05, 1e-9);
    before = now;
  }
  EXPECT_LT(Number(before, "saturation"), kDrained) << "the colours drained";
  json_object* faded = Member(KeptDumpAt(kFaded), "globals");
  EXPECT_LT(Number(faded, "on_hurt_lerp"), kGone);
  EXPECT_LT(Number(faded, "ef_lpf_amount"), kGone);
  EXPECT_GT(Number(faded, "saturation"), 1 - kGone);
}

// With its plain tank of 100 the touch's 20000 takes all the player's oxygen: hurt, it is dead by
// the next step, and stays dead with its oxygen at 0. Its death happens once: the colour fringe it
// sets (6) and the hurt look only fade from then on, no second death or hurt starting them again.
TEST_F(DemoJellyfishTouchTest, ATouchThatTakesTheLastOxygenKillsThePlayerOnce) {
  constexpr double kFringe = 6;
  m_plain_tank = true;
  const int hit = CarryOntoTheBlue();
  ASSERT_GT(hit, kDrop) << "no touch";
  const auto player = [&](int p_frame) {
    return state_dump::ObjectOf(KeptDumpAt(p_frame), "o_turtle_player");
  };
  EXPECT_EQ(Number(player(hit), "oxygen"), 0);
  int death = 0;
  for (int frame = hit; frame <= kLastDumped; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* now = player(frame);
    const std::string state = json_object_get_string(Member(now, "state"));
    if (death == 0) {
      if (state != "dead") continue;
      death = frame;
      EXPECT_LE(Number(Member(KeptDumpAt(frame), "globals"), "aberration"), kFringe);
      EXPECT_GT(Number(Member(KeptDumpAt(frame), "globals"), "aberration"), 0);
    } else {
      EXPECT_EQ(state, "dead");
      json_object* globals = Member(KeptDumpAt(frame), "globals");
      json_object* before = Member(KeptDumpAt(frame - 1), "globals");
      EXPECT_LE(Number(globals, "aberration"), Number(before, "aberration")) << "only fades";
      EXPECT_LE(Number(globals, "on_hurt_lerp"), Number(before, "on_hurt_lerp")) << "only fades";
    }
    EXPECT_EQ(Number(now, "oxygen"), 0);
    EXPECT_TRUE(json_object_get_boolean(Member(now, "invulnerable")));
  }
  ASSERT_GT(death, 0) << "the touch killed";
  EXPECT_LE(death - hit, 1) << "dead by the step after the hurt";
  EXPECT_TRUE(json_object_get_boolean(Member(player(kLastDumped), "did_lose_jellyfish")));
}

}  // namespace
}  // namespace app::demo_run
