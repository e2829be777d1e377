// Textures made from image files: each container's page of known pixels is drawn with point
// sampling on llvmpipe and read back exactly; an unreadable header gives a texture that draws
// nothing; the pixels come back after the device is made again.
#include <gtest/gtest.h>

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
      EXPECT_PRED3(gal_test::Near, p_renderer.Pixel(x * 8 + 4, y * 8 + 4), p_expected[size_t(y * 4 + x)], p_tolerance)
          << p_name << " " << x << "," << y;
  }
}

// A JPEG whose 8 x 8 blocks are the texels, scaled up 8 times so each block is one flat colour.
std::vector<uint8_t> BlockJpeg() {
  std::vector<uint8_t> rgb(32 * 16 * 3);
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 32; ++x)
      for (size_t c = 0; c < 3; ++c) rgb[(y * 32 + x) * 3 + c] = uint8_t(kTexels[(y / 8) * 4 + x / 8] >> (8 * c));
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
    GPUTexture* texture = r.graphics->textures.CreateTextureFromImageData(c.file.data(), c.file.size(), &info, true);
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
  GPUTexture* texture = r.graphics->textures.CreateTextureFromImageData(jpeg.data(), jpeg.size(), &info, true);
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

// A page whose header reads but whose pixels do not is decoded once, not again at every use.
TEST(TextureImage, APageThatFailsToDecodeIsNotDecodedAgain) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  std::vector<uint8_t> png = image_test::Png(kTexels, 4, 2);
  png.resize(png.size() - 16);  // the image data and the end are cut
  TextureInfo info;
  GPUTexture* broken = r.graphics->textures.CreateTextureFromImageData(png.data(), png.size(), &info, true);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(info.width, 4) << "the header is whole";
  host::testing_support::LogCapture log;
  for (int use = 0; use < 3; ++use) r.graphics->textures.EnsureDeviceTexture(broken, false, 0);
  EXPECT_FALSE(broken->device);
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
