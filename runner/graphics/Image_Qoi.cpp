// The QOI-like images: "fioq" (a 12-byte header and an op stream) and "2zoq" (the same image
// inside a bzip2 stream).
//
// Ops, by their first byte b (channel arithmetic wraps modulo 256 per channel):
//   00iiiiii            the pixel becomes index[i]
//   010nnnnn            the pixel, n + 1 times in all
//   011nnnnn m          the pixel, (n << 8 | m) + 33 times in all
//   10rrggbb            r, g, b += 2-bit signed differences
//   110rrrrr ggggbbbb   r += 5-bit, g, b += 4-bit signed differences
//   1110.... 2 bytes    r, g, b, a += 5-bit signed differences (24 bits, big-endian)
//   1111rgba            one byte follows for each set flag and replaces that channel
// After an op with bit 7 set the pixel is stored at index[(r ^ g ^ b ^ a) & 63].
#include <bzlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

namespace {

constexpr uint32_t kMagicPlain = 0x716F6966;  // "fioq"
constexpr uint32_t kMagicBzip2 = 0x716F7A32;  // "2zoq"
constexpr size_t kHeaderSize = 12;
constexpr uint64_t kLongestRun = 8224;      // pixels one two-byte op can write
constexpr uint64_t kLongestOpPerPixel = 5;  // a full-colour op: 5 bytes for one pixel

uint32_t QoiLe32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int32_t Signed(uint32_t p_value, int p_bits) {
  const int32_t v = static_cast<int32_t>(p_value & ((1u << p_bits) - 1));
  return v >= (1 << (p_bits - 1)) ? v - (1 << p_bits) : v;
}

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  [[nodiscard]] uint32_t Word() const { return r | g << 8 | b << 16 | uint32_t{a} << 24; }
  [[nodiscard]] size_t Slot() const { return (r ^ g ^ b ^ a) & 63; }
};

uint8_t Add(uint8_t p_channel, int32_t p_delta) {
  return static_cast<uint8_t>(p_channel + p_delta);
}

// Header fields and the checks that need no decoding; empty error when accepted.
std::string CheckHeader(std::span<const uint8_t> p_data, uint32_t* out_magic, int32_t* out_width,
                        int32_t* out_height) {
  if (p_data.size() < kHeaderSize) return "QOI image is shorter than its 12-byte header";
  *out_magic = QoiLe32(p_data.data());
  if (*out_magic != kMagicPlain && *out_magic != kMagicBzip2) return "not a QOI image";
  *out_width = Le16(p_data.data() + 4);
  *out_height = Le16(p_data.data() + 6);
  return CheckImageSize(*out_width, *out_height);
}

// The bytes that follow an op's first byte p_op.
int OpTailBytes(uint8_t p_op) {
  const int operands = (p_op & 0xE0) == 0x60 || (p_op & 0xE0) == 0xC0 ? 1 : (p_op & 0xF0) == 0xE0 ? 2 : 0;
  return operands + ((p_op & 0xF0) == 0xF0 ? __builtin_popcount(p_op & 0x0F) : 0);
}

// The pixels an op writes; p_tail holds the bytes that follow its first byte.
uint64_t OpPixels(uint8_t p_op, const uint8_t* p_tail) {
  if ((p_op & 0xE0) == 0x40) return (p_op & 0x1Fu) + 1u;
  if ((p_op & 0xE0) == 0x60) return ((p_op & 0x1Fu) << 8 | p_tail[0]) + 33u;
  return 1;
}

// Walks the op stream without decoding it: empty when its ops write p_count pixels or more,
// else why not. Run before the pixels are allocated, so that a stream too short for the size
// its header claims costs no more than the walk.
std::string CheckOpPixels(std::span<const uint8_t> p_ops, uint64_t p_count) {
  const uint8_t* at = p_ops.data();
  const uint8_t* const end = at + p_ops.size();
  uint64_t pixels = 0;
  while (pixels < p_count) {
    if (at == end) return "QOI op stream holds fewer pixels than the image size";
    const uint8_t op = *at++;
    if (end - at < OpTailBytes(op)) return "QOI op stream ends inside an op";
    pixels += OpPixels(op, at);
    at += OpTailBytes(op);
  }
  return {};
}

// Decodes the op stream of a checked "fioq" image into p_out (width x height words).
std::string DecodeOps(std::span<const uint8_t> p_ops, uint32_t* p_out, uint64_t p_count) {
  std::array<uint32_t, 64> index{};
  Rgba pixel;
  const uint8_t* at = p_ops.data();
  const uint8_t* const end = at + p_ops.size();
  uint64_t written = 0;
  while (written < p_count) {
    if (at == end) return "QOI op stream ends before the image is complete";
    const uint8_t b = *at++;
    if (end - at < OpTailBytes(b)) return "QOI op stream ends inside an op";
    uint64_t copies = 1;
    if ((b & 0xC0) == 0x00) {
      const uint32_t word = index[b & 63];
      pixel = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
               static_cast<uint8_t>(word >> 24)};
    } else if ((b & 0xE0) == 0x40 || (b & 0xE0) == 0x60) {
      copies = OpPixels(b, at);
      at += OpTailBytes(b);
    } else {
      if ((b & 0xC0) == 0x80) {
        pixel.r = Add(pixel.r, Signed(b >> 4, 2));
        pixel.g = Add(pixel.g, Signed(b >> 2, 2));
        pixel.b = Add(pixel.b, Signed(b, 2));
      } else if ((b & 0xE0) == 0xC0) {
        const uint8_t b2 = *at++;
        pixel.r = Add(pixel.r, Signed(b, 5));
        pixel.g = Add(pixel.g, Signed(b2 >> 4, 4));
        pixel.b = Add(pixel.b, Signed(b2, 4));
      } else if ((b & 0xF0) == 0xE0) {
        const uint32_t v = uint32_t{b} << 16 | at[0] << 8 | at[1];
        at += 2;
        pixel.r = Add(pixel.r, Signed(v >> 15, 5));
        pixel.g = Add(pixel.g, Signed(v >> 10, 5));
        pixel.b = Add(pixel.b, Signed(v >> 5, 5));
        pixel.a = Add(pixel.a, Signed(v, 5));
      } else {
        if (b & 8) pixel.r = *at++;
        if (b & 4) pixel.g = *at++;
        if (b & 2) pixel.b = *at++;
        if (b & 1) pixel.a = *at++;
      }
      index[pixel.Slot()] = pixel.Word();
    }
    // A run past the last pixel is clipped: the image ends there.
    copies = std::min(copies, p_count - written);
    std::fill_n(p_out + written, copies, pixel.Word());
    written += copies;
  }
  return {};
}

// Unpacks a "2zoq" stream of exactly p_expected bytes. The buffer grows only as data arrives
// (so a small file claiming a huge size costs nothing until it delivers) and holds one byte
// more than expected, so that content longer than the header says is caught.
std::string Unpack(std::span<const uint8_t> p_packed, size_t p_expected, std::vector<uint8_t>* out_data) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK) return "bzip2 cannot start";
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(p_packed.data()));
  stream.avail_in = static_cast<unsigned>(p_packed.size());
  std::vector<uint8_t> data;
  int status = BZ_OK;
  while (status == BZ_OK && data.size() <= p_expected) {
    const size_t grown = std::min(p_expected + 1, std::max<size_t>(data.size() * 2, 65536));
    const size_t before = data.size();
    data.resize(grown);
    stream.next_out = reinterpret_cast<char*>(data.data() + before);
    stream.avail_out = static_cast<unsigned>(grown - before);
    status = BZ2_bzDecompress(&stream);
    data.resize(grown - stream.avail_out);
    if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) status = BZ_UNEXPECTED_EOF;
  }
  BZ2_bzDecompressEnd(&stream);
  if (data.size() > p_expected) return "bzip2 content is larger than the header says";
  if (status != BZ_STREAM_END)
    return status == BZ_UNEXPECTED_EOF ? "bzip2 stream is truncated" : "bzip2 stream is corrupt";
  if (data.size() != p_expected) return "bzip2 content is smaller than the header says";
  *out_data = std::move(data);
  return {};
}

// The sizes the data can hold, checked without unpacking or decoding: a plain image's op stream
// must write its pixels, a packed image's content size must lie between the shortest and the
// longest op stream of its pixels.
std::string CheckCapacity(std::span<const uint8_t> p_data, uint32_t p_magic, int32_t p_width,
                          int32_t p_height) {
  const uint64_t count = uint64_t(p_width) * uint64_t(p_height);
  const uint64_t shortest = (count + kLongestRun - 1) / kLongestRun;
  if (p_magic == kMagicBzip2) {
    const uint64_t expected = QoiLe32(p_data.data() + 8);
    if (expected < kHeaderSize + shortest || expected > kHeaderSize + kLongestOpPerPixel * count)
      return "bzip2 content size does not fit the image size";
    return {};
  }
  const std::span<const uint8_t> ops = p_data.subspan(kHeaderSize);
  if (ops.size() < shortest) return "QOI op stream is too short for the image size";
  return CheckOpPixels(ops, count);
}

}  // namespace

ImageResult<ImageHeader> ReadQoiHeader(std::span<const uint8_t> p_data) {
  uint32_t magic = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string error = CheckHeader(p_data, &magic, &width, &height);
  if (error.empty()) error = CheckCapacity(p_data, magic, width, height);
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  return {
      .value = ImageHeader{.container = magic == kMagicPlain ? ImageContainer::Qoi : ImageContainer::QoiBzip2,
                           .width = width,
                           .height = height},
      .error = {}};
}

ImageResult<DecodedImage> DecodeQoiImage(std::span<const uint8_t> p_data) {
  uint32_t magic = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string error = CheckHeader(p_data, &magic, &width, &height);
  if (error.empty()) error = CheckCapacity(p_data, magic, width, height);
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  const uint64_t count = uint64_t(width) * uint64_t(height);
  std::vector<uint8_t> unpacked;
  std::span<const uint8_t> image = p_data;
  if (magic == kMagicBzip2) {
    error = Unpack(p_data.subspan(kHeaderSize), static_cast<size_t>(QoiLe32(p_data.data() + 8)), &unpacked);
    if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
    image = unpacked;
    uint32_t inner_magic = 0;
    int32_t inner_width = 0;
    int32_t inner_height = 0;
    error = CheckHeader(image, &inner_magic, &inner_width, &inner_height);
    if (!error.empty()) return {.value = std::nullopt, .error = "inner image: " + error};
    if (inner_magic != kMagicPlain)
      return {.value = std::nullopt, .error = "inner image is not a plain QOI image"};
    if (inner_width != width || inner_height != height)
      return {.value = std::nullopt, .error = "inner image size differs from the outer header"};
    error = CheckCapacity(image, kMagicPlain, width, height);
    if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  }
  DecodedImage decoded{.pixels = {}, .width = width, .height = height, .format = kImageFormatRgba8};
  decoded.pixels.resize(count * 4);
  error = DecodeOps(image.subspan(kHeaderSize), reinterpret_cast<uint32_t*>(decoded.pixels.data()), count);
  if (!error.empty()) return {.value = std::nullopt, .error = std::move(error)};
  return {.value = std::move(decoded), .error = {}};
}

std::vector<uint8_t> EncodeQoiImage(const uint32_t* p_pixels, int32_t p_width, int32_t p_height,
                                    bool p_bzip2) {
  std::vector<uint8_t> out = {0x66,
                              0x69,
                              0x6F,
                              0x71,
                              static_cast<uint8_t>(p_width),
                              static_cast<uint8_t>(p_width >> 8),
                              static_cast<uint8_t>(p_height),
                              static_cast<uint8_t>(p_height >> 8),
                              0,
                              0,
                              0,
                              0};
  std::array<uint32_t, 64> index{};
  Rgba previous;
  const size_t count = size_t(p_width) * size_t(p_height);
  for (size_t i = 0; i < count;) {
    const uint32_t word = p_pixels[i];
    size_t run = 0;
    while (i + run < count && p_pixels[i + run] == previous.Word() && run < kLongestRun) ++run;
    if (run > 0) {
      if (run <= 32) {
        out.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
      } else {
        const size_t n = run - 33;
        out.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
        out.push_back(static_cast<uint8_t>(n));
      }
      i += run;
      continue;
    }
    const Rgba pixel{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                     static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    const size_t slot = pixel.Slot();
    if (index[slot] == word) {
      out.push_back(static_cast<uint8_t>(slot));
    } else {
      const int dr = static_cast<int8_t>(pixel.r - previous.r);
      const int dg = static_cast<int8_t>(pixel.g - previous.g);
      const int db = static_cast<int8_t>(pixel.b - previous.b);
      if (pixel.a == previous.a && dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
        out.push_back(static_cast<uint8_t>(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
      } else if (pixel.a == previous.a && dr >= -16 && dr <= 15 && dg >= -8 && dg <= 7 && db >= -8 &&
                 db <= 7) {
        out.push_back(static_cast<uint8_t>(0xC0 | (dr & 31)));
        out.push_back(static_cast<uint8_t>((dg & 15) << 4 | (db & 15)));
      } else {
        out.insert(out.end(), {0xFF, pixel.r, pixel.g, pixel.b, pixel.a});
      }
      index[slot] = word;
    }
    previous = pixel;
    ++i;
  }
  if (!p_bzip2) return out;
  std::vector<uint8_t> packed(out.size() + out.size() / 100 + 600);
  auto packed_size = static_cast<unsigned>(packed.size());
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &packed_size,
                               reinterpret_cast<char*>(out.data()), static_cast<unsigned>(out.size()), 9, 0,
                               0) != BZ_OK) {
    return {};
  }
  std::vector<uint8_t> wrapped(out.begin(), out.begin() + kHeaderSize);
  wrapped[0] = 0x32;  // "2zoq"
  wrapped[1] = 0x7A;
  const auto size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) wrapped[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  wrapped.insert(wrapped.end(), packed.begin(), packed.begin() + packed_size);
  return wrapped;
}

}  // namespace graphics
