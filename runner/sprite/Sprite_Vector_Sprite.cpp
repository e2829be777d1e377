// A vector block made into a sprite: from the game data's sprite records (their box and origin
// kept) and from a vector file added at run time (box, origin and collision kind from the block).
#include <algorithm>
#include <cmath>

#include "runner/platform/Platform.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

// What a whole pixel count may be when it comes from a bound read from a file.
constexpr float kVectorReach = 16777216.0f;
// The bits one run byte of a mask covers at most (its count of 0..127, plus the bit itself).
constexpr uint64_t kBitsPerRun = 128;
// The most the expanded masks of one sprite may take (a frame count and a box read from a file
// could otherwise ask for any amount).
constexpr uint64_t kMaxMaskBytes = uint64_t(256) << 20;

int32_t WholePixels(float p_value) {
  return std::isnan(p_value) ? 0 : int32_t(std::clamp(p_value, -kVectorReach, kVectorReach));
}

// A vector sprite's size is its block's; a block without masks gives none, and its bounds
// (left, right, top, bottom) do: a timeline's reach from 0, a shape list's extent.
void SetVectorSize(CSprite& r_sprite, const VectorData& p_data) {
  const float* bounds = p_data.bounds;
  if (!p_data.masks.empty()) {
    r_sprite.width = p_data.width;
    r_sprite.height = p_data.height;
  } else if (r_sprite.kind == SpriteKind::Svg) {
    r_sprite.width = WholePixels(bounds[1] - bounds[0]);
    r_sprite.height = WholePixels(bounds[3] - bounds[2]);
  } else {
    r_sprite.width = WholePixels(bounds[1]);
    r_sprite.height = WholePixels(bounds[3]);
  }
}

}  // namespace

bool SetVectorData(CSprite& r_sprite, std::unique_ptr<VectorData> p_data, std::string& r_error) {
  r_sprite.frame_count = r_sprite.kind == SpriteKind::Svg ? 1 : int32_t(p_data->frames.size());
  r_sprite.transparent = true;
  SetVectorSize(r_sprite, *p_data);
  if (r_sprite.collision_kind == CollisionKind::Precise && r_sprite.frame_count != 0 &&
      !p_data->masks.empty()) {
    // Runs too few to fill the box are refused before the box's masks are made.
    const uint64_t mask_size = r_sprite.MaskSize();
    for (size_t frame = 0; frame < p_data->masks.size(); ++frame)
      if (mask_size * 8 > p_data->masks[frame].size() * kBitsPerRun) {
        r_error = "mask " + std::to_string(frame) + " ends early";
        return false;
      }
    if (mask_size * uint64_t(r_sprite.frame_count) > kMaxMaskBytes) {
      r_error = "the masks of " + std::to_string(r_sprite.frame_count) + " frames are too large";
      return false;
    }
    r_sprite.AllocateRuntimeMasks();
    for (size_t frame = 0; frame < r_sprite.runtime_masks.size() && frame < p_data->masks.size(); ++frame)
      if (!ExpandVectorMask(p_data->masks[frame], r_sprite.runtime_masks[frame])) {
        r_sprite.runtime_masks.clear();
        r_error = "mask " + std::to_string(frame) + " ends early";
        return false;
      }
  }
  // The largest distance from the origin to a corner of the box (rounded up for kind 3).
  float reach = 0.0f;
  for (float x : {r_sprite.bbox_left, r_sprite.bbox_right})
    for (float y : {r_sprite.bbox_top, r_sprite.bbox_bottom})
      reach = std::max(reach, std::hypot(x - float(r_sprite.x_origin), y - float(r_sprite.y_origin)));
  reach = std::min(reach, kVectorReach);  // NaN stays 0
  r_sprite.cull_radius = int32_t(r_sprite.kind == SpriteKind::Svg ? std::ceil(reach) : reach);
  r_sprite.vector = std::move(p_data);
  return true;
}

std::unique_ptr<CSprite> MakeVectorFileSprite(std::span<const uint8_t> p_bytes, int32_t p_x_origin,
                                              int32_t p_y_origin, std::string& r_error) {
  platform::ByteReader view(p_bytes.data(), p_bytes.size());
  auto data = std::make_unique<VectorData>();
  if (!ReadVectorBlock(view, false, *data, r_error)) return nullptr;
  auto made = std::make_unique<CSprite>();
  made->kind = SpriteKind::Swf;
  made->bbox_mode = BBoxMode::Automatic;
  made->preload = true;
  made->collision_kind = data->masks.empty() ? CollisionKind::BoundingBox : CollisionKind::Precise;
  made->bbox_left = data->bounds[0];
  made->bbox_right = data->bounds[1];
  made->bbox_top = data->bounds[2];
  made->bbox_bottom = data->bounds[3];
  made->x_origin = p_x_origin;
  made->y_origin = p_y_origin;
  if (!SetVectorData(*made, std::move(data), r_error)) return nullptr;
  return made;
}

}  // namespace sprite
