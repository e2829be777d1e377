// Image files in memory: telling the container by its first bytes, reading any container's
// header, decoding any container, halving, and the containers without a library ("RAW ", the
// accepted subset of "DDS " and ASTC).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

namespace {

// The header readers compare the input's length with these sizes before reading at fixed offsets,
// and the payload copies then start right after the same number of bytes. A changed size therefore
// moves both the bounds check and the start of the pixels.
constexpr size_t kRawHeaderSize = 16;
constexpr size_t kDdsHeaderSize = 128;
// 128 bytes plus the 20-byte extension that follows when the FourCC is "DX10".
constexpr size_t kDdsExtendedHeaderSize = 148;
constexpr uint32_t kRawFormat4444 = 1;
constexpr uint32_t kDdsFourCcFlag = 4;
constexpr uint32_t kDxgiBc7 = 98;
constexpr size_t kAstcHeaderSize = 16;
constexpr uint32_t kAstcMagic = 0x5CA1AB13;
constexpr uint64_t kAstcBlockBytes = 16;
// ASTC's two-dimensional block sizes, width by height.
constexpr uint8_t kAstcBlockSizes[][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                          {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};

// Width and height are matched as an ordered pair, so 5 x 4 is found and 4 x 5 is not. No listed
// size has a zero, which is what lets ReadAstcHeader divide by the block's sides afterwards.
bool IsAstcBlockSize(uint32_t p_width, uint32_t p_height) {
  for (const auto& size : kAstcBlockSizes) {
    if (size[0] == p_width && size[1] == p_height) return true;
  }
  return false;
}

// The caller must have checked that four bytes are there. The top byte is widened before its shift
// because a value of 0x80 or more would not fit a signed int. Bytes 89 50 4E 47 give 0x474E5089.
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
uint32_t Le24(const uint8_t* p) {
  return p[0] | p[1] << 8 | uint32_t{p[2]} << 16;
}
// The array reference takes exactly four characters and the terminator, so a tag of another length
// does not compile. Going through uint8_t stops a negative char from spreading its sign into the
// higher bytes. "DDS " gives 0x20534444, the value Le32 reads from those bytes.
constexpr uint32_t Tag(const char (&p_text)[5]) {
  return uint32_t(uint8_t(p_text[0])) | uint32_t(uint8_t(p_text[1])) << 8 |
         uint32_t(uint8_t(p_text[2])) << 16 | uint32_t(uint8_t(p_text[3])) << 24;
}

// T appears in no parameter, so callers have to name the result type they return.
template <typename T>
ImageResult<T> Refuse(std::string p_error) {
  return {.value = std::nullopt, .error = std::move(p_error)};
}

// BC3 and BC7 both store 16 bytes a 4 x 4 block.
uint64_t BlockLevelBytes(uint32_t p_width, uint32_t p_height) {
  // Sides round up to whole blocks: 10 x 6 takes 3 x 2 blocks, 96 bytes, and a 1 x 1 level still
  // takes 16.
  return uint64_t((p_width + 3) / 4) * uint64_t((p_height + 3) / 4) * 16;
}

}  // namespace

std::string CheckImageSize(int64_t p_width, int64_t p_height) {
  // The 64-bit parameters keep a header's unsigned 0xFFFFFFFF a large number instead of -1. The
  // side tests come first, so the product is formed from sides of 1 to 16384 and cannot wrap.
  if (p_width <= 0 || p_height <= 0 || p_width > kImageMaxSide || p_height > kImageMaxSide ||
      uint64_t(p_width) * uint64_t(p_height) * 4 > kImageMaxBytes) {
    char text[128];
    std::snprintf(text, sizeof(text), "image size %" PRId64 " x %" PRId64 " is outside 1 x 1 to %d x %d",
                  p_width, p_height, kImageMaxSide, kImageMaxSide);
    return text;
  }
  return {};
}

ImageContainer IdentifyImage(std::span<const uint8_t> p_data) {
  // Le32 needs four bytes, so shorter input is settled before the read.
  if (p_data.size() < 4) return ImageContainer::None;
  const uint32_t word = Le32(p_data.data());
  if (word == Tag("RAW ")) return ImageContainer::Raw;
  if (word == 0x474E5089) return ImageContainer::Png;
  if (word == Tag("fioq")) return ImageContainer::Qoi;
  if (word == Tag("2zoq")) return ImageContainer::QoiBzip2;
  if (word == Tag("GIF8")) return ImageContainer::Gif;
  // The JPEG signature is three bytes long; the fourth is masked off because it differs between
  // files.
  if ((word & 0xFFFFFF) == 0xFFD8FF) return ImageContainer::Jpeg;
  if (word == Tag("DDS ")) return ImageContainer::Dds;
  if (word == kAstcMagic) return ImageContainer::Astc;
  return ImageContainer::None;
}

ImageResult<ImageHeader> ReadRawHeader(std::span<const uint8_t> p_data) {
  if (p_data.size() < kRawHeaderSize) return Refuse<ImageHeader>("RAW image is shorter than its header");
  // A side of 2^31 or more is still positive here and is refused by the size check, so the later
  // casts to int32_t keep the value.
  const uint32_t width = Le32(p_data.data() + 4);
  const uint32_t height = Le32(p_data.data() + 8);
  std::string error = CheckImageSize(width, height);
  if (!error.empty()) return Refuse<ImageHeader>(std::move(error));
  const bool is_4444 = Le32(p_data.data() + 12) == kRawFormat4444;
  // A 100 x 50 image needs 20000 bytes, or 10000 with 16-bit texels.
  const uint64_t bytes = uint64_t{width} * height * (is_4444 ? 2 : 4);
  // The length test above keeps this subtraction from wrapping. Bytes beyond the pixels are
  // accepted, and DecodeImage relies on this check when it copies.
  if (p_data.size() - kRawHeaderSize < bytes) return Refuse<ImageHeader>("RAW image is truncated");
  return {.value = ImageHeader{.container = ImageContainer::Raw,
                               .width = int32_t(width),
                               .height = int32_t(height),
                               .format = is_4444 ? kImageFormatB4G4R4A4 : kImageFormatRgba8,
                               .bits_per_pixel = is_4444 ? 16 : 32},
          .error = {}};
}

ImageResult<ImageHeader> ReadDdsHeader(std::span<const uint8_t> p_data) {
  if (p_data.size() < kDdsHeaderSize) return Refuse<ImageHeader>("DDS image is shorter than its header");
  const uint8_t* d = p_data.data();
  // The flags must equal the FourCC flag exactly, so a header that sets a further flag beside it
  // is refused too.
  if (Le32(d + 4) != 124 || Le32(d + 76) != 32 || Le32(d + 80) != kDdsFourCcFlag)
    return Refuse<ImageHeader>("DDS header is not of the accepted kind");
  // The file stores the height before the width. A side of 2^31 or more turns negative in the cast
  // and is then refused by CheckImageSize below. The format stays 0 until the FourCC has been
  // matched.
  ImageHeader header{.container = ImageContainer::Dds,
                     .width = int32_t(Le32(d + 16)),
                     .height = int32_t(Le32(d + 12)),
                     .format = 0,
                     .bits_per_pixel = 16};
  const uint32_t levels = Le32(d + 28);
  // Counts of 0 and 1 both become 0, meaning no mip chain. The cap at 32 comes before the cast, so
  // a count of 0xFFFFFFFF becomes 32 instead of a negative number and bounds the loop in
  // GetDdsPayload.
  header.mip_count = levels > 1 ? int32_t(std::min<uint32_t>(levels, 32)) : 0;
  const uint32_t four_cc = Le32(d + 84);
  if (four_cc == Tag("DXT5")) {
    header.format = kImageFormatBc3;
  } else if (four_cc == 0xFFFFFFFF) {
    // The header alone is accepted with this code, but GetDdsPayload refuses the same file.
    header.format = kImageFormatNoDevice;
  } else if (four_cc == Tag("DX10")) {
    // The first length test covered 128 bytes, and the DXGI format read below lies just past them.
    if (p_data.size() < kDdsExtendedHeaderSize)
      return Refuse<ImageHeader>("DDS extension header is truncated");
    // Only BC7 is accepted: any other format would be taken for 32-bit pixels it is not.
    if (Le32(d + kDdsHeaderSize) != kDxgiBc7) return Refuse<ImageHeader>("DDS DX10 format is not BC7");
    header.format = kImageFormatBc7;
  } else {
    return Refuse<ImageHeader>("DDS FourCC is not accepted");
  }
  std::string error = CheckImageSize(header.width, header.height);
  if (!error.empty()) return Refuse<ImageHeader>(std::move(error));
  return {.value = header, .error = {}};
}

ImageResult<DecodedImage> GetDdsPayload(std::span<const uint8_t> p_data) {
  ImageResult<ImageHeader> header = ReadDdsHeader(p_data);
  if (!header.Ok()) return Refuse<DecodedImage>(std::move(header.error));
  if (header.value->format == kImageFormatNoDevice)
    return Refuse<DecodedImage>("DDS format has no device format");
  // The header result does not record where the data begins, so the FourCC is read again.
  // ReadDdsHeader has already checked the length for either start, which keeps the subtraction
  // below from wrapping.
  const size_t start = Le32(p_data.data() + 84) == Tag("DX10") ? kDdsExtendedHeaderSize : kDdsHeaderSize;
  uint64_t needed = 0;
  uint32_t width = uint32_t(header.value->width);
  uint32_t height = uint32_t(header.value->height);
  // A mip count of 0 still means one level. An 8 x 8 image with 4 levels needs 64 + 16 + 16 + 16 =
  // 112 bytes.
  for (int32_t level = 0; level < std::max(header.value->mip_count, 1); ++level) {
    needed += BlockLevelBytes(width, height);
    // Sides stop at 1 because the longer side may go on halving: 16 x 4 passes through 4 x 1 and 2
    // x 1 to 1 x 1.
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
  }
  if (p_data.size() - start < needed) return Refuse<DecodedImage>("DDS payload is truncated");
  DecodedImage payload{.pixels = {},
                       .width = header.value->width,
                       .height = header.value->height,
                       .format = header.value->format};
  // Bytes after the last named level are left out.
  payload.pixels.assign(p_data.begin() + std::ptrdiff_t(start),
                        p_data.begin() + std::ptrdiff_t(start + needed));
  return {.value = std::move(payload), .error = {}};
}

// The ASTC header: the magic, the block's width, height and depth in bytes 4 to 6, then the
// image's width, height and depth in 24 bits each. Only flat images of a two-dimensional block
// size are taken, and the blocks must all be there.
ImageResult<ImageHeader> ReadAstcHeader(std::span<const uint8_t> p_data) {
  if (p_data.size() < kAstcHeaderSize) return Refuse<ImageHeader>("ASTC image is shorter than its header");
  const uint8_t* d = p_data.data();
  const uint32_t block_width = d[4];
  const uint32_t block_height = d[5];
  if (d[6] != 1 || Le24(d + 13) != 1) return Refuse<ImageHeader>("ASTC image is not two-dimensional");
  // This has to precede the block count, since a block side of 0 would divide by zero there.
  if (!IsAstcBlockSize(block_width, block_height))
    return Refuse<ImageHeader>("ASTC block size is not one of ASTC's");
  const uint32_t width = Le24(d + 7);
  const uint32_t height = Le24(d + 10);
  std::string error = CheckImageSize(width, height);
  if (!error.empty()) return Refuse<ImageHeader>(std::move(error));
  // Partly covered blocks count whole: 10 x 10 pixels in 4 x 4 blocks make 3 x 3 blocks, 144
  // bytes.
  const uint64_t blocks = uint64_t((width + block_width - 1) / block_width) *
                          uint64_t((height + block_height - 1) / block_height);
  if (p_data.size() - kAstcHeaderSize < blocks * kAstcBlockBytes)
    return Refuse<ImageHeader>("ASTC image is truncated");
  // Bits per pixel is 0 because a block takes 16 bytes whatever its dimensions, so the rate
  // depends on the block size. That size travels in the format: 6 x 5 gives 0x10605.
  return {.value = ImageHeader{.container = ImageContainer::Astc,
                               .width = int32_t(width),
                               .height = int32_t(height),
                               .format = AstcImageFormat(block_width, block_height),
                               .bits_per_pixel = 0},
          .error = {}};
}

// The blocks after the header, as they came.
ImageResult<DecodedImage> GetAstcPayload(std::span<const uint8_t> p_data) {
  ImageResult<ImageHeader> header = ReadAstcHeader(p_data);
  if (!header.Ok()) return Refuse<DecodedImage>(std::move(header.error));
  // Undoes AstcImageFormat: 0x10605 gives 6 here and 5 below. The mask removes the ASTC marker
  // bit, which the shift leaves just above the width.
  const uint32_t block_width = (header.value->format >> 8) & 0xFF;
  const uint32_t block_height = header.value->format & 0xFF;
  // This must stay the same sum as in ReadAstcHeader, whose truncation check is what keeps the
  // copy below inside the input.
  const uint64_t bytes = uint64_t((uint32_t(header.value->width) + block_width - 1) / block_width) *
                         uint64_t((uint32_t(header.value->height) + block_height - 1) / block_height) *
                         kAstcBlockBytes;
  DecodedImage payload{.pixels = {},
                       .width = header.value->width,
                       .height = header.value->height,
                       .format = header.value->format};
  payload.pixels.assign(p_data.begin() + std::ptrdiff_t(kAstcHeaderSize),
                        p_data.begin() + std::ptrdiff_t(kAstcHeaderSize + bytes));
  return {.value = std::move(payload), .error = {}};
}

ImageResult<ImageHeader> ReadImageHeader(std::span<const uint8_t> p_data) {
  switch (IdentifyImage(p_data)) {
    case ImageContainer::Raw:
      return ReadRawHeader(p_data);
    case ImageContainer::Png:
      return ReadPngHeader(p_data);
    case ImageContainer::Qoi:
    case ImageContainer::QoiBzip2:
      return ReadQoiHeader(p_data);
    case ImageContainer::Gif:
      return ReadGifHeader(p_data);
    case ImageContainer::Jpeg:
      return ReadJpegHeader(p_data);
    case ImageContainer::Dds:
      return ReadDdsHeader(p_data);
    case ImageContainer::Astc:
      return ReadAstcHeader(p_data);
    case ImageContainer::None:
      break;
  }
  // Reached when the first bytes match no known container.
  return Refuse<ImageHeader>("not an image");
}

ImageResult<DecodedImage> DecodeImage(std::span<const uint8_t> p_data, int p_halvings) {
  ImageResult<DecodedImage> result;
  switch (IdentifyImage(p_data)) {
    case ImageContainer::Raw: {
      ImageResult<ImageHeader> header = ReadRawHeader(p_data);
      if (!header.Ok()) return Refuse<DecodedImage>(std::move(header.error));
      // ReadRawHeader has checked that this many bytes follow the header. The division gives 2
      // bytes a pixel for B4G4R4A4 and 4 otherwise.
      const size_t bytes = size_t(header.value->width) * size_t(header.value->height) *
                           size_t(header.value->bits_per_pixel / 8);
      DecodedImage raw{.pixels = {},
                       .width = header.value->width,
                       .height = header.value->height,
                       .format = header.value->format};
      raw.pixels.assign(p_data.begin() + kRawHeaderSize,
                        p_data.begin() + std::ptrdiff_t(kRawHeaderSize + bytes));
      return {.value = std::move(raw), .error = {}};
    }
    case ImageContainer::Png:
      result = DecodePng(p_data);
      break;
    case ImageContainer::Qoi:
    case ImageContainer::QoiBzip2:
      result = DecodeQoiImage(p_data);
      break;
    case ImageContainer::Gif:
      // Bleeding gives transparent pixels beside opaque ones a matching colour, so filtering
      // blends no black into the edges.
      result = ReadGif(p_data, true);
      break;
    case ImageContainer::Jpeg:
      result = ReadJpeg(p_data);
      break;
    case ImageContainer::Dds:
      // Block-compressed data returns straight away, here and for ASTC, because HalveDecodedImage
      // would take its bytes for 32-bit pixels.
      return GetDdsPayload(p_data);
    case ImageContainer::Astc:
      return GetAstcPayload(p_data);
    case ImageContainer::None:
      return Refuse<DecodedImage>("not an image");
  }
  // A refused decode has no value to halve and passes on with its message.
  if (result.Ok()) HalveDecodedImage(*result.value, p_halvings);
  return result;
}

void HalvedImageSize(int32_t* r_width, int32_t* r_height, int p_halvings) {
  // The condition must match the one in HalveDecodedImage, or the predicted size would differ from
  // the decoded one. For 100 x 30 and 5 halvings the sizes run 50 x 15, 25 x 7, 12 x 3 and 6 x 1,
  // where the height ends the loop after four.
  for (int i = 0; i < p_halvings && *r_width >= 2 && *r_height >= 2; ++i) {
    *r_width /= 2;
    *r_height /= 2;
  }
}

void HalveDecodedImage(DecodedImage& r_image, int p_halvings) {
  for (int i = 0; i < p_halvings && r_image.width >= 2 && r_image.height >= 2; ++i) {
    // The caller must pass 32-bit pixels; the format field is not looked at here.
    auto* words = reinterpret_cast<uint32_t*>(r_image.pixels.data());
    // Filters in place, packing the smaller rows at the front of the buffer. The sides change only
    // afterwards, since the call needs the old ones, and the resize then cuts off the stale tail.
    HalveImage(r_image.width / 2, r_image.height / 2, words, r_image.width, r_image.height, words);
    r_image.width /= 2;
    r_image.height /= 2;
    r_image.pixels.resize(size_t(r_image.width) * size_t(r_image.height) * 4);
  }
}

// Destination pixel (j, i) is the per-byte floor of the mean of source pixels (sx, sy) to
// (sx + 1, sy + 1), with sx and sy stepped in 16.16 fixed point; the second column and row are
// clamped to the source. Rows are written in order, and each destination row only reads source
// rows at or after its own index, so the destination may be the source.
void HalveImage(int32_t p_width, int32_t p_height, uint32_t* p_destination, int32_t p_source_width,
                int32_t p_source_height, const uint32_t* p_source) {
  // Returns before the divisions below and leaves the destination untouched.
  if (p_width <= 0 || p_height <= 0) return;
  // Going from 5 columns to 2 gives a step of 2.5, so the samples start at columns 0 and 2, and
  // column 4 goes unread.
  const uint64_t step_x = (uint64_t(p_source_width) << 16) / uint64_t(p_width);
  const uint64_t step_y = (uint64_t(p_source_height) << 16) / uint64_t(p_height);
  for (int32_t i = 0; i < p_height; ++i) {
    const size_t sy = size_t((uint64_t(i) * step_y) >> 16);
    // At equal sizes, or with a single source row, the next row would lie past the end; the last
    // row is then used twice.
    const size_t sy1 = std::min(sy + 1, size_t(p_source_height - 1));
    for (int32_t j = 0; j < p_width; ++j) {
      const size_t sx = size_t((uint64_t(j) * step_x) >> 16);
      const size_t sx1 = std::min(sx + 1, size_t(p_source_width - 1));
      // All four pixels are loaded before the write below, which may overwrite one of them when
      // filtering in place.
      const uint32_t a = p_source[sy * size_t(p_source_width) + sx];
      const uint32_t b = p_source[sy * size_t(p_source_width) + sx1];
      const uint32_t c = p_source[sy1 * size_t(p_source_width) + sx];
      const uint32_t d = p_source[sy1 * size_t(p_source_width) + sx1];
      uint32_t out = 0;
      // Bytes are averaged separately so that no carry crosses channels; a sum is at most 1020.
      // Values 255, 255, 255 and 254 give 1019 / 4 = 254. Alpha is averaged like the colours and
      // does not weight them.
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum =
            ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        out |= (sum / 4) << shift;
      }
      p_destination[size_t(i) * size_t(p_width) + size_t(j)] = out;
    }
  }
}

}  // namespace graphics
