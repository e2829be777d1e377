// Particle systems drawn by their layer elements and by part_system_drawit, read back on
// llvmpipe: a burst of squares, the draw order, the tints and alphas, additive blending, the
// truncated centres, global space, sprites, and one batch for a system of one shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/layer/Particle_State.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"
#include "tests/support/Skeleton_Sprite_Fixture.h"

namespace layer {
namespace {

using render_test::kNothing;
using sprite_test::kClear;
using sprite_test::kGreen;
using sprite_test::kRed;
using sprite_test::kYellow;

constexpr uint32_t kBlack = 0xFF000000;
// A square shape at this size covers 8 x 8 pixels around its centre.
constexpr float kEighth = 0.125f;

class ParticleDrawTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    m_particle_owner.emplace();
    InstallRoomParticles();
    world::RandomSetSeed(7);
  }
  void TearDown() override {
    RemoveRoomParticles();
    m_particle_owner.reset();  // while the renderer its shape textures live on exists
    RenderTest::TearDown();
  }
  // A system on a new layer at depth 0, with one emitter, and a square type of 8 x 8 pixels.
  struct Scene {
    int32_t system, emitter, type;
  };
  Scene MakeScene(uint32_t p_colour = 0xFFFFFF) {
    Scene scene;
    scene.system = ParticleSystemCreate(Layer(0)->id, true);
    scene.emitter = ParticleEmitterCreate(scene.system);
    scene.type = ParticleTypeCreate();
    ParticleTypeSetShape(scene.type, int32_t(ParticleShape::kSquare));
    ParticleTypeSetSize(scene.type, ParticleAxes::kBoth, {kEighth, kEighth, 0, 0});
    const int32_t colour = int32_t(p_colour);
    ParticleTypeSetColours(scene.type, ParticleColourMode::kOne, &colour, 1);
    return scene;
  }
  void Spawn(const Scene& p_scene, float p_x, float p_y, uint32_t p_colour) {
    ParticleSpawnAt(p_scene.system, p_scene.emitter, p_x, p_y, p_scene.type, 1, true, p_colour);
  }
  static int Channel(uint32_t p_pixel, int p_shift) { return int((p_pixel >> p_shift) & 0xFF); }
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(ParticleDrawTest, ParticleDraw_OneBurstOfSquaresIsDrawnAtItsPlace) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene(kRed & 0xFFFFFF);
  ParticleEmitterSetRegion(scene.system, scene.emitter, 16, 16, 12, 12, int32_t(RegionShape::kRectangle), 0);
  ParticleEmitterBurst(scene.system, scene.emitter, scene.type, 4);
  ASSERT_EQ(ParticleSystemCountParticles(scene.system), 4);
  ParticleSystemSetPosition(scene.system, 24, 4);  // added when drawing
  Frame();
  for (const auto& [x, y] : {std::pair{36, 12}, {43, 19}, {40, 16}})
    EXPECT_EQ(Pixel(x, y), kRed) << x << "," << y;
  for (const auto& [x, y] : {std::pair{35, 16}, {44, 16}, {40, 11}, {40, 20}, {16, 12}})
    EXPECT_EQ(Pixel(x, y), kNothing) << x << "," << y;
}

TEST_F(ParticleDrawTest, ParticleDraw_OldToNewPutsTheNewestOnTopAndNewToOldUnderneath) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene();
  Spawn(scene, 10, 10, kRed & 0xFFFFFF);
  Spawn(scene, 10, 10, kGreen & 0xFFFFFF);
  Frame();
  EXPECT_EQ(Pixel(10, 10), kGreen);
  ParticleSystemSetDrawOrder(scene.system, false);
  Frame();
  EXPECT_EQ(Pixel(10, 10), kRed);
}

TEST_F(ParticleDrawTest, ParticleDraw_TintsMultiplyAndAlphasMultiply) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene();
  Spawn(scene, 10, 10, 0xFFFFFF);
  ParticleSystemSetColour(scene.system, kRed & 0xFFFFFF, 1);
  f.r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
  ParticleSystemDraw(scene.system, kGreen & 0xFFFFFF, 1);
  f.r.graphics->FlushBatch();
  EXPECT_EQ(Pixel(10, 10), kBlack) << "red times green";

  ParticleSystemSetColour(scene.system, 0xFFFFFF, 0.5f);
  ParticleTypeSetAlpha1(scene.type, 0.5f);
  ParticleSystemUpdate(scene.system);  // the particle takes its type's alpha
  Frame();
  // A quarter of white over the cleared window.
  const uint32_t pixel = Pixel(10, 10);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(pixel, shift), 0.25 * 255, 2);
}

TEST_F(ParticleDrawTest, ParticleDraw_AdditiveTypesSwitchTheBlendAndPutItBack) {
  ASSERT_TRUE(f.r.Ready());
  graphics::RenderStateManager& states = f.r.graphics->render_states;
  const Scene scene = MakeScene();
  const int32_t glow = ParticleTypeCreate();
  ParticleTypeSetShape(glow, int32_t(ParticleShape::kSquare));
  ParticleTypeSetSize(glow, ParticleAxes::kBoth, {kEighth, kEighth, 0, 0});
  ParticleTypeSetAdditive(glow, true);
  ParticleTypeSetAlpha1(glow, 0.25f);
  for (int i = 0; i < 2; ++i) ParticleSpawnAt(scene.system, scene.emitter, 30, 10, glow, 1, true, 0x0000FF);
  ParticleSystemUpdate(scene.system);
  const uint32_t destination = states.GetRenderState(graphics::kRsDestBlend);
  Frame();
  EXPECT_EQ(states.GetRenderState(graphics::kRsDestBlend), destination);
  // Two quarters of red added: the red channel is their sum, the others stay empty.
  const uint32_t pixel = Pixel(30, 10);
  EXPECT_NEAR(Channel(pixel, 0), 2 * 0.25 * 255, 3);
  EXPECT_EQ(Channel(pixel, 8), 0);
}

TEST_F(ParticleDrawTest, ParticleDraw_ShapeCentresAreCutToWholePixels) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene(kRed & 0xFFFFFF);
  Spawn(scene, 10.7f, 8.9f, kRed & 0xFFFFFF);
  Frame();
  EXPECT_EQ(Pixel(6, 4), kRed);
  EXPECT_EQ(Pixel(13, 11), kRed);
  EXPECT_EQ(Pixel(14, 8), kNothing);
  EXPECT_EQ(Pixel(10, 12), kNothing);
}

TEST_F(ParticleDrawTest, ParticleDraw_GlobalSpaceParticlesStayWhereTheySpawned) {
  ASSERT_TRUE(f.r.Ready());
  const Scene local = MakeScene(kRed & 0xFFFFFF);
  const Scene global = MakeScene(kGreen & 0xFFFFFF);
  ParticleSystemSetGlobalSpace(global.system, true);
  for (const Scene* scene : {&local, &global}) {
    ParticleSystemSetPosition(scene->system, 10, 8);
    ParticleEmitterSetRegion(scene->system, scene->emitter, 0, 0, 0, 0, 0, 0);
    ParticleEmitterBurst(scene->system, scene->emitter, scene->type, 1);
    ParticleSystemSetPosition(scene->system, 40, 8);
  }
  Frame();
  EXPECT_EQ(Pixel(10, 8), kGreen) << "spawned where the system was";
  EXPECT_EQ(Pixel(40, 8), kRed) << "drawn where the system is";
}

TEST_F(ParticleDrawTest, ParticleDraw_DrawItTurnsAboutThePosition) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene(kRed & 0xFFFFFF);
  ParticleSystemSetPosition(scene.system, 30, 16);
  Spawn(scene, 10, 0, kRed & 0xFFFFFF);
  ParticleSystemSetAngle(scene.system, 90);
  const graphics::Matrix44 world = f.r.graphics->targets.GetMatrix(graphics::kMatrixWorld);
  f.r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
  ParticleSystemDrawIt(scene.system);
  f.r.graphics->FlushBatch();
  // (40, 16) turned a quarter counter-clockwise about (30, 16) on a y-down screen: (30, 6).
  EXPECT_EQ(Pixel(30, 6), kRed);
  EXPECT_EQ(Pixel(40, 16), kClear);
  EXPECT_EQ(f.r.graphics->targets.GetMatrix(graphics::kMatrixWorld), world) << "put back";
}

TEST_F(ParticleDrawTest, ParticleDraw_SpritesDrawAtTheirImage) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene();
  ParticleTypeSetSprite(scene.type, f.Sprite(2, 2).index, false, false, false);
  ParticleTypeSetSize(scene.type, ParticleAxes::kBoth, {1, 1, 0, 0});
  Spawn(scene, 20, 20, 0xFFFFFF);
  Frame();
  EXPECT_EQ(Pixel(18, 18), kYellow);
  EXPECT_EQ(Pixel(21, 21), kYellow);
  EXPECT_EQ(Pixel(22, 20), kNothing);
}

// A skeleton whose 20-pixel arm shows the yellow frame and lies along its bone, which its one
// animation (2 seconds) holds at 0 degrees for the first second and at 90 for the second.
constexpr const char* kArmAtlas = "page.png\nsize: 4, 4\nbar\n  bounds: 0, 0, 4, 4\n";
constexpr const char* kTurningArm = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 20 } ],
  "slots": [ { "name": "arm", "bone": "arm", "attachment": "bar" } ],
  "skins": [ { "name": "default", "attachments": { "arm": { "bar": { "x": 10, "width": 20, "height": 4 } } } } ],
  "animations": { "turn": { "bones": { "arm": { "rotate": [ { "time": 0, "value": 0, "curve": "stepped" },
    { "time": 1, "value": 90 }, { "time": 2, "value": 90 } ] } } } }})";

// A particle's image counts seconds of a skeleton sprite's animation, whatever the sprite's own
// speed (here 30 frames a second, the game's 60).
TEST_F(ParticleDrawTest, ParticleDraw_SkeletonsArePosedAtTheImagesSeconds) {
  ASSERT_TRUE(f.r.Ready());
  auto arm = std::make_unique<sprite::CSprite>();
  arm->kind = sprite::SpriteKind::Skeleton;
  arm->frames = {&f.entries[0]};
  arm->frame_count = sprite::kSkeletonFrameCount;
  arm->playback_speed = 30;
  arm->skeleton = skeleton_fixture::LoadSpriteData(kTurningArm, kArmAtlas, {4, 4}, arm.get());
  const int32_t index = sprite::SpriteAdd(std::move(arm), "s_arm");
  (void)host::GetFrameClock().SetFPS(60);
  const struct {
    float image;  // seconds
    bool turned;  // the arm stands up rather than lying to the right
  } cases[] = {{0.75f, false}, {1.5f, true}};
  for (const auto& c : cases) {
    const Scene scene = MakeScene();
    ParticleTypeSetSprite(scene.type, index, false, false, false);
    ParticleTypeSetSize(scene.type, ParticleAxes::kBoth, {1, 1, 0, 0});
    Spawn(scene, 20, 24, 0xFFFFFF);
    ParticleSystemGet(scene.system)->emitters[size_t(scene.emitter)]->particles[0].image = c.image;
    Frame();
    EXPECT_EQ(Pixel(30, 24) == kYellow, !c.turned) << c.image;
    EXPECT_EQ(Pixel(20, 14) == kYellow, c.turned) << c.image;
    ParticleSystemClear(scene.system, false);
  }
  (void)host::GetFrameClock().SetFPS(0);
}

// An embedded image whose name holds a shape's name is drawn in its place, centred on its
// 64 x 64 frame: here the fixture's 4 x 4 quadrants, 32 pixels up and left of the particle.
TEST_F(ParticleDrawTest, ParticleDraw_EmbeddedImagesReplaceTheirShape) {
  ASSERT_TRUE(f.r.Ready());
  std::vector<uint8_t> file(4, 0);
  const auto name = uint32_t(file.size());
  for (const char c : std::string("my_pt_shape_square_v2")) file.push_back(uint8_t(c));
  file.push_back(0);
  if (file.size() % 2 != 0) file.push_back(0);
  const auto entry = uint32_t(file.size());
  file.resize(file.size() + sizeof(graphics::TPageEntry));
  std::memcpy(file.data() + entry, &f.entries[1], sizeof(graphics::TPageEntry));
  std::vector<uint8_t> chunk;
  for (const uint32_t word : {1u, 1u, name, entry})
    for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(word >> (8 * i)));
  std::string error;
  ASSERT_TRUE(f.r.graphics->embedded_images.Load(chunk, file, &error)) << error;
  ParticleShapesBindImages();
  EXPECT_NE(Particles::State().shapes.replacements[size_t(ParticleShape::kSquare)], nullptr);
  EXPECT_EQ(Particles::State().shapes.replacements[size_t(ParticleShape::kStar)], nullptr);
  const Scene scene = MakeScene();
  ParticleTypeSetSize(scene.type, ParticleAxes::kBoth, {1, 1, 0, 0});
  Spawn(scene, 40, 40, 0xFFFFFF);
  Frame();
  EXPECT_EQ(Pixel(8, 8), sprite_test::kRed);
  EXPECT_EQ(Pixel(11, 9), sprite_test::kGreen);
  EXPECT_EQ(Pixel(11, 11), sprite_test::kWhite);
  EXPECT_EQ(Pixel(12, 8), kNothing);
  f.r.graphics->embedded_images.Clear();
}

TEST_F(ParticleDrawTest, ParticleDraw_ASystemOfOneShapeIsOneBatch) {
  ASSERT_TRUE(f.r.Ready());
  const Scene scene = MakeScene();
  ParticleEmitterSetRegion(scene.system, scene.emitter, 0, 64, 0, 32, 0, 0);
  ParticleEmitterBurst(scene.system, scene.emitter, scene.type, 2000);
  graphics::Graphics& graphics = *f.r.graphics;
  graphics.FlushBatch();
  const uint64_t before = graphics.batch.Statistics().batches;
  ParticleSystemDraw(scene.system, 0xFFFFFF, 1);
  graphics.FlushBatch();
  EXPECT_EQ(graphics.batch.Statistics().batches - before, 1u);
  // Alternating blends cost a batch at each change.
  const Scene mixed = MakeScene();
  const int32_t glow = ParticleTypeCreate();
  *ParticleTypeGet(glow) = *ParticleTypeGet(mixed.type);  // the same texture, added
  ParticleTypeSetAdditive(glow, true);
  for (int i = 0; i < 4; ++i) {
    ParticleSpawnAt(mixed.system, mixed.emitter, 5, 5, mixed.type, 1, false, 0);
    ParticleSpawnAt(mixed.system, mixed.emitter, 5, 5, glow, 1, false, 0);
  }
  const uint64_t mixed_before = graphics.batch.Statistics().batches;
  ParticleSystemDraw(mixed.system, 0xFFFFFF, 1);
  graphics.FlushBatch();
  EXPECT_EQ(graphics.batch.Statistics().batches - mixed_before, 8u);
}

}  // namespace
}  // namespace layer
