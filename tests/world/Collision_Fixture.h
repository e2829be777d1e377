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
  void SetUp() override {
    WorldTest::SetUp();
    sprite::Sprite_Init();
    sprite::GetCollisionSettings() = {};
  }
  void TearDown() override {
    WorldTest::TearDown();
    sprite::Sprites_Free();
    sprite::GetCollisionSettings() = {};
  }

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
  int32_t AddSprite(const SpriteShape& p_shape) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = p_shape.width;
    sprite->height = p_shape.height;
    sprite->x_origin = p_shape.x_origin;
    sprite->y_origin = p_shape.y_origin;
    sprite->collision_kind = p_shape.kind;
    sprite->frame_count = p_shape.frames;
    sprite->bbox_left = p_shape.left < 0 ? 0 : p_shape.left;
    sprite->bbox_top = p_shape.top < 0 ? 0 : p_shape.top;
    sprite->bbox_right = p_shape.right < 0 ? float(p_shape.width - 1) : p_shape.right;
    sprite->bbox_bottom = p_shape.bottom < 0 ? float(p_shape.height - 1) : p_shape.bottom;
    if (p_shape.kind == sprite::CollisionKind::Precise) sprite->AllocateRuntimeMasks();
    return sprite::SpriteAdd(std::move(sprite), "spr_test");
  }

  // Sets the frame pixels of the rectangle (x0, y0)-(x1, y1), inclusive, in every frame.
  static void FillMask(int32_t p_sprite, int32_t p_x0, int32_t p_y0, int32_t p_x1, int32_t p_y1) {
    sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_sprite);
    for (int32_t frame = 0; frame < sprite->frame_count; ++frame)
      for (int32_t y = p_y0; y <= p_y1; ++y)
        for (int32_t x = p_x0; x <= p_x1; ++x) sprite->SetMaskPixel(frame, x, y, true);
  }

  static void SetInclusive(bool p_on) { sprite::GetCollisionSettings().inclusive_bounds = p_on; }
};

}  // namespace world::testing_support
