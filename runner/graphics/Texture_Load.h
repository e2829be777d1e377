#pragma once
// The texture load manager: loads the texture pages that are not kept in the game data file
// (the pages of dynamic texture groups, each stored as its own image file) and owns the texture
// group table read from the "TGIN" chunk.
//
// Loading is a small state machine per request. A texture request (one page) reads the page's
// file, decodes it and gives the page its GPU texture; a group request makes a texture request
// for each of its pages and waits for them. A request runs either at once, to its end, inside
// the call that made it (synchronous), or queued: one transition per Update, once a frame, with
// the file read and then decoded on a job thread meanwhile. A page file is looked for in the save
// area first (read at once when it is there), then in the game's folder.
//
// Invariants: the request lists are the main thread's alone. A read or a decode on a job thread
// touches nothing but its own copy of the file name or the file, the file system and the game
// directory (a read takes it under the data layer's lock), and the mailbox, where it leaves its
// result under the mailbox's lock ("TextureLoadMutex") by request id; the main thread collects it,
// and a result whose request was cancelled or removed meanwhile is dropped. GPU textures are made
// on the main thread only.
//
// Threads: main thread, except the read and decode jobs (see above).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

class Graphics;
struct TexturePage;

enum class GroupType : int32_t {
  Default = 0,  // pages stored in the game data file
  Dynamic = 1,  // pages stored as files of their own
};

// Group states as texturegroup_get_status answers them.
enum class GroupStatus : int32_t {
  Unknown = -1,
  Unloaded = 0,
  Loading = 1,
  Loaded = 2,
  Fetched = 3,
};

struct TextureGroup {
  std::string name;
  std::string directory;
  std::string extension;
  GroupType type = GroupType::Default;
  bool loaded = false;
  bool fetched = false;
  bool failed = false;
  std::vector<int32_t> textures;  // page numbers of the file until remapped, then page indices
  std::vector<int32_t> sprites, fonts, tilesets;
};

// The largest page file read, in bytes: a larger one is not read, as a missing one is not.
inline constexpr uint64_t kLargestPageFile = INT32_MAX - 1;

// A file of the game's folder, by a relative name that stays inside it; nullopt otherwise or when
// it cannot be read.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadGameFolderFile(const std::string& p_name);
// A file of the save area, by a relative name that stays inside it; nullopt when the save area
// does not hold it, the name would leave it, or it cannot be read.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadSaveAreaPageFile(const std::string& p_name);
// Runs p_job on one of the host's job threads; false when there is no host or job manager, or the
// queue refused it.
[[nodiscard]] bool SubmitBackgroundJob(std::function<void()> p_job);

// Where the manager reads page files and runs reads and decodes: the calls above, which a test
// may replace with its own. None is ever null.
struct TextureLoadServices {
  // The bytes of a file of the game's folder; nullopt when it cannot be read. Called on a job
  // thread for a queued request.
  std::optional<std::vector<uint8_t>> (*read_file)(const std::string& p_name) = ReadGameFolderFile;
  // The bytes of a file of the save area; nullopt when it is not there. Main thread.
  std::optional<std::vector<uint8_t>> (*read_save_file)(const std::string& p_name) = ReadSaveAreaPageFile;
  // Runs p_job on a job thread; false when it cannot be queued (the read or decode then runs at
  // once).
  bool (*submit_job)(std::function<void()> p_job) = SubmitBackgroundJob;
};

class TextureLoadManager {
 public:
  explicit TextureLoadManager(Graphics& p_graphics);
  ~TextureLoadManager();
  TextureLoadManager(const TextureLoadManager&) = delete;
  TextureLoadManager& operator=(const TextureLoadManager&) = delete;

  // ---- Groups -------------------------------------------------------------------------------
  // Reads a "TGIN" payload (offsets count from the file's start); false with the reason, and
  // the table unchanged, for a malformed one.
  [[nodiscard]] bool ReadGroups(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                                std::string* out_error);
  // Page numbers of the file's texture list become page indices (p_indices[number]), then each
  // listed page learns its group and whether that group is internal ("__VV__" names).
  void AssignPages(std::span<const int32_t> p_indices);
  [[nodiscard]] int32_t GroupCount() const { return int32_t(m_groups.size()); }
  [[nodiscard]] TextureGroup* Group(int32_t p_index);
  [[nodiscard]] TextureGroup* FindGroupByName(const std::string& p_name, int32_t* out_index);
  // The file a page of a group is read from: "dir/name_N.ext", "name_N.ext", or
  // "texture_N.vvtex" for a page without group.
  [[nodiscard]] std::string PageFileName(int32_t p_page);

  bool LoadGroup(int32_t p_group, bool p_fetch, bool p_asynchronous);
  bool UnloadGroup(int32_t p_group);
  [[nodiscard]] GroupStatus GetGroupStatus(int32_t p_group);
  // Recomputes loaded, fetched and failed from the group's pages.
  void PrefetchGroup(int32_t p_group);

  // ---- Pages --------------------------------------------------------------------------------
  // Loads a page's file (queued unless p_synchronous); true when loaded or on its way.
  bool LoadPage(int32_t p_page, bool p_synchronous);
  void CancelGroupLoads(int32_t p_group, bool p_also_pages);
  void CancelTextureLoads(int32_t p_page, bool p_also_group);

  // ---- Mode and frame -----------------------------------------------------------------------
  void SetMode(bool p_explicit, bool p_debug, int32_t p_placeholder_sprite);
  [[nodiscard]] bool IsExplicit() const { return !m_implicit; }
  [[nodiscard]] int32_t PlaceholderSprite() const { return m_placeholder_sprite; }
  [[nodiscard]] bool AsynchronousLoading() const { return m_asynchronous; }
  // Once a frame: steps every queued request once and removes the finished ones.
  void Update();
  [[nodiscard]] size_t PendingRequests();
  // Results of reads and decodes that wait in the mailbox for their requests.
  [[nodiscard]] size_t MailboxEntries();

  TextureLoadServices services;

 private:
  struct TextureRequest;
  struct GroupRequest;
  bool StepTextureRequest(TextureRequest& p_request, bool p_queued);
  bool StepGroupRequest(GroupRequest& p_request, bool p_queued);
  void StartRead(TextureRequest& p_request, TexturePage& r_page, bool p_queued);
  static void TakeFile(TextureRequest& p_request, TexturePage* r_page,
                       std::optional<std::vector<uint8_t>> p_file);
  void StartDecode(TextureRequest& p_request, bool p_queued);
  void BuildTexture(TextureRequest& p_request);
  [[nodiscard]] int32_t NextId(int32_t& p_counter);
  // A live group request for the group; with p_fetching, only a fetching one.
  [[nodiscard]] bool HasGroupRequest(int32_t p_group, bool p_fetching = false);
  // A live texture request for the page; with p_fetching, only a fetching one.
  [[nodiscard]] bool HasTextureRequest(int32_t p_page, bool p_fetching = false);

  Graphics& m_graphics;
  std::vector<TextureGroup> m_groups;
  std::vector<std::unique_ptr<TextureRequest>> m_texture_requests;
  std::vector<std::unique_ptr<GroupRequest>> m_group_requests;
  int32_t m_texture_ids = 0;
  int32_t m_group_ids = 0;
  bool m_implicit = true;
  bool m_debug = false;
  bool m_asynchronous = true;
  int32_t m_placeholder_sprite = -1;
  // Results of reads and decodes, shared with the job threads; kept alive by the jobs too, so a
  // manager destroyed first leaves them somewhere harmless to write into.
  std::shared_ptr<struct LoadMailbox> m_mailbox;
};

}  // namespace graphics
