// Textures made from image files: each container's page of known pixels is drawn with point
// sampling on llvmpipe and read back exactly; an unreadable header gives a texture that draws
// nothing; the pixels come back after the device is made again; the headless device decodes a
// page when its texels are first read.
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Image_Fixtures.h"
#include "tests/host/Log_Capture.h"

namespace {

using gal_test::Renderer;
using graphics::GPUTexture;
using graphics::TextureInfo;

using image_test::kTexels;
using image_test::kWhite;

// Draws the texture over 32 x 16 pixels (each texel a 8 x 8 block) and checks every block's
// centre against p_expected (4 x 2 words), within p_tolerance a channel.
void ExpectDrawn(Renderer& p_renderer, GPUTexture* p_texture, const std::vector<uint32_t>& p_expected,
                 const char* p_name, int p_tolerance = 0) {
  p_renderer.graphics->render_states.SetStagePreset(false);
  ASSERT_TRUE(p_renderer.graphics->BeginFrame());
  p_renderer.graphics->targets.Clear(0xFF202020, 1.0f, 0, graphics::kClearColour);
  const float corners[8] = {0, 0, 32, 0, 32, 16, 0, 16};
  const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
  p_renderer.graphics->AddTexturedQuad(p_texture, corners, 0, 0, 1, 1, white);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_PRED3(gal_test::Near, p_renderer.Pixel(x * 8 + 4, y * 8 + 4), p_expected[size_t(y * 4 + x)],
                   p_tolerance)
          << p_name << " " << x << "," << y;
  }
}

// A JPEG whose 8 x 8 blocks are the texels, scaled up 8 times so each block is one flat colour.
std::vector<uint8_t> BlockJpeg() {
  std::vector<uint8_t> rgb(32 * 16 * 3);
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 32; ++x)
      for (size_t c = 0; c < 3; ++c)
        rgb[(y * 32 + x) * 3 + c] = uint8_t(kTexels[(y / 8) * 4 + x / 8] >> (8 * c));
  return image_test::Jpeg(rgb, 32, 16, 3);
}

TEST(TextureImage, EveryContainerDrawsItsKnownPixels) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  std::vector<uint8_t> raw_bytes(kTexels.size() * 4);
  std::memcpy(raw_bytes.data(), kTexels.data(), raw_bytes.size());
  std::vector<uint8_t> indices;
  std::vector<GifColorType> palette;
  for (uint32_t texel : kTexels) {
    indices.push_back(uint8_t(palette.size()));
    palette.push_back({uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16)});
  }
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"png", image_test::Png(kTexels, 4, 2)},
      {"qoi", graphics::EncodeQoiImage(kTexels.data(), 4, 2, false)},
      {"qoi in bzip2", graphics::EncodeQoiImage(kTexels.data(), 4, 2, true)},
      {"gif", image_test::Gif(indices, 4, 2, palette, -1)},
      {"raw", image_test::Raw(raw_bytes, 4, 2, 0)},
  };
  for (const auto& c : cases) {
    TextureInfo info;
    GPUTexture* texture =
        r.graphics->textures.CreateTextureFromImageData(c.file.data(), c.file.size(), &info, true);
    ASSERT_NE(texture, nullptr) << c.name;
    EXPECT_EQ(info.width, 4) << c.name;
    EXPECT_EQ(info.height, 2) << c.name;
    EXPECT_EQ(info.bits_per_pixel, 32) << c.name;
    ExpectDrawn(r, texture, kTexels, c.name);
  }
  // The JPEG's 8 x 8 blocks are flat, so the lossy codec keeps them within a step of their
  // colour; it is drawn at its own size.
  const std::vector<uint8_t> jpeg = BlockJpeg();
  TextureInfo info;
  GPUTexture* texture =
      r.graphics->textures.CreateTextureFromImageData(jpeg.data(), jpeg.size(), &info, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.width, 32);
  ExpectDrawn(r, texture, kTexels, "jpeg", 2);
}

TEST(TextureImage, BlockCompressedDdsDrawsItsColour) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  // One BC3 block: alpha 255 everywhere, both colour endpoints pure red (5-6-5), all indices 0.
  std::vector<uint8_t> dds = image_test::Dds(image_test::kDxt5, 4, 4, 1, 0);
  const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  dds.insert(dds.end(), block, block + 16);
  TextureInfo info;
  GPUTexture* texture = r.graphics->textures.CreateTextureFromImageData(dds.data(), dds.size(), &info, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.format, graphics::kImageFormatBc3);
  EXPECT_EQ(info.bits_per_pixel, 16);
  ExpectDrawn(r, texture, std::vector<uint32_t>(8, 0xFF0000FF), "dds");
}

// A DDS file that carries its own mip levels gives them to the device: an 8 x 8 image of three
// levels (red, green, blue BC3 blocks) drawn 2 x 2 pixels large samples its last level.
TEST(TextureImage, ADdsFileUploadsItsOwnMipLevels) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  // One BC3 block of one colour (both 5-6-5 endpoints p_colour, all indices 0), alpha 255.
  auto block = [](uint16_t p_colour) {
    const auto low = uint8_t(p_colour), high = uint8_t(p_colour >> 8);
    return std::vector<uint8_t>{255, 255, 0, 0, 0, 0, 0, 0, low, high, low, high, 0, 0, 0, 0};
  };
  std::vector<uint8_t> dds = image_test::Dds(image_test::kDxt5, 8, 8, 3, 0);
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint8_t> red = block(0xF800);
    dds.insert(dds.end(), red.begin(), red.end());  // level 0: 2 x 2 blocks
  }
  for (const uint16_t colour : {uint16_t(0x07E0), uint16_t(0x001F)}) {  // levels 1 and 2: one block each
    const std::vector<uint8_t> one = block(colour);
    dds.insert(dds.end(), one.begin(), one.end());
  }
  TextureInfo info;
  GPUTexture* texture = r.graphics->textures.CreateTextureFromImageData(dds.data(), dds.size(), &info, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.mip_count, 3);
  r.graphics->render_states.SetStagePreset(false);
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF202020, 1.0f, 0, graphics::kClearColour);
  const float corners[8] = {0, 0, 2, 0, 2, 2, 0, 2};
  const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
  r.graphics->AddTexturedQuad(texture, corners, 0, 0, 1, 1, white);
  EXPECT_PRED3(gal_test::Near, r.Pixel(0, 0), 0xFFFF0000u, 8) << std::hex << r.Pixel(0, 0);
  EXPECT_PRED3(gal_test::Near, r.Pixel(1, 1), 0xFFFF0000u, 8) << std::hex << r.Pixel(1, 1);
  ASSERT_TRUE(texture->device);
  EXPECT_EQ(texture->device->desc.mip_levels, 3u);
}

TEST(TextureImage, UnreadableHeadersMakeNoDrawableTexture) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
  png.resize(20);
  TextureInfo info;
  GPUTexture* broken = r.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), &info, true);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(info.width, 1);
  EXPECT_EQ(info.format, 0u);
  r.graphics->textures.EnsureDeviceTexture(broken, false, 0);
  EXPECT_FALSE(broken->device);
  const uint8_t text[8] = {'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
  EXPECT_EQ(r.graphics->textures.CreateTextureFromImageData(text, sizeof(text), &info, true), nullptr);
}

// A page of kTexels whose header reads but whose pixels do not: the image data's stream is
// damaged where it starts (its chunks are whole, so the header and its size stand). Its info goes
// to *out_info.
GPUTexture* CutPage(Renderer& p_renderer, TextureInfo* out_info) {
  std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
  const auto data = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1) + 4;
  std::fill_n(data, 4, uint8_t{0xFF});
  return p_renderer.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), out_info, true);
}

// A page whose header reads but whose pixels do not is decoded once, not again at every use.
TEST(TextureImage, APageThatFailsToDecodeIsNotDecodedAgain) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  TextureInfo info;
  GPUTexture* broken = CutPage(r, &info);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(info.width, 4) << "the header is whole";
  host::testing_support::LogCapture log;
  for (int use = 0; use < 3; ++use) r.graphics->textures.EnsureDeviceTexture(broken, false, 0);
  EXPECT_FALSE(broken->device);
  EXPECT_EQ(log.CountOf("Texture image cannot be decoded"), 1u) << log.Captured();
}

// The texels of a page read back, as colour words (red lowest).
std::vector<uint32_t> ReadPage(Renderer& p_renderer, GPUTexture* p_texture, int32_t p_width,
                               int32_t p_height) {
  const std::vector<uint8_t> bytes = p_renderer.graphics->ReadTextureRect(p_texture, 0, 0, p_width, p_height);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// The headless device decodes a page only when its texels are first read: whatever the global
// scale and the mip mode, the page reads back as on the GL device, with the same levels.
TEST(TextureImage, APageReadsBackTheSameOnBothDevices) {
  const std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
  const struct {
    const char* name;
    int32_t global_scale;
    int mip_mode;
  } cases[] = {{"plain", 1, 0}, {"halved", 2, 0}, {"mip chain", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> read[2];
    uint32_t levels[2] = {};
    uint32_t flags[2] = {};
    int device = 0;
    for (const char* backend : {"sdl", "null"}) {
      Renderer r(backend);
      ASSERT_TRUE(r.Ready()) << backend;
      r.graphics->textures.SetGlobalScale(c.global_scale);
      TextureInfo info;
      GPUTexture* page = r.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), &info, true);
      ASSERT_NE(page, nullptr) << backend;
      r.graphics->textures.EnsureDeviceTexture(page, false, c.mip_mode);
      ASSERT_TRUE(page->device) << backend;
      levels[device] = page->device->texture->Desc().mip_levels;
      flags[device] = page->device->flags;
      read[device++] = ReadPage(r, page, 4 / c.global_scale, 2 / c.global_scale);
    }
    graphics::DecodedImage expected{
        .pixels = std::vector<uint8_t>(kTexels.size() * 4), .width = 4, .height = 2};
    std::memcpy(expected.pixels.data(), kTexels.data(), expected.pixels.size());
    graphics::HalveDecodedImage(expected, c.global_scale / 2);
    std::vector<uint32_t> words(expected.pixels.size() / 4);
    std::memcpy(words.data(), expected.pixels.data(), expected.pixels.size());
    EXPECT_EQ(read[0], words);
    EXPECT_EQ(read[1], read[0]);
    EXPECT_EQ(levels[1], levels[0]);
    EXPECT_EQ(levels[0], c.mip_mode == 1 ? 3u : 1u);
    EXPECT_EQ(flags[1], flags[0]);
  }
}

// On the headless device a page that does not decode has its device objects, and draws (of
// nothing) without a word; the first read reports it once and finds zero texels.
TEST(TextureImage, AHeadlessPageThatFailsToDecodeIsReportedAtItsFirstRead) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  TextureInfo info;
  GPUTexture* broken = CutPage(r, &info);
  ASSERT_NE(broken, nullptr);
  host::testing_support::LogCapture log;
  ASSERT_TRUE(r.graphics->BeginFrame());
  const float corners[8] = {0, 0, 32, 0, 32, 16, 0, 16};
  const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
  r.graphics->AddTexturedQuad(broken, corners, 0, 0, 1, 1, white);
  (void)r.Frame();
  ASSERT_TRUE(broken->device);
  EXPECT_EQ(log.CountOf("Texture image cannot be decoded"), 0u) << log.Captured();
  for (int read = 0; read < 2; ++read)
    EXPECT_EQ(ReadPage(r, broken, 4, 2), std::vector<uint32_t>(8, 0u)) << read;
  EXPECT_EQ(log.CountOf("Texture image cannot be decoded"), 1u) << log.Captured();
}

TEST(TextureImage, GlobalScaleHalvesScalableImagesOnly) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  r.graphics->textures.SetGlobalScale(2);
  const std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
  TextureInfo info;
  GPUTexture* scaled = r.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), &info, true);
  GPUTexture* kept = r.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), &info, false);
  ExpectDrawn(r, kept, kTexels, "not scalable");
  r.graphics->textures.EnsureDeviceTexture(scaled, false, 0);
  ASSERT_TRUE(scaled->device);
  EXPECT_EQ(scaled->device->desc.width, 2u);
  EXPECT_EQ(scaled->device->desc.height, 1u);
}

}  // namespace
