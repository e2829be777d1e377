// Views drawn into the window target in the application surface's place: each way the surface is
// read or the window written after such frames gives the pixels that drawing into the surface
// itself gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Room_Render.h"
#include "tests/layer/Render_Fixture.h"

namespace layer {
namespace {

using render_test::CallBuiltin;
using render_test::DrawHook;
using render_test::RenderTest;

using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;
constexpr int32_t kStandInFrames = 4;

// What a run ends with: the window after each frame, the application surface read back, and
// what the case read.
struct Seen {
  std::vector<std::vector<uint32_t>> windows;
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

  // What the window target holds, read as the present copies it (a screen read would first give
  // the window a clear the stand-in still owes).
  std::vector<uint32_t> Window() {
    const std::vector<uint8_t> bytes =
        G().ReadTextureRect(G().textures.WindowTarget(), 0, 0, gal_test::kWidth, gal_test::kHeight);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
  }

  // The application surface on and made anew, the window cleared to the fixture's grey.
  void Restart(bool p_allowed) {
    graphics::SurfaceTable& surfaces = Surfaces();
    if (surfaces.Exists(App())) surfaces.Free(App(), true);
    surfaces.application_surface = graphics::kNoApplicationSurface;
    surfaces.application_width = surfaces.application_height = 0;
    surfaces.stand_in.allowed = p_allowed;
    ApplicationSurfaceEnable(true);
    SetApplicationSurfaceDrawn(true);
    render_test::ClearDrawHooks();
    G().targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
  }

  // kStandInFrames frames of the room, the painter 8 pixels further right each frame (the room clears
  // no surface: its trail stays); p_before runs before each frame, p_read after the last.
  Seen Run(bool p_allowed, const std::function<void(int)>& p_before,
           const std::function<std::vector<uint32_t>()>& p_read) {
    Restart(p_allowed);
    const int64_t begins = Surfaces().stand_in.Begins();
    Seen seen;
    for (int frame = 0; frame < kStandInFrames; ++frame) {
      m_painter->x = float(8 * frame);
      if (p_before) p_before(frame);
      RenderRoom();
      G().FlushBatch();
      seen.windows.push_back(Window());
    }
    seen.begins = Surfaces().stand_in.Begins() - begins;
    if (p_read) seen.read = p_read();
    seen.surface = Read(App());
    return seen;
  }

  void SetUp() override {
    RenderTest::SetUp();
    if (!f.r.Ready()) return;
    script::ClearBuiltinFunctions();
    graphics::RegisterGraphicsBuiltins();
    m_layer = Layer(0);
    m_painter = Painter(m_layer, 0, 0, 2, 4, 4, kRed);
    m_hooks = Painter(m_layer, 5, 0, 0, 1, 1, 0);
  }
  void TearDown() override {
    script::ClearBuiltinFunctions();
    RenderTest::TearDown();
  }

  // What the hook object's Post-Draw (p_post) or Draw does in frame p_when; in the other frames
  // nothing.
  static void HookAt(int p_when, int p_frame, bool p_post,
                     std::function<void(script::VVObjectBase*)> p_hook) {
    DrawHook(p_post) = p_frame == p_when ? std::move(p_hook) : nullptr;
  }
  static void PostDrawAt(int p_when, int p_frame, std::function<void(script::VVObjectBase*)> p_post) {
    HookAt(p_when, p_frame, true, std::move(p_post));
  }

  world::CLayer* m_layer = nullptr;
  world::CInstance* m_painter = nullptr;
  world::CInstance* m_hooks = nullptr;  // runs DrawHook()
};

// Each case runs twice, views into the surface and views into the window where they may; both
// runs show the same window after every frame and end with the same surface and the same reads.
TEST_F(SurfaceStandInTest, EveryReadAfterDrawingInTheWindowSeesTheSurfacesPixels) {
  ASSERT_TRUE(f.r.Ready());
  int32_t other = -1;
  world::CInstance* gui = nullptr;  // hidden once its case is done
  std::vector<uint32_t> mid_read;
  // A green square into the application surface through the surface built-ins.
  const auto draw_into_surface = [&](script::VVObjectBase* p_self) {
    CallBuiltin(p_self, "surface_set_target", {double(App())});
    CallBuiltin(p_self, "draw_set_colour", {double(kGreen & 0xFFFFFF)});
    CallBuiltin(p_self, "draw_rectangle", {40, 20, 47, 27, 0});
    CallBuiltin(p_self, "surface_reset_target", {});
  };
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
         if (p_frame != 0) return;
         if (gui == nullptr) gui = Painter(m_layer, 1, 50, 10, 4, 4, kBlue);
         gui->flags |= world::kInstanceVisible;
       },
       nullptr, false},
      {"a Draw event writes the surface's texels (as buffer_set_surface does), then draws into the view",
       [&](int p_frame) {
         HookAt(2, p_frame, false, [&](script::VVObjectBase* p_self) {
           const std::vector<uint32_t> green(8 * 8, kGreen);
           G().WriteTextureRect(green.data(), G().texture_pages.Find(Surfaces().GetTexture(App()))->texture,
                                40, 20, 8, 8);
           CallBuiltin(p_self, "draw_set_colour", {double(kBlue & 0xFFFFFF)});
           CallBuiltin(p_self, "draw_rectangle", {20, 20, 27, 27, 0});
         });
       },
       nullptr, true},
      {"a Draw event draws into the surface inside another surface's target, then into the view",
       [&](int p_frame) {
         if (p_frame == 2)
           other = Surfaces().Create(gal_test::kWidth, gal_test::kHeight, -1, graphics::kSurfaceRgba8);
         HookAt(2, p_frame, false, [&](script::VVObjectBase* p_self) {
           CallBuiltin(p_self, "surface_set_target", {double(other)});
           draw_into_surface(p_self);
           CallBuiltin(p_self, "surface_reset_target", {});
           CallBuiltin(p_self, "draw_set_colour", {double(kBlue & 0xFFFFFF)});
           CallBuiltin(p_self, "draw_rectangle", {20, 20, 27, 27, 0});
         });
       },
       nullptr, true},
      {"the Post-Draw reads the screen (as draw_getpixel and screen_save do)",
       [&](int p_frame) { PostDrawAt(2, p_frame, [&](script::VVObjectBase*) { mid_read = f.r.Frame(); }); },
       [&] { return mid_read; }, true},
      {"the Post-Draw draws into the surface",
       [&](int p_frame) { PostDrawAt(2, p_frame, draw_into_surface); }, nullptr, true},
      {"the Post-Draw draws into the surface, then draws it letterboxed with its drawing off",
       [&](int p_frame) {
         PostDrawAt(2, p_frame, [&](script::VVObjectBase* p_self) {
           draw_into_surface(p_self);
           SetApplicationSurfaceDrawn(false);
           CallBuiltin(p_self, "draw_surface_stretched",
                       {double(App()), gal_test::kWidth / 4, 0, gal_test::kWidth / 2, gal_test::kHeight});
         });
       },
       nullptr, true},
      {"the Post-Draw resizes the surface at once, then turns its drawing off",
       [&](int p_frame) {
         PostDrawAt(2, p_frame, [&](script::VVObjectBase*) {
           ASSERT_TRUE(Surfaces().Resize(App(), 32, 32));
           SetApplicationSurfaceDrawn(false);
         });
       },
       nullptr, true},
      {"the Post-Draw turns the surface's drawing off",
       [&](int p_frame) {
         // As application_surface_draw_enable(false) does.
         PostDrawAt(2, p_frame, [](script::VVObjectBase*) { SetApplicationSurfaceDrawn(false); });
       },
       nullptr, true},
  };
  for (const Case& c : cases) {
    const Seen into_surface = Run(false, c.before, c.read);
    if (other >= 0) Surfaces().Free(other, false);
    other = -1;
    const Seen into_window = Run(true, c.before, c.read);
    if (other >= 0) Surfaces().Free(other, false);
    other = -1;
    if (gui != nullptr) gui->flags &= ~world::kInstanceVisible;
    EXPECT_EQ(into_surface.begins, 0) << c.name;
    EXPECT_EQ(into_window.begins > 0, c.stands_in) << c.name;
    ASSERT_EQ(into_surface.windows.size(), size_t(kStandInFrames)) << c.name;
    for (size_t frame = 0; frame < into_surface.windows.size(); ++frame) {
      EXPECT_FALSE(into_surface.windows[frame].empty()) << c.name;
      EXPECT_EQ(into_window.windows[frame], into_surface.windows[frame]) << c.name << ", frame " << frame;
    }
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
  ASSERT_FALSE(seen.windows.empty());
  const std::vector<uint32_t>& window = seen.windows.back();
  for (int frame = 0; frame < kStandInFrames; ++frame) {
    const size_t at = size_t(3 * gal_test::kWidth + 8 * frame + 1);
    ASSERT_LT(at, window.size());
    EXPECT_EQ(window[at], kRed) << frame;
    EXPECT_EQ(seen.surface[at], kRed) << frame;
  }
  EXPECT_EQ(seen.surface[size_t(20 * gal_test::kWidth + 20)], window[size_t(20 * gal_test::kWidth + 20)]);
  EXPECT_EQ(Surfaces().stand_in.Fills(), 1);
}

}  // namespace
}  // namespace layer
