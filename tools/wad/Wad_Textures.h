#pragma once
// Texture pages from images: a page of a PNG file's bytes as they are, or of 32-bit pixels
// (red lowest, rows top to bottom) encoded as PNG, and the entry covering a whole page. The
// chunks themselves are written by AddTexturePages and AddTexturePageEntries (Wad_Header.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Header.h"

namespace wad {

// nullopt, with the reason, when the pixels cannot be encoded (count or size out of range).
[[nodiscard]] std::optional<TexturePageDesc> TexturePageFromPixels(const std::vector<uint32_t>& p_pixels,
                                                                   uint32_t p_width, uint32_t p_height,
                                                                   std::string* out_error);
// nullopt, with the reason, when the bytes are not a readable PNG.
[[nodiscard]] std::optional<TexturePageDesc> TexturePageFromPng(std::vector<uint8_t> p_png,
                                                                std::string* out_error);
// An untrimmed entry covering the whole page.
[[nodiscard]] TexturePageEntryDesc WholePageEntry(const TexturePageDesc& p_page, int16_t p_page_index);

}  // namespace wad
