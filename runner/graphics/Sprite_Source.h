#pragma once
// What graphics reads of the sprites, which sit above it (the form: runner/platform/Service_Slot.h):
// the sprite fonts' sprites and frames, the page of the sprite shown while texture pages load, and
// the sprite an effect's sampler names.
// The runner's start-up installs the sprite module's provider into the graphics owner (which must
// exist) and checks it; without one there are no sprite fonts, no placeholder page and no sprite
// that a sampler names.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"

namespace graphics {

// What a sprite font reads of its sprite.
struct SpriteFontSprite {
  const char* name = nullptr;
  int32_t frame_count = 0;
  int32_t width = 0, height = 0;
  int32_t x_origin = 0, y_origin = 0;
};

class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  // False when no sprite sits at the index.
  [[nodiscard]] virtual bool Find(int32_t p_sprite, SpriteFontSprite* out_sprite) = 0;  // false
  // The frame's drawn columns [left, right] in sprite pixels. Left as they come.
  virtual void FrameExtent(int32_t p_sprite, int32_t p_frame, float* out_left, float* out_right) = 0;
  // The whole frame drawn with the sprite's origin (the sprite's own drawing). Nothing.
  virtual void DrawFrame(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                         float p_yscale, float p_angle, uint32_t p_colour, float p_alpha) = 0;
  // The whole frame drawn as a part without origin, corners top-left, top-right, bottom-right,
  // bottom-left. Nothing.
  virtual void DrawFramePart(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                             float p_yscale, float p_angle, const uint32_t p_colours[4], float p_alpha) = 0;
  // The texture page of the sprite's first frame; -1 when the sprite or its frame has none. -1.
  [[nodiscard]] virtual int32_t FirstFramePage(int32_t p_sprite) = 0;
  // The index of the sprite of that name; -1 when none has it. -1.
  [[nodiscard]] virtual int32_t IndexOf(const char* p_name) = 0;
};

class NoSpriteSource : public SpriteSource {
 public:
  bool Find(int32_t, SpriteFontSprite*) override { return false; }
  void FrameExtent(int32_t, int32_t, float*, float*) override {}
  void DrawFrame(int32_t, int32_t, float, float, float, float, float, uint32_t, float) override {}
  void DrawFramePart(int32_t, int32_t, float, float, float, float, float, const uint32_t[4], float) override {
  }
  int32_t FirstFramePage(int32_t) override { return -1; }
  int32_t IndexOf(const char*) override { return -1; }
};

using SpriteSlot = platform::ServiceSlot<SpriteSource, NoSpriteSource>;
// The graphics owner's slot, and the sprites through it.
[[nodiscard]] SpriteSlot& SpriteService();
[[nodiscard]] inline SpriteSource& Sprites() {
  return SpriteService().Get();
}

}  // namespace graphics
