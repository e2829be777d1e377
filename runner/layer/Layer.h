#pragma once
// The layer subsystem's interface, as the runner's start-up, frame and the subsystems above call
// it. The per-element draw of the layers (`DrawLayers`), the instances' drawable test (which
// reads the instance's fields) and the text items' drawing are in Layer_Host.h, for the layer's
// own tests, benchmarks and the few sources that draw elements themselves.
//
// What the room draws through and with, beside the layer model the room owns (runner/world):
// cameras and the room's views, and their built-ins; tilemaps (their tile words, cells,
// pixel-to-cell mapping and drawing) and their built-ins; the layer built-ins and the run-wide
// forced draw depth. The owner `CameraSystem` (Layer_Owner.h) holds the cameras, the room's
// drawing state and services, the forced draw depth and the text items' clip stack.
//   - `CCameraManager::Get()` owns every camera (`CCamera`) by id: the active camera drawing
//     goes through, the default camera id, the fallback camera, the view cameras of the room;
//   - `ApplyCameraToPort` gives a camera (or none) the view of a port rectangle and angle;
//     `ViewCamera` is the camera of one of the room's views; `UpdateViewCameras` is the step's
//     view update; `BeginViewSpaceDraw` and `EndViewSpaceDraw` bracket the drawing of a UI layer
//     laid out in the room display;
//   - `InstallRoomCameras` lets the room flow give each room view its camera;
//   - the layer built-ins act on the room `world::LayerTargetRoom()` names, through the room's
//     layer functions.
// The runner's start-up installs the cameras before the game data is read, registers the
// built-ins, and calls `CCameraManager::Clear()` at shut-down while the script runtime is up.
//
// Particles: types, systems and their emitters on layers, spawning, stepping and drawing, the
// particle-system assets of the game data, the ready-made effects and the particle built-ins,
// all held by the owner `Particles` (Particle_System.h, Particle_Run.h for how the runner drives
// them).
//
// What a room shows through its layers: the whole draw of a frame (`RenderRoom`: Pre-Draw, the
// views with their layers and the instances' draw events, Post-Draw, the application surface,
// the GUI passes).
//
// Threads: main thread only.

#include <span>

#include "runner/layer/Camera_Main.h"
#include "runner/layer/Camera_Views.h"
#include "runner/layer/Layer_Effects.h"
#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_Run.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"
#include "runner/layer/Room_Render.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/layer/View_Mapping.h"

namespace layer {

// Registers the camera_* and view_* built-ins.
void RegisterCameraBuiltins();

// The forced draw depth: while `on`, layers and single tiles are drawn at `depth` (kept within
// the draw depth limit) instead of their own. The layer owner holds it (off in a new owner).
struct ForcedDrawDepth {
  bool on = false;
  float depth = 0;
};
ForcedDrawDepth& GetForcedDrawDepth();

// Adds every layer, element, tilemap and tile built-in to the built-in table, in the group's
// fixed order.
void RegisterLayerBuiltins();
// Every name of the layer group's order, implemented or not.
std::span<const char* const> LayerGroupNames();

}  // namespace layer
