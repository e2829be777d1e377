#pragma once
// Layer effects: the effects and filters room layers carry, set up when the run starts, stepped
// once a frame, told of room starts and ends, and run around their layer's drawing. A filter
// that affects its layer only draws the layer into a temporary surface and composites it,
// filtered, onto the target; any other filter filters everything drawn so far in place.
//
// Invariant: a single-layer pass pushes one render target and one GPU state between its begin
// and its end, and its end takes both off again; a begin and end that do not pair up (the room
// ended between them) lose their surface through the host's "room_end".
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/world/World.h"

namespace layer {

// Calls p_method ("room_start", "room_end") on the host of each effect layer of the room.
void CallLayerEffectsRoomEvent(const char* p_method, world::CRoom* p_room, bool p_visible_only);
// Calls the layer's effect's "layer_begin" or "layer_end" with the layer id, the layer current
// and the event set to the pass's (the layer drawing's is the Draw event, where filters act).
void RunLayerEffect(const world::CLayer& p_layer, const char* p_method,
                    world::EventKind p_type = world::EventKind::Draw, int32_t p_subtype = 0);

}  // namespace layer
