#pragma once
// A world with a current room and a 64 x 32 renderer on llvmpipe, for drawing rooms and layers
// and reading the frame back. Objects get draw events that paint a rectangle of the instance's
// image_blend colour over (x, y) to (x + image_xscale, y + image_yscale) and record the event
// ("<subtype>:<instance number>"); the sprites are the sprite fixture's 4 x 4 ones. The
// application surface is off unless a test turns it on.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/layer/Layer_Host.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace layer::render_test {

// What the room's draw clears the window to: its colour (black) with alpha 0.
inline constexpr uint32_t kNothing = 0x00000000;

// What the draw events saw, in order.
inline std::vector<std::string>& DrawLog() {
  static std::vector<std::string> log;
  return log;
}

template <int32_t kSubtype>
void PaintEvent(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  DrawLog().push_back(std::to_string(kSubtype) + ":" + std::to_string(instance->id - 100000));
  graphics::Graphics& graphics = *graphics::Graphics::Get();
  graphics.draw.SetColour(instance->image_blend);
  graphics.draw.SetAlpha(1);
  graphics.draw.Rectangle(instance->x, instance->y, instance->x + instance->image_xscale - 1,
                          instance->y + instance->image_yscale - 1, false);
}

// Calls the built-in named p_name with number arguments, as p_self's code does.
inline void CallBuiltin(script::VVObjectBase* p_self, const char* p_name,
                        std::initializer_list<double> p_args) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) {
    ADD_FAILURE() << p_name << " is not registered";
    return;
  }
  std::vector<script::RValue> args(p_args.size());
  size_t i = 0;
  for (double value : p_args) script::RValueInitReal(&args[i++], value);
  script::RValue result;
  script::RValueInitUndefined(&result);
  script::BuiltinFunctionAt(index)->function(result, p_self, p_self, int(args.size()), args.data());
  script::RValueFree(&result);
}

// Draws the instance's own sprite, and its sprite once more 8 pixels to the right at sub-image
// -1, through the sprite drawing built-ins.
inline void SpriteBuiltinsEvent(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  CallBuiltin(p_self, "draw_self", {});
  CallBuiltin(p_self, "draw_sprite", {double(instance->sprite_index), -1, instance->x + 8, instance->y});
}

// What object 5's Draw (p_post false) or Post-Draw event does (nothing while empty); a test sets
// them.
inline std::function<void(script::VVObjectBase*)>& DrawHook(bool p_post) {
  static std::function<void(script::VVObjectBase*)> hooks[2];
  return hooks[p_post ? 1 : 0];
}

template <bool kPost>
void DrawHookEvent(script::VVObjectBase* p_self, script::VVObjectBase*) {
  if (DrawHook(kPost)) DrawHook(kPost)(p_self);
}

inline void ClearDrawHooks() {
  DrawHook(false) = nullptr;
  DrawHook(true) = nullptr;
}

class RenderTest : public world::testing_support::WorldTest {
 protected:
  // Objects: 0 paints in Draw, 1 paints in Draw GUI, 2 runs every draw pass (and paints in Draw),
  // 3 has no event, 4 draws its sprite through the sprite drawing built-ins in Draw, 5 runs
  // DrawHook() in Draw and Post-Draw.
  void SetUp() override {
    WorldTest::SetUp();
    // Views then draw straight into the window, which each frame clears (nothing clears an
    // application surface but the room's own backgrounds).
    GetRoomRenderState().application_surface_enabled = false;
    DrawLog().clear();
    ClearDrawHooks();
    world::InitLayerPools();
    m_sites[0] = {"draw", nullptr, PaintEvent<kDrawNormal>, nullptr};
    m_sites[1] = {"gui", nullptr, PaintEvent<kDrawGui>, nullptr};
    m_sites[2] = {"begin", nullptr, PaintEvent<kDrawBegin>, nullptr};
    m_sites[3] = {"end", nullptr, PaintEvent<kDrawEnd>, nullptr};
    m_sites[4] = {"pre", nullptr, PaintEvent<kDrawPre>, nullptr};
    m_sites[5] = {"post", nullptr, PaintEvent<kDrawPost>, nullptr};
    m_sites[6] = {"gui_begin", nullptr, PaintEvent<kDrawGuiBegin>, nullptr};
    m_sites[7] = {"gui_end", nullptr, PaintEvent<kDrawGuiEnd>, nullptr};
    m_sites[8] = {"sprites", nullptr, SpriteBuiltinsEvent, nullptr};
    m_sites[9] = {"draw_hook", nullptr, DrawHookEvent<false>, nullptr};
    m_sites[10] = {"post_hook", nullptr, DrawHookEvent<true>, nullptr};
    m_link.Install(m_sites);
    using world::EventKind;
    wad::ObjectDesc painter = Named("o_painter");
    painter.events = {{EventKind::Draw, kDrawNormal, 0}};
    wad::ObjectDesc gui = Named("o_gui");
    gui.events = {{EventKind::Draw, kDrawGui, 1}};
    wad::ObjectDesc every = Named("o_every");
    every.events = {{EventKind::Draw, kDrawNormal, 0}, {EventKind::Draw, kDrawBegin, 2},
                    {EventKind::Draw, kDrawEnd, 3},    {EventKind::Draw, kDrawPre, 4},
                    {EventKind::Draw, kDrawPost, 5},   {EventKind::Draw, kDrawGuiBegin, 6},
                    {EventKind::Draw, kDrawGuiEnd, 7}, {EventKind::Draw, kDrawGui, 1}};
    wad::ObjectDesc sprites = Named("o_sprites");
    sprites.events = {{EventKind::Draw, kDrawNormal, 8}};
    wad::ObjectDesc hooks = Named("o_hooks");
    hooks.events = {{EventKind::Draw, kDrawNormal, 9}, {EventKind::Draw, kDrawPost, 10}};
    ASSERT_TRUE(LoadObjects({painter, gui, every, Named("o_plain"), sprites, hooks}));
    world::ObjectListsBuild();
    m_room.width = 64;
    m_room.height = 32;
  }
  void TearDown() override {
    ClearDrawHooks();
    CCameraManager::Get().Clear();
    world::CRoom::ClearLayers(&m_room);
    world::ObjectListsFree();
    WorldTest::TearDown();
  }

  world::CLayer* Layer(int32_t p_depth, world::LayerKind p_kind = world::LayerKind::kRoom) {
    return world::CRoom::CreateLayer(&m_room, p_depth, nullptr, p_kind);
  }
  // An instance of p_object on p_layer painting a p_width x p_height rectangle of p_colour.
  world::CInstance* Painter(world::CLayer* p_layer, int32_t p_object, float p_x, float p_y, float p_width,
                            float p_height, uint32_t p_colour) {
    world::CInstance* instance = Spawn(p_object, p_x, p_y);
    instance->image_xscale = p_width;
    instance->image_yscale = p_height;
    instance->image_blend = p_colour & 0xFFFFFF;
    world::CRoom::RemoveInstanceFromLayer(&m_room, instance);  // off the layer of its depth
    world::CRoom::AddInstanceToLayer(&m_room, p_layer, instance, 0);
    return instance;
  }
  // View p_index of the room as given, with a camera of its view rectangle.
  void View(int32_t p_index, world::RoomView p_view) {
    p_view.camera_id = CCameraManager::Get().CreateFromRoomView(p_view);
    m_room.views[size_t(p_index)] = p_view;
  }
  template <typename Element>
  Element* AddElement(world::CLayer* p_layer) {
    auto* element = world::TakeElement<Element>();
    (void)world::CRoom::AddElementToLayer(&m_room, p_layer, element, true);
    return element;
  }
  // One frame: begun, the room drawn, read back before the present.
  void Frame() {
    graphics::Graphics& graphics = *f.r.graphics;
    graphics.targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
    RenderRoom();
    graphics.FlushBatch();
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return f.Pixel(p_x, p_y); }

  sprite_test::DrawFixture f;
  script::CallSite m_sites[11];
  ::testing_support::TestLinkRecord m_link;
  CameraSystem m_cameras;  // an empty camera table for each test
};

}  // namespace layer::render_test
