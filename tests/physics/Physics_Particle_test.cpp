// Particles: groups and their slots, the definition kept between groups, data export, and the
// simulation (gravity, fixtures, walls, rigid groups, removal).
#include <cmath>

#include "runner/data/Data.h"
#include "runner/physics/Physics_Particles.h"
#include "runner/world/World_Host.h"
#include "tests/physics/Physics_Fixture.h"

namespace physics {
namespace {

using testing_support::kScale;

class PhysicsParticleTest : public testing_support::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    LoadPhysicsObjects();
    Call("physics_particle_set_radius", {Num(5)});  // half a metre
  }
  double Particles(const char* p_name, std::initializer_list<script::RValue> p_args = {}) {
    return Real(Call(p_name, p_args));
  }
  // A group of the definition begun with these flags at (x, y) pixels, a box of the half extents.
  double BoxGroup(uint32_t p_flags, uint32_t p_group_flags, double p_x, double p_y, double p_w, double p_h) {
    Call("physics_particle_group_begin", {Num(p_flags), Num(p_group_flags), Num(p_x), Num(p_y), Num(0),
                                          Num(0), Num(0), Num(0), Num(0xFF0000), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(p_w), Num(p_h)});
    return Particles("physics_particle_group_end");
  }
  const ParticleSystem& System() { return World().particles; }
};

TEST_F(PhysicsParticleTest, GroupSlotsAreTheFirstFreeOnesAndGrowAsTheTableSays) {
  EXPECT_EQ(BoxGroup(0, 0, 100, 100, 10, 10), 0);
  EXPECT_EQ(System().GroupCapacity(), 1);
  EXPECT_EQ(Particles("physics_particle_group_end"), 1)
      << "the definition and its shape stay for the next group";
  EXPECT_EQ(System().GroupCapacity(), 3);
  EXPECT_EQ(Particles("physics_particle_group_end"), 2);
  EXPECT_EQ(Particles("physics_particle_group_end"), 3);
  EXPECT_EQ(System().GroupCapacity(), 6);
  const double before = Particles("physics_particle_group_count", {Num(1)});
  ASSERT_GT(before, 0);
  Call("physics_particle_group_join", {Num(1), Num(2)});
  EXPECT_EQ(Particles("physics_particle_group_count", {Num(1)}), 2 * before);
  EXPECT_EQ(Particles("physics_particle_group_count", {Num(2)}), 0) << "joined away: no group";
  EXPECT_EQ(Particles("physics_particle_group_end"), 2) << "the freed slot is taken again";
  Call("physics_particle_group_delete", {Num(0)});
  EXPECT_EQ(Particles("physics_particle_group_end"), 0);
}

TEST_F(PhysicsParticleTest, TheGroupBoxTakesOneForAZeroHalfExtentAndPolygonsKeep32Points) {
  Call("physics_particle_group_box", {Num(0), Num(10)});
  EXPECT_NEAR(World().group_definition.half_extents.x, 1 * kScale, 1e-6);
  EXPECT_NEAR(World().group_definition.half_extents.y, 10 * kScale, 1e-6);
  Call("physics_particle_group_polygon");
  for (int32_t i = 0; i < 40; ++i) Call("physics_particle_group_add_point", {Num(i), Num(i % 2)});
  EXPECT_EQ(World().group_definition.points.size(), 32u);
}

TEST_F(PhysicsParticleTest, GroupsFillTheirShapeAndAnswerTheirFigures) {
  const double group = BoxGroup(0, 0, 200, 100, 20, 10);
  const double count = Particles("physics_particle_group_count", {Num(group)});
  // A 4 x 2 metre box on a grid of 0.75 metres from its centre: 5 columns by 3 rows.
  EXPECT_EQ(count, 15);
  EXPECT_NEAR(Particles("physics_particle_group_get_centre_x", {Num(group)}), 200, 4);
  EXPECT_NEAR(Particles("physics_particle_group_get_mass", {Num(group)}), count * 0.75 * 0.75, 1e-3);
  EXPECT_EQ(Particles("physics_particle_group_get_x", {Num(group)}), 200);
  EXPECT_EQ(Particles("physics_particle_group_get_mass", {Num(9)}), 0) << "no such group";
  EXPECT_EQ(Particles("physics_particle_count"), count);
}

TEST_F(PhysicsParticleTest, APolygonGroupFillsTheHullOfItsPointsInAnyOrder) {
  const double box = BoxGroup(0, 0, 200, 100, 20, 20);
  // The same square's corners crossing over (a bow tie as given): the hull is the square.
  Call("physics_particle_group_polygon");
  for (const auto& [x, y] : {std::pair{180, 80}, {220, 120}, {220, 80}, {180, 120}})
    Call("physics_particle_group_add_point", {Num(x - 200), Num(y - 100)});
  const double polygon = Particles("physics_particle_group_end");
  ASSERT_GE(polygon, 0);
  EXPECT_EQ(Particles("physics_particle_group_count", {Num(polygon)}),
            Particles("physics_particle_group_count", {Num(box)}));
  Call("physics_particle_group_polygon");
  for (int32_t i = 0; i < 3; ++i) Call("physics_particle_group_add_point", {Num(i), Num(i)});
  EXPECT_EQ(Particles("physics_particle_group_end"), -1) << "three points on a line fill nothing";
}

// Two particles of the row's flags half a diameter apart (not crowded: water has no pressure
// there), the second moving along the first's side; the gap and their sliding speed after a few
// frames.
struct PairCase {
  const char* name;
  uint32_t flags;
  float gap_low, gap_high;      // metres, from 0.5
  float slide_low, slide_high;  // metres a second, from 1
};

TEST_F(PhysicsParticleTest, PairsOfEachFlagPushPullOrDragAsTheFlagSays) {
  const PairCase cases[] = {
      {"water keeps its gap and slides freely", 0, 0.49f, 0.51f, 0.99f, 1.01f},
      {"powder is pushed apart", kParticlePowder, 0.55f, 10.0f, 0.0f, 10.0f},
      {"tensile is pulled together", kParticleTensile, 0.0f, 0.45f, 0.0f, 1.01f},
      {"viscous shares its velocity", kParticleViscous, 0.0f, 10.0f, 0.0f, 0.9f},
  };
  for (const PairCase& row : cases) {
    SCOPED_TRACE(row.name);
    World().particles.Clear();
    Call("physics_particle_create",
         {Num(row.flags), Num(100), Num(100), Num(0), Num(0), Num(0), Num(1), Num(0)});
    Call("physics_particle_create",
         {Num(row.flags), Num(105), Num(100), Num(0), Num(10), Num(0), Num(1), Num(0)});
    for (int32_t i = 0; i < 3; ++i) Frame();
    const Particle& a = System().At(0);
    const Particle& b = System().At(1);
    const float gap = b2Distance(a.position, b.position);
    EXPECT_GE(gap, row.gap_low);
    EXPECT_LE(gap, row.gap_high);
    const float slide = std::fabs(b.velocity.y - a.velocity.y);
    EXPECT_GE(slide, row.slide_low);
    EXPECT_LE(slide, row.slide_high);
  }
}

// Two touching groups side by side: repulsive particles push the other group away, water leaves
// it; inside one group repulsion does nothing.
TEST_F(PhysicsParticleTest, RepulsiveParticlesPushOtherGroupsAway) {
  for (const uint32_t flags : {kParticleWater, kParticleRepulsive}) {
    SCOPED_TRACE(flags);
    World().particles.Clear();
    const double left = BoxGroup(flags, 0, 100, 100, 4, 4);
    const double right = BoxGroup(0, 0, 109, 100, 4, 4);
    const double one = BoxGroup(flags, 0, 300, 100, 8, 4);
    for (int32_t i = 0; i < 5; ++i) Frame();
    const double gap = Particles("physics_particle_group_get_centre_x", {Num(right)}) -
                       Particles("physics_particle_group_get_centre_x", {Num(left)});
    if (flags == kParticleRepulsive)
      EXPECT_GT(gap, 10) << "pushed apart";
    else
      EXPECT_LT(gap, 10) << "left as they are";
    EXPECT_NEAR(Particles("physics_particle_group_get_centre_x", {Num(one)}), 300, 0.5)
        << "a group's own particles do not push it";
  }
}

// Touching particles that both mix colours move their colours towards each other; one that does
// not keeps its own.
TEST_F(PhysicsParticleTest, ColourMixingParticlesShareTheirColours) {
  struct Case {
    uint32_t first, second;
    bool mix;
  };
  for (const Case& c : {Case{kParticleColourMixing, kParticleColourMixing, true},
                        Case{kParticleColourMixing, kParticleWater, false}}) {
    World().particles.Clear();
    Call("physics_particle_create",
         {Num(c.first), Num(100), Num(100), Num(0), Num(0), Num(0xFF), Num(1), Num(0)});
    Call("physics_particle_create",
         {Num(c.second), Num(105), Num(100), Num(0), Num(0), Num(0xFF0000), Num(1), Num(0)});
    for (int32_t i = 0; i < 10; ++i) Frame();
    const ParticleColour a = System().At(0).colour;
    const ParticleColour b = System().At(1).colour;
    if (c.mix) {
      EXPECT_NEAR(a.r, b.r, 3) << "red evens out, to the shares' rounding";
      EXPECT_NEAR(a.b, b.b, 3) << "so does blue";
      EXPECT_NEAR(int32_t(a.r) + int32_t(b.r), 255, 2) << "shared, not made";
    } else {
      EXPECT_EQ(a.r, 0xFF);
      EXPECT_EQ(b.b, 0xFF);
      EXPECT_EQ(b.r, 0);
    }
  }
}

// A spinning square group: water flies apart, springs and elasticity hold the shape.
TEST_F(PhysicsParticleTest, SpringAndElasticGroupsKeepTheirShapeWhileSpinningAndWaterDoesNot) {
  const std::pair<uint32_t, bool> cases[] = {{0, false}, {kParticleSpring, true}, {kParticleElastic, true}};
  for (const auto& [flags, holds] : cases) {
    SCOPED_TRACE(flags);
    World().particles.Clear();
    Call("physics_particle_group_begin", {Num(flags), Num(0), Num(200), Num(200), Num(0), Num(0), Num(0),
                                          Num(180), Num(0), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(20), Num(20)});
    const int32_t group = int32_t(Particles("physics_particle_group_end"));
    auto reach = [&] {
      const ParticleGroup& g = *System().FindGroup(group);
      const b2Vec2 centre = World().particles.Statistics(g).centre;
      float far = 0;
      for (int32_t i = 0; i < g.count; ++i)
        far = std::max(far, b2Distance(centre, System().At(g.first + i).position));
      return far;
    };
    const float before = reach();
    for (int32_t i = 0; i < 30; ++i) Frame();
    const float grown = reach() / before;
    if (holds)
      EXPECT_LT(grown, 1.15f);
    else
      EXPECT_GT(grown, 1.5f);
  }
}

// A particle fired at a column (a step carries it past the column without touching it): a column
// of walls lets it through, a barrier stops it on its side, and a moving barrier carries it along.
TEST_F(PhysicsParticleTest, BarriersStopParticlesOfOtherGroupsThatWouldCrossThem) {
  struct Case {
    const char* name;
    uint32_t column_flags, column_group_flags;
    double column_speed, particle_speed;  // pixels a second, along x
    bool crosses;
  };
  const Case cases[] = {
      {"walls are passed", kParticleWall, 0, 0, 3600, true},
      {"a barrier is not", kParticleWall | kParticleBarrier, 0, 0, 3600, false},
      {"a barrier stops one coming at a slant", kParticleWall | kParticleBarrier, 0, 0, 2400, false},
      {"a moving barrier sweeps one up", kParticleBarrier, kGroupRigid, 3000, 0, false},
      {"a moving column of water passes over it", kParticleWater, kGroupRigid, 3000, 0, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    World().particles.Clear();
    Call("physics_particle_group_begin",
         {Num(row.column_flags), Num(row.column_group_flags), Num(300), Num(100), Num(0),
          Num(row.column_speed), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(2), Num(40)});
    const int32_t column = int32_t(Particles("physics_particle_group_end"));
    ASSERT_GE(Particles("physics_particle_group_count", {Num(column)}), 10);
    // The particle starts 100 pixels before the column (or past a moving one).
    const double start = row.column_speed > 0 ? 400 : 200;
    const double slant = row.particle_speed == 2400 ? 900 : 0;
    const int32_t particle =
        int32_t(Particles("physics_particle_create", {Num(0), Num(start), Num(97), Num(row.particle_speed),
                                                      Num(slant), Num(0), Num(1), Num(0)}));
    for (int32_t i = 0; i < 5; ++i) Frame();
    const double x = System().At(particle).position.x / kScale;
    const double column_x = Particles("physics_particle_group_get_centre_x", {Num(column)});
    const bool past = row.column_speed > 0 ? x < column_x : x > column_x;
    EXPECT_EQ(past, row.crosses) << "particle at " << x << ", column at " << column_x;
    if (row.column_speed > 0 && !row.crosses) {
      EXPECT_GT(x, start + 100) << "carried along";
    }
  }
}

// A deep pile in a box of wall particles under gravity: water packs down under its weight, static
// pressure holds the pile nearer its height. Both piles rise and fall as they settle, so the height
// of each is its top's mean over the frames after the first fall.
TEST_F(PhysicsParticleTest, StaticPressureHoldsAPileUpWhereWaterPacksDown) {
  World().SetGravity(0, 10);
  constexpr int32_t kFall = 120;
  constexpr int32_t kFrames = 300;
  auto height = [&](uint32_t p_flags) {
    World().particles.Clear();
    (void)BoxGroup(kParticleWall, 0, 200, 300, 60, 3);  // the floor
    (void)BoxGroup(kParticleWall, 0, 145, 150, 3, 150);
    (void)BoxGroup(kParticleWall, 0, 255, 150, 3, 150);
    const int32_t pile = int32_t(BoxGroup(p_flags, 0, 200, 200, 45, 90));
    double sum = 0;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      Frame();
      if (frame < kFall) continue;
      const ParticleGroup& group = *System().FindGroup(pile);
      float top = 1e9f;
      for (int32_t i = 0; i < group.count; ++i) top = std::min(top, System().At(group.first + i).position.y);
      sum += 300 - top / kScale;
    }
    return sum / (kFrames - kFall);
  };
  const double water = height(kParticleWater);
  const double held = height(kParticleStaticPressure);
  EXPECT_GT(held, water + 10) << "static pressure " << held << " pixels, water " << water;
  EXPECT_LT(held, 190) << "not pushed above its own height";
}

// A pile of water settling in a box of wall particles, one particle thick and 0.75 diameters
// apart, stays inside it: none squeezes between two wall particles.
TEST_F(PhysicsParticleTest, WaterStaysInABoxOfWallParticles) {
  World().SetGravity(0, 10);
  (void)BoxGroup(kParticleWall, 0, 200, 300, 60, 3);  // the floor, then the sides
  (void)BoxGroup(kParticleWall, 0, 145, 160, 3, 140);
  (void)BoxGroup(kParticleWall, 0, 255, 160, 3, 140);
  const int32_t pile = int32_t(BoxGroup(kParticleWater, 0, 200, 230, 45, 60));
  for (int32_t i = 0; i < 120; ++i) Frame();
  const ParticleGroup& group = *System().FindGroup(pile);
  ASSERT_GT(group.count, 100);
  int32_t out = 0;
  for (int32_t i = 0; i < group.count; ++i) {
    const b2Vec2 p = (1 / kScale) * System().At(group.first + i).position;
    if (p.y > 303 || p.x < 142 || p.x > 258) ++out;
  }
  EXPECT_EQ(out, 0) << "of " << group.count << " water particles outside the box";
}

// A particle under a wall particle, touching it, with gravity: it falls away unless one of them is
// reactive and they are of different groups (single particles are in none), which bonds them.
TEST_F(PhysicsParticleTest, ReactiveParticlesBondWithOtherGroupsTheyTouch) {
  World().SetGravity(0, 10);
  struct Case {
    const char* name;
    uint32_t upper, lower;
    bool one_group, hangs;
  };
  const Case cases[] = {
      {"water falls away", kParticleWall, kParticleWater, false, false},
      {"a reactive wall holds it", kParticleWall | kParticleReactive, kParticleWater, false, true},
      {"a reactive one holds on", kParticleWall, kParticleReactive, false, true},
      {"not within one group", kParticleWall | kParticleReactive, kParticleReactive, true, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    World().particles.Clear();
    int32_t upper = 0;
    int32_t lower = 1;
    if (row.one_group) {
      // A column of three, 7.5 pixels apart: the top one becomes the wall.
      const ParticleGroup& group = *System().FindGroup(int32_t(BoxGroup(row.lower, 0, 100, 100, 1, 8)));
      ASSERT_EQ(group.count, 3);
      upper = group.first;
      lower = group.first + 1;
      Call("physics_particle_set_flags", {Num(upper), Num(row.upper)});
    } else {
      Call("physics_particle_create",
           {Num(row.upper), Num(100), Num(92.5), Num(0), Num(0), Num(0), Num(1), Num(0)});
      Call("physics_particle_create",
           {Num(row.lower), Num(100), Num(100), Num(0), Num(0), Num(0), Num(1), Num(0)});
    }
    for (int32_t i = 0; i < 60; ++i) Frame();
    const float drop = (System().At(lower).position.y - System().At(upper).position.y) / kScale;
    if (row.hangs)
      EXPECT_LT(drop, 12) << "pixels below the wall";
    else
      EXPECT_GT(drop, 30) << "pixels below the wall";
  }
}

// Bonds follow the particles when the order changes: deleting particles before them and joining
// their group after another keeps a bonded pair bonded.
TEST_F(PhysicsParticleTest, BondsFollowTheirParticlesThroughDeletionAndJoining) {
  World().SetGravity(0, 10);
  const int32_t before = int32_t(BoxGroup(kParticleWater, 0, 400, 100, 8, 8));
  Call("physics_particle_create",
       {Num(kParticleWall | kParticleReactive), Num(100), Num(92.5), Num(0), Num(0), Num(0), Num(1), Num(0)});
  const int32_t hanging = int32_t(BoxGroup(kParticleWater, 0, 100, 100, 1, 1));
  const int32_t other = int32_t(BoxGroup(kParticleWater, 0, 600, 100, 1, 1));
  Frame();
  // The bond stays when the flag goes (so none is made again below).
  Call("physics_particle_set_flags", {Num(System().FindGroup(before)->count), Num(kParticleWall)});
  Call("physics_particle_group_join", {Num(other), Num(hanging)});
  Call("physics_particle_group_delete", {Num(before)});
  for (int32_t i = 0; i < 60; ++i) Frame();
  const ParticleGroup& joined = *System().FindGroup(other);
  ASSERT_EQ(joined.count, 2);
  int32_t wall = -1;
  for (int32_t i = 0; i < System().Count(); ++i)
    if (System().At(i).flags & kParticleWall) wall = i;
  ASSERT_GE(wall, 0);
  const b2Vec2 held = System().At(joined.first + 1).position;  // the hanging one came after the other's
  EXPECT_NEAR(held.x / kScale, 100, 1);
  EXPECT_LT(held.y / kScale - 92.5, 12) << "still hangs from the wall";
  EXPECT_GT(System().At(joined.first).position.y / kScale, 130) << "the other group's particle falls";
}

TEST_F(PhysicsParticleTest, AZombieGoesAtTheNextStepAndTheIndicesAfterItMoveDown) {
  for (int32_t i = 0; i < 3; ++i)
    Call("physics_particle_create",
         {Num(0), Num(100 + 50 * i), Num(100), Num(0), Num(0), Num(0), Num(1), Num(i + 1)});
  Call("physics_particle_set_flags", {Num(1), Num(kParticleZombie)});
  EXPECT_EQ(Particles("physics_particle_count"), 3) << "not before the step";
  Frame();
  EXPECT_EQ(Particles("physics_particle_count"), 2);
  EXPECT_EQ(System().At(1).category, 3);
}

TEST_F(PhysicsParticleTest, DataIsWrittenInFieldOrderAndTheBufferPositionComesBack) {
  const int32_t buffer = data::CreateBuffer(64, 1, 1);
  data::IBuffer& bytes = *data::FindBufferByIndex(buffer);
  EXPECT_EQ(Particles("physics_particle_create",
                      {Num(4), Num(10), Num(20), Num(0), Num(0), Num(0x332211), Num(1), Num(7)}),
            0);
  // Out of range: nothing written, the position kept.
  (void)bytes.Seek(0, 3);
  EXPECT_EQ(Particles("physics_particle_get_data_particle", {Num(1), Num(buffer), Num(31)}), -1);
  EXPECT_EQ(bytes.Position(), 3);
  script::RValue peeked;
  bytes.Peek(3, 1, &peeked);  // a u8
  EXPECT_EQ(script::RValueToReal(peeked), 0);
  (void)bytes.Seek(0, 0);
  EXPECT_EQ(Particles("physics_particle_get_data", {Num(buffer), Num(31)}), -1) << "even when it wrote";
  EXPECT_EQ(bytes.Position(), 0);
  EXPECT_EQ(bytes.ReadU32(), 4u);           // flags
  EXPECT_NEAR(bytes.ReadF32(), 10, 1e-4);   // x
  EXPECT_NEAR(bytes.ReadF32(), 20, 1e-4);   // y
  EXPECT_EQ(bytes.ReadF32(), 0);            // velocity x
  EXPECT_EQ(bytes.ReadF32(), 0);            // velocity y
  EXPECT_EQ(bytes.ReadU32(), 0xFF112233u);  // alpha, red, green, blue
  EXPECT_EQ(bytes.ReadS32(), 7);            // category
  EXPECT_EQ(Raised([&] { Call("physics_particle_get_data", {Num(999), Num(1)}); }), "Illegal Buffer Index");
  data::FreeBufferByIndex(buffer);
}

TEST_F(PhysicsParticleTest, ParticlesFallOntoAFixtureAndWallParticlesStay) {
  World().SetGravity(0, 10);
  (void)Box(1, 100, 200, 100, 10, 0);  // a floor with its top at y 190 pixels
  Call("physics_particle_create",
       {Num(0), Num(100), Num(100), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)});
  Call("physics_particle_create",
       {Num(4), Num(300), Num(100), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)});
  for (int32_t i = 0; i < 180; ++i) Frame();
  const Particle& water = System().At(0);
  EXPECT_NEAR(water.position.y / kScale, 185, 2) << "resting a radius above the floor";
  EXPECT_NEAR(water.velocity.y, 0, 0.1);
  EXPECT_EQ(System().At(1).position.y / kScale, 100) << "a wall particle never moves";
}

TEST_F(PhysicsParticleTest, CrowdedParticlesPushApartAndARigidGroupKeepsItsShape) {
  // Nine particles within two pixels of each other: far more crowded than their rest.
  for (int32_t i = 0; i < 9; ++i)
    Call("physics_particle_create",
         {Num(0), Num(100 + i % 3), Num(100 + i / 3), Num(0), Num(0), Num(0), Num(1), Num(0)});
  for (int32_t i = 0; i < 30; ++i) Frame();
  float spread = 0;
  for (int32_t i = 1; i < 9; ++i)
    spread = std::max(spread, b2Distance(System().At(0).position, System().At(i).position));
  EXPECT_GT(spread, 0.5f) << "metres, from 0.3";
  const double rigid = BoxGroup(0, kGroupRigid, 400, 100, 20, 10);
  const ParticleGroup& group = *System().FindGroup(int32_t(rigid));
  const float across =
      b2Distance(System().At(group.first).position, System().At(group.first + group.count - 1).position);
  for (int32_t i = 0; i < 9; ++i) World().particles.DeleteParticle(i);  // the indices after them move down
  for (int32_t i = 0; i < 30; ++i) Frame();
  const ParticleGroup& moved = *System().FindGroup(int32_t(rigid));
  EXPECT_EQ(moved.first, 0);
  EXPECT_NEAR(
      b2Distance(System().At(moved.first).position, System().At(moved.first + moved.count - 1).position),
      across, 1e-3);
}

TEST_F(PhysicsParticleTest, RegionsCategoriesAndFlagsSelectTheirParticles) {
  for (int32_t i = 0; i < 5; ++i)
    Call("physics_particle_create",
         {Num(0), Num(100 + 30 * i), Num(100), Num(0), Num(0), Num(0), Num(1), Num(i % 2 + 1)});
  Call("physics_particle_set_category_flags", {Num(2), Num(kParticleWall)});
  EXPECT_EQ(System().At(1).flags, kParticleWall);
  EXPECT_EQ(System().At(0).flags, 0u);
  Call("physics_particle_set_category_flags", {Num(0), Num(kParticleViscous)});
  EXPECT_EQ(System().At(0).flags, kParticleViscous) << "category 0 is every particle";
  Call("physics_particle_delete_region_circle", {Num(130), Num(100), Num(35)});
  Frame();
  EXPECT_EQ(System().Count(), 2) << "the three within 35 pixels of the second went";
  EXPECT_EQ(Raised([&] { Call("physics_particle_delete_region_poly", {Num(42)}); }),
            "Data structure with index does not exist.");
}

TEST_F(PhysicsParticleTest, ParticleRowsNameThemselvesWithoutAWorldAndRefuseBadNumbers) {
  const double nan = std::nan("");
  EXPECT_EQ(Particles("physics_particle_create",
                      {Num(0), Num(nan), Num(1e30), Num(0), Num(0), Num(0), Num(1), Num(0)}),
            -1);
  Call("physics_particle_group_begin",
       {Num(0), Num(0), Num(nan), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)});
  Call("physics_particle_group_circle", {Num(1e30)});
  EXPECT_EQ(Particles("physics_particle_group_end"), -1) << "no shape was taken";
  Call("physics_particle_group_circle", {Num(1e7)});  // a million metres: 10^12 grid points
  const double huge = Particles("physics_particle_group_end");
  ASSERT_GE(huge, 0);
  EXPECT_EQ(Particles("physics_particle_group_count", {Num(huge)}), 0) << "left empty, not filled";
  Call("physics_particle_set_radius", {Num(0)});
  EXPECT_NEAR(Particles("physics_particle_get_radius"), 5, 1e-4);
  m_room.physics.reset();
  EXPECT_EQ(Raised([&] { Call("physics_particle_count"); }),
            "physics_particle_count() The current room does not have a physics world representation");
}

}  // namespace
}  // namespace physics
