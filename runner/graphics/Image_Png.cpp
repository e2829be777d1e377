// PNG reading and writing over libpng, from and to memory.
//
// libpng reports errors by longjmp. Each libpng session therefore runs in a function whose own
// locals are plain values (no destructors to skip); the buffers it fills are owned by its
// caller, so a jump out of libpng frees nothing by accident and leaks nothing.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

namespace {

constexpr size_t kSignatureSize = 8;
// The largest ratio of inflated to deflated bytes deflate can reach.
constexpr uint64_t kDeflateMaxRatio = 1032;

struct ReadSession {
  std::span<const uint8_t> data;
  size_t position = kSignatureSize;
  char error[160] = {};
};

void OnError(png_structp p_png, png_const_charp p_message) {
  auto* session = static_cast<ReadSession*>(png_get_error_ptr(p_png));
  std::snprintf(session->error, sizeof(session->error), "PNG error: %s", p_message);
  png_longjmp(p_png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp p_png, png_bytep p_out, png_size_t p_count) {
  auto* session = static_cast<ReadSession*>(png_get_io_ptr(p_png));
  if (session->data.size() - session->position < p_count) png_error(p_png, "the data is truncated");
  std::memcpy(p_out, session->data.data() + session->position, p_count);
  session->position += p_count;
}

// Walks the chunk list without inflating anything: the chunks must lie inside the data and the
// IDAT bytes must be able to inflate to p_raw_bytes (deflate cannot expand beyond
// kDeflateMaxRatio, one 258-byte match in two bits).
std::string CheckChunks(std::span<const uint8_t> p_data, uint64_t p_raw_bytes) {
  uint64_t idat = 0;
  size_t at = kSignatureSize;
  for (;;) {
    if (p_data.size() - at < 12) return "PNG data is truncated (no IEND chunk)";
    const uint8_t* c = p_data.data() + at;
    const uint32_t length = uint32_t{c[0]} << 24 | c[1] << 16 | c[2] << 8 | c[3];
    if (length > p_data.size() - at - 12) return "PNG chunk runs past the end of the data";
    if (std::memcmp(c + 4, "IDAT", 4) == 0) idat += length;
    if (std::memcmp(c + 4, "IEND", 4) == 0) break;
    at += size_t{length} + 12;
  }
  if (idat * kDeflateMaxRatio < p_raw_bytes) return "PNG image data is too short for the image size";
  return {};
}

struct PngImage {
  int32_t width = 0;
  int32_t height = 0;
  int bits_per_pixel = 0;  // of the stored image, before any transformation
  bool interlaced = false;
};

// The fewest bytes the inflated image data holds: the stored pixels' bits, and a filter byte a
// row (of the whole image when it is not interlaced; the passes' rows are not counted).
uint64_t RawBytes(const PngImage& p_image) {
  const uint64_t width = uint64_t(p_image.width);
  const uint64_t height = uint64_t(p_image.height);
  if (p_image.interlaced) return (width * height * uint64_t(p_image.bits_per_pixel) + 7) / 8;
  return height * (1 + (width * uint64_t(p_image.bits_per_pixel) + 7) / 8);
}

// Sets up the transformations to 8-bit RGBA and reads the header; with p_rows reads the pixels
// too. p_check runs between the header and the pixels and may refuse (false).
template <typename Check>
bool RunRead(ReadSession* p_session, PngImage* out_image, Check p_check, std::vector<uint8_t>* p_pixels,
             std::vector<png_bytep>* p_rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, p_session, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(p_session->error, sizeof(p_session->error), "PNG reader cannot be made");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
    png_set_read_fn(png, p_session, ReadFromMemory);
    png_set_sig_bytes(png, kSignatureSize);
    png_read_info(png, info);
    out_image->bits_per_pixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    out_image->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
      png_set_expand_gray_1_2_4_to_8(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out_image->width = static_cast<int32_t>(png_get_image_width(png, info));
    out_image->height = static_cast<int32_t>(png_get_image_height(png, info));
    if (p_check(*out_image, png_get_rowbytes(png, info))) {
      if (p_pixels == nullptr) {
        ok = true;
      } else {
        for (int32_t row = 0; row < out_image->height; ++row)
          (*p_rows)[static_cast<size_t>(row)] = p_pixels->data() + size_t(row) * size_t(out_image->width) * 4;
        png_read_image(png, p_rows->data());
        png_read_end(png, nullptr);
        ok = true;
      }
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return ok;
}

bool HasSignature(std::span<const uint8_t> p_data) {
  return p_data.size() >= kSignatureSize && png_sig_cmp(p_data.data(), 0, kSignatureSize) == 0;
}

}  // namespace

ImageResult<ImageHeader> ReadPngHeader(std::span<const uint8_t> p_data) {
  if (!HasSignature(p_data)) return {.value = std::nullopt, .error = "Not a PNG"};
  ReadSession session{.data = p_data};
  PngImage image;
  if (!RunRead(
          &session, &image, [](const PngImage&, size_t) { return true; }, nullptr, nullptr))
    return {.value = std::nullopt, .error = session.error};
  std::string error = CheckImageSize(image.width, image.height);
  // A size its image data cannot inflate to is refused here already, so that nothing (a texture
  // made from the header) is ever made at that size.
  if (error.empty()) error = CheckChunks(p_data, RawBytes(image));
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  return {
      .value = ImageHeader{.container = ImageContainer::Png, .width = image.width, .height = image.height},
      .error = {}};
}

ImageResult<DecodedImage> DecodePng(std::span<const uint8_t> p_data) {
  if (!HasSignature(p_data)) return {.value = std::nullopt, .error = "Not a PNG"};
  ReadSession session{.data = p_data};
  PngImage image;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  std::string refusal;
  // Sizes are checked before anything is allocated for them.
  auto check = [&](const PngImage& p_image, size_t p_row_bytes) {
    refusal = CheckImageSize(p_image.width, p_image.height);
    if (refusal.empty() && p_row_bytes != size_t(p_image.width) * 4) refusal = "PNG rows are not 8-bit RGBA";
    if (refusal.empty()) refusal = CheckChunks(p_data, RawBytes(p_image));
    if (!refusal.empty()) return false;
    pixels.resize(size_t(p_image.width) * size_t(p_image.height) * 4);
    rows.resize(size_t(p_image.height));
    return true;
  };
  if (!RunRead(&session, &image, check, &pixels, &rows)) {
    if (!refusal.empty()) return {.value = std::nullopt, .error = std::move(refusal)};
    return {.value = std::nullopt,
            .error = session.error[0] != 0 ? session.error : "ReadPNG :: a PNG error occured"};
  }
  return {.value = DecodedImage{.pixels = std::move(pixels), .width = image.width, .height = image.height},
          .error = {}};
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

struct WriteSession {
  std::vector<uint8_t> bytes;
  char error[160] = {};
};

void OnWriteError(png_structp p_png, png_const_charp p_message) {
  auto* session = static_cast<WriteSession*>(png_get_error_ptr(p_png));
  std::snprintf(session->error, sizeof(session->error), "PNG write error: %s", p_message);
  png_longjmp(p_png, 1);
}

void WriteToMemory(png_structp p_png, png_bytep p_data, png_size_t p_count) {
  auto* session = static_cast<WriteSession*>(png_get_io_ptr(p_png));
  session->bytes.insert(session->bytes.end(), p_data, p_data + p_count);
}

void FlushNothing(png_structp) {}

// zlib's fastest level, and the filter that takes each byte less the one above it: on game
// pictures it packs about as well as level 1 trying every filter, in a third of the time.
constexpr int kFastLevel = 1;
constexpr int kFastFilter = PNG_FILTER_UP;

// Each row is p_width RGBA pixels; an opaque picture is written as RGB, each pixel's fourth byte
// left out.
bool RunWrite(WriteSession* p_session, png_bytep* p_rows, int32_t p_width, int32_t p_height,
              PngPacking p_packing, bool p_opaque) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, p_session, OnWriteError, OnWarning);
  if (png == nullptr) {
    std::snprintf(p_session->error, sizeof(p_session->error),
                  "[write_png_file] png_create_write_struct failed");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info == nullptr) {
    std::snprintf(p_session->error, sizeof(p_session->error),
                  "[write_png_file] png_create_info_struct failed");
  } else if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, p_session, WriteToMemory, FlushNothing);
    if (p_packing == PngPacking::kFast) {
      png_set_compression_level(png, kFastLevel);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, kFastFilter);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(p_width), static_cast<png_uint_32>(p_height), 8,
                 p_opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (p_opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // takes the fourth byte off each pixel
    png_write_image(png, p_rows);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok;
}

ImageResult<std::vector<uint8_t>> EncodeRows(const uint8_t* p_rgba, int32_t p_width, int32_t p_height,
                                             PngPacking p_packing, bool p_opaque) {
  std::string error = CheckImageSize(p_width, p_height);
  if (!error.empty() || p_rgba == nullptr)
    return {.value = std::nullopt, .error = error.empty() ? "no pixels to write" : error};
  std::vector<png_bytep> rows(static_cast<size_t>(p_height));
  for (int32_t row = 0; row < p_height; ++row) {
    // libpng only reads the rows it is given here.
    rows[size_t(row)] = const_cast<png_bytep>(p_rgba + size_t(row) * size_t(p_width) * 4);
  }
  WriteSession session;
  if (!RunWrite(&session, rows.data(), p_width, p_height, p_packing, p_opaque))
    return {.value = std::nullopt, .error = session.error};
  return {.value = std::move(session.bytes), .error = {}};
}

// Writes a file through a temporary beside it, renamed into place.
bool WriteEncoded(const char* p_path, const ImageResult<std::vector<uint8_t>>& p_encoded,
                  std::string* out_error) {
  if (!p_encoded.Ok()) {
    *out_error = p_encoded.error;
    return false;
  }
  const std::vector<uint8_t>& bytes = *p_encoded.value;
  const std::string temporary = std::string(p_path) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    *out_error = std::string("cannot open ") + p_path + " for writing";
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  std::error_code code;
  if (!written || !closed || (std::filesystem::rename(temporary, p_path, code), code)) {
    std::filesystem::remove(temporary, code);
    *out_error = std::string("[write_png_file] Error during writing bytes to ") + p_path;
    return false;
  }
  return true;
}

}  // namespace

ImageResult<std::vector<uint8_t>> EncodePng(const uint32_t* p_pixels, int32_t p_width, int32_t p_height,
                                            PngPacking p_packing) {
  return EncodeRows(reinterpret_cast<const uint8_t*>(p_pixels), p_width, p_height, p_packing, false);
}

bool WritePngFile(const char* p_path, const uint32_t* p_pixels, int32_t p_width, int32_t p_height,
                  std::string* out_error, PngPacking p_packing) {
  return WriteEncoded(p_path, EncodePng(p_pixels, p_width, p_height, p_packing), out_error);
}

ImageResult<std::vector<uint8_t>> EncodeOpaquePng(std::span<const uint8_t> p_rgba, int32_t p_width,
                                                  int32_t p_height) {
  if (p_rgba.size() != size_t(std::max(p_width, 0)) * size_t(std::max(p_height, 0)) * 4)
    return {.value = std::nullopt, .error = "the pixels do not fill the picture"};
  return EncodeRows(p_rgba.data(), p_width, p_height, PngPacking::kFast, true);
}

bool WriteOpaquePngFile(const char* p_path, std::span<const uint8_t> p_rgba, int32_t p_width,
                        int32_t p_height, std::string* out_error) {
  return WriteEncoded(p_path, EncodeOpaquePng(p_rgba, p_width, p_height), out_error);
}

}  // namespace graphics
