// What graphics asks of the sprite table (SpriteFrameSource, Sprite_Main.h): for sprite fonts a
// sprite's name, frame count, size and origin, a frame's drawn columns and the drawing of whole
// frames; for pages still loading, the page of the placeholder sprite's first frame; for an
// effect's sampler, the sprite of a name.
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

bool SpriteFrameSource::Find(int32_t p_sprite, graphics::SpriteFontSprite* out_sprite) {
  const CSprite* found = FindSpriteByIndex(p_sprite);
  if (found == nullptr) return false;
  *out_sprite = {found->name,   found->frame_count, found->width,
                 found->height, found->x_origin,    found->y_origin};
  return true;
}

// A bitmap frame's columns are its trimmed image's place in the full frame; a vector frame's are
// its bounds (the timeline frame's, or the shape list's); a skeleton sprite's frame is its atlas
// page's entry, from the x offset over the entry's width (none past its pages). A bitmap frame
// without a page, or a vector frame without bounds, spans the sprite's width.
void SpriteFrameSource::FrameExtent(int32_t p_sprite, int32_t p_frame, float* out_left, float* out_right) {
  const CSprite* found = FindSpriteByIndex(p_sprite);
  if (found == nullptr) return;
  *out_left = 0;
  *out_right = float(found->width);
  const float* bounds = nullptr;  // left, right, top, bottom
  if (found->kind == SpriteKind::Bitmap) {
    if (const graphics::TPageEntry* entry = found->GetTexture(p_frame)) {
      *out_left = entry->x_offset;
      *out_right = float(entry->x_offset + entry->crop_width);
    }
  } else if (found->kind == SpriteKind::Swf && found->vector != nullptr && p_frame >= 0 &&
             size_t(p_frame) < found->vector->frames.size()) {
    bounds = found->vector->frames[size_t(p_frame)].bounds;
  } else if (found->kind == SpriteKind::Svg && found->vector != nullptr) {
    bounds = found->vector->bounds;
  } else if (found->kind == SpriteKind::Skeleton) {
    const graphics::TPageEntry* entry = found->GetTexture(p_frame);
    *out_left = entry ? float(entry->x_offset) : 0.0f;
    *out_right = entry ? float(entry->x_offset + entry->width) : 0.0f;
  }
  if (bounds == nullptr) return;
  *out_left = bounds[0];
  *out_right = bounds[1];
}

void SpriteFrameSource::DrawFrame(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                                  float p_yscale, float p_angle, uint32_t p_colour, float p_alpha) {
  if (const CSprite* found = FindSpriteByIndex(p_sprite))
    found->DrawExt(float(p_frame), p_x, p_y, p_xscale, p_yscale, p_angle, p_colour, p_alpha);
}

void SpriteFrameSource::DrawFramePart(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                                      float p_yscale, float p_angle, const uint32_t p_colours[4],
                                      float p_alpha) {
  if (const CSprite* found = FindSpriteByIndex(p_sprite))
    found->DrawGeneral(float(p_frame), 0, 0, float(found->width), float(found->height), p_x, p_y, p_xscale,
                       p_yscale, p_angle, p_colours, p_alpha);
}

// The first frame's entry gives the page; a sprite without entries gives the first page it made.
int32_t SpriteFrameSource::FirstFramePage(int32_t p_sprite) {
  const CSprite* found = FindSpriteByIndex(p_sprite);
  if (found == nullptr) return -1;
  if (!found->frames.empty() && found->frames[0] != nullptr) return found->frames[0]->texture_page;
  return found->own_textures.empty() ? -1 : found->own_textures[0];
}

int32_t SpriteFrameSource::IndexOf(const char* p_name) {
  return Sprite_Find(p_name);
}

}  // namespace sprite
