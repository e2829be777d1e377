#pragma once
// A renderer on a small platform window for pixel tests: 64 x 32 pixels, the 2D view mapping
// world coordinates to pixels, frame begun. The window backend picks the device: "sdl" gets the
// GL device, "null" the headless one. Pixels are read back from the frame (rows top-down) as
// colour words (red lowest, alpha highest). The renderer lives in the test's graphics owner, or in
// one of the fixture's own when the test made none.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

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
  explicit Renderer(std::string_view p_window_backend, const graphics::GraphicsOptions& p_options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  [[nodiscard]] bool Ready() const;

  // An axis-aligned rectangle of two triangles in one colour, at the current draw depth.
  void Rectangle(float p_x0, float p_y0, float p_x1, float p_y1, uint32_t p_colour, float p_z = 0);

  // The whole frame, flushed first.
  std::vector<uint32_t> Frame();

  uint32_t Pixel(int32_t p_x, int32_t p_y);

  std::optional<graphics::GraphicsSystem> m_owner;   // made first, freed last
  std::unique_ptr<platform::PlatformWindow> window;  // outlives the renderer
  graphics::Graphics* graphics = nullptr;
};

// Channel-wise comparison within a tolerance, for pixels that pass through blending.
bool Near(uint32_t p_actual, uint32_t p_expected, int p_tolerance);

// An eight-bit colour render target of the frame's size, or p_width x p_height.
graphics::GPUTexture* ColourTarget(graphics::Graphics& p_graphics, int32_t p_width = kWidth,
                                   int32_t p_height = kHeight);

// Draws into p_target, made the top level's only colour target with the view over it, then puts
// the level and the frame's view back; blending is off for the drawing. With p_clear_colour the
// target is cleared whole in that colour first; without, it is drawn over as it is.
void IntoTarget(graphics::Graphics& p_graphics, graphics::GPUTexture* p_target,
                std::optional<uint32_t> p_clear_colour, const std::function<void()>& p_draw);

// The swap chain's back buffer as colour words (its texels are blue, green, red, alpha).
std::vector<uint32_t> BackBuffer(graphics::Graphics& p_graphics);

}  // namespace gal_test
