// The whole draw of a room's frame through its views, layers and passes, read back on llvmpipe.
#include <gtest/gtest.h>

#include "runner/input/Input.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"
#include "tests/support/Room_Drawing.h"
#include "tests/support/Show_Every_Error.h"

namespace layer {
namespace {

using render_test::DrawLog;
using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;
using sprite_test::kWhite;
using sprite_test::kYellow;
using world::LayerKind;

using render_test::kNothing;

class RoomRenderTest : public render_test::RenderTest {};

// A UI layer laid out in the room display draws in each view's own space: its sprite at (0, 0)
// stands at the corner of both ports, though view 1 looks at the room from x = 16 on.
TEST_F(RoomRenderTest, UiLayersInTheRoomDisplayDrawInViewSpace) {
  ASSERT_TRUE(f.r.Ready());
  m_room.views_enabled = true;
  // clang-format off
  View(0, {.visible = true, .view_x = 0, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 0, .port_y = 0, .port_width = 32, .port_height = 32});
  View(1, {.visible = true, .view_x = 16, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 32, .port_y = 0, .port_width = 32, .port_height = 32});
  // clang-format on
  auto* sprite = AddElement<world::CSpriteElement>(Layer(0, world::LayerKind::kUiRoom));
  sprite->sprite_index = f.Sprite().index;
  Frame();
  for (const auto& [x, y] : {std::pair{1, 1}, {33, 1}, {35, 3}})
    EXPECT_EQ(Pixel(x, y), kYellow) << x << "," << y;
  EXPECT_EQ(Pixel(5, 5), kNothing);
  EXPECT_EQ(Pixel(37, 1), kNothing);
}

// Two views side by side: view 0 shows room (0, 0, 32, 32) on the left half; view 1 shows room
// (4, 0, 16, 16) doubled on the right half. Back to front: a red instance (room 0..8), a yellow
// sprite element (room 4..8), a green instance (room 6..10); a hidden layer in front would
// cover them with white. A Draw GUI rectangle is drawn over view 1 in window pixels, unscaled.
TEST_F(RoomRenderTest, ViewsShowTheLayersBackToFrontWithTheGuiOnTop) {
  ASSERT_TRUE(f.r.Ready());
  GetRoomRenderState().application_surface_enabled = true;
  m_room.views_enabled = true;
  m_room.clear_view_background = true;
  // clang-format off
  View(0, {.visible = true, .view_x = 0, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 0, .port_y = 0, .port_width = 32, .port_height = 32});
  View(1, {.visible = true, .view_x = 4, .view_y = 0, .view_width = 16, .view_height = 16,
           .port_x = 32, .port_y = 0, .port_width = 32, .port_height = 32});
  // clang-format on
  Painter(Layer(100), 0, 0, 0, 8, 8, kRed);
  auto* sprite = AddElement<world::CSpriteElement>(Layer(0));
  sprite->sprite_index = f.Sprite().index;
  sprite->x = sprite->y = 4;
  world::CLayer* front = Layer(-100);
  Painter(front, 0, 6, 6, 4, 4, kGreen);
  world::CLayer* hidden = Layer(-200);
  hidden->visible = false;
  Painter(hidden, 0, 0, 0, 16, 16, kWhite);
  Painter(front, 1, 36, 0, 8, 8, kBlue);  // Draw GUI: window pixels 36..44, 0..8
  Frame();
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {// View 0, one pixel per room unit.
               {1, 1, kRed},
               {5, 2, kRed},
               {5, 5, kYellow},
               {7, 7, kGreen},
               {9, 9, kGreen},
               {12, 12, kNothing},
               // View 1: room (x, y) at window (32 + 2 (x - 4), 2 y).
               {33, 9, kYellow},
               {38, 14, kGreen},
               {42, 18, kGreen},
               {33, 17, kNothing},
               {46, 2, kNothing},
               // The GUI rectangle over red room pixels, with its edges where it was asked.
               {37, 1, kBlue},
               {43, 7, kBlue},
               {35, 1, kRed},
               {45, 1, kNothing},
               {37, 9, kYellow}};
  for (const auto& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Window points reach the room through the view whose port holds them: view 0 shows room
// (100, 0, 32, 32) on the left half, view 1 room (4, 0, 16, 16) twice as wide on the right half's
// top half (rounded to whole room units). A point outside every port maps through the lowest
// view; with views off, or only ports without area, the window spreads over the room.
TEST_F(RoomRenderTest, WindowPointsMapThroughTheViewThatHoldsThem) {
  ASSERT_TRUE(f.r.Ready());
  GetRoomRenderState().application_surface_enabled = true;
  m_room.views_enabled = true;
  // clang-format off
  View(0, {.visible = true, .view_x = 100, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 0, .port_y = 0, .port_width = 32, .port_height = 32});
  View(1, {.visible = true, .view_x = 4, .view_y = 0, .view_width = 16, .view_height = 16,
           .port_x = 32, .port_y = 0, .port_width = 32, .port_height = 16});
  // clang-format on
  Frame();
  EXPECT_EQ(WindowViews().count, 2);
  const struct {
    float x, y;
    int32_t view;
    float room_x, room_y;
  } cases[] = {{5, 5, 0, 105, 5},
               {31, 31, 0, 131, 31},
               {40, 10, 1, 8, 10},
               {63, 15, 1, 20, 15},
               {40, 20, -1, 140, 20}};
  for (const auto& c : cases) {
    float x = -1, y = -1;
    WindowToRoomCoords(c.x, c.y, &x, &y);
    EXPECT_EQ(FindViewAtWindowPoint(c.x, c.y), c.view) << c.x << "," << c.y;
    EXPECT_EQ(x, c.room_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.room_y) << c.x << "," << c.y;
  }
  // One view's mapping on its own, and a view that maps nothing leaves the point alone.
  float x = -1, y = -1;
  WindowToViewCoords(1, 36, 4, &x, &y);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 4);
  x = y = -1;
  WindowToViewCoords(5, 36, 4, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);

  // Views whose ports have no area map no point: the 64 x 32 window spreads over the 128 x 64
  // room, as with views off.
  m_room.width = 128;
  m_room.height = 64;
  // clang-format off
  View(0, {.visible = true, .view_x = 100, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 0, .port_y = 0, .port_width = 0, .port_height = 32});
  View(1, {.visible = true, .view_x = 4, .view_y = 0, .view_width = 16, .view_height = 16,
           .port_x = 32, .port_y = 0, .port_width = 32, .port_height = 0});
  // clang-format on
  Frame();
  x = y = -1;
  WindowToRoomCoords(10, 4, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(FindViewAtWindowPoint(10, 4), -1);

  // Views off: their entries go, and the window spreads over the room.
  m_room.views_enabled = false;
  Frame();
  EXPECT_EQ(WindowViews().count, 0);
  WindowToRoomCoords(10, 4, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(FindViewAtWindowPoint(10, 4), -1);
}

// Every pass in its order for an instance that has them all; the layers' Draw runs once per
// view, and the GUI layer's Draw Begin and Draw End run in the GUI steps only.
TEST_F(RoomRenderTest, PassesRunInFrameOrder) {
  ASSERT_TRUE(f.r.Ready());
  Painter(Layer(0), 2, 0, 0, 1, 1, kRed);
  Painter(Layer(0, LayerKind::kUiGui), 2, 0, 0, 1, 1, kRed);
  Painter(Layer(0, LayerKind::kUiRoom), 0, 0, 0, 1, 1, kRed);
  Frame();
  const std::vector<std::string> expected = {
      "76:1", "76:2",                 // Pre-Draw: every layer
      "72:1", "0:1",  "0:3", "73:1",  // the view: room layers and view UI layers
      "77:1",                         // Post-Draw
      "72:2", "74:1", "0:2", "64:1",  // GUI: Draw Begin of GUI layers, GUI Begin, GUI layers, GUI
      "73:2", "75:1"};                // Draw End of GUI layers, GUI End
  EXPECT_EQ(DrawLog(), expected);
}

// A deactivated instance ends the event walk of a room layer (the deactivated ones are last) but
// is only skipped on a UI layer; an invisible instance is skipped.
TEST_F(RoomRenderTest, DeactivatedInstancesEndRoomLayerWalks) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* room_layer = Layer(0);
  world::CLayer* ui_layer = Layer(0, LayerKind::kUiRoom);
  world::CInstance* room_instances[3] = {Painter(room_layer, 2, 0, 0, 1, 1, kRed),
                                         Painter(room_layer, 2, 0, 0, 1, 1, kRed),
                                         Painter(room_layer, 2, 0, 0, 1, 1, kRed)};
  world::CInstance* ui_instances[3] = {Painter(ui_layer, 2, 0, 0, 1, 1, kRed),
                                       Painter(ui_layer, 2, 0, 0, 1, 1, kRed),
                                       Painter(ui_layer, 2, 0, 0, 1, 1, kRed)};
  room_instances[0]->flags &= ~world::kInstanceVisible;
  ui_instances[1]->flags |= world::kInstanceDeactivated;
  room_instances[1]->flags |= world::kInstanceDeactivated;
  world::CRoom::SortInstanceElement(&m_room, room_instances[1]);
  DrawLog().clear();
  DrawEventPass(f.r.graphics->view_bounds, world::EventKind::Draw, kDrawBegin, kViewLayers);
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{"72:3", "72:4", "72:6"}));
}

// With the application surface off and no Pre-Draw event the window is cleared before the views,
// whose content lands in the window directly.
TEST_F(RoomRenderTest, WithoutTheApplicationSurfaceTheWindowIsClearedAndDrawnInto) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  Painter(layer, 0, 0, 0, 4, 4, kRed);
  Frame();
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_EQ(Pixel(10, 10), kNothing);  // cleared, not the fixture's grey
  EXPECT_FALSE(f.r.graphics->surfaces.Exists(f.r.graphics->surfaces.application_surface));
}

// The application surface drawn with its aspect kept is centred between bars; drawn stretched
// it fills the window. Blending and the other states it turns off come back afterwards.
TEST_F(RoomRenderTest, TheApplicationSurfaceKeepsItsAspectBetweenBars) {
  ASSERT_TRUE(f.r.Ready());
  graphics::Graphics& graphics = *f.r.graphics;
  graphics::SurfaceTable& surfaces = graphics.surfaces;
  const int32_t surface = surfaces.Create(16, 16, -1, graphics::kSurfaceRgba8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(surfaces.SetTargetStage(0, surface, -1));
  graphics.targets.Clear(kRed, 1.0f, 0, graphics::kClearColour);
  ASSERT_TRUE(surfaces.ResetTarget());
  graphics.SetViewRectangle(0, 0, gal_test::kWidth, gal_test::kHeight, 0);
  const uint32_t blending = graphics.render_states.GetRenderState(graphics::kRsBlendEnable);
  DrawApplicationSurface(surface, 0, 0, gal_test::kWidth, gal_test::kHeight, true, true);
  EXPECT_EQ(Pixel(15, 10), sprite_test::kClear);
  EXPECT_EQ(Pixel(17, 10), kRed);
  EXPECT_EQ(Pixel(46, 10), kRed);
  EXPECT_EQ(Pixel(48, 10), sprite_test::kClear);
  EXPECT_EQ(graphics.render_states.GetRenderState(graphics::kRsBlendEnable), blending);
  DrawApplicationSurface(surface, 0, 0, gal_test::kWidth, gal_test::kHeight, false, true);
  EXPECT_EQ(Pixel(1, 10), kRed);
  surfaces.Free(surface, false);
}

// A GUI size of half the window doubles what the GUI events draw.
TEST_F(RoomRenderTest, TheGuiSizeScalesTheGuiPasses) {
  ASSERT_TRUE(f.r.Ready());
  GetRoomRenderState().gui_width = gal_test::kWidth / 2;
  GetRoomRenderState().gui_height = gal_test::kHeight / 2;
  Painter(Layer(0), 1, 2, 2, 4, 4, kBlue);  // GUI units 2..6: window pixels 4..12
  Frame();
  EXPECT_EQ(Pixel(3, 3), kNothing);
  EXPECT_EQ(Pixel(5, 5), kBlue);
  EXPECT_EQ(Pixel(11, 11), kBlue);
  EXPECT_EQ(Pixel(13, 13), kNothing);
}

// During the GUI steps, emptying the surface stack returns to GUI space (here half the window's
// size, so drawing is doubled), not to the view the stack entry kept.
TEST_F(RoomRenderTest, TheLastSurfaceResetInTheGuiPassReturnsToGuiSpace) {
  ASSERT_TRUE(f.r.Ready());
  graphics::Graphics& graphics = *f.r.graphics;
  ::testing_support::RoomDrawingStandIn room(graphics);
  room.gui_space = ReapplyGuiSpace;  // as the runner's room answers
  RoomRenderState& state = GetRoomRenderState();
  state.gui_width = gal_test::kWidth / 2;
  state.gui_height = gal_test::kHeight / 2;
  graphics.targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
  state.gui_pass = true;
  ApplyGuiSpace();
  graphics::SurfaceTable& surfaces = graphics.surfaces;
  const int32_t surface = surfaces.Create(8, 8, -1, graphics::kSurfaceRgba8);
  ASSERT_TRUE(surfaces.SetTargetStage(0, surface, -1));
  ASSERT_TRUE(surfaces.ResetTarget());
  graphics.draw.SetColour(kBlue & 0xFFFFFF);
  graphics.draw.Rectangle(2, 2, 5, 5, false);  // GUI units 2..6: window pixels 4..12
  graphics.FlushBatch();
  state.gui_pass = false;
  EXPECT_EQ(ReapplyGuiSpace(), false);
  EXPECT_NE(Pixel(3, 3), kBlue);
  EXPECT_EQ(Pixel(5, 5), kBlue);
  EXPECT_EQ(Pixel(11, 11), kBlue);
  EXPECT_NE(Pixel(13, 13), kBlue);
  surfaces.Free(surface, false);
}

// Switched off, the application surface is freed; switched on again it comes back at the size it
// had, not the window's. Unletterboxed, it covers the whole window.
TEST_F(RoomRenderTest, TheApplicationSurfaceComesBackAtItsSizeWhenSwitchedOnAgain) {
  ASSERT_TRUE(f.r.Ready());
  graphics::SurfaceTable& surfaces = f.r.graphics->surfaces;
  ApplicationSurfaceEnable(true);
  surfaces.application_width = 40;
  surfaces.application_height = 20;
  Frame();
  ASSERT_TRUE(surfaces.Exists(surfaces.application_surface));
  EXPECT_EQ(surfaces.GetWidth(surfaces.application_surface), 40);
  ApplicationSurfaceEnable(false);
  Frame();
  EXPECT_FALSE(surfaces.Exists(surfaces.application_surface));
  EXPECT_EQ(surfaces.application_width, gal_test::kWidth);
  ApplicationSurfaceEnable(true);
  Frame();
  ASSERT_TRUE(surfaces.Exists(surfaces.application_surface));
  EXPECT_EQ(surfaces.GetWidth(surfaces.application_surface), 40);
  EXPECT_EQ(surfaces.GetHeight(surfaces.application_surface), 20);
  const graphics::ViewBounds area = ApplicationSurfaceArea();
  EXPECT_EQ(area.right - area.left, float(gal_test::kWidth));
  EXPECT_EQ(area.bottom - area.top, float(gal_test::kHeight));
}

// A letterboxed surface keeps its aspect with bars at the sides or above and below; its edges are
// rounded to whole pixels, halves to even.
TEST(Letterbox, TheSurfacesAreaIsCentredAndRoundedToWholePixels) {
  const struct {
    float width, height;
    int32_t surface_width, surface_height;
    float left, top, right, bottom;
  } cases[] = {
      {64, 32, 7, 5, 10, 0, 55, 32},   // bars at the sides: 9.6 .. 54.4
      {32, 64, 5, 7, 0, 10, 32, 55},   // above and below
      {65, 32, 1, 1, 16, 0, 48, 32},   // 16.5 goes to 16
      {64, 32, 64, 32, 0, 0, 64, 32},  // same aspect: no bars
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << " " << c.surface_width << "x" << c.surface_height);
    const graphics::ViewBounds rect = LetterboxRect(c.width, c.height, c.surface_width, c.surface_height);
    EXPECT_EQ(rect.left, c.left);
    EXPECT_EQ(rect.top, c.top);
    EXPECT_EQ(rect.right, c.right);
    EXPECT_EQ(rect.bottom, c.bottom);
  }
}

// Shown virtual keys are white over the frame, their GUI rectangles (here at half the window's
// size) mapped onto the window; keys in use but not shown are not drawn.
TEST_F(RoomRenderTest, ShownVirtualKeysAreDrawnInWindowPixels) {
  ASSERT_TRUE(f.r.Ready());
  GetRoomRenderState().gui_width = gal_test::kWidth / 2;
  GetRoomRenderState().gui_height = gal_test::kHeight / 2;
  const auto add = [](int32_t p_x, int32_t p_y, int32_t p_right, int32_t p_bottom, int16_t p_flags) {
    input::VirtualKey* key = input::VirtualKeyAlloc();
    ASSERT_NE(key, nullptr);
    key->flags = p_flags;
    key->x = p_x, key->y = p_y, key->right = p_right, key->bottom = p_bottom;
  };
  add(2, 2, 6, 6, input::kVirtualKeyInUse | input::kVirtualKeyShown);  // window pixels 4..12
  add(20, 2, 24, 6, input::kVirtualKeyInUse);                          // hidden
  f.r.graphics->targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
  DrawVirtualKeys();
  input::VirtualKeysClear();
  EXPECT_EQ(Pixel(3, 3), sprite_test::kClear);
  EXPECT_EQ(Pixel(5, 5), kWhite);
  EXPECT_EQ(Pixel(11, 11), kWhite);
  EXPECT_EQ(Pixel(13, 13), sprite_test::kClear);
  EXPECT_EQ(Pixel(42, 6), sprite_test::kClear);
}

// A draw event that leaves a surface pushed ends the frame after Post-Draw: no GUI is drawn.
TEST_F(RoomRenderTest, AnUnbalancedSurfaceStackSkipsTheGui) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  Painter(layer, 1, 0, 0, 4, 4, kBlue);
  graphics::SurfaceTable& surfaces = f.r.graphics->surfaces;
  const int32_t surface = surfaces.Create(8, 8, -1, graphics::kSurfaceRgba8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(surfaces.SetTargetStage(0, surface, -1));
  const int32_t depth = surfaces.StackDepth();
  {
    const ::testing_support::ShowEveryError shown;
    Frame();
  }
  EXPECT_EQ(DrawLog(), std::vector<std::string>{});
  EXPECT_EQ(surfaces.StackDepth(), depth);
  (void)surfaces.ResetTarget();
}

}  // namespace
}  // namespace layer
