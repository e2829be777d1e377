// The background table, the background chunk and the `CBackground` record.
#include "runner/world/Background_Table.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// Reads background records in place from the loaded game file, keeps them in a slot table in the
// world state and answers look-ups by index or name. BackgroundChunkRead loads each record with
// LoadFromData into a staged table and installs it only once the whole chunk has passed. When
// graphics is up, BackgroundsPrepareTextures turns bitmaps into textures and then entries, and
// drawing prefers the entry over the plain texture. The table's items and names are parallel
// vectors, so a slot number must mean the same background in both. The file buffer has to outlive
// the table, because entries and frame tables point into it.
constexpr size_t kEntrySize = sizeof(graphics::TPageEntry);
constexpr size_t kHeadSize = 24;           // name, three flags, entry, version
constexpr size_t kTiledSize = 64;          // the head and the tile fields, up to the frame table
constexpr int32_t kFirstTiledVersion = 2;  // records above version 1 carry the tile fields
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

using detail::BackgroundTable;

BackgroundTable& Table() {
  return World::State().backgrounds;
}

// The subtraction runs only after p_at is known to be within the file, so it cannot wrap. With a
// 100-byte file, p_at 90 and size 24 fail because 24 exceeds the 10 bytes left.
bool Fits(std::span<const uint8_t> p_file, uint64_t p_at, uint64_t p_size) {
  return p_at <= p_file.size() && p_size <= p_file.size() - p_at;
}

// The reason a record at p_at is refused: p_part "lies outside the file".
bool Fail(std::string* out_error, const char* p_part, uint32_t p_at) {
  *out_error =
      std::string(p_part) + " background record at " + std::to_string(p_at) + " lies outside the file";
  return false;
}

}  // namespace

// --- CBackground -----------------------------------------------------------------------------

CBackground::CBackground() = default;
CBackground::~CBackground() {
  Clear();
}

// Clears first, so a reused record carries nothing over and a version 1 record, which ends after
// the head, keeps the cleared tile fields. Each range is checked before it is read. The name
// offset at p_at is left to BackgroundChunkRead.
bool CBackground::LoadFromData(std::span<uint8_t> p_file, uint32_t p_at, std::string* out_error) {
  Clear();
  platform::ByteReader file(p_file.data(), p_file.size());
  if (!Fits(p_file, p_at, kHeadSize)) return Fail(out_error, "the", p_at);
  transparent = file.U32At(p_at + 4) != 0;
  smooth = file.U32At(p_at + 8) != 0;
  preload = file.U32At(p_at + 12) != 0;
  const uint32_t entry_at = file.U32At(p_at + 16);
  if (entry_at != 0) {
    // Entries are read in place as records of 16-bit fields.
    if ((entry_at & 1) != 0 || !Fits(p_file, entry_at, kEntrySize)) {
      Clear();
      return Fail(out_error, "the texture entry of", p_at);
    }
    // The entry stays in the file's bytes and entry_owned stays false, which is how MakeTPageEntry
    // knows to keep it.
    entry = reinterpret_cast<graphics::TPageEntry*>(p_file.data() + entry_at);
    width = entry->full_width;
    height = entry->full_height;
  }
  if (file.I32At(p_at + 20) < kFirstTiledVersion) return true;
  if (!Fits(p_file, p_at, kTiledSize)) {
    Clear();
    return Fail(out_error, "the tile fields of", p_at);
  }
  tile_width = file.I32At(p_at + 24);
  tile_height = file.I32At(p_at + 28);
  border_x = file.I32At(p_at + 32);
  border_y = file.I32At(p_at + 36);
  columns = file.I32At(p_at + 40);
  frames_per_tile = file.I32At(p_at + 44);
  tile_count = file.I32At(p_at + 48);
  further = file.I32At(p_at + 52);
  frame_time = static_cast<int64_t>(file.U64At(p_at + 56));
  // Negative counts become 0 here so that they cannot turn into huge unsigned values; the test
  // below still refuses them. Two 31-bit counts times 4 stay under 2^64, so the byte size cannot
  // wrap. For example, 10 tiles of 4 frames need 160 bytes.
  const uint64_t cells =
      uint64_t(tile_count < 0 ? 0 : tile_count) * uint64_t(frames_per_tile < 0 ? 0 : frames_per_tile);
  if (tile_count < 0 || frames_per_tile < 0 || !Fits(p_file, uint64_t(p_at) + kTiledSize, cells * 4)) {
    Clear();
    return Fail(out_error, "the frame table of", p_at);
  }
  frame_table = p_file.data() + p_at + kTiledSize;
  return true;
}

// Also run by the destructor, so destroying a background gives back its texture. FreeTexture needs
// the old texture number, so the number must not be reset before that call.
void CBackground::Clear() {
  bitmap.reset();
  m_owned_entry.reset();
  entry = nullptr;
  entry_owned = false;
  FreeTexture();
  width = height = 0;
  transparent = smooth = preload = false;
  tile_width = tile_height = border_x = border_y = columns = frames_per_tile = tile_count = 0;
  further = -1;
  frame_time = 0;
  frame_table = nullptr;
  sprite_index = -1;
}

void CBackground::FreeTexture() {
  if (texture >= 0)
    if (graphics::Graphics* renderer = graphics::Graphics::Get()) renderer->texture_pages.Unload(texture);
  texture = -1;
}

void CBackground::MakeTPageEntry() {
  // A file entry is kept, while an owned one is rebuilt because the texture number stored in it
  // may have changed.
  if (entry && !entry_owned) return;
  m_owned_entry.reset();
  entry = nullptr;
  entry_owned = false;
  if (!bitmap) return;
  const auto w = int16_t(bitmap->GetWidth());
  const auto h = int16_t(bitmap->GetHeight());
  m_owned_entry = std::make_unique<graphics::TPageEntry>(
      graphics::TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)});
  entry = m_owned_entry.get();
  entry_owned = true;
}

void CBackground::DrawGeneral(float p_left, float p_top, float p_width, float p_height, float p_x, float p_y,
                              float p_x_scale, float p_y_scale, float p_angle, const uint32_t p_colours[4],
                              float p_alpha) const {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  const float radians = p_angle * kDegreesToRadians;
  if (entry)
    (void)renderer->texture_pages.EntryDrawGeneral(entry, p_left, p_top, p_width, p_height, p_x, p_y,
                                                   p_x_scale, p_y_scale, radians, p_colours, p_alpha);
  else
    (void)renderer->texture_pages.DrawGeneral(texture, p_left, p_top, p_width, p_height, p_x, p_y, p_x_scale,
                                              p_y_scale, radians, p_colours, p_alpha);
}

BackgroundTexture CBackground::GetTexture() const {
  if (entry) return {entry, -1};
  return {nullptr, texture};
}

int32_t CBackground::FrameImage(int32_t p_tile, int32_t p_frame) const {
  if (!frame_table || p_tile < 0 || p_tile >= tile_count || p_frame < 0 || p_frame >= frames_per_tile)
    return 0;
  int32_t image;
  // Entries are grouped by tile: with 4 frames per tile, tile 2 at frame 1 is entry 9, at byte 36.
  // The copy avoids reading an int32 through a pointer that may not be aligned.
  std::memcpy(&image, frame_table + (size_t(p_tile) * size_t(frames_per_tile) + size_t(p_frame)) * 4, 4);
  return image;
}

// --- The table -------------------------------------------------------------------------------

bool BackgroundChunkRead(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file,
                         std::string* out_error) {
  platform::ByteReader payload(p_payload);
  const uint32_t count = payload.U32();
  // Checked before the vectors are sized, so a corrupt count cannot cause a huge allocation.
  if (payload.Failed() || !payload.Fits(count, 4)) {
    *out_error = "the background count does not fit the chunk";
    return false;
  }
  BackgroundTable staged;
  staged.items.resize(count);
  staged.names.resize(count);
  platform::ByteReader file(p_file.data(), p_file.size());
  for (uint32_t slot = 0; slot < count; ++slot) {
    const uint32_t at = payload.U32();
    // An empty slot still takes up its index, which keeps the numbers of the later backgrounds
    // right.
    if (at == 0) continue;
    auto background = std::make_unique<CBackground>();
    if (!background->LoadFromData(p_file, at, out_error)) return false;
    const std::string_view name = file.TextAt(file.U32At(at));
    if (!name.data()) return Fail(out_error, "the name of", at);
    staged.items[slot] = std::move(background);
    staged.names[slot] = std::string(name);
  }
  // The replaced backgrounds are destroyed here, so pointers obtained earlier from
  // FindBackgroundByIndex must not be used afterwards.
  Table() = std::move(staged);
  return true;
}

void BackgroundModuleInit() {
  Table() = BackgroundTable{};
}

void BackgroundModuleFree() {
  BackgroundTable& table = Table();
  table.names.clear();
  // Textures go first; the destructors run by the clear below then find texture -1 and unload
  // nothing twice.
  for (std::unique_ptr<CBackground>& background : table.items)
    if (background) background->FreeTexture();
  table.items.clear();
}

void BackgroundsPrepareTextures() {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  for (std::unique_ptr<CBackground>& background : Table().items) {
    if (!background) continue;
    // Releases the page of an earlier start before a new one is made; without a bitmap or a
    // renderer the texture stays -1.
    background->FreeTexture();
    if (background->bitmap && renderer) {
      background->texture = renderer->texture_pages.CreateFromBitmap(background->bitmap.get());
      if (background->preload && background->texture >= 0)
        renderer->texture_pages.Preload(background->texture);
    }
    // Must come after the texture is created, since an owned entry copies the texture number.
    background->MakeTPageEntry();
  }
}

// Both vectors grow together to stay parallel. Background pointers survive the growth because each
// slot owns its object separately, but a text pointer from BackgroundGetName may not.
int32_t BackgroundAdd(std::unique_ptr<CBackground> p_background, const char* p_name) {
  BackgroundTable& table = Table();
  table.items.push_back(std::move(p_background));
  table.names.emplace_back(p_name ? p_name : "");
  return int32_t(table.items.size()) - 1;
}

CBackground* FindBackgroundByIndex(int32_t p_index) {
  BackgroundTable& table = Table();
  if (p_index < 0 || size_t(p_index) >= table.items.size()) return nullptr;
  return table.items[size_t(p_index)].get();
}

bool BackgroundExists(int32_t p_index) {
  return FindBackgroundByIndex(p_index) != nullptr;
}

int32_t BackgroundCount() {
  return int32_t(Table().items.size());
}

const char* BackgroundGetName(int32_t p_index) {
  if (!BackgroundExists(p_index)) return "<undefined>";
  return Table().names[size_t(p_index)].c_str();
}

int32_t BackgroundFind(const char* p_name) {
  if (!p_name) return -1;
  BackgroundTable& table = Table();
  for (size_t index = 0; index < table.items.size(); ++index)
    if (table.items[index] && table.names[index] == p_name) return int32_t(index);
  return -1;
}

void BackgroundIndices(std::vector<int32_t>& r_indices) {
  BackgroundTable& table = Table();
  for (size_t index = 0; index < table.items.size(); ++index)
    if (table.items[index]) r_indices.push_back(int32_t(index));
}

void RegisterBackgroundAssets() {
  script::RegisterAssetKind(
      script::AssetKind::Tileset,
      [](int32_t p_index) -> const char* {
        // BackgroundGetName answers a missing slot with a placeholder text, so existence is tested
        // first to give the asset table null instead.
        return BackgroundExists(p_index) ? BackgroundGetName(p_index) : nullptr;
      },
      [](const char* p_name) { return BackgroundFind(p_name); });
}

}  // namespace world
