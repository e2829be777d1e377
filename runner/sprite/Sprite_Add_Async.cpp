// sprite_add_ext's load: the slot is made at once and its index returned (a vector file's sprite
// is made whole then); the file's (or the download's) image is decoded on a job thread, cut into
// frames whose entries are trimmed to their opaque pixels, and built into the waiting sprite on
// the main thread once a frame, which then posts the "Image Loaded" event with the outcome.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/net/Net.h"
#include "runner/platform/Platform.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Load_Queue.h"
#include "runner/sprite/Sprite_NineSlice.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

bool OpaqueAt(const std::vector<uint32_t>& p_pixels, int32_t p_width, int32_t p_x, int32_t p_y) {
  return (p_pixels[size_t(p_y) * size_t(p_width) + size_t(p_x)] >> 24) != 0;
}

// Each frame's entry covers its opaque pixels: x, y on the whole image, offsets within the frame.
// A frame without any keeps its whole rectangle and adds nothing to the bounds.
void TrimFrames(DecodedStrip& r_strip, int32_t p_frames) {
  const int32_t frame_width = r_strip.width / p_frames;
  const int32_t height = r_strip.height;
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < p_frames; ++i) {
    const int32_t start = i * frame_width;
    int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = start; x < start + frame_width; ++x) {
        if (!OpaqueAt(r_strip.pixels, r_strip.width, x, y)) continue;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
    if (min_x > max_x) {
      min_x = start;
      max_x = start + frame_width - 1;
      min_y = 0;
      max_y = height - 1;
    } else {
      left = std::min(left, min_x - start);
      right = std::max(right, max_x - start);
      top = std::min(top, min_y);
      bottom = std::max(bottom, max_y);
    }
    const auto w = int16_t(max_x - min_x + 1);
    const auto h = int16_t(max_y - min_y + 1);
    r_strip.entries.push_back({int16_t(min_x), int16_t(min_y), w, h, int16_t(min_x - start), int16_t(min_y),
                               w, h, int16_t(frame_width), int16_t(height), -1});
  }
  if (left > right) {  // no opaque pixel anywhere: the whole frame
    left = 0;
    right = frame_width - 1;
    top = 0;
    bottom = height - 1;
  }
  r_strip.left = float(left);
  r_strip.right = float(right);
  r_strip.top = float(top);
  r_strip.bottom = float(bottom);
}

// The name the failure message gives the decoder of a container, or null for a container that
// sprite_add_ext does not decode.
const char* DecoderName(graphics::ImageContainer p_container) {
  switch (p_container) {
    case graphics::ImageContainer::Gif:
      return "GIF";
    case graphics::ImageContainer::Png:
      return "PNG";
    case graphics::ImageContainer::Qoi:
    case graphics::ImageContainer::QoiBzip2:
      return "QIOF";
    case graphics::ImageContainer::Jpeg:
      return "JPEG";
    case graphics::ImageContainer::None:
    case graphics::ImageContainer::Raw:
    case graphics::ImageContainer::Dds:
    case graphics::ImageContainer::Astc:
      break;
  }
  return nullptr;
}

// The job's work: decode, check, trim. Touches only its arguments.
DecodedStrip DecodeStrip(const std::vector<uint8_t>& p_bytes, int32_t p_frames, int32_t p_texture_limit) {
  DecodedStrip strip;
  const char* decoder = DecoderName(graphics::IdentifyImage(p_bytes));
  if (!decoder) {
    strip.unknown_format = true;
    return strip;
  }
  bool undecodable = false;
  std::optional<graphics::CBitmap32> image =
      DecodeSpriteImage(p_bytes, p_texture_limit, &strip.error, &undecodable);
  if (!image) {
    if (undecodable) strip.failed_decoder = decoder;
    return strip;
  }
  strip.width = image->GetWidth();
  strip.height = image->GetHeight();
  if (strip.width / p_frames <= 0) {
    strip.error = "the image is narrower than its frame count";
    return strip;
  }
  strip.pixels = image->GetPixels();
  TrimFrames(strip, p_frames);
  strip.ok = true;
  return strip;
}

// The decode on a job thread when the texture loads have one, else at once; either way the
// result waits in the mailbox for the next update.
void StartDecode(const SpriteLoadRequest& p_request, std::vector<uint8_t> p_bytes, int32_t p_texture_limit) {
  std::shared_ptr<SpriteLoadMailbox> mailbox = LoadQueue().mailbox;
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(p_bytes));
  const int32_t key = p_request.key;
  const int32_t frames = p_request.frames;
  auto job = [mailbox, bytes, key, frames, p_texture_limit] {
    DecodedStrip strip = DecodeStrip(*bytes, frames, p_texture_limit);
    std::scoped_lock lock(mailbox->lock);
    mailbox->results[key] = std::move(strip);
  };
  RunLoadJob(std::move(job));
}

// The waiting sprite becomes the image: one page for the whole strip, the trimmed entries on it.
bool BuildSprite(CSprite& r_sprite, const SpriteLoadRequest& p_request, DecodedStrip& r_strip) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return false;
  r_sprite.Clear();
  // The image is taken as it is: no background removed, no edges smoothed.
  r_sprite.transparent = false;
  r_sprite.smooth = false;
  const graphics::CBitmap32 image =
      graphics::CBitmap32::FromPixels(std::move(r_strip.pixels), r_strip.width, r_strip.height);
  const int32_t page = graphics->texture_pages.CreateFromBitmap(&image);
  if (page < 0) return false;
  graphics->texture_pages.Preload(page);
  r_sprite.frame_count = p_request.frames;
  r_sprite.width = r_strip.width / p_request.frames;
  r_sprite.height = r_strip.height;
  r_sprite.bbox_mode = BBoxMode::Automatic;
  r_sprite.preload = true;
  r_sprite.collision_kind = CollisionKind::BoundingBox;
  r_sprite.x_origin = p_request.x_origin;
  r_sprite.y_origin = p_request.y_origin;
  r_sprite.own_textures = {page};
  r_sprite.own_entries = std::move(r_strip.entries);
  r_sprite.frames.clear();
  for (graphics::TPageEntry& entry : r_sprite.own_entries) {
    entry.texture_page = int16_t(page);
    r_sprite.frames.push_back(&entry);
  }
  r_sprite.frames_owned = true;
  r_sprite.ComputeCullRadius();
  r_sprite.bbox_left = r_strip.left;
  r_sprite.bbox_right = r_strip.right;
  r_sprite.bbox_top = r_strip.top;
  r_sprite.bbox_bottom = r_strip.bottom;
  InvalidateNineSliceCache(p_request.slot);
  Users().InvalidateUsers(p_request.slot);
  return true;
}

// A finished request's outcome, its event posted.
void Finish(const SpriteLoadRequest& p_request, DecodedStrip& r_strip) {
  ImageLoadStatus status = ImageLoadStatus::Loaded;
  CSprite* sprite = FindSpriteByIndex(p_request.slot);
  if (p_request.cancelled || sprite == nullptr) {
    status = ImageLoadStatus::Cancelled;
  } else if (r_strip.load_failed) {
    status = ImageLoadStatus::LoadFailed;
  } else if (!r_strip.ok) {
    if (r_strip.failed_decoder)
      platform::DebugConsole().OutputError("sprite_add_ext() - couldn't decompress %s\n",
                                           r_strip.failed_decoder);
    else if (!r_strip.unknown_format)
      platform::DebugConsole().OutputError("sprite_add_ext: cannot decode %s: %s\n", p_request.name.c_str(),
                                           r_strip.error.c_str());
    status = ImageLoadStatus::DecodeFailed;
  } else if (!BuildSprite(*sprite, p_request, r_strip)) {
    status = ImageLoadStatus::BuildFailed;
  }
  PostImageLoaded(p_request.name.c_str(), p_request.slot, p_request.http_status, status);
}

constexpr int32_t kAddExtHttpOk = 200;

// The download's reply, on the main thread: its bytes go to the decode job, or the request ends
// as a failed load (an answer other than 200, or nothing at all). No event of its own: the load
// posts "Image Loaded" once it is built.
int32_t DownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  *out_map = -1;
  const int32_t key = int32_t(reinterpret_cast<intptr_t>(p_user_data));
  for (SpriteLoadRequest& request : LoadQueue().requests) {
    if (request.key != key) continue;
    request.http_status = p_record->status;
    if (p_record->status == kAddExtHttpOk && p_record->data_used > 0 && !request.cancelled) {
      StartDecode(request, std::vector<uint8_t>(p_record->data, p_record->data + p_record->data_used),
                  SpriteTextureLimit());
    } else {
      DecodedStrip failed;
      failed.load_failed = true;
      std::scoped_lock lock(LoadQueue().mailbox->lock);
      LoadQueue().mailbox->results[key] = std::move(failed);
    }
  }
  return 0;
}

void StartAddExtDownload(const SpriteLoadRequest& p_request) {
  void* key = reinterpret_cast<void*>(intptr_t(p_request.key));
  if (net::HttpGetAsync(p_request.name.c_str(), DownloadReply, nullptr, key, net::HttpConnectTimeoutMs()) >=
      0)
    return;
  DecodedStrip failed;
  failed.load_failed = true;
  std::scoped_lock lock(LoadQueue().mailbox->lock);
  LoadQueue().mailbox->results[p_request.key] = std::move(failed);
}

}  // namespace

bool IsDownloadName(const char* p_name) {
  return std::strncmp(p_name, "http://", 7) == 0 || std::strncmp(p_name, "https://", 8) == 0;
}

void PostImageLoaded(const char* p_name, int32_t p_index, double p_http_status, ImageLoadStatus p_status) {
  const char* keys[] = {"filename", "id", "http_status", "status"};
  const double reals[] = {0, double(p_index), p_http_status, double(p_status)};
  const char* texts[] = {p_name, nullptr, nullptr, nullptr};
  (void)data::PostAsyncEvent(data::CreateDsMapFromPairs(4, keys, reals, texts), kImageLoadedSubtype);
}

int32_t Sprite_AddExt(const char* p_name, const ImageLoadOptions& p_options, std::string* out_error) {
  if (p_name == nullptr) return -1;
  // A skeleton whose files are not both there fails at once rather than waiting for them.
  const bool skeleton = !IsDownloadName(p_name) && IsSkeletonName(p_name);
  if (skeleton && !SkeletonSpriteData::FilesExist(p_name)) {
    PostImageLoaded(p_name, -1, kHttpStatusNone, ImageLoadStatus::NotFound);
    return -1;
  }
  // A vector file is made at once: only its failure has an event.
  if (!IsDownloadName(p_name) && IsVectorFileName(p_name)) {
    const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(p_name, out_error);
    std::unique_ptr<CSprite> made =
        bytes ? MakeVectorFileSprite(*bytes, p_options.x_origin, p_options.y_origin, *out_error) : nullptr;
    if (!made) {
      PostImageLoaded(p_name, -1, kHttpStatusNone,
                      bytes ? ImageLoadStatus::LoadFailed : ImageLoadStatus::NotFound);
      return -1;
    }
    const int32_t index = SpriteCount();
    return SpriteAdd(std::move(made), NewSpriteName(index).c_str());
  }
  std::optional<std::vector<uint8_t>> bytes;
  if (!IsDownloadName(p_name) && !skeleton) {
    bytes = ReadImageFile(p_name, out_error);
    if (!bytes) {
      PostImageLoaded(p_name, -1, kHttpStatusNone, ImageLoadStatus::NotFound);
      return -1;
    }
  }
  SpriteLoadQueue& queue = LoadQueue();
  SpriteLoadRequest request;
  request.key = queue.next_key;
  queue.next_key = queue.next_key == INT32_MAX ? 0 : queue.next_key + 1;
  request.slot = Sprite_AddEmpty();
  request.name = p_name;
  request.frames = p_options.frames > 0 ? p_options.frames : 1;
  request.x_origin = p_options.x_origin;
  request.y_origin = p_options.y_origin;
  request.skeleton = skeleton;
  if (skeleton) request.skeleton_load = StartSkeletonLoad(p_name);
  queue.requests.push_back(request);
  if (skeleton) return request.slot;
  if (bytes)
    StartDecode(request, std::move(*bytes), SpriteTextureLimit());
  else
    StartAddExtDownload(request);
  return request.slot;
}

void Sprite_UpdateLoads() {
  SpriteLoadQueue& queue = LoadQueue();
  if (queue.requests.empty()) return;
  std::map<int32_t, DecodedStrip> done;
  {
    std::scoped_lock lock(queue.mailbox->lock);
    done.swap(queue.mailbox->results);
  }
  // Requests finish in the order they were made; a result without its request is dropped.
  std::vector<SpriteLoadRequest> finished;
  std::erase_if(queue.requests, [&](const SpriteLoadRequest& p_request) {
    if (p_request.skeleton || !done.contains(p_request.key)) return false;
    finished.push_back(p_request);
    return true;
  });
  for (const SpriteLoadRequest& request : finished) Finish(request, done[request.key]);
  // Skeleton loads move on by their stages; each ends with its event.
  std::vector<SpriteLoadRequest> skeletons;
  for (const SpriteLoadRequest& request : queue.requests)
    if (request.skeleton) skeletons.push_back(request);
  for (const SpriteLoadRequest& request : skeletons) {
    if (!StepSkeletonLoad(request)) continue;
    std::erase_if(queue.requests,
                  [&](const SpriteLoadRequest& p_other) { return p_other.key == request.key; });
  }
}

size_t Sprite_PendingLoads() {
  return LoadQueue().requests.size();
}

void CancelSpriteLoads(int32_t p_index) {
  for (SpriteLoadRequest& request : LoadQueue().requests)
    if (request.slot == p_index) request.cancelled = true;
}

}  // namespace sprite
