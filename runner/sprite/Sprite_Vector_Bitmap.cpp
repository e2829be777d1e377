// The embedded bitmaps of vector sprites decoded into 32-bit pixels: JPEG (with its tables apart,
// with a packed alpha plane), PNG, GIF, colour-mapped and raw texels.
#include <zlib.h>

#include <climits>

#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

using graphics::DecodedImage;
using graphics::ImageResult;

constexpr size_t kTexelBytes = 4;
constexpr uint8_t kMarker = 0xFF, kStartOfImage = 0xD8, kEndOfImage = 0xD9;

ImageResult<DecodedImage> Refused(std::string p_why) {
  return {std::nullopt, std::move(p_why)};
}

bool StartsWithMarker(std::span<const uint8_t> p_data, uint8_t p_code) {
  return p_data.size() >= 2 && p_data[0] == kMarker && p_data[1] == p_code;
}

// The tables' stream and the image's as one stream: the tables' end marker and the image's start
// marker dropped, so that the decoder meets one start, the tables, then the frame.
std::vector<uint8_t> JoinJpeg(std::span<const uint8_t> p_tables, std::span<const uint8_t> p_image) {
  if (p_tables.size() >= 2 && p_tables[p_tables.size() - 2] == kMarker && p_tables.back() == kEndOfImage)
    p_tables = p_tables.first(p_tables.size() - 2);
  if (StartsWithMarker(p_image, kStartOfImage) && StartsWithMarker(p_tables, kStartOfImage))
    p_image = p_image.subspan(2);
  std::vector<uint8_t> joined(p_tables.begin(), p_tables.end());
  joined.insert(joined.end(), p_image.begin(), p_image.end());
  return joined;
}

// The alpha plane inflated into the top byte of every pixel; false when it does not inflate or
// holds fewer bytes than pixels.
bool ApplyAlphaPlane(std::span<const uint8_t> p_packed, DecodedImage& r_image) {
  const size_t pixels = size_t(r_image.width) * size_t(r_image.height);
  std::vector<uint8_t> alpha(pixels);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(p_packed.data());
  stream.avail_in = uInt(std::min<size_t>(p_packed.size(), UINT_MAX));
  stream.next_out = alpha.data();
  stream.avail_out = uInt(pixels);
  const int status = inflate(&stream, Z_FINISH);
  const size_t made = pixels - stream.avail_out;
  inflateEnd(&stream);
  if ((status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK) || made < pixels) return false;
  for (size_t i = 0; i < pixels; ++i) r_image.pixels[i * kTexelBytes + 3] = alpha[i];
  return true;
}

// A texel from its stored blue, green, red and alpha bytes.
void PutTexel(uint8_t* r_texel, const uint8_t* p_stored) {
  r_texel[0] = p_stored[2];
  r_texel[1] = p_stored[1];
  r_texel[2] = p_stored[0];
  r_texel[3] = p_stored[3];
}

ImageResult<DecodedImage> DecodeTexels(const VectorItem& p_item) {
  if (std::string why = graphics::CheckImageSize(p_item.width, p_item.height); !why.empty())
    return Refused(std::move(why));
  const size_t width = size_t(p_item.width), height = size_t(p_item.height);
  const bool mapped = p_item.bitmap_kind == kVectorMapped || p_item.bitmap_kind == kVectorMappedToo;
  const size_t stride = mapped ? (width + 3) / 4 * 4 : width * kTexelBytes;
  if (p_item.image.size() / stride < height)
    return Refused("the bitmap's " + std::to_string(p_item.image.size()) + " bytes hold fewer than " +
                   std::to_string(height) + " rows of " + std::to_string(stride));
  DecodedImage image;
  image.width = p_item.width, image.height = p_item.height;
  image.pixels.resize(width * height * kTexelBytes);
  const size_t entries = p_item.colour_table.size() / kTexelBytes;
  constexpr uint8_t kNoEntry[kTexelBytes] = {};  // an index past the table: transparent
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* stored = nullptr;
      if (mapped) {
        const size_t index = p_item.image[y * stride + x];
        stored = index < entries ? &p_item.colour_table[index * kTexelBytes] : kNoEntry;
      } else {
        stored = &p_item.image[y * stride + x * kTexelBytes];
      }
      PutTexel(&image.pixels[(y * width + x) * kTexelBytes], stored);
    }
  return {std::move(image), {}};
}

}  // namespace

ImageResult<DecodedImage> DecodeVectorBitmap(const VectorItem& p_item, std::span<const uint8_t> p_tables) {
  const std::span<const uint8_t> data(p_item.image);
  switch (p_item.bitmap_kind) {
    case kVectorJpegTables:
      if (p_tables.empty()) return graphics::ReadJpeg(data);
      return graphics::ReadJpeg(JoinJpeg(p_tables, data));
    case kVectorJpeg:
      return graphics::ReadJpeg(data);
    case kVectorJpegAlpha: {
      ImageResult<DecodedImage> image = graphics::ReadJpeg(data);
      if (image.Ok() && !ApplyAlphaPlane(p_item.alpha, *image.value))
        return Refused("the bitmap's alpha plane does not inflate to one byte a pixel");
      return image;
    }
    case kVectorPng:
      return graphics::DecodePng(data);
    case kVectorGif:
      return graphics::ReadGif(data, false);
    default:
      if (p_item.bitmap_kind < 0 || p_item.bitmap_kind > kVectorLastKind)
        return Refused("bitmap kind " + std::to_string(p_item.bitmap_kind) + " is unknown");
      return DecodeTexels(p_item);
  }
}

}  // namespace sprite
