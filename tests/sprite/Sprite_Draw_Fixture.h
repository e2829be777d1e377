#pragma once
// A renderer for sprite pixel tests and sprites on one 8 x 4 page: frame 0 is solid yellow,
// frame 1 has four 2 x 2 quadrants, red top-left, green top-right, blue bottom-left, white
// bottom-right. Sprites are 4 x 4 and made here (not from a file).

#include <memory>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"

namespace sprite_test {

inline constexpr uint32_t kClear = 0xFF202020;
inline constexpr uint32_t kYellow = 0xFF00FFFF;
inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;

// The tag of sprite references.
inline constexpr uint32_t kSpriteTag = 0x1000001;

struct DrawFixture {
  DrawFixture() {
    if (!r.Ready()) return;
    r.graphics->render_states.SetStagePreset(false);
    EXPECT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
    std::vector<uint32_t> texels(8 * 4, kYellow);
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 8; ++x)
        texels[size_t(y * 8 + x)] = y < 2 ? (x < 6 ? kRed : kGreen) : (x < 6 ? kBlue : kWhite);
    page = r.graphics->texture_pages.CreateFromPixels(8, 4, texels.data(), texels.size() * 4,
                                                      graphics::kFormatRgba8);
    for (int frame = 0; frame < 2; ++frame)
      entries[frame] = {int16_t(4 * frame), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
  }
  ~DrawFixture() { sprite::Sprites_Free(); }

  // A 4 x 4 sprite of both frames (or of p_frames entries), origin as given, in the table.
  sprite::CSprite& Sprite(int32_t p_x_origin = 0, int32_t p_y_origin = 0,
                          std::vector<graphics::TPageEntry*> p_frames = {}) {
    auto made = std::make_unique<sprite::CSprite>();
    made->width = made->height = 4;
    made->x_origin = p_x_origin;
    made->y_origin = p_y_origin;
    made->frames = p_frames.empty() ? std::vector<graphics::TPageEntry*>{&entries[0], &entries[1]} : p_frames;
    made->frame_count = int32_t(made->frames.size());
    made->bbox_right = made->bbox_bottom = 3;
    made->ComputeCullRadius();
    sprite::CSprite& result = *made;
    (void)sprite::SpriteAdd(std::move(made), "test");
    return result;
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return r.Pixel(p_x, p_y); }

  gal_test::Renderer r{"sdl"};
  int32_t page = -1;
  graphics::TPageEntry entries[2]{};
};

}  // namespace sprite_test
