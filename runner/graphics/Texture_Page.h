#pragma once
// Texture pages: the table of every image the runner draws, each page owning (or borrowing) one
// GPU texture, with the lookup that loads a page on demand and the routines that draw a page,
// a part of it, or a texture-page entry (one sprite frame, tile set or font image on a page) as
// textured quads.
//
// Invariants:
// - Records never move once made: a page index stays valid for the life of the table, and a
//   slot is reused only after a run-time page (page number -1) was unloaded.
// - A page is ready when it has a GPU texture of its own (not borrowed). A borrowed texture (the
//   placeholder's or the fallback's, shown while the page loads) is never freed through the
//   borrowing page.
// - A page whose ready_mark equals the table's mark was found ready by a plain lookup that asked
//   for no load; later plain lookups answer it at once. The mark moves on at each frame's start
//   and whenever any page gains, borrows or loses a texture, is made, or is unloaded.
// - Texture-page entries live in the loaded game data file and are read in place; their page
//   index has been rewritten to a page index of this table before anything draws them.
//
// Threads: main thread only. The load manager's lock guards only its request lists.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace graphics {

class Graphics;
class CBitmap32;
struct GPUTexture;

// CreateFromPixels's flag: the data is a compressed texture's image file, uploaded as it is.
inline constexpr uint32_t kPixelsCompressed = 128;

struct TexturePage {
  GPUTexture* texture = nullptr;  // null while the page has none
  int16_t width = 0;              // the image size used for drawing
  int16_t height = 0;
  float texel_width = 1.0f;  // 1 / the GPU texture's size
  float texel_height = 1.0f;
  int16_t texture_width = 0;  // the GPU texture's size
  int16_t texture_height = 0;
  int32_t mip_count = 0;
  int32_t page_number = -1;  // position in the game data file's texture list; -1 made at run time
  int32_t file_number = 0;   // number within its texture group (the group's file names)
  int32_t group = -1;        // texture group index, -1 none
  int32_t load_failed = 0;   // -1 after a failed load of the page's file
  bool valid = false;
  bool borrowed = false;
  bool internal_group = false;  // its group's name begins with "__VV__"
  uint64_t ready_mark = 0;      // the table's mark when a plain lookup last found the page ready

  [[nodiscard]] bool Ready() const { return texture != nullptr && !borrowed; }
};

// One region of a page, read in place from the game data file (22 bytes, little-endian).
struct TPageEntry {
  int16_t x, y, width, height;      // the region on the page
  int16_t x_offset, y_offset;       // where it sits in the untrimmed image
  int16_t crop_width, crop_height;  // the drawn size of the region
  int16_t full_width, full_height;  // the untrimmed image size
  int16_t texture_page;             // page index
};
static_assert(sizeof(TPageEntry) == 22, "texture-page entries are read in place");

// An entry drawn at its own size, unrotated: its page's texture, its cropped region's edges as
// offsets from the anchor, and its texels on the page as texture coordinates.
struct EntryQuad {
  GPUTexture* texture = nullptr;
  float left = 0, top = 0, right = 0, bottom = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Flags of TextureEnsureLoaded and TextureGet.
struct PageLoad {
  bool accept_pending = false;
  bool force = false;
  bool synchronous = false;
  bool through_group = true;

  // Asks for no load beyond the usual one: the answer may be kept until a page changes.
  [[nodiscard]] bool IsPlain() const { return !accept_pending && !force && !synchronous && through_group; }
};

class TexturePageTable {
 public:
  explicit TexturePageTable(Graphics& p_graphics) : m_graphics(p_graphics) {}
  TexturePageTable(const TexturePageTable&) = delete;
  TexturePageTable& operator=(const TexturePageTable&) = delete;

  // ---- Creation (each answers the new page index) ------------------------------------------
  // The first free slot, cleared; the caller sets valid.
  int32_t Alloc();
  // A page of the game data file's texture list: with data, a texture that reads the image's
  // header now and decodes it on first use; without, a 1 x 1 page without texture (a page of a
  // dynamic group, loaded later). p_flag bit 0 keeps the image from the global scale.
  int32_t CreateFromChunk(const uint8_t* p_data, size_t p_size, uint32_t p_flag);
  // Raw pixels of the format when the byte size matches, else image file data; with
  // kPixelsCompressed, the data is a compressed texture's image file, taken as it is. -1 on
  // failure.
  int32_t CreateFromPixels(int32_t p_width, int32_t p_height, const void* p_pixels, size_t p_byte_size,
                           uint32_t p_format, uint32_t p_flags = 0);
  int32_t CreateFromBitmap(const CBitmap32* p_bitmap);
  int32_t CreateFromImage(const void* p_data, size_t p_size);
  int32_t CreateEmpty(int32_t p_width, int32_t p_height, bool p_target, bool p_depth, uint32_t p_format);
  // White pixels carrying the alpha bytes; -1 (and nothing kept) on failure.
  int32_t CreateFromAlpha8(int32_t p_width, int32_t p_height, const uint8_t* p_alpha);
  // Frees every record (the device was made again).
  void Clear();
  // Unloads and frees every page (shut-down).
  void FreeAll();
  // Unloads the pages of a previous game data file and frees their slots (a new file is read).
  void ForgetFilePages();

  // ---- Lookup -------------------------------------------------------------------------------
  [[nodiscard]] TexturePage* Find(int32_t p_index);
  [[nodiscard]] int32_t AllocatedCount() const { return int32_t(m_pages.size()); }
  bool EnsureLoaded(int32_t p_index, PageLoad p_load = {});
  // The page to draw with, loading it on demand; a page borrowing the placeholder's or the
  // fallback's texture while it loads; null when nothing can be drawn. A plain lookup of a page
  // found ready since the mark last moved is answered here, without a call.
  TexturePage* Get(int32_t p_index, PageLoad p_load = {}) {
    if (p_load.IsPlain() && p_index >= 0 && size_t(p_index) < m_pages.size()) {
      TexturePage* page = m_pages[size_t(p_index)].get();
      if (page->valid && page->ready_mark == m_ready_mark) return page;
    }
    return LookUp(p_index, p_load);
  }
  [[nodiscard]] GPUTexture* GetNative(int32_t p_index);
  void Unload(int32_t p_index);
  // At each frame's start: what plain lookups found ready is asked again.
  void NewFrame() { ForgetReady(); }
  void Preload(int32_t p_index);
  void SetPriority(int32_t p_index, int32_t p_priority);
  // The size a page without texture will have once loaded (its entries' coordinates, and any
  // placeholder it borrows meanwhile, are mapped through it).
  void SetExpectedSize(int32_t p_index, int32_t p_width, int32_t p_height);
  // A page's new GPU texture (from the load manager): stored, borrowed flag cleared.
  void SetLoadedTexture(int32_t p_index, GPUTexture* p_texture);
  // Width x texel width (height x texel height) of the page of a page index or an entry; 1.0
  // for -1, an index that is not a valid page, or an entry that cannot be drawn.
  [[nodiscard]] float GetUVWidth(int32_t p_page);
  [[nodiscard]] float GetUVHeight(int32_t p_page);
  // The fallback image's entry (an embedded image named "...fallbacktexture..."), or null.
  void SetFallbackEntry(TPageEntry* p_entry) { m_fallback = p_entry; }

  // ---- Drawing (false when the page or entry cannot be had) ------------------------------
  // Angles are radians; colours BGR words; alpha 0..1. With the draw state's corner-id flag the
  // quads' corner colours carry their corner numbers.
  bool Draw(int32_t p_page, float p_x_origin, float p_y_origin, float p_x, float p_y, float p_x_scale,
            float p_y_scale, float p_angle, uint32_t p_colour, float p_alpha);
  bool DrawPart(int32_t p_page, float p_left, float p_top, float p_width, float p_height, float p_x,
                float p_y, float p_x_scale, float p_y_scale, float p_angle, uint32_t p_colour, float p_alpha);
  bool DrawGeneral(int32_t p_page, float p_left, float p_top, float p_width, float p_height, float p_x,
                   float p_y, float p_x_scale, float p_y_scale, float p_angle, const uint32_t p_colours[4],
                   float p_alpha);
  bool DrawAt(int32_t p_page, float p_x, float p_y, float p_alpha);
  bool DrawTiled(int32_t p_page, float p_x_origin, float p_y_origin, float p_x, float p_y, float p_x_scale,
                 float p_y_scale, bool p_tile_x, bool p_tile_y, float p_area_left, float p_area_top,
                 float p_area_width, float p_area_height, uint32_t p_colour, float p_alpha);
  bool EntryDraw(TPageEntry* p_entry, float p_x_origin, float p_y_origin, float p_x, float p_y,
                 float p_x_scale, float p_y_scale, float p_angle, uint32_t p_colour, float p_alpha);
  bool EntryDrawPart(TPageEntry* p_entry, float p_left, float p_top, float p_width, float p_height, float p_x,
                     float p_y, float p_x_scale, float p_y_scale, float p_angle, uint32_t p_colour,
                     float p_alpha);
  bool EntryDrawGeneral(TPageEntry* p_entry, float p_left, float p_top, float p_width, float p_height,
                        float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle,
                        const uint32_t p_colours[4], float p_alpha);
  bool EntryDrawPos(TPageEntry* p_entry, const float p_points[8], uint32_t p_colour, float p_alpha);
  bool EntryDrawAt(TPageEntry* p_entry, float p_x, float p_y, float p_alpha);
  // What EntryDrawAt draws of an entry wherever it is put: its page (null when the page cannot
  // be had) and into out_quad its quad; a crop size of 0 becomes 1 in the entry, as drawing does.
  TexturePage* EntryQuadAt(TPageEntry* p_entry, EntryQuad* out_quad);
  // The colour word of EntryDrawAt's quads at p_alpha (white, the alpha byte on top).
  [[nodiscard]] static uint32_t PlainColourWord(float p_alpha);
  // p_view: left, top, right, bottom of the view the tiles must cover. Under an active camera
  // with perspective, or tiling neither way, the entry is drawn once.
  bool EntryDrawTiled(TPageEntry* p_entry, float p_x_origin, float p_y_origin, float p_x, float p_y,
                      float p_x_scale, float p_y_scale, bool p_tile_x, bool p_tile_y, const float p_view[4],
                      uint32_t p_colour, float p_alpha);

 private:
  void TakeTexture(TexturePage& p_page, GPUTexture* p_texture);
  void ForgetReady() { ++m_ready_mark; }
  TexturePage* LookUp(int32_t p_index, PageLoad p_load);
  // The page of the load manager's placeholder sprite's first frame, -1 for none.
  [[nodiscard]] int32_t PlaceholderPage();
  // The page's group (if any) learns that a GPU texture came or went.
  void RefreshGroup(const TexturePage& p_page);
  // A new valid page owning p_texture, drawn at the given size.
  int32_t AdoptTexture(GPUTexture* p_texture, int32_t p_width, int32_t p_height);
  TexturePage* Borrow(TexturePage& p_page, int32_t p_source, PageLoad p_load);
  void Quad(TexturePage& p_page, const float p_offsets[8], float p_x, float p_y, float p_angle,
            float p_threshold, float p_u0, float p_v0, float p_u1, float p_v1, const uint32_t p_colours[4]);

  Graphics& m_graphics;
  std::vector<std::unique_ptr<TexturePage>> m_pages;
  TPageEntry* m_fallback = nullptr;
  uint64_t m_ready_mark = 1;
  bool m_load_asked = false;  // EnsureLoaded asked the load manager for a page or group
};

}  // namespace graphics
