#pragma once
// The layer subsystem's interface, as the runner's start-up, frame, loader and the subsystems
// above call it: the two owners, the services the room drawing asks of those above it, the
// frame's draw and step calls, the cameras' and views' answers, the particle systems the
// runner's sequences and loader drive, and the built-ins' registration. Types of other
// subsystems are named by declaration only: a caller that uses one includes its subsystem.
//
// The layer's parts (cameras and their manager, tilemaps, the room draw's passes and state,
// particle types, systems and emitters, layer effects, the window's view table) are in
// Layer_Host.h, for the layer's own sources, its tests, benchmarks and fuzz entries: an edit of
// a part recompiles those, not the runner's start-up and frame.
//
// Life cycle (the runner's, main thread):
//   1. `CameraSystem` made before the world's rooms; `InstallRoomCameras` once the world lives;
//      the built-ins registered; `Particles` made after the world, then `InstallRoomParticles`;
//      the particle chunks read by the loader; `ParticleShapesBindImages` once the renderer and
//      the embedded images exist; `EffectsInit` at the run's start.
//   2. Each frame: `UpdateViewCameras`, `StepLayerEffects`, `ParticleSystemsUpdateAll` in the
//      step; `RenderRoom` and `DrawVirtualKeys` in the draw.
//   3. Shut-down: `RemoveRoomParticles`, the `Particles` owner freed while the renderer exists,
//      `ClearCameras` while the script runtime is up, the `CameraSystem` freed after the final
//      collection.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runner/platform/Service_Slot.h"
#include "runner/platform/Subsystem_Owner.h"

namespace graphics {
class FilterHost;
struct Matrix44;
struct ViewBounds;
}  // namespace graphics

namespace script {
struct RValue;
}

namespace world {
struct CLayer;
class CRoom;
struct CParticleSystemElement;
}  // namespace world

namespace layer {

// ---- Owners -----------------------------------------------------------------------------------
struct LayerState;
struct ParticleState;

// The layer subsystem's owner: the cameras' manager, the room's drawing state and services, the
// forced draw depth and the text items' clip stack (Layer_Owner.h). Its release touches nothing
// of the script runtime: the cameras must have been cleared (`ClearCameras`) while the runtime
// was up.
class CameraSystem : public platform::SubsystemOwner<CameraSystem, LayerState> {
 public:
  static constexpr const char kOwnerName[] = "the cameras and the room's drawing state";

  // Makes an empty manager and the drawing state at its start values. There must be no other
  // owner.
  CameraSystem();
  ~CameraSystem();
};

// The owner of the particle tables: types, systems, the particle-system assets, the ready-made
// effects and the shape textures. The runner makes it after the world and frees it before the
// world goes (while the renderer that holds the shape textures exists); tests make one per test.
class Particles : public platform::SubsystemOwner<Particles, ParticleState> {
 public:
  static constexpr const char kOwnerName[] = "the particle system";

  // Makes empty tables and makes them the current ones. There must be no other owner.
  Particles();
  // Frees every system, type, asset and shape texture, then the tables.
  ~Particles();
};

// ---- What the room drawing asks of those above it (the form: runner/platform/Service_Slot.h) --
// Subtypes of the Draw event (type 8) that the passes run.
inline constexpr int32_t kDrawNormal = 0;
inline constexpr int32_t kDrawGui = 64;
inline constexpr int32_t kDrawBegin = 72;
inline constexpr int32_t kDrawEnd = 73;
inline constexpr int32_t kDrawGuiBegin = 74;
inline constexpr int32_t kDrawGuiEnd = 75;
inline constexpr int32_t kDrawPre = 76;
inline constexpr int32_t kDrawPost = 77;

// Of the runner's frame.
class RenderFrame {
 public:
  virtual ~RenderFrame() = default;
  // Between the draw passes: the frame's deferred step (the deferred instance changes and what
  // the frame does with them). Neutral: the world's deferred instance changes alone.
  virtual void DeferredChanges() = 0;
};

class NoRenderFrame : public RenderFrame {
 public:
  void DeferredChanges() override;
};

using RenderFrameSlot = platform::ServiceSlot<RenderFrame, NoRenderFrame>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] RenderFrameSlot& RenderFrameService();

// Of the UI layers above the room drawing and the layer built-ins. Without a provider no layer
// is a UI layer's.
class UiLayers {
 public:
  virtual ~UiLayers() = default;
  // Lays out the UI layers of a pass: p_kind 2 with a view's rectangle {0, 0, view size} before
  // its layers are drawn, 4 with the GUI rectangle before the GUI events. Neutral: nothing.
  virtual void LayoutPass(const graphics::ViewBounds& p_rect, int32_t p_kind) = 0;
  // The flex-panel node id of the root of the UI layer named p_name, or -1. Neutral: -1.
  virtual int32_t RootNodeOfName(const char* p_name) = 0;
  // The x and y offsets of the UI layer whose room layer is p_layer; false for none. Neutral: false.
  virtual bool GetOffsets(const world::CLayer& p_layer, float* out_x, float* out_y) = 0;
  // Sets the x (p_axis 0) or y offset of that UI layer; false for none. Neutral: false.
  virtual bool SetOffset(const world::CLayer& p_layer, int32_t p_axis, float p_value) = 0;
  // A UI kind of room layer was made visible: the UI layer of its name is laid out again.
  // Neutral: nothing.
  virtual void LayerShown(const world::CLayer& p_layer) = 0;
};

class NoUiLayers final : public UiLayers {
 public:
  void LayoutPass(const graphics::ViewBounds&, int32_t) override {}
  int32_t RootNodeOfName(const char*) override { return -1; }
  bool GetOffsets(const world::CLayer&, float*, float*) override { return false; }
  bool SetOffset(const world::CLayer&, int32_t, float) override { return false; }
  void LayerShown(const world::CLayer&) override {}
};

using UiLayersSlot = platform::ServiceSlot<UiLayers, NoUiLayers>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] UiLayersSlot& UiLayersService();

// Of the debug overlay: its screen state, in which the on-screen virtual keys are drawn over the
// finished frame.
class ScreenOverlay {
 public:
  virtual ~ScreenOverlay() = default;
  // Flushes, saves the renderer's state and draws in window pixels from the top-left corner,
  // without depth test, culling, lighting or fog, blending on. Neutral: the viewport and the view
  // in window pixels, the render states as they are.
  virtual void BeginScreenOverlayDraw() = 0;
  // Flushes and puts back what the begin saved. Neutral: nothing.
  virtual void EndScreenOverlayDraw() = 0;
};

class NoScreenOverlay final : public ScreenOverlay {
 public:
  void BeginScreenOverlayDraw() override;
  void EndScreenOverlayDraw() override {}
};

using ScreenOverlaySlot = platform::ServiceSlot<ScreenOverlay, NoScreenOverlay>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] ScreenOverlaySlot& ScreenOverlayService();

// ---- Start-up and shut-down -------------------------------------------------------------------
// Installs the layer owner's cameras into the live world (both must exist); RemoveRoomCameras
// takes them back.
void InstallRoomCameras();
void RemoveRoomCameras();
// Frees every camera (their proxies go to the collector), while the script runtime is up.
void ClearCameras();
// Installs the particle systems into the live world's room flow; RemoveRoomParticles takes them
// back (before the particles' owner goes).
void InstallRoomParticles();
void RemoveRoomParticles();
// Each particle shape's replacement: the embedded image of the game data whose name contains the
// shape's name, or none.
void ParticleShapesBindImages();
// The run start: the instance effect structs are made with, then an effect for every layer of
// every room that carries one (or whose name begins "effect_" or "filter_"). Nothing when done.
void EffectsInit();
// The game restart: the layers' effects cleared, the temporary surfaces freed.
void EffectsReset();
// A filter's passes around the layer drawn (its host's "layer_begin" and "layer_end", which the
// renderer asks of the room drawing): a filter of its layer only draws the layer into a
// temporary surface and composites it filtered; any other filters what was drawn so far. Nothing
// outside the Draw event.
void FilterLayerBegin(graphics::FilterHost& p_host);
void FilterLayerEnd(graphics::FilterHost& p_host);

// The built-ins: camera_* and view_*; every layer, element, tilemap and tile built-in in the
// group's fixed order; the particle group; fx_* and the layer-FX ones.
void RegisterCameraBuiltins();
void RegisterLayerBuiltins();
void RegisterParticleBuiltins();
void RegisterFxBuiltins();
// Every name of the layer group's order, implemented or not.
std::span<const char* const> LayerGroupNames();

// ---- The frame --------------------------------------------------------------------------------
// Once per step with views on: each visible view's camera updates, with the current view index
// set to that view (0 afterwards).
void UpdateViewCameras();
// The step's layer effects: pending enables applied, each visible enabled effect stepped once
// this frame, the surface pool kept. p_room null: the current room.
void StepLayerEffects(world::CRoom* p_room);
// The step's particle phase: one step of every system with automatic update, in table order.
void ParticleSystemsUpdateAll();
// Draws the frame of the current room (nothing without a room or a device): Pre-Draw, every
// visible view with its layers and the instances' draw events, Post-Draw, the application
// surface, the GUI passes and the cursor (Room_Render.h).
void RenderRoom();
// The shown virtual keys as white rectangles over the frame, in window pixels, drawn in the
// overlay's screen state (ScreenOverlay). Called by the frame after the draw.
void DrawVirtualKeys();

// ---- The room drawing's answers ---------------------------------------------------------------
// While the GUI steps run: GUI space applied again (an emptied surface stack returns to it), and
// true; false at other times. The renderer's question to the room it draws.
bool ReapplyGuiSpace();
// Whether an active camera's projection has perspective.
[[nodiscard]] bool ActiveCameraPerspective();
// The view size of camera p_id; false, writing nothing, for no such camera.
[[nodiscard]] bool CameraViewSize(int32_t p_id, float* out_width, float* out_height);
// application_surface_enable: on or off from the next draw; switching off keeps the size it had,
// which it takes again when switched on.
void ApplicationSurfaceEnable(bool p_on);
[[nodiscard]] bool ApplicationSurfaceIsEnabled();
// Whether the room draw copies the application surface to the window itself.
void SetApplicationSurfaceDrawn(bool p_on);
// The application surface's rectangle in the window (the whole frame, or letterboxed).
[[nodiscard]] graphics::ViewBounds ApplicationSurfaceArea();
// The GUI rectangle visible in the window (left, top, right, bottom).
[[nodiscard]] graphics::ViewBounds GuiVisibleArea();
// A window point in GUI space, through the window-to-GUI transform of the last draw.
void WindowToGui(float p_x, float p_y, float* out_x, float* out_y);
// Window point (p_x, p_y) through view p_view into room coordinates (whole numbers). Nothing is
// written for a view out of range, inactive or with an empty port; without a camera the result
// stays in port pixels.
void WindowToViewCoords(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y);
// Window point through the view of the current room that holds it (7 down to 0; when none
// holds it, the lowest mappable view); without a room or a mappable view, the window scaled to
// the room (or unscaled without a room).
void WindowToRoomCoords(float p_x, float p_y, float* out_x, float* out_y);
// The view (7 down to 0) of the current room whose port holds the window point, or -1.
[[nodiscard]] int32_t FindViewAtWindowPoint(float p_x, float p_y);

// ---- Particle systems, as the loader and the runner's sequences drive them --------------------
// The "PSEM" and "PSYS" chunks of the game data: a chunk that does not fit the file is refused
// whole (false, the reason in out_error) and changes nothing (Particle_Assets.h).
[[nodiscard]] bool ParticleEmitterAssetsLoad(std::span<const uint8_t> p_payload,
                                             std::span<const uint8_t> p_file, std::string* out_error);
[[nodiscard]] bool ParticleSystemAssetsLoad(std::span<const uint8_t> p_payload,
                                            std::span<const uint8_t> p_file, std::string* out_error);
[[nodiscard]] int32_t ParticleSystemAssetCount();
// The indices of the particle-system assets present, ascending.
void ParticleSystemAssetIds(std::vector<int32_t>& r_ids);
// A new system playing the asset's emitters; -1 when the placement fails. Without p_element the
// system is placed as a script's new system is; a given element (of a room layer) is used as it
// is.
int32_t ParticleSystemCreateFromAsset(int32_t p_asset, int32_t p_layer_id, bool p_persistent,
                                      world::CParticleSystemElement* p_element);
// A new struct describing the live system (p_is_system) or the asset; r_result is left as it is
// when the slot is empty.
void ParticleSystemGetInfo(script::RValue* r_result, int32_t p_index, bool p_is_system);
// Calls on a system ignore a bad index.
void ParticleSystemDestroy(int32_t p_index);
void ParticleSystemSetAutomaticUpdate(int32_t p_index, bool p_on);
void ParticleSystemSetAutomaticDraw(int32_t p_index, bool p_on);
void ParticleSystemSetMatrix(int32_t p_index, const graphics::Matrix44& p_matrix);
// Every emitter of the system starts its delay again, as a new start of its emission; a burst
// emitter whose delay is then over bursts at once.
void ParticleSystemRestartEmitters(int32_t p_system);
// One step of one system.
void ParticleSystemUpdate(int32_t p_system);
// Live systems or types, highest live index (-1 for none), slot count; live emitters.
void ParticleSystemCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots);
void ParticleTypeCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots);
[[nodiscard]] int32_t ParticleEmitterLiveCount();

}  // namespace layer
