// The ready-made effects: the frame-rate factor, the shared systems and types, sizes and kinds.
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/host/Host.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// The game's target and counted rates as the factor reads them.
class ParticleEffectTest : public ParticleTest {
 protected:
  // Sets both rates the factor depends on, so a test calls this before the effect whose lives and
  // speeds it checks.
  static void SetRates(double p_target, int32_t p_counted) {
    host::GetFrameClock().SetFPS(p_target);
    host::GetFrameCounts().counted_fps = p_counted;
  }
};

TEST_F(ParticleEffectTest, ParticleEffects_FrameFactorFollowsTheTargetOrALaggingCount) {
  struct Case {
    double target;
    int32_t counted;
    double factor;
  };
  // A count of 55 against a target of 60 is near enough that the target still decides, 30 / 60 =
  // 0.5. At 45 the count takes over, 30 / 45, and at 20 the result stops at 1 rather than reaching
  // 1.5. A target of 59.9 with a count of 59 gives 30 / 59, not 30 / 59.9.
  for (const Case c : {Case{30, 30, 1}, Case{60, 60, 0.5}, Case{60, 55, 0.5}, Case{60, 45, 30.0 / 45},
                       Case{60, 20, 1}, Case{120, 120, 0.25}, Case{59.9, 59, 30.0 / 59}}) {
    SetRates(c.target, c.counted);
    EXPECT_DOUBLE_EQ(EffectFrameFactor(), c.factor) << c.target << " / " << c.counted;
  }
}

TEST_F(ParticleEffectTest, ParticleEffects_FirstCallMakesTheSharedSystemsAndTheTypes) {
  EffectCreateShared(false, 12, 0, 0, 1, 0xFFFFFF);  // no such kind: nothing spawned
  // A reference, so the checks below see the ids as later calls replace them; that is why the old
  // id is copied before its system is destroyed.
  const EffectState& effects = Particles::State().effects;
  EXPECT_TRUE(effects.types_made);
  EXPECT_EQ(ParticleTypeCount(), kEffectTypeCount);
  ASSERT_TRUE(ParticleSystemExists(effects.below));
  ASSERT_TRUE(ParticleSystemExists(effects.above));
  EXPECT_EQ(ParticleSystemGet(effects.below)->depth, 50);
  EXPECT_EQ(ParticleSystemGet(effects.above)->depth, -15000);
  EXPECT_EQ(ParticleSystemCountParticles(effects.below), 0);
  // A destroyed shared system is made again; the types are not.
  const int32_t old_below = effects.below;
  ParticleSystemDestroy(old_below);
  EffectCreateShared(false, int32_t(EffectKind::kRing), 0, 0, 1, 0xFFFFFF);
  EXPECT_TRUE(ParticleSystemExists(effects.below));
  EXPECT_EQ(ParticleSystemCountParticles(effects.below), 1);
  EXPECT_EQ(ParticleTypeCount(), kEffectTypeCount);
  ParticleTypeFreeAll();
  // Passing true picks the system above, and the types are made again whichever of the two is
  // used. The count would be larger if new types were added beside old ones.
  EffectCreateShared(true, int32_t(EffectKind::kRing), 0, 0, 1, 0xFFFFFF);
  EXPECT_EQ(ParticleTypeCount(), kEffectTypeCount) << "freed types are made again";
}

TEST_F(ParticleEffectTest, ParticleEffects_LivesAndSpeedsFollowTheFrameFactor) {
  SetRates(60, 60);  // F = 0.5
  EffectCreateShared(false, int32_t(EffectKind::kExplosion), 100, 100, 0, 0x00FF00);
  const int32_t below = Particles::State().effects.below;
  // A snapshot of emitter 0 in spawn order, which the indices rely on: the 20 coloured pieces come
  // first and the smoke is last.
  const std::vector<CParticle> pieces = Live({below, 0});
  ASSERT_EQ(pieces.size(), 21u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_GE(pieces[i].life, 20);
    EXPECT_LE(pieces[i].life, 30);
    EXPECT_FLOAT_EQ(pieces[i].speed, 1);
    EXPECT_EQ(pieces[i].colour, 0x00FF00u) << "the colour given";
  }
  EXPECT_EQ(pieces[20].colour, 0u) << "the black smoke";
  EffectCreateShared(false, int32_t(EffectKind::kCloud), 0, 0, 2, 0xFFFFFF);
  // The explosion's particles still live in the same emitter, so the cloud is read from the back
  // of the list.
  EXPECT_EQ(Live({below, 0}).back().life, 200);
}

TEST_F(ParticleEffectTest, ParticleEffects_SizesPickTheirTypes) {
  // Equal rates of 30 make the factor 1, so the growth of 0.4 is compared unscaled.
  SetRates(30, 30);
  // Spawns one ring and returns the type of the newest particle; rings from earlier calls remain
  // in front of it.
  auto ring_type = [&](int32_t p_size) {
    EffectCreateShared(false, int32_t(EffectKind::kRing), 0, 0, p_size, 0xFFFFFF);
    return Live({Particles::State().effects.below, 0}).back().type;
  };
  const auto& types = Particles::State().effects.types;
  EXPECT_EQ(ring_type(0), types[6]);
  EXPECT_EQ(ring_type(1), types[7]);
  EXPECT_EQ(ring_type(5), types[7]) << "any other size is medium";
  EXPECT_EQ(ring_type(2), types[8]);
  EXPECT_FLOAT_EQ(ParticleTypeGet(types[8])->size_x_increment, 0.4f);
}

TEST_F(ParticleEffectTest, ParticleEffects_RainAndSnowFallOverTheRoom) {
  SetRates(30, 30);
  m_room.width = 400;
  m_room.height = 300;
  // The point (-999, -999) has no effect on where the drops start: they are spread from the room's
  // size. For a width of 400 they start at x from 0 up to 480, a fifth beyond the right edge, and
  // from 10 to 30 pixels above the top. Direction 260 leans left of straight down, which carries
  // the extra ones into the room.
  EffectCreateShared(true, int32_t(EffectKind::kRain), -999, -999, 2, 0xFFFFFF);
  const std::vector<CParticle> drops = Live({Particles::State().effects.above, 0});
  ASSERT_EQ(drops.size(), 9u);
  for (const CParticle& drop : drops) {
    EXPECT_GE(drop.x, 0);
    EXPECT_LT(drop.x, 480);
    EXPECT_GE(drop.y, -30);
    EXPECT_LT(drop.y, -10);
    EXPECT_EQ(drop.life, 60);
    EXPECT_EQ(drop.direction, 260);
  }
}

TEST_F(ParticleEffectTest, ParticleEffects_SmokeScattersAroundThePoint) {
  SetRates(30, 30);
  // Size 2 scatters up to 30 pixels each way on both axes, so x runs from 70 up to 130 and y from
  // 170 up to 230.
  EffectCreateShared(false, int32_t(EffectKind::kSmoke), 100, 200, 2, 0xFFFFFF);
  const std::vector<CParticle> puffs = Live({Particles::State().effects.below, 0});
  ASSERT_EQ(puffs.size(), 16u);
  for (const CParticle& puff : puffs) {
    EXPECT_GE(puff.x, 70);
    EXPECT_LT(puff.x, 130);
    EXPECT_GE(puff.y, 170);
    EXPECT_LT(puff.y, 230);
  }
}

}  // namespace
}  // namespace layer
