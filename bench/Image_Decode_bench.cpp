// Decoding a 2048 x 2048 texture page in each container, beside libpng's own decode loop on the
// same PNG (the same-run baseline: its simplified reader straight into RGBA rows).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runner/graphics/Graphics_Host.h"

namespace {

// One page is 4,194,304 pixels, or 16 MiB as RGBA.
constexpr int32_t kSide = 2048;

// Sprite-atlas-like content: flat cells, gradients and a few noisy cells, on transparent gaps.
const std::vector<uint32_t>& PagePixels() {
  // Built on the first call and kept until exit, so the encoders start from identical pixels and
  // pointers into the page stay valid.
  static const std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    // A fixed seed makes the noise, and so the encoded files, the same on each run.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        // Cells are 128 pixels wide, 16 to a row: x = 300, y = 130 falls in cell 1 * 16 + 2 = 18,
        // a flat one since 18 % 3 is 0.
        const int32_t cell = (y / 128) * 16 + x / 128;
        uint32_t colour = 0;
        // The last 8 columns and rows of each cell keep colour 0, which is the transparent gap.
        if ((x % 128) < 120 && (y % 128) < 120) {
          if (cell % 3 == 0) {
            // The products may exceed a byte and run into the next channel: cell 18 gives 0x29A <<
            // 8 | 0xC6, so the pixel is 0xFF029AC6. Even cell 255 stays below the alpha byte.
            colour = 0xFF000000u | uint32_t(cell * 37) << 8 | uint32_t(cell * 11);
          } else if (cell % 3 == 1) {
            colour = 0xFF000000u | uint32_t(x & 0xFF) | uint32_t(y & 0xFF) << 8 | uint32_t(cell) << 16;
          } else {
            // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The seed advances
            // just for noisy pixels.
            seed = seed * 1103515245u + 12345u;
            // The masks keep six random bits per channel and set the next one, so red, green and
            // blue each lie between 0x40 and 0x7F.
            colour = 0xFF000000u | (seed >> 8 & 0x3F3F3F) | 0x404040;
          }
        }
        out[size_t(y) * kSide + size_t(x)] = colour;
      }
    }
    return out;
  }();
  return pixels;
}

const std::vector<uint8_t>& Png() {
  // Encoded once, so DecodeImage and the libpng baseline read the same bytes.
  static const std::vector<uint8_t> file = *graphics::EncodePng(PagePixels().data(), kSide, kSide).value;
  return file;
}

std::vector<uint8_t> Jpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and zero size, libjpeg allocates the output itself. Both variables are
  // final after jpeg_finish_compress, and the caller releases the buffer with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality follows because the
  // defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(kSide) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    const uint32_t* in = PagePixels().data() + size_t(info.next_scanline) * kSide;
    // Red is the lowest byte, so 0xFF029AC6 becomes C6, 9A, 02. Alpha is dropped, and the
    // transparent gaps turn black.
    for (size_t x = 0; x < size_t(kSide); ++x)
      for (size_t c = 0; c < 3; ++c) row[x * 3 + c] = uint8_t(in[x] >> (8 * c));
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> Gif() {
  std::vector<uint8_t> out;
  // giflib hands back the pointer given to EGifOpen as UserData, here the output vector. Returning
  // the full count reports success; a smaller one would count as a failed write.
  auto write = [](GifFileType* p_gif, const GifByteType* p_data, int p_count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(p_gif->UserData);
    bytes->insert(bytes->end(), p_data, p_data + p_count);
    return p_count;
  };
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(kSide));
  for (int32_t y = 0; y < kSide; ++y) {
    // The palette index is the pixel's low byte, its red channel, so gaps become index 0. This
    // keeps the page's layout but not its colours.
    for (int32_t x = 0; x < kSide; ++x)
      line[size_t(x)] = GifPixelType(PagePixels()[size_t(y) * kSide + size_t(x)]);
    EGifPutLine(gif, line.data(), kSide);
  }
  // Closing writes the GIF trailer, so the output is complete just after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

void Decode(benchmark::State& p_state, const std::vector<uint8_t>& p_file) {
  for (auto _ : p_state) {
    // The result lives for one iteration, so its release is timed along with the decode.
    graphics::ImageResult<graphics::DecodedImage> image = graphics::DecodeImage(p_file);
    if (!image.Ok()) {
      p_state.SkipWithError(image.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(image.value->pixels.data());
  }
  p_state.counters["file KB"] = double(p_file.size()) / 1024.0;
  // Throughput is measured in decoded RGBA bytes, not file bytes, so containers of different sizes
  // can be compared with each other and with the libpng loop.
  p_state.SetBytesProcessed(int64_t(p_state.iterations()) * kSide * kSide * 4);
}

void BM_DecodePng(benchmark::State& p_state) {
  Decode(p_state, Png());
}

// The baseline: libpng's simplified reader decoding the same file into RGBA rows.
void BM_LibpngOwnDecodeLoop(benchmark::State& p_state) {
  const std::vector<uint8_t>& file = Png();
  // Allocated once outside the loop and overwritten by each decode.
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
  for (auto _ : p_state) {
    // Each read needs a fresh control structure with its version set before the call that begins
    // it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
      p_state.SkipWithError("libpng cannot read the page");
      return;
    }
    // Set after the header is read, since that step fills in the file's own format. A row stride
    // of 0 below means tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  p_state.SetBytesProcessed(int64_t(p_state.iterations()) * kSide * kSide * 4);
}

void BM_DecodeQoi(benchmark::State& p_state) {
  // The static keeps encoding out of the timed loop, and it is not repeated when the library calls
  // this function again to settle the iteration count.
  static const std::vector<uint8_t> file = graphics::EncodeQoiImage(PagePixels().data(), kSide, kSide, false);
  Decode(p_state, file);
}
void BM_DecodeQoiBzip2(benchmark::State& p_state) {
  static const std::vector<uint8_t> file = graphics::EncodeQoiImage(PagePixels().data(), kSide, kSide, true);
  Decode(p_state, file);
}
void BM_DecodeGif(benchmark::State& p_state) {
  static const std::vector<uint8_t> file = Gif();
  Decode(p_state, file);
}
void BM_DecodeJpeg(benchmark::State& p_state) {
  static const std::vector<uint8_t> file = Jpeg();
  Decode(p_state, file);
}

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngOwnDecodeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeQoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeQoiBzip2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
