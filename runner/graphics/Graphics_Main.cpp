// The front of the renderer: the instance, start-up and shut-down, frames, the display reset,
// the render size, the viewport and the 2D view, and the report of failed device calls.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Vertex_Buffer.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// Pi divided by 180. View angles arrive in degrees and are multiplied by this before a sine or
// cosine, so 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

GraphicsSystem::GraphicsSystem() = default;

// The renderer goes first, while the rest of the system's state still exists. The address
// comparison removes the buffer service only when it is this instance's own, and the Exists test
// comes first so that the service is not asked for after the data system has gone.
GraphicsSystem::~GraphicsSystem() {
  State().renderer.reset();
  // The buffers' view of the renderer goes with the owner that holds it.
  if (data::DataSystem::Exists() && &data::BufferGraphicsService().Get() == &State().for_buffers)
    data::BufferGraphicsService().Remove();
}

Graphics* Graphics::Get() {
  return GraphicsSystem::Exists() ? GraphicsSystem::State().renderer.get() : nullptr;
}

// Allowed only while no renderer exists. The pointer is stored after the constructor has returned,
// so Get() still gives null while the parts are being made; they have to work from the reference
// handed to them.
Graphics& Graphics::Create(const GraphicsOptions& p_options) {
  std::unique_ptr<Graphics>& renderer = GraphicsSystem::State().renderer;
  RUNNER_ASSERT(!renderer, "the renderer exists already");
  renderer = std::make_unique<Graphics>(p_options);
  return *renderer;
}

// Does nothing when the system or the renderer is already gone. The stored pointer is cleared
// before the object is deleted, so Get() returns null during the renderer's destructor.
void Graphics::Destroy() {
  if (GraphicsSystem::Exists()) GraphicsSystem::State().renderer.reset();
}

// Made in the order the renderer made them when it held them itself: the state shadow, the
// lights, the vertex buffers and the format builder first (freed last), then the parts in the
// order of their references. The batch reads the render states as it is made.
struct Graphics::PrivateParts {
  // The Graphics passed in is itself still under construction: its public references to the parts
  // are bound only after this constructor returns. A part's constructor may keep the reference but
  // must not reach another part through it, which is why the batch gets render_states as a
  // separate argument.
  explicit PrivateParts(Graphics& p_graphics)
      : states(p_graphics),
        vertex_buffers(p_graphics),
        render_states(p_graphics),
        textures(p_graphics),
        texture_pages(p_graphics),
        texture_loads(p_graphics),
        targets(p_graphics),
        batch(p_graphics, render_states),
        shaders(p_graphics),
        fonts(p_graphics),
        display(p_graphics),
        draw(p_graphics),
        effects(p_graphics),
        surfaces(p_graphics) {}
  StateManager states;
  ScriptLightTable script_lights;
  VertexBufferTable vertex_buffers;
  VertexFormatBuilder format_builder;
  RenderStateManager render_states;
  VertexFormatTable vertex_formats;
  TextureStore textures;
  TexturePageTable texture_pages;
  TextureLoadManager texture_loads;
  EmbeddedImages embedded_images;
  RenderTargets targets;
  VertexBatch batch;
  ShaderTable shaders;
  FontTable fonts;
  TextState text;
  Display display;
  DrawState draw;
  EffectsManager effects;
  SurfaceTable surfaces;
  platform::WindowState no_window;  // the record of a renderer without a window
};

// Gives callers a record to read and write whether or not there is a window; without one, sizes
// and the reset countdown live in no_window.
platform::WindowState& Graphics::WindowRecord() {
  return m_window ? m_window->State() : m_private->no_window;
}

const platform::WindowState& Graphics::WindowRecord() const {
  return m_window ? m_window->State() : m_private->no_window;
}

// Each reference is bound to a member of *m_private, so m_private has to be initialised before
// them all. The order of declaration in the class decides that, not the order of this list.
Graphics::Graphics(const GraphicsOptions& p_options)
    : m_private(std::make_unique<PrivateParts>(*this)),
      render_states(m_private->render_states),
      states(m_private->states),
      vertex_formats(m_private->vertex_formats),
      textures(m_private->textures),
      texture_pages(m_private->texture_pages),
      texture_loads(m_private->texture_loads),
      embedded_images(m_private->embedded_images),
      targets(m_private->targets),
      batch(m_private->batch),
      shaders(m_private->shaders),
      fonts(m_private->fonts),
      text(m_private->text),
      display(m_private->display),
      draw(m_private->draw),
      script_lights(m_private->script_lights),
      effects(m_private->effects),
      surfaces(m_private->surfaces),
      vertex_buffers(m_private->vertex_buffers),
      format_builder(m_private->format_builder),
      m_options(p_options) {}

// Every device object goes before the device: the parts are emptied here, while all of them
// still exist.
Graphics::~Graphics() {
  display.ReleaseDevice();
}

void Graphics::RestoreWindowSize() {
  display.ResizeWindowToPending();
}

int32_t Graphics::MultisampleCount() const {
  return display.AntialiasLevel();
}

void Graphics::FlushBatch() {
  batch.FlushBatch();
}

// Flushes first because vertices still waiting in the batch may need a format that is about to be
// freed.
void Graphics::FreeAllVertexFormats() {
  FlushBatch();
  vertex_formats.Clear();
}

void Graphics::SetTextureStage(int p_stage, GPUTexture* p_texture) {
  textures.SetTextureStage(p_stage, p_texture);
}

void Graphics::ApplyRenderState(int p_index, uint32_t p_value) {
  states.SetRenderState(p_index, p_value);
}

void Graphics::ApplySamplerState(int p_stage, int p_state, uint32_t p_value) {
  states.SetSamplerState(p_stage, p_state, p_value);
}

// ---- The device ---------------------------------------------------------------------------

bool Graphics::MakeDevice() {
  // Without a window there is nothing to attach a device to, so this fails before any device call.
  if (m_window == nullptr) return false;
  m_device = gal::CreateDevice(*m_window, m_options.device);
  if (!m_device) return false;
  // Reached only with a new device in hand. A failed attempt leaves the generation as it was and
  // also keeps m_device_lost, so CheckResult stays quiet if the loss was already reported.
  ++m_generation;
  m_device_lost = false;
  return true;
}

void Graphics::DropDevice() {
  // The staging object was made by the device, so it is let go before the device is.
  m_read_staging.reset();
  m_device.reset();
}

// Turns a failed device call into one message. After a loss has been seen, later failures return
// at once, since one lost device would make call after call fail; MakeDevice clears the flag and
// reporting resumes.
void Graphics::CheckResult(gal::Result p_result, const char* p_call, const char* p_file, int p_line) {
  if (p_result.Succeeded() || m_device_lost) return;
  // The file's name from its last separator on, the separator kept.
  const char* file = p_file;
  // Ends on the last separator of either kind: "a/b\c.cpp" gives "\c.cpp", and a name without a
  // separator is kept whole.
  for (const char* at = p_file; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') file = at;
  }
  char message[1024 + 256];
  // The limit is 1024 although the array is larger: the remaining 256 bytes are kept for the
  // device-lost text, which therefore still fits when a long call text has been cut.
  std::snprintf(message, 1024, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                static_cast<uint32_t>(p_result.code), p_call, p_line, file);
  if (p_result == gal::kDeviceRemoved) {
    m_device_lost = true;
    const gal::Result reason = m_device ? m_device->GetDeviceRemovedReason() : gal::kDeviceRemoved;
    char lost[256];
    std::snprintf(lost, sizeof(lost), "\nDevice lost - reason: 0x%x\n", static_cast<uint32_t>(reason.code));
    std::strncat(message, lost, sizeof(message) - std::strlen(message) - 1);
    // When the device gives no more precise reason than its removal, the message goes to the
    // console alone and no box interrupts the player. Other reasons go on to the message box.
    if (reason == gal::kDeviceRemoved) {
      platform::DebugConsole().Output("%s", message);
      return;
    }
  }
  // The message is passed as an argument, not as the format, because the call text in it may
  // contain percent signs.
  ShowMessageBox("%s", message);
}

// Formats into a fixed buffer, cutting the text at 2047 characters. The console is the fallback
// when running headless, without a window, or when the window reports that it showed no box.
void Graphics::ShowMessageBox(const char* p_format, ...) {
  char text[2048];
  va_list arguments;
  va_start(arguments, p_format);
  std::vsnprintf(text, sizeof(text), p_format, arguments);
  va_end(arguments);
  const bool headless = script::GetErrorState().headless;
  if (!headless && m_window != nullptr && m_window->ShowMessageBox(text)) return;
  const size_t length = std::strlen(text);
  // Adds a line end only where the text has none; the length test keeps an empty text from being
  // read at index -1.
  platform::DebugConsole().Output(length > 0 && text[length - 1] == '\n' ? "%s" : "%s\n", text);
}

// ---- Start-up and frames ------------------------------------------------------------------

void Graphics::ResetDeviceStates() {
  states.MarkDirty(kDirtyAll);
  states.ResetShadow();
}

// Returns to the default states. Without a device only the recorded defaults change; with one, the
// blend, texture and stage settings are laid over them before ApplyAll, which comes last so that
// it sees the finished set.
void Graphics::ResetRenderStates() {
  // A draw still batched (a restart's) is drawn with the states it was batched under.
  if (m_device) FlushBatch();
  render_states.SetDefaults();
  if (!m_device) return;
  ResetDeviceStates();
  render_states.SetRenderState(kRsBlendEnable, 1);
  textures.SetTextureStage(0, nullptr);
  render_states.SetStagePreset(display.Interpolating());
  render_states.ApplyAll();
}

// Starts the renderer for a window, or without one. The order matters: the client size is recorded
// before the render size is limited by it, and the display is started before its frame size is
// read for the viewport and view. The result is true even when no device could be made; BeginFrame
// and PresentFrame report that case.
bool Graphics::Init(platform::PlatformWindow* p_window, int32_t p_width, int32_t p_height,
                    uint32_t p_option_flags) {
  m_window = p_window;
  if (m_window != nullptr) {
    game_window = std::make_unique<GameWindow>(*this, *m_window);
    WindowRecord().client_width = m_window->ClientWidth();
    WindowRecord().client_height = m_window->ClientHeight();
  }
  // The render size never exceeds the client area: asking for 1920 x 1080 in a 1280 x 720 window
  // gives 1280 x 720.
  m_render_width = std::min(p_width, WindowRecord().client_width);
  m_render_height = std::min(p_height, WindowRecord().client_height);
  display.StartDisplay(m_window, m_render_width, m_render_height, p_option_flags);
  targets.SetMatrix(kMatrixWorld, Matrix44::Identity());
  ResetRenderStates();
  targets.Clear(0, 1.0f, 0, kClearColour | kClearDepthBit | kClearStencilBit);
  if (m_device) SetViewport(0, 0, display.FrameWidth(), display.FrameHeight());
  SetViewRectangle(0, 0, static_cast<float>(display.FrameWidth()), static_cast<float>(display.FrameHeight()),
                   0);
  return true;
}

// Empties the parts that hold device objects and releases the device last. The destructor calls
// ReleaseDevice again, so that call has to accept a device that is already gone.
void Graphics::Shutdown() {
  vertex_buffers.ReleaseAllDevice();
  game_window.reset();
  surfaces.FreeAll();
  fonts.Free();
  text.Free();
  texture_pages.FreeAll();
  display.ReleaseDevice();
}

bool Graphics::BeginFrame() {
  if (!m_device) return false;
  display.BeginDeviceFrame();
  return true;
}

bool Graphics::PresentFrame(bool p_present) {
  if (!m_device) return false;
  display.EndDeviceFrame();
  if (p_present) {
    const int64_t started = platform::NowMicroseconds();
    display.PresentSwapChain();
    // Takes the vertical-blank wait out of the measured time, leaving the cost of presenting:
    // 18000 microseconds with 15000 spent waiting are recorded as 3000. The wait is read after
    // PresentSwapChain, not before.
    last_present_time = platform::NowMicroseconds() - started - display.pacing.last_vblank_wait;
  } else {
    // A frame that is not shown still waits, so skipping the present does not let the loop run
    // ahead of its pacing.
    display.WaitForVBlankTiming();
    last_present_time = 0;
  }
  return true;
}

// Rebuilds the display for the current window mode. Surfaces are freed before the mode changes, so
// their contents do not survive a reset. Clearing and reapplying the states come afterwards, when
// the new targets are in place.
bool Graphics::ResetRenderTargets() {
  ++m_reset_count;
  surfaces.FreeAll();
  display.ApplyWindowModeNow();
  targets.Clear(0, 1.0f, 0, kClearColour | kClearDepthBit | kClearStencilBit);
  render_states.ApplyAll();
  return true;
}

// Advances the countdown by one step per call. From 3, two calls resize the window to the pending
// size and leave 2, then 1; the third does the reset and leaves 0. At zero or below nothing
// happens.
void Graphics::StepDisplayReset() {
  int32_t& countdown = display.ResetCountdown();
  if (countdown == 1) {
    ResetRenderTargets();
    // The countdown is a reference into shared storage, so writing zero after the reset also
    // discards a value stored there while the reset ran.
    countdown = 0;
    WindowRecord().resize_pending = false;
  } else if (countdown > 1) {
    RestoreWindowSize();
    --countdown;
  }
}

// ---- Render size, viewport and view -------------------------------------------------------

void Graphics::SetRenderSize(int32_t p_width, int32_t p_height) {
  const int32_t width = std::min(p_width, WindowRecord().client_width);
  const int32_t height = std::min(p_height, WindowRecord().client_height);
  // Compared after limiting, so a larger request that ends at the current size changes nothing and
  // leaves the present viewport and view alone.
  if (width == m_render_width && height == m_render_height) return;
  m_render_width = width;
  m_render_height = height;
  if (m_device) SetViewport(0, 0, width, height);
  SetViewRectangle(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void Graphics::GetRenderSize(int32_t* out_width, int32_t* out_height) const {
  *out_width = m_render_width;
  *out_height = m_render_height;
}

// Draws the batched vertices first, since they belong to the old viewport. ApplyViewport does not
// flush, so code calling it directly must have dealt with the batch already.
void Graphics::SetViewport(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) {
  if (!m_device) return;
  FlushBatch();
  ApplyViewport(p_x, p_y, p_width, p_height);
}

void Graphics::ApplyViewport(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) {
  viewport_record = ViewportRecord{p_x, p_y, p_width, p_height};
  if (m_device) {
    m_device->RSSetViewport(gal::Viewport{static_cast<float>(p_x), static_cast<float>(p_y),
                                          static_cast<float>(p_width), static_cast<float>(p_height), 0, 1});
  }
  // The scissor follows every viewport change; otherwise the old rectangle would go on clipping
  // the new area.
  SetScissorRect(p_x, p_y, p_width, p_height);
}

void Graphics::SetScissorRect(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) {
  scissor_record = ViewportRecord{p_x, p_y, p_width, p_height};
  // The device takes edges, not sizes: x 10, y 20, width 300 and height 200 become right 310 and
  // bottom 220.
  if (m_device) m_device->RSSetScissorRect(gal::Rect{p_x, p_y, p_x + p_width, p_y + p_height});
}

// Builds the 2D view as a camera over the rectangle's centre, looking straight along z. For x 100,
// y 50 and 640 x 480 the eye is at 420, 290. Rotation is done by turning the up vector against the
// angle, so the centre stays put.
void Graphics::SetViewRectangle(float p_x, float p_y, float p_width, float p_height, float p_angle) {
  view_area = ViewArea{p_x, p_y, p_width, p_height, p_angle};
  ComputeViewBounds(p_x, p_y, p_width, p_height, p_angle);
  const float radians = p_angle * kDegreesToRadians;
  const float eye[3] = {p_x + p_width * 0.5f, p_y + p_height * 0.5f, -platform::kOrthoEyeDistance};
  const float target[3] = {eye[0], eye[1], 0.0f};
  const float up[3] = {std::sin(-radians), std::cos(-radians), 0.0f};
  const Matrix44 view = BuildLookAt(eye, target, up);
  // The negative height flips the vertical axis, because room y grows downwards while clip-space y
  // grows upwards.
  const Matrix44 projection = BuildOrtho(p_width, -p_height, 1.0f, platform::kViewFarPlane);
  targets.SetViewProjection(nullptr, &view, &projection);
}

// Finds the upright box that encloses the view. An almost unrotated view keeps its rectangle,
// widened by just under one unit on each side.
void Graphics::ComputeViewBounds(float p_x, float p_y, float p_width, float p_height, float p_angle) {
  if (std::fabs(p_angle) < 0.001f) {
    view_bounds = ViewBounds{p_x - 0.999f, p_y - 0.999f, p_x + p_width + 0.999f, p_y + p_height + 0.999f};
    return;
  }
  const float radians = p_angle * kDegreesToRadians;
  const float s = std::fabs(std::sin(radians));
  const float c = std::fabs(std::cos(radians));
  // The enclosing box of a rotated rectangle, centred on the same point. For 640 x 480 at 0, 0
  // turned by 90 degrees the box is 480 x 640, with left 80, top -80, right 560 and bottom 560.
  const float box_width = c * p_width + s * p_height;
  const float box_height = s * p_width + c * p_height;
  view_bounds = ViewBounds{p_x + (p_width - box_width) * 0.5f, p_y + (p_height - box_height) * 0.5f,
                           p_x + (p_width + box_width) * 0.5f, p_y + (p_height + box_height) * 0.5f};
}

// Recovers a 2D view area from matrices set directly. The inverses are optional: a null one is
// computed here on a local copy, leaving the caller's matrices unchanged.
void Graphics::SetViewFromMatrices(const Matrix44& p_view, const Matrix44& p_projection,
                                   const Matrix44* p_inverse_view,
                                   const Matrix44* p_inverse_view_projection) {
  // This element feeds depth into w, which an orthographic projection does not do. A perspective
  // view has no single rectangle, so the room's size stands in, or 1 x 1 when no size is
  // available.
  if (p_projection.m[11] != 0.0f) {  // a perspective projection: the whole room
    int32_t width = 1;
    int32_t height = 1;
    if (!room.Get().RoomSize(&width, &height)) width = height = 1;
    view_area = ViewArea{0, 0, static_cast<float>(width), static_cast<float>(height), 0};
    ComputeViewBounds(0, 0, view_area.width, view_area.height, 0);
    return;
  }
  Matrix44 inverse_view = p_inverse_view != nullptr ? *p_inverse_view : p_view;
  if (p_inverse_view == nullptr) Invert(&inverse_view);
  Matrix44 inverse =
      p_inverse_view_projection != nullptr ? *p_inverse_view_projection : p_view * p_projection;
  if (p_inverse_view_projection == nullptr) Invert(&inverse);
  // The midpoints of the left, right, bottom and top clip edges. Taken back to world space, the
  // distance between opposite points gives the width and height whatever the rotation; no divide
  // by w is needed for an orthographic view.
  const float clip[4][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
  float world[4][4];
  for (int i = 0; i < 4; ++i) TransformRow(inverse, clip[i], world[i]);
  const float width =
      std::hypot(world[1][0] - world[0][0], world[1][1] - world[0][1], world[1][2] - world[0][2]);
  const float height =
      std::hypot(world[3][0] - world[2][0], world[3][1] - world[2][1], world[3][2] - world[2][2]);
  // The inverse view's translation is the eye, which sits at the centre, so half the size is taken
  // off to reach the corner.
  const float x = inverse_view.m[12] - width / 2;
  const float y = inverse_view.m[13] - height / 2;
  const float dx = world[3][0] - world[2][0];
  const float dy = world[3][1] - world[2][1];
  // Rounding can push the quotient slightly past 1, where acos would return NaN; hence the clamp.
  float angle = std::acos(std::clamp(dy / height, -1.0f, 1.0f));
  // acos covers only half a turn, so the sign of dx selects the other half: dx -1, dy 0 and height
  // 1 give 90 degrees, then 270.
  if (dx / height < 0) angle = 6.2831855f - angle;
  angle = angle / 6.2831855f * 360.0f;
  view_area = ViewArea{x, y, width, height, angle};
  ComputeViewBounds(x, y, width, height, angle);
}

// Recomputes the planes only when frustum_dirty is set. The world matrix counts too, since
// world_scale comes from it, so a change to any of the three matrices must set the flag. A point
// is inside where all six plane values are zero or more.
const FrustumPlanes& Graphics::GetFrustumPlanes() {
  if (!frustum_dirty) return m_frustum;
  const Matrix44 m = targets.GetMatrix(kMatrixView) * targets.GetMatrix(kMatrixProjection);
  auto column = [&m](int p_column, int p_row) { return m.m[p_row * 4 + p_column]; };
  for (int row = 0; row < 4; ++row) {
    m_frustum.plane[0][row] = column(3, row) + column(0, row);  // left
    m_frustum.plane[1][row] = column(3, row) - column(0, row);  // right
    m_frustum.plane[2][row] = column(3, row) - column(1, row);  // top
    m_frustum.plane[3][row] = column(3, row) + column(1, row);  // bottom
    // Clip depth starts at 0 rather than -w, so the near plane is the depth column alone.
    m_frustum.plane[4][row] = column(2, row);                   // near
    m_frustum.plane[5][row] = column(3, row) - column(2, row);  // far
  }
  for (float* plane : m_frustum.plane) {
    const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    // A plane without a direction cannot be normalised; skipping it avoids a division by zero.
    if (length == 0.0f) continue;
    for (int i = 0; i < 4; ++i) plane[i] /= length;
  }
  const std::array<float, 16>& w = targets.GetMatrix(kMatrixWorld).m;
  float scale = 0;
  for (int axis = 0; axis < 3; ++axis)
    scale = std::max(scale, w[axis * 4] * w[axis * 4] + w[axis * 4 + 1] * w[axis * 4 + 1] +
                                w[axis * 4 + 2] * w[axis * 4 + 2]);
  // The largest axis scale of the world matrix: scales of 2, 3 and 1 leave 9 from the loop, and
  // the root gives 3.
  m_frustum.world_scale = std::sqrt(scale);
  frustum_dirty = false;
  // The cull planes are derived from these, so they are out of date from here until MakeCullPlanes
  // runs again.
  m_cull.valid = false;
  return m_frustum;
}

// A world point is (x w0 + y w4 + z w8 + w12, ...): the plane's value at it is linear in x and
// y, with the depth's part and the plane's distance together in the constant.
const CullPlanes& Graphics::MakeCullPlanes() {
  const FrustumPlanes& frustum = GetFrustumPlanes();
  const std::array<float, 16>& w = targets.GetMatrix(kMatrixWorld).m;
  const float z = m_draw_depth;
  m_cull.count = 0;
  for (const float* plane : frustum.plane) {
    auto along = [&](int p_row) {
      return w[p_row * 4] * plane[0] + w[p_row * 4 + 1] * plane[1] + w[p_row * 4 + 2] * plane[2];
    };
    const float a = along(0);
    const float b = along(1);
    const float c = z * along(2) + along(3) + plane[3];
    // Neither x nor y moves the value, and no radius makes it negative: nothing is outside.
    if (a == 0 && b == 0 && c >= 0) continue;
    float* kept = m_cull.plane[m_cull.count++];
    kept[0] = a;
    kept[1] = b;
    kept[2] = c;
  }
  m_cull.world_scale = frustum.world_scale;
  // The depth is part of each c, so the planes hold for this depth only and it is stored beside
  // them.
  m_cull.depth = z;
  m_cull.valid = true;
  return m_cull;
}

// Depths outside the limits are pulled to the nearer one. Cull planes already made keep the depth
// they were built for.
void Graphics::SetCurrentDrawDepth(float p_depth) {
  m_draw_depth = std::clamp(p_depth, -platform::kDrawDepthLimit, platform::kDrawDepthLimit);
}

// Usable before start-up and after shut-down: without a renderer it reports 0 live, -1 as the
// highest and 0 slots. Each output pointer may be null.
void VertexBufferCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots) {
  const Graphics* renderer = Graphics::Get();
  int32_t highest = -1;
  int32_t slots = 0;
  const int32_t live = renderer ? renderer->vertex_buffers.Stats(&highest, &slots) : 0;
  if (out_live) *out_live = live;
  if (out_highest) *out_highest = highest;
  if (out_slots) *out_slots = slots;
}

int32_t SurfaceCount() {
  const Graphics* renderer = Graphics::Get();
  return renderer ? renderer->surfaces.Count() : 0;
}

int32_t FontCount() {
  const Graphics* renderer = Graphics::Get();
  return renderer ? renderer->fonts.CountLoaded() : 0;
}

}  // namespace graphics
