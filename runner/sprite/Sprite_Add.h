#pragma once
// Sprites added at run time, inside the sprite subsystem: reading an image file or data: URL,
// decoding it into a strip of frames, and the table operations of sprite_add, sprite_replace,
// sprite_assign and sprite_duplicate; sprite_add_ext's load, decoded on a job thread and built
// once a frame, reporting through the "Image Loaded" asynchronous event.
//
// A sprite is built whole before it enters the table: a failure (the file missing, not an
// image, damaged, or larger than the texture limit) leaves the table as it was and says why in
// out_error.
//
// Threads: main thread only (DecodeSpriteImage with a given limit also runs on job threads).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/sprite/Sprite_Main.h"

namespace sprite {

struct ImageLoadOptions {
  int32_t frames = 1;  // frames across the strip; 0 or less is 1
  bool precise = false;
  bool remove_background = false;
  bool smooth = false;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  // Downloads: a reply of any status but 200 puts the placeholder into the slot (the rollback
  // games' avatars ask for it) and its "Image Loaded" event carries no map.
  bool placeholder_on_failure = false;
};

// The bytes of a data: URL, or of a file of the save area, else of the game's own files.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadImageFile(const char* p_name, std::string* out_error);
// The image as 32-bit pixels; none for bytes that are not a whole image of a sprite's formats,
// or an image larger than the device's texture limit.
[[nodiscard]] std::optional<graphics::CBitmap32> DecodeSpriteImage(std::span<const uint8_t> p_bytes,
                                                                   std::string* out_error);
// The same against a texture limit read beforehand (any thread); *out_undecodable (when given)
// tells a decoder's failure from an image that decoded but cannot be a sprite's.
[[nodiscard]] std::optional<graphics::CBitmap32> DecodeSpriteImage(std::span<const uint8_t> p_bytes,
                                                                   int32_t p_texture_limit,
                                                                   std::string* out_error,
                                                                   bool* out_undecodable = nullptr);
// The device's largest texture side (a fixed size without a device).
[[nodiscard]] int32_t SpriteTextureLimit();
// A bitmap sprite of the image cut into p_options.frames frames, with its own pages; null when
// the image is narrower than the frame count.
[[nodiscard]] std::unique_ptr<CSprite> MakeSpriteFromImage(const graphics::CBitmap32& p_image,
                                                           const ImageLoadOptions& p_options);
// ReadImageFile, DecodeSpriteImage and MakeSpriteFromImage in turn.
[[nodiscard]] std::unique_ptr<CSprite> LoadSpriteFile(const char* p_name, const ImageLoadOptions& p_options,
                                                      std::string* out_error);
// A skeleton sprite over loaded data: its size and box from the set-up pose.
[[nodiscard]] std::unique_ptr<CSprite> MakeSkeletonSprite(std::unique_ptr<SkeletonSpriteData> p_data);
// A name of more than four characters ending in ".json", in any case: a skeleton's file.
[[nodiscard]] bool IsSkeletonName(std::string_view p_name);
// A file name (not a data: URL) whose extension, from its last '.', is ".vvs" in any case: a
// vector file.
[[nodiscard]] bool IsVectorFileName(std::string_view p_name);
// A kind-1 vector sprite from the vector file (the save area's, else the game's own) with the
// origin given; null, saying why, when the file is missing or does not hold a whole block.
[[nodiscard]] std::unique_ptr<CSprite> LoadVectorSpriteFile(const char* p_name,
                                                            const ImageLoadOptions& p_options,
                                                            std::string* out_error);
// "__newsprite<index>".
[[nodiscard]] std::string NewSpriteName(int32_t p_index);

// A new sprite from the file (a vector file's shapes, else an image or a skeleton); its index, or
// -1.
int32_t Sprite_Add(const char* p_name, const ImageLoadOptions& p_options, std::string* out_error);
// The sprite in slot p_index (made when the slot is empty) becomes the file's image; false,
// the sprite unchanged, when the file cannot be loaded.
bool Sprite_Replace(int32_t p_index, const char* p_name, const ImageLoadOptions& p_options,
                    std::string* out_error);
// The sprite in slot p_index (made when the slot is empty; p_index must lie in the table) becomes
// p_made, keeping its name and playback speed.
void Sprite_ReplaceWith(int32_t p_index, std::unique_ptr<CSprite> p_made);
// A new empty sprite's index.
int32_t Sprite_AddEmpty();
// A new empty sprite for an extension's download of its image: its index in *out_index, and the
// record {index, d, a, b, c} that the download carries.
std::array<int32_t, 5> Sprite_AddEmptyForExtension(int32_t* out_index, int32_t p_a, int32_t p_b, int32_t p_c,
                                                   int32_t p_d);
// The sprite in slot p_index (made when the slot is empty) becomes the placeholder of a failed
// download: one 64 x 64 frame of a disc in the draw colour. The index, or -1 when no surface
// could be drawn into or the slot lies outside the table.
int32_t Sprite_CreatePlaceholder(int32_t p_index);
// Downloads (http and https names): a new empty sprite whose image the reply brings, its index;
// or the slot p_index (made when empty) filled by the reply. Each reply posts the "Image Loaded"
// event with the HTTP status ("status" -1 for an empty download), or, failed with the placeholder
// option, the event without a map (async_load -1) and the placeholder in the slot.
int32_t Sprite_AddDownload(const char* p_url, const ImageLoadOptions& p_options);
void Sprite_ReplaceDownload(int32_t p_index, const char* p_url, const ImageLoadOptions& p_options);
// The destination (made in an empty slot) becomes a copy of the source; false when the source
// is missing or the destination lies outside the table.
bool Sprite_Assign(int32_t p_destination, int32_t p_source);
// A new sprite copied from the source, keeping its own pixels; -1 when there is no source.
int32_t Sprite_Duplicate(int32_t p_source);

// ---- sprite_add_ext --------------------------------------------------------------------------
// The "Image Loaded" asynchronous event: its subtype, and the outcomes its "status" reports.
inline constexpr int32_t kImageLoadedSubtype = 60;
// The event's "http_status" of a load that made no request.
inline constexpr double kHttpStatusNone = 0;
// Whether a sprite name is an http or https address (a download, not a file).
[[nodiscard]] bool IsDownloadName(const char* p_name);
enum class ImageLoadStatus : int32_t {
  Loaded = 0,
  Cancelled = -2,  // the sprite was deleted while its image loaded
  NotFound = -3,
  LoadFailed = -4,
  DecodeFailed = -5,
  BuildFailed = -6,
};
// Posts the event with the map {"filename", "id", "http_status", "status"}.
void PostImageLoaded(const char* p_name, int32_t p_index, double p_http_status, ImageLoadStatus p_status);
// A new empty sprite whose image (strip of p_options.frames frames, origin as given), read from
// the file or downloaded, is decoded on a job thread; its index. A missing file posts the event
// at once and gives -1; a download that fails posts it with its HTTP status and "status" -4.
int32_t Sprite_AddExt(const char* p_name, const ImageLoadOptions& p_options, std::string* out_error);
[[nodiscard]] size_t Sprite_PendingLoads();
// Sprite_Delete: the sprite's pending loads end as cancelled.
void CancelSpriteLoads(int32_t p_index);

}  // namespace sprite
