// The pixel tests' renderer: its window and device made and shut down, rectangles drawn, and the
// frame and the swap chain's back buffer read back as colour words.
#include "tests/gal/Gal_Fixture.h"

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Window_System.h"

namespace gal_test {

// A window that can't be made or initialised leaves `window` null and the constructor carries on,
// so a test has to check Ready() before drawing. Graphics is created even then, which lets the
// destructor use `graphics` without a null check.
Renderer::Renderer(std::string_view p_window_backend, const graphics::GraphicsOptions& p_options) {
  window = platform::CreatePlatformWindow(p_window_backend);
  if (window && !window->Init({.caption = "test", .width = kWidth, .height = kHeight, .hidden = true}))
    window.reset();
  // The owner has to exist before Graphics::Create below; a test that already holds a
  // GraphicsSystem leaves m_owner empty.
  if (!graphics::GraphicsSystem::Exists()) m_owner.emplace();
  graphics = &graphics::Graphics::Create(p_options);
  if (window) graphics->Init(window.get(), kWidth, kHeight, 0);
}

// This body runs before the members are destroyed, so the graphics shut down while their window
// and owner still live; the window goes next and m_owner last.
Renderer::~Renderer() {
  graphics->Shutdown();
  graphics::Graphics::Destroy();
}

bool Renderer::Ready() const {
  return window != nullptr && graphics->Device() != nullptr;
}

void Renderer::Rectangle(float p_x0, float p_y0, float p_x1, float p_y1, uint32_t p_colour, float p_z) {
  // 16 is the size of a PlainVertex, three floats and a colour word, and 6 the number of vertices
  // written below.
  auto* v =
      static_cast<PlainVertex*>(graphics->batch.AllocVerts(graphics::kPrimitiveTriangleList, nullptr, 16, 6));
  const PlainVertex corners[4] = {{p_x0, p_y0, p_z, p_colour},
                                  {p_x1, p_y0, p_z, p_colour},
                                  {p_x1, p_y1, p_z, p_colour},
                                  {p_x0, p_y1, p_z, p_colour}};
  // Both triangles share the diagonal from corner 0 to corner 2 and run the same way round, so
  // culling keeps or drops the rectangle as a whole.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) v[i] = corners[order[i]];
}

std::vector<uint32_t> Renderer::Frame() {
  uint32_t format = 0;
  const std::vector<uint8_t> bytes = graphics->GrabScreenRect(0, 0, kWidth, kHeight, &format);
  std::vector<uint32_t> pixels(bytes.size() / 4);
  // An empty grab gives an empty vector, and the copy is skipped because its pointers could then
  // be null.
  if (!bytes.empty()) std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

uint32_t Renderer::Pixel(int32_t p_x, int32_t p_y) {
  uint32_t value = 0;
  graphics->ReadPixel(p_x, p_y, &value);
  return value;
}

graphics::GPUTexture* ColourTarget(graphics::Graphics& p_graphics, int32_t p_width, int32_t p_height) {
  return p_graphics.textures.CreateTexture(
      p_width, p_height, 0, graphics::kCreateNoCpuCopy | graphics::kCreateTarget, graphics::kFormatRgba8);
}

void IntoTarget(graphics::Graphics& p_graphics, graphics::GPUTexture* p_target,
                std::optional<uint32_t> p_clear_colour, const std::function<void()>& p_draw) {
  graphics::RenderTargets& targets = p_graphics.targets;
  ASSERT_TRUE(targets.PushRenderTarget());
  ASSERT_TRUE(targets.SetRenderTarget(0, p_target, nullptr));
  p_graphics.SetViewport(0, 0, p_target->width, p_target->height);
  p_graphics.SetViewRectangle(0, 0, float(p_target->width), float(p_target->height), 0);
  p_graphics.render_states.SetRenderState(graphics::kRsBlendEnable, 0);
  if (p_clear_colour) targets.Clear(*p_clear_colour, 1.0f, 0, graphics::kClearColour);
  p_draw();
  // Vertices p_draw left in the batch must be drawn while p_target is still bound and blending is
  // off.
  p_graphics.FlushBatch();
  p_graphics.render_states.SetRenderState(graphics::kRsBlendEnable, 1);
  targets.RestoreRenderTarget();
  p_graphics.SetViewport(0, 0, kWidth, kHeight);
  p_graphics.SetViewRectangle(0, 0, kWidth, kHeight, 0);
}

// The tolerance is inclusive and holds for each of the four channels, alpha too: with 2, a channel
// of 0xC1 matches 0xBF but 0xC2 does not.
bool Near(uint32_t p_actual, uint32_t p_expected, int p_tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((p_actual >> shift) & 0xFF);
    const int e = static_cast<int>((p_expected >> shift) & 0xFF);
    if (a - e > p_tolerance || e - a > p_tolerance) return false;
  }
  return true;
}

std::vector<uint32_t> BackBuffer(graphics::Graphics& p_graphics) {
  gal::Device& device = *p_graphics.Device();
  gal::Texture2D& back_buffer = *p_graphics.display.SwapChain()->GetBuffer();
  gal::Texture2DDesc desc = back_buffer.Desc();
  // Size and format stay those of the back buffer, as the whole-resource copy needs; only the
  // usage, binding and CPU access change.
  desc.usage = gal::Usage::Staging;
  desc.bind_flags = 0;
  desc.cpu_access = gal::kCpuAccessRead;
  gal::Made<gal::Texture2D> staging = device.CreateTexture2D(desc, nullptr);
  if (!staging.object) return {};
  device.CopyResource(*staging.object, back_buffer);
  gal::MappedSubresource mapped;
  if (device.Map(*staging.object, 0, gal::MapType::Read, &mapped).Failed()) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(desc.width) * desc.height);
  for (uint32_t row = 0; row < desc.height; ++row) {
    // Mapped rows lie row_pitch bytes apart, which may be more than 4 * width, while the result is
    // packed without gaps.
    const auto* texels =
        static_cast<const uint8_t*>(mapped.data) + static_cast<size_t>(row) * mapped.row_pitch;
    for (uint32_t column = 0; column < desc.width; ++column) {
      const uint8_t* bgra = texels + 4 * column;
      // Opaque blue, bytes FF 00 00 FF, becomes 0xFFFF0000. Alpha is widened to unsigned first,
      // since an int shifted by 24 would run into its sign bit.
      pixels[static_cast<size_t>(row) * desc.width + column] =
          bgra[2] | (bgra[1] << 8) | (bgra[0] << 16) | (static_cast<uint32_t>(bgra[3]) << 24);
    }
  }
  device.Unmap(*staging.object, 0);
  return pixels;
}

}  // namespace gal_test
