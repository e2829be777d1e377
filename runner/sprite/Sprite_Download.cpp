// Sprites downloaded by sprite_add and sprite_replace from http and https addresses: the slot is
// kept at once and filled when the reply arrives; the "Image Loaded" event then reports the reply's
// HTTP status and whether anything arrived. With the placeholder option a failed download shows
// the placeholder instead.
#include <memory>
#include <span>
#include <string>

#include "runner/data/Data.h"
#include "runner/net/Net.h"
#include "runner/platform/Platform.h"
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
int32_t SpriteAddReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  const auto& download = *static_cast<const SpriteDownload*>(p_user_data);
  const bool empty = p_record->data_used <= 0;
  if (p_record->status == kHttpOk && !empty && FindSpriteByIndex(download.slot) &&
      !FillSlot(download, std::span(p_record->data, size_t(p_record->data_used))))
    platform::DebugConsole().OutputError("Failed to decode data in Sprite_Add %s\n", download.url.c_str());
  const char* keys[] = {"filename", "id", "http_status", "status"};
  const double reals[] = {0, double(download.slot), double(p_record->status), empty ? kDownloadEmpty : 0};
  const char* texts[] = {download.url.c_str(), nullptr, nullptr, nullptr};
  *out_map = data::CreateDsMapFromPairs(4, keys, reals, texts);
  return kImageLoadedSubtype;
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

}  // namespace sprite
