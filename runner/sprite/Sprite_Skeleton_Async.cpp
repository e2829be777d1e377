// sprite_add_ext of a ".json" skeleton, in stages on the texture loads' job threads: the parse job
// reads the atlas and JSON texts and builds the skeleton data; a read job per atlas page; once
// the last read is in, a decode job per page; once the last decode is in, the main thread makes
// the page textures and the sprite at the frame's load update, and posts "Image Loaded".
#include <cstring>
#include <utility>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Load_Queue.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"

namespace sprite {

namespace {

// The mapped path a file is read from: the save area's when it holds the file, else the game's
// own folder's; empty when the name is refused.
std::string ReadPath(const std::string& p_name) {
  char path[data::kMappedPathSize] = {};
  if (data::FileExistsInSaveArea(p_name.c_str()))
    (void)data::MapPathForWrite(path, data::kMappedPathSize, p_name.c_str());
  else
    (void)data::MapPathForRead(path, data::kMappedPathSize, p_name.c_str());
  return path;
}

// A whole file at a mapped path; false when it does not open.
bool ReadWhole(const std::string& p_path, std::string* out_text) {
  if (p_path.empty()) return false;
  int32_t size = 0;
  unsigned char* bytes = data::ReadFileUtf8(p_path.c_str(), &size);
  if (!bytes) return false;
  out_text->assign(reinterpret_cast<const char*>(bytes), size_t(size));
  script::MemFree(bytes);
  return true;
}

// Lowers the stage's count; the job that lowers it to 0 moves the state on and returns true.
bool LastOfStage(SkeletonLoad& r_load) {
  return r_load.pending.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void DecodePage(const std::shared_ptr<SkeletonLoad>& p_load, size_t p_page) {
  SkeletonLoad::Page& page = p_load->pages[p_page];
  if (!page.bytes.empty() &&
      !SkeletonSpriteData::DecodePageImage(page.bytes, &page.pixels, &page.width, &page.height))
    page.pixels.clear();
  page.bytes = {};
  if (LastOfStage(*p_load)) p_load->state.store(SkeletonLoadState::PagesReady, std::memory_order_release);
}

void StartDecodes(const std::shared_ptr<SkeletonLoad>& p_load) {
  p_load->state.store(SkeletonLoadState::DecodePages, std::memory_order_release);
  p_load->pending.store(int32_t(p_load->pages.size()), std::memory_order_release);
  for (size_t i = 0; i < p_load->pages.size(); ++i) RunLoadJob([p_load, i] { DecodePage(p_load, i); });
}

void ReadPage(const std::shared_ptr<SkeletonLoad>& p_load, size_t p_page) {
  SkeletonLoad::Page& page = p_load->pages[p_page];
  std::string bytes;
  if (ReadWhole(page.path, &bytes)) page.bytes.assign(bytes.begin(), bytes.end());
  if (LastOfStage(*p_load)) StartDecodes(p_load);
}

void Parse(SkeletonLoad& r_load) {
  std::string atlas, json;
  auto data = std::make_unique<SkeletonSpriteData>();
  if (!ReadWhole(r_load.atlas_path, &atlas) || !ReadWhole(r_load.json_path, &json)) {
    // Gone since the load was asked: a failure without a word.
  } else if (!data->ParseFiles(json, atlas, r_load.folder)) {
    r_load.error = data->LastError();
  } else {
    r_load.pages.resize(data->GetAtlas().pages.size());
    r_load.data = std::move(data);
    r_load.state.store(SkeletonLoadState::DataReady, std::memory_order_release);
    return;
  }
  r_load.state.store(SkeletonLoadState::Failed, std::memory_order_release);
}

// The main thread's part once the data is ready: the pages' paths, then their reads.
void StartPageReads(const std::shared_ptr<SkeletonLoad>& p_load) {
  p_load->page_reads_started = true;
  const skel::Atlas& atlas = p_load->data->GetAtlas();
  for (size_t i = 0; i < p_load->pages.size(); ++i)
    p_load->pages[i].path = ReadPath(p_load->folder + atlas.pages[i].name);
  if (p_load->pages.empty()) {
    p_load->state.store(SkeletonLoadState::PagesReady, std::memory_order_release);
    return;
  }
  p_load->pending.store(int32_t(p_load->pages.size()), std::memory_order_release);
  for (size_t i = 0; i < p_load->pages.size(); ++i) RunLoadJob([p_load, i] { ReadPage(p_load, i); });
}

// The sprite of a finished load, its pages given their textures (a page without image draws
// nothing); the load's outcome.
ImageLoadStatus BuildSkeletonSprite(const SpriteLoadRequest& p_request, SkeletonLoad& r_load) {
  if (p_request.cancelled || FindSpriteByIndex(p_request.slot) == nullptr) return ImageLoadStatus::Cancelled;
  if (r_load.state.load(std::memory_order_acquire) == SkeletonLoadState::Failed) {
    if (!r_load.error.empty()) platform::DebugConsole().OutputError("Error: %s\n", r_load.error.c_str());
    return ImageLoadStatus::LoadFailed;
  }
  for (size_t i = 0; i < r_load.pages.size(); ++i) {
    SkeletonLoad::Page& page = r_load.pages[i];
    if (page.pixels.empty()) continue;
    const graphics::CBitmap32 image =
        graphics::CBitmap32::FromPixels(std::move(page.pixels), page.width, page.height);
    (void)r_load.data->SetPageImage(int32_t(i), image);
  }
  Sprite_ReplaceWith(p_request.slot, MakeSkeletonSprite(std::move(r_load.data)));
  return ImageLoadStatus::Loaded;
}

}  // namespace

void RunLoadJob(std::function<void()> p_job) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  const auto submit =
      graphics != nullptr ? graphics->texture_loads.services.submit_job : graphics::SubmitBackgroundJob;
  if (!submit(p_job)) p_job();
}

std::shared_ptr<SkeletonLoad> StartSkeletonLoad(const std::string& p_name) {
  auto load = std::make_shared<SkeletonLoad>();
  std::string base;
  SkeletonSpriteData::SplitPath(p_name, &load->folder, &base);
  load->atlas_path = ReadPath(load->folder + base + ".atlas");
  load->json_path = ReadPath(load->folder + base + ".json");
  RunLoadJob([load] { Parse(*load); });
  return load;
}

bool StepSkeletonLoad(const SpriteLoadRequest& p_request) {
  const std::shared_ptr<SkeletonLoad>& load = p_request.skeleton_load;
  const SkeletonLoadState state = load->state.load(std::memory_order_acquire);
  if (state == SkeletonLoadState::DataReady && !load->page_reads_started && !p_request.cancelled) {
    StartPageReads(load);
    return false;
  }
  if (state != SkeletonLoadState::PagesReady && state != SkeletonLoadState::Failed && !p_request.cancelled)
    return false;
  // A cancelled load ends at once; its jobs finish on their own record.
  const ImageLoadStatus status = state == SkeletonLoadState::PagesReady || state == SkeletonLoadState::Failed
                                     ? BuildSkeletonSprite(p_request, *load)
                                     : ImageLoadStatus::Cancelled;
  PostImageLoaded(p_request.name.c_str(), p_request.slot, kHttpStatusNone, status);
  return true;
}

}  // namespace sprite
