// JPEG reading over libjpeg, from memory.
//
// libjpeg reports fatal errors through error_exit, which here jumps back to the session
// function (whose locals are plain values; the buffers belong to the caller). A truncated file
// is refused: libjpeg would otherwise pad the missing data with grey and carry on.
#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's header needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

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

// Warnings are printed; running out of data is fatal.
void OnMessage(j_common_ptr p_info, int p_level) {
  if (p_level >= 0) return;
  auto* error = reinterpret_cast<JpegError*>(p_info->err);
  if (p_info->err->msg_code == JWRN_JPEG_EOF) {
    std::snprintf(error->message, sizeof(error->message), "JPEG data is truncated");
    std::longjmp(error->jump, 1);
  }
  char text[JMSG_LENGTH_MAX] = {};
  (*p_info->err->format_message)(p_info, text);
  std::fprintf(stderr, "%s\n", text);
}

struct JpegSize {
  int32_t width = 0;
  int32_t height = 0;
  int components = 0;
};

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
               info.output_components};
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
