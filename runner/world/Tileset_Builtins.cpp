// The tile-set built-ins: tileset_get_name and tileset_get_info, the tile set described as a
// struct with its animated tiles.
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/script/Script.h"
#include "runner/world/Background_Table.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr double kTilesetMicrosecondsPerMillisecond = 1000.0;

}  // namespace

void TilesetGetName(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetStringCopy(&r_result, BackgroundGetName(script::ArgumentToInt32(p_args, 0)));
}

namespace {

// The frames of tile p_tile up to the first 0; empty when the tile only ever shows itself.
std::vector<int32_t> AnimatedFrames(const CBackground& p_set, int32_t p_tile) {
  std::vector<int32_t> frames;
  bool shows_other = false;
  for (int32_t frame = 0; frame < p_set.frames_per_tile; ++frame) {
    const int32_t image = p_set.FrameImage(p_tile, frame);
    if (image == 0) break;
    frames.push_back(image);
    shows_other = shows_other || image != p_tile;
  }
  if (!shows_other) frames.clear();
  return frames;
}

}  // namespace

// (tile set): a struct of its size, texture, tiles and animation; undefined for no tile set.
void TilesetGetInfo(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const CBackground* set = FindBackgroundByIndex(script::ArgumentToInt32(p_args, 0));
  if (!set) return;
  RValue value;
  script::CreateStructValue(&value);
  VVObjectBase* info = value.pObj;
  const BackgroundTexture texture = set->GetTexture();
  info->SetMemberReal("width", set->width);
  info->SetMemberReal("height", set->height);
  info->SetMemberReal("texture", texture.entry ? texture.entry->texture_page : texture.texture);
  info->SetMemberReal("tile_width", set->tile_width);
  info->SetMemberReal("tile_height", set->tile_height);
  info->SetMemberReal("tile_horizontal_separator", set->border_x);
  info->SetMemberReal("tile_vertical_separator", set->border_y);
  info->SetMemberReal("tile_columns", set->columns);
  info->SetMemberReal("tile_count", set->tile_count);
  info->SetMemberReal("frame_count", set->frames_per_tile);
  info->SetMemberReal("frame_length_ms", double(set->frame_time) / kTilesetMicrosecondsPerMillisecond);
  RValue frames;
  script::CreateStructValue(&frames);
  for (int32_t tile = 0; tile < set->tile_count; ++tile) {
    const std::vector<int32_t> shown = AnimatedFrames(*set, tile);
    if (shown.empty()) continue;
    RValue list;
    script::RValueInitNewArray(&list, int32_t(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i)
      script::RValueSetReal(script::ArrayElementAt(&list, int32_t(i)), shown[i]);
    frames.pObj->SetMemberRValue(std::to_string(tile).c_str(), &list);
    script::RValueFree(&list);
  }
  info->SetMemberRValue("frames", &frames);
  script::RValueFree(&frames);
  script::RValueFree(&r_result);
  r_result = value;  // handed over
}

}  // namespace world
