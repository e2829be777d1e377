// The texture page table: creation, lookup with loading on demand, placeholders while a page
// loads, unloading.
#include "runner/graphics/Texture_Page.h"

#include <algorithm>

#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Sprite_Source.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// Gives images a page index and turns that index back into a page to draw with. The creation paths
// take a slot from Alloc and pass the GPU texture to TakeTexture. Lookups go through EnsureLoaded,
// which asks the load manager for a file or a whole group, and LookUp turns to Borrow while the
// page has no texture of its own. The load manager delivers through SetLoadedTexture, which ends
// the borrowing. Changes to a page's texture move the ready mark, so remembered lookups are
// checked again.
constexpr uint32_t kChunkKeepsScale = 0x1;

}  // namespace

// ---- Creation -----------------------------------------------------------------------------

int32_t TexturePageTable::Alloc() {
  // A reset record has ready_mark 0 while the table's mark starts at 1, so a new page is not taken
  // for one already found ready. The slot stays free until the caller sets valid: a second Alloc
  // before that returns the same index.
  ForgetReady();
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (!m_pages[i]->valid) {
      *m_pages[i] = TexturePage{};
      return int32_t(i);
    }
  }
  m_pages.push_back(std::make_unique<TexturePage>());
  return int32_t(m_pages.size() - 1);
}

void TexturePageTable::TakeTexture(TexturePage& p_page, GPUTexture* p_texture) {
  ForgetReady();
  p_page.texture = p_texture;
  p_page.borrowed = false;
  // A null texture leaves the sizes alone, so a size given by SetExpectedSize survives.
  if (p_texture == nullptr) return;
  p_page.texture_width = int16_t(p_texture->width);
  p_page.texture_height = int16_t(p_texture->height);
  p_page.texel_width = p_texture->width > 0 ? 1.0f / float(p_texture->width) : 1.0f;
  p_page.texel_height = p_texture->height > 0 ? 1.0f / float(p_texture->height) : 1.0f;
}

// The drawn size is the caller's and may differ from the texture's. page_number stays -1, so
// Unload later frees the slot too.
int32_t TexturePageTable::AdoptTexture(GPUTexture* p_texture, int32_t p_width, int32_t p_height) {
  const int32_t index = Alloc();
  TexturePage& page = *m_pages[size_t(index)];
  p_texture->texture_id = index;
  TakeTexture(page, p_texture);
  page.width = int16_t(p_width);
  page.height = int16_t(p_height);
  page.valid = true;
  return index;
}

int32_t TexturePageTable::CreateFromChunk(const uint8_t* p_data, size_t p_size, uint32_t p_flag) {
  const int32_t index = Alloc();
  TexturePage& page = *m_pages[size_t(index)];
  page.valid = true;
  // The page is valid before any texture exists, and a failed decode still answers the index
  // rather than -1.
  page.width = page.height = page.texture_width = page.texture_height = 1;
  if (p_data == nullptr) return index;
  TextureInfo info;
  GPUTexture* texture =
      m_graphics.textures.CreateTextureFromImageData(p_data, p_size, &info, (p_flag & kChunkKeepsScale) == 0);
  if (texture == nullptr) return index;
  texture->texture_id = index;
  TakeTexture(page, texture);
  page.width = int16_t(info.width);
  page.height = int16_t(info.height);
  return index;
}

int32_t TexturePageTable::CreateFromPixels(int32_t p_width, int32_t p_height, const void* p_pixels,
                                           size_t p_byte_size, uint32_t p_format, uint32_t p_flags) {
  TextureInfo info;
  GPUTexture* texture = nullptr;
  // Raw needs an exact byte count: 64 x 32 at 4 bytes per pixel must be 8192 bytes. Anything else
  // is handed over as image file data. The factors are widened before multiplying so that large
  // sizes do not overflow int32_t.
  const bool raw = (p_flags & kPixelsCompressed) == 0 && p_width > 0 && p_height > 0 &&
                   p_byte_size == size_t(p_width) * size_t(p_height) * SurfaceFormatBytesPerPixel(p_format);
  if (raw) {
    texture = m_graphics.textures.CreateTextureFromPixels(p_pixels, p_byte_size, p_width, p_height, &info,
                                                          p_format);
  } else {
    texture = m_graphics.textures.CreateTextureFromImageData(p_pixels, p_byte_size, &info, true);
  }
  if (texture == nullptr) return -1;
  return AdoptTexture(texture, p_width, p_height);
}

int32_t TexturePageTable::CreateFromBitmap(const CBitmap32* p_bitmap) {
  if (p_bitmap == nullptr) return -1;
  return CreateFromPixels(p_bitmap->GetWidth(), p_bitmap->GetHeight(), p_bitmap->GetPixels().data(),
                          p_bitmap->ByteSize(), kFormatRgba8);
}

int32_t TexturePageTable::CreateFromImage(const void* p_data, size_t p_size) {
  TextureInfo info;
  GPUTexture* texture = m_graphics.textures.CreateTextureFromImageData(p_data, p_size, &info, true);
  if (texture == nullptr) return -1;
  return AdoptTexture(texture, info.width, info.height);
}

int32_t TexturePageTable::CreateEmpty(int32_t p_width, int32_t p_height, bool p_target, bool p_depth,
                                      uint32_t p_format) {
  // p_depth counts only together with p_target; without a target these bits stay 0.
  uint32_t flags = p_target ? (p_depth ? 10u : 2u) : 0u;
  if (p_format == 7 || p_format == 8) flags |= 4;
  return AdoptTexture(m_graphics.textures.CreateTexture(p_width, p_height, 0, flags, p_format), p_width,
                      p_height);
}

int32_t TexturePageTable::CreateFromAlpha8(int32_t p_width, int32_t p_height, const uint8_t* p_alpha) {
  if (p_width <= 0 || p_height <= 0 || p_alpha == nullptr) return -1;
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
  // Alpha 0x80 becomes 0x80FFFFFF. The cast comes before the shift because a promoted int would
  // shift into its sign bit.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(p_alpha[i]) << 24 | 0xFFFFFF;
  const int32_t index = CreateEmpty(p_width, p_height, false, false, kFormatRgba8);
  PageLoad load;
  load.force = true;
  load.through_group = false;
  TexturePage* page = Get(index, load);
  if (page == nullptr || page->texture == nullptr ||
      !m_graphics.textures.CopySurface(page->texture, p_width, p_height, pixels.data(), pixels.size() * 4,
                                       kFormatRgba8)) {
    // The page was made at run time, so Unload releases both its texture and its slot.
    Unload(index);
    return -1;
  }
  return index;
}

void TexturePageTable::Clear() {
  // Drops the records without freeing their GPU textures; FreeAll unloads each page first for that
  // reason.
  ForgetReady();
  m_pages.clear();
  m_fallback = nullptr;
}

void TexturePageTable::FreeAll() {
  for (size_t i = 0; i < m_pages.size(); ++i) Unload(int32_t(i));
  Clear();
}

void TexturePageTable::ForgetFilePages() {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    TexturePage& page = *m_pages[i];
    if (!page.valid || page.page_number < 0) continue;
    // Must come before Unload, which frees the slot only when the page number is -1.
    page.page_number = -1;
    Unload(int32_t(i));
  }
  // The entry lies in the old file's data, so the pointer must not outlive it.
  m_fallback = nullptr;
}

// ---- Lookup -------------------------------------------------------------------------------

TexturePage* TexturePageTable::Find(int32_t p_index) {
  if (p_index < 0 || size_t(p_index) >= m_pages.size() || !m_pages[size_t(p_index)]->valid) return nullptr;
  return m_pages[size_t(p_index)].get();
}

bool TexturePageTable::EnsureLoaded(int32_t p_index, PageLoad p_load) {
  TexturePage* page = Find(p_index);
  if (page == nullptr) return false;
  // With accept_pending an existing page is enough, even one without a texture.
  auto answer = [&] { return p_load.accept_pending || page->Ready(); };
  TextureLoadManager& loads = m_graphics.texture_loads;
  // In explicit mode only forced lookups and pages of internal groups may start a load.
  if (!p_load.force && !page->internal_group && loads.IsExplicit()) return answer();
  const TextureGroup* group = p_load.through_group ? loads.Group(page->group) : nullptr;
  if (group != nullptr && group->type == GroupType::Dynamic) {
    // A page of a dynamic group brings in its whole group, and the group's flag decides here, not
    // the page. RefreshGroup keeps that flag current.
    if (group->loaded) return true;
    m_load_asked = true;
    loads.LoadGroup(page->group, false, !p_load.synchronous && loads.AsynchronousLoading());
    return answer();
  }
  if (page->Ready()) return true;
  m_load_asked = true;
  loads.LoadPage(p_index, p_load.synchronous);
  // Asked after the call, since a synchronous load may already have made the page ready.
  return answer();
}

TexturePage* TexturePageTable::Borrow(TexturePage& p_page, int32_t p_source, PageLoad p_load) {
  PageLoad source_load;
  source_load.accept_pending = p_load.accept_pending;
  source_load.force = p_load.force;
  // Loads only the source page, not its group. EnsureLoaded never borrows, so borrowing cannot
  // chain or loop.
  source_load.through_group = false;
  if (!EnsureLoaded(p_source, source_load)) return nullptr;
  TexturePage* source = Find(p_source);
  if (source == nullptr || !source->Ready()) return nullptr;
  ForgetReady();
  // Only the pointer is copied: the page keeps its own size and texel size, so coordinates still
  // map through them. LookUp comes here only when the page owns no texture, so none is lost.
  p_page.texture = source->texture;
  p_page.borrowed = true;
  return &p_page;
}

TexturePage* TexturePageTable::LookUp(int32_t p_index, PageLoad p_load) {
  TexturePage* page = Find(p_index);
  if (page == nullptr) return nullptr;
  // A sprite drawn many times a frame asks for its page each time: the answer stands until a
  // page changes or the frame ends (Get answers it then).
  const bool plain = p_load.IsPlain();
  if (plain && page->ready_mark == m_ready_mark) return page;
  m_load_asked = false;
  if (EnsureLoaded(p_index, p_load)) {
    // A ready page whose group is still loading is not marked, as later lookups would then stop
    // asking for the group.
    if (plain && !m_load_asked && page->Ready()) page->ready_mark = m_ready_mark;
    return page;
  }
  // EnsureLoaded refuses only a page that is not ready, so a ready one here is a contradiction; it
  // is reported and still used.
  if (page->Ready()) {
    platform::DebugConsole().OutputError("State error for texture %d\n", p_index);
    return page;
  }
  const int32_t placeholder = PlaceholderPage();
  // A page cannot borrow from itself, which would mark its own texture as borrowed.
  if (placeholder >= 0 && placeholder != p_index) {
    if (TexturePage* borrowed = Borrow(*page, placeholder, {.accept_pending = true, .force = p_load.force}))
      return borrowed;
  }
  if (m_fallback != nullptr && m_fallback->texture_page != p_index) {
    if (TexturePage* borrowed =
            Borrow(*page, m_fallback->texture_page, {.accept_pending = false, .force = p_load.force}))
      return borrowed;
  }
  return nullptr;
}

int32_t TexturePageTable::PlaceholderPage() {
  const int32_t sprite = m_graphics.texture_loads.PlaceholderSprite();
  return sprite >= 0 ? Sprites().FirstFramePage(sprite) : -1;
}

void TexturePageTable::RefreshGroup(const TexturePage& p_page) {
  if (p_page.group >= 0) m_graphics.texture_loads.PrefetchGroup(p_page.group);
}

GPUTexture* TexturePageTable::GetNative(int32_t p_index) {
  TexturePage* page = Get(p_index);
  // A borrowed texture belongs to another page, so the answer is null until the page's own
  // arrives.
  return page != nullptr && !page->borrowed ? page->texture : nullptr;
}

void TexturePageTable::Unload(int32_t p_index) {
  if (p_index < 0 || size_t(p_index) >= m_pages.size()) return;
  ForgetReady();
  TexturePage& page = *m_pages[size_t(p_index)];
  if (page.texture != nullptr && !page.borrowed) {
    m_graphics.textures.FreeTexture(page.texture);
    page.texture = nullptr;
  }
  // Runs after the pointer is cleared, so the group counts the texture as gone.
  RefreshGroup(page);
  // A page from the data file stays valid and keeps its index.
  if (page.page_number == -1) page.valid = false;
}

void TexturePageTable::SetExpectedSize(int32_t p_index, int32_t p_width, int32_t p_height) {
  TexturePage* page = Find(p_index);
  if (page == nullptr || p_width <= 0 || p_height <= 0) return;
  // A page expected to be 2048 wide gets a texel width of 1/2048, so x 512 maps to 0.25 whichever
  // texture is shown.
  page->width = page->texture_width = int16_t(p_width);
  page->height = page->texture_height = int16_t(p_height);
  page->texel_width = 1.0f / float(p_width);
  page->texel_height = 1.0f / float(p_height);
}

void TexturePageTable::SetLoadedTexture(int32_t p_index, GPUTexture* p_texture) {
  TexturePage* page = Find(p_index);
  if (page == nullptr) return;
  if (p_texture != nullptr) p_texture->texture_id = p_index;
  TakeTexture(*page, p_texture);
  if (p_texture != nullptr) {
    page->width = int16_t(p_texture->width);
    page->height = int16_t(p_texture->height);
  }
  RefreshGroup(*page);
}

void TexturePageTable::Preload(int32_t p_index) {
  // When the load is only queued this is false and Get is skipped, so no placeholder is borrowed
  // here.
  if (EnsureLoaded(p_index)) {
    PageLoad load;
    load.force = true;
    (void)Get(p_index, load);
  }
}

// The priority has no effect; the call is a plain lookup, which may start a load.
void TexturePageTable::SetPriority(int32_t p_index, int32_t) {
  (void)Get(p_index);
}

float TexturePageTable::GetUVWidth(int32_t p_page) {
  if (p_page == -1 || Find(p_page) == nullptr) return 1.0f;
  // Accepting a pending page lets the recorded size answer before the texture arrives. An image
  // 500 wide on a 512 texture gives 500/512, about 0.977.
  TexturePage* page = Get(p_page, {.accept_pending = true, .through_group = true});
  return page != nullptr ? float(page->width) * page->texel_width : 1.0f;
}

float TexturePageTable::GetUVHeight(int32_t p_page) {
  if (p_page == -1 || Find(p_page) == nullptr) return 1.0f;
  TexturePage* page = Get(p_page, {.accept_pending = true, .through_group = true});
  return page != nullptr ? float(page->height) * page->texel_height : 1.0f;
}

}  // namespace graphics
