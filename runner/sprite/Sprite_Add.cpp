// Sprites added at run time: from image files (the save area first, then the game's own files),
// from data: URLs, from vector files, as copies of other sprites, and empty; and a sprite
// replaced from an image.
//
// A sprite is built whole into a record of its own and enters the table only once it is made,
// so a load that fails leaves nothing behind (and the next addition takes the same index).
// Images are decoded whole (sprite_add: PNG, JPEG and GIF; sprite_add_ext also the texture
// pages' op-stream images); one larger than the device's texture limit is refused. An ASTC image
// is not decoded: its blocks become the sprite's one page as they are.
#include "runner/sprite/Sprite_Add.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_NineSlice.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

constexpr const char kDataUrlPrefix[] = "data:";
// Sizes a sprite may have without a device to ask (tests and headless runs without pages).
constexpr int32_t kFallbackTextureLimit = 16384;
// The placeholder of a download that failed: a disc of the draw colour filling a square.
constexpr int32_t kPlaceholderSize = 64;

bool StartsWith(const char* p_text, const char* p_prefix) {
  return std::strncmp(p_text, p_prefix, std::strlen(p_prefix)) == 0;
}

// The bytes of a data: URL: the standard base64 text after the first comma.
std::optional<std::vector<uint8_t>> DataUrlBytes(const char* p_url, std::string* out_error) {
  const char* comma = std::strchr(p_url, ',');
  if (!comma) {
    *out_error = "the data: URL has no comma";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(data::Base64DecodedLength(comma + 1));
  bytes.resize(data::Base64Decode(comma + 1, bytes.size(), bytes.data(), false));
  if (bytes.empty()) {
    *out_error = "the data: URL holds no bytes";
    return std::nullopt;
  }
  return bytes;
}

// A sprite record of p_count frames of p_width x p_height with the load's options, owning its
// frames; the caller gives it their pixels and pages.
std::unique_ptr<CSprite> NewLoadedSprite(int32_t p_count, int32_t p_width, int32_t p_height,
                                         const ImageLoadOptions& p_options) {
  auto made = std::make_unique<CSprite>();
  made->frame_count = p_count;
  made->width = p_width;
  made->height = p_height;
  made->smooth = p_options.smooth;
  made->bbox_mode = BBoxMode::Automatic;
  made->preload = true;
  made->collision_kind = p_options.precise ? CollisionKind::Precise : CollisionKind::BoundingBox;
  made->x_origin = p_options.x_origin;
  made->y_origin = p_options.y_origin;
  made->frames_owned = true;
  return made;
}

// False, saying why, for an image larger than the texture limit.
bool WithinTextureLimit(int32_t p_width, int32_t p_height, int32_t p_limit, std::string* out_error) {
  if (p_width <= p_limit && p_height <= p_limit) return true;
  *out_error = "the image (" + std::to_string(p_width) + " x " + std::to_string(p_height) +
               ") is larger than the texture limit of " + std::to_string(p_limit);
  return false;
}

// True when the device can sample textures of the image's compressed format (always true
// without a device: the page is made when one is).
bool DeviceTakesFormat(uint32_t p_image_format) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || !graphics->Device()) return true;
  uint32_t support = 0;
  const gal::Result result =
      graphics->Device()->CheckFormatSupport(graphics::TextureFormatToDevice(p_image_format), &support);
  return result.Succeeded() && (support & gal::kSupportShaderSample) != 0;
}

// A one-frame sprite over a compressed texture image taken as it is. Its blocks hold no pixels
// to scan, so its box is the whole image and it has no per-pixel masks.
std::unique_ptr<CSprite> MakeSpriteFromCompressedImage(std::vector<uint8_t> p_bytes,
                                                       const ImageLoadOptions& p_options,
                                                       std::string* out_error) {
  const graphics::ImageResult<graphics::ImageHeader> header = graphics::ReadImageHeader(p_bytes);
  if (!header.Ok()) {
    *out_error = header.error;
    return nullptr;
  }
  if (!WithinTextureLimit(header.value->width, header.value->height, SpriteTextureLimit(), out_error))
    return nullptr;
  if (!DeviceTakesFormat(header.value->format)) {
    *out_error = "the graphics device cannot draw ASTC textures";
    return nullptr;
  }
  std::unique_ptr<CSprite> made = NewLoadedSprite(1, header.value->width, header.value->height, p_options);
  made->compressed_image = std::move(p_bytes);
  made->UploadOwnTextures();
  if (made->own_textures.empty() || made->own_textures[0] < 0) {
    *out_error = "the ASTC image could not be made into a texture";
    return nullptr;
  }
  made->RebuildOwnFrameEntries();
  made->bbox_left = made->bbox_top = 0;
  made->bbox_right = float(made->width - 1);
  made->bbox_bottom = float(made->height - 1);
  made->ComputeCullRadius();
  return made;
}

}  // namespace

int32_t SpriteTextureLimit() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics && graphics->Device() ? graphics->textures.MaxTextureSize() : kFallbackTextureLimit;
}

std::optional<std::vector<uint8_t>> ReadImageFile(const char* p_name, std::string* out_error) {
  if (StartsWith(p_name, kDataUrlPrefix)) return DataUrlBytes(p_name, out_error);
  int32_t size = 0;
  unsigned char* bytes = data::ReadSaveAreaFile(p_name, &size);
  if (!bytes) bytes = data::ReadBundleFile(p_name, &size);
  if (!bytes) {
    *out_error = std::string("file not found: ") + p_name;
    return std::nullopt;
  }
  std::vector<uint8_t> copy(bytes, bytes + size);
  script::MemFree(bytes);
  return copy;
}

std::optional<graphics::CBitmap32> DecodeSpriteImage(std::span<const uint8_t> p_bytes,
                                                     std::string* out_error) {
  return DecodeSpriteImage(p_bytes, SpriteTextureLimit(), out_error);
}

std::optional<graphics::CBitmap32> DecodeSpriteImage(std::span<const uint8_t> p_bytes,
                                                     int32_t p_texture_limit, std::string* out_error,
                                                     bool* out_undecodable) {
  const graphics::ImageContainer container = graphics::IdentifyImage(p_bytes);
  if (container == graphics::ImageContainer::None || container == graphics::ImageContainer::Dds ||
      container == graphics::ImageContainer::Raw) {
    *out_error = "not an image the sprites read";
    return std::nullopt;
  }
  graphics::ImageResult<graphics::DecodedImage> decoded = graphics::DecodeImage(p_bytes);
  if (!decoded.Ok() || decoded.value->format != graphics::kImageFormatRgba8) {
    *out_error = decoded.Ok() ? "the image is not in 32-bit colour" : decoded.error;
    if (out_undecodable) *out_undecodable = true;
    return std::nullopt;
  }
  const graphics::DecodedImage& image = *decoded.value;
  if (!WithinTextureLimit(image.width, image.height, p_texture_limit, out_error)) return std::nullopt;
  std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
  std::memcpy(pixels.data(), image.pixels.data(), pixels.size() * 4);
  return graphics::CBitmap32::FromPixels(std::move(pixels), image.width, image.height);
}

std::unique_ptr<CSprite> MakeSpriteFromImage(const graphics::CBitmap32& p_image,
                                             const ImageLoadOptions& p_options) {
  if (!p_image.IsValid()) {
    platform::DebugConsole().OutputError("CSprite::LoadStrip :: Unable to load sprite data\n");
    return nullptr;
  }
  const int32_t count = p_options.frames > 0 ? p_options.frames : 1;
  const int32_t frame_width = p_image.GetWidth() / count;
  if (frame_width <= 0) return nullptr;
  std::unique_ptr<CSprite> made = NewLoadedSprite(count, frame_width, p_image.GetHeight(), p_options);
  made->transparent = p_options.remove_background;
  // Each frame is its part of the strip; columns past the last whole frame are dropped.
  for (int32_t i = 0; i < count; ++i) {
    graphics::CBitmap32 frame =
        graphics::CBitmap32::FromRegion(p_image, i * frame_width, 0, frame_width, made->height);
    if (p_options.remove_background) {
      std::unique_ptr<graphics::TBitmap> plain = frame.ToTBitmap();
      if (plain) frame = graphics::CBitmap32::FromTBitmap32(*plain, true, p_options.smooth);
    }
    made->bitmaps.push_back(std::move(frame));
  }
  made->UploadOwnTextures();
  made->RebuildOwnFrameEntries();
  made->ComputeBoundingBox();
  made->BuildMasksFromBitmaps();
  return made;
}

// A name of more than four characters ending in ".json", in any case.
bool IsSkeletonName(std::string_view p_name) {
  constexpr std::string_view kExtension = ".json";
  if (p_name.size() <= kExtension.size()) return false;
  const std::string_view end = p_name.substr(p_name.size() - kExtension.size());
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != kExtension[i]) return false;
  return true;
}

std::unique_ptr<CSprite> MakeSkeletonSprite(std::unique_ptr<SkeletonSpriteData> p_data) {
  auto sprite = std::make_unique<CSprite>();
  sprite->kind = SpriteKind::Skeleton;
  sprite->frame_count = kSkeletonFrameCount;
  sprite->skeleton = std::move(p_data);
  RectF box;
  if (sprite->ComputeSkeletonBounds(&box)) {
    sprite->width = int32_t(std::trunc(box.right - box.left + 0.5f));
    sprite->height = int32_t(std::trunc(box.bottom - box.top + 0.5f));
  }
  sprite->bbox_mode = BBoxMode::FullImage;
  sprite->collision_kind = CollisionKind::BoundingBox;
  sprite->ComputeBoundingBox();
  return sprite;
}

namespace {

std::unique_ptr<CSprite> LoadImageSpriteFile(const char* p_name, const ImageLoadOptions& p_options,
                                             std::string* out_error);

}  // namespace

std::unique_ptr<CSprite> LoadSpriteFile(const char* p_name, const ImageLoadOptions& p_options,
                                        std::string* out_error) {
  if (!IsSkeletonName(p_name)) return LoadImageSpriteFile(p_name, p_options, out_error);
  auto data = std::make_unique<SkeletonSpriteData>();
  if (data->LoadFromPath(p_name)) return MakeSkeletonSprite(std::move(data));
  // Not a skeleton: perhaps an image under that name.
  std::unique_ptr<CSprite> image = LoadImageSpriteFile(p_name, p_options, out_error);
  if (!image) *out_error = data->LastError();
  return image;
}

namespace {

std::unique_ptr<CSprite> LoadImageSpriteFile(const char* p_name, const ImageLoadOptions& p_options,
                                             std::string* out_error) {
  std::optional<std::vector<uint8_t>> bytes = ReadImageFile(p_name, out_error);
  if (!bytes) return nullptr;
  const graphics::ImageContainer container = graphics::IdentifyImage(*bytes);
  if (container == graphics::ImageContainer::Astc)
    return MakeSpriteFromCompressedImage(std::move(*bytes), p_options, out_error);
  // The texture pages' own containers are not image files to this loader.
  if (container != graphics::ImageContainer::Png && container != graphics::ImageContainer::Jpeg &&
      container != graphics::ImageContainer::Gif) {
    *out_error = "not a JPEG, GIF, PNG or ASTC image";
    return nullptr;
  }
  const std::optional<graphics::CBitmap32> image = DecodeSpriteImage(*bytes, out_error);
  if (!image) return nullptr;
  std::unique_ptr<CSprite> made = MakeSpriteFromImage(*image, p_options);
  if (!made) *out_error = "the image is narrower than its frame count";
  return made;
}

}  // namespace

bool IsVectorFileName(std::string_view p_name) {
  constexpr std::string_view kExtension = ".vvs";
  if (p_name.starts_with(kDataUrlPrefix)) return false;
  const size_t dot = p_name.rfind('.');
  if (dot == std::string_view::npos || p_name.size() - dot != kExtension.size()) return false;
  for (size_t i = 0; i < kExtension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(p_name[dot + i])) != kExtension[i]) return false;
  return true;
}

std::unique_ptr<CSprite> LoadVectorSpriteFile(const char* p_name, const ImageLoadOptions& p_options,
                                              std::string* out_error) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(p_name, out_error);
  if (!bytes) return nullptr;
  return MakeVectorFileSprite(*bytes, p_options.x_origin, p_options.y_origin, *out_error);
}

std::string NewSpriteName(int32_t p_index) {
  return "__newsprite" + std::to_string(p_index);
}

int32_t Sprite_Add(const char* p_name, const ImageLoadOptions& p_options, std::string* out_error) {
  if (!p_name) return -1;
  std::unique_ptr<CSprite> made = IsVectorFileName(p_name)
                                      ? LoadVectorSpriteFile(p_name, p_options, out_error)
                                      : LoadSpriteFile(p_name, p_options, out_error);
  if (!made) return -1;
  const int32_t index = SpriteCount();
  return SpriteAdd(std::move(made), NewSpriteName(index).c_str());
}

bool Sprite_Replace(int32_t p_index, const char* p_name, const ImageLoadOptions& p_options,
                    std::string* out_error) {
  if (p_index < 0 || p_index >= SpriteCount() || !p_name) return false;
  std::unique_ptr<CSprite> made = LoadSpriteFile(p_name, p_options, out_error);
  if (!made) return false;
  Sprite_ReplaceWith(p_index, std::move(made));
  return true;
}

void Sprite_ReplaceWith(int32_t p_index, std::unique_ptr<CSprite> p_made) {
  std::unique_ptr<CSprite> made = std::move(p_made);
  CSprite* sprite = FindSpriteByIndex(p_index);
  if (!sprite) {
    (void)SpriteReplaceSlot(p_index, std::move(made), NewSpriteName(p_index).c_str());
  } else {
    // The record stays where it is (instances and layers hold its index); its contents change.
    made->name = sprite->name;
    made->index = p_index;
    made->playback_speed = sprite->playback_speed;
    made->playback_speed_type = sprite->playback_speed_type;
    (void)SpriteReplaceSlot(p_index, std::move(made), nullptr);
  }
  InvalidateNineSliceCache(p_index);
  Users().InvalidateUsers(p_index);
}

int32_t Sprite_AddEmpty() {
  const int32_t index = SpriteCount();
  return SpriteAdd(std::make_unique<CSprite>(), NewSpriteName(index).c_str());
}

std::array<int32_t, 5> Sprite_AddEmptyForExtension(int32_t* out_index, int32_t p_a, int32_t p_b, int32_t p_c,
                                                   int32_t p_d) {
  const int32_t index = Sprite_AddEmpty();
  if (out_index) *out_index = index;
  return {index, p_d, p_a, p_b, p_c};
}

int32_t Sprite_CreatePlaceholder(int32_t p_index) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics) return -1;
  const int32_t surface =
      graphics->surfaces.Create(kPlaceholderSize, kPlaceholderSize, -1, graphics::kFormatRgba8);
  if (surface < 0) return -1;
  if (!graphics->surfaces.SetTargetStage(0, surface, -1)) {
    graphics->surfaces.Free(surface, true);
    return -1;
  }
  constexpr float kCentre = kPlaceholderSize / 2.0f;
  graphics->draw.Circle(kCentre, kCentre, kCentre, false);
  graphics->batch.FlushBatch();
  graphics::CBitmap32 image =
      ReadPageRegion(graphics->surfaces.GetTexture(surface), 0, 0, kPlaceholderSize, kPlaceholderSize);
  (void)graphics->surfaces.ResetTarget();
  graphics->surfaces.Free(surface, true);
  // A slot outside the table gets no sprite, and the failure is not reported as a placeholder.
  if (p_index < 0 || p_index >= SpriteCount() || !image.IsValid()) return -1;
  if (!FindSpriteByIndex(p_index))
    (void)SpriteReplaceSlot(p_index, std::make_unique<CSprite>(), NewSpriteName(p_index).c_str());
  if (std::unique_ptr<graphics::TBitmap> plain = image.ToTBitmap())
    image = graphics::CBitmap32::FromTBitmap32(*plain, true, true);
  FindSpriteByIndex(p_index)->SetFromBitmap(image, CollisionKind::Precise, true, true, false, 0, 0);
  InvalidateNineSliceCache(p_index);
  Users().InvalidateUsers(p_index);
  return p_index;
}

bool Sprite_Assign(int32_t p_destination, int32_t p_source) {
  const CSprite* source = FindSpriteByIndex(p_source);
  if (!source || p_destination < 0 || p_destination >= SpriteCount()) return false;
  if (!FindSpriteByIndex(p_destination))
    (void)SpriteReplaceSlot(p_destination, std::make_unique<CSprite>(), NewSpriteName(p_destination).c_str());
  CSprite* destination = FindSpriteByIndex(p_destination);
  InvalidateNineSliceCache(p_destination);
  return destination->Assign(*source);
}

// The copy keeps its pixels (read back from the source's pages when it has none), so it can be
// changed without touching the source.
int32_t Sprite_Duplicate(int32_t p_source) {
  const CSprite* source = FindSpriteByIndex(p_source);
  if (!source) return -1;
  auto made = std::make_unique<CSprite>();
  if (!made->Assign(*source)) return -1;
  if (made->bitmaps.empty() && made->compressed_image.empty() && made->frame_count > 0) {
    std::vector<graphics::CBitmap32> read;
    for (int32_t i = 0; i < made->frame_count; ++i) {
      graphics::CBitmap32 bitmap = source->FrameBitmap(i);
      if (!bitmap.IsValid()) break;
      read.push_back(std::move(bitmap));
    }
    if (int32_t(read.size()) == made->frame_count) {
      made->FreeOwnTextures();
      made->frames.clear();
      made->frames_owned = true;
      made->bitmaps = std::move(read);
      made->UploadOwnTextures();
      made->RebuildOwnFrameEntries();
      made->BuildMasksFromBitmaps();
    }
  }
  const int32_t index = SpriteCount();
  return SpriteAdd(std::move(made), NewSpriteName(index).c_str());
}

}  // namespace sprite
