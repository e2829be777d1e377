#pragma once
// World tests with sprites and the spatial index: a sprite table filled in code and clean
// collision settings for every test (the index is the fresh world's).

#include <memory>

#include "runner/sprite/Sprite.h"
#include "runner/world/Spatial_Index.h"
#include "tests/world/World_Fixture.h"

namespace world::testing_support {

class CollisionTest : public WorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct SpriteShape {
    int32_t width = 16;
    int32_t height = 16;
    int32_t x_origin = 0;
    int32_t y_origin = 0;
    sprite::CollisionKind kind = sprite::CollisionKind::BoundingBox;
    int32_t frames = 1;
    // The mask box; the whole frame when left at -1.
    float left = -1, top = -1, right = -1, bottom = -1;
  };

  // Adds a sprite and returns its index; precise sprites get clear run-time masks.
  int32_t AddSprite(const SpriteShape& p_shape);

  // Sets the frame pixels of the rectangle (x0, y0)-(x1, y1), inclusive, in every frame.
  static void FillMask(int32_t p_sprite, int32_t p_x0, int32_t p_y0, int32_t p_x1, int32_t p_y1);

  static void SetInclusive(bool p_on) { sprite::GetCollisionSettings().inclusive_bounds = p_on; }
};

}  // namespace world::testing_support
