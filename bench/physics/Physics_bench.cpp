// Box2D's benchmark scenes stepped through the physics layer (a room's world with an instance a
// body, fixtures bound from templates, the write-back and the contact records of every frame)
// beside the same scene built in raw Box2D 2.4.1 and stepped alone, in the same run: a large
// pyramid, many pyramids, a grid of revolute joints and a tumbler. Then 10,000 particles of our
// particle layer beside 10,000 Box2D circle bodies in the same box: the cost of one of each.
// Every step is 1/60 s with 10 velocity and 10 position iterations, as the layer's default.
//
// The scenes' fixtures share a positive collision group, so that they all collide without
// collision categories (which need Collision events in the game's objects); the layer still
// records and dispatches every contact.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "bench/Bench_World.h"
#include "runner/physics/Physics.h"
#include "runner/physics/Physics_Fixture.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_State.h"

namespace {

constexpr float kScale = 0.1f;  // metres a pixel
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kIterations = 10;
constexpr int32_t kWarmSteps = 60;  // the scenes start moving before they are timed

// A scene as a list of bodies, each a box or a circle, built the same way in both worlds.
struct BodySpec {
  b2BodyType type;
  b2Vec2 position;  // metres
  float angle;
  bool circle;
  b2Vec2 half;  // half extents, or (radius, 0)
  float density;
};
struct JointSpec {
  int32_t a, b;
  b2Vec2 anchor;  // metres
};
struct SceneSpec {
  std::vector<BodySpec> bodies;
  std::vector<JointSpec> joints;
  int32_t spinner = -1;  // a kinematic body turned a little each step
};

void AddGround(SceneSpec& r_scene, float p_width) {
  r_scene.bodies.push_back({b2_staticBody, {0, 1}, 0, false, {p_width, 1}, 0});
}

void AddPyramid(SceneSpec& r_scene, int32_t p_base, b2Vec2 p_at) {
  constexpr float kHalf = 0.5f;
  for (int32_t row = 0; row < p_base; ++row)
    for (int32_t i = 0; i < p_base - row; ++i) {
      const float x = p_at.x + (float(i) - float(p_base - row) * 0.5f) * 2 * kHalf * 1.05f;
      const float y = p_at.y - kHalf - float(row) * 2 * kHalf * 1.01f;
      r_scene.bodies.push_back({b2_dynamicBody, {x, y}, 0, false, {kHalf, kHalf}, 1});
    }
}

SceneSpec LargePyramid() {
  SceneSpec scene;
  AddGround(scene, 100);
  AddPyramid(scene, 64, {0, 0});
  return scene;
}

SceneSpec ManyPyramids() {
  SceneSpec scene;
  AddGround(scene, 200);
  for (int32_t p = 0; p < 25; ++p) AddPyramid(scene, 10, {float(p - 12) * 14, 0});
  return scene;
}

// A 40 x 40 grid of small boxes, each joined to its left and upper neighbours; the top row hangs
// from static bodies.
SceneSpec JointGrid() {
  constexpr int32_t kSide = 40;
  SceneSpec scene;
  for (int32_t row = 0; row < kSide; ++row)
    for (int32_t column = 0; column < kSide; ++column) {
      const b2BodyType type = row == 0 && column % 5 == 0 ? b2_staticBody : b2_dynamicBody;
      scene.bodies.push_back({type, {float(column), float(row) - 60}, 0, false, {0.4f, 0.4f}, 1});
      const int32_t index = row * kSide + column;
      if (column > 0) scene.joints.push_back({index - 1, index, {float(column) - 0.5f, float(row) - 60}});
      if (row > 0) scene.joints.push_back({index - kSide, index, {float(column), float(row) - 60.5f}});
    }
  return scene;
}

// A turning kinematic drum of four walls holding 800 small boxes.
SceneSpec Tumbler() {
  SceneSpec scene;
  scene.spinner = 0;
  scene.bodies.push_back(
      {b2_kinematicBody, {0, -20}, 0, false, {0, 0}, 0});  // the drum's walls are added below
  for (int32_t i = 0; i < 800; ++i)
    scene.bodies.push_back({b2_dynamicBody,
                            {float(i % 20) * 0.6f - 6, -20 - float(i / 20) * 0.6f + 12},
                            0,
                            false,
                            {0.25f, 0.25f},
                            1});
  return scene;
}

// The drum's four walls as boxes about its centre.
void DrumWalls(std::vector<b2PolygonShape>& r_walls) {
  r_walls.resize(4);
  r_walls[0].SetAsBox(0.5f, 15, b2Vec2(15, 0), 0);
  r_walls[1].SetAsBox(0.5f, 15, b2Vec2(-15, 0), 0);
  r_walls[2].SetAsBox(15, 0.5f, b2Vec2(0, 15), 0);
  r_walls[3].SetAsBox(15, 0.5f, b2Vec2(0, -15), 0);
}

// --- Raw Box2D ---------------------------------------------------------------------------------

struct RawScene {
  explicit RawScene(const SceneSpec& p_spec) : world(b2Vec2(0, 10)) {
    for (size_t i = 0; i < p_spec.bodies.size(); ++i) {
      const BodySpec& spec = p_spec.bodies[i];
      b2BodyDef definition;
      definition.type = spec.type;
      definition.position = spec.position;
      definition.angle = spec.angle;
      b2Body* body = world.CreateBody(&definition);
      bodies.push_back(body);
      b2FixtureDef fixture;
      fixture.density = spec.density;
      fixture.friction = 0.2f;
      fixture.filter.groupIndex = 1;
      if (int32_t(i) == p_spec.spinner) {
        std::vector<b2PolygonShape> walls;
        DrumWalls(walls);
        for (const b2PolygonShape& wall : walls) {
          fixture.shape = &wall;
          body->CreateFixture(&fixture);
        }
        body->SetAngularVelocity(0.25f);
        continue;
      }
      b2CircleShape circle;
      b2PolygonShape box;
      if (spec.circle) {
        circle.m_radius = spec.half.x;
        fixture.shape = &circle;
      } else {
        box.SetAsBox(spec.half.x, spec.half.y);
        fixture.shape = &box;
      }
      body->CreateFixture(&fixture);
    }
    for (const JointSpec& spec : p_spec.joints) {
      b2RevoluteJointDef joint;
      joint.Initialize(bodies[size_t(spec.a)], bodies[size_t(spec.b)], spec.anchor);
      world.CreateJoint(&joint);
    }
    for (int32_t i = 0; i < kWarmSteps; ++i) world.Step(kStep, kIterations, kIterations);
  }
  b2World world;
  std::vector<b2Body*> bodies;
};

// --- Through the physics layer -------------------------------------------------------------------

// A world scene with the physics owner and a room world of 10 pixels a metre and gravity (0, 10),
// every body an instance's, its fixture bound from a template.
struct LayerScene : bench::WorldScene {
  explicit LayerScene(const SceneSpec& p_spec) {
    owner.emplace();
    physics::InstallRoomPhysics();
    object = AddBoxObject(1);
    auto made = std::make_unique<physics::PhysicsWorld>(kScale, 60);
    made->SetGravity(0, 10);
    world_ = made.get();
    room.physics = std::move(made);
    std::vector<world::CInstance*> made_instances;
    for (size_t i = 0; i < p_spec.bodies.size(); ++i) {
      const BodySpec& spec = p_spec.bodies[i];
      world::CInstance* instance = Add(object, spec.position.x / kScale, spec.position.y / kScale);
      made_instances.push_back(instance);
      physics::PhysicsFixture& fixture = physics::CreateFixture();
      fixture.density = spec.type == b2_staticBody ? 0.0f : spec.density;  // a static body has none
      fixture.group = 1;
      fixture.kinematic = spec.type == b2_kinematicBody;
      if (int32_t(i) == p_spec.spinner) {
        std::vector<b2PolygonShape> walls;
        DrumWalls(walls);
        for (const b2PolygonShape& wall : walls) {
          physics::SetPolygonShape(fixture);
          for (int32_t v = 0; v < wall.m_count; ++v)
            (void)physics::AddPoint(fixture, wall.m_vertices[v].x, wall.m_vertices[v].y);
          (void)physics::BindFixture(*world_, fixture, *instance, 0, 0, false);
        }
        physics::RecordOf(*instance)->body->SetAngularVelocity(0.25f);
      } else {
        if (spec.circle)
          physics::SetCircleShape(fixture, spec.half.x);
        else
          physics::SetBoxShape(fixture, spec.half.x, spec.half.y);
        (void)physics::BindFixture(*world_, fixture, *instance, 0, 0, false);
      }
      (void)physics::DeleteFixture(fixture.id);
    }
    for (const JointSpec& spec : p_spec.joints) {
      b2RevoluteJointDef joint;
      joint.Initialize(physics::RecordOf(*made_instances[size_t(spec.a)])->body,
                       physics::RecordOf(*made_instances[size_t(spec.b)])->body, spec.anchor);
      (void)physics::RegisterJoint(*world_, joint, physics::kJointRevolute);
    }
    for (int32_t i = 0; i < kWarmSteps; ++i) world_->Update(60, false);
  }
  ~LayerScene() {
    room.physics.reset();
    physics::RemoveRoomPhysics();
    owner.reset();
  }
  std::optional<physics::PhysicsSystem> owner;
  physics::PhysicsWorld* world_ = nullptr;
  int32_t object = -1;
};

template <SceneSpec (*kScene)()>
void BM_Raw(benchmark::State& state) {
  RawScene scene(kScene());
  for (auto _ : state) scene.world.Step(kStep, kIterations, kIterations);
  state.counters["bodies"] = double(scene.world.GetBodyCount());
  state.counters["contacts"] = double(scene.world.GetContactCount());
}

template <SceneSpec (*kScene)()>
void BM_Layer(benchmark::State& state) {
  LayerScene scene(kScene());
  for (auto _ : state) scene.world_->Update(60, false);
  state.counters["bodies"] = double(scene.world_->World().GetBodyCount());
  state.counters["contacts"] = double(scene.world_->World().GetContactCount());
}

// The large pyramid steps a fixed count, as its LÖVE peer does (bench/love/physics.lua).
constexpr int32_t kPyramidSteps = 100;
BENCHMARK(BM_Raw<LargePyramid>)
    ->Name("raw_box2d/large_pyramid")
    ->Iterations(kPyramidSteps)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer<LargePyramid>)
    ->Name("physics_layer/large_pyramid")
    ->Iterations(kPyramidSteps)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw<ManyPyramids>)->Name("raw_box2d/many_pyramids")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer<ManyPyramids>)->Name("physics_layer/many_pyramids")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw<JointGrid>)->Name("raw_box2d/joint_grid")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer<JointGrid>)->Name("physics_layer/joint_grid")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw<Tumbler>)->Name("raw_box2d/tumbler")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layer<Tumbler>)->Name("physics_layer/tumbler")->Unit(benchmark::kMicrosecond);

// --- Particles beside bodies ----------------------------------------------------------------------

constexpr int32_t kCrowd = 10000;
constexpr int32_t kCrowdWarmSteps = 20;  // the crowd settles into a pile first (bodies are slow to)
constexpr float kParticleRadius = 0.1f;  // metres

// A static box 30 metres wide holding the crowd, as particles or as circle bodies of their size.
void Container(b2World& r_world) {
  b2BodyDef definition;
  b2Body* box = r_world.CreateBody(&definition);
  b2PolygonShape wall;
  for (const auto& [half, centre] :
       {std::pair{b2Vec2(15, 0.5f), b2Vec2(0, 0.5f)}, std::pair{b2Vec2(0.5f, 20), b2Vec2(-15, -19)},
        std::pair{b2Vec2(0.5f, 20), b2Vec2(15, -19)}}) {
    wall.SetAsBox(half.x, half.y, centre, 0);
    box->CreateFixture(&wall, 0);
  }
}

void BM_Particles(benchmark::State& state) {
  bench::WorldScene scene;
  physics::PhysicsSystem owner;
  physics::PhysicsWorld world(kScale, 60);
  world.SetGravity(0, 10);
  Container(world.World());
  world.particles.radius = kParticleRadius;
  const float spacing = 2 * kParticleRadius;
  for (int32_t i = 0; i < kCrowd; ++i) {
    physics::Particle particle;
    particle.position = b2Vec2(float(i % 100) * spacing - 10, -float(i / 100) * spacing - 1);
    (void)world.particles.CreateParticle(particle);
  }
  for (int32_t i = 0; i < kCrowdWarmSteps; ++i) world.Update(60, false);
  for (auto _ : state) world.Update(60, false);
  state.SetItemsProcessed(state.iterations() * world.particles.Count());
  state.counters["per_particle_ns"] =
      benchmark::Counter(double(world.particles.Count()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CircleBodies(benchmark::State& state) {
  b2World world(b2Vec2(0, 10));
  world.SetContinuousPhysics(false);  // particles have no time of impact either
  Container(world);
  b2CircleShape circle;
  circle.m_radius = kParticleRadius;
  const float spacing = 2 * kParticleRadius;
  for (int32_t i = 0; i < kCrowd; ++i) {
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position = b2Vec2(float(i % 100) * spacing - 10, -float(i / 100) * spacing - 1);
    world.CreateBody(&definition)->CreateFixture(&circle, 1);
  }
  for (int32_t i = 0; i < kCrowdWarmSteps; ++i) world.Step(kStep, kIterations, kIterations);
  for (auto _ : state) world.Step(kStep, kIterations, kIterations);
  state.SetItemsProcessed(state.iterations() * kCrowd);
  state.counters["per_body_ns"] = benchmark::Counter(
      double(kCrowd), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Particles)->Name("physics_layer/particles_10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircleBodies)->Name("raw_box2d/circle_bodies_10000")->Unit(benchmark::kMillisecond);

}  // namespace
