// Sprites made or changed at run time: their own texture pages and frame entries made from
// bitmaps, masks from the bitmaps, a sprite remade from one image or grown by one frame, copies
// of another sprite and frames merged from one.
//
// Every operation keeps one of two arrangements: frames shared with the game data (no own pages,
// no bitmaps), or owned entries over own pages, one per frame, with bitmaps when the pixels are
// kept. (Entries copied from a sprite of the game data into one without bitmaps keep that
// sprite's pages, which the game data holds.)
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

// p_image cut to (or padded with transparent pixels to) p_width x p_height, its top-left kept.
graphics::CBitmap32 CutToSize(graphics::CBitmap32 p_image, int32_t p_width, int32_t p_height) {
  if (!p_image.IsValid() || p_width <= 0 || p_height <= 0) return {};
  if (p_image.GetWidth() == p_width && p_image.GetHeight() == p_height) return p_image;
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height), 0);
  const int32_t columns = std::min(p_width, p_image.GetWidth());
  const int32_t rows = std::min(p_height, p_image.GetHeight());
  for (int32_t y = 0; y < rows; ++y)
    std::copy_n(p_image.GetPixels().begin() + ptrdiff_t(y) * p_image.GetWidth(), columns,
                pixels.begin() + ptrdiff_t(y) * p_width);
  return graphics::CBitmap32::FromPixels(std::move(pixels), p_width, p_height);
}

// A copy of a page the sprite made, read back whole; -1 when it cannot be read.
int32_t CopyPage(int32_t p_page) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  const graphics::TexturePage* page = graphics ? graphics->texture_pages.Find(p_page) : nullptr;
  if (!page) return -1;
  const graphics::CBitmap32 pixels = ReadPageRegion(p_page, 0, 0, page->width, page->height);
  return pixels.IsValid() ? graphics->texture_pages.CreateFromBitmap(&pixels) : -1;
}

// A page made from p_bitmap (preloaded when p_preload); -1 without graphics or a valid bitmap.
int32_t UploadPage(const graphics::CBitmap32& p_bitmap, bool p_preload) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || !p_bitmap.IsValid()) return -1;
  const int32_t page = graphics->texture_pages.CreateFromBitmap(&p_bitmap);
  if (p_preload && page >= 0) graphics->texture_pages.Preload(page);
  return page;
}

// A page made from a compressed image file as it is; -1 without graphics or when the device
// cannot hold it.
int32_t UploadCompressedPage(const std::vector<uint8_t>& p_image, int32_t p_width, int32_t p_height,
                             bool p_preload) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || p_image.empty()) return -1;
  const int32_t page = graphics->texture_pages.CreateFromPixels(
      p_width, p_height, p_image.data(), p_image.size(), graphics::kFormatRgba8, graphics::kPixelsCompressed);
  if (p_preload && page >= 0) graphics->texture_pages.Preload(page);
  return page;
}

// p_value times p_scale, truncated, within an entry field's 16 bits.
int16_t ScaleField(int16_t p_value, float p_scale) {
  const int32_t scaled = script::TruncateToInt32(double(float(p_value) * p_scale));
  return int16_t(std::clamp<int32_t>(scaled, INT16_MIN, INT16_MAX));
}

// Appends copies of p_source's frames to r_sprite, which owns its frames afterwards (entries it
// shared with the game data become copies over the same pages). Each page the source made is
// copied whole; each entry is copied with its x offset and crop width scaled by p_x_scale, its
// y offset and crop height by p_y_scale, and moved onto the copy of its page: an entry on no
// page the source made gets -1 and p_message (with the source's index) on the debug console.
// An entry of the game data keeps its page. p_source may be r_sprite itself.
void AppendCopiedFrames(CSprite& r_sprite, const CSprite& p_source, float p_x_scale, float p_y_scale,
                        const char* p_message) {
  constexpr graphics::TPageEntry kNoPage{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
  std::vector<graphics::TPageEntry> entries;
  for (const graphics::TPageEntry* entry : p_source.frames) entries.push_back(entry ? *entry : kNoPage);
  const std::vector<int32_t> source_pages = p_source.own_textures;
  const bool source_owned = p_source.frames_owned;
  if (!r_sprite.frames_owned) {
    r_sprite.own_entries.clear();
    for (const graphics::TPageEntry* entry : r_sprite.frames)
      r_sprite.own_entries.push_back(entry ? *entry : kNoPage);
  }
  const size_t first_copy = r_sprite.own_textures.size();
  for (int32_t page : source_pages) r_sprite.own_textures.push_back(CopyPage(page));
  for (graphics::TPageEntry entry : entries) {
    entry.x_offset = ScaleField(entry.x_offset, p_x_scale);
    entry.crop_width = ScaleField(entry.crop_width, p_x_scale);
    entry.y_offset = ScaleField(entry.y_offset, p_y_scale);
    entry.crop_height = ScaleField(entry.crop_height, p_y_scale);
    if (source_owned) {
      const auto at = std::find(source_pages.begin(), source_pages.end(), int32_t(entry.texture_page));
      if (at == source_pages.end()) platform::DebugConsole().Output(p_message, p_source.index);
      entry.texture_page = int16_t(
          at == source_pages.end() ? -1
                                   : r_sprite.own_textures[first_copy + size_t(at - source_pages.begin())]);
    }
    r_sprite.own_entries.push_back(entry);
  }
  r_sprite.frames.assign(r_sprite.own_entries.size(), nullptr);
  for (size_t i = 0; i < r_sprite.own_entries.size(); ++i) r_sprite.frames[i] = &r_sprite.own_entries[i];
  r_sprite.frames_owned = true;
}

// Without pixels to cut, the source's pages are copied as they are and its entries scaled to
// this sprite's size; the box takes in the source's, scaled alike (a sprite that had no frames
// takes it as it is).
void AddFramesWithoutPixels(CSprite& r_sprite, const CSprite& p_source, bool p_had_frames) {
  const float x_scale = p_source.width > 0 ? float(r_sprite.width) / float(p_source.width) : 1.0f;
  const float y_scale = p_source.height > 0 ? float(r_sprite.height) / float(p_source.height) : 1.0f;
  const float left = p_source.bbox_left * x_scale, right = p_source.bbox_right * x_scale;
  const float top = p_source.bbox_top * y_scale, bottom = p_source.bbox_bottom * y_scale;
  const int32_t added = p_source.frame_count;
  AppendCopiedFrames(r_sprite, p_source, x_scale, y_scale,
                     "CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n");
  r_sprite.frame_count += added;
  r_sprite.bbox_left = p_had_frames ? std::min(r_sprite.bbox_left, left) : left;
  r_sprite.bbox_top = p_had_frames ? std::min(r_sprite.bbox_top, top) : top;
  r_sprite.bbox_right = p_had_frames ? std::max(r_sprite.bbox_right, right) : right;
  r_sprite.bbox_bottom = p_had_frames ? std::max(r_sprite.bbox_bottom, bottom) : bottom;
  r_sprite.ComputeCullRadius();
}

// The box of the pixels of every frame whose alpha, compared as p & 0xFF000000, exceeds
// p_tolerance; 0, 0, 0, 0 when none does. Only the frames before the first that cannot be read
// count, and none read gives nothing.
std::optional<RectF> ToleranceBox(const CSprite& p_sprite, uint32_t p_tolerance) {
  int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
  int32_t read = 0;
  for (; read < p_sprite.frame_count; ++read) {
    const graphics::CBitmap32 bitmap = p_sprite.FrameBitmap(read);
    if (!bitmap.IsValid()) break;
    const std::vector<uint32_t>& pixels = bitmap.GetPixels();
    const int32_t width = bitmap.GetWidth();
    for (size_t at = 0; width > 0 && at < pixels.size(); ++at) {
      if ((pixels[at] & 0xFF000000u) <= p_tolerance) continue;
      const auto x = int64_t(at % size_t(width)), y = int64_t(at / size_t(width));
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (read == 0) return std::nullopt;
  if (right < 0) return RectF{};
  return RectF{float(left), float(top), float(right), float(bottom)};
}

}  // namespace

CSprite::CSprite() = default;

CSprite::~CSprite() {
  SetNineSliceData(nullptr);
  FreeOwnTextures();
}

void CSprite::FreeOwnTextures() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  for (int32_t& page : own_textures) {
    if (page >= 0 && graphics) graphics->texture_pages.Unload(page);
    page = -1;
  }
}

void CSprite::UploadOwnTextures() {
  FreeOwnTextures();
  if (!frames.empty() && !frames_owned) return;  // the game data's frames
  if (!compressed_image.empty()) {
    own_textures = {UploadCompressedPage(compressed_image, width, height, preload)};
    return;
  }
  own_textures.assign(bitmaps.size(), -1);
  for (size_t i = 0; i < bitmaps.size(); ++i) own_textures[i] = UploadPage(bitmaps[i], preload);
}

void CSprite::RebuildOwnFrameEntries() {
  if (!frames.empty() && !frames_owned) return;
  const size_t count = compressed_image.empty() ? bitmaps.size() : 1;
  own_entries.assign(count, graphics::TPageEntry{});
  frames.assign(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const auto w = int16_t(compressed_image.empty() ? bitmaps[i].GetWidth() : width);
    const auto h = int16_t(compressed_image.empty() ? bitmaps[i].GetHeight() : height);
    own_entries[i] = {0, 0, w, h, 0, 0, w, h, w, h, int16_t(i < own_textures.size() ? own_textures[i] : -1)};
    frames[i] = &own_entries[i];
  }
  frames_owned = true;
}

void CSprite::BuildMasksFromBitmaps() {
  runtime_masks.clear();
  if (collision_kind != CollisionKind::Precise || !transparent || bitmaps.empty()) return;
  if (!MasksFit(size_t(std::max(frame_count, 0)))) return;
  AllocateRuntimeMasks();
  for (size_t i = 0; i < runtime_masks.size() && i < bitmaps.size(); ++i)
    FillFrameMask(*this, {}, runtime_masks[i], &bitmaps[i], MaskShape::Precise, 0);
}

void CSprite::SetCollisionMask(bool p_separate, int32_t p_mode, const RectF& p_box, int32_t p_shape,
                               uint32_t p_tolerance) {
  separate_masks = p_separate;
  const auto shape = MaskShape(p_shape >= 0 && p_shape <= int32_t(MaskShape::Diamond) ? p_shape : 0);
  if (p_mode == int32_t(BBoxMode::Manual)) {
    bbox_mode = BBoxMode::Manual;
    bbox_left = p_box.left;
    bbox_top = p_box.top;
    bbox_right = p_box.right;
    bbox_bottom = p_box.bottom;
    // A mask of pixels or the box alone is cut to the frame: mask bits past its edge would be
    // read from the next or previous row. An inscribed shape keeps the box as given.
    if (shape != MaskShape::Ellipse && shape != MaskShape::Diamond) {
      const float right_edge = float(std::max(width - 1, 0));
      const float bottom_edge = float(std::max(height - 1, 0));
      bbox_left = std::clamp(bbox_left, 0.0f, right_edge);
      bbox_right = std::clamp(bbox_right, 0.0f, right_edge);
      bbox_top = std::clamp(bbox_top, 0.0f, bottom_edge);
      bbox_bottom = std::clamp(bbox_bottom, 0.0f, bottom_edge);
    }
    ComputeCullRadius();
  } else if (p_mode >= 0 && p_mode < int32_t(BBoxMode::Manual)) {
    bbox_mode = BBoxMode(p_mode);
    ComputeBoundingBox();
    // The automatic box of a mask holds the pixels above the tolerance, not every visible one.
    const std::optional<RectF> box =
        bbox_mode == BBoxMode::Automatic && p_tolerance != 0 && kind == SpriteKind::Bitmap
            ? ToleranceBox(*this, p_tolerance)
            : std::nullopt;
    if (box) {
      bbox_left = box->left;
      bbox_top = box->top;
      bbox_right = box->right;
      bbox_bottom = box->bottom;
    }
  }
  collision_kind = shape == MaskShape::Rectangle ? CollisionKind::BoundingBox : CollisionKind::Precise;
  runtime_masks.clear();
  if (shape == MaskShape::Rectangle || frame_count <= 0) return;
  const size_t count = size_t(separate_masks ? frame_count : 1);
  if (!MasksFit(count)) {
    // Too large a box for masks: it collides as a whole.
    platform::DebugConsole().OutputError("sprite_collision_mask: the box is too large for a mask\n");
    collision_kind = CollisionKind::BoundingBox;
    return;
  }
  std::vector<std::vector<uint8_t>> masks(count, std::vector<uint8_t>(MaskSize(), 0));
  for (int32_t frame = 0; frame < frame_count; ++frame) {
    std::vector<uint8_t>& mask = masks[separate_masks ? size_t(frame) : 0];
    const graphics::CBitmap32 pixels =
        shape == MaskShape::Precise ? FrameBitmap(frame) : graphics::CBitmap32{};
    // One shared mask gathers every frame's pixels.
    const std::vector<uint8_t> before = separate_masks ? std::vector<uint8_t>{} : mask;
    FillFrameMask(*this, before, mask, &pixels, shape, p_tolerance);
    if (shape != MaskShape::Precise && !separate_masks) break;
  }
  runtime_masks = std::move(masks);
}

graphics::CBitmap32 CSprite::FrameBitmap(int32_t p_frame) const {
  if (p_frame >= 0 && size_t(p_frame) < bitmaps.size() && bitmaps[size_t(p_frame)].IsValid())
    return bitmaps[size_t(p_frame)];
  return GenerateBitmapDataForFrame(*this, p_frame);
}

void CSprite::SetFromBitmap(const graphics::CBitmap32& p_image, CollisionKind p_collision, bool p_transparent,
                            bool p_smooth, bool p_preload, int32_t p_x_origin, int32_t p_y_origin) {
  const char* kept_name = name;
  const int32_t kept_index = index;
  Clear();
  name = kept_name;
  index = kept_index;
  frame_count = 1;
  width = p_image.GetWidth();
  height = p_image.GetHeight();
  bbox_mode = BBoxMode::Automatic;
  transparent = p_transparent;
  smooth = p_smooth;
  preload = p_preload;
  collision_kind = p_collision;
  x_origin = p_x_origin;
  y_origin = p_y_origin;
  bitmaps = {p_image};
  UploadOwnTextures();
  RebuildOwnFrameEntries();
  ComputeBoundingBox();
  BuildMasksFromBitmaps();
}

void CSprite::AddFrameFromBitmap(graphics::CBitmap32 p_image) {
  if (frame_count == 0) {
    width = p_image.GetWidth();
    height = p_image.GetHeight();
  }
  // When the sprite made the pages of all its frames, they stay and only the new frame gets one:
  // a sprite grown frame by frame does not remake every page on every frame.
  const bool pages_kept =
      frames_owned && bitmaps.size() == size_t(frame_count) && own_textures.size() == bitmaps.size();
  // Frames whose pixels are not kept (a sprite loaded without them, or one that took copied
  // frames) are read back first: their pages are made again from the bitmaps below.
  if (compressed_image.empty() && bitmaps.size() < size_t(frame_count)) {
    std::vector<graphics::CBitmap32> kept;
    for (int32_t j = 0; j < frame_count; ++j) kept.push_back(CutToSize(FrameBitmap(j), width, height));
    bitmaps = std::move(kept);
  }
  bitmaps.resize(size_t(frame_count));
  bitmaps.push_back(CutToSize(std::move(p_image), width, height));
  frame_count = int32_t(bitmaps.size());
  frames.clear();
  frames_owned = true;
  if (pages_kept)
    own_textures.push_back(UploadPage(bitmaps.back(), preload));
  else
    UploadOwnTextures();
  RebuildOwnFrameEntries();
  if (bbox_mode != BBoxMode::Automatic) {
    ComputeBoundingBox();
  } else {
    const graphics::OpaqueBounds opaque = bitmaps.back().GetOpaqueBounds();
    const bool first = frame_count == 1;
    bbox_left = first ? opaque.left : std::min(bbox_left, opaque.left);
    bbox_top = first ? opaque.top : std::min(bbox_top, opaque.top);
    bbox_right = first ? opaque.right : std::max(bbox_right, opaque.right);
    bbox_bottom = first ? opaque.bottom : std::max(bbox_bottom, opaque.bottom);
    ComputeCullRadius();
  }
  BuildMasksFromBitmaps();
}

bool CSprite::Assign(const CSprite& p_source) {
  if (p_source.kind != SpriteKind::Bitmap || &p_source == this) return &p_source == this;
  const char* kept_name = name;
  const int32_t kept_index = index;
  const float kept_speed = playback_speed;
  const int32_t kept_speed_type = playback_speed_type;
  FreeOwnTextures();
  Clear();
  name = kept_name;
  index = kept_index;
  playback_speed = kept_speed;
  playback_speed_type = kept_speed_type;
  width = p_source.width;
  height = p_source.height;
  bbox_left = p_source.bbox_left;
  bbox_top = p_source.bbox_top;
  bbox_right = p_source.bbox_right;
  bbox_bottom = p_source.bbox_bottom;
  transparent = p_source.transparent;
  smooth = p_source.smooth;
  preload = p_source.preload;
  bbox_mode = p_source.bbox_mode;
  collision_kind = p_source.collision_kind;
  x_origin = p_source.x_origin;
  y_origin = p_source.y_origin;
  frame_count = p_source.frame_count;
  cull_radius = p_source.cull_radius;
  nine_slice = p_source.NineSlice();
  mask_data = nullptr;
  mask_count = 0;
  if (!p_source.frames_owned) {
    frames = p_source.frames;  // the game data's entries, shared
    frames_owned = false;
  } else if (!p_source.compressed_image.empty()) {
    compressed_image = p_source.compressed_image;
    frames_owned = true;
    UploadOwnTextures();
    RebuildOwnFrameEntries();
  } else if (p_source.bitmaps.empty()) {
    // Pages without kept pixels: each copied whole, the entries moved onto the copies.
    own_textures.clear();
    frames_owned = true;
    AppendCopiedFrames(*this, p_source, 1.0f, 1.0f,
                       "CSprite::Assign() Error duplicating TPE data for sprite %d\n");
  } else {
    bitmaps = p_source.bitmaps;
    frames_owned = true;
    UploadOwnTextures();
    RebuildOwnFrameEntries();
  }
  BuildMasksFromBitmaps();
  return true;
}

bool CSprite::AddFromSprite(const CSprite& p_source) {
  const bool had_frames = frame_count > 0;
  if (frame_count == 0) {
    width = p_source.width;
    height = p_source.height;
  }
  if (from_game_data) {
    script::ReportRuntimeError(
        "sprite_merge() requires the destination sprite to have been either duplicated or loaded "
        "dynamically");
    return false;
  }
  if (bitmaps.empty()) {
    AddFramesWithoutPixels(*this, p_source, had_frames);
  } else {
    // The merged frames' pixels, cut (or padded) to this sprite's size.
    const int32_t added = p_source.frame_count;
    for (int32_t j = 0; j < added; ++j) bitmaps.push_back(CutToSize(p_source.FrameBitmap(j), width, height));
    frame_count = int32_t(bitmaps.size());
    frames.clear();
    frames_owned = true;
    UploadOwnTextures();
    RebuildOwnFrameEntries();
    ComputeBoundingBox();
  }
  BuildMasksFromBitmaps();
  return true;
}

}  // namespace sprite
