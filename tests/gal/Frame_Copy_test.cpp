// Copies that stand in for plain full-target quads, copies between the two colour orders and into
// the window's back buffer, and clears held until their target is used.
#include <functional>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using namespace graphics;

constexpr uint32_t kCopyBackground = 0xFF302010;
constexpr uint32_t kCopyRed = 0xFF0000FF;
constexpr uint32_t kCopyGreen = 0xFF00FF00;
constexpr uint32_t kCopyWhite = 0xFFFFFFFF;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

// Texel (x, y): every channel differs from its neighbours', alpha included, so that a sample
// one texel off, a blend or a lost channel shows.
uint32_t PatternTexel(int32_t p_x, int32_t p_y) {
  return static_cast<uint32_t>(p_x * 4) | static_cast<uint32_t>(p_y * 8) << 8 |
         static_cast<uint32_t>((p_x ^ p_y) * 5 & 0xFF) << 16 | static_cast<uint32_t>(0x40 + p_x * 3) << 24;
}

// p_opaque: alpha 1 everywhere, for the window, whose alpha is not kept.
std::vector<uint32_t> Pattern(int32_t p_width, int32_t p_height, bool p_opaque = false) {
  std::vector<uint32_t> texels(static_cast<size_t>(p_width) * p_height);
  for (int32_t y = 0; y < p_height; ++y) {
    for (int32_t x = 0; x < p_width; ++x) {
      texels[static_cast<size_t>(y) * p_width + x] = PatternTexel(x, y) | (p_opaque ? 0xFF000000u : 0u);
    }
  }
  return texels;
}

GPUTexture* CopyPatternTexture(Graphics& p_graphics, int32_t p_width, int32_t p_height) {
  const std::vector<uint32_t> texels = Pattern(p_width, p_height);
  TextureInfo info;
  return p_graphics.textures.CreateTextureFromPixels(texels.data(), texels.size() * 4, p_width, p_height,
                                                     &info, kFormatRgba8);
}

std::vector<uint32_t> Texels(Graphics& p_graphics, GPUTexture* p_texture) {
  const std::vector<uint8_t> bytes =
      p_graphics.ReadTextureRect(p_texture, 0, 0, p_texture->width, p_texture->height);
  std::vector<uint32_t> texels(bytes.size() / 4);
  if (!bytes.empty()) std::memcpy(texels.data(), bytes.data(), bytes.size());
  return texels;
}

GPUTexture* Target(Graphics& p_graphics, int32_t p_width = kWidth, int32_t p_height = kHeight) {
  return gal_test::ColourTarget(p_graphics, p_width, p_height);
}

// Draws into p_target cleared to the background, without blending.
void IntoTarget(Graphics& p_graphics, GPUTexture* p_target, const std::function<void()>& p_draw) {
  gal_test::IntoTarget(p_graphics, p_target, kCopyBackground, p_draw);
}

// The copy gives exactly the texels that the quad it stands in for draws on the rasteriser, with
// linear and with point sampling, and the source's alpha comes along unblended.
TEST(FrameCopy, TheCopyWritesWhatThePlainQuadDraws) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  Graphics& g = *r.graphics;
  GPUTexture* source = CopyPatternTexture(g, kWidth, kHeight);
  GPUTexture* copied = Target(g);
  GPUTexture* drawn = Target(g);
  for (const bool linear : {true, false}) {
    SCOPED_TRACE(linear ? "linear" : "point");
    g.render_states.SetStagePreset(linear);
    ASSERT_TRUE(g.BeginFrame());
    bool did_copy = false;
    IntoTarget(g, copied, [&] { did_copy = g.CopyInPlaceOfQuad(*source); });
    IntoTarget(g, drawn, [&] { g.AddTexturedRect(source, 0, 0, kWidth, kHeight, 0, 0, 1, 1, kCopyWhite); });
    EXPECT_TRUE(did_copy);
    const std::vector<uint32_t> by_copy = Texels(g, copied);
    EXPECT_EQ(by_copy, Pattern(kWidth, kHeight));
    EXPECT_EQ(by_copy, Texels(g, drawn));
    ASSERT_TRUE(g.PresentFrame(true));
  }
}

// Every state that could make the quad's pixels differ from the source's texels keeps the quad.
TEST(FrameCopy, AnythingThatChangesThePixelsKeepsTheQuad) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  Graphics& g = *r.graphics;
  GPUTexture* source = CopyPatternTexture(g, kWidth, kHeight);
  GPUTexture* smaller = CopyPatternTexture(g, kWidth / 2, kHeight);
  GPUTexture* target = Target(g);
  const auto state = [&g](int p_index, uint32_t p_value) {
    return [&g, p_index, p_value] { g.render_states.SetRenderState(p_index, p_value); };
  };
  const struct {
    const char* name;
    std::function<void()> setup;
    GPUTexture* source;
  } cases[] = {
      {"blending", state(kRsBlendEnable, 1), source},
      {"alpha test", state(kRsAlphaTest, 1), source},
      {"fog", state(kRsFogEnable, 1), source},
      {"lighting", state(kRsLighting, 1), source},
      {"depth test", state(kRsDepthTest, 1), source},
      {"stencil test", state(kRsStencilEnable, 1), source},
      {"culling", state(kRsCullMode, 2), source},
      {"wireframe", state(kRsFillMode, 2), source},
      {"three channels written", state(kRsColourWrite, 7), source},
      {"a smaller viewport", [&g] { g.ApplyViewport(0, 0, kWidth - 1, kHeight); }, source},
      {"a smaller scissor", [&g] { g.SetScissorRect(1, 0, kWidth - 1, kHeight); }, source},
      {"a source of another size", [] {}, smaller},
  };
  ASSERT_TRUE(g.BeginFrame());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool did_copy = true;
    g.render_states.PushState();
    IntoTarget(g, target, [&] {
      c.setup();
      did_copy = g.CopyInPlaceOfQuad(*c.source);
    });
    g.render_states.PopState(false);
    EXPECT_FALSE(did_copy);
    EXPECT_EQ(Texels(g, target), std::vector<uint32_t>(kPixels, kCopyBackground));
  }
  bool did_copy = false;
  IntoTarget(g, target, [&] { did_copy = g.CopyInPlaceOfQuad(*source); });
  EXPECT_TRUE(did_copy);  // the same target and source with none of the above
  EXPECT_EQ(Texels(g, target), Pattern(kWidth, kHeight));
}

gal::Texture2DDesc ColourDesc(gal::Format p_format, gal::Usage p_usage = gal::Usage::Default) {
  const bool staging = p_usage == gal::Usage::Staging;
  return gal::Texture2DDesc{.width = kWidth,
                            .height = kHeight,
                            .format = p_format,
                            .usage = p_usage,
                            .bind_flags = staging ? 0u : gal::kBindShaderResource | gal::kBindRenderTarget,
                            .cpu_access = staging ? gal::kCpuAccessRead : 0u};
}

// The four bytes of every texel of a staging texture, read through a map.
std::vector<uint32_t> MappedTexels(gal::Device& p_device, gal::Texture2D& p_staging) {
  gal::MappedSubresource mapped;
  if (p_device.Map(p_staging, 0, gal::MapType::Read, &mapped).Failed()) return {};
  std::vector<uint32_t> texels(kPixels);
  for (int32_t row = 0; row < kHeight; ++row) {
    std::memcpy(texels.data() + static_cast<size_t>(row) * kWidth,
                static_cast<const uint8_t*>(mapped.data) + static_cast<size_t>(row) * mapped.row_pitch,
                kWidth * 4);
  }
  p_device.Unmap(p_staging, 0);
  return texels;
}

// The four bytes of every texel of a texture, through a staging copy of its own format.
std::vector<uint32_t> Read(gal::Device& p_device, gal::Texture2D& p_texture) {
  gal::Made<gal::Texture2D> staging =
      p_device.CreateTexture2D(ColourDesc(p_texture.Desc().format, gal::Usage::Staging), nullptr);
  if (!staging.object) return {};
  p_device.CopyResource(*staging.object, p_texture);
  return MappedTexels(p_device, *staging.object);
}

// A colour texture in the RGBA order holding p_texels (kPixels of them).
gal::Made<gal::Texture2D> RgbaTexture(gal::Device& p_device, const std::vector<uint32_t>& p_texels) {
  const gal::SubresourceData initial{p_texels.data(), kWidth * 4};
  return p_device.CreateTexture2D(ColourDesc(gal::Format::R8G8B8A8Unorm), &initial);
}

uint32_t SwapRedBlue(uint32_t p_texel) {
  return (p_texel & 0xFF00FF00u) | (p_texel & 0xFFu) << 16 | (p_texel >> 16 & 0xFFu);
}

// RGBA into BGRA and back reorders the channels on both devices; a staging texture of the other
// order takes nothing.
TEST(FrameCopy, CopiesBetweenTheColourOrdersReorderTheChannels) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    gal::Device& device = *r.graphics->Device();
    const std::vector<uint32_t> pattern = Pattern(kWidth, kHeight);
    const gal::SubresourceData initial{pattern.data(), kWidth * 4};
    gal::Made<gal::Texture2D> rgba = device.CreateTexture2D(ColourDesc(gal::Format::R8G8B8A8Unorm), &initial);
    gal::Made<gal::Texture2D> bgra = device.CreateTexture2D(ColourDesc(gal::Format::B8G8R8A8Unorm), nullptr);
    gal::Made<gal::Texture2D> back = device.CreateTexture2D(ColourDesc(gal::Format::R8G8B8A8Unorm), nullptr);
    ASSERT_TRUE(rgba.object && bgra.object && back.object);
    device.CopySubresourceRegion(*bgra.object, 0, 0, 0, *rgba.object, 0, nullptr);
    std::vector<uint32_t> swapped(kPixels);
    for (size_t i = 0; i < kPixels; ++i) swapped[i] = SwapRedBlue(pattern[i]);
    EXPECT_EQ(Read(device, *bgra.object), swapped);
    device.CopySubresourceRegion(*back.object, 0, 0, 0, *bgra.object, 0, nullptr);
    EXPECT_EQ(Read(device, *back.object), pattern);

    gal::Made<gal::Texture2D> staging =
        device.CreateTexture2D(ColourDesc(gal::Format::B8G8R8A8Unorm, gal::Usage::Staging), nullptr);
    ASSERT_TRUE(staging.object);
    device.CopySubresourceRegion(*staging.object, 0, 0, 0, *rgba.object, 0, nullptr);
    gal::MappedSubresource mapped;
    ASSERT_TRUE(device.Map(*staging.object, 0, gal::MapType::Read, &mapped).Succeeded());
    EXPECT_EQ(static_cast<const uint8_t*>(mapped.data)[4 * 5 + 3], 0u);  // still the zeros it was made with
    device.Unmap(*staging.object, 0);
  }
}

// A copy into the back buffer, which the window stands in for on the GPU, lands upright where it
// was put, taken from where the box lies in the source and from the level asked for; the frame's
// clear stays around a part and is gone under a whole copy.
TEST(FrameCopy, ACopyIntoTheBackBufferLandsUprightAtItsPlace) {
  struct Case {
    const char* name;
    bool whole;
    uint32_t from_left, from_top;  // the box's corner in the source level
    uint32_t level;                // of a source with two levels
  };
  constexpr uint32_t kLeft = 8, kTop = 4, kBoxWidth = 16, kBoxHeight = 8;
  constexpr Case kCases[] = {
      {"whole", true, 0, 0, 0},
      {"part from the corner", false, 0, 0, 0},
      {"part from inside", false, 5, 3, 0},
      {"part from inside the second level", false, 7, 2, 1},
  };
  for (const char* backend : {"sdl", "null"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(backend) + " " + c.name);
      Renderer r(backend);
      ASSERT_TRUE(r.Ready());
      Graphics& g = *r.graphics;
      ASSERT_TRUE(g.BeginFrame());
      ASSERT_TRUE(g.PresentFrame(true));  // the window stands in for the back buffer from here
      ASSERT_TRUE(g.BeginFrame());
      gal::Device& device = *g.Device();
      const std::vector<uint32_t> pattern = Pattern(kWidth, kHeight, true);
      // The second level's texels differ from the first's at the same place.
      std::vector<uint32_t> second = Pattern(kWidth / 2, kHeight / 2, true);
      for (uint32_t& texel : second) texel ^= 0x00808080u;
      const gal::SubresourceData initial[2] = {{pattern.data(), kWidth * 4}, {second.data(), kWidth / 2 * 4}};
      gal::Texture2DDesc desc = ColourDesc(gal::Format::R8G8B8A8Unorm);
      desc.mip_levels = 2;
      gal::Made<gal::Texture2D> source = device.CreateTexture2D(desc, initial);
      ASSERT_TRUE(source.object);
      const std::vector<uint32_t>& texels = c.level == 0 ? pattern : second;
      const uint32_t source_width = kWidth >> c.level;
      constexpr float kBackgroundRgba[4] = {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1};
      device.ClearRenderTargetView(*g.display.BackBufferView(), kBackgroundRgba);
      const gal::Box box{c.from_left, c.from_top, 0, c.from_left + kBoxWidth, c.from_top + kBoxHeight, 1};
      device.CopySubresourceRegion(*g.display.SwapChain()->GetBuffer(), 0, c.whole ? 0 : kLeft,
                                   c.whole ? 0 : kTop, *source.object, c.level, c.whole ? nullptr : &box);
      const std::vector<uint32_t> back_buffer = gal_test::BackBuffer(g);
      ASSERT_EQ(back_buffer.size(), kPixels);
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          const bool inside =
              c.whole || (x >= kLeft && x < kLeft + kBoxWidth && y >= kTop && y < kTop + kBoxHeight);
          const uint32_t from_x = c.whole ? x : x - kLeft + c.from_left;
          const uint32_t from_y = c.whole ? y : y - kTop + c.from_top;
          const uint32_t expected = inside ? texels[from_y * source_width + from_x] : kCopyBackground;
          ASSERT_EQ(back_buffer[y * kWidth + x], expected) << x << "," << y;
        }
      }
    }
  }
}

// A depth clear held back while draws leave depth alone reaches the first draw that tests it.
TEST(FrameCopy, AHeldDepthClearReachesTheFirstDrawThatTestsDepth) {
  for (const float cleared_depth : {0.0f, 1.0f}) {
    SCOPED_TRACE(cleared_depth);
    Renderer r("sdl");
    ASSERT_TRUE(r.Ready());
    Graphics& g = *r.graphics;
    ASSERT_TRUE(g.BeginFrame());
    g.targets.Clear(kCopyBackground, cleared_depth, 0, kClearColour | kClearDepthBit);
    r.Rectangle(0, 0, 32, 32, kCopyRed, 0.5f);  // no depth test: drawn whatever the depth holds
    g.FlushBatch();
    g.render_states.SetRenderState(kRsDepthTest, 1);
    r.Rectangle(16, 0, 48, 32, kCopyGreen, 0.5f);
    g.FlushBatch();
    g.render_states.SetRenderState(kRsDepthTest, 0);
    const bool passes = cleared_depth > 0.5f;
    EXPECT_EQ(r.Pixel(8, 8), kCopyRed);
    EXPECT_EQ(r.Pixel(24, 8), passes ? kCopyGreen : kCopyRed);
    EXPECT_EQ(r.Pixel(40, 8), passes ? kCopyGreen : kCopyBackground);
    EXPECT_EQ(r.Pixel(56, 8), kCopyBackground);
  }
}

}  // namespace

// The same copy made again brings what its source holds now, whatever was written in between: into
// the source, into the destination (through an update or a map), or a new source texture made in
// place of a freed one.
TEST(FrameCopy, ACopyMadeAgainBringsTheSourcesTexelsOfNow) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    gal::Device& device = *r.graphics->Device();
    const std::vector<uint32_t> pattern = Pattern(kWidth, kHeight);
    const std::vector<uint32_t> green(kPixels, kCopyGreen);
    gal::Made<gal::Texture2D> source = RgbaTexture(device, pattern);
    gal::Texture2DDesc target_desc = ColourDesc(gal::Format::R8G8B8A8Unorm, gal::Usage::Staging);
    target_desc.cpu_access |= gal::kCpuAccessWrite;
    gal::Made<gal::Texture2D> target = device.CreateTexture2D(target_desc, nullptr);
    ASSERT_TRUE(source.object && target.object);
    const auto copy_and_read = [&] {
      device.CopySubresourceRegion(*target.object, 0, 0, 0, *source.object, 0, nullptr);
      return MappedTexels(device, *target.object);
    };
    EXPECT_EQ(copy_and_read(), pattern);
    EXPECT_EQ(copy_and_read(), pattern);

    device.UpdateSubresource(*source.object, 0, nullptr, green.data(), kWidth * 4);
    EXPECT_EQ(copy_and_read(), green) << "the source written";

    device.UpdateSubresource(*source.object, 0, nullptr, pattern.data(), kWidth * 4);
    EXPECT_EQ(copy_and_read(), pattern);
    gal::MappedSubresource mapped;
    ASSERT_TRUE(device.Map(*target.object, 0, gal::MapType::Write, &mapped).Succeeded());
    std::memcpy(mapped.data, &kCopyRed, 4);
    device.Unmap(*target.object, 0);
    EXPECT_EQ(copy_and_read(), pattern) << "the destination written through a map";

    source.object.reset();
    source = RgbaTexture(device, green);
    ASSERT_TRUE(source.object);
    EXPECT_EQ(copy_and_read(), green) << "a new source";
  }
}

// A frame's chain of copies through a level cleared before each copy into it (the application
// surface onto the cleared window target, that onto the back buffer) brings the first source's
// texels of now to the end, and a copy made from the middle level while its clear is held brings
// that clear, however often the clear under a copy is dropped and another clear held again.
TEST(FrameCopy, ACopyThroughALevelClearedEachFrameBringsWhatItHoldsNow) {
  constexpr float kRedRgba[4] = {1, 0, 0, 1};
  constexpr float kBlueRgba[4] = {0, 0, 1, 1};
  constexpr uint32_t kCopyBlue = 0xFFFF0000;
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    gal::Device& device = *r.graphics->Device();
    const std::vector<uint32_t> pattern = Pattern(kWidth, kHeight);
    const std::vector<uint32_t> green(kPixels, kCopyGreen);
    gal::Made<gal::Texture2D> source = RgbaTexture(device, pattern);
    gal::Made<gal::Texture2D> middle =
        device.CreateTexture2D(ColourDesc(gal::Format::B8G8R8A8Unorm), nullptr);
    gal::Made<gal::Texture2D> end = device.CreateTexture2D(ColourDesc(gal::Format::R8G8B8A8Unorm), nullptr);
    gal::Made<gal::Texture2D> beside =
        device.CreateTexture2D(ColourDesc(gal::Format::R8G8B8A8Unorm), nullptr);
    ASSERT_TRUE(source.object && middle.object && end.object && beside.object);
    gal::Made<gal::RenderTargetView> middle_view = device.CreateRenderTargetView(*middle.object, nullptr);
    ASSERT_TRUE(middle_view.object);
    const auto frame = [&] {
      device.ClearRenderTargetView(*middle_view.object, kRedRgba);
      device.CopySubresourceRegion(*middle.object, 0, 0, 0, *source.object, 0, nullptr);
      device.CopySubresourceRegion(*end.object, 0, 0, 0, *middle.object, 0, nullptr);
    };
    for (int32_t round = 0; round < 3; ++round) {
      frame();
      frame();
      EXPECT_EQ(Read(device, *end.object), pattern) << "round " << round;
    }
    device.UpdateSubresource(*source.object, 0, nullptr, green.data(), kWidth * 4);
    frame();
    EXPECT_EQ(Read(device, *end.object), green) << "the first source written";

    device.ClearRenderTargetView(*middle_view.object, kRedRgba);
    device.CopySubresourceRegion(*beside.object, 0, 0, 0, *middle.object, 0, nullptr);
    EXPECT_EQ(Read(device, *beside.object), std::vector<uint32_t>(kPixels, kCopyRed)) << "the held clear";
    device.CopySubresourceRegion(*middle.object, 0, 0, 0, *source.object, 0, nullptr);
    device.CopySubresourceRegion(*end.object, 0, 0, 0, *middle.object, 0, nullptr);
    EXPECT_EQ(Read(device, *end.object), green) << "the clear dropped under the copy";
    device.ClearRenderTargetView(*middle_view.object, kBlueRgba);
    device.CopySubresourceRegion(*beside.object, 0, 0, 0, *middle.object, 0, nullptr);
    EXPECT_EQ(Read(device, *beside.object), std::vector<uint32_t>(kPixels, kCopyBlue)) << "another clear";
  }
}
