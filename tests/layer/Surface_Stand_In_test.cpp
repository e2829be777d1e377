// Views drawn into the window target in the application surface's place: each way the surface is
// read or the window written after such frames gives the pixels that drawing into the surface
// itself gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Room_Render.h"
#include "tests/layer/Render_Fixture.h"

namespace layer {
namespace {

using render_test::RenderTest;

using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;
constexpr int32_t kStandInFrames = 4;

// What a run ends with: the window, the application surface read back, and what the case read.
struct Seen {
  std::vector<uint32_t> window;
  std::vector<uint32_t> surface;
  std::vector<uint32_t> read;
  int64_t begins = 0;
};

class SurfaceStandInTest : public RenderTest {
 protected:
  graphics::Graphics& G() { return *f.r.graphics; }
  graphics::SurfaceTable& Surfaces() { return G().surfaces; }
  int32_t App() { return Surfaces().application_surface; }
  std::vector<uint32_t> Read(int32_t p_surface) {
    return Surfaces().Grab(p_surface, 0, 0, gal_test::kWidth, gal_test::kHeight);
  }

  // The application surface on and made anew, the window cleared to the fixture's grey.
  void Restart(bool p_allowed) {
    graphics::SurfaceTable& surfaces = Surfaces();
    if (surfaces.Exists(App())) surfaces.Free(App(), true);
    surfaces.application_surface = graphics::kNoApplicationSurface;
    surfaces.application_width = surfaces.application_height = 0;
    surfaces.stand_in.allowed = p_allowed;
    ApplicationSurfaceEnable(true);
    G().targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
  }

  // kStandInFrames frames of the room, the painter 8 pixels further right each frame (the room clears
  // no surface: its trail stays); p_before runs before each frame, p_read after the last.
  Seen Run(bool p_allowed, const std::function<void(int)>& p_before,
           const std::function<std::vector<uint32_t>()>& p_read) {
    Restart(p_allowed);
    const int64_t begins = Surfaces().stand_in.Begins();
    for (int frame = 0; frame < kStandInFrames; ++frame) {
      m_painter->x = float(8 * frame);
      if (p_before) p_before(frame);
      RenderRoom();
      G().FlushBatch();
    }
    Seen seen;
    seen.window = f.r.Frame();
    seen.begins = Surfaces().stand_in.Begins() - begins;
    if (p_read) seen.read = p_read();
    seen.surface = Read(App());
    return seen;
  }

  void SetUp() override {
    RenderTest::SetUp();
    if (!f.r.Ready()) return;
    m_layer = Layer(0);
    m_painter = Painter(m_layer, 0, 0, 2, 4, 4, kRed);
  }

  world::CLayer* m_layer = nullptr;
  world::CInstance* m_painter = nullptr;
};

// Each case runs twice, views into the surface and views into the window where they may; both
// runs end with the same window, the same surface and the same reads.
TEST_F(SurfaceStandInTest, EveryReadAfterDrawingInTheWindowSeesTheSurfacesPixels) {
  ASSERT_TRUE(f.r.Ready());
  int32_t other = -1;
  std::vector<uint32_t> mid_read;
  struct Case {
    const char* name;
    std::function<void(int)> before;
    std::function<std::vector<uint32_t>()> read;
    bool stands_in;  // the second run draws views into the window at least once
  };
  const Case cases[] = {
      {"kept across frames, read at the end", nullptr, nullptr, true},
      {"read back between frames",
       [&](int p_frame) {
         if (p_frame == 2) mid_read = Read(App());
       },
       [&] { return mid_read; }, true},
      {"drawn onto the window between frames",
       [&](int p_frame) {
         if (p_frame != 2) return;
         G().draw.SetColour(0xFFFFFF);
         Surfaces().Draw(App(), 4, 4);
         G().FlushBatch();
       },
       nullptr, true},
      {"drawn into another surface",
       [&](int p_frame) {
         if (p_frame != 2) return;
         other = Surfaces().Create(gal_test::kWidth, gal_test::kHeight, -1, graphics::kSurfaceRgba8);
         ASSERT_TRUE(Surfaces().SetTargetStage(0, other, -1));
         G().draw.SetColour(0xFFFFFF);
         Surfaces().Draw(App(), 0, 0);
         ASSERT_TRUE(Surfaces().ResetTarget());
       },
       [&] { return Read(other); }, true},
      {"drawn into as a target between frames",
       [&](int p_frame) {
         if (p_frame != 2) return;
         ASSERT_TRUE(Surfaces().SetTargetStage(0, App(), -1));
         G().draw.SetColour(kGreen & 0xFFFFFF);
         G().draw.SetAlpha(1);
         G().draw.Rectangle(40, 20, 47, 27, false);
         ASSERT_TRUE(Surfaces().ResetTarget());
       },
       nullptr, true},
      {"resized",
       [&](int p_frame) {
         if (p_frame != 2) return;
         // As surface_resize asks it of the application surface: served by the next frame.
         Surfaces().requested_width = Surfaces().requested_height = 32;
         Surfaces().resize_requested = true;
       },
       nullptr, true},
      {"the GUI draws into the window",
       [&](int p_frame) {
         if (p_frame == 0) Painter(m_layer, 1, 50, 10, 4, 4, kBlue);
       },
       nullptr, false},
  };
  for (const Case& c : cases) {
    const Seen into_surface = Run(false, c.before, c.read);
    if (other >= 0) Surfaces().Free(other, false);
    other = -1;
    const Seen into_window = Run(true, c.before, c.read);
    if (other >= 0) Surfaces().Free(other, false);
    other = -1;
    EXPECT_EQ(into_surface.begins, 0) << c.name;
    EXPECT_EQ(into_window.begins > 0, c.stands_in) << c.name;
    EXPECT_FALSE(into_surface.window.empty()) << c.name;
    EXPECT_EQ(into_window.window, into_surface.window) << c.name;
    EXPECT_EQ(into_window.surface, into_surface.surface) << c.name;
    EXPECT_EQ(into_window.read, into_surface.read) << c.name;
  }
}

// The frames after the first draw their views into the window and copy nothing until the surface
// is read: the trail of every frame is in the window and, once read, in the surface.
TEST_F(SurfaceStandInTest, ViewsGoIntoTheWindowUntilTheSurfaceIsRead) {
  ASSERT_TRUE(f.r.Ready());
  const Seen seen = Run(true, nullptr, nullptr);
  EXPECT_EQ(seen.begins, kStandInFrames - 1);
  for (int frame = 0; frame < kStandInFrames; ++frame) {
    const size_t at = size_t(3 * gal_test::kWidth + 8 * frame + 1);
    ASSERT_LT(at, seen.window.size());
    EXPECT_EQ(seen.window[at], kRed) << frame;
    EXPECT_EQ(seen.surface[at], kRed) << frame;
  }
  EXPECT_EQ(seen.surface[size_t(20 * gal_test::kWidth + 20)],
            seen.window[size_t(20 * gal_test::kWidth + 20)]);
  EXPECT_EQ(Surfaces().stand_in.Fills(), 1);
}

}  // namespace
}  // namespace layer
