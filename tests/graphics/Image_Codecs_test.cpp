// The image codecs: the op stream of the QOI-like images, each container's decode of known
// pixels, halving, and a table of malformed files per container that must be refused.
#include "runner/graphics/Image_Codecs.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "tests/graphics/Image_Fixtures.h"
#include "tests/support/Temp_Folder.h"

namespace {

using graphics::DecodedImage;
using graphics::DecodeImage;
using graphics::ImageContainer;
using image_test::Words;

std::vector<uint8_t> Qoi(uint16_t p_width, uint16_t p_height, std::vector<uint8_t> p_ops) {
  std::vector<uint8_t> out = {
      'f', 'i', 'o', 'q', uint8_t(p_width), uint8_t(p_width >> 8), uint8_t(p_height), uint8_t(p_height >> 8),
      0,   0,   0,   0};
  out.insert(out.end(), p_ops.begin(), p_ops.end());
  return out;
}

std::vector<uint8_t> Bzip2Wrap(const std::vector<uint8_t>& p_content, uint16_t p_width, uint16_t p_height,
                               uint32_t p_declared) {
  std::vector<uint8_t> packed(p_content.size() + p_content.size() / 100 + 600);
  auto size = unsigned(packed.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(p_content.data())),
                                     unsigned(p_content.size()), 9, 0, 0),
            BZ_OK);
  std::vector<uint8_t> out = Qoi(p_width, p_height, {});
  out[0] = '2';
  out[1] = 'z';
  for (int i = 0; i < 4; ++i) out[8 + size_t(i)] = uint8_t(p_declared >> (8 * i));
  out.insert(out.end(), packed.begin(), packed.begin() + size);
  return out;
}

TEST(QoiImage, OpStreamDecodesToKnownPixels) {
  const struct {
    const char* name;
    uint16_t width;
    std::vector<uint8_t> ops;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"colour op then short run", 3, {0xFE, 0x10, 0x20, 0x30, 0x41}, {0xFF302010, 0xFF302010, 0xFF302010}},
      {"all four channels", 2, {0xFF, 0x10, 0x20, 0x30, 0x40, 0x40}, {0x40302010, 0x40302010}},
      {"index right after the start is zero", 1, {0x00}, {0x00000000}},
      {"diff op stores at index 63", 2, {0x80, 0x3F}, {0xFF000000, 0xFF000000}},
      {"diff op then index 0", 2, {0x80, 0x00}, {0xFF000000, 0x00000000}},
      {"2-bit red -2 wraps", 1, {0xA0}, {0xFF0000FE}},
      {"two-byte diff", 1, {0xDF, 0x0F}, {0xFFFF00FF}},
      {"three-byte diff", 1, {0xE7, 0x80, 0x1F}, {0xFE00000F}},
      {"long run of 33", 33, {0x60, 0x00}, std::vector<uint32_t>(33, 0xFF000000)},
      {"run past the last pixel is clipped", 2, {0x5F}, {0xFF000000, 0xFF000000}},
  };
  for (const auto& c : cases) {
    auto result = graphics::DecodeQoiImage(Qoi(c.width, 1, c.ops));
    ASSERT_TRUE(result.Ok()) << c.name << ": " << result.error;
    EXPECT_EQ(Words(*result.value), c.expected) << c.name;
  }
}

TEST(QoiImage, EncodedPatternsComeBackExactlyPlainAndBzip2) {
  std::vector<uint32_t> pixels = image_test::Pattern(37, 23);
  for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0x80FF00FF;  // alpha changes and index hits
  for (size_t i = 100; i < 300; ++i) pixels[i] = 0x12345678;             // a long run
  for (bool bzip2 : {false, true}) {
    const std::vector<uint8_t> file = graphics::EncodeQoiImage(pixels.data(), 37, 23, bzip2);
    EXPECT_EQ(graphics::IdentifyImage(file), bzip2 ? ImageContainer::QoiBzip2 : ImageContainer::Qoi);
    auto result = DecodeImage(file);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.value->width, 37);
    EXPECT_EQ(Words(*result.value), pixels);
  }
}

TEST(ImageDecode, EveryContainerGivesItsKnownPixels) {
  const std::vector<uint32_t> pattern = image_test::Pattern(5, 3);
  auto png = DecodeImage(image_test::Png(pattern, 5, 3));
  ASSERT_TRUE(png.Ok()) << png.error;
  EXPECT_EQ(Words(*png.value), pattern);

  auto grey = DecodeImage(image_test::GreyPng({0, 128, 255, 7}, 2, 2));
  ASSERT_TRUE(grey.Ok()) << grey.error;
  EXPECT_EQ(Words(*grey.value), (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF070707}));

  std::vector<uint8_t> raw_bytes(pattern.size() * 4);
  std::memcpy(raw_bytes.data(), pattern.data(), raw_bytes.size());
  auto raw = DecodeImage(image_test::Raw(raw_bytes, 5, 3, 0));
  ASSERT_TRUE(raw.Ok()) << raw.error;
  EXPECT_EQ(Words(*raw.value), pattern);
  auto header_4444 = graphics::ReadImageHeader(image_test::Raw({1, 2, 3, 4}, 2, 1, 1));
  ASSERT_TRUE(header_4444.Ok()) << header_4444.error;
  EXPECT_EQ(header_4444.value->format, graphics::kImageFormatB4G4R4A4);
  EXPECT_EQ(header_4444.value->bits_per_pixel, 16);

  // A 2 x 2 GIF, one pixel transparent: with bleeding it takes the red of its neighbours.
  const std::vector<uint8_t> gif = image_test::Gif({0, 1, 1, 1}, 2, 2, {{0, 0, 0}, {255, 0, 0}}, 0);
  auto bled = graphics::ReadGif(gif, true);
  ASSERT_TRUE(bled.Ok()) << bled.error;
  EXPECT_EQ(Words(*bled.value), (std::vector<uint32_t>{0x000000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}));
  EXPECT_EQ(Words(*graphics::ReadGif(gif, false).value)[0], 0x00000000u);

  auto jpeg = DecodeImage(image_test::Jpeg(std::vector<uint8_t>(64, 90), 8, 8, 1));
  ASSERT_TRUE(jpeg.Ok()) << jpeg.error;
  for (uint32_t word : Words(*jpeg.value)) EXPECT_EQ(word, 0xFF5A5A5Au);
  auto jpeg_colour = DecodeImage(image_test::Jpeg(std::vector<uint8_t>(16 * 8 * 3, 200), 16, 8, 3));
  ASSERT_TRUE(jpeg_colour.Ok()) << jpeg_colour.error;
  EXPECT_EQ(jpeg_colour.value->width, 16);
  EXPECT_NEAR(double(Words(*jpeg_colour.value)[0] & 0xFF), 200.0, 2.0);
  EXPECT_EQ(Words(*jpeg_colour.value)[0] >> 24, 0xFFu);

  auto dds = graphics::ReadImageHeader(image_test::Dds(image_test::kDxt5, 8, 8, 2, 64 + 16));
  ASSERT_TRUE(dds.Ok()) << dds.error;
  EXPECT_EQ(dds.value->format, graphics::kImageFormatBc3);
  EXPECT_EQ(dds.value->mip_count, 2);
  auto payload = DecodeImage(image_test::Dds(image_test::kDx10, 4, 4, 1, 16));
  ASSERT_TRUE(payload.Ok()) << payload.error;
  EXPECT_EQ(payload.value->format, graphics::kImageFormatBc7);
  EXPECT_EQ(payload.value->pixels.size(), 16u);
}

TEST(ImageDecode, HalvingAveragesAndStopsAtOnePixel) {
  const std::vector<uint32_t> quad = {0x04000000, 0x08000004, 0x0C000008, 0x1000000C};
  auto halved = DecodeImage(image_test::Png(quad, 2, 2), 2);
  ASSERT_TRUE(halved.Ok());
  EXPECT_EQ(halved.value->width, 1);
  EXPECT_EQ(Words(*halved.value), (std::vector<uint32_t>{0x0A000006}));
  auto single = DecodeImage(image_test::Png({0xFF112233}, 1, 1), 2);
  ASSERT_TRUE(single.Ok());
  EXPECT_EQ(Words(*single.value), (std::vector<uint32_t>{0xFF112233}));
}

std::vector<uint8_t> Cut(std::vector<uint8_t> p_data, size_t p_keep) {
  p_data.resize(std::min(p_keep, p_data.size()));
  return p_data;
}

std::vector<uint8_t> WithU32(std::vector<uint8_t> p_data, size_t p_at, uint32_t p_value,
                             bool p_big_endian = false) {
  for (int i = 0; i < 4; ++i)
    p_data[p_at + size_t(i)] = uint8_t(p_value >> (p_big_endian ? 24 - 8 * i : 8 * i));
  return p_data;
}

std::vector<uint8_t> WithU16(std::vector<uint8_t> p_data, size_t p_at, uint16_t p_value) {
  p_data[p_at] = uint8_t(p_value);
  p_data[p_at + 1] = uint8_t(p_value >> 8);
  return p_data;
}

// A PNG header whose size fields are rewritten (the header CRC then no longer matches, which
// libpng also refuses: either way the file must not decode).
std::vector<uint8_t> PngSized(uint32_t p_width, uint32_t p_height) {
  std::vector<uint8_t> png = image_test::Png(image_test::Pattern(4, 4), 4, 4);
  png = WithU32(png, 16, p_width, true);
  png = WithU32(png, 20, p_height, true);
  uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
  return WithU32(png, 29, crc, true);
}

TEST(ImageDecode, MalformedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> png = image_test::Png(image_test::Pattern(16, 16), 16, 16);
  const std::vector<uint8_t> qoi =
      graphics::EncodeQoiImage(image_test::Pattern(16, 16).data(), 16, 16, false);
  const std::vector<uint8_t> qoi_bzip2 =
      graphics::EncodeQoiImage(image_test::Pattern(16, 16).data(), 16, 16, true);
  const std::vector<uint8_t> gif =
      image_test::Gif(std::vector<uint8_t>(64, 1), 8, 8, {{0, 0, 0}, {9, 9, 9}}, -1);
  const std::vector<uint8_t> jpeg = image_test::Jpeg(std::vector<uint8_t>(256, 50), 16, 16, 1);
  // Zeros that unpack to 4 MB, under a header that expects a small image.
  const std::vector<uint8_t> bomb = Bzip2Wrap(std::vector<uint8_t>(4 << 20, 0), 4, 4, 64);
  const struct {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"png truncated", Cut(png, png.size() / 2)},
      {"png width 0", PngSized(0, 4)},
      {"png 65536 x 65536", PngSized(65536, 65536)},
      {"png claims more than its data can hold", PngSized(16000, 16000)},
      {"png signature only", Cut(png, 8)},
      {"qoi header only", Cut(qoi, 11)},
      {"qoi truncated op stream", Cut(qoi, qoi.size() - 8)},
      {"qoi width 0", WithU16(qoi, 4, 0)},
      {"qoi 65535 x 65535", WithU16(WithU16(qoi, 4, 65535), 6, 65535)},
      {"qoi op cut inside a colour op", Qoi(2, 1, {0xFF, 0x10})},
      {"qoi runs shorter than the image", Qoi(4, 4, {0x41, 0x41})},
      {"bzip2 bomb", bomb},
      {"bzip2 size larger than the image allows", WithU32(qoi_bzip2, 8, 0x7FFFFFFF)},
      {"bzip2 truncated", Cut(qoi_bzip2, qoi_bzip2.size() - 10)},
      {"bzip2 corrupt", WithU32(qoi_bzip2, 20, 0xDEADBEEF)},
      {"bzip2 inner size differs", Bzip2Wrap(Qoi(2, 1, {0x41}), 1, 1, 13)},
      {"gif truncated", Cut(gif, gif.size() - 6)},
      {"gif width 0", WithU16(gif, 6, 0)},
      {"gif 65535 x 65535", WithU16(WithU16(gif, 6, 65535), 8, 65535)},
      {"gif header only", Cut(gif, 13)},
      {"jpeg truncated", Cut(jpeg, jpeg.size() / 2)},
      {"jpeg header cut", Cut(jpeg, 40)},
      {"jpeg magic only", {0xFF, 0xD8, 0xFF, 0xE0}},
      {"raw truncated", image_test::Raw({1, 2, 3}, 1, 1, 0)},
      {"raw 65536 x 65536", image_test::Raw({}, 65536, 65536, 0)},
      {"raw width 0", image_test::Raw({}, 0, 4, 0)},
      {"dds dxt1", image_test::Dds(image_test::kDxt1, 4, 4, 1, 8)},
      {"dds dx10 not bc7", image_test::Dds(image_test::kDx10, 4, 4, 1, 64, 28)},
      {"dds payload truncated", image_test::Dds(image_test::kDxt5, 8, 8, 2, 64)},
      {"dds header truncated", Cut(image_test::Dds(image_test::kDxt5, 4, 4, 1, 16), 100)},
      {"dds 65536 x 65536", image_test::Dds(image_test::kDxt5, 65536, 65536, 1, 16)},
      {"unknown container", {'a', 'b', 'c', 'd', 0, 0}},
  };
  for (const auto& c : cases) {
    auto result = DecodeImage(c.data);
    EXPECT_FALSE(result.Ok()) << c.name;
    EXPECT_FALSE(result.error.empty()) << c.name;
  }
  // Headers that lie about their size are refused before any pixel is allocated.
  for (const auto& data : {PngSized(65536, 65536), WithU16(WithU16(qoi, 4, 65535), 6, 65535),
                           WithU16(WithU16(gif, 6, 65535), 8, 65535), image_test::Raw({}, 65536, 65536, 0)}) {
    EXPECT_FALSE(graphics::ReadImageHeader(data).Ok());
  }
}

// A PNG of the given header fields and IDAT bytes (chunk CRCs right).
std::vector<uint8_t> PngOfChunks(uint32_t p_width, uint32_t p_height, uint8_t p_depth, uint8_t p_colour,
                                 const std::vector<uint8_t>& p_idat) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* p_tag, const std::vector<uint8_t>& p_body) {
    std::vector<uint8_t> tagged(p_tag, p_tag + 4);
    tagged.insert(tagged.end(), p_body.begin(), p_body.end());
    const uint32_t length = uint32_t(p_body.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(length >> (24 - 8 * i)));
    out.insert(out.end(), tagged.begin(), tagged.end());
    const uint32_t crc = uint32_t(crc32(0, tagged.data(), uInt(tagged.size())));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(crc >> (24 - 8 * i)));
  };
  std::vector<uint8_t> header(13, 0);
  header = WithU32(header, 0, p_width, true);
  header = WithU32(header, 4, p_height, true);
  header[8] = p_depth;
  header[9] = p_colour;
  chunk("IHDR", header);
  chunk("IDAT", p_idat);
  chunk("IEND", {});
  return out;
}

// The frame of a GIF made by giflib moved to a screen and frame size of p_side x p_side.
std::vector<uint8_t> GifClaiming(uint16_t p_side) {
  std::vector<uint8_t> gif = image_test::Gif({1, 0, 0, 1}, 2, 2, {{0, 0, 0}, {255, 0, 0}}, -1);
  gif = WithU16(WithU16(gif, 6, p_side), 8, p_side);
  const size_t descriptor = size_t(std::find(gif.begin() + 13, gif.end(), 0x2C) - gif.begin());
  return WithU16(WithU16(gif, descriptor + 5, p_side), descriptor + 7, p_side);
}

// A GIF of a 2 x 2 image whose logical screen (the canvas it is decoded onto) is rewritten to
// p_side x p_side: the image itself is whole.
std::vector<uint8_t> CanvasClaiming(uint16_t p_side) {
  const std::vector<uint8_t> gif = image_test::Gif({1, 0, 0, 1}, 2, 2, {{0, 0, 0}, {255, 0, 0}}, -1);
  return WithU16(WithU16(gif, 6, p_side), 8, p_side);
}

// A JPEG made by libjpeg whose frame header is rewritten to p_width x p_height: its scan still
// holds the 16 x 16 image.
std::vector<uint8_t> JpegClaiming(uint16_t p_width, uint16_t p_height) {
  std::vector<uint8_t> jpeg = image_test::Jpeg(std::vector<uint8_t>(256, 120), 16, 16, 1);
  for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF || jpeg[at + 1] != 0xC0) continue;
    jpeg[at + 5] = uint8_t(p_height >> 8), jpeg[at + 6] = uint8_t(p_height);
    jpeg[at + 7] = uint8_t(p_width >> 8), jpeg[at + 8] = uint8_t(p_width);
    break;
  }
  return jpeg;
}

// libjpeg pads a scan that ends early with grey and only warns: the image is refused instead.
TEST(ImageDecode, JpegWhoseScanHoldsLessThanItsHeaderClaimsIsRefused) {
  const std::vector<uint8_t> jpeg = JpegClaiming(64, 64);
  auto header = graphics::ReadImageHeader(jpeg);
  ASSERT_TRUE(header.Ok()) << header.error;
  EXPECT_EQ(header.value->width, 64);
  auto decoded = DecodeImage(jpeg);
  EXPECT_FALSE(decoded.Ok());
  EXPECT_NE(decoded.error.find("corrupt"), std::string::npos) << decoded.error;
  EXPECT_TRUE(DecodeImage(JpegClaiming(16, 16)).Ok());
}

// Small files whose header claims 16384 x 16384 (a GIF's canvas with a 2 x 2 image on it among
// them): each is refused for its size before a pixel is allocated (the reason says so; a refusal
// after decoding would give another reason), and its header is refused already, so that nothing
// made from the header alone (a texture) takes that size.
TEST(ImageDecode, SizesTheDataCannotHoldAreRefusedBeforeDecoding) {
  // 33 KB of IDAT: enough for a 1-bit image of that size, not for 8-bit RGBA.
  const std::vector<uint8_t> png = PngOfChunks(16384, 16384, 8, 6, std::vector<uint8_t>(33 << 10, 0x55));
  // As many one-pixel ops as the shortest stream of runs would need.
  const std::vector<uint8_t> qoi_ops((16384u * 16384u + 8223) / 8224, 0x00);
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    const char* reason;
  } cases[] = {
      {"png", png, "PNG image data is too short for the image size"},
      {"qoi", Qoi(16384, 16384, qoi_ops), "QOI op stream holds fewer pixels than the image size"},
      {"qoi in bzip2", Bzip2Wrap(Qoi(16384, 16384, qoi_ops), 16384, 16384, uint32_t(12 + qoi_ops.size())),
       "QOI op stream holds fewer pixels than the image size"},
      {"gif", GifClaiming(16384), "GIF image data is too short for the image size"},
      {"gif canvas", CanvasClaiming(16384), "GIF image data is too short for the image size"},
      {"jpeg", JpegClaiming(16384, 16384), "JPEG data is too short for the image size"},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeImage(c.data);
    EXPECT_FALSE(decoded.Ok()) << c.name;
    EXPECT_EQ(decoded.error, c.reason) << c.name;
    // What the data holds is known from the header alone except for a JPEG's scan and a packed
    // QOI's op stream, which only decoding (and unpacking) finds.
    const bool header_tells =
        std::string_view(c.name) != "jpeg" && std::string_view(c.name) != "qoi in bzip2";
    const auto header = graphics::ReadImageHeader(c.data);
    EXPECT_EQ(header.Ok(), !header_tells) << c.name;
    if (header_tells) {
      EXPECT_EQ(header.error, c.reason) << c.name;
    }
  }
}

// The limits are the formats' own: images compressed as far as their encoders go still decode.
TEST(ImageDecode, TheMostCompressedImagesStillDecode) {
  const std::vector<uint32_t> zeros(2048 * 2048, 0);
  const std::vector<uint8_t> flat_grey(1024 * 1024, 77);
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    int32_t side;
  } cases[] = {
      {"png of zeros", image_test::Png(zeros, 2048, 2048), 2048},
      {"qoi of one colour in bzip2", graphics::EncodeQoiImage(zeros.data(), 2048, 2048, true), 2048},
      {"gif of one colour",
       image_test::Gif(std::vector<uint8_t>(1024 * 1024, 1), 1024, 1024, {{0, 0, 0}, {9, 9, 9}}, -1), 1024},
      {"flat jpeg", image_test::Jpeg(flat_grey, 1024, 1024, 1), 1024},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeImage(c.data);
    ASSERT_TRUE(decoded.Ok()) << c.name << ": " << decoded.error;
    EXPECT_EQ(decoded.value->width, c.side) << c.name;
  }
}

TEST(PngFile, WrittenFileReadsBack) {
  const testing_support::TempFolder folder;
  const std::vector<uint32_t> pixels = image_test::Pattern(7, 5);
  std::string error;
  for (const graphics::PngPacking packing : {graphics::PngPacking::kSmall, graphics::PngPacking::kFast}) {
    const std::string path = folder.Path(packing == graphics::PngPacking::kFast ? "fast.png" : "small.png");
    ASSERT_TRUE(graphics::WritePngFile(path.c_str(), pixels.data(), 7, 5, &error, packing)) << error;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    auto decoded = graphics::DecodePng(bytes);
    ASSERT_TRUE(decoded.Ok()) << decoded.error;
    EXPECT_EQ(Words(*decoded.value), pixels) << path;
  }
  EXPECT_FALSE(graphics::WritePngFile("/nonexistent-folder/x.png", pixels.data(), 7, 5, &error));
  EXPECT_FALSE(error.empty());
}

// An opaque picture's file holds its colours and no alpha: every pixel reads back with the same
// red, green and blue and an alpha of 255, whatever its fourth byte was; bytes that do not fill
// the picture are refused.
TEST(PngFile, AnOpaquePictureReadsBackWithFullAlpha) {
  const testing_support::TempFolder folder;
  std::vector<uint32_t> pixels = image_test::Pattern(61, 37);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t(i * 7 % 256) << 24;
  std::vector<uint8_t> bytes(pixels.size() * 4);
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  const std::string path = folder.Path("opaque.png");
  std::string error;
  ASSERT_TRUE(graphics::WriteOpaquePngFile(path.c_str(), bytes, 61, 37, &error)) << error;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> read(65536);
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  const auto header = graphics::ReadPngHeader(read);
  ASSERT_TRUE(header.Ok()) << header.error;
  constexpr size_t kColourTypeAt = 25;  // the IHDR chunk's colour type byte
  EXPECT_EQ(read[kColourTypeAt], PNG_COLOR_TYPE_RGB);
  const auto decoded = graphics::DecodePng(read);
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  std::vector<uint32_t> opaque = pixels;
  for (uint32_t& pixel : opaque) pixel |= 0xFF000000u;
  EXPECT_EQ(Words(*decoded.value), opaque);
  bytes.pop_back();
  EXPECT_FALSE(graphics::WriteOpaquePngFile(folder.Path("short.png").c_str(), bytes, 61, 37, &error));
  EXPECT_FALSE(graphics::WriteOpaquePngFile(folder.Path("none.png").c_str(), {}, 0, 0, &error));
}

// Each packing's rows come back exactly: the fast one's row filter over rows that change from one
// to the next, over a first row with none above it, and over alpha of every value.
TEST(PngFile, EachPackingGivesEveryPixelBack) {
  std::vector<uint32_t> noise(257 * 93);
  uint32_t state = 12345;
  for (uint32_t& pixel : noise) {
    state = state * 1664525u + 1013904223u;
    pixel = state;
  }
  const struct {
    const char* name;
    std::vector<uint32_t> pixels;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"gradient", image_test::Pattern(200, 120), 200, 120},
      {"noise with alpha", noise, 257, 93},
      {"one colour", std::vector<uint32_t>(64 * 48, 0x80336699u), 64, 48},
      {"one row", image_test::Pattern(31, 1), 31, 1},
      {"one column", image_test::Pattern(1, 29), 1, 29},
  };
  for (const auto& c : cases) {
    for (const graphics::PngPacking packing : {graphics::PngPacking::kSmall, graphics::PngPacking::kFast}) {
      const auto encoded = graphics::EncodePng(c.pixels.data(), c.width, c.height, packing);
      ASSERT_TRUE(encoded.Ok()) << c.name << ": " << encoded.error;
      const auto decoded = graphics::DecodePng(*encoded.value);
      ASSERT_TRUE(decoded.Ok()) << c.name << ": " << decoded.error;
      EXPECT_EQ(decoded.value->width, c.width) << c.name;
      EXPECT_EQ(decoded.value->height, c.height) << c.name;
      EXPECT_EQ(Words(*decoded.value), c.pixels)
          << c.name << (packing == graphics::PngPacking::kFast ? " fast" : " small");
    }
  }
}

}  // namespace
