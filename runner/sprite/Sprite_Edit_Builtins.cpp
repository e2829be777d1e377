// The sprite built-ins that make and change sprites at run time: sprites added and replaced from
// image files and data: URLs (sprite_add_ext reporting through the "Image Loaded" event),
// duplicated, assigned and merged, made and grown from surfaces, given new collision masks, and
// saved as PNG files.
//
// Downloads (http and https names) fill their sprite when the reply arrives, reporting through the
// "Image Loaded" event.
#include <cstring>
#include <string>
#include <utility>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Shapes.h"

namespace sprite {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kEditSpriteTag = script::AssetTag(script::AssetKind::Sprite);
constexpr uint32_t kSurfaceTag = 0x8000004;

#define EDIT_BUILTIN(name)                                                                                \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, [[maybe_unused]] int p_argc, \
            RValue* p_args)

int32_t StrictEditSprite(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kEditSpriteTag, SpriteExists, false, false);
}

void SetSpriteRef(RValue& r_result, int32_t p_index) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kEditSpriteTag, p_index);
}

void ReportLoadFailure(const char* p_builtin, const char* p_name, const std::string& p_reason) {
  platform::DebugConsole().OutputError("%s: cannot load sprite %s: %s\n", p_builtin, p_name,
                                       p_reason.c_str());
}

ImageLoadOptions StripOptions(const RValue* p_args, int32_t p_first, bool p_precise) {
  ImageLoadOptions options;
  options.frames = script::ArgumentToInt32(p_args, p_first);
  options.precise = p_precise;
  options.remove_background = script::ArgumentToReal(p_args, p_first + 1) > 0;
  options.smooth = script::ArgumentToReal(p_args, p_first + 2) > 0;
  options.x_origin = script::ArgumentToInt32(p_args, p_first + 3);
  options.y_origin = script::ArgumentToInt32(p_args, p_first + 4);
  return options;
}

// (file, frames, remove background, smooth, x origin, y origin).
EDIT_BUILTIN(SpriteAddBuiltin) {
  const char* name = script::ArgumentToString(p_args, 0);
  if (IsDownloadName(name))
    return SetSpriteRef(r_result, Sprite_AddDownload(name, StripOptions(p_args, 1, false)));
  std::string reason;
  const int32_t index = Sprite_Add(name, StripOptions(p_args, 1, false), &reason);
  if (index < 0) ReportLoadFailure("sprite_add", name, reason);
  SetSpriteRef(r_result, index);
}

// (file, frames, x origin, y origin, prefetch): the "Image Loaded" event tells the outcome. The
// image is built into its sprite as soon as it is decoded, so prefetching changes nothing here.
EDIT_BUILTIN(SpriteAddExtBuiltin) {
  const char* name = script::ArgumentToString(p_args, 0);
  ImageLoadOptions options;
  options.frames = script::ArgumentToInt32(p_args, 1);
  options.x_origin = script::ArgumentToInt32(p_args, 2);
  options.y_origin = script::ArgumentToInt32(p_args, 3);
  std::string reason;
  const int32_t index = Sprite_AddExt(name, options, &reason);
  if (index < 0) ReportLoadFailure("sprite_add_ext", name, reason);
  SetSpriteRef(r_result, index);
}

// (sprite, file, frames, remove background, smooth, x origin, y origin): a reference whose
// index is 1 when replaced, 0 when not, -1 for no sprite.
EDIT_BUILTIN(SpriteReplaceBuiltin) {
  const int32_t index = StrictEditSprite(p_args, 0);
  if (!SpriteExists(index)) {
    SetSpriteRef(r_result, -1);
    return;
  }
  const char* name = script::ArgumentToString(p_args, 1);
  if (IsDownloadName(name)) {  // the sprite is replaced when the reply arrives
    Sprite_ReplaceDownload(index, name, StripOptions(p_args, 2, true));
    return SetSpriteRef(r_result, 0);
  }
  std::string reason;
  const bool replaced = Sprite_Replace(index, name, StripOptions(p_args, 2, true), &reason);
  if (!replaced) ReportLoadFailure("sprite_replace", name, reason);
  SetSpriteRef(r_result, replaced ? 1 : 0);
}

EDIT_BUILTIN(SpriteDuplicateBuiltin) {
  const CSprite* sprite = FindSpriteByIndex(StrictEditSprite(p_args, 0));
  if (sprite && (sprite->kind == SpriteKind::Swf || sprite->kind == SpriteKind::Svg)) {
    script::ReportRuntimeError("sprite_duplicate: not supported for vector sprites");
    return;
  }
  if (sprite && sprite->kind == SpriteKind::Skeleton) {
    script::ReportRuntimeError("sprite_duplicate: not supported for skeleton based sprites");
    return;
  }
  SetSpriteRef(r_result, sprite ? Sprite_Duplicate(sprite->index) : -1);
}

// The checks sprite_assign and sprite_merge make, in order, with their texts; true to go on.
bool CheckPair(const char* p_builtin, const char* p_missing, const CSprite* p_destination,
               const CSprite* p_source) {
  if (!p_destination || !p_source) {
    script::ReportRuntimeError("%s", p_missing);
    return false;
  }
  const bool vector_destination =
      p_destination->kind == SpriteKind::Swf || p_destination->kind == SpriteKind::Svg;
  const bool vector_source = p_source->kind == SpriteKind::Swf || p_source->kind == SpriteKind::Svg;
  const char* error = nullptr;
  if (vector_destination)
    error = "not supported for vector sprites - destination sprite is a vector sprite";
  else if (vector_source)
    error = "not supported for vector sprites - source sprite is a vector sprite";
  else if (p_destination->kind == SpriteKind::Skeleton)
    error = "not supported for skeleton based sprites - destination sprite is a skeleton sprite";
  else if (p_source->kind == SpriteKind::Skeleton)
    error = "not supported for skeleton based sprites - source sprite is a skeleton sprite";
  if (error) script::ReportRuntimeError("%s: %s", p_builtin, error);
  return error == nullptr;
}

EDIT_BUILTIN(SpriteAssignBuiltin) {
  const int32_t destination = StrictEditSprite(p_args, 0);
  const int32_t source = StrictEditSprite(p_args, 1);
  if (!CheckPair("sprite_assign", "Cannot assign to or from non-existing sprite",
                 FindSpriteByIndex(destination), FindSpriteByIndex(source)))
    return;
  if (!Sprite_Assign(destination, source)) {
    script::ReportRuntimeError("Error assigning a sprite.");
    return;
  }
  Users().InvalidateUsers(destination);
}

EDIT_BUILTIN(SpriteMergeBuiltin) {
  CSprite* destination = FindSpriteByIndex(StrictEditSprite(p_args, 0));
  const CSprite* source = FindSpriteByIndex(StrictEditSprite(p_args, 1));
  if (!CheckPair("sprite_merge", "Cannot merge to or from non-existing sprite", destination, source)) return;
  if (destination->AddFromSprite(*source)) Users().InvalidateUsers(destination->index);
}

// The rectangle of a surface as a bitmap; invalid when it cannot be read.
graphics::CBitmap32 SurfaceRegion(const RValue* p_args, int32_t p_surface, int32_t p_first) {
  const int32_t surface = script::ArgumentToRefIndexChecked(
      p_args, p_surface, kSurfaceTag,
      [](int32_t p_id) {
        graphics::Graphics* graphics = graphics::Graphics::Get();
        return graphics && graphics->surfaces.Exists(p_id);
      },
      false, false);
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || !graphics->surfaces.Exists(surface)) return {};
  graphics->batch.FlushBatch();
  return ReadPageRegion(graphics->surfaces.GetTexture(surface), script::ArgumentToInt32(p_args, p_first),
                        script::ArgumentToInt32(p_args, p_first + 1),
                        script::ArgumentToInt32(p_args, p_first + 2),
                        script::ArgumentToInt32(p_args, p_first + 3));
}

// (surface, x, y, width, height, remove background, smooth, x origin, y origin).
EDIT_BUILTIN(SpriteCreateFromSurface) {
  if (script::ArgumentToInt32(p_args, 3) <= 0 || script::ArgumentToInt32(p_args, 4) <= 0) {
    SetSpriteRef(r_result, -1);
    return;
  }
  const int32_t index = Sprite_AddEmpty();
  SetSpriteRef(r_result, index);
  graphics::CBitmap32 image = SurfaceRegion(p_args, 0, 1);
  CSprite* sprite = FindSpriteByIndex(index);
  if (!image.IsValid() || !sprite) return;
  const bool remove_background = script::ArgumentToReal(p_args, 5) > 0;
  const bool smooth = script::ArgumentToReal(p_args, 6) > 0;
  if (remove_background)
    if (std::unique_ptr<graphics::TBitmap> plain = image.ToTBitmap())
      image = graphics::CBitmap32::FromTBitmap32(*plain, true, smooth);
  sprite->SetFromBitmap(image, CollisionKind::Precise, remove_background, smooth, false,
                        script::ArgumentToInt32(p_args, 7), script::ArgumentToInt32(p_args, 8));
}

// (sprite, surface, x, y, width, height, remove background, smooth).
EDIT_BUILTIN(SpriteAddFromSurface) {
  CSprite* sprite = FindSpriteByIndex(StrictEditSprite(p_args, 0));
  if (!sprite) return;
  if (sprite->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  if (!sprite->frames_owned && sprite->frame_count > 0) {
    script::ReportRuntimeError(
        "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  graphics::CBitmap32 image = SurfaceRegion(p_args, 1, 2);
  if (!image.IsValid()) return;
  if (script::ArgumentToReal(p_args, 6) > 0)
    if (std::unique_ptr<graphics::TBitmap> plain = image.ToTBitmap())
      image = graphics::CBitmap32::FromTBitmap32(*plain, true, script::ArgumentToReal(p_args, 7) > 0);
  sprite->AddFrameFromBitmap(std::move(image));
  Users().InvalidateUsers(sprite->index);
}

#undef EDIT_BUILTIN

struct EditRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr EditRow kEditRows[] = {
    {"sprite_add", 6, SpriteAddBuiltin},
    {"sprite_add_ext", 5, SpriteAddExtBuiltin},
    {"sprite_create_from_surface", 9, SpriteCreateFromSurface},
    {"sprite_add_from_surface", 8, SpriteAddFromSurface},
    {"sprite_replace", 7, SpriteReplaceBuiltin},
    {"sprite_duplicate", 1, SpriteDuplicateBuiltin},
    {"sprite_assign", 2, SpriteAssignBuiltin},
    {"sprite_merge", 2, SpriteMergeBuiltin},
};

}  // namespace

void RegisterSpriteEditBuiltins() {
  for (const EditRow& row : kEditRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
