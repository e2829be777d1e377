// JPEG reading over libjpeg, from memory.
//
// libjpeg reports fatal errors through error_exit, which here jumps back to the session
// function (whose locals are plain values; the buffers belong to the caller). A truncated or
// corrupt file is refused: on its corrupt-data warnings libjpeg would otherwise pad the missing
// data with grey and carry on. Before the pixels are allocated, the file must be long enough to
// hold a code for every block of the image (see MinimumBytes).
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: which messages exist depends on the library's configuration.
#include <jerror.h>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

namespace {

struct JpegError {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 32] = {};
};

[[noreturn]] void OnFatal(j_common_ptr p_info) {
  auto* error = reinterpret_cast<JpegError*>(p_info->err);
  char text[JMSG_LENGTH_MAX] = {};
  (*p_info->err->format_message)(p_info, text);
  std::snprintf(error->message, sizeof(error->message), "JPEG error: %s", text);
  std::longjmp(error->jump, 1);
}

// The warnings that say the data is damaged or missing: each refuses the image.
constexpr int kCorruptDataWarnings[] = {
    JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA, JWRN_HIT_MARKER,     JWRN_HUFF_BAD_CODE,
    JWRN_JPEG_EOF,          JWRN_MUST_RESYNC,     JWRN_NOT_SEQUENTIAL,
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    JWRN_ARITH_BAD_CODE,  // only libraries that decode arithmetic coding have it
#endif
};

// Corrupt-data warnings are fatal; the other warnings are printed.
void OnMessage(j_common_ptr p_info, int p_level) {
  if (p_level >= 0) return;
  auto* error = reinterpret_cast<JpegError*>(p_info->err);
  char text[JMSG_LENGTH_MAX] = {};
  (*p_info->err->format_message)(p_info, text);
  for (int code : kCorruptDataWarnings) {
    if (p_info->err->msg_code != code) continue;
    if (code == JWRN_JPEG_EOF)
      std::snprintf(error->message, sizeof(error->message), "JPEG data is truncated");
    else
      std::snprintf(error->message, sizeof(error->message), "JPEG data is corrupt: %s", text);
    std::longjmp(error->jump, 1);
  }
  std::fprintf(stderr, "%s\n", text);
}

struct JpegSize {
  int32_t width = 0;
  int32_t height = 0;
  int components = 0;
  uint64_t minimum_bytes = 0;  // the shortest file that can hold the image (MinimumBytes)
};

// Every block of every component needs a Huffman code of at least one bit: its DC difference in
// a progressive file's first DC scan; its DC difference and an end-of-block code in a sequential
// file. Arithmetic coding can spend far less than a bit on a block, so it has no such floor.
uint64_t MinimumBytes(const jpeg_decompress_struct& p_info) {
  if (p_info.arith_code) return 0;
  uint64_t blocks = 0;
  for (int c = 0; c < p_info.num_components; ++c)
    blocks += uint64_t(p_info.comp_info[c].width_in_blocks) * uint64_t(p_info.comp_info[c].height_in_blocks);
  const uint64_t bits_a_block = p_info.progressive_mode ? 1 : 2;
  return (blocks * bits_a_block + 7) / 8;
}

// A progressive file that ends before some component had its DC scan leaves that component
// flat: it is as truncated as a sequential file cut short.
bool EveryComponentScanned(const jpeg_decompress_struct& p_info) {
  if (!p_info.progressive_mode || p_info.coef_bits == nullptr) return true;
  for (int c = 0; c < p_info.num_components; ++c)
    if (p_info.coef_bits[c][0] < 0) return false;
  return true;
}

// One decompression: the header (output size in out_size), then, when p_pixels is given and
// p_accept agrees to the size, the scanlines as 32-bit pixels.
template <typename Accept>
bool RunDecode(std::span<const uint8_t> p_data, JpegError* p_error, JpegSize* out_size, Accept p_accept,
               std::vector<uint8_t>* p_pixels, std::vector<uint8_t>* p_row) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&p_error->manager);
  p_error->manager.error_exit = OnFatal;
  p_error->manager.emit_message = OnMessage;
  if (setjmp(p_error->jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, p_data.data(), static_cast<unsigned long>(p_data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(p_error->message, sizeof(p_error->message), "JPEG header is incomplete");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Colour images come out as RGB; grey and four-component images as they are.
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.num_components == 3) info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  *out_size = {static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height),
               info.output_components, MinimumBytes(info)};
  bool ok = p_accept(*out_size);
  if (ok && p_pixels != nullptr) {
    jpeg_start_decompress(&info);
    const size_t width = info.output_width;
    const int components = info.output_components;
    for (size_t y = 0; info.output_scanline < info.output_height; ++y) {
      JSAMPROW row = p_row->data();
      jpeg_read_scanlines(&info, &row, 1);
      uint8_t* out = p_pixels->data() + y * width * 4;
      for (size_t x = 0; x < width; ++x, out += 4) {
        const uint8_t* in = p_row->data() + x * size_t(components);
        if (components == 1) {
          out[0] = out[1] = out[2] = in[0];
          out[3] = 255;
        } else if (components == 3) {
          out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
        } else {
          std::memcpy(out, in, 4);
        }
      }
    }
    if (!EveryComponentScanned(info)) {
      std::snprintf(p_error->message, sizeof(p_error->message),
                    "JPEG data is truncated (a component has no scan)");
      ok = false;
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace

ImageResult<ImageHeader> ReadJpegHeader(std::span<const uint8_t> p_data) {
  JpegError error;
  JpegSize size;
  std::string refusal;
  auto accept = [&](const JpegSize& p_size) {
    refusal = CheckImageSize(p_size.width, p_size.height);
    return refusal.empty();
  };
  if (!RunDecode(p_data, &error, &size, accept, nullptr, nullptr))
    return {.value = std::nullopt, .error = refusal.empty() ? error.message : refusal};
  return {.value = ImageHeader{.container = ImageContainer::Jpeg, .width = size.width, .height = size.height},
          .error = {}};
}

ImageResult<DecodedImage> ReadJpeg(std::span<const uint8_t> p_data) {
  JpegError error;
  JpegSize size;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> row;
  std::string refusal;
  auto accept = [&](const JpegSize& p_size) {
    refusal = CheckImageSize(p_size.width, p_size.height);
    if (refusal.empty() && p_size.components != 1 && p_size.components != 3 && p_size.components != 4)
      refusal = "JPEG has an unsupported number of components";
    if (refusal.empty() && p_data.size() < p_size.minimum_bytes)
      refusal = "JPEG data is too short for the image size";
    if (!refusal.empty()) return false;
    pixels.resize(size_t(p_size.width) * size_t(p_size.height) * 4);
    row.resize(size_t(p_size.width) * size_t(p_size.components));
    return true;
  };
  if (!RunDecode(p_data, &error, &size, accept, &pixels, &row))
    return {.value = std::nullopt, .error = refusal.empty() ? error.message : refusal};
  return {.value = DecodedImage{.pixels = std::move(pixels), .width = size.width, .height = size.height},
          .error = {}};
}

}  // namespace graphics
