#pragma once
// The image codecs: reading the header of an image file held in memory and decoding it into
// pixels, for every container a texture page may hold ("RAW ", PNG, "fioq", "2zoq", GIF, JPEG,
// "DDS ", ASTC), and encoding 32-bit pixels as PNG.
//
// Decoded pixels are 32-bit words, R, G, B, A bytes in memory (red lowest), rows top to bottom,
// no padding; a "RAW " image of format 11 keeps its 16-bit B4G4R4A4 texels, and a "DDS " or ASTC
// image its block-compressed levels, as they came.
//
// Invariants: every reader treats its input as outside bytes. The size a header claims is
// checked against kImageMaxSide and kImageMaxBytes (width x height x 4 in 64 bits) before
// anything is allocated for it, and against what its data can yield (deflate's largest ratio, a
// QOI's ops or packed size, the pixels LZW data can hold for a GIF's canvas and image, a JPEG's
// scan when it is decoded): the header readers refuse what they can tell, so that nothing made
// from a header alone (a texture) takes a size its data cannot fill. No reader reads past the
// end of its input, and an image that is truncated, lies about its size or is corrupt is refused
// with a message saying why, never decoded in part.
//
// Threads: every routine here is pure (no shared state) and may run on any thread, as the job
// threads' decodes do.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace graphics {

// The largest side and the largest 32-bit pixel block a decoded image may have.
inline constexpr int32_t kImageMaxSide = 16384;
inline constexpr uint64_t kImageMaxBytes = uint64_t{kImageMaxSide} * uint64_t{kImageMaxSide} * 4;

// Texture format codes an image header can give.
inline constexpr uint32_t kImageFormatRgba8 = 6;
inline constexpr uint32_t kImageFormatBc3 = 5;
inline constexpr uint32_t kImageFormatBc7 = 16;
inline constexpr uint32_t kImageFormatNoDevice = 17;  // DDS FourCC 0xFFFFFFFF
inline constexpr uint32_t kImageFormatB4G4R4A4 = 11;
// An ASTC image's code carries its block size: kImageFormatAstc | width << 8 | height.
inline constexpr uint32_t kImageFormatAstc = 0x10000;
[[nodiscard]] constexpr uint32_t AstcImageFormat(uint32_t p_block_width, uint32_t p_block_height) {
  return kImageFormatAstc | p_block_width << 8 | p_block_height;
}
[[nodiscard]] constexpr bool IsAstcImageFormat(uint32_t p_format) {
  return (p_format & ~0xFFFFu) == kImageFormatAstc;
}

// The container of an image file, told by its first bytes.
enum class ImageContainer {
  None,      // not an image
  Raw,       // "RAW ": a 16-byte header and the pixels
  Png,       // 89 50 4E 47
  Qoi,       // "fioq": the op-stream image
  QoiBzip2,  // "2zoq": a bzip2 stream holding a "fioq" image
  Gif,       // "GIF8"
  Jpeg,      // FF D8 FF
  Dds,       // "DDS ": the accepted subset of DirectDraw surfaces
  Astc,      // 13 AB A1 5C: one two-dimensional ASTC level
};
[[nodiscard]] ImageContainer IdentifyImage(std::span<const uint8_t> p_data);

// What a header says: size, texture format, bits per pixel and mip levels (0: none).
struct ImageHeader {
  ImageContainer container = ImageContainer::None;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = kImageFormatRgba8;
  int32_t bits_per_pixel = 32;
  int32_t mip_count = 0;
};

// Decoded pixels (see the opening comment for their layout).
struct DecodedImage {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = kImageFormatRgba8;
};

// A result or the reason it was refused.
template <typename T>
struct ImageResult {
  std::optional<T> value;
  std::string error;  // empty when value is set
  [[nodiscard]] bool Ok() const { return value.has_value(); }
};

// The size check every reader applies before allocating: a message, or empty when the size is
// accepted (both sides above 0, at most kImageMaxSide, w x h x 4 at most kImageMaxBytes).
[[nodiscard]] std::string CheckImageSize(int64_t p_width, int64_t p_height);

// ---- Any container (Image_Data.cpp) ----------------------------------------------------------
[[nodiscard]] ImageResult<ImageHeader> ReadImageHeader(std::span<const uint8_t> p_data);
// Decodes by the container; with p_halvings > 0 a 32-bit image is halved that many times
// while both sides stay at least 2 (the texture global scale).
[[nodiscard]] ImageResult<DecodedImage> DecodeImage(std::span<const uint8_t> p_data, int p_halvings = 0);
// Halves a decoded 32-bit image p_halvings times, while both sides stay at least 2.
void HalveDecodedImage(DecodedImage& r_image, int p_halvings);
// The size HalveDecodedImage leaves an image of *r_width x *r_height.
void HalvedImageSize(int32_t* r_width, int32_t* r_height, int p_halvings);
// Box-filters p_source (p_source_width x p_source_height) into p_destination (p_width x
// p_height); the destination may be the source itself when it is not larger.
void HalveImage(int32_t p_width, int32_t p_height, uint32_t* p_destination, int32_t p_source_width,
                int32_t p_source_height, const uint32_t* p_source);

// ---- PNG (Image_Png.cpp) ---------------------------------------------------------------------
[[nodiscard]] ImageResult<ImageHeader> ReadPngHeader(std::span<const uint8_t> p_data);
[[nodiscard]] ImageResult<DecodedImage> DecodePng(std::span<const uint8_t> p_data);
// How a PNG is packed: as small as libpng's defaults make it (every row filter tried, zlib's
// default level), or at zlib's fastest level with one cheap row filter, for files written often
// and read once (the runner's screenshots): about twice the bytes in a fifth of the time.
enum class PngPacking : uint8_t { kSmall, kFast };
// A PNG file of 8-bit RGBA rows from 32-bit pixels.
[[nodiscard]] ImageResult<std::vector<uint8_t>> EncodePng(const uint32_t* p_pixels, int32_t p_width,
                                                          int32_t p_height,
                                                          PngPacking p_packing = PngPacking::kSmall);
// Writes EncodePng's file to p_path (through a temporary beside it, renamed into place).
// False with the message in out_error on any failure.
[[nodiscard]] bool WritePngFile(const char* p_path, const uint32_t* p_pixels, int32_t p_width,
                                int32_t p_height, std::string* out_error,
                                PngPacking p_packing = PngPacking::kSmall);
// An opaque picture's RGBA bytes (4 a pixel, rows top to bottom, p_width x p_height of them) as
// an RGB PNG file's bytes, packed fast: each pixel's fourth byte is left out and reads back as
// 255.
[[nodiscard]] ImageResult<std::vector<uint8_t>> EncodeOpaquePng(std::span<const uint8_t> p_rgba,
                                                                int32_t p_width, int32_t p_height);
// EncodeOpaquePng's file written to p_path. False with the message in out_error on any failure.
[[nodiscard]] bool WriteOpaquePngFile(const char* p_path, std::span<const uint8_t> p_rgba, int32_t p_width,
                                      int32_t p_height, std::string* out_error);

// ---- QOI-like images (Image_Qoi.cpp) ---------------------------------------------------------
[[nodiscard]] ImageResult<ImageHeader> ReadQoiHeader(std::span<const uint8_t> p_data);
[[nodiscard]] ImageResult<DecodedImage> DecodeQoiImage(std::span<const uint8_t> p_data);
// A "fioq" image of the pixels (op stream of runs, index hits, differences and full colours);
// a "2zoq" image when p_bzip2. For tools and tests; the runner only decodes.
[[nodiscard]] std::vector<uint8_t> EncodeQoiImage(const uint32_t* p_pixels, int32_t p_width, int32_t p_height,
                                                  bool p_bzip2);

// ---- GIF and JPEG (Image_Gif.cpp, Image_Jpeg.cpp) --------------------------------------------
[[nodiscard]] ImageResult<ImageHeader> ReadGifHeader(std::span<const uint8_t> p_data);
// With p_bleed, transparent pixels take the average colour of their opaque neighbours.
[[nodiscard]] ImageResult<DecodedImage> ReadGif(std::span<const uint8_t> p_data, bool p_bleed);
[[nodiscard]] ImageResult<ImageHeader> ReadJpegHeader(std::span<const uint8_t> p_data);
[[nodiscard]] ImageResult<DecodedImage> ReadJpeg(std::span<const uint8_t> p_data);

// ---- RAW and DDS (Image_Data.cpp) ------------------------------------------------------------
[[nodiscard]] ImageResult<ImageHeader> ReadRawHeader(std::span<const uint8_t> p_data);
[[nodiscard]] ImageResult<ImageHeader> ReadDdsHeader(std::span<const uint8_t> p_data);
// The level data after the header, checked to hold every level the header names.
[[nodiscard]] ImageResult<DecodedImage> GetDdsPayload(std::span<const uint8_t> p_data);

}  // namespace graphics
