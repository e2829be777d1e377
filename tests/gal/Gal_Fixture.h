#pragma once
// A renderer on a small platform window for pixel tests: 64 x 32 pixels, the 2D view mapping
// world coordinates to pixels, frame begun. The window backend picks the device: "sdl" gets the
// GL device, "null" the headless one. Pixels are read back from the frame (rows top-down) as
// colour words (red lowest, alpha highest). The renderer lives in the test's graphics owner, or in
// one of the fixture's own when the test made none.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"

namespace gal_test {

inline constexpr int32_t kWidth = 64;
inline constexpr int32_t kHeight = 32;

struct PlainVertex {
  float x, y, z;
  uint32_t colour;
};

struct TexturedVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

class Renderer {
 public:
  explicit Renderer(std::string_view p_window_backend, const graphics::GraphicsOptions& p_options = {}) {
    window = platform::CreatePlatformWindow(p_window_backend);
    if (window && !window->Init({.caption = "test", .width = kWidth, .height = kHeight, .hidden = true}))
      window.reset();
    if (!graphics::GraphicsSystem::Exists()) m_owner.emplace();
    graphics = &graphics::Graphics::Create(p_options);
    if (window) graphics->Init(window.get(), kWidth, kHeight, 0);
  }
  ~Renderer() {
    graphics->Shutdown();
    graphics::Graphics::Destroy();
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  [[nodiscard]] bool Ready() const { return window != nullptr && graphics->Device() != nullptr; }

  // An axis-aligned rectangle of two triangles in one colour, at the current draw depth.
  void Rectangle(float p_x0, float p_y0, float p_x1, float p_y1, uint32_t p_colour, float p_z = 0) {
    auto* v = static_cast<PlainVertex*>(
        graphics->batch.AllocVerts(graphics::kPrimitiveTriangleList, nullptr, 16, 6));
    const PlainVertex corners[4] = {{p_x0, p_y0, p_z, p_colour},
                                    {p_x1, p_y0, p_z, p_colour},
                                    {p_x1, p_y1, p_z, p_colour},
                                    {p_x0, p_y1, p_z, p_colour}};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) v[i] = corners[order[i]];
  }

  // The whole frame, flushed first.
  std::vector<uint32_t> Frame() {
    uint32_t format = 0;
    const std::vector<uint8_t> bytes = graphics->GrabScreenRect(0, 0, kWidth, kHeight, &format);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
  }

  uint32_t Pixel(int32_t p_x, int32_t p_y) {
    uint32_t value = 0;
    graphics->ReadPixel(p_x, p_y, &value);
    return value;
  }

  std::optional<graphics::GraphicsSystem> m_owner;  // made first, freed last
  std::unique_ptr<platform::PlatformWindow> window;  // outlives the renderer
  graphics::Graphics* graphics = nullptr;
};

// Channel-wise comparison within a tolerance, for pixels that pass through blending.
inline bool Near(uint32_t p_actual, uint32_t p_expected, int p_tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((p_actual >> shift) & 0xFF);
    const int e = static_cast<int>((p_expected >> shift) & 0xFF);
    if (a - e > p_tolerance || e - a > p_tolerance) return false;
  }
  return true;
}

}  // namespace gal_test

namespace gal_test {

// The swap chain's back buffer as colour words (its texels are blue, green, red, alpha).
inline std::vector<uint32_t> BackBuffer(graphics::Graphics& p_graphics) {
  gal::Device& device = *p_graphics.Device();
  gal::Texture2D& back_buffer = *p_graphics.display.SwapChain()->GetBuffer();
  gal::Texture2DDesc desc = back_buffer.Desc();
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
    const auto* texels =
        static_cast<const uint8_t*>(mapped.data) + static_cast<size_t>(row) * mapped.row_pitch;
    for (uint32_t column = 0; column < desc.width; ++column) {
      const uint8_t* bgra = texels + 4 * column;
      pixels[static_cast<size_t>(row) * desc.width + column] =
          bgra[2] | (bgra[1] << 8) | (bgra[0] << 16) | (static_cast<uint32_t>(bgra[3]) << 24);
    }
  }
  device.Unmap(*staging.object, 0);
  return pixels;
}

}  // namespace gal_test
