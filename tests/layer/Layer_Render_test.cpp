// Layer elements drawn by the room's draw, read back on llvmpipe: backgrounds, tiles, sprite
// clips and text items.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/layer/Layer_Host.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace layer {
namespace {

using sprite_test::kBlue;
using sprite_test::kYellow;
using world::LayerKind;

using render_test::kNothing;

class LayerRenderTest : public render_test::RenderTest {
 protected:
  world::CBackgroundElement* Background(world::CLayer* p_layer, int32_t p_sprite) {
    auto* element = AddElement<world::CBackgroundElement>(p_layer);
    if (!element->background) element->background = std::make_unique<world::CLayerBackground>();
    element->background->sprite_index = p_sprite;
    return element;
  }
  // Pixels of the frame that are not the clear colour inside (or, with p_outside, outside) the
  // rectangle [left, right) x [top, bottom).
  int CountDrawn(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom, bool p_outside) {
    const std::vector<uint32_t> frame = f.r.Frame();
    int count = 0;
    for (int32_t y = 0; y < gal_test::kHeight; ++y)
      for (int32_t x = 0; x < gal_test::kWidth; ++x) {
        const bool inside = x >= p_left && x < p_right && y >= p_top && y < p_bottom;
        if (inside != p_outside && frame[size_t(y * gal_test::kWidth + x)] != kNothing) ++count;
      }
    return count;
  }
};

// A colour background fills the target of each view: view 0's port of the window, and view 1's
// own surface at the surface's size (the window's half behind its port stays empty). A stretched
// sprite background covers the room whatever the sprite's size and origin.
TEST_F(LayerRenderTest, BackgroundsFillTheViewTargetOrStretchOverTheRoom) {
  ASSERT_TRUE(f.r.Ready());
  graphics::SurfaceTable& surfaces = f.r.graphics->surfaces;
  const int32_t surface = surfaces.Create(8, 8, -1, graphics::kSurfaceRgba8);
  ASSERT_GE(surface, 0);
  m_room.views_enabled = true;
  m_room.clear_view_background = true;
  const world::RoomView view = {
      .visible = true, .view_width = 32, .view_height = 32, .port_width = 32, .port_height = 32};
  View(0, view);
  View(1, view);
  m_room.views[1].port_x = 32;
  m_room.views[1].surface_id = surface;
  world::CBackgroundElement* fill = Background(Layer(0), -1);
  fill->background->blend = kBlue & 0xFFFFFF;
  Frame();
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(31, 31), kBlue);
  EXPECT_EQ(Pixel(40, 10), kNothing);
  const std::vector<uint32_t> target = surfaces.Grab(surface, 0, 0, 8, 8);
  EXPECT_EQ(target, std::vector<uint32_t>(64, kBlue));
  surfaces.Free(surface, false);

  fill->background->visible = false;
  m_room.views_enabled = false;
  world::CBackgroundElement* stretched = Background(Layer(10), f.Sprite(2, 2).index);
  stretched->background->stretch = true;
  stretched->background->xscale = 0.25f;  // ignored while stretching
  Frame();
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 31}, {33, 17}})
    EXPECT_EQ(Pixel(x, y), kYellow) << x << "," << y;
}

// A colour background on a layer with a shader: the shader draws the fill, in the fill's colour,
// as it draws any textured quad (its texel times the vertex colour).
TEST_F(LayerRenderTest, AColourBackgroundOfAShadedLayerKeepsItsColour) {
  ASSERT_TRUE(f.r.Ready());
  wad::ShaderStageSpec pixel;
  pixel.textures = {"ts_BaseTexture"};
  pixel.body =
      "in vec4 v_Colour;\nin vec2 v_TexCoord;\nout vec4 out_Colour;\n"
      "void main() { out_Colour = texture(ts_BaseTexture, v_TexCoord) * v_Colour; }\n";
  const std::vector<std::optional<wad::ShaderSpec>> shaders = {
      wad::ShaderSpec{"sh_plain", 2, wad::TexturedVertexStage(), pixel, std::nullopt, std::nullopt}};
  wad::WadWriter writer;
  writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, shaders));
  const wad::WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;
  platform::ByteReader all(file.bytes);
  ASSERT_TRUE(f.r.graphics->shaders.LoadChunk(
      all.SubView(file.chunks.front().offset + 8, file.chunks.front().size), all));
  world::CLayer* layer = Layer(0);
  layer->shader = 0;
  world::CBackgroundElement* fill = Background(layer, -1);
  fill->background->blend = kBlue & 0xFFFFFF;
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  EXPECT_EQ(Pixel(5, 5), kBlue);
  EXPECT_EQ(Pixel(60, 30), kBlue);
}

// A background tiled across the room only, scrolled down by its layer's speed: after one step the
// strip of the 4 x 4 sprite stands three rows lower, along the whole width.
TEST_F(LayerRenderTest, TiledBackgroundsScrollWithTheirLayer) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  Background(layer, f.Sprite().index)->background->htiled = true;
  layer->vspeed = 3;
  m_room.UpdateLayers(60);
  Frame();
  for (const auto& [x, y] : {std::pair{0, 3}, {63, 6}, {31, 4}})
    EXPECT_EQ(Pixel(x, y), kYellow) << x << "," << y;
  for (const auto& [x, y] : {std::pair{0, 2}, {63, 7}, {31, 0}})
    EXPECT_EQ(Pixel(x, y), kNothing) << x << "," << y;
}

// Tiles are culled by their own rectangle before the layer offset moves them.
TEST_F(LayerRenderTest, TilesAreCulledByTheirOwnPosition) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  layer->x_offset = 20;
  const int32_t sprite = f.Sprite().index;
  for (float x : {-10.0f, 2.0f}) {
    auto* tile = AddElement<world::CTileElement>(layer);
    tile->visible = true;
    tile->sprite_index = sprite;
    tile->x = x;
    tile->width = tile->height = 4;
  }
  Frame();
  EXPECT_EQ(Pixel(11, 1), kNothing);  // -10 + 20: its own rectangle lies left of the room
  EXPECT_EQ(Pixel(23, 1), kYellow);
}

// An element's clip rectangle scissors it; the next element without one draws whole.
TEST_F(LayerRenderTest, ElementClipsScissorTheirElementOnly) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  const int32_t sprite = f.Sprite().index;
  for (float y : {0.0f, 16.0f}) {
    auto* bar = AddElement<world::CSpriteElement>(layer);
    bar->sprite_index = sprite;
    bar->y = y;
    bar->xscale = 16;  // 64 pixels wide
    if (y == 0)
      bar->clip_rect = std::make_unique<world::ElementClipRect>(world::ElementClipRect{0, 0, 7, 31});
  }
  Frame();
  EXPECT_EQ(Pixel(5, 1), kYellow);
  EXPECT_EQ(Pixel(12, 1), kNothing);
  EXPECT_EQ(Pixel(40, 17), kYellow);
  EXPECT_EQ(f.r.graphics->scissor_record.width, gal_test::kWidth);
}

// A sprite element tiled across its tiling area draws the tiles that show, in the phase of its
// position, and no more than the view holds however far the area reaches beyond it. Frame 1's
// left half is red and its right half green in the top rows.
TEST_F(LayerRenderTest, TiledSpriteElementsDrawOnlyTheTilesInView) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  auto* strip = AddElement<world::CSpriteElement>(layer);
  strip->sprite_index = f.Sprite().index;
  strip->image_index = 1;
  strip->x = 1;
  strip->htiled = true;
  constexpr uint32_t kRed = sprite_test::kRed;
  constexpr uint32_t kGreen = sprite_test::kGreen;
  struct Case {
    std::array<int32_t, 4> area;
    std::vector<std::pair<int32_t, uint32_t>> row;  // x and colour along the top row
  };
  const Case cases[] = {
      {{-200000, 0, 400000, 4}, {{0, kGreen}, {1, kRed}, {2, kRed}, {3, kGreen}, {61, kRed}, {63, kGreen}}},
      {{8, 0, 16, 4}, {{0, kNothing}, {1, kRed}, {24, kGreen}, {25, kNothing}, {63, kNothing}}},
      {{-200000, 0, 100, 4}, {{0, kNothing}, {1, kNothing}, {63, kNothing}}},
      {{200000, 0, 400000, 4}, {{0, kNothing}, {63, kNothing}}},
  };
  for (const Case& c : cases) {
    strip->tiling_area = c.area;
    const uint32_t vertices = f.r.graphics->batch.Statistics().frame_vertices;
    Frame();
    for (const auto& [x, colour] : c.row) EXPECT_EQ(Pixel(x, 0), colour) << c.area[0] << " at " << x;
    // The 64-pixel row holds 16 tiles of 4, and a few more cut by its ends: 4 vertices a tile.
    EXPECT_LE(f.r.graphics->batch.Statistics().frame_vertices - vertices, 4u * 20u) << c.area[0];
    EXPECT_EQ(CountDrawn(0, 4, 64, 32, false), 0) << c.area[0];
  }
}

// Which instance elements draw: live and visible ones, by their Draw event or their sprite;
// not those a sequence holds and draws, unless they ask to be drawn by their layer. Objects with
// and without the event may alternate along the layer.
TEST_F(LayerRenderTest, InstanceElementsDrawUnlessHiddenOrDrawnBySequence) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0, LayerKind::kUiRoom);
  const uint32_t held = world::kInstanceHeldBySequence | world::kInstanceDrawnBySequence;
  const struct {
    uint32_t set, cleared;
    bool drawn;
  } cases[] = {{0, 0, true},
               {0, world::kInstanceVisible, false},
               {world::kInstanceDeactivated, 0, false},
               {held, 0, false},
               {world::kInstanceHeldBySequence, world::kInstanceDrawnBySequence, true}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    world::CInstance* instance = Painter(layer, 0, 0, 0, 1, 1, kBlue);
    instance->flags = (instance->flags | c.set) & ~c.cleared;
    if (c.drawn) expected.push_back("0:" + std::to_string(instance->id - 100000));
  }
  world::CInstance* plain =
      Painter(layer, 3, 40, 20, 1, 1, sprite_test::kWhite);  // no Draw event: its sprite
  plain->sprite_index = f.Sprite().index;
  const world::CInstance* after_plain = Painter(layer, 0, 0, 0, 1, 1, kBlue);
  expected.push_back("0:" + std::to_string(after_plain->id - 100000));
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  EXPECT_EQ(render_test::DrawLog(), expected);
  EXPECT_EQ(Pixel(41, 21), kYellow);
}

// Instances without a Draw event draw their own sprites when sprites alternate along the layer:
// the walk finds a sprite again for each change of sprite index.
TEST_F(LayerRenderTest, InstancesOfAlternatingSpritesDrawTheirOwn) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0, LayerKind::kUiRoom);
  const int32_t yellow = f.Sprite(0, 0, {&f.entries[0]}).index;
  const int32_t quarters = f.Sprite(0, 0, {&f.entries[1]}).index;  // red at its top left
  const int32_t order[] = {yellow, quarters, yellow, quarters};
  for (int i = 0; i < 4; ++i)
    Painter(layer, 3, float(10 * i), 20, 1, 1, sprite_test::kWhite)->sprite_index = order[i];
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(10 * i, 20), i % 2 == 0 ? kYellow : sprite_test::kRed) << i;
}

// The layer walk draws a stretch of instances that draw plain with one sprite as one run; what
// each instance draws, and in which order, must be what the general entries draw one by one.
class PlainRunTest : public LayerRenderTest {
 protected:
  // An instance of the object without events on p_layer drawing p_sprite: plain, unless tinted.
  world::CInstance* SpriteInstance(world::CLayer* p_layer, int32_t p_sprite, float p_x, float p_y,
                                   float p_image_index = 0, uint32_t p_blend = sprite_test::kWhite) {
    world::CInstance* instance = Painter(p_layer, kPlainObject, p_x, p_y, 1, 1, p_blend);
    instance->sprite_index = p_sprite;
    instance->image_index = p_image_index;
    instance->UpdateSimpleDrawFlag();
    return instance;
  }
  // What the frame holds after p_draw, drawn over the clear, and the batches and vertices it sent.
  struct Drawn {
    std::vector<uint32_t> frame;
    uint64_t batches = 0;
    uint32_t vertices = 0;
  };
  Drawn DrawFrame(const std::function<void()>& p_draw) {
    graphics::Graphics& graphics = *f.r.graphics;
    graphics.targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
    graphics.FlushBatch();
    const graphics::BatchStatistics before = graphics.batch.Statistics();
    p_draw();
    graphics.FlushBatch();
    const graphics::BatchStatistics& after = graphics.batch.Statistics();
    return {f.r.Frame(), after.batches - before.batches, after.frame_vertices - before.frame_vertices};
  }
  // The layer drawn through the general entries, each instance alone in the layer's order: its
  // Draw event, else its sprite through DrawInstanceSprite.
  Drawn DrawnOneByOne(const world::CLayer& p_layer) {
    return DrawFrame([&] {
      f.r.graphics->SetCurrentDrawDepth(LayerDrawDepth(p_layer));
      for (const world::CLayerElement* element = p_layer.elements.first; element != nullptr;
           element = element->next) {
        world::CInstance* instance = static_cast<const world::CInstanceElement*>(element)->instance;
        if ((instance->flags & world::kInstanceVisible) == 0) continue;
        if (instance->object_index == kPainterObject)
          (void)world::PerformEventSafe(instance, instance, world::EventKind::Draw, kDrawNormal);
        else
          DrawInstanceSprite(*instance);
      }
    });
  }
  Drawn DrawnByTheWalk() {
    return DrawFrame([&] { DrawLayers(f.r.graphics->view_bounds, kViewLayers); });
  }

  static constexpr int32_t kPainterObject = 0;
  static constexpr int32_t kPlainObject = 3;
};

// Plain instances of a two-frame sprite, overlapping, broken by a Draw event, a tinted instance
// and other sprites, with a hidden and a culled instance and frame changes inside runs.
TEST_F(PlainRunTest, RunsDrawWhatEachInstanceDrawsAloneInTheSameOrder) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  const int32_t frames = f.Sprite().index;                        // yellow, then quarters
  const int32_t centred = f.Sprite(2, 2, {&f.entries[1]}).index;  // quarters about its centre
  constexpr int32_t kPainter = -1;                                // the painter's blue square
  const struct {
    int32_t sprite;
    float x, y, image_index;
    uint32_t blend;
    bool hidden;
  } scene[] = {
      // in the order drawn
      {frames, 0, 0, 0, sprite_test::kWhite, false},
      {frames, 2, 0, 1, sprite_test::kWhite, false},  // over the first: quarters, red at its top left
      {frames, 0, 0, 0, sprite_test::kWhite, true},
      {frames, -40, 0, 0, sprite_test::kWhite, false},  // outside the view
      {kPainter, 3, 1, 0, kBlue, false},
      {frames, 4, 1, 0, sprite_test::kWhite, false},  // over the square's right half
      {frames, 6, 1, 0, sprite_test::kRed, false},    // tinted: not plain
      {centred, 12, 2, 0, sprite_test::kWhite, false},
      {frames, 12, 2, 1.5f, sprite_test::kWhite, false},
      {frames, 20, 0, -0.5f, sprite_test::kWhite, false},  // truncated to frame 0
      {frames, 26, 0, 3.7f, sprite_test::kWhite, false},   // frame 3 wraps to 1
      {centred, 40, 20, 0, sprite_test::kWhite, false},
  };
  // An instance enters a room layer at its front: the last made is drawn first.
  for (auto it = std::rbegin(scene); it != std::rend(scene); ++it) {
    world::CInstance* instance =
        it->sprite == kPainter ? Painter(layer, kPainterObject, it->x, it->y, 2, 2, it->blend)
                               : SpriteInstance(layer, it->sprite, it->x, it->y, it->image_index, it->blend);
    if (it->hidden) instance->flags &= ~world::kInstanceVisible;
  }
  ASSERT_EQ(static_cast<const world::CInstanceElement*>(layer->elements.first)->instance->x, scene[0].x);

  const Drawn walk = DrawnByTheWalk();
  const Drawn alone = DrawnOneByOne(*layer);
  EXPECT_EQ(walk.frame, alone.frame);
  EXPECT_EQ(walk.batches, alone.batches);
  EXPECT_EQ(walk.vertices, alone.vertices);
  EXPECT_EQ(alone.vertices, 9u * graphics::kQuadVertices + 4u) << "nine sprite quads, the painter's square";
  for (const auto& [x, y, expected] : {std::tuple{0, 0, kYellow},
                                       {2, 0, sprite_test::kRed},
                                       {3, 1, kBlue},
                                       {4, 1, kYellow},
                                       {6, 1, sprite_test::kRed},
                                       {11, 3, kBlue},
                                       {13, 3, sprite_test::kRed},
                                       {20, 0, kYellow},
                                       {26, 0, sprite_test::kRed}})
    EXPECT_EQ(walk.frame[size_t(y * gal_test::kWidth + x)], expected) << x << "," << y;
}

// A run longer than the room a quad batch has left: the batch is sent where one reservation a
// quad sends it (full batches of the most quads), and the culled instances take no room.
TEST_F(PlainRunTest, ARunAcrossTheBatchsEndSendsTheBatchesOfOneQuadAtATime) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  const int32_t frames = f.Sprite().index;
  constexpr int32_t kInstances = int32_t(graphics::kMaxQuadBatch) * 5 / 4;  // more than a batch drawn
  constexpr int32_t kCulledEvery = 7;
  int32_t drawn = 0;
  for (int32_t i = 0; i < kInstances; ++i) {
    const bool culled = i % kCulledEvery == 0;
    SpriteInstance(layer, frames, culled ? -40.0f : float(i % 60), float(i % 28), float(i % 2));
    drawn += culled ? 0 : 1;
  }
  const Drawn walk = DrawnByTheWalk();
  const Drawn alone = DrawnOneByOne(*layer);
  EXPECT_EQ(walk.batches, 2u);
  EXPECT_EQ(walk.batches, alone.batches);
  EXPECT_EQ(walk.vertices, uint32_t(drawn) * graphics::kQuadVertices);
  EXPECT_EQ(walk.vertices, alone.vertices);
  EXPECT_EQ(f.r.graphics->batch.Statistics().largest_batch,
            graphics::kMaxQuadBatch * graphics::kQuadVertices);
  EXPECT_EQ(walk.frame, alone.frame);
}

// An instance's Draw event drawing through the sprite drawing built-ins: draw_self draws its
// sprite at its image index plus the pending wrap offset (then cleared), with its scales and
// blend; draw_sprite at sub-image -1 draws its image index.
TEST_F(LayerRenderTest, DrawEventsDrawSpritesThroughTheBuiltins) {
  ASSERT_TRUE(f.r.Ready());
  script::ClearBuiltinFunctions();
  graphics::RegisterGraphicsBuiltins(sprite::RegisterSpriteDrawBuiltins);
  world::CInstance* drawer = Painter(Layer(0), 4, 20, 4, 1, 1, sprite_test::kWhite);
  drawer->sprite_index = f.Sprite().index;
  drawer->image_index = 1;
  drawer->image_wrap = 4;  // frame 5: frame 1 of 2
  drawer->image_yscale = 2;
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  for (const auto& [x, y, expected] : {std::tuple{20, 4, sprite_test::kRed},
                                       {23, 5, sprite_test::kGreen},
                                       {20, 8, sprite_test::kBlue},
                                       {23, 11, sprite_test::kWhite},
                                       {28, 4, sprite_test::kRed},
                                       {28, 6, sprite_test::kBlue}})
    EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
  EXPECT_EQ(drawer->image_wrap, 0) << "draw_self took the pending offset";
  script::ClearBuiltinFunctions();
}

script::RValue& BeginScript(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                            script::RValue**) {
  render_test::DrawLog().push_back("begin@" + std::to_string(GetRoomRenderState().current_layer_id));
  return r_result;
}
script::RValue& EndScript(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                          script::RValue**) {
  render_test::DrawLog().push_back("end@" + std::to_string(GetRoomRenderState().current_layer_id));
  return r_result;
}

// A layer's begin and end scripts run around its elements with the layer as the current one; a
// hidden layer runs neither.
TEST_F(LayerRenderTest, LayerScriptsRunAroundVisibleLayersOnly) {
  ASSERT_TRUE(f.r.Ready());
  std::vector<std::string> expected;
  for (bool visible : {true, false}) {
    world::CLayer* layer = Layer(visible ? 0 : -10);
    layer->visible = visible;
    script::RValue begin = script::RValueMakeMethod(BeginScript, nullptr);
    script::RValue end = script::RValueMakeMethod(EndScript, nullptr);
    layer->SetBeginScript(begin);
    layer->SetEndScript(end);
    script::RValueFree(&begin);
    script::RValueFree(&end);
    world::CInstance* instance = Painter(layer, 0, 0, 0, 1, 1, kBlue);
    if (visible) {
      const std::string id = std::to_string(layer->id);
      expected = {"begin@" + id, "0:" + std::to_string(instance->id - 100000), "end@" + id};
    }
  }
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  EXPECT_EQ(render_test::DrawLog(), expected);
  EXPECT_EQ(GetRoomRenderState().current_layer_id, -1);
}

script::RValue& EventScript(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                            script::RValue**) {
  const script::ErrorContext& context = script::GetErrorContext();
  render_test::DrawLog().push_back(std::to_string(context.event_type) + "/" +
                                   std::to_string(context.event_subtype));
  return r_result;
}

// A layer's scripts run as the event of the pass that draws the layer, (8, 0) when the layers are
// drawn; the event in force before comes back after them.
TEST_F(LayerRenderTest, LayerScriptsRunAsTheDrawEvent) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  script::RValue script = script::RValueMakeMethod(EventScript, nullptr);
  layer->SetBeginScript(script);
  layer->SetEndScript(script);
  script::RValueFree(&script);
  script::ErrorContext& context = script::GetErrorContext();
  const script::ErrorContext saved = context;
  context.event_type = 3;  // a step event's
  context.event_subtype = 1;
  DrawLayers(f.r.graphics->view_bounds, kViewLayers);
  EXPECT_EQ(render_test::DrawLog(), (std::vector<std::string>{"8/0", "8/0"}));
  EXPECT_EQ(context.event_type, 3);
  EXPECT_EQ(context.event_subtype, 1);
  context = saved;
}

// A text item's frame size is the script's real: past the integer range, or NaN, it truncates as
// any real does, and the item still draws.
TEST_F(LayerRenderTest, TextItemFramesPastTheIntegerRangeStillDraw) {
  ASSERT_TRUE(f.r.Ready());
  auto* text = AddElement<world::CTextItemElement>(Layer(0));
  text->text = "W";
  text->x = 10;
  text->y = 4;
  for (float size : {1e20f, std::nanf("")}) {
    text->frame_width = size;
    text->frame_height = size;
    Frame();
    EXPECT_GT(CountDrawn(10, 0, 30, 32, false), 0) << size;
  }
}

// A wrapped text item wider than its frame is clipped to the frame through the stencil and
// leaves the render states as it found them; unwrapped, it draws whole. The layer's offset does
// not move it.
TEST_F(LayerRenderTest, WrappedTextItemsAreClippedToTheirFrame) {
  ASSERT_TRUE(f.r.Ready());
  world::CLayer* layer = Layer(0);
  layer->x_offset = 30;
  auto* text = AddElement<world::CTextItemElement>(layer);
  text->text = "WWWWWWWW WWWWWWWW WWWWWWWW";
  text->x = 10;
  text->y = 4;
  text->frame_width = 8;
  text->frame_height = 8;
  text->wrap = true;
  graphics::RenderStateManager& states = f.r.graphics->render_states;
  const int kWatched[] = {graphics::kRsStencilEnable, graphics::kRsStencilRef,  graphics::kRsStencilFunc,
                          graphics::kRsStencilPass,   graphics::kRsColourWrite, graphics::kRsDepthWrite,
                          graphics::kRsAlphaTest};
  std::vector<uint32_t> before;
  for (int state : kWatched) before.push_back(states.GetRenderState(state));
  Frame();
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(states.GetRenderState(kWatched[i]), before[i]) << kWatched[i];
  EXPECT_EQ(TextClipDepth(), 0);
  EXPECT_GT(CountDrawn(10, 4, 20, 14, false), 0);
  EXPECT_EQ(CountDrawn(10, 4, 20, 14, true), 0);

  text->wrap = false;
  Frame();
  EXPECT_GT(CountDrawn(10, 4, 20, 14, true), 0);

  text->text = "W";
  Frame();
  EXPECT_GT(CountDrawn(10, 0, 30, 32, false), 0);
  EXPECT_EQ(CountDrawn(10, 0, 30, 32, true), 0);  // nothing where the layer offset would put it
}

}  // namespace
}  // namespace layer
