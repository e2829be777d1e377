// Particle types: defaults, the setters' rules, clearing and the slots of the table.
#include <gtest/gtest.h>

#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// Particle type and particle system references are live while their index lies inside the
// table's slots (handle_parse and the handle texts of JSON ask).
TEST_F(ParticleTest, ParticleHandleChecksAcceptOnlyIndicesOfTheSlots) {
  const int32_t type = ParticleTypeCreate();
  const int32_t system = ParticleSystemCreate(-1, true);
  // Each kind of reference is tried with a live index, one past the slots and a negative one.
  const struct {
    uint32_t tag;
    int32_t index;
    bool live;
  } cases[] = {{kRefTagParticleType, type, true},
               {kRefTagParticleType, ParticleTypeCount(), false},
               {kRefTagParticleType, -1, false},
               {kRefTagParticleSystem, system, true},
               {kRefTagParticleSystem, ParticleSystemSlotCount() + 10, false},
               {kRefTagParticleSystem, -1, false}};
  // The printed tag and index identify the failing row.
  for (const auto& test : cases)
    EXPECT_EQ(script::IsHandleValid(test.tag, test.index), test.live) << test.tag << " " << test.index;
}

TEST_F(ParticleTest, ParticleType_NewTypeIsAWhitePixelLivingOneHundredStepsThatDoesNotMove) {
  const CParticleType& type = *ParticleTypeGet(ParticleTypeCreate());
  EXPECT_EQ(type.shape, int32_t(ParticleShape::kPixel));
  // -1 means no sprite, so the particle is drawn with its shape.
  EXPECT_EQ(type.sprite, -1);
  EXPECT_EQ(type.colour_mode, ParticleColourMode::kOne);
  EXPECT_EQ(type.colours[0], 0xFFFFFF);
  EXPECT_EQ(type.life_min, 100);
  // Equal bounds: every particle of a new type lives exactly 100 steps, which other tests use as
  // their default life.
  EXPECT_EQ(type.life_max, 100);
  EXPECT_EQ(type.speed_max, 0);
  EXPECT_EQ(type.gravity_amount, 0);
  // Points down, but has no effect while the amount is 0.
  EXPECT_EQ(type.gravity_direction, 270);
  EXPECT_EQ(type.size_x_min, 1);
  EXPECT_EQ(type.size_y_max, 1);
  EXPECT_FALSE(type.additive);
}

TEST_F(ParticleTest, ParticleType_ShapeDropsTheSpriteAndSpriteKeepsTheFrame) {
  const int32_t type = ParticleTypeCreate();
  // Set before the sprite, so the check below shows that choosing a sprite leaves the frame alone.
  ParticleTypeSetFrame(type, 3);
  ParticleTypeSetSprite(type, 7, false, true, true);
  EXPECT_EQ(ParticleTypeGet(type)->sprite, 7);
  EXPECT_EQ(ParticleTypeGet(type)->frame, 3);
  EXPECT_FALSE(ParticleTypeGet(type)->animate);
  EXPECT_TRUE(ParticleTypeGet(type)->stretch);
  // A type draws either a sprite or a shape, so choosing a shape must drop the sprite; otherwise
  // it would still refer to sprite 7.
  ParticleTypeSetShape(type, int32_t(ParticleShape::kStar));
  EXPECT_EQ(ParticleTypeGet(type)->sprite, -1);
  EXPECT_EQ(ParticleTypeGet(type)->shape, int32_t(ParticleShape::kStar));
}

TEST_F(ParticleTest, ParticleType_AlphaSettersFillThreeStages) {
  const int32_t type = ParticleTypeCreate();
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*set)(int32_t);
    std::array<float, 3> expected;
  };
  // One alpha fills all stages. Two alphas put their mean in the middle: (1 + 0) / 2 = 0.5. Three
  // are stored as given.
  const Case cases[] = {
      {[](int32_t p_type) { ParticleTypeSetAlpha1(p_type, 0.4f); }, {0.4f, 0.4f, 0.4f}},
      {[](int32_t p_type) { ParticleTypeSetAlpha2(p_type, 1, 0); }, {1, 0.5f, 0}},
      {[](int32_t p_type) { ParticleTypeSetAlpha3(p_type, 0.1f, 0.9f, 0.2f); }, {0.1f, 0.9f, 0.2f}},
  };
  // All rows use the same type, so a setter that left a stage unwritten would show the value of
  // the row before.
  for (const Case& c : cases) {
    c.set(type);
    EXPECT_EQ(ParticleTypeGet(type)->alphas, c.expected);
  }
}

TEST_F(ParticleTest, ParticleType_SizeSettersWriteOnlyTheirAxes) {
  const int32_t type = ParticleTypeCreate();
  ParticleTypeSetSize(type, ParticleAxes::kX, {0.5f, 2, 0.1f, 0.2f});
  const CParticleType& after_x = *ParticleTypeGet(type);
  EXPECT_EQ(after_x.size_x_min, 0.5f);
  EXPECT_EQ(after_x.size_x_wiggle, 0.2f);
  // The vertical values still hold the defaults of a new type, size 1 and increment 0, since only
  // the horizontal axis was named.
  EXPECT_EQ(after_x.size_y_min, 1);
  EXPECT_EQ(after_x.size_y_increment, 0);
  ParticleTypeSetSize(type, ParticleAxes::kBoth, {3, 4, 0, 0});
  EXPECT_EQ(ParticleTypeGet(type)->size_y_max, 4);
  // Setting both axes also replaces the horizontal maximum of 2 from the first call.
  EXPECT_EQ(ParticleTypeGet(type)->size_x_max, 4);
}

TEST_F(ParticleTest, ParticleType_ClearKeepsAdditiveAndColourWordsFourToSix) {
  const int32_t type = ParticleTypeCreate();
  // Six different values, so that the check after the clear shows which words were reset and which
  // were kept.
  const int32_t words[6] = {1, 2, 3, 4, 5, 6};
  ParticleTypeSetColours(type, ParticleColourMode::kRgb, words, 6);
  ParticleTypeSetAdditive(type, true);
  ParticleTypeSetLife(type, 5, 9);
  ParticleTypeClear(type);
  const CParticleType& cleared = *ParticleTypeGet(type);
  EXPECT_TRUE(cleared.additive);
  // The first three words return to white, while the last three keep 4, 5 and 6.
  EXPECT_EQ(cleared.colours, (std::array<int32_t, 6>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 4, 5, 6}));
  EXPECT_EQ(cleared.colour_mode, ParticleColourMode::kOne);
  EXPECT_EQ(cleared.life_max, 100);
  // A new type in the slot of a destroyed additive one starts without it.
  ParticleTypeDestroy(type);
  EXPECT_EQ(ParticleTypeCreate(), type);
  // Creating a type resets more than clearing one does: the additive flag survives a clear but not
  // the reuse of the slot.
  EXPECT_FALSE(ParticleTypeGet(type)->additive);
}

TEST_F(ParticleTest, ParticleType_TableReusesTheLowestSlotAndGrowsByOne) {
  for (int32_t expected = 0; expected < 3; ++expected) EXPECT_EQ(ParticleTypeCreate(), expected);
  ParticleTypeDestroy(0);
  EXPECT_FALSE(ParticleTypeExists(0));
  // Destroying a type frees its slot without shrinking the table, so the other indices stay valid.
  EXPECT_EQ(ParticleTypeCount(), 3);
  EXPECT_EQ(ParticleTypeCreate(), 0);
  // With no hole left, the table grows by a single slot, index 3.
  EXPECT_EQ(ParticleTypeCreate(), 3);
  EXPECT_EQ(ParticleTypeCount(), 4);
  // Bad indices are ignored by every call.
  ParticleTypeDestroy(-1);
  ParticleTypeDestroy(99);
  ParticleTypeSetLife(99, 1, 1);
  EXPECT_FALSE(ParticleTypeExists(99));
}

TEST_F(ParticleTest, ParticleShapes_ImagesAreWhiteWithSolidCentresAndClearCorners) {
  std::vector<uint32_t> pixels(size_t(kParticleShapeSize) * kParticleShapeSize);
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    // Fills the whole buffer, one 32-bit pixel per element, so it must hold the square of the
    // shape size. Reusing it for the next shape is fine for that reason.
    ParticleShapeImage(shape, pixels.data());
    bool any_visible = false;
    for (uint32_t pixel : pixels) {
      // The colour is white even where the pixel is fully transparent; the shape is carried by the
      // alpha in the top byte alone.
      EXPECT_EQ(pixel & 0xFFFFFF, 0xFFFFFFu) << ParticleShapeName(shape);
      any_visible |= (pixel >> 24) != 0;
    }
    EXPECT_TRUE(any_visible) << ParticleShapeName(shape);
    // Pixel 0 is the corner of the image and must be fully transparent.
    EXPECT_EQ(pixels[0] >> 24, 0u) << ParticleShapeName(shape) << " corner";
  }
  ParticleShapeImage(int32_t(ParticleShape::kDisk), pixels.data());
  // Row 32, column 32 of the image, where the disk must be fully opaque.
  EXPECT_EQ(pixels[32 * kParticleShapeSize + 32] >> 24, 255u);
}

}  // namespace
}  // namespace layer
