// Texture pages from images.
#include "tools/wad/Wad_Textures.h"

#include "runner/graphics/Graphics_Host.h"

namespace wad {

std::optional<TexturePageDesc> TexturePageFromPixels(const std::vector<uint32_t>& p_pixels, uint32_t p_width,
                                                     uint32_t p_height, std::string* out_error) {
  // The sides are widened before the product, so with a 64-bit size_t 65536 by 65536 does not wrap
  // to 0 and match an empty list.
  if (p_pixels.size() != size_t(p_width) * size_t(p_height)) {
    *out_error = "the pixel count does not match the page size";
    return std::nullopt;
  }
  graphics::ImageResult<std::vector<uint8_t>> png =
      graphics::EncodePng(p_pixels.data(), int32_t(p_width), int32_t(p_height));
  if (!png.Ok()) {
    *out_error = png.error;
    return std::nullopt;
  }
  TexturePageDesc page;
  page.width = p_width;
  page.height = p_height;
  page.image = std::move(*png.value);
  return page;
}

// The bytes move into the page unchanged; ReadPngHeader supplies just the size. out_error must
// point to a string, as a failure writes through it.
std::optional<TexturePageDesc> TexturePageFromPng(std::vector<uint8_t> p_png, std::string* out_error) {
  graphics::ImageResult<graphics::ImageHeader> header = graphics::ReadPngHeader(p_png);
  if (!header.Ok()) {
    *out_error = header.error;
    return std::nullopt;
  }
  TexturePageDesc page;
  page.width = uint32_t(header.value->width);
  page.height = uint32_t(header.value->height);
  page.image = std::move(p_png);
  return page;
}

TexturePageEntryDesc WholePageEntry(const TexturePageDesc& p_page, int16_t p_page_index) {
  TexturePageEntryDesc entry;
  // Equal source, crop and full sizes make the entry untrimmed. They narrow to 16 bits, so a side
  // has to be at most 32767.
  entry.width = entry.crop_width = entry.full_width = int16_t(p_page.width);
  entry.height = entry.crop_height = entry.full_height = int16_t(p_page.height);
  entry.page = p_page_index;
  return entry;
}

}  // namespace wad
