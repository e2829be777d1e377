// GPU textures: drawing with them, copying pixels in, mip chains, textures made on demand, and
// reading and writing rectangles and depth.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using graphics::GPUTexture;
using graphics::TextureInfo;

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A texture whose texel (x, y) holds x | y << 8 | p_tag << 16, opaque.
GPUTexture* PatternTexture(graphics::Graphics& p_graphics, int32_t p_width, int32_t p_height,
                           uint32_t p_tag = 0) {
  std::vector<uint32_t> pixels(static_cast<size_t>(p_width * p_height));
  for (int32_t y = 0; y < p_height; ++y) {
    // Texel (3, 2) with tag 7 is 0xFF070203. Coordinates must stay below 256, or x would spill
    // into the byte of y and y into that of the tag.
    for (int32_t x = 0; x < p_width; ++x) pixels[y * p_width + x] = x | y << 8 | p_tag << 16 | 0xFF000000u;
  }
  TextureInfo info;
  return p_graphics.textures.CreateTextureFromPixels(pixels.data(), pixels.size() * 4, p_width, p_height,
                                                     &info, graphics::kFormatRgba8);
}

TEST(Texture, TexturedQuadsSampleTopRowFirstAndTakeTheVertexColour) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  // Two rows of four texels, the top row first. Index 5 is therefore column 1 of the lower row.
  const uint32_t texels[8] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, kWhite,
                              0xFF000000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
  TextureInfo info;
  GPUTexture* texture = r.graphics->textures.CreateTextureFromPixels(texels, sizeof(texels), 4, 2, &info, 6);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.bits_per_pixel, 32);
  r.graphics->render_states.SetStagePreset(false);  // point sampling: each texel is a 4 x 4 block
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, graphics::kClearColour);
  const float left[8] = {0, 0, 16, 0, 16, 8, 0, 8};
  const float right[8] = {16, 0, 32, 0, 32, 8, 16, 8};
  const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
  // The vertex colour multiplies the texel channel by channel, so full green keeps just the green
  // and alpha parts of what is sampled.
  const uint32_t green[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  r.graphics->AddTexturedQuad(texture, left, 0, 0, 1, 1, white);
  r.graphics->AddTexturedQuad(texture, right, 0, 0, 1, 1, green);
  // Pixel (13, 6) is column 13 / 4 = 3 of row 6 / 4 = 1, which is texel 7. In the green quad, (21,
  // 6) is 5 pixels in, so texel 5: 0xFFFFFF00 times green gives 0xFF00FF00. Red at (17, 1) has no
  // green and turns black. Pixel (40, 4) is beyond both quads and keeps the clear colour.
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{1, 1, 0xFF0000FF},  {5, 1, 0xFF00FF00},  {9, 2, 0xFFFF0000},  {13, 3, kWhite},
               {1, 5, 0xFF000000},  {13, 6, 0xFF00FFFF}, {17, 1, 0xFF000000}, {29, 1, 0xFF00FF00},
               {21, 6, 0xFF00FF00}, {40, 4, 0xFF000000}};
  for (const auto& c : cases) EXPECT_EQ(r.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(Texture, SmallerSourceGetsARepeatedEdge) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // The flags are 0, without kCreateNoCpuCopy, because the checks below read the texture's own
  // pixels array rather than the device's copy.
  GPUTexture* texture = r.graphics->textures.CreateTexture(128, 64, 0, 0, graphics::kFormatRgba8);
  std::vector<uint32_t> source(100 * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) source[y * 100 + x] = x | y << 8;
  EXPECT_TRUE(r.graphics->textures.CopySurface(texture, 100, 60, source.data(), source.size() * 4, 6));
  // Rows in the array are 128 texels long, the width of the texture and not the 100 of the source.
  // Texel (100, 59) is at byte (59 * 128 + 100) * 4.
  auto at = [&](int x, int y) {
    uint32_t value;
    std::memcpy(&value, texture->pixels.data() + (y * 128 + x) * 4, 4);
    return value;
  };
  EXPECT_EQ(at(99, 0), 99u);
  EXPECT_EQ(at(100, 0), 99u);  // the column after the source repeats its last column
  EXPECT_EQ(at(100, 59), 99u | 59u << 8);
  EXPECT_EQ(at(0, 60), 59u << 8);          // the row after the source repeats its last row
  EXPECT_EQ(at(100, 60), 99u | 59u << 8);  // and the corner repeats the last pixel
  // The source needs 100 * 60 * 4 = 24000 bytes. The byte count is checked against that, so 100
  // bytes are refused although the vector behind the pointer is large enough.
  EXPECT_FALSE(r.graphics->textures.CopySurface(texture, 100, 60, source.data(), 100, 6));  // too few bytes
  // Here the byte count is exactly right, which leaves the format as the reason for the refusal.
  EXPECT_FALSE(r.graphics->textures.CopySurface(texture, 100, 60, source.data(), 24000, 10));  // other format
}

TEST(Texture, MipChainsHalveByAveragingAndCountLevels) {
  const std::vector<uint32_t> row = {0x00000010, 0x00000030, 0x20000000, 0x40000001};
  int32_t width = 0;
  int32_t height = 0;
  // The four 8-bit channels are averaged separately, with no carry between them: 0x10 and 0x30
  // give 0x20, and in the top byte 0x20 and 0x40 give 0x30. A height of 1 cannot halve and stays
  // 1.
  const std::vector<uint32_t> half = graphics::HalveLevel(row, 4, 1, &width, &height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(half, (std::vector<uint32_t>{0x00000020, 0x30000000}));  // 0x01 / 2 truncates to 0
  // A 2 x 2 block becomes one texel: (4 + 8 + 12 + 16) / 4 = 10, which is 0x0A.
  const std::vector<uint32_t> block = {0x04, 0x08, 0x0C, 0x10};
  EXPECT_EQ(graphics::HalveLevel(block, 2, 2, &width, &height), std::vector<uint32_t>{0x0A});

  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // A count of 0 asks for the full chain: 256, 128 and so on down to 1 is nine levels. Another
  // count is the number of levels below the base, so 3 gives 4.
  const struct {
    int32_t mip_count;
    uint32_t levels;
  } cases[] = {{0, 9}, {3, 4}};
  for (const auto& c : cases) {
    GPUTexture* texture =
        r.graphics->textures.CreateTexture(256, 256, c.mip_count, 0, graphics::kFormatRgba8);
    r.graphics->textures.SetupD3DTexture(texture, 1, nullptr, 0, 0);
    ASSERT_TRUE(texture->device);
    EXPECT_EQ(texture->device->texture->Desc().mip_levels, c.levels) << c.mip_count;
    EXPECT_NE(texture->flags & graphics::kTexHasMips, 0u);
    // Mip mode off re-makes it without a chain.
    r.graphics->textures.EnsureDeviceTexture(texture, false, 0);
    EXPECT_EQ(texture->device->texture->Desc().mip_levels, 1u);
  }
}

TEST(Texture, ReadingARectangleKeepsItsOwnFrame) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    GPUTexture* texture = PatternTexture(*r.graphics, 100, 100);
    // The rectangle starts three columns left of the texture and two rows above it, so texture
    // texel (0, 0) lands at (3, 2) of the result. The result still has the full size asked for, 10
    // * 10 * 4 = 400 bytes.
    const std::vector<uint8_t> bytes = r.graphics->ReadTextureRect(texture, -3, -2, 10, 10);
    ASSERT_EQ(bytes.size(), 400u);
    std::vector<uint32_t> read(100);
    std::memcpy(read.data(), bytes.data(), bytes.size());
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        // The part outside the texture reads zero in its alpha too. Texels of the pattern are
        // opaque, so even its black texel (0, 0) differs from the fill.
        const uint32_t expected = (y < 2 || x < 3) ? 0u : ((x - 3) | (y - 2) << 8 | 0xFF000000u);
        EXPECT_EQ(read[y * 10 + x], expected) << x << "," << y;
      }
    }
    // With no texel in common the result is empty, not a block of zeros. The second rectangle
    // covers -10 to -1 both ways: its far edges are exclusive, so it ends just short of texel (0,
    // 0).
    EXPECT_TRUE(r.graphics->ReadTextureRect(texture, 100, 0, 5, 5).empty());
    EXPECT_TRUE(r.graphics->ReadTextureRect(texture, -10, -10, 10, 10).empty());
  }
}

// A read into the caller's rows puts the same texels at the row pitch it is given and leaves
// every byte it does not read (outside the texture, past each row) as the caller had it.
TEST(Texture, ReadingIntoRowsLeavesTheRestUntouched) {
  // This value can be neither a pattern texel, whose top byte is 0xFF, nor a zero fill, so a stray
  // write of either kind shows.
  constexpr uint32_t kUntouched = 0xABABABABu;
  constexpr int32_t kPitch = 13;  // words a row: three past the rectangle's ten
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    GPUTexture* texture = PatternTexture(*r.graphics, 100, 100);
    std::vector<uint32_t> rows(size_t(kPitch) * 10, kUntouched);
    // Columns -3 to -1 lie left of the texture and rows 100 to 104 below it. What is left is
    // columns 3 to 9 of the first five rows.
    ASSERT_TRUE(r.graphics->ReadTextureRectInto(texture, -3, 95, 10, 10,
                                                reinterpret_cast<uint8_t*>(rows.data()), size_t(kPitch) * 4));
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const bool inside = x >= 3 && x < 10 && y < 5;
        // The texel keeps its place in the rectangle although rows and columns are cut off: rows[0
        // * 13 + 3] holds texture texel (0, 95), and the row after it starts 13 words on, not 10.
        const uint32_t expected =
            inside ? (uint32_t(x - 3) | uint32_t(95 + y) << 8 | 0xFF000000u) : kUntouched;
        EXPECT_EQ(rows[size_t(y) * kPitch + size_t(x)], expected) << x << "," << y;
      }
    }
    std::vector<uint32_t> outside(25, kUntouched);
    // A rectangle wholly outside returns false and writes nothing, where ReadTextureRect returns
    // an empty vector. The pitch of 20 bytes is five words.
    EXPECT_FALSE(r.graphics->ReadTextureRectInto(texture, 100, 0, 5, 5,
                                                 reinterpret_cast<uint8_t*>(outside.data()), 20));
    EXPECT_EQ(outside, std::vector<uint32_t>(25, kUntouched));
  }
}

// Reads in a row, of one size and of others between, each give the texels as they are then: what
// a read leaves behind in the texture it copies through never shows in a later one.
TEST(Texture, ReadsInARowSeeTheTexelsOfTheirOwnTime) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    GPUTexture* texture = PatternTexture(*r.graphics, 64, 48);
    // Gives the rectangle as 32-bit texels, row after row with no gap. A read that yields nothing
    // gives an empty vector, which the size checks below catch before anything is indexed.
    const auto words = [&](int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) {
      const std::vector<uint8_t> bytes = r.graphics->ReadTextureRect(texture, p_x, p_y, p_width, p_height);
      std::vector<uint32_t> read(bytes.size() / 4);
      std::memcpy(read.data(), bytes.data(), bytes.size());
      return read;
    };
    const auto pattern = [](int32_t p_x, int32_t p_y) {
      return uint32_t(p_x) | uint32_t(p_y) << 8 | 0xFF000000u;
    };
    const std::vector<uint32_t> first = words(0, 0, 64, 48);
    ASSERT_EQ(first.size(), 64u * 48u);
    EXPECT_EQ(first[47 * 64 + 63], pattern(63, 47));

    // The top byte 0xEE sets the patch apart from the pattern, whose top byte is 0xFF.
    const std::vector<uint32_t> patch(4 * 3, 0xEE000000u | 0x0A0B0Cu);
    r.graphics->WriteTextureRect(patch.data(), texture, 10, 20, 4, 3);
    const std::vector<uint32_t> second = words(0, 0, 64, 48);
    ASSERT_EQ(second.size(), first.size());
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        // The patch covers columns 10 to 13 and rows 20 to 22. The rest must still be the pattern,
        // so this read shows both the write and its limits.
        const bool patched = x >= 10 && x < 14 && y >= 20 && y < 23;
        ASSERT_EQ(second[size_t(y * 64 + x)], patched ? 0xEE0A0B0Cu : pattern(x, y)) << x << "," << y;
      }
    }

    // The same size again, starting off the texture: the part outside reads zero.
    const std::vector<uint32_t> shifted = words(-60, -40, 64, 48);
    ASSERT_EQ(shifted.size(), first.size());
    // Just a 4 x 8 corner overlaps: result texel (60, 40) is texture texel (0, 0). The read before
    // had the same size and filled the other places with opaque texels, so anything left over from
    // it would show up as non-zero.
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const uint32_t expected = (x < 60 || y < 40) ? 0u : pattern(x - 60, y - 40);
        ASSERT_EQ(shifted[size_t(y * 64 + x)], expected) << x << "," << y;
      }
    }
    // This small read lies wholly inside the patch. The full read after it must equal the second
    // one, so neither the shifted nor the small read has left a trace.
    EXPECT_EQ(words(12, 21, 2, 2), (std::vector<uint32_t>(4, 0xEE0A0B0Cu)));
    EXPECT_EQ(words(0, 0, 64, 48), second);
  }
}

TEST(Texture, WritingOverTheRightEdgeUpdatesOnlyColumnsInside) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    GPUTexture* texture = PatternTexture(*r.graphics, 100, 100);
    std::vector<uint32_t> source(10 * 2);
    // Each source texel carries its own index in the low byte, which shows below exactly which one
    // landed where.
    for (int i = 0; i < 20; ++i) source[i] = 0xAB000000u | i;
    // The rectangle spans columns 95 to 104 of a texture 100 wide, so the first five texels of
    // each source row land and the other five are dropped.
    r.graphics->WriteTextureRect(source.data(), texture, 95, 10, 10, 2);
    // The read starts one column left of the write and ends one row below it, so untouched
    // neighbours are checked along with the written texels.
    const std::vector<uint8_t> bytes = r.graphics->ReadTextureRect(texture, 94, 10, 6, 3);
    std::vector<uint32_t> read(18);
    std::memcpy(read.data(), bytes.data(), bytes.size());
    EXPECT_EQ(read[0], 94u | 10u << 8 | 0xFF000000u);
    for (int x = 1; x < 6; ++x) {
      EXPECT_EQ(read[x], 0xAB000000u | (x - 1));
      // The second row starts at source texel 10: clipping shortens what is written but not the
      // step between source rows. Stepping by the five visible texels would give 5 here.
      EXPECT_EQ(read[6 + x], 0xAB000000u | (10 + x - 1));
      EXPECT_EQ(read[12 + x], (94u + x) | 12u << 8 | 0xFF000000u);  // the row below is untouched
    }
  }
}

// The headless device makes a level's bytes when first used: a texture made without texels reads
// zero, and a write into part of it leaves the rest zero; one made from texels reads them whole.
TEST(Texture, AHeadlessTextureMadeWithoutTexelsReadsZeroAroundWhatIsWritten) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // Neither this call nor the set-up below is given any texels, so the device has nothing to fill
  // the level with.
  GPUTexture* empty = r.graphics->textures.CreateTexture(40, 30, 0, 0, graphics::kFormatRgba8);
  r.graphics->textures.SetupD3DTexture(empty, 1, nullptr, 0, 0);
  ASSERT_TRUE(empty->device);
  const std::vector<uint8_t> untouched = r.graphics->ReadTextureRect(empty, 0, 0, 40, 30);
  ASSERT_EQ(untouched.size(), 40u * 30u * 4u);
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint8_t p_byte) { return p_byte == 0; }));

  const std::vector<uint32_t> source(3 * 2, 0xCD000000u | 0x123456u);
  // The block hangs over both edges of the 40 x 30 texture. Of its six texels just (38, 29) and
  // (39, 29) are inside.
  r.graphics->WriteTextureRect(source.data(), empty, 38, 29, 3, 2);
  // The read covers columns 36 to 39 of rows 28 and 29, so the two written texels are the last two
  // of the eight.
  const std::vector<uint8_t> bytes = r.graphics->ReadTextureRect(empty, 36, 28, 4, 2);
  ASSERT_EQ(bytes.size(), 4u * 2u * 4u);
  std::vector<uint32_t> read(8);
  std::memcpy(read.data(), bytes.data(), bytes.size());
  EXPECT_EQ(read, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0xCD123456u, 0xCD123456u}));

  // The tag 7 puts a non-zero value in the third byte, so all four bytes of the texels take part
  // in the comparison.
  GPUTexture* pattern = PatternTexture(*r.graphics, 40, 30, 7);
  r.graphics->textures.SetupD3DTexture(pattern, 1, nullptr, 0, 0);
  const std::vector<uint8_t> whole = r.graphics->ReadTextureRect(pattern, 0, 0, 40, 30);
  ASSERT_EQ(whole.size(), 40u * 30u * 4u);
  std::vector<uint32_t> texels(40 * 30);
  std::memcpy(texels.data(), whole.data(), whole.size());
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x)
      ASSERT_EQ(texels[y * 40 + x], x | y << 8 | 7u << 16 | 0xFF000000u) << x << "," << y;
}

// A texture made on demand holds its source's texels on either device. The GL device asks the
// source at once; the headless one not for the texture's views, then once at the first read.
TEST(Texture, ATextureMadeOnDemandAsksItsSourceOnceForItsTexels) {
  const struct {
    const char* backend;
    int asked_before_reading;
  } cases[] = {{"sdl", 1}, {"null", 0}};
  std::vector<uint32_t> texels(8);
  // Every texel is different: index 2 gives 0xFF060402. The largest, index 7, gives 0x150E07 in
  // the low three bytes, so nothing carries into the alpha.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x030201u;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backend);
    Renderer r(c.backend);
    ASSERT_TRUE(r.Ready());
    gal::Device& device = *r.graphics->Device();
    int asked = 0;
    // The source hands its level to the taker instead of returning it. The level is a local of
    // this lambda, so the taker may not keep the pointer after the call.
    const gal::TexelSource source = [&](const gal::TexelTaker& p_take) {
      ++asked;
      // The 16 is the row pitch in bytes: four texels of four bytes.
      const gal::SubresourceData level{texels.data(), 16};
      p_take(&level);
    };
    const gal::Texture2DDesc desc{.width = 4,
                                  .height = 2,
                                  .format = gal::Format::R8G8B8A8Unorm,
                                  .bind_flags = gal::kBindShaderResource};
    gal::Made<gal::Texture2D> texture = device.CreateTexture2DOnDemand(desc, source);
    ASSERT_TRUE(texture.object);
    // Making a view does not need the texels, so on the headless device the count is still 0 after
    // it.
    EXPECT_TRUE(device.CreateShaderResourceView(*texture.object, nullptr).object);
    EXPECT_EQ(asked, c.asked_before_reading);
    // The texels are read through a staging copy, as a texture bound for shaders is not itself
    // mapped here. Size and format stay the same because CopyResource copies whole resources of
    // matching layout.
    gal::Texture2DDesc staging_desc = desc;
    staging_desc.usage = gal::Usage::Staging;
    staging_desc.bind_flags = 0;
    staging_desc.cpu_access = gal::kCpuAccessRead;
    // The first pass makes the headless device ask its source. The second, with a new staging
    // texture, shows that the texels are kept and the source is not asked again.
    for (int read = 0; read < 2; ++read) {
      gal::Made<gal::Texture2D> staging = device.CreateTexture2D(staging_desc, nullptr);
      ASSERT_TRUE(staging.object);
      device.CopyResource(*staging.object, *texture.object);
      gal::MappedSubresource mapped;
      ASSERT_TRUE(device.Map(*staging.object, 0, gal::MapType::Read, &mapped).Succeeded());
      std::vector<uint32_t> back(8);
      // Rows are copied one at a time because the device picks the row pitch of a mapped texture,
      // which may be more than the 16 bytes of texels.
      for (int row = 0; row < 2; ++row)
        std::memcpy(back.data() + row * 4, static_cast<const uint8_t*>(mapped.data) + row * mapped.row_pitch,
                    16);
      device.Unmap(*staging.object, 0);
      EXPECT_EQ(back, texels) << read;
      EXPECT_EQ(asked, 1) << read;
    }
  }
}

TEST(Texture, DepthRoundTripClampsAndCoversEveryRow) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    GPUTexture* depth = r.graphics->textures.WindowDepth();
    // A plain background with four marked values: two out of range at the start, one that shows
    // the rounding, and one in the very last place.
    std::vector<float> values(kWidth * kHeight, 0.25f);
    values[0] = -0.5f;
    values[1] = 2.0f;
    values[2] = 0.5f;
    values[kWidth * kHeight - 1] = 0.75f;
    ASSERT_TRUE(r.graphics->WriteDepthFromFloats(values.data(), depth));
    const std::vector<float> read = r.graphics->ReadDepthAsFloats(depth);
    ASSERT_EQ(read.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(read[0], 0.0f);
    EXPECT_EQ(read[1], 1.0f);
    // Depth is stored in 24 bits and truncated: 0.5 * 16777215 is 8388607.5, kept as 8388607.
    // Rounding up would give 8388608 and fail this exact comparison.
    EXPECT_EQ(read[2], static_cast<float>(8388607 / 16777215.0));
    // The last two checks look at both ends of the bottom row, so a copy that stops a row early or
    // turns the rows upside down fails. One 24-bit step is about 6e-8, well within the tolerance.
    EXPECT_NEAR(read[kWidth * kHeight - 1], 0.75f, 1e-6);
    EXPECT_NEAR(read[kWidth * (kHeight - 1)], 0.25f, 1e-6);
  }
}

// A clear reaches every texel of the target, colour and depth, whichever parts it names.
TEST(Texture, ClearsReachEveryTexel) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.graphics->BeginFrame());
    GPUTexture* depth = r.graphics->textures.WindowDepth();
    const auto all_depths_near = [&](float p_value) {
      const std::vector<float> read = r.graphics->ReadDepthAsFloats(depth);
      // The size is compared first because all_of is true for an empty range, and a failed read
      // would otherwise pass.
      return read.size() == static_cast<size_t>(kWidth * kHeight) &&
             std::all_of(read.begin(), read.end(),
                         [&](float p_read) { return std::fabs(p_read - p_value) < 1e-6f; });
    };
    const auto all_pixels = [&](uint32_t p_value) {
      const std::vector<uint32_t> frame = r.Frame();
      return frame.size() == static_cast<size_t>(kWidth * kHeight) &&
             std::all_of(frame.begin(), frame.end(), [&](uint32_t p_pixel) { return p_pixel == p_value; });
    };
    constexpr uint32_t kEverything =
        graphics::kClearColour | graphics::kClearDepthBit | graphics::kClearStencilBit;
    r.graphics->targets.Clear(0xFFFFFFFF, 0.5f, 0, kEverything);
    EXPECT_TRUE(all_pixels(0xFFFFFFFFu));
    EXPECT_TRUE(all_depths_near(0.5f));
    // The colour passed here differs from the frame's, but kClearColour is not named, so it must
    // be ignored. The clear after it does the same with a depth of 1.
    r.graphics->targets.Clear(0xFF000000, 0.25f, 0, graphics::kClearDepthBit);
    EXPECT_TRUE(all_depths_near(0.25f));
    EXPECT_TRUE(all_pixels(0xFFFFFFFFu));
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, graphics::kClearColour);
    EXPECT_TRUE(all_pixels(0xFF000000u));
    EXPECT_TRUE(all_depths_near(0.25f));
  }
}

// A rectangle written after a clear lands on the cleared texels, which stay around it; the next
// clear covers it again.
TEST(Texture, WritesBetweenClearsLandOnTheClearedTarget) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.graphics->BeginFrame());
    GPUTexture* frame = r.graphics->textures.WindowTarget();
    // The clear colour has a zero alpha, which must be stored as it is for the comparisons below
    // to hold.
    r.graphics->targets.Clear(0x00FF0000, 1.0f, 0, graphics::kClearColour);
    const std::vector<uint32_t> block(4, 0xFF123456u);
    // The block covers columns 3 and 4 of rows 2 and 3. The points below are two opposite corners
    // of it, the neighbours just left and right of it, and the last pixel of the frame.
    r.graphics->WriteTextureRect(block.data(), frame, 3, 2, 2, 2);
    std::vector<uint32_t> read = r.Frame();
    ASSERT_EQ(read.size(), static_cast<size_t>(kWidth * kHeight));
    for (const auto& [x, y, expected] : {std::tuple{3, 2, 0xFF123456u},
                                         {4, 3, 0xFF123456u},
                                         {2, 2, 0x00FF0000u},
                                         {5, 3, 0x00FF0000u},
                                         {kWidth - 1, kHeight - 1, 0x00FF0000u}})
      EXPECT_EQ(read[static_cast<size_t>(y * kWidth + x)], expected) << x << "," << y;
    // The new colour differs from both the old background and the block, so a texel this clear
    // misses is found.
    r.graphics->targets.Clear(0xFF0000FF, 1.0f, 0, graphics::kClearColour);
    read = r.Frame();
    EXPECT_TRUE(
        std::all_of(read.begin(), read.end(), [](uint32_t p_pixel) { return p_pixel == 0xFF0000FFu; }));
  }
}

}  // namespace
