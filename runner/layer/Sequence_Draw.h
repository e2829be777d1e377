#pragma once
// The drawing of sequence elements during the layer walk: the element's instance brought up to
// date, then its tree of tracks walked beside the evaluation nodes the instance keeps, each
// visible track drawn by its kind (sprites, nested sequences, clip masks, instances, text and
// particle systems) in the world of its node.
//
// Sprite tracks go straight into the batch with their corners carried through the tracks'
// transforms, so a run of them needs no flush; text, particle and nine-slice sprite tracks set
// the world matrix for their draw. The world matrix and render states in force before an
// element are back after it.
//
// Threads: main thread only, during the room's draw.

#include "runner/graphics/Graphics.h"
#include "runner/world/World.h"

namespace layer {

// Draws one sequence element of p_layer (its instance evaluated again first when the element
// changed). The sprite draws cull against the view as the layer walk's other sprites do.
void DrawSequenceElement(const graphics::ViewBounds& p_cull, const world::CLayer& p_layer,
                         world::CSequenceElement& p_element);
// The clip-mask levels being drawn now (0 outside every clip mask).
[[nodiscard]] int32_t SequenceClipDepth();

}  // namespace layer
