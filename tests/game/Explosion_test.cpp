// The tools' explosions: the bubble explosion's timeline (dark four steps, then one hit a step
// from step 5 to 39, the flicker, the end in step 40 and the fade to step 51), the plasma
// explosion's blocks and rising pitch, the burst's kick and its ring of particle systems, and the
// delayed explosion that waits 60 steps and hits while its animation runs.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/Tools_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// These tests drive single explosion instances by hand: a test places its targets, creates an
// explosion through Explosion() and fires its Step event once per loop pass, reading instance
// variables and globals in between. A step number therefore counts the Step events an explosion
// has received, starting at 1 for the first one after creation. Damage lands in the targets' life,
// while the burst also shows in shared globals such as the aberration, the camera shakes and the
// particle systems. Nothing but the Step event runs here, so a test that depends on the sprite's
// animation has to advance the images itself.
class ExplosionTest : public ToolsTest {
 protected:
  // An explosion of p_object at (100, 100), p_range pixels across, set up as its creator sets it.
  world::CInstance* Explosion(int32_t p_object, int32_t p_sprite, double p_range = 64) {
    // The struct's values are in place before the Create event runs, so Create can already work
    // from the range. That is why tests read scale_factor and damage without a step. Sprite, mask
    // and colour follow only after Create.
    const Value id = f_instance_create_depth(
        100, 100, 0, p_object,
        tsl::NewStruct({{v_explosion_range, p_range}, {v_dir, 0}, {v_player, Player()}}));
    world::CInstance* explosion = At(id);
    explosion->SetSpriteIndex(p_sprite);
    Set(explosion, v_mask_index, p_sprite);
    Set(explosion, v_base_color, 15637787);
    return explosion;
  }
  static void Step(world::CInstance* p_explosion) { Event(p_explosion, world::EventKind::Step, 0); }
  static double Life(world::CInstance* p_target) { return Get(p_target, v_life); }
};

TEST_F(ExplosionTest, ABubbleExplosionBurstsAfterFourDarkStepsHitsOneJellyfishAStepAndEndsAtStepFiftyOne) {
  std::vector<world::CInstance*> jellyfish;
  for (float x : {90.f, 100.f, 110.f})
    jellyfish.push_back(Target(game::assets::par_jellyfish_shallows, kJellyfishKind, x, 100, 10000));
  world::CInstance* block = Target(game::assets::par_resource_block, kBlockKind, 100, 110, 10000);
  world::CInstance* explosion = Explosion(game::assets::o_bubble_explosion, game::assets::s_bubble_explosion);
  // Existence is asked by id, so the pointer is not read once the explosion is gone.
  const int32_t id = explosion->id;
  EXPECT_EQ(Get(explosion, v_scale_factor), 1) << "64 pixels over a 64-pixel sprite";
  EXPECT_EQ(Get(explosion, v_damage), 4000);
  std::vector<int> hit_steps;
  int burst_step = 0, end_step = 0, hidden_step = 0, gone_step = 0;
  double total = 3 * 10000.0;
  for (int step = 1; step <= 60 && gone_step == 0; ++step) {
    // Clearing the flag before each step rules out invulnerability as the reason no jellyfish is
    // hit twice; the explosion itself has to spare those it already hit.
    for (world::CInstance* one : jellyfish) Set(one, v_invulnerable, false);
    Step(explosion);
    if (!Exists(id)) {
      gone_step = step;
      break;
    }
    double now = 0;
    for (world::CInstance* one : jellyfish) now += Life(one);
    // Any drop in the summed life marks a hit step. Three drops ending at 18000 mean 4000 off each
    // jellyfish: 10000 - 4000 = 6000.
    if (now < total) hit_steps.push_back(step);
    total = now;
    // The colour given in Explosion() appears as the blend only from the burst on; the test for 0
    // keeps the first such step.
    if (burst_step == 0 && Get(explosion, v_image_blend) == 15637787) burst_step = step;
    if (end_step == 0 && bool(Var(explosion, v_destroy))) end_step = step;
    if (hidden_step == 0 && !bool(Var(explosion, v_can_draw))) hidden_step = step;
  }
  EXPECT_EQ(burst_step, 4) << "the burst at the end of the fourth step";
  EXPECT_EQ(hit_steps, (std::vector<int>{5, 6, 7})) << "one jellyfish a step, each once";
  EXPECT_EQ(total, 3 * 6000.0);
  EXPECT_EQ(Life(block), 10000) << "a bubble explosion spares blocks";
  EXPECT_EQ(end_step, 40);
  EXPECT_EQ(hidden_step, 41);
  EXPECT_EQ(gone_step, 51);
}

TEST_F(ExplosionTest, TheLastSixteenActiveStepsFlickerInThreesOrFadeWithReducedFlashing) {
  world::CInstance* flicker = Explosion(game::assets::o_bubble_explosion, game::assets::s_bubble_explosion);
  std::vector<double> alphas;
  for (int step = 1; step <= 40; ++step) {
    Step(flicker);
    if (step >= 25) alphas.push_back(Get(flicker, v_image_alpha));
  }
  // With 40 - step steps left, the explosion is visible when that number divided by 3, rounded
  // down, is even. Step 25 has 15 left, giving 5 and alpha 0; steps 26 to 28 have 14 to 12 left,
  // giving 4 and alpha 1.
  EXPECT_EQ(alphas, (std::vector<double>{0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}));
  tsl::global[v_reduced_flashing_effects] = true;
  world::CInstance* fade = Explosion(game::assets::o_bubble_explosion, game::assets::s_bubble_explosion);
  for (int step = 1; step <= 25; ++step) Step(fade);
  // The fade uses the same count: 40 - 25 = 15 steps left of 16.
  EXPECT_DOUBLE_EQ(Get(fade, v_image_alpha), 15.0 / 16);
}

TEST_F(ExplosionTest, APlasmaExplosionHitsBlocksAndRaisesTheirPitchAboveItsOwn) {
  world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 1000);
  world::CInstance* sturdy = Target(game::assets::par_resource_block, kBlockKind, 95, 100, 1000);
  world::CInstance* weak = Target(game::assets::par_resource_block, kBlockKind, 105, 100, 200);
  Set(sturdy, v_extra_pitch, 0.1);
  world::CInstance* explosion = Explosion(game::assets::o_plasma_explosion, game::assets::s_plasma_explosion);
  Set(explosion, v_extra_pitch, 0.2);
  EXPECT_EQ(Get(explosion, v_damage), 300);
  for (int step = 1; step <= 10; ++step) Step(explosion);
  EXPECT_EQ(Life(jellyfish), 1000) << "a plasma explosion spares jellyfish";
  EXPECT_EQ(Life(sturdy), 700);
  // Life stops at 0: 200 - 300 does not go negative.
  EXPECT_EQ(Life(weak), 0);
  // The block's own 0.1 is replaced, not added to: 0.2 + 0.05 = 0.25.
  EXPECT_DOUBLE_EQ(Get(sturdy, v_extra_pitch), 0.25) << "0.05 above the explosion's";
  EXPECT_DOUBLE_EQ(Get(weak, v_capture_extra_pitch), 0.4) << "a destroyed block: 0.08 a collect step";
  // 0.48 + 0.05 would be 0.53, which brings the cap into play.
  Set(explosion, v_extra_pitch, 0.48);
  world::CInstance* late = Target(game::assets::par_resource_block, kBlockKind, 100, 100, 1000);
  Step(explosion);
  EXPECT_DOUBLE_EQ(Get(late, v_extra_pitch), 0.5) << "the pitch rises no higher than 0.5";
}

TEST_F(ExplosionTest, TheBurstShakesKicksTheAberrationAndRequestsNoSecondHitStop) {
  // The pending entry has to exist before the explosion is created, because the length is checked
  // straight after creation.
  tsl::global[v_sleep_holders] = tsl::NewArray({tsl::NewStruct()});
  const int32_t shakes = tsl::global[v_camera_shake_holders].Get().Length();
  tsl::global[v_aberration] = 0;
  world::CInstance* explosion = Explosion(game::assets::o_bubble_explosion, game::assets::s_bubble_explosion);
  EXPECT_EQ(tsl::global[v_sleep_holders].Get().Length(), 1) << "a hit-stop is already pending";
  for (int step = 1; step <= 4; ++step) Step(explosion);
  EXPECT_EQ(tsl::global[v_aberration].Get().Real(), 10);
  EXPECT_EQ(tsl::global[v_camera_shake_holders].Get().Length(), shakes + 1);
  EXPECT_EQ(Get(explosion, v_bm_mode), 1) << "additive from the burst on";
  EXPECT_EQ(Get(explosion, v_base_alpha), 0.2);
}

// The burst throws 2 ceil(sqrt(range)) particle systems round the explosion: the bubble's on a
// circle of half the range less 8, spread over a whole turn in steps of 360 / (n - 1) with up to 10
// degrees of jitter; the plasma's on half the range plus 16, at whole quarter turns only.
TEST_F(ExplosionTest, TheBurstThrowsARingOfSystemsRoundTheExplosion) {
  const struct {
    int32_t object, sprite;
    double radius;
    bool in_quarters;
  } cases[] = {{game::assets::o_bubble_explosion, game::assets::s_bubble_explosion, 42, false},
               {game::assets::o_plasma_explosion, game::assets::s_plasma_explosion, 66, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    world::CInstance* explosion = Explosion(c.object, c.sprite, 100);
    // Three steps stop just short of the burst, so the systems added by the fourth step are
    // exactly the burst's.
    for (int step = 1; step <= 3; ++step) Step(explosion);
    const Value holders = tsl::global[v_part_system_holders];
    // Earlier systems may still be in the array, so the burst's own are found from this index on.
    const int32_t before = holders.Length();
    Step(explosion);
    ASSERT_EQ(holders.Length() - before, 20) << "2 ceil(sqrt(100)) systems";
    std::vector<int> per_quarter(4, 0);
    for (int32_t i = 0; i < 20; ++i) {
      const Value info = f_part_system_get_info(Value(holders[before + i][v_id]));
      const double dx = f_variable_struct_get(info, "xorigin").Real() - 100;
      const double dy = f_variable_struct_get(info, "yorigin").Real() - 100;
      EXPECT_NEAR(std::hypot(dx, dy), c.radius, 1e-3) << "system " << i;
      // Room y grows downwards, so dy is negated to get angles that run counter-clockwise.
      const double angle = std::atan2(-dy, dx) * 180 / M_PI;
      if (c.in_quarters) {
        const long quarter = std::lround(angle / 90);
        EXPECT_NEAR(angle, quarter * 90.0, 1e-3) << "system " << i << " at a quarter turn";
        // atan2 yields -180 to 180, so quarter runs from -2 to 2. Adding 4 before the modulo folds
        // -1 (270 degrees) to 3, and both -2 and 2 to 2.
        ++per_quarter[(quarter + 4) % 4];
      } else {
        // The remainder folds the difference into -180 to 180, so a full turn does not count as an
        // error: system 19 is due at 360 and may be measured as 5, which gives 5 and not -355.
        const double off = std::remainder(angle - 360.0 * i / 19, 360);
        EXPECT_LE(std::abs(off), 10 + 1e-3) << "system " << i;
      }
    }
    if (c.in_quarters) {
      // The counts come from rounding 360 * i / 19 down to a quarter: systems 0 to 4 reach 75.8
      // degrees, 5 to 9 start at 94.7, 10 to 14 at 189.5, 15 to 18 at 284.2, and 19 lands on 360.
      EXPECT_EQ(per_quarter, (std::vector<int>{6, 5, 5, 4}))
          << "5 at 0 and 1 at 360, 5 at 90, 5 at 180, 4 at 270";
    }
  }
}

TEST_F(ExplosionTest, TheDelayedExplosionWaitsSixtyStepsThenHitsWhileItsAnimationRuns) {
  world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 1000);
  world::CInstance* explosion = Explosion(game::assets::o_bubble_explosion_, game::assets::s_plasma_hit);
  Set(explosion, v_image_yscale, -1);
  EXPECT_EQ(Get(explosion, v_damage), 50);
  // The images advance before each Step, since this explosion's end depends on its animation.
  for (int step = 1; step <= 60; ++step) {
    (void)world::StepInstanceImages();
    Step(explosion);
  }
  EXPECT_EQ(Life(jellyfish), 1000) << "dark for sixty steps";
  EXPECT_EQ(Get(explosion, v_imagespeed), 3) << "then three times the animation's speed";
  int end = 0;
  for (int step = 61; step <= 80 && end == 0; ++step) {
    (void)world::StepInstanceImages();
    Step(explosion);
    // The loop stops at the flag, while the instance can still be read below. If the flag never
    // came, end would stay 0 and fail the check.
    if (bool(Var(explosion, v_destroy))) end = step;
  }
  EXPECT_EQ(Life(jellyfish), 950) << "one hit while the animation ran";
  // An end after step 61 means the animation spanned several steps, yet only 50 was taken once.
  EXPECT_GT(end, 61);
  EXPECT_EQ(Get(explosion, v_image_yscale), -1) << "the creator's mirroring kept";
}

}  // namespace
