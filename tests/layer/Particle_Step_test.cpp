// Stepping particles: position, size, colour and alpha after a number of steps for given type
// settings; death and removal; sub-particles spawned on step and on death.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "runner/host/Host.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"
#include "tests/support/Skeleton_Sprite_Fixture.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// One particle of a type set up by `set`, spawned at (10, 20) and stepped `steps` times.
struct StepCase {
  const char* name;
  // Runs on a new type before the spawn, so the particle starts with these settings. The rows use
  // equal minimum and maximum values and no wiggle, which keeps the results independent of the
  // random generator.
  std::function<void(int32_t p_type)> set;
  // Must stay below the type's life, which is 100 unless the row sets it; otherwise the particle
  // is gone when the row is checked.
  int32_t steps;
  // y grows downwards: the "speed up" row starts at 20 and ends at 16.
  float x, y;       // position after the steps
  float x_size;     // horizontal size factor
  uint32_t colour;  // BGR
  // The alpha rows keep the default life of 100. Step 25 is a quarter of the way from 1 to 0, so
  // 0.75; step 75 is halfway from the second alpha, 0.5, to the third, 0, so 0.25.
  float alpha;
};

class ParticleStepTable : public ParticleTest {};

TEST_F(ParticleStepTable, ParticleStep_PositionSizeColourAndAlphaAfterSteps) {
  // The four numbers given to the speed, direction and size setters are minimum, maximum, change
  // per step and wiggle.
  const StepCase cases[] = {
      {"still default", [](int32_t) {}, 5, 10, 20, 1, 0xFFFFFF, 1},
      {"speed right",
       [](int32_t p_t) {
         ParticleTypeSetSpeed(p_t, {2, 2, 0, 0});
       },
       3, 16, 20, 1, 0xFFFFFF, 1},
      {"speed up",
       [](int32_t p_t) {
         ParticleTypeSetSpeed(p_t, {1, 1, 0, 0});
         // Angles are in degrees, anticlockwise on screen, so 90 moves the particle up: 20 - 4 * 1
         // = 16.
         ParticleTypeSetDirection(p_t, {90, 90, 0, 0});
       },
       4, 10, 16, 1, 0xFFFFFF, 1},
      {"speed grows",
       [](int32_t p_t) {
         // The increment is added before the move: the steps cover 2, 3 and 4, so x is 10 + 9 =
         // 19. Adding it afterwards would cover 1, 2 and 3 and end at 16.
         ParticleTypeSetSpeed(p_t, {1, 1, 1, 0});
       },
       3, 19, 20, 1, 0xFFFFFF, 1},
      {"speed never below 0",
       [](int32_t p_t) {
         // The first step would take the speed from 1 to -1. It is held at 0 before the move, so
         // the particle stays at x 10 instead of running backwards.
         ParticleTypeSetSpeed(p_t, {1, 1, -2, 0});
       },
       3, 10, 20, 1, 0xFFFFFF, 1},
      {"direction turns",
       [](int32_t p_t) {
         ParticleTypeSetSpeed(p_t, {1, 1, 0, 0});
         // The turn also comes before the move: (10, 20) goes to (10, 19) and then (9, 19). Moving
         // first would end at (11, 19).
         ParticleTypeSetDirection(p_t, {0, 0, 90, 0});
       },
       2, 9, 19, 1, 0xFFFFFF, 1},  // first step at 90 (up), second at 180 (left)
      {"gravity down", [](int32_t p_t) { ParticleTypeSetGravity(p_t, 0.5f, 270); }, 2, 10, 21.5f, 1, 0xFFFFFF,
       1},
      {"size grows",
       [](int32_t p_t) {
         // The size changes by a fixed amount per step, whatever the life: 1 + 4 * 0.25 = 2.
         ParticleTypeSetSize(p_t, ParticleAxes::kBoth, {1, 1, 0.25f, 0});
       },
       4, 10, 20, 2, 0xFFFFFF, 1},
      {"size never below 0",
       [](int32_t p_t) {
         // The size goes 0.5, 0, and then stays at 0 in the third step, where it would otherwise
         // turn negative.
         ParticleTypeSetSize(p_t, ParticleAxes::kBoth, {1, 1, -0.5f, 0});
       },
       3, 10, 20, 0, 0xFFFFFF, 1},
      {"two colours at half life",
       [](int32_t p_t) {
         const int32_t words[2] = {0xFFFFFF, 0x000000};
         ParticleTypeSetColours(p_t, ParticleColourMode::kTwo, words, 2);
         // Five steps of ten are half the life. Each channel is then halfway from 255 to 0, which
         // is 127.5, and the row expects 0x80 (128) and not 0x7F.
         ParticleTypeSetLife(p_t, 10, 10);
       },
       5, 10, 20, 1, 0x808080, 1},
      {"three colours at mid-life",
       [](int32_t p_t) {
         const int32_t words[3] = {0x0000FF, 0x00FF00, 0xFF0000};
         ParticleTypeSetColours(p_t, ParticleColourMode::kThree, words, 3);
         // Ten steps of twenty land exactly on the middle colour, so neither the first nor the
         // third word may leave a trace in the result.
         ParticleTypeSetLife(p_t, 20, 20);
       },
       10, 10, 20, 1, 0x00FF00, 1},
      {"two alphas at a quarter life", [](int32_t p_t) { ParticleTypeSetAlpha2(p_t, 1, 0); }, 25, 10, 20, 1,
       0xFFFFFF, 0.75f},
      {"three alphas at three quarters", [](int32_t p_t) { ParticleTypeSetAlpha3(p_t, 1, 0.5f, 0); }, 75, 10,
       20, 1, 0xFFFFFF, 0.25f},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Made made = SystemWithEmitter();
    const int32_t type = ParticleTypeCreate();
    c.set(type);
    // The last two arguments are a switch and a colour. With the switch false the colour is
    // ignored and the type's own colours apply.
    ParticleSpawnAt(made.system, made.emitter, 10, 20, type, 1, false, 0);
    Steps(made.system, c.steps);
    const std::vector<CParticle> live = Live(made);
    // Stops the test before live[0] is read if the particle has died or others have appeared.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NEAR(live[0].x, c.x, 1e-4);
    EXPECT_NEAR(live[0].y, c.y, 1e-4);
    EXPECT_NEAR(live[0].x_size, c.x_size, 1e-5);
    // Only the low 24 bits hold the colour under test, so the top byte is masked off.
    EXPECT_EQ(live[0].colour & 0xFFFFFF, c.colour);
    EXPECT_NEAR(live[0].alpha, c.alpha, 1e-5);
    ParticleSystemDestroy(made.system);
  }
}

TEST_F(ParticleTest, ParticleStep_GravityOnAStillParticleSetsDirectionAndSpeed) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  // A new type has speed 0 and direction 0, so all motion here comes from gravity. It is added
  // before the move: the first step already travels 0.5 down. In the table's gravity row a second
  // step travels 1, which gives 20 + 0.5 + 1 = 21.5.
  ParticleTypeSetGravity(type, 0.5f, 270);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, false, 0);
  Steps(made.system, 1);
  const CParticle particle = Live(made).at(0);
  EXPECT_NEAR(particle.direction, 270, 1e-3);
  EXPECT_NEAR(particle.speed, 0.5f, 1e-6);
  EXPECT_NEAR(particle.y, 0.5f, 1e-6);
  // Compared with a tolerance because the cosine of 270 degrees is not exactly 0 in floating
  // point.
  EXPECT_NEAR(particle.x, 0, 1e-6);
}

// The triangle wave of the wiggles, from -1 up to 1 and back over p_period steps.
float Wave(int32_t p_k, int32_t p_period) {
  // Maps the place within the period to 0 up to, but not including, 4. With a period of 20, steps
  // 0, 5, 10 and 15 give 0, 1, 2 and 3.
  const float f = float(p_k % p_period) * 4 / float(p_period);
  // Folds the second half back down and shifts the range, so those same steps give -1, 0, 1 and 0.
  return (f > 2 ? 4 - f : f) - 1;
}

TEST_F(ParticleTest, ParticleStep_WigglesMoveAlongTheSeedsWaveAndKeepTheStoredMotion) {
  struct WiggleCase {
    const char* name;
    float speed_wiggle, direction_wiggle;
  };
  // Each wiggle is tried alone and then with the other, so a mix-up of their periods or seed
  // factors shows in the row's name.
  const WiggleCase cases[] = {{"speed", 0.5f, 0}, {"direction", 0, 30}, {"both", 0.25f, 45}};
  for (const WiggleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Made made = SystemWithEmitter();
    const int32_t type = ParticleTypeCreate();
    ParticleTypeSetSpeed(type, {1, 1, 0, c.speed_wiggle});
    ParticleTypeSetDirection(type, {0, 0, 0, c.direction_wiggle});
    ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, false, 0);
    Steps(made.system, 1);
    const CParticle particle = Live(made).at(0);
    // The 1 is the particle's age after one step, and its seed shifts the phase. With seed 0 the
    // wave is at 0.2 - 1 = -0.8, so a speed wiggle of 0.5 gives a speed of 0.6 for this move.
    const float speed = 1 + Wave(1 + 4 * particle.seed, 20) * c.speed_wiggle;
    // The direction uses another seed factor and period. With seed 0 the wave is at 4 / 24 - 1,
    // about -0.833, so a wiggle of 30 turns the move by -25 degrees, converted to radians here.
    const float direction = Wave(1 + 3 * particle.seed, 24) * c.direction_wiggle * 3.14159265f / 180;
    EXPECT_NEAR(particle.x, std::cos(direction) * speed, 1e-4);
    EXPECT_NEAR(particle.y, -std::sin(direction) * speed, 1e-4);
    // The wiggle affects only the distance moved in the step. If it were written back to the
    // particle, the offsets would add up from step to step; hence the exact comparison.
    EXPECT_EQ(particle.speed, 1);
    EXPECT_EQ(particle.direction, 0);
    ParticleSystemDestroy(made.system);
  }
}

TEST_F(ParticleTest, ParticleStep_ParticlesDieWhenTheirLifeEnds) {
  const Made made = SystemWithEmitter();
  for (const int32_t life : {0, 1, 3}) {
    const int32_t type = ParticleTypeCreate();
    // Equal bounds give the particle exactly this life, with no random spread.
    ParticleTypeSetLife(type, life, life);
    ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, false, 0);
  }
  // A particle with life 0 still exists after the spawn; it takes a step to remove it.
  ASSERT_EQ(ParticleSystemCountParticles(made.system), 3);
  Steps(made.system, 1);  // lives 0 and 1 end in the first step
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
  Steps(made.system, 1);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
  // A particle dies in the step in which its age reaches its life, so the one with life 3 survives
  // two steps and goes in this one.
  Steps(made.system, 1);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 0);
}

TEST_F(ParticleTest, ParticleStep_ParticlesOfADestroyedTypeAgeAndDieWithoutMoving) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleTypeSetSpeed(type, {3, 3, 0, 0});
  ParticleTypeSetLife(type, 4, 4);
  ParticleSpawnAt(made.system, made.emitter, 5, 5, type, 1, false, 0);
  // The particle outlives its type. It carries its own age and life, but the speed settings are no
  // longer applied to it.
  ParticleTypeDestroy(type);
  Steps(made.system, 3);
  ASSERT_EQ(ParticleSystemCountParticles(made.system), 1);
  // With the type still in place, three steps of 3 would have taken x from 5 to 14.
  EXPECT_EQ(Live(made)[0].x, 5);
  EXPECT_EQ(Live(made)[0].age, 3);
  // The age reaches 4, the life drawn at the spawn, so destroying the type does not leave
  // particles behind for good.
  Steps(made.system, 1);
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 0);
}

TEST_F(ParticleTest, ParticleStep_StepSpawnsJoinThePassAndAreAgedInIt) {
  const Made made = SystemWithEmitter();
  const int32_t child = ParticleTypeCreate();
  const int32_t parent = ParticleTypeCreate();
  ParticleTypeSetSpeed(parent, {1, 1, 0, 0});
  ParticleTypeSetStep(parent, 2, child);
  ParticleSpawnAt(made.system, made.emitter, 7, 8, parent, 1, false, 0);
  Steps(made.system, 1);
  // Live returns a copy, so these values stay as they were after the first step even when the
  // system is stepped again below.
  const std::vector<CParticle> live = Live(made);
  // The parent keeps index 0 and its two children are appended after it.
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[1].type, child);
  EXPECT_EQ(live[1].age, 1);  // spawned and aged in the same pass
  EXPECT_EQ(live[1].x, 7);    // where the parent was before it moved
  EXPECT_EQ(live[0].x, 8);
  Steps(made.system, 1);
  // Only the parent has a step spawn, so the second step adds two more: 3 + 2 = 5.
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 5);
}

TEST_F(ParticleTest, ParticleStep_DeathSpawnsWhereTheParticleDied) {
  const Made made = SystemWithEmitter();
  const int32_t spark = ParticleTypeCreate();
  const int32_t shell = ParticleTypeCreate();
  ParticleTypeSetLife(shell, 2, 2);
  ParticleTypeSetSpeed(shell, {4, 4, 0, 0});
  ParticleTypeSetDeath(shell, 3, spark);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, shell, 1, false, 0);
  Steps(made.system, 1);
  // At age 1 of 2 the shell is still alive and has moved to x 4; no spark exists yet.
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
  Steps(made.system, 1);
  const std::vector<CParticle> live = Live(made);
  // The shell itself is removed and leaves three sparks. They have the default speed of 0, so
  // their x still shows where they were spawned.
  ASSERT_EQ(live.size(), 3u);
  for (const CParticle& particle : live) {
    EXPECT_EQ(particle.type, spark);
    EXPECT_EQ(particle.x, 4);  // it died before moving in its second step
  }
}

TEST_F(ParticleTest, ParticleStep_NegativeNumbersAreChances) {
  const Made made = SystemWithEmitter();
  const int32_t child = ParticleTypeCreate();
  const int32_t every = ParticleTypeCreate();
  ParticleTypeSetStep(every, -1, child);  // a chance of one in one: every step
  ParticleSpawnAt(made.system, made.emitter, 0, 0, every, 1, false, 0);
  Steps(made.system, 4);
  // The first particle and one child from each of the four steps; the children spawn nothing.
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 5);
  // One in three of many dying particles leave one behind.
  const Made second = SystemWithEmitter();
  const int32_t dying = ParticleTypeCreate();
  ParticleTypeSetLife(dying, 1, 1);
  // A positive number is a fixed count, while -3 means one spawn with a chance of one in three.
  ParticleTypeSetDeath(dying, -3, child);
  ParticleSpawnAt(second.system, second.emitter, 0, 0, dying, 3000, false, 0);
  Steps(second.system, 1);
  // The dying particles are gone, so only children are counted. The standard deviation is about
  // 26, so 100 leaves nearly four of them either way, and the fixture's fixed seed makes the
  // outcome repeatable.
  EXPECT_NEAR(ParticleSystemCountParticles(second.system), 1000, 100);
}

TEST_F(ParticleTest, ParticleStep_AParticleSpawningItsOwnTypeIsAnError) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleTypeSetStep(type, 1, type);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, false, 0);
  // The setter accepts the type as its own child; the error is raised only when the step tries to
  // spawn it.
  EXPECT_NE(LastError([&] {
              ParticleSystemUpdate(made.system);
            }).find("a particle cannot spawn another of the same type"),
            std::string::npos);
  // The failed spawn adds nothing, and the parent stays alive.
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1);
}

TEST_F(ParticleTest, ParticleStep_TypesSpawningEachOtherStopAtThePassBudget) {
  const Made made = SystemWithEmitter();
  const int32_t a = ParticleTypeCreate();
  const int32_t b = ParticleTypeCreate();
  ParticleTypeSetStep(a, 1, b);
  ParticleTypeSetStep(b, 1, a);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, a, 1, false, 0);
  Steps(made.system, 1);
  // Every spawned particle joins the running pass and spawns in turn, so without a limit the pass
  // would never end. The first particle is not a spawn, hence the 1 beside the limit.
  EXPECT_EQ(ParticleSystemCountParticles(made.system), 1 + kMaxSpawnsPerLifePass);
}

// The image of a particle of sprite p_sprite (life 10) after five steps.
float ImageAfterFiveSteps(int32_t p_sprite, bool p_animate, bool p_stretch) {
  const ParticleTest::Made made = ParticleTest::SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  ParticleTypeSetSprite(type, p_sprite, p_animate, p_stretch, false);
  // Five steps are then exactly half the life, which is what the stretched cases rely on.
  ParticleTypeSetLife(type, 10, 10);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, false, 0);
  ParticleTest::Steps(made.system, 5);
  return ParticleTest::Live(made).at(0).image;
}

struct ImageCase {
  bool animate, stretch;
  // Counted in frames for an ordinary sprite and in seconds for a skeleton sprite.
  float image_after_five;
};

TEST_F(ParticleTest, ParticleStep_SpriteImagesAdvanceStretchOrStay) {
  auto sprite = std::make_unique<sprite::CSprite>();
  // Animating adds one image per step and does not wrap at four frames, so five steps give 5.
  // Stretching spreads the four frames over the life: 4 * 5 / 10 = 2. Without animation the image
  // stays 0.
  sprite->frame_count = 4;
  const int32_t index = sprite::SpriteAdd(std::move(sprite), "s_particle");
  for (const ImageCase c : {ImageCase{true, false, 5}, ImageCase{false, false, 0}, ImageCase{true, true, 2}})
    EXPECT_FLOAT_EQ(ImageAfterFiveSteps(index, c.animate, c.stretch), c.image_after_five);
  // The sprite was added by this test and not by the fixture's set-up, so the test removes it
  // again.
  sprite::Sprites_Free();
}

// A skeleton sprite's first animation lasts 2.5 seconds, its second 0.5.
constexpr const char* kTwoAnimations = R"({"bones": [ { "name": "root" } ], "animations": {
  "long": { "bones": { "root": { "rotate": [ { "time": 0 }, { "time": 2.5, "value": 10 } ] } } },
  "short": { "bones": { "root": { "rotate": [ { "time": 0 }, { "time": 0.5, "value": 10 } ] } } } }})";

// Its image counts seconds: a step at the game's speed, or its first animation over the life.
TEST_F(ParticleTest, ParticleStep_SkeletonImagesCountSecondsOfTheFirstAnimation) {
  auto sprite = std::make_unique<sprite::CSprite>();
  sprite->kind = sprite::SpriteKind::Skeleton;
  sprite->frame_count = sprite::kSkeletonFrameCount;
  sprite->skeleton = skeleton_fixture::LoadSpriteData(kTwoAnimations);
  // Checked before the sprite is moved into the table, which empties the local pointer. If the 0.5
  // second animation were used, the stretched case would give 0.25 and not 1.25.
  ASSERT_EQ(sprite->skeleton->FirstAnimationDuration(), 2.5f);
  const int32_t index = sprite::SpriteAdd(std::move(sprite), "s_skeleton");
  (void)host::GetFrameClock().SetFPS(50);
  // In seconds: five fiftieths, or half of the 2.5 seconds at half the life.
  for (const ImageCase c :
       {ImageCase{true, false, 0.1f}, ImageCase{true, true, 1.25f}, ImageCase{false, false, 0}})
    EXPECT_NEAR(ImageAfterFiveSteps(index, c.animate, c.stretch), c.image_after_five, 1e-6)
        << c.animate << c.stretch;
  sprite::Sprites_Free();
  (void)host::GetFrameClock().SetFPS(0);
}

TEST_F(ParticleTest, ParticleStep_SpawnedColourReplacesTheTypeColours) {
  const Made made = SystemWithEmitter();
  const int32_t type = ParticleTypeCreate();
  const int32_t words[2] = {0xFFFFFF, 0};
  ParticleTypeSetColours(type, ParticleColourMode::kTwo, words, 2);
  ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 1, true, 0x3366CC);
  // Half the default life: the type's own two colours would have blended to 0x808080 by now.
  Steps(made.system, 50);
  EXPECT_EQ(Live(made).at(0).colour & 0xFFFFFF, 0x3366CCu);
}

TEST_F(ParticleTest, ParticleStep_SameSeedGivesTheSameParticles) {
  auto spawn = [&] {
    // Seeding inside the lambda starts both runs from the same generator state. Without it the
    // second run would go on from where the first one stopped.
    world::RandomSetSeed(99);
    const Made made = SystemWithEmitter();
    const int32_t type = ParticleTypeCreate();
    ParticleTypeSetSpeed(type, {1, 5, 0, 2});
    ParticleTypeSetDirection(type, {0, 360, 0, 10});
    // The shortest possible life, 20, is longer than the ten steps below, so no particle dies
    // before the comparison.
    ParticleTypeSetLife(type, 20, 60);
    ParticleSpawnAt(made.system, made.emitter, 0, 0, type, 20, false, 0);
    Steps(made.system, 10);
    return Live(made);
  };
  const std::vector<CParticle> first = spawn();
  // The first system still exists, so this run uses another slot; the results must not depend on
  // it.
  const std::vector<CParticle> second = spawn();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Compared exactly, since equal draws and equal arithmetic must give the same bits.
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_EQ(first[i].life, second[i].life);
  }
}

}  // namespace
}  // namespace layer
