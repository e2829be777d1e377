// The sprite built-ins that page a sprite's textures in and out (sprite_prefetch, sprite_flush
// and their array forms), save frames as PNG files through the save area, and take a sprite's
// alpha from another's colours.
#include <algorithm>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"

namespace sprite {

namespace {

using graphics::Graphics;
using script::RValue;

// Carries out paging, saving and alpha copying for sprites named by script arguments. The four
// paging built-ins pass an action and their name to PageOne or PageArray; both go through
// PageSprite, which picks the page walk by sprite kind and returns an outcome that decides the
// script's result. The save built-ins read CPU bitmaps and share SavePng, while the alpha built-in
// changes the target's bitmaps and then renews its textures. Script errors are used for
// unsupported kinds in the save and alpha built-ins, console messages for the paging ones.
constexpr uint32_t kPageSpriteTag = script::AssetTag(script::AssetKind::Sprite);
// Fills the strip before the frames are copied in, so the area a small frame does not cover comes
// out black with full alpha.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The argument count is left unnamed, so a routine declared this way relies on the count in its
// table row when it reads p_args.
#define PAGE_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args)

// Hands SpriteExists to the argument check, unlike the lenient form; PageArray uses it for array
// elements.
int32_t PageStrictSprite(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kPageSpriteTag, SpriteExists, false, false);
}
// Leaves the existence test to the caller, which looks the index up and decides itself what a
// missing sprite means.
int32_t PageLenientSprite(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kPageSpriteTag, nullptr, false, false);
}

// Skeleton sprites are not counted here, because PageSprite handles them on a path of their own.
bool IsVector(const CSprite& p_sprite) {
  return p_sprite.kind == SpriteKind::Swf || p_sprite.kind == SpriteKind::Svg;
}

// The texts of one built-in: its name, as the messages begin.
struct PageTexts {
  const char* name;
};

// Makes a page resident: its GPU texture fetched and its group asked for; false when the page
// cannot be had.
bool PrefetchSpritePage(Graphics& r_graphics, int32_t p_page, int32_t* out_group) {
  // The page is requested synchronously, so its texture can be tested and prefetched straight
  // away. On failure out_group is not written, and BitmapPages relies on that to keep the group of
  // an earlier frame.
  graphics::TexturePage* page = r_graphics.texture_pages.Get(p_page, {.synchronous = true});
  if (!page || !page->valid || !page->texture || page->borrowed) return false;
  r_graphics.textures.PrefetchTexture(page->texture);
  *out_group = page->group;
  return true;
}

void FlushSpritePage(Graphics& r_graphics, int32_t p_page) {
  const graphics::TexturePage* page = r_graphics.texture_pages.Find(p_page);
  // The same conditions as in the prefetch: a borrowed page is left alone in both directions.
  if (!page || !page->valid || !page->texture || page->borrowed) return;
  r_graphics.textures.UnbindTexture(page->texture);
}

enum class PageAction : uint8_t { Prefetch, Flush };

// The action on every atlas page of a skeleton sprite (messages in p_texts' name).
void SkeletonPages(Graphics& r_graphics, const CSprite& p_sprite, int32_t p_index, PageAction p_action,
                   const PageTexts& p_texts) {
  // The skeleton data is tested before the page count is read from it; without it the call ends
  // with a message and no page is touched.
  if (!p_sprite.skeleton || !p_sprite.skeleton->IsValid()) {
    platform::DebugConsole().Output("%s: spine sprite does not have skeleton (sprite id %d)\n", p_texts.name,
                                    p_index);
    return;
  }
  for (int32_t i = 0; i < p_sprite.skeleton->GetPageCount(); ++i) {
    const int32_t page = p_sprite.skeleton->GetPageTexture(i);
    // One bad atlas page is reported and skipped, and the remaining pages are still handled.
    if (page < 0) {
      platform::DebugConsole().Output("%s: spine sprite atlas texture not valid (sprite id %d)\n",
                                      p_texts.name, p_index);
      continue;
    }
    int32_t group = -1;
    // A skeleton's groups are asked for page by page, and only for pages that were prefetched. A
    // flush does not use the group.
    if (p_action == PageAction::Flush)
      FlushSpritePage(r_graphics, page);
    else if (PrefetchSpritePage(r_graphics, page, &group))
      r_graphics.texture_loads.PrefetchGroup(group);
  }
}

// The action on every frame's page of a bitmap sprite; the prefetch asks for the last group met once.
void BitmapPages(Graphics& r_graphics, const CSprite& p_sprite, PageAction p_action) {
  // Each successful prefetch overwrites this. If frame 0 gives group 2, frame 1 gives group 5 and
  // frame 2 fails, the request after the loop is for group 5.
  int32_t group = -1;
  for (int32_t frame = 0; frame < p_sprite.frame_count; ++frame) {
    const graphics::TPageEntry* entry = p_sprite.GetTexture(frame);
    // A frame without a texture entry has no page to act on and is passed over.
    if (!entry) continue;
    if (p_action == PageAction::Flush)
      FlushSpritePage(r_graphics, entry->texture_page);
    else
      (void)PrefetchSpritePage(r_graphics, entry->texture_page, &group);
  }
  if (p_action == PageAction::Prefetch) r_graphics.texture_loads.PrefetchGroup(group);
}

// What one sprite of a prefetch or flush gives: handled, or the call stops with -1.
enum class PageOutcome : uint8_t { Missing, Done, Stop };

// The order of the tests matters: the sprite must exist before its kind is read, and vector
// sprites are refused before graphics is asked for, so they get their message even when there is
// none.
PageOutcome PageSprite(int32_t p_index, PageAction p_action, const PageTexts& p_texts) {
  const CSprite* found = FindSpriteByIndex(p_index);
  if (!found) {
    platform::DebugConsole().Output("%s: Sprite id %d not found\n", p_texts.name, p_index);
    return PageOutcome::Missing;
  }
  if (IsVector(*found)) {
    platform::DebugConsole().Output("%s: not supported for vector sprites (sprite id %d)\n", p_texts.name,
                                    p_index);
    return PageOutcome::Stop;
  }
  Graphics* graphics = Graphics::Get();
  // Without graphics there is nothing to page, but the outcome stays the one the sprite's kind
  // would give with graphics.
  if (!graphics) return found->kind == SpriteKind::Skeleton ? PageOutcome::Stop : PageOutcome::Done;
  if (found->kind == SpriteKind::Skeleton) {
    SkeletonPages(*graphics, *found, p_index, p_action, p_texts);
    // A skeleton sprite ends in Stop even after its pages were handled, so the script sees -1, and
    // in an array the sprites after it are not reached.
    return PageOutcome::Stop;
  }
  BitmapPages(*graphics, *found, p_action);
  return PageOutcome::Done;
}

void PageOne(RValue& r_result, const RValue* p_args, PageAction p_action, const PageTexts& p_texts) {
  // The failure value is written first, so the Stop case can simply return.
  script::RValueSetReal(&r_result, -1);
  const int32_t index = PageLenientSprite(p_args, 0);
  // Vertices waiting in the batch may still use the textures about to be unbound, so they are
  // drawn first. A sprite that is not found unbinds nothing and needs no flush.
  if (p_action == PageAction::Flush && FindSpriteByIndex(index))
    if (Graphics* graphics = Graphics::Get()) graphics->FlushBatch();
  switch (PageSprite(index, p_action, p_texts)) {
    // A missing sprite has already been reported by PageSprite and still counts as success, giving
    // 0.
    case PageOutcome::Missing:
    case PageOutcome::Done:
      script::RValueSetReal(&r_result, 0);
      return;
    case PageOutcome::Stop:
      return;
  }
}

void PageArray(RValue& r_result, RValue* p_args, PageAction p_action, const PageTexts& p_texts) {
  script::RValueSetReal(&r_result, -1);
  // The kind must be known to be an array before its length and record are read.
  if (!script::IsKind(p_args[0], script::ValueKind::Array)) {
    platform::DebugConsole().Output("%s: parameter should be array of sprite indices\n", p_texts.name);
    return;
  }
  const int32_t count = script::ArrayLength(p_args[0]);
  // An array without element storage (a new, empty one) is no list of sprites.
  if (!p_args[0].pArray || !p_args[0].pArray->m_elements) {
    platform::DebugConsole().Output("%s: array parameter invalid\n", p_texts.name);
    return;
  }
  // One flush before the loop is enough for the whole array, since nothing is drawn between the
  // sprites.
  if (p_action == PageAction::Flush)
    if (Graphics* graphics = Graphics::Get()) graphics->FlushBatch();
  for (int32_t i = 0; i < count; ++i) {
    RValue* element = script::ArrayElementAt(&p_args[0], i);
    if (!element) continue;
    // The element is treated as an argument list of length one, hence position 0.
    const int32_t index = PageStrictSprite(element, 0);
    // A missing sprite does not end the loop, but Stop does: for a bitmap, a vector and another
    // bitmap sprite, the first is paged, the second ends the call with -1 and the third is
    // untouched. Work already done is not undone.
    if (PageSprite(index, p_action, p_texts) == PageOutcome::Stop) return;
  }
  // Reached only when no element stopped the call, so an array whose sprites were all missing also
  // gives 0.
  script::RValueSetReal(&r_result, 0);
}

PAGE_BUILTIN(SpritePrefetch) {
  PageOne(r_result, p_args, PageAction::Prefetch, {"sprite_prefetch"});
}
PAGE_BUILTIN(SpriteFlush) {
  PageOne(r_result, p_args, PageAction::Flush, {"sprite_flush"});
}
PAGE_BUILTIN(SpritePrefetchMulti) {
  PageArray(r_result, p_args, PageAction::Prefetch, {"sprite_prefetch_multi"});
}
PAGE_BUILTIN(SpriteFlushMulti) {
  PageArray(r_result, p_args, PageAction::Flush, {"sprite_flush_multi"});
}

// Writes pixels as a PNG file of the save area (a temporary renamed into place).
bool SavePng(const char* p_name, const uint32_t* p_pixels, int32_t p_width, int32_t p_height) {
  const auto png = graphics::EncodePng(p_pixels, p_width, p_height);
  // The save area call takes a 32-bit size, so a larger encoding is refused before the casts below
  // could cut it.
  if (!png.Ok() || png.value->size() > size_t(INT32_MAX)) return false;
  return data::WriteFileToSaveArea(p_name, png.value->data(), int32_t(png.value->size()));
}

PAGE_BUILTIN(SpriteSave) {
  CSprite* found = FindSpriteByIndex(PageLenientSprite(p_args, 0));
  // An unknown sprite ends the call without a message or a file.
  if (!found) return;
  if (found->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError("sprite_save: not supported for vector sprites");
    return;
  }
  // The file name is the third argument; the second is the frame number.
  const char* name = script::ArgumentToString(p_args, 2);
  // A sprite without frames gets an empty bitmap, so both that case and a frame without pixels end
  // at the validity test below.
  const graphics::CBitmap32 image =
      found->frame_count > 0 ? found->FrameBitmap(script::ArgumentToInt32(p_args, 1)) : graphics::CBitmap32();
  if (!image.IsValid()) {
    platform::DebugConsole().Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  // The frame's own size: a bitmap smaller than the sprite is never read past its end.
  if (!name || !SavePng(name, image.GetPixels().data(), image.GetWidth(), image.GetHeight()))
    platform::DebugConsole().Output("sprite_save() failed - cannot write %s\n", name ? name : "");
}

PAGE_BUILTIN(SpriteSaveStrip) {
  CSprite* found = FindSpriteByIndex(PageLenientSprite(p_args, 0));
  const char* name = script::ArgumentToString(p_args, 1);
  if (!found || !name) return;
  if (found->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError("sprite_save_strip: not supported for vector sprites");
    return;
  }
  // With no frames the strip would have no width, so no file is written.
  if (found->frame_count <= 0) return;
  const int32_t width = found->width, height = found->height;
  // Each factor is widened before multiplying, so the pixel count is not computed in 32 bits.
  std::vector<uint32_t> strip(size_t(width) * size_t(found->frame_count) * size_t(height), kOpaqueBlack);
  // One strip row spans all frames. With width 32 and 4 frames the stride is 128, and row 1 of
  // frame 2 starts at 1 * 128 + 2 * 32 = 192.
  const size_t stride = size_t(width) * size_t(found->frame_count);
  for (int32_t frame = 0; frame < found->frame_count; ++frame) {
    // A single missing bitmap gives up the whole strip. The file is written only after the loop,
    // so no partial strip is saved.
    if (found->bitmaps.empty() || size_t(frame) >= found->bitmaps.size() ||
        !found->bitmaps[size_t(frame)].IsValid()) {
      platform::DebugConsole().Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    // Each frame into its column, cut to the sprite's size.
    const graphics::CBitmap32& bitmap = found->bitmaps[size_t(frame)];
    // Taking the smaller size keeps a wide frame out of its neighbour's column and a narrow one
    // from being read past its row.
    const int32_t columns = std::min(bitmap.GetWidth(), width);
    const int32_t rows = std::min(bitmap.GetHeight(), height);
    // Source and destination step differently: the source by the bitmap's own width, the strip by
    // its full stride.
    for (int32_t row = 0; row < rows; ++row)
      std::copy_n(bitmap.GetPixels().data() + size_t(row) * size_t(bitmap.GetWidth()), columns,
                  strip.data() + size_t(row) * stride + size_t(frame) * size_t(width));
  }
  if (!SavePng(name, strip.data(), int32_t(stride), height))
    platform::DebugConsole().Output("sprite_save_strip() failed - cannot write %s\n", name);
}

PAGE_BUILTIN(SpriteSetAlphaFromSprite) {
  CSprite* target = FindSpriteByIndex(PageLenientSprite(p_args, 0));
  const CSprite* source = FindSpriteByIndex(PageLenientSprite(p_args, 1));
  // Both sprites must exist; if either is missing the call ends quietly and the target is
  // unchanged.
  if (!target || !source) return;
  if (target->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
        "sprite");
    return;
  }
  if (source->kind != SpriteKind::Bitmap) {
    script::ReportRuntimeError(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
        "transparency from is a vector sprite");
    return;
  }
  // The kinds are settled here; whether the two sprites own their frames is tested inside the
  // method.
  target->SetAlphaFromSprite(*source);
}

struct PageRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The count in each row must cover the highest argument its routine reads: sprite_save reads
// p_args[2] and so needs 3.
constexpr PageRow kPageRows[] = {
    {"sprite_prefetch", 1, SpritePrefetch},
    {"sprite_prefetch_multi", 1, SpritePrefetchMulti},
    {"sprite_flush", 1, SpriteFlush},
    {"sprite_flush_multi", 1, SpriteFlushMulti},
    {"sprite_save", 3, SpriteSave},
    {"sprite_save_strip", 2, SpriteSaveStrip},
    {"sprite_set_alpha_from_sprite", 2, SpriteSetAlphaFromSprite},
};

}  // namespace

void CSprite::SetAlphaFromSprite(const CSprite& p_source) {
  // A source without frames has no alpha to give, so the call ends before the ownership tests and
  // without an error.
  if (p_source.frame_count <= 0) return;
  // Frame entries the sprite does not own are refused before a pixel changes, because the steps at
  // the end upload and rebuild the sprite's own. A sprite with no frame entries passes.
  if (!frames.empty() && !frames_owned) {
    script::ReportRuntimeError(
        "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (!p_source.frames.empty() && !p_source.frames_owned) {
    script::ReportRuntimeError(
        "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  // Also keeps the modulo in the loop from dividing by zero.
  if (p_source.bitmaps.empty()) return;
  // The source frames repeat when there are fewer of them: a target with 5 bitmaps and a source
  // with 2 uses source frames 0, 1, 0, 1, 0. Extra source frames are unused.
  for (size_t i = 0; i < bitmaps.size(); ++i)
    bitmaps[i].SetAlphaFromBitmap(&p_source.bitmaps[i % p_source.bitmaps.size()]);
  // The loop changed only the bitmaps, so the textures have to be uploaded again before the new
  // alpha can be drawn.
  UploadOwnTextures();
  RebuildOwnFrameEntries();
}

void RegisterSpritePageBuiltins() {
  for (const PageRow& row : kPageRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
