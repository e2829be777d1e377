// Skeleton sprite data: the game data's scrambled texts, ".json" files with their atlas and page
// images through the sandbox, and the page textures.
#include "runner/sprite/Sprite_Skeleton_Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Skeleton_Pose.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

namespace {

// A whole file of the save area, else of the game's own files; empty when neither has it.
bool ReadSandboxFile(const std::string& p_name, std::string* out_text) {
  int32_t size = 0;
  unsigned char* bytes = data::ReadSaveAreaFile(p_name.c_str(), &size);
  // The save area is asked first, so a file there takes the place of a bundled one with the same
  // name.
  if (!bytes) bytes = data::ReadBundleFile(p_name.c_str(), &size);
  if (!bytes) return false;
  // The length is given explicitly because image files hold zero bytes, which would cut short a
  // copy that treats them as C text.
  out_text->assign(reinterpret_cast<const char*>(bytes), size_t(size));
  script::MemFree(bytes);
  return true;
}

// A page made from an image file's bytes (see DecodePageImage); -1 for none. *out_width and
// *out_height get the decoded size.
int32_t PageFromImage(std::span<const uint8_t> p_bytes, int32_t* out_width, int32_t* out_height) {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  // Every failure here returns before the out sizes are written, so the caller may use them only
  // when the result is 0 or more.
  if (!SkeletonSpriteData::DecodePageImage(p_bytes, &pixels, &width, &height)) return -1;
  const graphics::CBitmap32 bitmap = graphics::CBitmap32::FromPixels(std::move(pixels), width, height);
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || !bitmap.IsValid()) return -1;
  *out_width = width;
  *out_height = height;
  return graphics->texture_pages.CreateFromBitmap(&bitmap);
}

// Adds (sign 1) or subtracts (sign -1) a key stream that depends on the byte's position alone,
// never on the text, so the same walk undoes what it did. The keys start 93, then 93 * 94 = 8742,
// which is 38 modulo 256, then 38 * 39 = 1482, which is 202. Sums wrap in a byte: 200 + 93 gives
// 37, and 37 - 93 gives 200 again.
void Scramble(std::span<uint8_t> r_text, int p_sign) {
  uint8_t key = kSkeletonScrambleSeed;
  for (uint8_t& byte : r_text) {
    byte = uint8_t(byte + p_sign * key);
    key = uint8_t(key * (key + 1));
  }
}

}  // namespace

bool SkeletonSpriteData::DecodePageImage(std::span<const uint8_t> p_bytes, std::vector<uint32_t>* out_pixels,
                                         int32_t* out_width, int32_t* out_height) {
  // The container is identified before any decoding, so a format that DecodeImage might know but
  // pages do not accept is turned away here.
  const graphics::ImageContainer container = graphics::IdentifyImage(p_bytes);
  using graphics::ImageContainer;
  if (container != ImageContainer::Raw && container != ImageContainer::Gif &&
      container != ImageContainer::Png && container != ImageContainer::Qoi &&
      container != ImageContainer::QoiBzip2 && container != ImageContainer::Jpeg)
    return false;
  graphics::ImageResult<graphics::DecodedImage> decoded = graphics::DecodeImage(p_bytes);
  if (!decoded.Ok() || decoded.value->format != graphics::kImageFormatRgba8) return false;
  graphics::DecodedImage& image = *decoded.value;
  // The copy below takes its length from the buffer while callers trust width and height, so the
  // two must agree. The product is formed in size_t because width times height times 4 can exceed
  // 32 bits.
  if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) return false;
  // Four bytes make one pixel word: a 2 by 3 image has 24 bytes and gives 6 words. The bytes are
  // copied in memory order, with no swapping of channels.
  out_pixels->resize(image.pixels.size() / 4);
  std::memcpy(out_pixels->data(), image.pixels.data(), image.pixels.size());
  *out_width = image.width;
  *out_height = image.height;
  return true;
}

// A bound frame entry wins over the index, so `texture` counts only while `entry` is null. A
// default reference answers -1, which callers take as no texture.
int32_t AtlasTextureRef::TexturePage() const {
  return entry ? entry->texture_page : texture;
}

void UnscrambleSkeletonText(std::span<uint8_t> r_text) {
  Scramble(r_text, -1);
}
void ScrambleSkeletonText(std::span<uint8_t> r_text) {
  Scramble(r_text, 1);
}

SkeletonSpriteData::~SkeletonSpriteData() {
  FreeTextures();
}

// Drops all page references, unloading just the textures this data made. It serves both the
// destructor and ReadTexts, which calls it when new contents are about to replace the old.
void SkeletonSpriteData::FreeTextures() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  for (AtlasTextureRef& page : m_pages) {
    // A page with an entry belongs to the game data and a borrowed one to somebody else; unloading
    // either would take the texture from its other users.
    if (!page.entry && !page.borrowed && page.texture >= 0 && graphics)
      graphics->texture_pages.Unload(page.texture);
    page.texture = -1;
  }
  m_pages.clear();
}

void SkeletonSpriteData::SplitPath(std::string_view p_path, std::string* out_folder, std::string* out_base) {
  const size_t separator = p_path.find_last_of("/\\");
  const size_t base_start = separator == std::string_view::npos ? 0 : separator + 1;
  const size_t dot = p_path.find_last_of('.');
  // A dot inside a folder name is not an extension. "a.b/hero" has its last dot before the base
  // starts, so the base stays "hero", while "a/hero.v2.json" gives "hero.v2".
  const size_t base_end = dot == std::string_view::npos || dot < base_start ? p_path.size() : dot;
  *out_folder = std::string(p_path.substr(0, base_start));
  *out_base = std::string(p_path.substr(base_start, base_end - base_start));
}

bool SkeletonSpriteData::IsSafePageName(std::string_view p_name) {
  if (p_name.empty() || p_name.front() == '/' || p_name.front() == '\\') return false;
  if (p_name.size() >= 2 && p_name[1] == ':') return false;  // a drive
  size_t start = 0;
  while (start <= p_name.size()) {
    // The name is cut at both kinds of separator and compared part by part, so "a/../b" is refused
    // but "a..b.png" passes. Without a further separator, find_first_of gives npos and min turns
    // it into the end of the name.
    const size_t end = std::min(p_name.find_first_of("/\\", start), p_name.size());
    if (p_name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The shared reader behind the three loads. A null p_folder means game data, where pages bind to
// sprite frames; otherwise pages are files in that folder, read only with p_read_pages. Everything
// is built in locals and moved into the members at the end, so an early return has changed no
// member but m_error.
bool SkeletonSpriteData::ReadTexts(std::string_view p_json, std::string_view p_atlas_text,
                                   std::span<const SkeletonPageRecord> p_pages, const CSprite* p_sprite,
                                   const std::string* p_folder, bool p_read_pages) {
  skel::Atlas atlas;
  if (!skel::ReadAtlas(p_atlas_text, atlas, &m_error)) return false;
  std::vector<AtlasTextureRef> pages(atlas.pages.size());
  // Unloads the textures this call has made so far, for the failures that come after the page loop
  // has begun. Entries bound to frames are passed over because they are not ours.
  const auto cleanup = [&] {
    graphics::Graphics* graphics = graphics::Graphics::Get();
    for (const AtlasTextureRef& page : pages)
      if (!page.entry && page.texture >= 0 && graphics) graphics->texture_pages.Unload(page.texture);
  };
  for (size_t i = 0; i < atlas.pages.size(); ++i) {
    skel::AtlasPage& page = atlas.pages[i];
    if (!p_folder) {
      // Game data: page i is record i and frame i; extra pages take the last of each.
      if (!p_pages.empty()) {
        // With three pages and two records, page 2 takes record 1. The frames below are clamped
        // the same way but by their own count, so the two lists may differ in length.
        const SkeletonPageRecord& record = p_pages[std::min(i, p_pages.size() - 1)];
        atlas.SetPageSize(int32_t(i), record.width, record.height);
      }
      if (p_sprite && !p_sprite->frames.empty())
        pages[i].entry = p_sprite->frames[std::min(i, p_sprite->frames.size() - 1)];
      continue;
    }
    // The name is checked before it is joined to the folder, and also when pages are not read, so
    // ParseFiles refuses the same names as LoadFromPath.
    if (!IsSafePageName(page.name)) {
      m_error = "atlas page name leaves the skeleton's folder: " + page.name;
      cleanup();
      return false;
    }
    std::string image;
    // A missing or undecodable image does not fail the load; the page keeps texture -1 and the
    // size from the atlas text.
    if (!p_read_pages || !ReadSandboxFile(*p_folder + page.name, &image)) continue;  // drawn without texture
    int32_t width = 0, height = 0;
    pages[i].texture =
        PageFromImage({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, &width, &height);
    // The decoded size replaces the one in the atlas text. This has to happen before
    // ReadSkeletonJson, which is given this atlas.
    if (pages[i].texture >= 0) atlas.SetPageSize(int32_t(i), width, height);
  }
  auto data = std::make_unique<skel::SkeletonData>();
  if (!skel::ReadSkeletonJson(p_json, atlas, *data, &m_error)) {
    cleanup();
    return false;
  }
  // Both texts are read by now, so the old textures can go. This must precede the move into
  // m_pages, or the old indices would be lost without being unloaded.
  FreeTextures();
  m_atlas = std::move(atlas);
  m_pages = std::move(pages);
  m_data = std::move(data);
  return true;
}

bool SkeletonSpriteData::LoadFromGameData(std::span<const uint8_t> p_json, std::span<const uint8_t> p_atlas,
                                          std::span<const SkeletonPageRecord> p_pages,
                                          const CSprite* p_sprite) {
  // Unscrambling works in place and the input is const, so both texts are copied first and the
  // game data stays scrambled for a later load.
  std::vector<uint8_t> json(p_json.begin(), p_json.end());
  std::vector<uint8_t> atlas(p_atlas.begin(), p_atlas.end());
  UnscrambleSkeletonText(json);
  UnscrambleSkeletonText(atlas);
  return ReadTexts({reinterpret_cast<const char*>(json.data()), json.size()},
                   {reinterpret_cast<const char*>(atlas.data()), atlas.size()}, p_pages, p_sprite, nullptr,
                   false);
}

bool SkeletonSpriteData::LoadFromPath(const char* p_path) {
  std::string folder, base;
  // The extension given is dropped: "hero/run.json" and "hero/run" both lead to "hero/run.atlas"
  // and "hero/run.json". A null path counts as empty.
  SplitPath(p_path ? p_path : "", &folder, &base);
  std::string atlas, json;
  if (!ReadSandboxFile(folder + base + ".atlas", &atlas) ||
      !ReadSandboxFile(folder + base + ".json", &json)) {
    m_error = "the skeleton's .json or .atlas file is missing";
    return false;
  }
  if (!ReadTexts(json, atlas, {}, nullptr, &folder, true)) {
    platform::DebugConsole().OutputError("Error: %s\n", m_error.c_str());
    return false;
  }
  if (!m_atlas.regions.empty()) {
    const skel::AtlasRegion& region = m_atlas.regions.front();
    platform::DebugConsole().Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x,
                                    region.y);
  }
  // The size printed is the one in use after loading, so it is the image's when the page image was
  // read and the atlas text's otherwise.
  if (!m_atlas.pages.empty()) {
    const skel::AtlasPage& page = m_atlas.pages.front();
    platform::DebugConsole().Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width,
                                    page.height);
  }
  platform::DebugConsole().Output("Default skin name: %s\n",
                                  m_data->default_skin ? m_data->default_skin->name.c_str() : "");
  return true;
}

bool SkeletonSpriteData::ParseFiles(std::string_view p_json, std::string_view p_atlas,
                                    const std::string& p_folder) {
  // With page reading off, ReadTexts opens no file and creates no texture, so page sizes stay as
  // the atlas text gives them.
  return ReadTexts(p_json, p_atlas, {}, nullptr, &p_folder, false);
}

bool SkeletonSpriteData::SetPageImage(int32_t p_page, const graphics::CBitmap32& p_image) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || p_page < 0 || size_t(p_page) >= m_pages.size() || !p_image.IsValid()) return false;
  AtlasTextureRef& page = m_pages[size_t(p_page)];
  // The old texture is released before the new one is made, so a failed creation leaves the page
  // with none, not with its earlier image.
  if (!page.entry && !page.borrowed && page.texture >= 0) graphics->texture_pages.Unload(page.texture);
  // Resetting the whole reference also clears `entry` and `borrowed`. A leftover entry would hide
  // the new texture from TexturePage, and a leftover flag would keep it from being unloaded.
  page = AtlasTextureRef{};
  page.texture = graphics->texture_pages.CreateFromBitmap(&p_image);
  return page.texture >= 0;
}

bool SkeletonSpriteData::FilesExist(const char* p_path) {
  std::string folder, base, text;
  SplitPath(p_path ? p_path : "", &folder, &base);
  // Both files are read in full just to learn that they exist, so this costs as much as the file
  // reading of a load's two texts.
  return ReadSandboxFile(folder + base + ".atlas", &text) && ReadSandboxFile(folder + base + ".json", &text);
}

int32_t SkeletonSpriteData::GetPageTexture(int32_t p_page) const {
  const AtlasTextureRef* page = PageTexture(p_page);
  return page ? page->TexturePage() : -1;
}

const AtlasTextureRef* SkeletonSpriteData::PageTexture(int32_t p_page) const {
  if (m_pages.empty()) return nullptr;
  // With three pages, 5 and -2 both answer page 0. A caller that must tell a bad index from page 0
  // has to test the range itself, as MapPage does. The pointer lasts until the next load or the
  // data's end.
  if (p_page <= 0 || size_t(p_page) >= m_pages.size()) p_page = 0;
  return &m_pages[size_t(p_page)];
}

namespace {

// The box of the region and mesh attachments the skeleton shows; false when it shows none.
bool AttachmentBounds(const skel::Skeleton& p_skeleton, RectF* out_box) {
  constexpr float kFar = 2147483648.0f;
  // The box starts inside out, so the first vertex sets all four sides.
  RectF box{kFar, kFar, -kFar, -kFar};
  bool found = false;
  std::vector<float> world;
  for (const skel::Slot& slot : p_skeleton.slots) {
    const skel::Attachment* attachment = slot.attachment;
    if (!attachment) continue;
    if (attachment->kind == skel::AttachmentKind::Region) {
      world.resize(8);
      skel::RegionWorldVertices(static_cast<const skel::RegionAttachment&>(*attachment), *slot.bone,
                                world.data());
    } else if (attachment->kind == skel::AttachmentKind::Mesh) {
      const auto& mesh = static_cast<const skel::MeshAttachment&>(*attachment);
      world.resize(size_t(mesh.world_length));
      skel::VertexWorldVertices(mesh, slot, 0, mesh.world_length, world.data());
    } else {
      continue;
    }
    found = true;
    for (size_t i = 0; i + 1 < world.size(); i += 2) {
      // Truncation goes toward zero at each step: -3.7 becomes -3 and 5.9 becomes 5, so the box
      // can lie up to a unit inside the true outline.
      box.left = std::trunc(std::min(box.left, world[i]));
      box.right = std::trunc(std::max(box.right, world[i]));
      box.top = std::trunc(std::min(box.top, world[i + 1]));
      box.bottom = std::trunc(std::max(box.bottom, world[i + 1]));
    }
  }
  if (found) *out_box = box;
  return found;
}

}  // namespace

bool CSprite::ComputeSkeletonBounds(RectF* out_box) const {
  if (!skeleton || !skeleton->IsValid()) return false;
  const skel::SkeletonData& data = *skeleton->Data();
  skel::Skeleton pose(data);
  pose.SetSkin(data.default_skin);
  // The set-up attachments are looked up in the current skin, so the skin goes first. The world
  // transform comes last, because the vertices are computed from the bones' world values.
  pose.SetSlotsToSetupPose();
  pose.UpdateWorldTransform();
  if (AttachmentBounds(pose, out_box)) return true;
  // When the default skin shows nothing, as when all the art sits in named skins, the first skin
  // in data order that shows a region or mesh decides the box.
  for (const auto& skin : data.skins) {
    pose.SetSkin(skin.get());
    pose.SetSlotsToSetupPose();
    pose.UpdateWorldTransform();
    if (AttachmentBounds(pose, out_box)) return true;
  }
  return false;
}

}  // namespace sprite
