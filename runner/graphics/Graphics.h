#pragma once
// The graphics subsystem's interface: the renderer's class (start-up, frames, view, texture
// access), texture pages, CPU bitmaps, image codecs, colours and matrices, the owner (its parts in
// Graphics_Owner.h), the sprite source it asks of the sprites, the service it asks of the room
// drawn above it (Room_Drawing.h) and the built-ins' registration. Of the other subsystems it
// includes the device layer (gal) and platform's Service_Slot.h and Subsystem_Owner.h; the
// platform window is named by declaration. The renderer's parts (render states, the device state
// shadow and objects, the vertex batch and formats, GPU textures, render targets and matrices,
// fonts and text, effects, surfaces, the display) are named here and defined in Graphics_Host.h,
// which the sources that call into a part include; an edit of a part's header recompiles only those.
//
// Life cycle (the host's calls, all on the main thread):
//   1. `Graphics::Create()` once, after the platform window is made, into the graphics owner
//      (`GraphicsSystem`, Graphics_Owner.h), which holds the renderer until `Graphics::Destroy()`.
//   2. `Init(window, width, height, option flags)` at the "Init Graphics" stage: the device is
//      made for that window, which must outlive the renderer.
//   3. Each frame: `BeginFrame()`; drawing; `PresentFrame(true)` (false while a room change is
//      pending or drawing is switched off). Before `BeginFrame`, while the display-reset
//      countdown runs, the frame loop calls `RestoreWindowSize()` on the frames above 1 and
//      `ResetRenderTargets()` when it reaches 1 (see `StepDisplayReset`).
//   4. `Shutdown()`, then `Graphics::Destroy()`.
// Without a device (none could be made) `Init` still succeeds and every device call does
// nothing; `BeginFrame` and `PresentFrame` answer false.
//
// Device results become reports in one place, `CheckResult`.
//
// Threads: main thread only. The instance is reached through `Graphics::Get()` while it exists.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/graphics/Bitmap32.h"
#include "runner/graphics/Colour_Convert.h"
#include "runner/graphics/Image_Codecs.h"
#include "runner/graphics/Matrix44.h"
#include "runner/graphics/Render_State.h"
#include "runner/graphics/Room_Drawing.h"
#include "runner/graphics/Sprite_Source.h"
#include "runner/graphics/Texture_Page.h"
#include "runner/graphics/View_Records.h"
#include "runner/platform/Subsystem_Owner.h"

namespace platform {
class PlatformWindow;
struct WindowState;
}  // namespace platform

namespace graphics {

class Graphics;
struct GraphicsParts;

// The graphics subsystem's owner (Graphics_Owner.h): the renderer while it exists, the scripts'
// matrix stack, the buffers' view of the renderer, the sprite source and the video player.
class GraphicsSystem : public platform::SubsystemOwner<GraphicsSystem, GraphicsParts> {
 public:
  static constexpr const char kOwnerName[] = "the graphics subsystem";
  // Makes the parts at their defaults, without a renderer. There must be no other owner.
  GraphicsSystem();
  // Frees the renderer when one is left (its device objects, then the device), then the parts.
  ~GraphicsSystem();
};

struct GraphicsOptions {
  gal::DeviceOptions device;
};

// The renderer's parts (Graphics_Host.h).
class StateManager;
class VertexFormatTable;
class TextureStore;
class TextureLoadManager;
class EmbeddedImages;
class RenderTargets;
class VertexBatch;
class ShaderTable;
class FontTable;
class TextState;
class Display;
class DrawState;
struct ScriptLightTable;
class EffectsManager;
class SurfaceTable;
class VertexBufferTable;
struct VertexFormatBuilder;
class GameWindow;

class Graphics final : public RenderStateSink {
  // The parts, made first and freed last; the references below name them. Their classes are
  // defined in Graphics_Host.h (those no other subsystem reaches, inside graphics alone).
  struct PrivateParts;
  std::unique_ptr<PrivateParts> m_private;

 public:
  // The graphics owner's renderer; null without an owner, before `Create` and after `Destroy`.
  [[nodiscard]] static Graphics* Get();
  // Makes the renderer in the graphics owner, which must exist and hold none.
  static Graphics& Create(const GraphicsOptions& p_options = {});
  // Frees the owner's renderer; nothing when there is none.
  static void Destroy();

  explicit Graphics(const GraphicsOptions& p_options);
  ~Graphics() override;
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // ---- Start-up, frames, display reset --------------------------------------------------
  bool Init(platform::PlatformWindow* p_window, int32_t p_width, int32_t p_height, uint32_t p_option_flags);
  // Every render and sampler state at its default, blending on, stage 0 without a texture and the
  // stages' filter as the game's interpolation option asks, all on the device too: the states
  // graphics start with and a restarted game finds.
  void ResetRenderStates();
  void Shutdown();
  bool BeginFrame();
  bool PresentFrame(bool p_present);
  void RestoreWindowSize();
  bool ResetRenderTargets();  // frees every surface and applies the window mode
  [[nodiscard]] uint64_t ResetCount() const { return m_reset_count; }  // render-target resets so far
  // The frame loop's display-reset step, run before `BeginFrame`: counts the countdown down,
  // re-sizes the window while it is above 1 and resets the display when it reaches 1.
  void StepDisplayReset();

  // ---- Render size, viewport, view ------------------------------------------------------
  void SetRenderSize(int32_t p_width, int32_t p_height);
  void GetRenderSize(int32_t* out_width, int32_t* out_height) const;
  void SetViewport(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height);
  void ApplyViewport(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height);
  void SetScissorRect(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height);
  void SetViewRectangle(float p_x, float p_y, float p_width, float p_height, float p_angle);
  void ComputeViewBounds(float p_x, float p_y, float p_width, float p_height, float p_angle);
  void SetViewFromMatrices(const Matrix44& p_view, const Matrix44& p_projection,
                           const Matrix44* p_inverse_view, const Matrix44* p_inverse_view_projection);
  const FrustumPlanes& GetFrustumPlanes();
  // The planes for sprites drawn at the current draw depth.
  const CullPlanes& GetCullPlanes() {
    if (frustum_dirty || !m_cull.valid || m_cull.depth != m_draw_depth) return MakeCullPlanes();
    return m_cull;
  }
  [[nodiscard]] bool IsInterpolating() const { return render_states.GetSamplerState(0, kSsMagFilter) == 1; }
  void SetCurrentDrawDepth(float p_depth);
  [[nodiscard]] float CurrentDrawDepth() const { return m_draw_depth; }

  // ---- Texture access -------------------------------------------------------------------
  // A new buffer of p_width x p_height texels (zero where the rectangle leaves the texture), or
  // empty when nothing of the rectangle lies inside or the texture has no device objects.
  [[nodiscard]] std::vector<uint8_t> ReadTextureRect(GPUTexture* p_texture, int32_t p_x, int32_t p_y,
                                                     int32_t p_width, int32_t p_height);
  // The same texels written into the caller's rows (p_row_pitch bytes apart), leaving what lies
  // outside the texture as it was; false, writing nothing, where ReadTextureRect gives nothing.
  [[nodiscard]] bool ReadTextureRectInto(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width,
                                         int32_t p_height, uint8_t* r_pixels, size_t p_row_pitch);
  [[nodiscard]] std::vector<uint8_t> GrabScreenRect(int32_t p_x, int32_t p_y, int32_t p_width,
                                                    int32_t p_height, uint32_t* out_format);
  void WriteTextureRect(const void* p_pixels, GPUTexture* p_texture, int32_t p_x, int32_t p_y,
                        int32_t p_width, int32_t p_height);
  [[nodiscard]] std::vector<float> ReadDepthAsFloats(GPUTexture* p_texture);
  bool WriteDepthFromFloats(const float* p_depths, GPUTexture* p_texture);
  void CopyTextureRegion(GPUTexture* p_destination, float p_x, float p_y, GPUTexture* p_source,
                         float p_source_x, float p_source_y, float p_width, float p_height);
  // In place of a textured quad of the batch over the whole bound target (the first colour
  // target of the top level, or the back buffer when the level names none), one texel to a
  // pixel from p_source of the target's size, white at full alpha: copies the texels on the
  // device when the quad would write exactly them, which is when the built-in shaders draw with
  // fog, lighting, the alpha test, blending, depth and stencil tests and culling off, every
  // colour channel written, solid fill, and the viewport and scissor over the whole target, and
  // neither texture is multisampled nor the source mipmapped. True when it copied; false, with
  // nothing done, when the caller draws the quad. The caller answers for the quad's geometry.
  bool CopyInPlaceOfQuad(GPUTexture& p_source);
  // The destination such a copy of p_source would write, or null where the quad must be drawn;
  // p_source's device texture as it is (not made here).
  [[nodiscard]] gal::Texture2D* InPlaceDestination(const GPUTexture& p_source);
  // Whether an untextured quad of one opaque colour over the whole viewport, drawn now by the
  // built-in shaders, writes just that colour into every pixel of the viewport, as a colour
  // clear of it does: no game shader, no lighting, alpha, depth or stencil test, every channel
  // written, solid fill, a blend that keeps an opaque source as it is, and the scissor over the
  // viewport.
  [[nodiscard]] bool OpaqueQuadIsClear() const;
  // Whether the world, view and projection put the rectangle (0, 0) to (p_width, p_height) at
  // the current draw depth over the whole viewport, unrotated and inside the depth range.
  [[nodiscard]] bool TransformCoversViewport(float p_width, float p_height) const;
  // Corners top-left, top-right, bottom-right, bottom-left as (x, y) pairs.
  bool AddTexturedQuad(GPUTexture* p_texture, const float p_corners[8], float p_u0, float p_v0, float p_u1,
                       float p_v1, const uint32_t p_colours[4]);
  // The same quad unrotated, one colour word at every corner, written in place (defined in
  // Graphics_Host.h, beside the batch).
  inline void AddTexturedRect(GPUTexture* p_texture, float p_left, float p_top, float p_right, float p_bottom,
                              float p_u0, float p_v0, float p_u1, float p_v1, uint32_t p_colour);
  [[nodiscard]] bool IsSurfaceFormatSupported(uint32_t p_format);
  // One pixel of the frame (RGBA8, red lowest); false and 0 outside it.
  bool ReadPixel(int32_t p_x, int32_t p_y, uint32_t* out_value);

  // ---- Device ---------------------------------------------------------------------------
  [[nodiscard]] gal::Device* Device() const { return m_device.get(); }
  [[nodiscard]] int32_t DeviceGeneration() const { return m_generation; }
  [[nodiscard]] int32_t MultisampleCount() const;
  [[nodiscard]] bool DeviceLost() const { return m_device_lost; }
  [[nodiscard]] platform::PlatformWindow* Window() const { return m_window; }
  // The record of the window drawn into (platform::WindowState, owned by the window); a renderer
  // without a window keeps one of its own, so that the window built-ins answer plausible values.
  [[nodiscard]] platform::WindowState& WindowRecord();
  [[nodiscard]] const platform::WindowState& WindowRecord() const;
  // Makes the device for the window (a new generation); false when none can be made.
  bool MakeDevice();
  void DropDevice();
  // The report of a failed device call: nothing for success or once the device is lost.
  void CheckResult(gal::Result p_result, const char* p_call, const char* p_file, int p_line);
  // The window's message box, or the debug console when headless or without a window.
  void ShowMessageBox(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  // A render state set on the device's copy alone, the scripts' record left as it is.
  void SetDeviceRenderState(int p_index, uint32_t p_value) { ApplyRenderState(p_index, p_value); }
  void FlushBatch() override;
  // End of a run: the pending batch is drawn, then every script vertex format is released (ids
  // keep counting, so a later run's formats never take an old id).
  void FreeAllVertexFormats();

  // ---- Parts (main thread) --------------------------------------------------------------
  RoomDrawingSlot room;  // the room drawn, installed with the renderer
  RenderStateManager& render_states;
  StateManager& states;
  VertexFormatTable& vertex_formats;
  TextureStore& textures;
  TexturePageTable& texture_pages;
  TextureLoadManager& texture_loads;
  EmbeddedImages& embedded_images;
  RenderTargets& targets;
  VertexBatch& batch;
  ShaderTable& shaders;
  FontTable& fonts;
  TextState& text;
  Display& display;
  DrawState& draw;
  ScriptLightTable& script_lights;
  EffectsManager& effects;
  SurfaceTable& surfaces;
  VertexBufferTable& vertex_buffers;
  VertexFormatBuilder& format_builder;
  std::unique_ptr<GameWindow> game_window;  // while there is a window
  ViewportRecord viewport_record;
  ViewportRecord scissor_record;
  ViewArea view_area;
  ViewBounds view_bounds;
  bool frustum_dirty = true;
  int64_t last_present_time = 0;

 private:
  void ApplyRenderState(int p_index, uint32_t p_value) override;
  void ApplySamplerState(int p_stage, int p_state, uint32_t p_value) override;
  void SetTextureStage(int p_stage, GPUTexture* p_texture) override;
  void ResetDeviceStates();
  const CullPlanes& MakeCullPlanes();
  // The staging texture ReadTextureRect copies into: kept while reads ask for its size and format
  // again (a drawn run reads its whole frame at every dump), made anew otherwise.
  gal::Texture2D* ReadStaging(const gal::Texture2DDesc& p_desc);
  bool ReadRows(GPUTexture* p_texture, int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height,
                std::vector<uint8_t>* r_owned, uint8_t* r_pixels, size_t p_row_pitch);

  GraphicsOptions m_options;
  platform::PlatformWindow* m_window = nullptr;
  std::unique_ptr<gal::Device> m_device;
  std::unique_ptr<gal::Texture2D> m_read_staging;  // of m_device, let go before it
  int32_t m_generation = 0;
  uint64_t m_reset_count = 0;
  bool m_device_lost = false;
  float m_draw_depth = 0.0f;
  int32_t m_render_width = 0;
  int32_t m_render_height = 0;
  FrustumPlanes m_frustum;
  CullPlanes m_cull;
};

// Registers the graphics built-ins (colours, textures, surfaces, drawing, windows, vertex formats
// and buffers) with the script runtime; p_register_sprite_drawing, when given, registers the
// sprite drawing built-ins at their place in the drawing group.
void RegisterGraphicsBuiltins(void (*p_register_sprite_drawing)() = nullptr);
// What the buffers ask of graphics: the surfaces they read and write, and the vertex buffers they
// fill (data::BufferGraphics, held by the graphics owner). The runner installs it at start-up; the
// owner takes it back when it goes.
void InstallDataServices();
// A name a built-in group owes, with its argument count (-1: variable).
struct GroupEntry {
  const char* name;
  int32_t argument_count;
};
// The graphics group's names in the group's order (not all of them are built yet: the runner's
// ledger of unbuilt built-ins lists the rest).
[[nodiscard]] std::span<const GroupEntry> GraphicsGroupOrder();
// Registers the shader built-ins (shader_*, texture stages and texel sizes).
void RegisterShaderBuiltins();
// Registers the text drawing, measuring and font query built-ins, and the font asset built-ins.
void RegisterTextBuiltins();
void RegisterFontBuiltins();
// Registers the matrix, matrix-stack and GPU-state built-ins (the "3D.." group).
void Register3DBuiltins();
// The video built-ins (video_*), registered in the platform group; the player's per-frame update,
// after the room is drawn (nothing without the graphics owner).
void RegisterVideoBuiltins();
void VideoPlayerUpdate(int64_t p_delta_microseconds);
// Puts the checking (true, as registered) or the release forms of the vertex writers, submits
// and freeze into the built-in table.
void SetVertexBuiltinCheckingMode(bool p_checking);

// The renderer's tables as the resource counts of debugging read them; all 0 (and a highest slot
// of -1) while no renderer exists. Vertex buffers: the live ones, the highest live slot (-1 for
// none) and the table's slot count. Surfaces: the surface table's entries. Fonts: the loaded ones.
void VertexBufferCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots);
[[nodiscard]] int32_t SurfaceCount();
[[nodiscard]] int32_t FontCount();

}  // namespace graphics
