#pragma once
// Small image files made in memory for the codec and texture tests: each container built with
// its own library (or by hand where the container has none), from 32-bit pixels (red lowest).

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>

#include "runner/graphics/Image_Codecs.h"

namespace image_test {

// w x h pixels where pixel (x, y) = x | y << 8 | tag << 16, opaque.
inline std::vector<uint32_t> Pattern(int32_t p_width, int32_t p_height, uint32_t p_tag = 0x40) {
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
  for (int32_t y = 0; y < p_height; ++y)
    for (int32_t x = 0; x < p_width; ++x)
      pixels[size_t(y * p_width + x)] = uint32_t(x) | uint32_t(y) << 8 | p_tag << 16 | 0xFF000000u;
  return pixels;
}

inline std::vector<uint8_t> Png(const std::vector<uint32_t>& p_pixels, int32_t p_width, int32_t p_height) {
  return *graphics::EncodePng(p_pixels.data(), p_width, p_height).value;
}

// An 8-bit grey PNG through libpng's simplified writer.
inline std::vector<uint8_t> GreyPng(const std::vector<uint8_t>& p_grey, int32_t p_width, int32_t p_height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(p_width);
  image.height = uint32_t(p_height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, p_grey.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, p_grey.data(), 0, nullptr);
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> Raw(const std::vector<uint8_t>& p_texels, uint32_t p_width, uint32_t p_height,
                                uint32_t p_format) {
  std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
  for (uint32_t word : {p_width, p_height, p_format})
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(word >> (8 * i)));
  out.insert(out.end(), p_texels.begin(), p_texels.end());
  return out;
}

// A GIF of palette indices with an optional transparent index.
inline std::vector<uint8_t> Gif(const std::vector<uint8_t>& p_indices, int p_width, int p_height,
                                const std::vector<GifColorType>& p_colours, int p_transparent) {
  std::vector<uint8_t> out;
  auto write = [](GifFileType* p_gif, const GifByteType* p_data, int p_count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(p_gif->UserData);
    bytes->insert(bytes->end(), p_data, p_data + p_count);
    return p_count;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  ColorMapObject* map = GifMakeMapObject(int(p_colours.size()), p_colours.data());
  EGifPutScreenDesc(gif, p_width, p_height, 8, 0, map);
  if (p_transparent >= 0) {
    const GifByteType control[4] = {1, 0, 0, GifByteType(p_transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, 0, 0, p_width, p_height, false, nullptr);
  std::vector<GifPixelType> line(p_indices.begin(), p_indices.end());
  EGifPutLine(gif, line.data(), int(line.size()));
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A JPEG of 8-bit grey samples (p_components 1) or RGB triples (3), best quality.
inline std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& p_samples, int p_width, int p_height,
                                 int p_components) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(p_width);
  info.image_height = JDIMENSION(p_height);
  info.input_components = p_components;
  info.in_color_space = p_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<uint8_t*>(p_samples.data()) + size_t(info.next_scanline) * size_t(p_width * p_components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// A DDS header (128 bytes, or 148 with the DX10 extension) and p_payload_bytes of zeros.
inline std::vector<uint8_t> Dds(uint32_t p_four_cc, uint32_t p_width, uint32_t p_height, uint32_t p_levels,
                                size_t p_payload_bytes, uint32_t p_dxgi = 98) {
  const bool extended = p_four_cc == 0x30315844;  // "DX10"
  std::vector<uint8_t> out(extended ? 148 : 128, 0);
  auto put = [&](size_t p_at, uint32_t p_value) {
    for (int i = 0; i < 4; ++i) out[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
  };
  put(0, 0x20534444);  // "DDS "
  put(4, 124);
  put(12, p_height);
  put(16, p_width);
  put(28, p_levels);
  put(76, 32);
  put(80, 4);
  put(84, p_four_cc);
  if (extended) put(128, p_dxgi);
  out.resize(out.size() + p_payload_bytes, 0);
  return out;
}

inline constexpr uint32_t kDxt5 = 0x35545844;
inline constexpr uint32_t kDxt1 = 0x31545844;
inline constexpr uint32_t kDx10 = 0x30315844;

inline constexpr uint32_t kWhite = 0xFFFFFFFF;

// 4 x 2 opaque texels in colours a palette, a JPEG (flat 8 x 8 blocks) and BC3 can all carry.
inline const std::vector<uint32_t> kTexels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, kWhite,
                                              0xFF000000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};

// A decoded image's pixels as colour words.
inline std::vector<uint32_t> Words(const graphics::DecodedImage& p_image) {
  std::vector<uint32_t> words(p_image.pixels.size() / 4);
  std::memcpy(words.data(), p_image.pixels.data(), words.size() * 4);
  return words;
}

}  // namespace image_test
