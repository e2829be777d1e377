#include "runner/layer/Layer_Render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runner/layer/Camera_Views.h"
#include "runner/layer/Layer_Effects.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Room_Render.h"
#include "runner/layer/Sequence_Draw.h"
#include "runner/layer/Text_Item_Draw.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Instance_Run.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;
using graphics::ViewBounds;
using world::CLayer;
using world::CLayerElement;
using world::LayerElementKind;

// Sets the sprite's origin for the guard's life and puts the old one back.
class SpriteOriginScope {
 public:
  SpriteOriginScope(sprite::CSprite& p_sprite, int32_t p_x, int32_t p_y)
      : m_sprite(p_sprite), m_x(p_sprite.x_origin), m_y(p_sprite.y_origin) {
    p_sprite.x_origin = p_x;
    p_sprite.y_origin = p_y;
  }
  ~SpriteOriginScope() {
    m_sprite.x_origin = m_x;
    m_sprite.y_origin = m_y;
  }
  SpriteOriginScope(const SpriteOriginScope&) = delete;
  SpriteOriginScope& operator=(const SpriteOriginScope&) = delete;

 private:
  sprite::CSprite& m_sprite;
  int32_t m_x;
  int32_t m_y;
};

// Saves world, view and projection and the render states for the guard's life.
class FullTargetScope {
 public:
  explicit FullTargetScope(Graphics& p_graphics) : m_graphics(p_graphics) {
    for (int kind = 0; kind < 3; ++kind) m_saved[kind] = p_graphics.targets.GetMatrix(kind);
    p_graphics.render_states.PushState();
  }
  ~FullTargetScope() {
    m_graphics.FlushBatch();
    m_graphics.targets.SetViewProjection(&m_saved[graphics::kMatrixWorld], &m_saved[graphics::kMatrixView],
                                         &m_saved[graphics::kMatrixProjection]);
    m_graphics.render_states.PopState(false);
  }
  FullTargetScope(const FullTargetScope&) = delete;
  FullTargetScope& operator=(const FullTargetScope&) = delete;

 private:
  Graphics& m_graphics;
  graphics::Matrix44 m_saved[3];
};

// The element clips of one layer walk. The scissor in force when the walk began is the one to
// go back to; Restore runs on every way out of the walk.
class ElementClip {
 public:
  explicit ElementClip(Graphics& p_graphics) : m_graphics(p_graphics), m_saved(p_graphics.scissor_record) {}
  ~ElementClip() { Restore(); }
  ElementClip(const ElementClip&) = delete;
  ElementClip& operator=(const ElementClip&) = delete;

  void Apply(const CLayer& p_layer, const world::ElementClipRect* p_rect);
  void Restore() {
    if (!m_active) return;
    m_graphics.FlushBatch();
    m_graphics.SetScissorRect(m_saved.x, m_saved.y, m_saved.width, m_saved.height);
    m_active = false;
  }

 private:
  Graphics& m_graphics;
  graphics::ViewportRecord m_saved;
  bool m_active = false;
  world::ElementClipRect m_rect{};
};

// The scale from room units to port pixels of the active view: 1 on room layers and GUI layers.
void ClipScale(const CLayer& p_layer, float* out_x, float* out_y) {
  *out_x = *out_y = 1.0f;
  if (p_layer.kind == world::LayerKind::kRoom || p_layer.kind == world::LayerKind::kUiGui) return;
  const Graphics& graphics = *Graphics::Get();
  const graphics::ViewArea& view = graphics.view_area;
  if (view.width == 0 || view.height == 0) return;
  *out_x = float(graphics.viewport_record.width) / view.width;
  *out_y = float(graphics.viewport_record.height) / view.height;
}

// A point of GUI space in window pixels through the view matrix.
void GuiPointToWindow(const graphics::Matrix44& p_view, int32_t p_frame_width, int32_t p_frame_height,
                      float p_x, float p_y, float* out_x, float* out_y) {
  const auto& m = p_view.m;
  *out_x = p_x * m[0] + p_y * m[4] + m[12] + float(p_frame_width / 2);
  *out_y = p_x * m[1] + p_y * m[5] + m[13] + float(p_frame_height / 2);
}

void ElementClip::Apply(const CLayer& p_layer, const world::ElementClipRect* p_rect) {
  if (p_rect == nullptr) return Restore();
  if (m_active && *p_rect == m_rect) return;
  const auto [left, top, right, bottom] = *p_rect;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  ClipScale(p_layer, &scale_x, &scale_y);
  const world::CRoom* room = world::CurrentRoom();
  const bool offset = room != nullptr && room->views_enabled;
  const float offset_x = offset ? float(m_graphics.viewport_record.x) : 0.0f;
  const float offset_y = offset ? float(m_graphics.viewport_record.y) : 0.0f;
  float x = left * scale_x + offset_x;
  float y = top * scale_y + offset_y;
  float width = (right - left + 1) * scale_x;
  float height = (bottom - top + 1) * scale_y;
  if (p_layer.kind == world::LayerKind::kUiGui) {
    const graphics::Matrix44& view = m_graphics.targets.GetMatrix(graphics::kMatrixView);
    const int32_t frame_width = m_graphics.display.FrameWidth();
    const int32_t frame_height = m_graphics.display.FrameHeight();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GuiPointToWindow(view, frame_width, frame_height, x, y, &x1, &y1);
    GuiPointToWindow(view, frame_width, frame_height, x + width, y + height, &x2, &y2);
    x = x1;
    y = y1;
    width = x2 - x1;
    height = y2 - y1;
  }
  m_graphics.FlushBatch();
  m_graphics.SetScissorRect(int32_t(x), int32_t(y), int32_t(width), int32_t(height));
  m_rect = *p_rect;
  m_active = true;
}

// Whether a tile's own rectangle (without the layer offset) meets the cull rectangle.
bool TileVisible(const ViewBounds& p_cull, float p_x, float p_y, float p_width, float p_height) {
  const float x2 = p_x + p_width;
  const float y2 = p_y + p_height;
  return std::min(p_x, x2) <= p_cull.right && std::min(p_y, y2) <= p_cull.bottom &&
         std::max(p_x, x2) >= p_cull.left && std::max(p_y, y2) >= p_cull.top;
}

// What the walk of one layer looks up once for many instance elements. The sprites are found
// again after any Draw event ran (a script may add or delete sprites).
struct ElementLookups {
  ObjectEventLookup draw_event{world::EventKind::Draw, kDrawNormal};
  sprite::SpriteIndexMemo sprites;
};

void DrawSprite(world::CInstance& r_instance, const sprite::CSprite& p_sprite) {
  if (p_sprite.kind == sprite::SpriteKind::Skeleton) {
    // The instance's own skeleton, at its image index with the wrap offset taken, the instance
    // being the current skeleton owner meanwhile.
    const sprite::SkeletonOwnerScope owner(&r_instance);
    p_sprite.DrawForInstance(r_instance.TakeImageFrame(), r_instance.x, r_instance.y, r_instance.image_xscale,
                             r_instance.image_yscale, r_instance.image_angle, r_instance.image_blend,
                             r_instance.image_alpha);
    return;
  }
  if ((r_instance.flags & world::kInstanceSimpleDraw) != 0) {
    p_sprite.DrawForInstanceSimple(r_instance.image_index, r_instance.x, r_instance.y);
    return;
  }
  p_sprite.DrawForInstance(r_instance.image_index, r_instance.x, r_instance.y, r_instance.image_xscale,
                           r_instance.image_yscale, r_instance.image_angle, r_instance.image_blend,
                           r_instance.image_alpha);
}

constexpr float kOpaqueAlpha = 255.0f;  // a background colour's alpha byte when it hides what is behind

// The flags of an instance that ClassifyInstance finds drawn plain by its sprite, when its object
// has no Draw event: visible, live, simple, not held by a sequence.
constexpr uint32_t kPlainTestFlags =
    kInstanceDrawTestFlags | world::kInstanceSimpleDraw | world::kInstanceHeldBySequence;
constexpr uint32_t kPlainFlags = world::kInstanceVisible | world::kInstanceSimpleDraw;

// What Draw (8, 0) of an instance element does.
enum class InstanceDraw {
  kNothing,
  kEndWalk,      // a deactivated instance on a room layer: the deactivated ones are last
  kEvent,        // its Draw event
  kSprite,       // its sprite, scaled, turned or tinted
  kPlainSprite,  // its sprite drawn plain: it may join a run (sprite::PlainInstanceRun)
};

// What the element's instance draws, and out_sprite its sprite when it draws that.
InstanceDraw ClassifyInstance(const CLayer& p_layer, const world::CInstance* p_instance,
                              ElementLookups& r_lookups, const sprite::CSprite** out_sprite) {
  if (p_instance == nullptr) return InstanceDraw::kNothing;
  if ((p_instance->flags & world::kInstanceDeactivated) != 0)
    return p_layer.kind == world::LayerKind::kRoom ? InstanceDraw::kEndWalk : InstanceDraw::kNothing;
  if (!IsDrawable(*p_instance)) return InstanceDraw::kNothing;
  const uint32_t sequence_drawn = world::kInstanceHeldBySequence | world::kInstanceDrawnBySequence;
  if ((p_instance->flags & sequence_drawn) == sequence_drawn) return InstanceDraw::kNothing;
  if (p_instance->object == nullptr) return InstanceDraw::kNothing;
  if (r_lookups.draw_event.Has(*p_instance->object)) return InstanceDraw::kEvent;
  *out_sprite = r_lookups.sprites.Find(p_instance->sprite_index);
  if (*out_sprite == nullptr) return InstanceDraw::kNothing;
  const bool plain = (p_instance->flags & world::kInstanceSimpleDraw) != 0 &&
                     (*out_sprite)->kind != sprite::SpriteKind::Skeleton;
  return plain ? InstanceDraw::kPlainSprite : InstanceDraw::kSprite;
}

// Starts loading the instance of the next element while this one draws: the fields the drawing
// reads: the walked fields' record and the instance's first line of its own fields.
void LoadAhead(const CLayerElement* p_next) {
  if (p_next == nullptr || p_next->kind != LayerElementKind::kInstance) return;
  const world::CInstance* instance = static_cast<const world::CInstanceElement*>(p_next)->instance;
  if (instance == nullptr) return;
  __builtin_prefetch(instance->HotFields());
  __builtin_prefetch(&instance->xstart);
}

// Draws the plain instance element p_first and, as one run with it, the instance elements after
// it that draw plain with the same sprite under the same clip (those that draw nothing between
// them included); answers the first element after the run. Nothing runs a script in between, so
// the elements stay where they are.
CLayerElement* DrawPlainRun(const CLayer& p_layer, const CLayerElement& p_first,
                            const sprite::CSprite& p_sprite, ElementLookups& r_lookups) {
  sprite::PlainInstanceRun run(p_sprite);
  const world::CInstance* instance = static_cast<const world::CInstanceElement&>(p_first).instance;
  const int32_t sprite_index = instance->sprite_index;
  const world::CObjectDef* object = instance->object;
  const world::ElementClipRect* clip = p_first.clip_rect.get();
  CLayerElement* element = p_first.next;
  while (true) {
    run.Draw(instance->image_index, instance->x, instance->y);
    // The next element that draws: a plain instance of the same sprite joins the run.
    for (;; element = element->next) {
      if (element == nullptr || element->layer != &p_layer || element->kind != LayerElementKind::kInstance ||
          element->clip_rect.get() != clip)
        return element;
      LoadAhead(element->next);
      instance = static_cast<const world::CInstanceElement*>(element)->instance;
      // The common case without a look-up: visible, live, drawn plain, not held by a sequence,
      // of the run's object (no Draw event) and sprite.
      if (instance != nullptr && (instance->flags & kPlainTestFlags) == kPlainFlags &&
          instance->object == object && instance->sprite_index == sprite_index)
        break;
      const sprite::CSprite* sprite = nullptr;
      const InstanceDraw draw = ClassifyInstance(p_layer, instance, r_lookups, &sprite);
      if (draw == InstanceDraw::kNothing) continue;
      if (draw != InstanceDraw::kPlainSprite || instance->sprite_index != sprite_index) return element;
      break;
    }
    element = element->next;
  }
}

// Draw (8, 0) of an instance element, and of the run it starts when it draws plain (io_next: the
// element after the run); false when the walk of this layer ends here.
bool DrawInstanceElement(const CLayer& p_layer, const world::CInstanceElement& p_element,
                         ElementLookups& r_lookups, CLayerElement** io_next) {
  world::CInstance* instance = p_element.instance;
  const sprite::CSprite* sprite = nullptr;
  switch (ClassifyInstance(p_layer, instance, r_lookups, &sprite)) {
    case InstanceDraw::kNothing:
      return true;
    case InstanceDraw::kEndWalk:
      return false;
    case InstanceDraw::kEvent:
      (void)world::PerformEventSafe(instance, instance, world::EventKind::Draw, kDrawNormal);
      r_lookups.sprites.Forget();
      return true;
    case InstanceDraw::kSprite:
      DrawSprite(*instance, *sprite);
      return true;
    case InstanceDraw::kPlainSprite:
      *io_next = DrawPlainRun(p_layer, p_element, *sprite, r_lookups);
      return true;
  }
  return true;
}

void DrawOldTiles(const ViewBounds& p_cull, const CLayer& p_layer,
                  const world::COldTileGroupElement& p_element) {
  for (const world::OldTileEntry& tile : p_element.tiles) {
    if (!tile.visible) continue;
    if (!TileVisible(p_cull, tile.x, tile.y, tile.width * tile.xscale, tile.height * tile.yscale)) continue;
    const sprite::CSprite* sprite = sprite::FindSpriteByIndex(int32_t(tile.sprite_index));
    if (sprite == nullptr) continue;
    sprite->DrawPart(0, tile.left, tile.top, tile.width, tile.height, p_layer.x_offset + tile.x,
                     p_layer.y_offset + tile.y, tile.xscale, tile.yscale, uint32_t(int32_t(tile.blend)),
                     tile.alpha);
  }
}

// One axis (start, length) of a tiling area narrowed to the view's sides held within it: the
// part in view, or the area's edge nearest the view when none of it is. A negative length stays.
void NarrowTilingAxis(float p_low, float p_high, float* io_start, float* io_length) {
  if (*io_length < 0) return;
  const float end = *io_start + *io_length;
  const float start = std::clamp(p_low, *io_start, end);
  *io_length = std::clamp(p_high, *io_start, end) - start;
  *io_start = start;
}

void DrawSpriteElement(const CLayer& p_layer, const world::CSpriteElement& p_element) {
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_element.sprite_index);
  if (sprite == nullptr) return;
  const float x = p_layer.x_offset + p_element.x;
  const float y = p_layer.y_offset + p_element.y;
  if (!p_element.htiled && !p_element.vtiled) {
    sprite->DrawExt(p_element.image_index, x, y, p_element.xscale, p_element.yscale, p_element.angle,
                    p_element.blend, p_element.alpha);
    return;
  }
  // Only the part of the area in view can show, and the tiles' places follow the element's
  // position alone: narrowing the area to the view keeps every tile that shows and bounds the
  // count of tiles for an area far larger than the view.
  const ViewBounds& view = Graphics::Get()->view_bounds;
  float region[4] = {float(p_element.tiling_area[0]), float(p_element.tiling_area[1]),
                     float(p_element.tiling_area[2]), float(p_element.tiling_area[3])};
  if (p_element.htiled) NarrowTilingAxis(view.left, view.right, &region[0], &region[2]);
  if (p_element.vtiled) NarrowTilingAxis(view.top, view.bottom, &region[1], &region[3]);
  sprite->DrawTiled(p_element.image_index, x, y, p_element.xscale, p_element.yscale, p_element.htiled,
                    p_element.vtiled, region, p_element.blend, p_element.alpha);
}

void DrawTileElement(const ViewBounds& p_cull, const CLayer& p_layer, const world::CTileElement& p_element) {
  if (!p_element.visible) return;
  if (!TileVisible(p_cull, p_element.x, p_element.y, float(p_element.width) * p_element.xscale,
                   float(p_element.height) * p_element.yscale))
    return;
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_element.sprite_index);
  if (sprite == nullptr) return;
  sprite->DrawPart(0, float(p_element.left), float(p_element.top), float(p_element.width),
                   float(p_element.height), p_layer.x_offset + p_element.x, p_layer.y_offset + p_element.y,
                   p_element.xscale, p_element.yscale, p_element.blend, p_element.alpha);
}

// One element by kind (io_next: the element to go on with); false when the layer's walk ends.
bool DrawElement(const ViewBounds& p_cull, const CLayer& p_layer, CLayerElement& p_element,
                 ElementLookups& r_lookups, CLayerElement** io_next) {
  switch (p_element.kind) {
    case LayerElementKind::kBackground:
      DrawBackgroundElement(p_cull, p_layer, static_cast<const world::CBackgroundElement&>(p_element));
      return true;
    case LayerElementKind::kInstance:
      return DrawInstanceElement(p_layer, static_cast<const world::CInstanceElement&>(p_element), r_lookups,
                                 io_next);
    case LayerElementKind::kOldTileGroup:
      DrawOldTiles(p_cull, p_layer, static_cast<const world::COldTileGroupElement&>(p_element));
      return true;
    case LayerElementKind::kSprite:
      DrawSpriteElement(p_layer, static_cast<const world::CSpriteElement&>(p_element));
      return true;
    case LayerElementKind::kTile:
      DrawTileElement(p_cull, p_layer, static_cast<const world::CTileElement&>(p_element));
      return true;
    case LayerElementKind::kTextItem:
      DrawTextItemElement(p_cull, p_layer, static_cast<const world::CTextItemElement&>(p_element));
      return true;
    case LayerElementKind::kTilemap:
      DrawTilemapElement(p_cull, &p_layer, static_cast<const world::CTilemapElement&>(p_element), 0, 0, 0);
      return true;
    case LayerElementKind::kParticleSystem:
      DrawParticleSystemElement(p_layer, static_cast<const world::CParticleSystemElement&>(p_element));
      return true;
    case LayerElementKind::kSequence:
      DrawSequenceElement(p_cull, p_layer, static_cast<world::CSequenceElement&>(p_element));
      return true;
    case LayerElementKind::kNone:
      return true;
  }
  return true;  // a kind outside 1..9 is skipped
}

// A UI layer laid out in the room display draws in view space: the viewport and camera are set
// for it on entry and given back on exit. The saved records are kept here as well as in the layer,
// so a Draw event that destroys the layer cannot change what is restored.
class ViewSpaceScope {
 public:
  explicit ViewSpaceScope(CLayer& p_layer) : m_on(p_layer.kind == world::LayerKind::kUiRoom) {
    if (!m_on) return;
    const RoomRenderState& state = GetRoomRenderState();
    BeginViewSpaceDraw(p_layer.saved_viewport, p_layer.saved_view, state.view_scale_x, state.view_scale_y);
    m_viewport = p_layer.saved_viewport;
    m_view = p_layer.saved_view;
  }
  ~ViewSpaceScope() {
    if (m_on) EndViewSpaceDraw(m_viewport, m_view);
  }
  ViewSpaceScope(const ViewSpaceScope&) = delete;
  ViewSpaceScope& operator=(const ViewSpaceScope&) = delete;

 private:
  bool m_on;
  std::array<int32_t, 4> m_viewport{};
  std::array<float, 4> m_view{};
};

void DrawLayer(Graphics& p_graphics, const ViewBounds& p_cull, CLayer& p_layer) {
  p_graphics.SetCurrentDrawDepth(LayerDrawDepth(p_layer));
  const ViewSpaceScope view_space(p_layer);
  RunLayerEffect(p_layer, "layer_begin");
  {
    const LayerShaderScope shader(p_layer.shader);
    RunLayerScript(p_layer.id, p_layer.begin_script, world::EventKind::Draw, kDrawNormal);
    {
      ElementClip clip(p_graphics);
      ElementLookups lookups;
      for (CLayerElement* element = p_layer.elements.first; element != nullptr;) {
        // A draw event may take elements out of the layer; a next element that left it ends the walk.
        CLayerElement* next = element->next;
        LoadAhead(next);
        clip.Apply(p_layer, element->clip_rect.get());
        if (!DrawElement(p_cull, p_layer, *element, lookups, &next)) break;
        element = next != nullptr && next->layer == &p_layer ? next : nullptr;
      }
    }
    RunLayerScript(p_layer.id, p_layer.end_script, world::EventKind::Draw, kDrawNormal);
  }
  RunLayerEffect(p_layer, "layer_end");
}

}  // namespace

void DrawInstanceSprite(world::CInstance& p_instance) {
  if (const sprite::CSprite* sprite = sprite::FindSpriteByIndex(p_instance.sprite_index))
    DrawSprite(p_instance, *sprite);
}

void DrawLayers(const ViewBounds& p_cull, uint32_t p_mask) {
  world::CRoom* room = world::CurrentRoom();
  Graphics* graphics = Graphics::Get();
  if (room == nullptr || graphics == nullptr) return;
  for (CLayer* layer = room->layer_state.layers.last; layer != nullptr; layer = layer->prev) {
    if (!layer->visible || (p_mask & uint32_t(layer->kind)) == 0) continue;
    DrawLayer(*graphics, p_cull, *layer);
  }
  graphics->FlushBatch();
}

void DrawBackgroundElement(const ViewBounds& p_cull, const CLayer& p_layer,
                           const world::CBackgroundElement& p_element) {
  const world::CLayerBackground* background = p_element.background.get();
  if (background == nullptr || !background->visible) return;
  Graphics& graphics = *Graphics::Get();
  if (sprite::CSprite* sprite = sprite::FindSpriteByIndex(background->sprite_index)) {
    float xscale = background->xscale;
    float yscale = background->yscale;
    if (const world::CRoom* room = world::CurrentRoom(); background->stretch && room != nullptr) {
      xscale = float(room->width) / float(sprite->width);
      yscale = float(room->height) / float(sprite->height);
    }
    const SpriteOriginScope origin(*sprite, 0, 0);
    if (sprite->NineSlice().enabled)
      script::ReportRuntimeError("Background can't draw sprites that have nine-slice drawing enabled\n");
    const float region[4] = {p_cull.left, p_cull.top, p_cull.right - p_cull.left, p_cull.bottom - p_cull.top};
    sprite->DrawTiled(std::trunc(background->image_index), p_layer.x_offset, p_layer.y_offset, xscale, yscale,
                      background->htiled, background->vtiled, region, background->blend, background->alpha);
    return;
  }
  // No sprite: the colour over the whole target, drawn through clip space. An opaque colour the
  // quad would write unchanged is cleared instead, which the device can take for the target's
  // renewal (Gal.h, watched frames).
  const float alpha = std::clamp(std::trunc(background->alpha * 255.0f), 0.0f, 255.0f);
  const uint32_t colour = (background->blend & 0xFFFFFFu) | uint32_t(alpha) << 24;
  if (alpha == kOpaqueAlpha && graphics.OpaqueQuadIsClear()) {
    graphics.FlushBatch();
    graphics.targets.Clear(colour, 1.0f, 0, graphics::kClearColour);
    return;
  }
  const FullTargetScope scope(graphics);
  const graphics::Matrix44 identity = graphics::Matrix44::Identity();
  graphics.targets.SetViewProjection(&identity, &identity, &identity);
  graphics.render_states.SetRenderState(graphics::kRsCullMode, 0);
  graphics.render_states.SetRenderState(graphics::kRsFogEnable, 0);
  // A shader draws the quad as it draws textured ones: the white texture under texture
  // coordinates, so that its texel times the colour is the colour.
  graphics::GPUTexture* white = graphics.textures.WhiteTexture();
  if (graphics.shaders.Pending() != nullptr && white != nullptr) {
    auto* vertices = static_cast<graphics::Vertex24*>(
        graphics.batch.AllocVerts(graphics::kPrimitiveTriangleStrip, white, sizeof(graphics::Vertex24), 4));
    if (vertices == nullptr) return;
    vertices[0] = {0, 0, colour, -1, -1, 1};
    vertices[1] = {0, 1, colour, -1, 1, 1};
    vertices[2] = {1, 0, colour, 1, -1, 1};
    vertices[3] = {1, 1, colour, 1, 1, 1};
    return;
  }
  auto* vertices = static_cast<PlainVertex*>(
      graphics.batch.AllocVerts(graphics::kPrimitiveTriangleStrip, nullptr, kPlainVertexFormat, 4));
  if (vertices == nullptr) return;
  vertices[0] = {-1, -1, 1, colour};
  vertices[1] = {-1, 1, 1, colour};
  vertices[2] = {1, -1, 1, colour};
  vertices[3] = {1, 1, 1, colour};
}

}  // namespace layer
