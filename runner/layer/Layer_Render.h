#pragma once
// The drawing of a room's layers: each visible layer whose kind a pass asks for, from the
// deepest to the nearest (the room's layer list from last to first), element by element in the
// layer's order, with the layer's shader and its begin and end scripts around it and the clip
// rectangle an element may carry applied as a scissor.
//
// Element kinds drawn: backgrounds, instances (their Draw event, else their sprite), old-style
// tiles, sprites, tilemaps, tiles, particle systems, text items and sequences (Sequence_Draw.h).
// Instances that follow one another drawing their sprite plain (the same sprite, no Draw event,
// the same clip) are drawn as one run (sprite::PlainInstanceRun): the same quads in the same
// order as one by one.
//
// Invariant: an element clip never outlives its layer: the scissor in force before the walk is
// back before the layer's end script runs.
//
// Threads: main thread only, during the room's draw.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/world/World_Host.h"

namespace layer {

// Flags that must read exactly kInstanceVisible for an instance to be drawn: visible, and neither
// deleted, deactivated nor waiting for a managed destroy.
inline constexpr uint32_t kInstanceDrawTestFlags = world::kInstanceNotLive | world::kInstanceVisible;

// True when p_instance takes part in draw events: live and visible.
[[nodiscard]] inline bool IsDrawable(const world::CInstance& p_instance) {
  return (p_instance.flags & kInstanceDrawTestFlags) == world::kInstanceVisible;
}

// Whether an object has one event, looked up once for each run of instances of the same object
// rather than once per instance (an object's events are fixed once the game is loaded).
class ObjectEventLookup {
 public:
  ObjectEventLookup(world::EventKind p_type, int32_t p_subtype) : m_type(p_type), m_subtype(p_subtype) {}
  [[nodiscard]] bool Has(world::CObjectDef& p_object) {
    if (&p_object != m_object) {
      m_object = &p_object;
      m_has = p_object.HasEvent(m_type, m_subtype);
    }
    return m_has;
  }

 private:
  world::EventKind m_type;
  int32_t m_subtype;
  world::CObjectDef* m_object = nullptr;
  bool m_has = false;
};

// Draws every visible layer of the current room with (p_mask AND kind) not 0 against the cull
// rectangle p_cull; nothing without a room.
void DrawLayers(const graphics::ViewBounds& p_cull, uint32_t p_mask);
// One background element: its sprite tiled over the cull rectangle (or stretched over the room),
// or without a sprite its colour over the whole target.
void DrawBackgroundElement(const graphics::ViewBounds& p_cull, const world::CLayer& p_layer,
                           const world::CBackgroundElement& p_element);
// An instance without a Draw event drawn with its sprite (plain when its simple-draw flag is set).
void DrawInstanceSprite(world::CInstance& p_instance);

}  // namespace layer
