#include "tools/demo/Demo_Skeleton.h"

#include <cmath>

#include "game/assets/Asset_Names.h"

namespace demo {

namespace {

// The page: the segment's image across the top rows, the head's below it at the left.
constexpr int32_t kSegmentHeight = 10;
constexpr int32_t kHeadTop = 12, kHeadWidth = 20, kHeadHeight = 16;
constexpr float kEyeX = 14, kEyeY = 18, kEyeRadius = 2.5f, kPupilRadius = 1.2f;

constexpr const char* kAtlas = R"(eel.png
size: 32, 32
format: RGBA8888
filter: Linear, Linear
segment
  bounds: 0, 0, 32, 10
head
  bounds: 0, 12, 20, 16
)";

// Three body bones of 28 pixels and the head at the last one's tip; "swim" turns each body bone
// by up to 20 degrees a quarter of a second after the one before it, a second a stroke, looping.
constexpr const char* kSkeleton = R"({
"skeleton": { "spine": "4.0.00" },
"bones": [
  { "name": "root" },
  { "name": "tail", "parent": "root", "length": 28 },
  { "name": "middle", "parent": "tail", "x": 28, "length": 28 },
  { "name": "neck", "parent": "middle", "x": 28, "length": 28 },
  { "name": "head", "parent": "neck", "x": 28 }
],
"slots": [
  { "name": "tail", "bone": "tail", "attachment": "segment" },
  { "name": "middle", "bone": "middle", "attachment": "segment" },
  { "name": "neck", "bone": "neck", "attachment": "segment" },
  { "name": "head", "bone": "head", "attachment": "head" }
],
"skins": [ { "name": "default", "attachments": {
  "tail": { "segment": { "x": 14, "width": 32, "height": 10 } },
  "middle": { "segment": { "x": 14, "width": 32, "height": 10 } },
  "neck": { "segment": { "x": 14, "width": 32, "height": 10 } },
  "head": { "head": { "x": 8, "width": 20, "height": 16 } }
} } ],
"animations": { "swim": { "bones": {
  "tail": { "rotate": [ { "time": 0, "value": 20 }, { "time": 0.5, "value": -20 }, { "time": 1, "value":
      20 } ] },
  "middle": { "rotate": [ { "time": 0 }, { "time": 0.25, "value": -20 }, { "time": 0.75, "value": 20 },
                          { "time": 1 } ] },
  "neck": { "rotate": [ { "time": 0, "value": -20 }, { "time": 0.5, "value": 20 }, { "time": 1, "value":
      -20 } ] }
} } }
})";

// The eel's root (its tail's end) in the room: at the left, between the panel and the swimming
// jellyfish; drawn half as large again, its body reaches about 150 pixels to the right.
constexpr int32_t kEelX = 36, kEelY = 170;
constexpr float kEelScale = 1.5f;
// The page's size, and the frames a second its animation's time is counted in.
constexpr int32_t kPageSide = 32;
constexpr float kFramesPerSecond = 30;

uint32_t EelColour(uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  return p_r | p_g << 8 | p_b << 16 | 0xFF000000u;
}

}  // namespace

std::optional<uint32_t> SkeletonSpritePixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  if (p_name != "s_showcase_eel") return std::nullopt;
  if (p_y < kSegmentHeight) {
    // A dark back, green flanks with a spot every 8 pixels, a pale belly.
    if (p_y < 3) return EelColour(30, 90, 50);
    if (p_y >= 7) return EelColour(200, 210, 120);
    return (p_x % 8 == 3 && p_y == 5) ? EelColour(30, 90, 50) : EelColour(70, 170, 70);
  }
  const float dx = (float(p_x) + 0.5f - kHeadWidth / 2.0f) / (kHeadWidth / 2.0f);
  const float dy = (float(p_y) + 0.5f - float(kHeadTop) - kHeadHeight / 2.0f) / (kHeadHeight / 2.0f);
  if (p_x >= kHeadWidth || p_y < kHeadTop || p_y >= kHeadTop + kHeadHeight || dx * dx + dy * dy > 1)
    return 0u;
  const float eye = std::hypot(float(p_x) + 0.5f - kEyeX, float(p_y) + 0.5f - kEyeY);
  if (eye <= kPupilRadius) return EelColour(10, 10, 10);
  if (eye <= kEyeRadius) return EelColour(250, 250, 230);
  return p_y < kHeadTop + kHeadHeight / 2 ? EelColour(50, 130, 60) : EelColour(190, 200, 110);
}

void ShapeSkeletonSprite(int32_t p_sprite, wad::SpriteDesc& r_sprite) {
  if (p_sprite != game::assets::s_showcase_eel) return;
  r_sprite.kind = 2;
  r_sprite.speed = kFramesPerSecond;
  r_sprite.speed_type = 0;
  r_sprite.collision_kind = 0;
  r_sprite.skeleton = wad::SkeletonDesc{2, kSkeleton, kAtlas, {{kPageSide, kPageSide}}};
}

void PlaceShowcaseSkeleton(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  if (p_room != game::assets::rm_showcase) return;
  wad::RoomInstanceDesc eel;
  eel.object = game::assets::o_showcase_eel;
  eel.x = kEelX;
  eel.y = kEelY;
  eel.xscale = eel.yscale = kEelScale;
  eel.id = r_next_id++;
  r_room.instances.push_back(eel);
  r_room.creation_order.push_back(eel.id);
}

int32_t ShowcaseSkeletonInstanceCount() {
  return 1;
}

}  // namespace demo
