#pragma once
// `SkeletonSpriteData`: what a skeleton sprite holds: the atlas, the skeleton data read over it,
// and per atlas page its texture (an `AtlasTextureRef`). Skeleton sprites come from the game data
// file (a scrambled JSON and atlas text with one page size, or with page records whose pages are
// the sprite's frames) or from a ".json" file beside its ".atlas" file and page images.
//
// Invariants:
// - The data is valid (`IsValid`) only when both texts were read whole; a failed load keeps
//   nothing (the error text says why).
// - Page textures the data made are its own and unloaded with it; pages bound to the sprite's
//   frames borrow the game data's texture pages.
// - Page image names are read only within the skeleton's folder: a name that is absolute or holds
//   a ".." part gives the page no texture and refuses the load.
//
// Threads: main thread only, but for ParseFiles, which a job thread may run on data that no other
// thread sees until it is done.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/sprite/Skeleton_Data.h"

namespace graphics {
class CBitmap32;
struct TPageEntry;
}  // namespace graphics

namespace script {
class VVObjectBase;
}

namespace sprite {

class CSprite;

// The texture of an atlas page: a sprite frame's texture-page entry, else a page index.
struct AtlasTextureRef {
  const graphics::TPageEntry* entry = nullptr;
  int32_t texture = -1;
  bool borrowed = false;  // never unloaded with the data
  [[nodiscard]] int32_t TexturePage() const;
};

// The game data's texts are scrambled byte by byte from this key.
constexpr uint8_t kSkeletonScrambleSeed = 0x5D;
// Undoes (or applies) the scrambling in place; each text restarts from the seed.
void UnscrambleSkeletonText(std::span<uint8_t> r_text);
void ScrambleSkeletonText(std::span<uint8_t> r_text);

// A page record of the game data's later formats.
struct SkeletonPageRecord {
  int32_t width = 0;
  int32_t height = 0;
};

class SkeletonSpriteData {
 public:
  SkeletonSpriteData() = default;
  ~SkeletonSpriteData();
  SkeletonSpriteData(const SkeletonSpriteData&) = delete;
  SkeletonSpriteData& operator=(const SkeletonSpriteData&) = delete;

  // The game data's texts (scrambled, copied here): one page of the given size bound to the
  // sprite's first frame (formats 0 and 1), or page i of record i bound to frame i, extra pages
  // taking the last record and frame (formats 2 and 3). p_sprite may be null.
  [[nodiscard]] bool LoadFromGameData(std::span<const uint8_t> p_json, std::span<const uint8_t> p_atlas,
                                      std::span<const SkeletonPageRecord> p_pages, const CSprite* p_sprite);
  // A ".json" file: its folder and base name give "<folder><base>.atlas" and "<folder><base>.json",
  // each read from the save area, else the game's own files; pages load their images from the
  // same folder. False when either text is missing or does not read.
  [[nodiscard]] bool LoadFromPath(const char* p_path);
  // LoadFromPath's reading of the two texts over their folder (page names checked), with every
  // page left without a texture: SetPageImage gives each its own afterwards.
  [[nodiscard]] bool ParseFiles(std::string_view p_json, std::string_view p_atlas,
                                const std::string& p_folder);
  // The pixels of a page image file: "RAW ", GIF, PNG, the QOI-style pages or JPEG; false for
  // anything else or a failed decode. Any thread.
  [[nodiscard]] static bool DecodePageImage(std::span<const uint8_t> p_bytes,
                                            std::vector<uint32_t>* out_pixels, int32_t* out_width,
                                            int32_t* out_height);
  // Page p_page shows a texture made from the image, the data's own; false when none was made.
  bool SetPageImage(int32_t p_page, const graphics::CBitmap32& p_image);
  // Whether the ".atlas" and ".json" files LoadFromPath reads are both there.
  [[nodiscard]] static bool FilesExist(const char* p_path);

  [[nodiscard]] bool IsValid() const { return m_data != nullptr; }
  [[nodiscard]] const skel::SkeletonData* Data() const { return m_data.get(); }
  // The first animation's duration in seconds; 0 without one.
  [[nodiscard]] float FirstAnimationDuration() const {
    return m_data && !m_data->animations.empty() ? m_data->animations.front().duration : 0.0f;
  }
  [[nodiscard]] const skel::Atlas& GetAtlas() const { return m_atlas; }
  [[nodiscard]] int32_t GetPageCount() const { return int32_t(m_pages.size()); }
  // The texture page of a page (0 or less, or past the last, answers page 0's); -1 for none.
  [[nodiscard]] int32_t GetPageTexture(int32_t p_page) const;
  [[nodiscard]] const AtlasTextureRef* PageTexture(int32_t p_page) const;
  [[nodiscard]] bool IsPremultiplied() const { return false; }
  // Why the last load failed.
  [[nodiscard]] const std::string& LastError() const { return m_error; }

  // The folder and base name of a path: the base ends at the last "." after the last separator,
  // the folder keeps its trailing separator (empty without one).
  static void SplitPath(std::string_view p_path, std::string* out_folder, std::string* out_base);
  // Whether an atlas page name stays inside the skeleton's folder.
  [[nodiscard]] static bool IsSafePageName(std::string_view p_name);

 private:
  [[nodiscard]] bool ReadTexts(std::string_view p_json, std::string_view p_atlas_text,
                               std::span<const SkeletonPageRecord> p_pages, const CSprite* p_sprite,
                               const std::string* p_folder, bool p_read_pages);
  void FreeTextures();

  skel::Atlas m_atlas;
  std::unique_ptr<skel::SkeletonData> m_data;
  std::vector<AtlasTextureRef> m_pages;
  std::string m_error;
};

// Every attachment name any skin of the data gives the slot, each once, in ascending byte order;
// empty without such a slot.
[[nodiscard]] std::vector<std::string> GetSlotAttachmentNames(const skel::SkeletonData& p_data,
                                                              std::string_view p_slot);

// sprite_get_info's keys of a skeleton sprite: its atlas pages, and with its description the
// animation and skin names, bones and slots.
void SetSkeletonInfoMembers(script::VVObjectBase* p_info, const SkeletonSpriteData& p_data);

}  // namespace sprite
