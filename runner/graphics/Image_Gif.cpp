// GIF reading over giflib: the first image of the file on a canvas of the logical screen's size.
//
// The file is read record by record rather than slurped whole, so that the size of the image
// is checked against the limits and against what the file's bytes can hold before its raster is
// allocated, and nothing after the first image is read at all.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

namespace {

// The most pixels one byte of LZW data can give: a 12-bit code names a string of at most 4096
// pixels, so 8 bits give at most 4096 x 8 / 12.
constexpr uint64_t kLzwMaxPixelsPerByte = 2731;

struct GifSource {
  std::span<const uint8_t> data;
  size_t position = 0;
};

// Hands out the requested bytes only when that many remain, else none (giflib then fails).
int ReadGifBytes(GifFileType* p_gif, GifByteType* p_out, int p_count) {
  auto* source = static_cast<GifSource*>(p_gif->UserData);
  if (p_count < 0 || source->data.size() - source->position < size_t(p_count)) return 0;
  std::memcpy(p_out, source->data.data() + source->position, size_t(p_count));
  source->position += size_t(p_count);
  return p_count;
}

// Closes the giflib file on every path out.
class GifFile {
 public:
  explicit GifFile(GifSource* p_source) { m_gif = DGifOpen(p_source, ReadGifBytes, &m_error); }
  ~GifFile() {
    int error = 0;
    if (m_gif != nullptr) DGifCloseFile(m_gif, &error);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;
  [[nodiscard]] GifFileType* Get() const { return m_gif; }
  [[nodiscard]] std::string Error() const {
    const int code = m_gif != nullptr ? m_gif->Error : m_error;
    const char* text = GifErrorString(code);
    return std::string("ReadGIF :: a GIF error occured: ") + (text != nullptr ? text : "unknown error");
  }

 private:
  GifFileType* m_gif = nullptr;
  int m_error = 0;
};

struct FirstImage {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int transparent = -1;
  std::vector<uint8_t> raster;
};

// The canvas (the decoded size) is checked as the first image is: against what LZW data of the
// file's length can yield, so that a few bytes claiming a canvas of gigabytes are refused before
// it is made, whatever the size of the image drawn on it.
std::string CheckCanvas(int32_t p_width, int32_t p_height, uint64_t p_file_bytes) {
  std::string error = CheckImageSize(p_width, p_height);
  if (error.empty() && uint64_t(p_width) * uint64_t(p_height) > p_file_bytes * kLzwMaxPixelsPerByte)
    error = "GIF image data is too short for the image size";
  return error;
}

// Reads records up to and including the first image's raster.
std::string ReadFirstImage(GifFileType* p_gif, FirstImage* out_image) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(p_gif, &type) == GIF_ERROR) return "record";
    if (type == TERMINATE_RECORD_TYPE) return "GIF has no image";
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(p_gif, &code, &block) == GIF_ERROR) return "record";
      while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 1) != 0)
          out_image->transparent = block[4];
        if (DGifGetExtensionNext(p_gif, &block) == GIF_ERROR) return "record";
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(p_gif) == GIF_ERROR) return "record";
    const GifImageDesc& desc = p_gif->Image;
    std::string error = CheckImageSize(desc.Width, desc.Height);
    if (!error.empty()) return "GIF image: " + error;
    const uint64_t file_bytes = static_cast<GifSource*>(p_gif->UserData)->data.size();
    if (uint64_t(desc.Width) * uint64_t(desc.Height) > file_bytes * kLzwMaxPixelsPerByte)
      return "GIF image data is too short for the image size";
    *out_image = {desc.Left, desc.Top, desc.Width, desc.Height, out_image->transparent, {}};
    out_image->raster.resize(size_t(desc.Width) * size_t(desc.Height));
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1.
    const int starts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? starts[pass] : 0;
      const int step = desc.Interlace ? steps[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        if (DGifGetLine(p_gif, out_image->raster.data() + size_t(row) * size_t(desc.Width), desc.Width) ==
            GIF_ERROR)
          return "record";
      }
    }
    return {};
  }
}

// Transparent pixels take the mean colour of the opaque pixels of their 3 x 3 neighbourhood and
// stay transparent, so filtered edges show no dark fringe. Only the pixels from p_left, p_top up
// to (not including) p_right, p_bottom change: the image's own rectangle and the ring of canvas
// pixels around it, since no pixel further out has an opaque neighbour.
void BleedColours(uint32_t* p_pixels, int32_t p_width, int32_t p_height, int32_t p_left, int32_t p_top,
                  int32_t p_right, int32_t p_bottom) {
  for (int32_t y = p_top; y < p_bottom; ++y) {
    for (int32_t x = p_left; x < p_right; ++x) {
      uint32_t& pixel = p_pixels[size_t(y) * size_t(p_width) + size_t(x)];
      if ((pixel >> 24) != 0) continue;
      uint32_t sum[3] = {0, 0, 0};
      uint32_t count = 0;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, p_height - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, p_width - 1); ++nx) {
          const uint32_t other = p_pixels[size_t(ny) * size_t(p_width) + size_t(nx)];
          if ((other >> 24) == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += (other >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      if (count > 0) pixel = sum[0] / count | (sum[1] / count) << 8 | (sum[2] / count) << 16;
    }
  }
}

}  // namespace

ImageResult<ImageHeader> ReadGifHeader(std::span<const uint8_t> p_data) {
  GifSource source{.data = p_data};
  GifFile file(&source);
  if (file.Get() == nullptr) return {.value = std::nullopt, .error = file.Error()};
  std::string error = CheckCanvas(file.Get()->SWidth, file.Get()->SHeight, p_data.size());
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  return {.value = ImageHeader{.container = ImageContainer::Gif,
                               .width = file.Get()->SWidth,
                               .height = file.Get()->SHeight},
          .error = {}};
}

ImageResult<DecodedImage> ReadGif(std::span<const uint8_t> p_data, bool p_bleed) {
  GifSource source{.data = p_data};
  GifFile file(&source);
  GifFileType* gif = file.Get();
  if (gif == nullptr) return {.value = std::nullopt, .error = file.Error()};
  const int32_t width = gif->SWidth;
  const int32_t height = gif->SHeight;
  std::string error = CheckCanvas(width, height, p_data.size());
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  FirstImage image;
  error = ReadFirstImage(gif, &image);
  if (error == "record") return {.value = std::nullopt, .error = file.Error()};
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  DecodedImage decoded{.pixels = {}, .width = width, .height = height, .format = kImageFormatRgba8};
  decoded.pixels.resize(size_t(width) * size_t(height) * 4);
  auto* out = reinterpret_cast<uint32_t*>(decoded.pixels.data());
  const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap : gif->Image.ColorMap;
  if (map == nullptr) return {.value = std::move(decoded), .error = {}};
  // Canvas pixels outside the first image stay transparent black.
  const int32_t top = std::max(image.top, 0);
  const int32_t left = std::max(image.left, 0);
  const int32_t bottom = std::min(image.top + image.height, height);
  const int32_t right = std::min(image.left + image.width, width);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      const int index = image.raster[size_t(y - image.top) * size_t(image.width) + size_t(x - image.left)];
      uint32_t colour = 0xFF000000;  // an index outside the colour map gives opaque black
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        colour = c.Red | c.Green << 8 | c.Blue << 16 | 0xFF000000u;
      }
      if (index == image.transparent) colour &= 0x00FFFFFF;
      out[size_t(y) * size_t(width) + size_t(x)] = colour;
    }
  }
  if (p_bleed) {
    BleedColours(out, width, height, std::max(left - 1, 0), std::max(top - 1, 0), std::min(right + 1, width),
                 std::min(bottom + 1, height));
  }
  return {.value = std::move(decoded), .error = {}};
}

}  // namespace graphics
