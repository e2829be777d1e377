#pragma once
// The graphics built-ins on a real renderer: a 64 x 32 frame on llvmpipe, begun and cleared to
// opaque black, the 2D view mapping world coordinates to pixels, the graphics group registered
// and the buffers' view of surfaces and vertex buffers installed. Pixels read back are colour
// words, red lowest.

#include <memory>
#include <string>
#include <utility>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace graphics_test {

using script::RValue;

// Colours as scripts give them (0xBBGGRR).
inline constexpr double kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

class GraphicsBuiltinTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(renderer->Ready());
    graphics::RegisterGraphicsBuiltins();
    graphics::InstallDataServices();
    ASSERT_TRUE(G().BeginFrame());
    Call("draw_clear", {Num(0)});
  }
  void TearDown() override {
    renderer.reset();
    BuiltinCallTest::TearDown();
  }

  [[nodiscard]] graphics::Graphics& G() const { return *renderer->graphics; }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return renderer->Pixel(p_x, p_y); }
  static int32_t Id(const RValue& p_ref) { return int32_t(uint32_t(p_ref.v64)); }

  std::unique_ptr<gal_test::Renderer> renderer;
};

}  // namespace graphics_test
