// The collision fixture: the sprite table and collision settings cleared around each test, and
// sprites with their masks made in code.
#include "tests/world/Collision_Fixture.h"

namespace world::testing_support {

void CollisionTest::SetUp() {
  WorldTest::SetUp();
  sprite::Sprite_Init();
  sprite::GetCollisionSettings() = {};
}

void CollisionTest::TearDown() {
  // The world is torn down first, while the sprites its instances refer to are still in the table.
  WorldTest::TearDown();
  sprite::Sprites_Free();
  sprite::GetCollisionSettings() = {};
}

int32_t CollisionTest::AddSprite(const SpriteShape& p_shape) {
  auto sprite = std::make_unique<sprite::CSprite>();
  sprite->width = p_shape.width;
  sprite->height = p_shape.height;
  sprite->x_origin = p_shape.x_origin;
  sprite->y_origin = p_shape.y_origin;
  sprite->collision_kind = p_shape.kind;
  sprite->frame_count = p_shape.frames;
  // A negative edge stands for the frame's own: width 16 gives left 0 and right 15, the last
  // pixel, as edges are inclusive.
  sprite->bbox_left = p_shape.left < 0 ? 0 : p_shape.left;
  sprite->bbox_top = p_shape.top < 0 ? 0 : p_shape.top;
  sprite->bbox_right = p_shape.right < 0 ? float(p_shape.width - 1) : p_shape.right;
  sprite->bbox_bottom = p_shape.bottom < 0 ? float(p_shape.height - 1) : p_shape.bottom;
  // Masks are allocated only once the size and frame count are set.
  if (p_shape.kind == sprite::CollisionKind::Precise) sprite->AllocateRuntimeMasks();
  return sprite::SpriteAdd(std::move(sprite), "spr_test");
}

void CollisionTest::FillMask(int32_t p_sprite, int32_t p_x0, int32_t p_y0, int32_t p_x1, int32_t p_y1) {
  // The index must come from AddSprite with a Precise shape, as the sprite is used unchecked and
  // its masks must exist.
  sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_sprite);
  for (int32_t frame = 0; frame < sprite->frame_count; ++frame)
    for (int32_t y = p_y0; y <= p_y1; ++y)
      for (int32_t x = p_x0; x <= p_x1; ++x) sprite->SetMaskPixel(frame, x, y, true);
}

}  // namespace world::testing_support
