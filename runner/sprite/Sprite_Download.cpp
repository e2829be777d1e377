// Sprites downloaded by sprite_add and sprite_replace from http and https addresses: the slot is
// kept at once and filled when the reply arrives; the "Image Loaded" event then reports the reply's
// HTTP status and whether anything arrived. With the placeholder option a failed download shows
// the placeholder instead.
#include <array>
#include <memory>
#include <span>
#include <string>

#include "runner/data/Data.h"
#include "runner/net/Net.h"
#include "runner/platform/Platform.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_NineSlice.h"

namespace sprite {

namespace {

constexpr int32_t kHttpOk = 200;
constexpr double kDownloadEmpty = -1;

// What the reply needs: the slot to fill and how to cut the image.
struct SpriteDownload {
  int32_t slot;
  ImageLoadOptions options;
  std::string url;
};

// An extension's record, in the order its library reads it.
enum ExtensionField : size_t { kExtSprite, kExtFrames, kExtXOrigin, kExtYOrigin, kExtFlags };
using ExtensionRecord = std::array<int32_t, 5>;
constexpr int32_t kExtRemoveBackground = 1 << 0;
constexpr int32_t kExtSmooth = 1 << 1;

// The slot's sprite becomes the downloaded image, keeping its name and index.
bool FillSlot(const SpriteDownload& p_download, std::span<const uint8_t> p_bytes) {
  std::string reason;
  std::optional<graphics::CBitmap32> image = DecodeSpriteImage(p_bytes, &reason);
  std::unique_ptr<CSprite> made = image ? MakeSpriteFromImage(*image, p_download.options) : nullptr;
  CSprite* sprite = FindSpriteByIndex(p_download.slot);
  if (!made || !sprite) return false;
  made->name = sprite->name;
  made->index = p_download.slot;
  made->playback_speed = sprite->playback_speed;
  made->playback_speed_type = sprite->playback_speed_type;
  (void)SpriteReplaceSlot(p_download.slot, std::move(made), nullptr);
  InvalidateNineSliceCache(p_download.slot);
  Users().InvalidateUsers(p_download.slot);
  return true;
}

// The reply: the "Image Loaded" map {"filename", "id", "http_status", "status"}, its status -1 for
// an empty download, else 0 (a body that is not an image leaves the sprite empty and says so on
// the debug console).
int32_t HttpDownloadReply(const SpriteDownload& p_download, data::HTTP_REQ_CONTEXT* p_record,
                          int32_t* out_map) {
  const bool empty = p_record->data_used <= 0;
  if (p_record->status == kHttpOk && !empty && FindSpriteByIndex(p_download.slot) &&
      !FillSlot(p_download, std::span(p_record->data, size_t(p_record->data_used))))
    platform::DebugConsole().OutputError("Failed to decode data in Sprite_Add %s\n", p_download.url.c_str());
  const char* keys[] = {"filename", "id", "http_status", "status"};
  const double reals[] = {0, double(p_download.slot), double(p_record->status), empty ? kDownloadEmpty : 0};
  const char* texts[] = {p_download.url.c_str(), nullptr, nullptr, nullptr};
  *out_map = data::CreateDsMapFromPairs(4, keys, reals, texts);
  return kImageLoadedSubtype;
}

int32_t SpriteAddReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  return HttpDownloadReply(*static_cast<const SpriteDownload*>(p_user_data), p_record, out_map);
}

// The reply of a download with the placeholder option: 200 as above; any other status puts the
// placeholder into the slot and posts the event without a map.
int32_t SpriteAddPlaceholderReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  if (p_record->status == kHttpOk) return SpriteAddReply(p_record, p_user_data, out_map);
  (void)Sprite_CreatePlaceholder(static_cast<const SpriteDownload*>(p_user_data)->slot);
  *out_map = -1;
  return kImageLoadedSubtype;
}

void FreeDownload(data::HTTP_REQ_CONTEXT* p_record) {
  delete static_cast<SpriteDownload*>(p_record->user_data);
  p_record->user_data = nullptr;
}

void StartDownload(int32_t p_slot, const char* p_url, const ImageLoadOptions& p_options) {
  auto* download = new SpriteDownload{p_slot, p_options, p_url};
  const auto reply = p_options.placeholder_on_failure ? SpriteAddPlaceholderReply : SpriteAddReply;
  if (net::HttpGetAsync(p_url, reply, FreeDownload, download, net::HttpConnectTimeoutMs()) < 0)
    delete download;
}

}  // namespace

int32_t Sprite_AddDownload(const char* p_url, const ImageLoadOptions& p_options) {
  const int32_t slot = Sprite_AddEmpty();
  StartDownload(slot, p_url, p_options);
  return slot;
}

void Sprite_ReplaceDownload(int32_t p_index, const char* p_url, const ImageLoadOptions& p_options) {
  if (p_index < 0 || p_index >= SpriteCount()) return;
  if (!FindSpriteByIndex(p_index))
    (void)SpriteReplaceSlot(p_index, std::make_unique<CSprite>(), NewSpriteName(p_index).c_str());
  StartDownload(p_index, p_url, p_options);
}

void* Sprite_PrepareExtensionDownload(int32_t* out_sprite, int32_t p_x_origin, int32_t p_y_origin,
                                      int32_t p_frames, int32_t p_flags) {
  int32_t sprite = -1;
  auto* record =
      new ExtensionRecord(Sprite_AddEmptyForExtension(&sprite, p_x_origin, p_y_origin, p_flags, p_frames));
  if (out_sprite) *out_sprite = sprite;
  return record;
}

int32_t Sprite_ExtensionDownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  *out_map = -1;
  if (!p_user_data) return 0;  // no record: nothing to fill, no event
  const auto& record = *static_cast<const ExtensionRecord*>(p_user_data);
  SpriteDownload download{record[kExtSprite], {}, p_record->name ? p_record->name : ""};
  download.options.frames = record[kExtFrames];
  download.options.x_origin = record[kExtXOrigin];
  download.options.y_origin = record[kExtYOrigin];
  download.options.remove_background = (record[kExtFlags] & kExtRemoveBackground) != 0;
  download.options.smooth = (record[kExtFlags] & kExtSmooth) != 0;
  return HttpDownloadReply(download, p_record, out_map);
}

void Sprite_ExtensionDownloadFree(data::HTTP_REQ_CONTEXT* p_record) {
  delete static_cast<ExtensionRecord*>(p_record->user_data);
  p_record->user_data = nullptr;
}

}  // namespace sprite
