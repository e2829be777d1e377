// The texture load manager: texture groups, texture and group requests.
#include "runner/graphics/Texture_Load.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Image_Decode_Jobs.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// The group record of the game file (outside input) builds these names: only a relative path
// that stays inside the game's folder is read.
bool IsContainedName(const std::string& p_name) {
  // Backslashes are refused because a platform that does not split paths at them would see
  // "a\..\b" as one part and miss the "..". A name such as "a/../b" is refused too, although it
  // would stay inside.
  const std::filesystem::path path(p_name);
  if (p_name.empty() || path.is_absolute() || p_name.find('\\') != std::string::npos) return false;
  for (const std::filesystem::path& part : path)
    if (part == "..") return false;
  return true;
}

void RunJob(void* p_job) {
  // Takes ownership, so the job is freed after it has run, even when it throws.
  const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(p_job));
  (*job)();
}

// A job dropped unrun (the job manager went first) frees what it holds.
void DiscardJob(void* p_job) {
  delete static_cast<std::function<void()>*>(p_job);
}

// The whole regular file at p_path; nullopt when it is missing, cannot be read, is larger than
// kLargestPageFile or its bytes cannot be had (a read on a job thread has no one above it to
// catch an allocation failure).
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& p_path) {
  try {
    platform::FileBytes file = platform::ReadRegularFile(p_path, kLargestPageFile);
    if (file.status != platform::FileReadStatus::Read) return std::nullopt;
    return std::move(file.bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadGameFolderFile(const std::string& p_name) {
  if (!IsContainedName(p_name)) return std::nullopt;
  // The name must be checked before this join: an absolute right-hand side would replace the game
  // directory.
  return ReadWholeFile((std::filesystem::path(data::GetGameDirectory()) / p_name).string());
}

std::optional<std::vector<uint8_t>> ReadSaveAreaPageFile(const std::string& p_name) {
  // Without a save area the sandbox refuses (and reports) every name; there is nothing to find.
  if (!IsContainedName(p_name) || data::SandboxSaveArea().empty()) return std::nullopt;
  // The sandbox maps the name into the save area and refuses one that a link leads out of it.
  char path[data::kMappedPathSize];
  // A nonzero result and an empty path are both treated as no such file.
  if (data::MapPathForWrite(path, data::kMappedPathSize, p_name.c_str()) != 0 || *path == '\0')
    return std::nullopt;
  return ReadWholeFile(path);
}

// False means that the job will not run; StartRead and StartDecode then do the work on the calling
// thread.
bool SubmitBackgroundJob(std::function<void()> p_job) {
  platform::IJobQueue* jobs = host::BackgroundJobs();
  if (jobs == nullptr) return false;
  // The queue takes a plain function and a void pointer, so the callable moves to the heap. The
  // unique_ptr still frees it when the queue refuses.
  auto job = std::make_unique<std::function<void()>>(std::move(p_job));
  if (!jobs->QueueBackgroundJob(RunJob, job.get(), DiscardJob)) return false;
  (void)job.release();  // RunJob or DiscardJob owns it now
  return true;
}

// Where jobs leave their results for the main thread, keyed by the id of the texture request. Each
// job holds a shared_ptr to it, so a job that ends after the manager is gone still has somewhere
// to write.
struct LoadMailbox {
  // Guards both tables.
  std::mutex lock;  // "TextureLoadMutex"
  std::map<int32_t, ImageResult<DecodedImage>> results;
  // An entry holding nullopt means that the read ended without a file; no entry means that the job
  // has not finished.
  std::map<int32_t, std::optional<std::vector<uint8_t>>> reads;
};

namespace {

// Takes the entry a job left for request p_id out of one of the mailbox's tables; nullopt while
// the job has left none.
template <typename Entry>
std::optional<Entry> TakeMailboxEntry(LoadMailbox& r_mailbox, std::map<int32_t, Entry>& r_entries,
                                      int32_t p_id) {
  std::scoped_lock lock(r_mailbox.lock);
  auto found = r_entries.find(p_id);
  if (found == r_entries.end()) return std::nullopt;
  // Moved out and erased under one lock, so a result is taken once. For reads, Entry is itself an
  // optional: the outer one says whether the job is done, the inner one whether it got a file.
  std::optional<Entry> entry(std::move(found->second));
  r_entries.erase(found);
  return entry;
}

// Eight u32 fields: the offsets of name, directory and extension at 0, 4 and 8, the type at 12,
// and the list offsets for textures, sprites, fonts and tilesets at 16, 20, 24 and 28.
constexpr size_t kGroupRecordSize = 32;
constexpr uint32_t kGroupsVersion = 1;
// AssignPages marks the pages of groups whose name starts with this as internal.
constexpr const char* kInternalPrefix = "__VV__";

// Does no range check: the caller must have made sure that four bytes follow p_at.
uint32_t LoadLe32(std::span<const uint8_t> p_bytes, size_t p_at) {
  const uint8_t* p = p_bytes.data() + p_at;
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

// A NUL-terminated text at a file offset (0: none); false when it runs off the file.
bool ReadText(std::span<const uint8_t> p_file, uint32_t p_offset, std::string* out_text) {
  out_text->clear();
  if (p_offset == 0) return true;
  if (p_offset >= p_file.size()) return false;
  const auto* start = p_file.data() + p_offset;
  // The search stops at the end of the file, so an unterminated text is refused instead of read
  // past.
  const void* end = std::memchr(start, 0, p_file.size() - p_offset);
  if (end == nullptr) return false;
  out_text->assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(end) - start);
  return true;
}

// A counted list of u32 at a file offset (0: empty); false when it runs off the file.
bool ReadList(std::span<const uint8_t> p_file, uint32_t p_offset, std::vector<int32_t>* out_list) {
  out_list->clear();
  if (p_offset == 0) return true;
  if (p_offset > p_file.size() || p_file.size() - p_offset < 4) return false;
  const uint32_t count = LoadLe32(p_file, p_offset);
  // At offset 100 of a file of 120 bytes the list can hold at most (120 - 100 - 4) / 4 = 4 values.
  // The check before it keeps the subtraction from wrapping.
  if (count > (p_file.size() - p_offset - 4) / 4) return false;
  for (uint32_t i = 0; i < count; ++i)
    out_list->push_back(int32_t(LoadLe32(p_file, p_offset + 4 + 4 * size_t(i))));
  return true;
}

}  // namespace

// The steps of a page load. The usual path is New, Start, Reading, Decode, Decoding,
// BuildFromPixels, then Fetch if asked for, Done and Finished; work done without a job skips
// Reading or Decoding. Cancelled, NoPage, NoFile and DecodeFailed are outcomes like Done: each
// takes one more step, which records the result and updates the page's group.
enum class TextureState {
  New,
  Start,
  Reading,
  Decode,
  Decoding,
  BuildFromFile,
  BuildFromPixels,
  Fetch,
  Done,
  Cancelled,
  Finished,  // removed by Update
  NoPage,
  NoFile,
  DecodeFailed,
};

// One page's load. It belongs to m_texture_requests when queued, else to the function that runs it
// to its end.
struct TextureLoadManager::TextureRequest {
  int32_t id = 0;
  int32_t page = -1;
  // Also put the texture on the device, not just build it.
  bool fetch = false;
  // Only a mark: the request acts on it at its next step, and a job already submitted still runs.
  bool cancelled = false;
  TextureState state = TextureState::New;
  // Has a meaning only once the state is Finished.
  bool succeeded = false;
  std::string file_name;
  // The file's bytes, kept past decoding because BuildTexture needs them together with the pixels.
  std::vector<uint8_t> data;
  std::optional<DecodedImage> pixels;
};

// New starts the page requests, Waiting watches the group's flags, and the others are outcomes
// that one more step turns into Finished.
enum class GroupState { New, Waiting, Loaded, Cancelled, Finished, Invalid, Failed };

// Holds no page data: the pages have requests of their own, and this one learns of their progress
// through the flags that PrefetchGroup sets on the group.
struct TextureLoadManager::GroupRequest {
  int32_t id = 0;
  int32_t group = -1;
  bool fetch = false;
  bool cancelled = false;
  GroupState state = GroupState::New;
  bool succeeded = false;
};

TextureLoadManager::TextureLoadManager(Graphics& p_graphics)
    : m_graphics(p_graphics), m_mailbox(std::make_shared<LoadMailbox>()) {}

TextureLoadManager::~TextureLoadManager() = default;

int32_t TextureLoadManager::NextId(int32_t& p_counter) {
  const int32_t id = p_counter;
  // Goes back to 0 after INT32_MAX, as a signed increment there would overflow.
  p_counter = p_counter == INT32_MAX ? 0 : p_counter + 1;
  return id;
}

// ---- Groups ---------------------------------------------------------------------------------

bool TextureLoadManager::ReadGroups(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                                    std::string* out_error) {
  if (p_payload.size() < 8) {
    *out_error = "the group chunk is shorter than its header";
    return false;
  }
  // Lower versions are accepted and read in the same layout.
  if (LoadLe32(p_payload, 0) > kGroupsVersion) {
    *out_error = "the group chunk's version is newer than this runner reads";
    return false;
  }
  const uint32_t count = LoadLe32(p_payload, 4);
  if (count > (p_payload.size() - 8) / 4) {
    *out_error = "the group count runs past the chunk";
    return false;
  }
  // Filled aside and moved in at the end, so a refused chunk leaves the earlier groups in place.
  // The count was checked against the chunk before this allocation.
  std::vector<TextureGroup> groups(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The chunk holds only offsets; the records lie elsewhere in the file. In a file of 100 bytes
    // the last offset that fits is 68.
    const uint32_t at = LoadLe32(p_payload, 8 + 4 * size_t(i));
    if (at > p_file.size() || p_file.size() - at < kGroupRecordSize) {
      *out_error = "a group record lies outside the file";
      return false;
    }
    TextureGroup& group = groups[i];
    // Any type other than 1 counts as Default.
    group.type = LoadLe32(p_file, at + 12) == 1 ? GroupType::Dynamic : GroupType::Default;
    if (!ReadText(p_file, LoadLe32(p_file, at), &group.name) ||
        !ReadText(p_file, LoadLe32(p_file, at + 4), &group.directory) ||
        !ReadText(p_file, LoadLe32(p_file, at + 8), &group.extension) ||
        !ReadList(p_file, LoadLe32(p_file, at + 16), &group.textures) ||
        !ReadList(p_file, LoadLe32(p_file, at + 20), &group.sprites) ||
        !ReadList(p_file, LoadLe32(p_file, at + 24), &group.fonts) ||
        !ReadList(p_file, LoadLe32(p_file, at + 28), &group.tilesets)) {
      *out_error = "a group's name or list lies outside the file";
      return false;
    }
    // Default groups start as loaded because LoadGroup and UnloadGroup do not act on them.
    group.loaded = group.type == GroupType::Default;
  }
  m_groups = std::move(groups);
  return true;
}

// Turns the texture numbers read by ReadGroups into page-table indices and tells each page its
// group. The lists are rewritten in place, so run it once per ReadGroups: a second run would map
// indices that are already mapped.
void TextureLoadManager::AssignPages(std::span<const int32_t> p_indices) {
  for (size_t g = 0; g < m_groups.size(); ++g) {
    TextureGroup& group = m_groups[g];
    const bool internal = group.name.rfind(kInternalPrefix, 0) == 0;
    for (int32_t& texture : group.textures) {
      // With p_indices {4, 7} a texture number 1 becomes 7. A number outside the range stays as it
      // is.
      if (texture >= 0 && size_t(texture) < p_indices.size()) texture = p_indices[size_t(texture)];
      if (TexturePage* page = m_graphics.texture_pages.Find(texture)) {
        // A page listed by several groups ends up with the last of them.
        page->group = int32_t(g);
        page->internal_group = internal;
      }
    }
  }
}

// The pointer goes into m_groups, so it must not be kept across ReadGroups, which replaces the
// vector.
TextureGroup* TextureLoadManager::Group(int32_t p_index) {
  return p_index >= 0 && size_t(p_index) < m_groups.size() ? &m_groups[size_t(p_index)] : nullptr;
}

TextureGroup* TextureLoadManager::FindGroupByName(const std::string& p_name, int32_t* out_index) {
  for (size_t i = 0; i < m_groups.size(); ++i) {
    // Case is ignored and the first match wins. Without a match out_index is left untouched.
    if (strcasecmp(m_groups[i].name.c_str(), p_name.c_str()) == 0) {
      if (out_index != nullptr) *out_index = int32_t(i);
      return &m_groups[i];
    }
  }
  return nullptr;
}

std::string TextureLoadManager::PageFileName(int32_t p_page) {
  const TexturePage* page = m_graphics.texture_pages.Find(p_page);
  if (page == nullptr) return {};
  const TextureGroup* group = Group(page->group);
  if (group == nullptr) return "texture_" + std::to_string(page->page_number) + ".vvtex";
  // Directory "tex", name "level1", file number 2 and extension ".png" give "tex/level1_2.png".
  // The extension must bring its own dot.
  std::string name = group->name + "_" + std::to_string(page->file_number) + group->extension;
  return group->directory.empty() ? name : group->directory + "/" + name;
}

// Recomputes the group's loaded, fetched and failed flags from the state of its pages; it starts
// no load. The flags begin as true and a page can only take them away, so a group without pages
// counts as loaded and fetched.
void TextureLoadManager::PrefetchGroup(int32_t p_group) {
  TextureGroup* group = Group(p_group);
  if (group == nullptr) return;
  group->loaded = group->fetched = true;
  group->failed = false;
  for (int32_t texture : group->textures) {
    const TexturePage* page = m_graphics.texture_pages.Find(texture);
    if (page == nullptr) {
      group->loaded = group->fetched = false;
      return;
    }
    // Tested before Ready(), since the return below would otherwise hide the failure of a page
    // that never became ready.
    if (page->load_failed == -1) group->failed = true;
    if (!page->Ready()) {
      group->loaded = group->fetched = false;
      return;
    }
    // A page that is ready but not on the device costs the group only its fetched flag.
    if (!page->texture->device) group->fetched = false;
  }
}

// Cancelled requests do not count, so a new load can start before Update removes the old one. With
// p_fetching only requests that fetch count.
bool TextureLoadManager::HasGroupRequest(int32_t p_group, bool p_fetching) {
  return std::any_of(m_group_requests.begin(), m_group_requests.end(), [&](const auto& p_request) {
    return p_request->group == p_group && !p_request->cancelled && (!p_fetching || p_request->fetch);
  });
}

bool TextureLoadManager::HasTextureRequest(int32_t p_page, bool p_fetching) {
  return std::any_of(m_texture_requests.begin(), m_texture_requests.end(), [&](const auto& p_request) {
    return p_request->page == p_page && !p_request->cancelled && (!p_fetching || p_request->fetch);
  });
}

// For an asynchronous load true means that the request was queued; for a synchronous one, that the
// group is now loaded, and fetched if p_fetch asks for it.
bool TextureLoadManager::LoadGroup(int32_t p_group, bool p_fetch, bool p_asynchronous) {
  TextureGroup* group = Group(p_group);
  if (group == nullptr) {
    platform::DebugConsole().Output(
        "TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", p_group);
    return false;
  }
  if (group->type == GroupType::Default) {
    platform::DebugConsole().Output(
        "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - "
        "\"%s\" is of "
        "type Default\n",
        group->name.c_str());
    return true;
  }
  if (group->loaded && (!p_fetch || group->fetched)) return true;
  // A fetching load is refused only while another fetching one runs.
  if (HasGroupRequest(p_group, p_fetch)) return false;
  auto request = std::make_unique<GroupRequest>();
  request->id = NextId(m_group_ids);
  request->group = p_group;
  request->fetch = p_fetch;
  if (p_asynchronous) {
    // The reference stays valid after the move, since only the owning pointer goes into the
    // vector. The step below starts the page requests at once instead of at the next Update.
    GroupRequest& queued = *request;
    m_group_requests.push_back(std::move(request));
    return StepGroupRequest(queued, true);
  }
  // Runs to the end without entering m_group_requests. Pages that already have a suitable queued
  // request are left to it, so the result can be false while such a request is still under way.
  StepGroupRequest(*request, false);
  group = Group(p_group);
  return group->loaded && (!p_fetch || group->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t p_group) {
  TextureGroup* group = Group(p_group);
  if (group == nullptr) {
    platform::DebugConsole().Output(
        "TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", p_group);
    return false;
  }
  if (group->type == GroupType::Default) {
    platform::DebugConsole().Output(
        "TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
        group->name.c_str());
    return false;
  }
  // Cancelled first, or a request still in progress could give a page its texture back after the
  // unload.
  CancelGroupLoads(p_group, true);
  // Pending draws may still use these textures, so they are submitted before the pages go.
  m_graphics.FlushBatch();
  for (int32_t texture : group->textures)
    if (m_graphics.texture_pages.Find(texture) != nullptr) m_graphics.texture_pages.Unload(texture);
  // Brings the flags up to date, so that GetGroupStatus no longer reports the unloaded pages as
  // loaded.
  PrefetchGroup(p_group);
  return true;
}

GroupStatus TextureLoadManager::GetGroupStatus(int32_t p_group) {
  const TextureGroup* group = Group(p_group);
  if (group == nullptr) return GroupStatus::Unknown;
  // Tested from the strongest state down, since a fetched group is loaded as well. A loaded group
  // reports Loaded even while a fetching request for it runs.
  if (group->fetched) return GroupStatus::Fetched;
  if (group->loaded) return GroupStatus::Loaded;
  return HasGroupRequest(p_group) ? GroupStatus::Loading : GroupStatus::Unloaded;
}

// Only marks the requests; they end during later Updates. With p_also_pages the requests for the
// group's own pages are marked too.
void TextureLoadManager::CancelGroupLoads(int32_t p_group, bool p_also_pages) {
  for (auto& request : m_group_requests)
    if (request->group == p_group) request->cancelled = true;
  const TextureGroup* group = Group(p_group);
  if (!p_also_pages || group == nullptr) return;
  for (auto& request : m_texture_requests)
    if (std::find(group->textures.begin(), group->textures.end(), request->page) != group->textures.end())
      request->cancelled = true;
}

void TextureLoadManager::CancelTextureLoads(int32_t p_page, bool p_also_group) {
  for (auto& request : m_texture_requests)
    if (request->page == p_page) request->cancelled = true;
  const TexturePage* page = m_graphics.texture_pages.Find(p_page);
  // False keeps the requests for the group's other pages going.
  if (p_also_group && page != nullptr && page->group >= 0) CancelGroupLoads(page->group, false);
}

void TextureLoadManager::SetMode(bool p_explicit, bool p_debug, int32_t p_placeholder_sprite) {
  m_implicit = !p_explicit;
  m_debug = p_debug;
  m_placeholder_sprite = p_placeholder_sprite;
}

// ---- Requests -------------------------------------------------------------------------------

bool TextureLoadManager::LoadPage(int32_t p_page, bool p_synchronous) {
  // A request already queued is enough, even for a synchronous call: true then means under way,
  // not loaded.
  if (HasTextureRequest(p_page)) return true;
  auto request = std::make_unique<TextureRequest>();
  request->id = NextId(m_texture_ids);
  request->page = p_page;
  // Here the result tells whether the load succeeded; on the queued path below it is always true.
  if (p_synchronous || !m_asynchronous) return StepTextureRequest(*request, false);
  TextureRequest& queued = *request;
  m_texture_requests.push_back(std::move(request));
  StepTextureRequest(queued, true);
  return true;
}

// The save area's copy is read at once; else a queued request reads the game folder's on a job
// (at once when the job is refused), an unqueued one at once.
void TextureLoadManager::StartRead(TextureRequest& p_request, TexturePage& r_page, bool p_queued) {
  std::optional<std::vector<uint8_t>> data = services.read_save_file(p_request.file_name);
  if (!data && p_queued) {
    std::shared_ptr<LoadMailbox> mailbox = m_mailbox;
    // Captures copies and the shared mailbox, not the manager or the request, because either may
    // be gone when the job runs.
    auto read = [mailbox, id = p_request.id, name = p_request.file_name, read_file = services.read_file] {
      std::optional<std::vector<uint8_t>> file = read_file(name);
      // Locked only after the read, so the main thread does not wait for the disk.
      std::scoped_lock lock(mailbox->lock);
      mailbox->reads[id] = std::move(file);
    };
    if (services.submit_job(std::move(read))) {
      p_request.state = TextureState::Reading;
      return;
    }
  }
  if (!data) data = services.read_file(p_request.file_name);
  TakeFile(p_request, &r_page, std::move(data));
}

// A page file read goes on to be decoded; none, or an empty one, fails the page.
void TextureLoadManager::TakeFile(TextureRequest& p_request, TexturePage* r_page,
                                  std::optional<std::vector<uint8_t>> p_file) {
  if (!p_file || p_file->empty()) {
    // The page can be null, as it may have left the table while the job was reading. The value -1
    // is what PrefetchGroup looks for to fail the group.
    if (r_page != nullptr) r_page->load_failed = -1;
    p_request.state = TextureState::NoFile;
    return;
  }
  p_request.data = std::move(*p_file);
  p_request.state = TextureState::Decode;
}

// Hands the decode to a job for a queued request; an unqueued one, or one whose job is refused,
// decodes on this thread.
void TextureLoadManager::StartDecode(TextureRequest& p_request, bool p_queued) {
  if (p_queued) {
    std::shared_ptr<LoadMailbox> mailbox = m_mailbox;
    const int32_t id = p_request.id;
    // Captures only the mailbox and the id, so the job can end after the request has been removed.
    auto leave_result = [mailbox, id](ImageResult<DecodedImage> p_image) {
      std::scoped_lock lock(mailbox->lock);
      mailbox->results[id] = std::move(p_image);
    };
    if (DecodeImageAsync(p_request.data, std::move(leave_result),
                         {.submit = services.submit_job, .halvings = 0})) {
      p_request.state = TextureState::Decoding;
      return;
    }
  }
  ImageResult<DecodedImage> image = DecodeImage(p_request.data);
  if (!image.Ok()) {
    platform::DebugConsole().OutputError("Texture file %s cannot be decoded: %s\n",
                                         p_request.file_name.c_str(), image.error.c_str());
    p_request.state = TextureState::DecodeFailed;
    return;
  }
  p_request.pixels = std::move(image.value);
  p_request.state = TextureState::BuildFromPixels;
}

void TextureLoadManager::BuildTexture(TextureRequest& p_request) {
  if (m_debug)
    platform::DebugConsole().Output("Loaded texture - %s - %d(%08x)\n", p_request.file_name.c_str(),
                                    int(p_request.data.size()), unsigned(p_request.data.size()));
  TextureInfo info;
  // The texture is created from the file's bytes and then given the pixels decoded earlier, which
  // is why both were kept until now.
  GPUTexture* texture = m_graphics.textures.CreateTextureFromImageData(p_request.data.data(),
                                                                       p_request.data.size(), &info, true);
  if (texture != nullptr && p_request.pixels) {
    const DecodedImage& image = *p_request.pixels;
    m_graphics.textures.SetupTextureFromPixels(texture, image.pixels.data(), image.width, image.height);
  }
  // Released here because the request can live on for further steps.
  p_request.pixels.reset();
  p_request.data.clear();
  m_graphics.texture_pages.SetLoadedTexture(p_request.page, texture);
}

// One transition when queued, else every transition to the end. True when it ended with a page.
bool TextureLoadManager::StepTextureRequest(TextureRequest& p_request, bool p_queued) {
  TexturePageTable& pages = m_graphics.texture_pages;
  do {
    // Looked up afresh on each pass, since the table may lose the page between two steps. A queued
    // page whose read and decode both run as jobs needs at least six Updates after LoadPage to
    // reach Finished.
    TexturePage* page = pages.Find(p_request.page);
    const bool cancelled = p_request.cancelled;
    // Where a request goes that has nothing (more) to build: a page that already has its own
    // texture still goes on the device when the request fetches.
    auto settled = [&] {
      // The order matters: a cancel outranks a missing page, and a missing page outranks a fetch.
      return cancelled         ? TextureState::Cancelled
             : page == nullptr ? TextureState::NoPage
             : p_request.fetch ? TextureState::Fetch
                               : TextureState::Done;
    };
    switch (p_request.state) {
      case TextureState::New:
        p_request.state = page != nullptr ? TextureState::Start : TextureState::NoPage;
        break;
      case TextureState::Start: {
        // A page that is already ready skips the file and goes straight to Fetch or Done.
        if (cancelled || page == nullptr || page->Ready()) {
          p_request.state = settled();
          break;
        }
        p_request.file_name = PageFileName(p_request.page);
        StartRead(p_request, *page, p_queued);
        break;
      }
      // Only queued requests get here or to Decoding, because StartRead and StartDecode use jobs
      // for them alone. An unqueued one would spin in this loop until its job ended.
      case TextureState::Reading: {
        if (cancelled) {
          p_request.state = TextureState::Cancelled;
          break;
        }
        auto file = TakeMailboxEntry(*m_mailbox, m_mailbox->reads, p_request.id);
        // With no entry yet the state stays as it is, and the next Update looks again.
        if (file) TakeFile(p_request, page, std::move(*file));
        break;
      }
      case TextureState::Decode:
        // Checked again here and before building, as the page may have gone or got its texture
        // since the last step.
        if (cancelled || page == nullptr || page->Ready()) {
          p_request.state = settled();
          break;
        }
        StartDecode(p_request, p_queued);
        break;
      case TextureState::Decoding: {
        if (cancelled) {
          p_request.state = TextureState::Cancelled;
          break;
        }
        auto image = TakeMailboxEntry(*m_mailbox, m_mailbox->results, p_request.id);
        // The job has not finished; the state stays as it is.
        if (!image) break;
        if (image->Ok()) {
          p_request.pixels = std::move(image->value);
          p_request.state = TextureState::BuildFromPixels;
        } else {
          platform::DebugConsole().OutputError("Texture file %s cannot be decoded: %s\n",
                                               p_request.file_name.c_str(), image->error.c_str());
          p_request.state = TextureState::DecodeFailed;
        }
        break;
      }
      case TextureState::BuildFromFile:
      case TextureState::BuildFromPixels:
        if (cancelled || page == nullptr || page->Ready()) {
          p_request.state = settled();
          break;
        }
        BuildTexture(p_request);
        p_request.state = p_request.fetch ? TextureState::Fetch : TextureState::Done;
        break;
      case TextureState::Fetch:
        // The page may have been cancelled, removed or unloaded since it was built, and is then
        // not put on the device.
        if (!cancelled && page != nullptr && page->Ready())
          m_graphics.textures.PrefetchTexture(page->texture);
        p_request.state = cancelled ? TextureState::Cancelled : TextureState::Done;
        break;
      case TextureState::Done:
      case TextureState::Cancelled:
      case TextureState::NoPage:
      case TextureState::NoFile:
      case TextureState::DecodeFailed:
        // A cancelled request counts as a success as long as its page exists. The outcome must be
        // read here, before the state becomes Finished below.
        p_request.succeeded = page != nullptr && (p_request.state == TextureState::Done ||
                                                  p_request.state == TextureState::Cancelled);
        p_request.data.clear();
        p_request.pixels.reset();
        // A file that does not decode fails its page as a missing one does, so that the group
        // fails and its load ends.
        if (page != nullptr && p_request.state == TextureState::DecodeFailed) page->load_failed = -1;
        // Comes after load_failed is set, so that the group's failed flag takes in this page.
        // Group requests in Waiting read the result.
        if (page != nullptr && page->group >= 0) PrefetchGroup(page->group);
        p_request.state = TextureState::Finished;
        break;
      case TextureState::Finished:
        break;
    }
  } while (!p_queued && p_request.state != TextureState::Finished);
  // For a queued request that has not ended, true only means that it is still under way.
  return p_request.state == TextureState::Finished ? p_request.succeeded : true;
}

bool TextureLoadManager::StepGroupRequest(GroupRequest& p_request, bool p_queued) {
  do {
    TextureGroup* group = Group(p_request.group);
    switch (p_request.state) {
      case GroupState::New:
        if (group == nullptr) {
          p_request.state = GroupState::Invalid;
          break;
        }
        // Starts a request for each page that exists and has no suitable one yet.
        for (int32_t texture : group->textures) {
          // A fetching load leaves a page only to a request that fetches it too: one that does
          // not would end without putting an already built page back on the device.
          if (m_graphics.texture_pages.Find(texture) == nullptr ||
              HasTextureRequest(texture, p_request.fetch))
            continue;
          auto request = std::make_unique<TextureRequest>();
          request->id = NextId(m_texture_ids);
          request->page = texture;
          request->fetch = p_request.fetch;
          if (p_queued) {
            // This first step only checks that the page exists; no file is read before the next
            // Update.
            StepTextureRequest(*request, true);
            m_texture_requests.push_back(std::move(request));
          } else {
            // Runs the page to its end before the next one starts. The result is not needed, since
            // Waiting judges by the group's flags.
            StepTextureRequest(*request, false);
          }
        }
        // A group whose pages are all ready, or that has none, is seen as loaded at the next step.
        PrefetchGroup(p_request.group);
        p_request.state = GroupState::Waiting;
        break;
      case GroupState::Waiting:
        // A cancel is tested first, so a cancelled request ends as cancelled even if the group has
        // loaded or failed meanwhile.
        if (p_request.cancelled) {
          p_request.state = GroupState::Cancelled;
        } else if (group == nullptr) {
          p_request.state = GroupState::Invalid;
        } else if (group->failed) {
          // Ends the group's request only; the requests for its other pages carry on by
          // themselves.
          p_request.state = GroupState::Failed;
        } else if (group->loaded && (!p_request.fetch || group->fetched)) {
          p_request.state = GroupState::Loaded;
        } else if (!p_queued) {
          p_request.state = GroupState::Failed;  // everything ran and the group is still not loaded
        }
        break;
      case GroupState::Loaded:
      case GroupState::Cancelled:
      case GroupState::Invalid:
      case GroupState::Failed:
        // As with pages, a cancelled request counts as a success.
        p_request.succeeded =
            p_request.state == GroupState::Loaded || p_request.state == GroupState::Cancelled;
        p_request.state = GroupState::Finished;
        break;
      case GroupState::Finished:
        break;
    }
  } while (!p_queued && p_request.state != GroupState::Finished);
  return p_request.state == GroupState::Finished ? p_request.succeeded : true;
}

// Moves every queued request on by one step. Pages go before groups, so a page that finishes now
// is seen by its group's request in the same call.
void TextureLoadManager::Update() {
  for (size_t i = 0; i < m_texture_requests.size(); ++i) StepTextureRequest(*m_texture_requests[i], true);
  // Finished requests are removed after the loop, so that the indices hold while it runs.
  std::erase_if(m_texture_requests,
                [](const auto& p_request) { return p_request->state == TextureState::Finished; });
  for (size_t i = 0; i < m_group_requests.size(); ++i) StepGroupRequest(*m_group_requests[i], true);
  std::erase_if(m_group_requests,
                [](const auto& p_request) { return p_request->state == GroupState::Finished; });
  // Results of requests that are gone are dropped.
  auto gone = [&](const auto& p_entry) {
    return std::none_of(m_texture_requests.begin(), m_texture_requests.end(),
                        [&](const auto& p_request) { return p_request->id == p_entry.first; });
  };
  // Locked only now: the steps above lock the same mutex in TakeMailboxEntry, and a std::mutex
  // cannot be locked twice by one thread.
  std::scoped_lock lock(m_mailbox->lock);
  std::erase_if(m_mailbox->results, gone);
  std::erase_if(m_mailbox->reads, gone);
}

size_t TextureLoadManager::PendingRequests() {
  // Cancelled requests count until Update removes them.
  return m_texture_requests.size() + m_group_requests.size();
}

size_t TextureLoadManager::MailboxEntries() {
  // Jobs may be adding entries at this moment, so even counting needs the lock.
  std::scoped_lock lock(m_mailbox->lock);
  return m_mailbox->results.size() + m_mailbox->reads.size();
}

}  // namespace graphics
