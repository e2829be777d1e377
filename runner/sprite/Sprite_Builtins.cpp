// The sprite built-ins that query and set a sprite, the texture-page look-ups of a frame, and
// the asset look-ups by name (`asset_get_index`, `asset_get_type`); with the sprite kind's name
// look-ups for the asset table.
//
// Sprite arguments come in three forms: strict (a bad kind, an index out of the table or an
// empty slot raise the reference errors), range-lenient (kinds checked, the index not: a missing
// sprite reaches the built-in) and lenient (nothing raised, a bad argument is index -1).
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_NineSlice_Struct.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"

namespace sprite {

namespace {

using script::RValue;
using script::VVObjectBase;

// The tag a sprite reference has to carry. The three argument helpers below share it, two by
// handing it to the checker and LenientSprite also by comparing it directly.
constexpr uint32_t kSpriteTag = script::AssetTag(script::AssetKind::Sprite);
// The mask kinds sprite_collision_mask takes besides the shapes of Sprite_Shapes.h.
constexpr int32_t kShapeRectangle = 1;
// Accepted only for skeleton sprites; a bitmap sprite given this kind is refused with an error.
constexpr int32_t kShapeSkeleton = 4;

// Gives the routines in kRows their common signature, so their bodies can use r_result, p_self,
// p_argc and p_args without declaring them. The second object is left unnamed because no routine
// here reads it.
#define SPRITE_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase*, int p_argc, RValue* p_args)

// Passing SpriteExists as the existence test is what makes this form strict. The built-ins still
// test the looked-up sprite for null afterwards, so they do not depend on the error having ended
// the call.
int32_t StrictSprite(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kSpriteTag, SpriteExists, false, false);
}
// With no existence test passed, a number that names no sprite comes back as it is. The caller has
// to handle a failed look-up itself, by answering -1, reporting an error or leaving the result
// alone.
int32_t RangeLenientSprite(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kSpriteTag, nullptr, false, false);
}
// Numbers and sprite references only: any other argument is no sprite, and says nothing.
int32_t LenientSprite(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  if (script::IsNumberKind(value))
    return script::ArgumentToRefIndexChecked(p_args, p_index, kSpriteTag, nullptr, true, true);
  // The tag must match before the index is used: a reference to some other kind of asset with
  // index 3 has to give -1, not sprite 3.
  if (script::IsKind(value, script::ValueKind::Ref) && script::RefTag(value) == kSpriteTag)
    return script::RefIndex(value);
  return -1;
}

// Releases what the result held before the reference is written over it.
void SetAssetRef(RValue& r_result, uint32_t p_tag, int32_t p_index) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, p_tag, p_index);
}

// A count of 0 makes an empty array and never reads p_values, so the data pointer of an empty
// vector may be passed.
void SetRealArray(RValue& r_result, const double* p_values, int32_t p_count) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, p_count);
  for (int32_t i = 0; i < p_count; ++i)
    if (RValue* element = script::ArrayElementAt(&r_result, i)) script::RValueSetReal(element, p_values[i]);
}

// The real a query answers: the value, or -1 for a missing sprite.
template <typename Read>
void Query(RValue& r_result, int32_t p_index, Read&& p_read) {
  // p_read runs only once the sprite is found, which is why the readers below take a reference and
  // test nothing.
  const CSprite* sprite = FindSpriteByIndex(p_index);
  script::RValueSetReal(&r_result, sprite ? double(p_read(*sprite)) : -1.0);
}

SPRITE_BUILTIN(SpriteExistsBuiltin) {
  // The one built-in that uses the lenient form: asking whether something is a sprite answers 0
  // for a wrong kind of argument rather than raising an error.
  script::RValueSetReal(&r_result, SpriteExists(LenientSprite(p_args, 0)) ? 1 : 0);
}
SPRITE_BUILTIN(SpriteGetName) {
  script::RValueSetStringCopy(&r_result, Sprite_GetName(RangeLenientSprite(p_args, 0)));
}
SPRITE_BUILTIN(SpriteGetNumber) {
  // A skeleton answers 2147483647 here whatever its frame_count holds, while sprite_get_info
  // reports the stored frame_count for the same sprite.
  Query(r_result, RangeLenientSprite(p_args, 0),
        [](const CSprite& s) { return s.kind == SpriteKind::Skeleton ? INT_MAX : s.frame_count; });
}
SPRITE_BUILTIN(SpriteGetWidth) {
  Query(r_result, RangeLenientSprite(p_args, 0), [](const CSprite& s) { return s.width; });
}
SPRITE_BUILTIN(SpriteGetHeight) {
  // Strict, unlike sprite_get_width: a missing sprite raises an error here, where the width query
  // just answers -1.
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.height; });
}
SPRITE_BUILTIN(SpriteGetXOffset) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.x_origin; });
}
SPRITE_BUILTIN(SpriteGetYOffset) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.y_origin; });
}
SPRITE_BUILTIN(SpriteGetBBoxMode) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return int32_t(s.bbox_mode); });
}
SPRITE_BUILTIN(SpriteGetBBoxLeft) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.bbox_left; });
}
SPRITE_BUILTIN(SpriteGetBBoxRight) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.bbox_right; });
}
SPRITE_BUILTIN(SpriteGetBBoxTop) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.bbox_top; });
}
SPRITE_BUILTIN(SpriteGetBBoxBottom) {
  Query(r_result, StrictSprite(p_args, 0), [](const CSprite& s) { return s.bbox_bottom; });
}
// Serves both cache-size built-ins in kRows, which take two and three arguments; it reads none of
// them, so one routine fits both.
SPRITE_BUILTIN(ReturnZero) {
  script::RValueSetReal(&r_result, 0);
}

// The sprite argument is checked only for the errors it can raise; its index is not used, and the
// answer is 0 for a valid call.
SPRITE_BUILTIN(SpriteGetTpe) {
  (void)StrictSprite(p_args, 0);
  // Tests for the Real kind itself, not for numbers in general as LenientSprite does.
  if (!script::IsKind(p_args[1], script::ValueKind::Real))
    script::ReportRuntimeError("%s argument %d should be a Real!", "sprite_get_tpe", 1);
  script::RValueSetReal(&r_result, 0);
}

SPRITE_BUILTIN(SpriteSetOffset) {
  CSprite* sprite = FindSpriteByIndex(StrictSprite(p_args, 0));
  if (!sprite) return;
  sprite->x_origin = script::ArgumentToInt32(p_args, 1);
  sprite->y_origin = script::ArgumentToInt32(p_args, 2);
  // The cull radius goes with the origin, so it is recomputed after both coordinates are stored
  // and before the sprite's users are invalidated.
  sprite->ComputeCullRadius();
  Users().InvalidateUsers(sprite->index);
}

SPRITE_BUILTIN(SpriteSetBBoxMode) {
  CSprite* sprite = FindSpriteByIndex(StrictSprite(p_args, 0));
  if (!sprite) return;
  const int32_t mode = script::ArgumentToInt32(p_args, 1);
  // The refusal comes before anything is stored, so a skeleton sprite keeps its current mode and
  // its users are not invalidated.
  if (sprite->kind == SpriteKind::Skeleton && mode == 0) {
    script::ReportRuntimeError(
        "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
    return;
  }
  sprite->SetBBoxMode(mode);
  Users().InvalidateUsers(sprite->index);
}

SPRITE_BUILTIN(SpriteSetBBox) {
  CSprite* sprite = FindSpriteByIndex(StrictSprite(p_args, 0));
  if (!sprite) return;
  // The sides are handed over as given; the swapping of reversed sides that sprite_collision_mask
  // does is not done here.
  sprite->SetManualBBox({script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2),
                         script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4)});
  Users().InvalidateUsers(sprite->index);
}

// (sprite, separate masks, bbox mode, left, top, right, bottom, kind, tolerance).
SPRITE_BUILTIN(SpriteCollisionMask) {
  const int32_t index = StrictSprite(p_args, 0);
  // Values of 1 and up ask for separate masks; 0 and negative values do not.
  const bool separate = script::ArgumentToInt32(p_args, 1) > 0;
  const int32_t mode = script::ArgumentToInt32(p_args, 2);
  RectF box{script::ArgumentToFloat(p_args, 3), script::ArgumentToFloat(p_args, 4),
            script::ArgumentToFloat(p_args, 5), script::ArgumentToFloat(p_args, 6)};
  // Reversed sides are put in order, so a script may give the corners either way round: left 20
  // and right 5 become left 5 and right 20.
  if (box.bottom < box.top) std::swap(box.bottom, box.top);
  if (box.left > box.right) std::swap(box.left, box.right);
  const int32_t shape = script::ArgumentToInt32(p_args, 7);
  const int32_t tolerance = script::ArgumentToInt32(p_args, 8);
  CSprite* sprite = FindSpriteByIndex(index);
  // A sprite without frames is left alone silently, before its kind or the other arguments are
  // judged.
  if (!sprite || sprite->frame_count <= 0) return;
  if (sprite->kind == SpriteKind::Skeleton) {
    // Both checks for a skeleton come before the first change, so a refused call leaves the sprite
    // as it was. The separate-masks flag and the tolerance play no part on this path.
    if (mode != int32_t(BBoxMode::FullImage) && mode != int32_t(BBoxMode::Manual)) {
      script::ReportRuntimeError(
          "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
      return;
    }
    if (shape != kShapeRectangle && shape != kShapeSkeleton) {
      script::ReportRuntimeError(
          "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
      return;
    }
    // The mode and the rectangle are both stored before the bounding box is computed, so the
    // computation sees the values of this call and not a mix with earlier ones.
    sprite->SetBBoxMode(mode);
    sprite->SetManualBBox(box);
    sprite->ComputeBoundingBox();
    // The check above left only two shapes, so whatever is not the rectangle is the skeleton shape
    // here.
    sprite->collision_kind = shape == kShapeRectangle ? CollisionKind::BoundingBox : CollisionKind::Skeleton;
  } else if (sprite->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError("sprite_collision_mask: not supported for this sprite type");
    return;
  } else {
    // Only the skeleton shape is turned away here; the other shape numbers go on to
    // SetCollisionMask as they are.
    if (shape == kShapeSkeleton) {
      script::ReportRuntimeError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
      return;
    }
    // The tolerance moves to the top byte, where a 32-bit pixel keeps its alpha: 16 becomes
    // 0x10000000. Only its low eight bits survive the shift, so 255 is the largest tolerance that
    // keeps its value and 256 becomes 0.
    sprite->SetCollisionMask(separate, mode, box, shape, uint32_t(tolerance) << 24);
  }
  // Reached only when the sprite was changed, since the refusals above have already returned.
  Users().InvalidateUsers(sprite->index);
}

SPRITE_BUILTIN(SpriteDelete) {
  const int32_t index = StrictSprite(p_args, 0);
  // Three answers: -1 when there is no such sprite, 1 when it was deleted, 0 when Sprite_Delete
  // declined. Existence is tested first because afterwards a missing sprite and a declined delete
  // would look alike.
  script::RValueSetReal(&r_result, !SpriteExists(index) ? -1 : (Sprite_Delete(index) ? 1 : 0));
}

SPRITE_BUILTIN(SpriteSetSpeed) {
  CSprite* sprite = FindSpriteByIndex(RangeLenientSprite(p_args, 0));
  if (!sprite) {
    // A missing sprite is only logged to the console, so the script carries on. The number printed
    // is read from the argument again.
    platform::DebugConsole().OutputError("Sprite id %d not found\n", script::ArgumentToInt32(p_args, 0));
    return;
  }
  sprite->playback_speed = script::ArgumentToFloat(p_args, 1);
  sprite->playback_speed_type = script::ArgumentToInt32(p_args, 2);
  // A sprite whose frames are a sequence animates at the sequence's speed.
  if (sprite->sequence) {
    // The speed is kept in both places because sprite_get_speed, sprite_get_speed_type and
    // sprite_get_info read the sequence when there is one; storing it on the sprite alone would
    // leave them answering the old speed.
    sprite->sequence->playbackSpeed = sprite->playback_speed;
    sprite->sequence->playbackSpeedType = sprite->playback_speed_type;
  }
}

// Query with a console message added: a missing sprite still answers -1, but the look-up failure
// is logged too.
template <typename Read>
void SpeedQuery(RValue& r_result, const RValue* p_args, Read&& p_read) {
  const CSprite* sprite = FindSpriteByIndex(RangeLenientSprite(p_args, 0));
  if (!sprite)
    platform::DebugConsole().OutputError("Sprite id %d not found\n", script::ArgumentToInt32(p_args, 0));
  script::RValueSetReal(&r_result, sprite ? double(p_read(*sprite)) : -1.0);
}
// A sprite whose frames are a sequence answers the sequence's speed.
SPRITE_BUILTIN(SpriteGetSpeed) {
  SpeedQuery(r_result, p_args,
             [](const CSprite& s) { return s.sequence ? s.sequence->playbackSpeed : s.playback_speed; });
}
SPRITE_BUILTIN(SpriteGetSpeedType) {
  SpeedQuery(r_result, p_args, [](const CSprite& s) {
    return s.sequence ? s.sequence->playbackSpeedType : s.playback_speed_type;
  });
}

// The sub-image argument: truncated; a negative one is the calling instance's image index.
int32_t SubimageArgument(const RValue* p_args, int32_t p_index, script::VVObjectBase* p_self) {
  int32_t subimage = script::ArgumentToInt32(p_args, p_index);
  // Floor rather than truncation matters for an image index below zero: 2.7 gives 2, but -0.5
  // gives -1, so the result can still be negative. An argument of -0.5 has already been truncated
  // to 0 and does not come this way.
  if (subimage < 0) subimage = int32_t(std::floor(Users().ImageIndex(p_self)));
  return subimage;
}

SPRITE_BUILTIN(SpriteGetUvs) {
  const CSprite* sprite = FindSpriteByIndex(RangeLenientSprite(p_args, 0));
  if (!sprite) {
    script::ReportRuntimeError("Trying to get texture from non-existing sprite.");
    return;
  }
  if (sprite->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError("sprite_get_uvs: not supported for vector sprites");
    return;
  }
  // The answer when the frame, its page or the graphics are missing: the whole page from 0 to 1,
  // no trim offset, and nothing cropped. The script gets eight numbers either way.
  double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  graphics::Graphics* graphics = graphics::Graphics::Get();
  // The frame count is tested first, so the sub-image argument is resolved and the frame fetched
  // only for a sprite that has frames.
  const graphics::TPageEntry* entry =
      sprite->frame_count > 0 ? sprite->GetTexture(SubimageArgument(p_args, 1, p_self)) : nullptr;
  const graphics::TexturePage* page =
      entry && graphics ? graphics->texture_pages.Get(entry->texture_page) : nullptr;
  // The size test keeps the two reciprocals below from dividing by zero.
  if (entry && page && page->width > 0 && page->height > 0) {
    // Edges are scaled from page pixels to the range 0 to 1. On a page 1024 wide, an entry at x
    // 256 with width 128 gives a left edge of 0.25 and a right edge of 0.375.
    const float across = 1.0f / float(page->width);
    const float down = 1.0f / float(page->height);
    uvs[0] = float(entry->x) * across;
    uvs[1] = float(entry->y) * down;
    uvs[2] = float(entry->x + entry->width) * across;
    uvs[3] = float(entry->y + entry->height) * down;
    // The trim offsets stay in pixels, unlike the four edges before them.
    uvs[4] = entry->x_offset;
    uvs[5] = entry->y_offset;
    // The share of the untrimmed frame that the trimmed part covers: 48 pixels kept of 64 give
    // 0.75. Both sides are widened first, as integer division would give 0.
    uvs[6] = double(entry->crop_width) / double(entry->full_width);
    uvs[7] = double(entry->crop_height) / double(entry->full_height);
  }
  SetRealArray(r_result, uvs, 8);
}

SPRITE_BUILTIN(SpriteGetTexture) {
  const CSprite* sprite = FindSpriteByIndex(RangeLenientSprite(p_args, 0));
  if (!sprite) {
    script::ReportRuntimeError("Trying to get texture from non-existing sprite.");
    return;
  }
  if (sprite->kind != SpriteKind::Bitmap) {
    // The result is set before the error is reported, so it holds -1 even if the report does not
    // return here.
    script::RValueSetReal(&r_result, -1);
    script::ReportRuntimeError(sprite->kind == SpriteKind::Skeleton
                                   ? "sprite_get_texture: not supported for skeleton based sprites"
                                   : "sprite_get_texture: not supported for vector sprites");
    return;
  }
  script::RValueFree(&r_result);
  // The script receives a pointer to the page entry, not a copy, so it is good only for as long as
  // that entry exists. A negative sub-image is passed on unchanged here, where sprite_get_uvs
  // would use the calling instance's image index.
  script::RValueInitPtr(&r_result, sprite->GetTexture(script::ArgumentToInt32(p_args, 1)));
}

// [x0, y0, x1, y1, ...] of the outline of frame 0's opaque pixels, simplified to the second
// argument's number of points when given.
SPRITE_BUILTIN(SpriteGetConvexHull) {
  // Stays -1, meaning no limit on the points, when the script gives only the sprite.
  int32_t most = -1;
  // The routine is registered with -1 arguments and so checks the count itself. The second
  // argument is read only when there are exactly two.
  if (p_argc == 2)
    most = script::ArgumentToInt32(p_args, 1);
  else if (p_argc != 1)
    script::ReportRuntimeError("sprite_get_convex_hull takes 1 or 2 parameters, called with %d\n", p_argc);
  std::vector<double> values;
  if (const CSprite* sprite = FindSpriteByIndex(StrictSprite(p_args, 0))) {
    // The hull is taken from frame 0 alone, whatever the other frames look like. If no valid
    // bitmap comes back, values stays empty and the script gets an empty array.
    const graphics::CBitmap32 frame = GenerateBitmapDataForFrame(*sprite, 0);
    if (frame.IsValid())
      for (const HullPoint& point : ConvexHullOfBitmap(frame, sprite->MaskBox(), most)) {
        values.push_back(point.x);
        values.push_back(point.y);
      }
  }
  // Two numbers for each point, so a hull of four points gives an array of eight.
  SetRealArray(r_result, values.data(), int32_t(values.size()));
}

// The local value holds a plain integer and owns nothing, so it needs no RValueFree after the
// member is set.
void SetInt32Member(VVObjectBase* p_object, const char* p_name, int32_t p_value) {
  RValue value;
  script::RValueInitInt32(&value, p_value);
  p_object->SetMemberRValue(p_name, &value);
}

// One struct per frame entry, for sprite_get_info.
void SetFramesMember(VVObjectBase* p_info, const CSprite& p_sprite, int32_t p_count) {
  RValue frames;
  script::RValueInitNewArray(&frames, 0);
  for (int32_t i = 0; i < p_count; ++i) {
    // A frame number beyond the list, or one with a null entry, still gets a struct, filled with
    // the defaults below. Skipping it would shift the later structs away from their sub-image
    // numbers.
    const graphics::TPageEntry* e = size_t(i) < p_sprite.frames.size() ? p_sprite.frames[size_t(i)] : nullptr;
    const graphics::TPageEntry empty{};
    const graphics::TPageEntry& entry = e ? *e : empty;
    RValue frame;
    script::CreateStructValue(&frame);
    const std::pair<const char*, int32_t> fields[] = {{"x", entry.x},
                                                      {"y", entry.y},
                                                      {"w", entry.width},
                                                      {"h", entry.height},
                                                      {"x_offset", entry.x_offset},
                                                      {"y_offset", entry.y_offset},
                                                      {"crop_width", entry.crop_width},
                                                      {"crop_height", entry.crop_height},
                                                      {"original_width", entry.full_width},
                                                      {"original_height", entry.full_height},
                                                      {"texture", entry.texture_page}};
    for (const auto& [key, number] : fields) SetInt32Member(frame.pObj, key, number);
    // The array takes the struct over, so frame is not freed here; freeing it would release what
    // the array now holds.
    script::ArraySetElementNoCopy(&frames, &frame, nullptr, i);
  }
  // The local array is freed straight after being set, so the member has to keep its own hold on
  // it.
  p_info->SetMemberRValue("frames", &frames);
  script::RValueFree(&frames);
}

// An array member of p_info holding one struct per item that p_fill makes, in order; undefined
// when p_fill makes none.
template <class Fill>
void SetStructArrayMember(VVObjectBase* p_info, const char* p_name, Fill&& p_fill) {
  // The callbacks nest: p_fill is given an adder, and calls it once for each item with a function
  // that fills the new struct. That keeps creation, numbering and release in this one place, while
  // the callers only walk their data.
  RValue list;
  script::RValueInitNewArray(&list, 0);
  int32_t count = 0;
  p_fill([&](auto&& p_set) {
    RValue entry;
    script::CreateStructValue(&entry);
    p_set(entry.pObj);
    script::ArraySetElementNoCopy(&list, &entry, nullptr, count++);
  });
  // The empty array is released before the variable is turned into undefined; otherwise nothing
  // would be left pointing at it to free it.
  if (count == 0) {
    script::RValueFree(&list);
    script::RValueInitUndefined(&list);
  }
  p_info->SetMemberRValue(p_name, &list);
  script::RValueFree(&list);
}

// The sprite's frame sequence: a "messages" entry for each text of each message keyframe, and a
// "frame_info" entry for each keyframe of its frames track.
void SetFrameSequenceMembers(VVObjectBase* p_info, const sequence::CSequence& p_sequence) {
  SetStructArrayMember(p_info, "messages", [&](auto&& p_add) {
    // A sequence without message keyframes has a null store here; the loop then does not run, and
    // "messages" ends up undefined.
    const sequence::IKeyframeStore* store = p_sequence.messageEventKeyframes;
    for (int32_t k = 0; store != nullptr && k < store->GetKeyframeCount(); ++k) {
      const sequence::KeyframeBase* keyframe = store->At(k);
      const auto* key = keyframe->FirstKeyAs<sequence::CMessageEventKey>();
      // A keyframe whose first key is not a message key is passed over without an entry.
      if (key == nullptr) continue;
      // Entries are made per text, not per keyframe: a keyframe at frame 5 with two texts gives
      // two entries that both say frame 5.
      for (const std::string& text : key->events)
        p_add([&](VVObjectBase* p_entry) {
          p_entry->SetMemberReal("frame", keyframe->frame);
          p_entry->SetMemberString("message", text.c_str());
        });
    }
  });
  SetStructArrayMember(p_info, "frame_info", [&](auto&& p_add) {
    const sequence::IKeyframeStore* store = sequence::SpriteFramesStore(&p_sequence);
    for (int32_t k = 0; store != nullptr && k < store->GetKeyframeCount(); ++k) {
      const sequence::KeyframeBase* keyframe = store->At(k);
      const auto* key = keyframe->FirstKeyAs<sequence::CSpriteFramesTrackKey>();
      // Unlike the messages, a keyframe without a frames key still gets its entry, with
      // image_index -1, so the entries match the keyframes one for one.
      p_add([&](VVObjectBase* p_entry) {
        p_entry->SetMemberReal("frame", keyframe->frame);
        p_entry->SetMemberReal("duration", keyframe->length);
        SetInt32Member(p_entry, "image_index", key != nullptr ? key->imageIndex : -1);
      });
    }
  });
}

// A struct describing the sprite; the result is left as it was for no sprite.
SPRITE_BUILTIN(SpriteGetInfo) {
  const CSprite* sprite = FindSpriteByIndex(RangeLenientSprite(p_args, 0));
  if (!sprite) return;
  // The struct is built in a local and moved into the result at the very end, so the result is not
  // touched while members are being added.
  RValue value;
  script::CreateStructValue(&value);
  VVObjectBase* info = value.pObj;
  SetInt32Member(info, "width", sprite->width);
  SetInt32Member(info, "height", sprite->height);
  SetInt32Member(info, "xoffset", sprite->x_origin);
  SetInt32Member(info, "yoffset", sprite->y_origin);
  info->SetMemberBool("transparent", sprite->transparent);
  info->SetMemberBool("smooth", sprite->smooth);
  info->SetMemberBool("preload", sprite->preload);
  SetInt32Member(info, "type", int32_t(sprite->kind));
  info->SetMemberReal("bbox_left", sprite->bbox_left);
  info->SetMemberReal("bbox_top", sprite->bbox_top);
  info->SetMemberReal("bbox_right", sprite->bbox_right);
  info->SetMemberReal("bbox_bottom", sprite->bbox_bottom);
  info->SetMemberString("name", Sprite_GetName(sprite->index));
  // A bitmap sprite without a first frame reports no sub-images even if its frame_count is higher.
  // The same count sizes the "frames" array, so that is empty too.
  const bool missing_first =
      sprite->kind == SpriteKind::Bitmap && (sprite->frames.empty() || !sprite->frames[0]);
  const int32_t subimages = missing_first ? 0 : sprite->frame_count;
  SetInt32Member(info, "num_subimages", subimages);
  const sequence::CSequence* frames = sprite->sequence;
  // Follows the same rule as sprite_get_speed: a sequence's speed and speed type take precedence
  // over the sprite's own.
  info->SetMemberReal("frame_speed", frames != nullptr ? frames->playbackSpeed : sprite->playback_speed);
  SetInt32Member(info, "frame_type",
                 frames != nullptr ? frames->playbackSpeedType : sprite->playback_speed_type);
  // At most one of these two flags is true; a plain bounding box, like a skeleton's collision
  // kind, leaves both false.
  info->SetMemberBool("use_mask", sprite->collision_kind == CollisionKind::Precise);
  info->SetMemberBool("rotated_bounds", sprite->collision_kind == CollisionKind::RotatedRectangle);
  // Masks made at run time replace the stored ones in the count: with two runtime masks the answer
  // is 2, whatever mask_count says.
  SetInt32Member(info, "num_masks",
                 sprite->runtime_masks.empty() ? sprite->mask_count : int32_t(sprite->runtime_masks.size()));
  if (sprite->kind == SpriteKind::Bitmap) SetFramesMember(info, *sprite, subimages);
  if (sprite->kind == SpriteKind::Skeleton && sprite->skeleton)
    SetSkeletonInfoMembers(info, *sprite->skeleton);
  // One undefined value serves the members that have nothing to show, so "nineslice", "messages"
  // and "frame_info" exist on the struct for every sprite.
  RValue undefined;
  script::RValueInitUndefined(&undefined);
  if (CNineSliceData* data = sprite->NineSliceData())
    info->SetMemberObject("nineslice", data);
  else
    info->SetMemberRValue("nineslice", &undefined);
  // Without a sequence both members are set to undefined here, the same value SetStructArrayMember
  // leaves when a sequence has no matching keyframes.
  if (frames != nullptr)
    SetFrameSequenceMembers(info, *frames);
  else
    for (const char* key : {"messages", "frame_info"}) info->SetMemberRValue(key, &undefined);
  // The old result is released first, then value is copied over it with its hold on the struct.
  // Freeing value after this would take the struct away from the script.
  script::RValueFree(&r_result);
  r_result = value;  // handed over
}

// A reference with the asset family's bit gives its index; other references -1; anything else
// is looked up by its text.
SPRITE_BUILTIN(AssetGetIndex) {
  const RValue& argument = p_args[0];
  if (script::IsKind(argument, script::ValueKind::Ref)) {
    // The index passes through uint32_t, so it is answered as an unsigned number: 5 stays 5, while
    // a stored -1 would come out as 4294967295. The answer is a plain number, whereas a look-up by
    // name below returns a reference.
    const bool asset = script::IsAssetTag(script::RefTag(argument));
    script::RValueSetReal(&r_result, asset ? double(uint32_t(script::RefIndex(argument))) : -1.0);
    return;
  }
  int32_t kind = -1;
  const int32_t index = script::AssetFindByName(script::ArgumentToString(p_args, 0), &kind);
  if (index < 0) {
    script::RValueSetReal(&r_result, -1);
    return;
  }
  // The tag is put together from the family's base bits and the kind that the look-up reported, so
  // the script gets a typed reference to whichever kind of asset bears the name.
  SetAssetRef(r_result, script::kAssetTagBase | uint32_t(kind), index);
}

SPRITE_BUILTIN(AssetGetType) {
  const RValue& argument = p_args[0];
  if (script::IsKind(argument, script::ValueKind::Ref)) {
    const uint32_t tag = script::RefTag(argument);
    // The low byte of an asset tag is the kind, matching how asset_get_index combines the base
    // with it. A reference and the name of the same asset therefore give the same type number.
    script::RValueSetReal(&r_result, script::IsAssetTag(tag) ? double(tag & 0xFF) : -1.0);
    return;
  }
  int32_t kind = -1;
  const int32_t index = script::AssetFindByName(script::ArgumentToString(p_args, 0), &kind);
  script::RValueSetReal(&r_result, index < 0 ? -1.0 : double(kind));
}

#undef SPRITE_BUILTIN

// One built-in as scripts see it: its name, the number of arguments it takes, and its routine. A
// count of -1 leaves the checking to the routine.
struct Row {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// RegisterSpriteBuiltins walks this table, so a routine added above can be called from scripts
// only once it has a row here. The count must cover the highest argument the routine reads, since
// most of them index p_args without looking at p_argc.
constexpr Row kRows[] = {
    {"sprite_exists", 1, SpriteExistsBuiltin},
    {"sprite_get_name", 1, SpriteGetName},
    {"sprite_get_number", 1, SpriteGetNumber},
    {"sprite_get_width", 1, SpriteGetWidth},
    {"sprite_get_height", 1, SpriteGetHeight},
    {"sprite_get_xoffset", 1, SpriteGetXOffset},
    {"sprite_get_yoffset", 1, SpriteGetYOffset},
    {"sprite_get_bbox_mode", 1, SpriteGetBBoxMode},
    {"sprite_get_bbox_left", 1, SpriteGetBBoxLeft},
    {"sprite_get_bbox_right", 1, SpriteGetBBoxRight},
    {"sprite_get_bbox_top", 1, SpriteGetBBoxTop},
    {"sprite_get_bbox_bottom", 1, SpriteGetBBoxBottom},
    {"sprite_collision_mask", 9, SpriteCollisionMask},
    {"sprite_set_cache_size", 2, ReturnZero},
    {"sprite_set_cache_size_ext", 3, ReturnZero},
    {"sprite_get_tpe", 2, SpriteGetTpe},
    {"sprite_set_offset", 3, SpriteSetOffset},
    {"sprite_set_bbox_mode", 2, SpriteSetBBoxMode},
    {"sprite_set_bbox", 5, SpriteSetBBox},
    {"sprite_delete", 1, SpriteDelete},
    {"sprite_set_speed", 3, SpriteSetSpeed},
    {"sprite_get_speed_type", 1, SpriteGetSpeedType},
    {"sprite_get_speed", 1, SpriteGetSpeed},
    {"sprite_get_uvs", 2, SpriteGetUvs},
    {"sprite_get_texture", 2, SpriteGetTexture},
    {"sprite_get_info", 1, SpriteGetInfo},
    {"sprite_get_convex_hull", -1, SpriteGetConvexHull},
    {"asset_get_index", 1, AssetGetIndex},
    {"asset_get_type", 1, AssetGetType},
};

}  // namespace

// Gives the asset table its two sprite look-ups, index to name and name to index, then registers
// the rows above and the built-ins of the related sprite groups.
void RegisterSpriteBuiltins() {
  script::RegisterAssetKind(
      script::AssetKind::Sprite,
      [](int32_t p_index) -> const char* {
        // An index without a sprite gives a null name, so Sprite_GetName is asked only about
        // sprites that exist.
        return SpriteExists(p_index) ? Sprite_GetName(p_index) : nullptr;
      },
      [](const char* p_name) { return Sprite_Find(p_name); });
  for (const Row& row : kRows) script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  RegisterSpriteEditBuiltins();
  RegisterSpritePageBuiltins();
  RegisterSkeletonBuiltins();
  RegisterNineSliceBuiltins();
  RegisterTextureGroupBuiltins();
}

}  // namespace sprite
