/*
 * Owns the path from a rendered frame to the screen: the device, the swap chain, the window mode
 * and the pacing of presents. Drawing goes to a window target at the frame size; PresentSwapChain
 * copies it to the back buffer, waits if pacing asks for it and presents. SetupSwapChain makes or
 * resizes the chain and is reached from start-up, mode changes, a failed present and a device
 * rebuild, so it works from m_frame and the shared window record. ResetDevice answers a lost
 * device by releasing everything before the device is dropped, then building it again in the order
 * start-up uses.
 */
#include "runner/graphics/Graphics_Display.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Window_Desktop.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace graphics {

namespace {

// The field order and the 24-byte size are a contract with the batch: DrawFrameToBackBuffer asks
// it for vertices of 24 bytes and copies these structs in raw.
struct FrameVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
static_assert(sizeof(FrameVertex) == 24, "the textured vertex is 24 bytes");

// Powers of two, so a sample count doubles as its own bit in m_antialias_supported.
constexpr uint32_t kProbedSamples[] = {2, 4, 8, 16};

}  // namespace

// The views refer to the chain's back buffer, so they are let go while the swap chain member still
// exists.
Display::~Display() {
  ReleaseBackBufferViews();
}

// Gives a reference into the window record, so a caller can set the countdown as well as read it.
// PresentSwapChain holds back the present while it is 1.
int32_t& Display::ResetCountdown() {
  return m_graphics.WindowRecord().reset_countdown;
}

// ---- Start-up and the device --------------------------------------------------------------

bool Display::StartDisplay(platform::PlatformWindow* p_window, int32_t p_width, int32_t p_height,
                           uint32_t p_flags) {
  m_window = p_window;
  m_flags = p_flags;
  platform::WindowState& state = m_graphics.WindowRecord();
  const bool fullscreen = (p_flags & kOptionStartFullscreen) != 0;
  state.fullscreen = fullscreen;
  // Borderless fullscreen covers the monitor as an ordinary window; exclusive mode is for
  // fullscreen without that flag, so the record's borderless value must be set before this call.
  state.exclusive_active = fullscreen && !state.borderless;
  Size size{p_width, p_height};
  if (fullscreen && m_window != nullptr) {
    // The requested size is put aside for the first change to windowed mode, because the frame
    // takes the monitor's size from here on. A 1280x720 request on a 1920x1080 monitor gives a
    // 1920x1080 frame and keeps 1280x720 for later.
    fullscreen_restore_size = size;
    const platform::DisplayInfo monitor = m_window->Display();
    size = Size{monitor.width, monitor.height};
    state.client_width = size.width;
    state.client_height = size.height;
  }
  m_frame = size;
  m_antialias_level = 0;
  m_vsync = (p_flags & kOptionVSync) != 0;
  CreateDevice();
  // A missing device does not fail start-up: the window mode is still applied, and the device
  // steps test for null themselves.
  if (m_graphics.Device() != nullptr) {
    SetupSwapChain(size.width, size.height);
    CreateDeviceObjects();
  }
  m_interpolate = (p_flags & kOptionInterpolate) != 0;
  m_keep_aspect = (p_flags & kOptionKeepAspect) != 0;
  ProbeMultisampling();
  ApplyWindowMode();
  return true;
}

void Display::CreateDevice() {
  if (m_window == nullptr || !m_graphics.MakeDevice()) return;
  switch (m_graphics.Device()->GetDriverType()) {
    case gal::DriverType::Hardware:
      platform::DebugConsole().Output("DirectX11: Using hardware device\n");
      break;
    case gal::DriverType::Software:
      platform::DebugConsole().Output("DirectX11: Using warp device\n");
      break;
    case gal::DriverType::Null:
      break;
  }
}

// Run for each new device, at start-up and from ResetDevice. All render states are marked dirty
// because a new device holds none of the values set on the old one.
void Display::CreateDeviceObjects() {
  m_graphics.textures.UpdateMaxTextureSize();
  m_graphics.textures.RecreateDefaultTextures();
  m_graphics.textures.ResetTextureStages();
  m_graphics.batch.CreateVertexResources();
  m_graphics.shaders.RecreateAll();
  m_graphics.states.MarkDirty(kDirtyAll);
  m_device_ready = true;
}

// The counterpart of CreateDeviceObjects. It has to run before DropDevice, since these objects
// belong to the device being dropped.
void Display::ReleaseDeviceObjects() {
  m_graphics.textures.FreeDefaultTextures();
  m_graphics.batch.FreeVertexResources();
  m_graphics.shaders.ReleaseAll();
  m_graphics.textures.EvictAllTextures(true);
  m_graphics.states.Release();
  m_device_ready = false;
}

// Builds a mask of sample counts usable for both colour and depth. The first loop adds a bit for
// each count the colour format takes, and the second removes those the depth format lacks: colour
// 2, 4 and 8 gives 14, and depth without 8 leaves 6.
void Display::ProbeMultisampling() {
  gal::Device* device = m_graphics.Device();
  m_antialias_supported = 0;
  if (device == nullptr) return;
  for (uint32_t samples : kProbedSamples) {
    uint32_t levels = 0;
    m_graphics.CheckResult(
        device->CheckMultisampleQualityLevels(gal::Format::R8G8B8A8Unorm, samples, &levels),
        "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
    if (levels > 0) m_antialias_supported |= samples;
  }
  for (uint32_t samples : kProbedSamples) {
    uint32_t levels = 0;
    m_graphics.CheckResult(
        device->CheckMultisampleQualityLevels(gal::Format::D24UnormS8Uint, samples, &levels),
        "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
    if (levels == 0) m_antialias_supported &= ~samples;
  }
}

void Display::SetAntialias(int32_t p_samples) {
  // With a mask of 6, a request for 4 is kept and a request for 8 falls back to 0, no
  // antialiasing. Zero and negative requests also give 0, and the sign test comes before the cast
  // to unsigned.
  const bool supported = p_samples > 0 && (m_antialias_supported & static_cast<uint32_t>(p_samples)) != 0;
  m_antialias_level = supported ? p_samples : 0;
}

// ---- Swap chain ---------------------------------------------------------------------------

void Display::ReleaseBackBufferViews() {
  m_back_buffer_view.reset();
  m_back_buffer_depth_view.reset();
  m_back_buffer_depth.reset();
}

// The back buffer's target view and a depth buffer of its size (the window's own views).
bool Display::MakeBackBufferViews() {
  // The device and the swap chain must both exist here; SetupSwapChain makes sure of that before
  // it calls.
  gal::Device& device = *m_graphics.Device();
  gal::Texture2D* back_buffer = m_swap_chain->GetBuffer();
  gal::Made<gal::RenderTargetView> view = device.CreateRenderTargetView(*back_buffer, nullptr);
  m_graphics.CheckResult(view.result, "GR_D3D_Device->CreateRenderTargetView", __FILE__, __LINE__);
  m_back_buffer_view = std::move(view.object);
  const gal::Texture2DDesc& desc = back_buffer->Desc();
  m_back_buffer_size = Size{static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height)};
  // The texture is typeless and the view below names the depth-stencil format, which is how
  // Direct3D lets one resource be read through views of different formats.
  const gal::Texture2DDesc depth_desc{.width = desc.width,
                                      .height = desc.height,
                                      .format = gal::Format::R24G8Typeless,
                                      .bind_flags = gal::kBindDepthStencil};
  gal::Made<gal::Texture2D> depth = device.CreateTexture2D(depth_desc, nullptr);
  m_graphics.CheckResult(depth.result, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
  // A missing depth buffer is reported but is no failure: the result depends on the colour view
  // alone.
  if (!depth.object) return m_back_buffer_view != nullptr;
  const gal::ViewDesc depth_view_desc{gal::Format::D24UnormS8Uint, gal::ViewDimension::Texture2D, 0, 1};
  gal::Made<gal::DepthStencilView> depth_view =
      device.CreateDepthStencilView(*depth.object, &depth_view_desc);
  m_graphics.CheckResult(depth_view.result, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
  m_back_buffer_depth = std::move(depth.object);
  m_back_buffer_depth_view = std::move(depth_view.object);
  return m_back_buffer_view != nullptr;
}

// Resizes the existing chain and enters or leaves exclusive fullscreen. False when the device
// was lost on the way (it has been rebuilt then) or the chain is gone.
bool Display::ResizeSwapChain(int32_t p_width, int32_t p_height, bool p_exclusive) {
  platform::DebugConsole().Output("Resizing swap chain...\n");
  // Stays set across both calls below, which can themselves cause window size changes, and is
  // cleared before a lost device is handled.
  m_resizing = true;
  const gal::Result fullscreen = m_swap_chain->SetFullscreenState(p_exclusive);
  if (fullscreen == gal::kNotCurrentlyAvailable) {
    platform::DebugConsole().Output(
        "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
  }
  // Records the mode that was obtained, not the one asked for. An occluded window leaves this
  // false, so the next ApplyWindowMode treats the window as not yet exclusive.
  m_graphics.WindowRecord().exclusive_active = p_exclusive && fullscreen.Succeeded();
  const gal::Result resized = m_swap_chain->ResizeBuffers(static_cast<uint32_t>(std::max(p_width, 1)),
                                                          static_cast<uint32_t>(std::max(p_height, 1)));
  m_resizing = false;
  if (resized == gal::kDeviceRemoved) {
    // ResetDevice has already made a new chain with its own views and cleared it, so false tells
    // SetupSwapChain to stop instead of doing that work twice.
    ResetDevice();
    return false;
  }
  m_graphics.CheckResult(resized, "", __FILE__, __LINE__);
  return true;
}

bool Display::CreateSwapChain(int32_t p_width, int32_t p_height, bool p_exclusive) {
  gal::Device& device = *m_graphics.Device();
  // Direct3D 11 puts off destroying released objects; the flush lets an earlier chain go before
  // the window gets another.
  device.Flush();
  const platform::DisplayInfo display = m_window->Display();
  // The right and bottom edges of the monitor in desktop coordinates, not its size: a 1920-wide
  // monitor placed at x 1920 gives 3840.
  m_display = Size{display.x + display.width, display.y + display.height};
  const gal::SwapChainDesc desc{.width = static_cast<uint32_t>(std::max(p_width, 1)),
                                .height = static_cast<uint32_t>(std::max(p_height, 1)),
                                .windowed = !p_exclusive};
  gal::Made<gal::SwapChain> made = device.CreateSwapChain(desc, *m_window);
  m_graphics.CheckResult(made.result, "pDXGIFactory->CreateSwapChain", __FILE__, __LINE__);
  m_swap_chain = std::move(made.object);
  // An occluded result still comes with a chain, but not one in exclusive mode.
  m_graphics.WindowRecord().exclusive_active = p_exclusive && made.result != gal::kStatusOccluded;
  return m_swap_chain != nullptr;
}

// Makes the swap chain (or resizes it), then binds and clears its back buffer.
void Display::SetupSwapChain(int32_t p_width, int32_t p_height) {
  gal::Device* device = m_graphics.Device();
  if (device == nullptr || m_window == nullptr) return;
  const platform::WindowState& state = m_graphics.WindowRecord();
  // Set before the resize, because a device lost during it is rebuilt at m_frame.
  m_frame = Size{p_width, p_height};
  const bool exclusive = state.fullscreen && !state.borderless;
  // DXGI refuses to resize buffers while references to them remain, so the targets are unbound and
  // the views released before the chain is touched.
  device->OMSetRenderTargets({}, nullptr);
  ReleaseBackBufferViews();
  const bool ready = m_swap_chain ? ResizeSwapChain(p_width, p_height, exclusive)
                                  : CreateSwapChain(p_width, p_height, exclusive);
  if (!ready || !MakeBackBufferViews()) return;
  const gal::Viewport viewport{
      0, 0, static_cast<float>(m_back_buffer_size.width), static_cast<float>(m_back_buffer_size.height),
      0, 1};
  device->RSSetViewport(viewport);
  gal::RenderTargetView* view = m_back_buffer_view.get();
  device->OMSetRenderTargets(std::span<gal::RenderTargetView* const>(&view, 1), nullptr);
  constexpr float kBlack[4] = {0, 0, 0, 1};
  device->ClearRenderTargetView(*view, kBlack);
  // Reached once the chain and its colour view exist; the early returns above do not clear the
  // pending size.
  pending_size = Size{};
}

// ---- Window modes -------------------------------------------------------------------------

// Applies the wanted mode and the pending size to the window and the swap chain, then re-makes
// the window target at the new size and clears it. A windowed window whose client size changed
// without a pending size (the user resized it) takes that size as its frame, where it stays; one
// whose client area is then off every monitor is brought back to a monitor.
void Display::ApplyWindowMode() {
  platform::WindowState& state = m_graphics.WindowRecord();
  // MeasureVBlank turns vertical-blank timing off when it proves unreliable; each mode change
  // gives it another try.
  pacing.vblank_timing_disabled = false;
  bool style_change = state.exclusive_active;
  // The first change to windowed mode after a fullscreen start. The size put aside by StartDisplay
  // is used once, and a pending size set since then wins over it.
  if (!state.fullscreen && fullscreen_restore_size.width > 0) {
    style_change = true;
    if (pending_size.width <= 0) pending_size = fullscreen_restore_size;
    fullscreen_restore_size = Size{};
  }
  // The block above needs a windowed state, so here a style change can only mean that the chain is
  // already exclusive. The window and frame size are then left alone.
  const bool stay_exclusive = state.fullscreen && style_change;
  const bool has_pending = pending_size.width > 0 && pending_size.height > 0;
  const Size target = (has_pending && !stay_exclusive) ? pending_size : m_frame;
  // An unchanged size must not move the window; a new size gets the window centred further down.
  if (target == m_frame || stay_exclusive) keep_window_position = true;
  if (m_window != nullptr && state.fullscreen && !stay_exclusive) {
    m_window->SetFullscreen(true, !state.borderless);
    const platform::DisplayInfo monitor = m_window->Display();
    m_frame = Size{monitor.width, monitor.height};
    state.client_width = monitor.width;
    state.client_height = monitor.height;
    if (state.borderless) keep_window_position = false;
  } else if (m_window != nullptr && !state.fullscreen && style_change) {
    m_window->SetFullscreen(false, false);
  }
  // The pending size is copied out before SetupSwapChain runs, because that call clears it.
  if (has_pending && !stay_exclusive) windowed_size = pending_size;
  if (!state.fullscreen && has_pending) {
    m_frame = windowed_size;
    state.client_width = windowed_size.width;
    state.client_height = windowed_size.height;
  } else if (const Size client{state.client_width, state.client_height};
             !state.fullscreen && !style_change && client.width > 0 && client.height > 0 &&
             client != m_frame) {
    // The recorded client size differs from the frame with no size pending. A style change is
    // excluded because the record may then still hold the monitor's size from fullscreen.
    windowed_size = m_frame = client;
  }
  SetupSwapChain(m_frame.width, m_frame.height);
  if (!state.fullscreen && m_window != nullptr) {
    m_window->SetClientSize(state.client_width, state.client_height);
    if (!keep_window_position) {
      platform::DebugConsole().Output("Resizing window...\n");
      const platform::DisplayInfo monitor = m_window->Display();
      // Centres the client size on the monitor, with an odd gap rounded up: 1920 and 1281 leave
      // 639, and (639 + 1) / 2 gives 320.
      m_window->SetPosition(monitor.x + (monitor.width - state.client_width + 1) / 2,
                            monitor.y + (monitor.height - state.client_height + 1) / 2);
    }
  }
  // Cleared before KeepWindowOnMonitor, which may set it again for the next change of mode.
  keep_window_position = false;
  if (!state.fullscreen && m_window != nullptr) KeepWindowOnMonitor();
  // The target is remade after m_frame has its final value, and the clear comes last so that it
  // reaches the new target.
  if (m_graphics.Device() != nullptr) m_graphics.textures.RecreateWindowTarget();
  m_graphics.SetRenderSize(m_frame.width, m_frame.height);
  m_graphics.targets.Clear(0, 1.0f, 0, kClearColour | kClearDepthBit | kClearStencilBit);
  if (!stay_exclusive) pending_size = Size{};
}

// A client area off every monitor goes back to the nearest monitor's edge, and the next reset
// keeps it there.
void Display::KeepWindowOnMonitor() {
  const platform::WindowState& state = m_graphics.WindowRecord();
  const platform::WindowRect frame = m_window->Frame();
  // Combines the window frame's corner with the recorded client size; no result from KeepOnMonitor
  // means that nothing has to move.
  const platform::WindowRect client{frame.x, frame.y, state.client_width, state.client_height};
  const std::optional<platform::WindowRect> placed = KeepOnMonitor(client, m_window->Monitors());
  if (!placed.has_value()) return;
  m_window->SetPosition(placed->x, placed->y);
  keep_window_position = true;
}

bool Display::ApplyWindowModeNow() {
  ApplyWindowMode();
  return true;
}

// Changes the window and the render size at once but leaves pending_size set, so a later
// ApplyWindowMode still brings the frame and the swap chain to it. Does nothing in fullscreen or
// without a pending width.
void Display::ResizeWindowToPending() {
  const platform::WindowState& state = m_graphics.WindowRecord();
  if (state.fullscreen || state.exclusive_active || pending_size.width <= 0 || m_window == nullptr) return;
  m_window->SetClientSize(pending_size.width, pending_size.height);
  m_graphics.SetRenderSize(pending_size.width, pending_size.height);
}

// ---- Frames -------------------------------------------------------------------------------

void Display::BeginDeviceFrame() {
  m_presented = false;
  // A second call within the same frame ends here, so the batch and texture-page steps run once
  // per frame.
  if (m_frame_begun || m_graphics.Device() == nullptr) return;
  ++m_frames_begun;
  m_graphics.textures.ResetTextureStages();
  m_graphics.batch.BeginFrameBatch();
  m_graphics.texture_pages.NewFrame();
  m_graphics.targets.SetRenderTarget(0, m_graphics.textures.WindowTarget(),
                                     m_graphics.textures.WindowDepth());
  m_frame_begun = true;
  m_graphics.shaders.WarmUpIfDue();
}

void Display::EndDeviceFrame() {
  if (!m_frame_begun) return;
  // Batched vertices are drawn before the frame is marked as ended. Without a device there is
  // nothing to flush to, yet the frame still ends.
  if (m_graphics.Device() != nullptr) m_graphics.FlushBatch();
  m_frame_begun = false;
}

// One quad copies the window target to the back buffer with states set on the device layer
// directly (bypassing the render-state manager), which are put back afterwards. At the same
// size, with nothing on the way that changes texels, a device copy stands in for it.
void Display::DrawFrameToBackBuffer() {
  Graphics& g = m_graphics;
  RenderTargets& targets = g.targets;
  targets.PushRenderTarget();
  // Direct3D 11 does not allow a texture to be an output and a shader input at once, so the window
  // target leaves the output slots before the quad samples it.
  for (int slot = 0; slot < kColourSlots; ++slot) targets.SetRenderTarget(slot, nullptr, nullptr);
  const Matrix44 world = targets.GetMatrix(kMatrixWorld);
  const Matrix44 view = targets.GetMatrix(kMatrixView);
  const Matrix44 projection = targets.GetMatrix(kMatrixProjection);
  const Matrix44 identity = Matrix44::Identity();
  // With identity matrices the corners below are clip-space positions, from -1 to 1 across the
  // whole viewport.
  targets.SetViewProjection(&identity, &identity, &identity);
  // Set before SaveShadow, so the saved states hold blending off; that is why it is turned on
  // explicitly after RestoreShadow.
  g.states.SetRenderState(kRsBlendEnable, 0);
  g.states.SaveShadow();
  g.states.SetRenderState(kRsColourWrite, 15);
  g.states.SetRenderState(kRsAlphaTest, 0);
  g.states.SetRenderState(kRsCullMode, 0);
  g.states.SetRenderState(kRsDepthTest, 0);
  g.ApplyViewport(0, 0, m_back_buffer_size.width, m_back_buffer_size.height);
  GPUTexture* frame = g.textures.WindowTarget();
  if (frame == nullptr || !g.CopyInPlaceOfQuad(*frame)) {
    void* memory = g.batch.AllocVerts(kPrimitiveTriangleStrip, frame, 24, 4);
    // A strip in the order bottom left, top left, bottom right, top right. Clip-space y points up
    // and texture v points down, so y -1 goes with v 1.
    const FrameVertex corners[4] = {{0, 1, 0xFFFFFFFF, -1, -1, 0},
                                    {0, 0, 0xFFFFFFFF, -1, 1, 0},
                                    {1, 1, 0xFFFFFFFF, 1, -1, 0},
                                    {1, 0, 0xFFFFFFFF, 1, 1, 0}};
    std::memcpy(memory, corners, sizeof(corners));
    // The quad must be drawn while the identity matrices and the back-buffer viewport are still
    // set; the lines below put the frame's own back.
    g.FlushBatch();
  }
  targets.SetViewProjection(&world, &view, &projection);
  g.states.RestoreShadow();
  g.states.SetRenderState(kRsBlendEnable, 1);
  g.ApplyViewport(0, 0, m_frame.width, m_frame.height);
  targets.RestoreRenderTarget();
}

void Display::ShowWindowOnce() {
  // Without a window the flag stays set, so the window is shown by the first present that has one.
  if (!show_window_on_first_present || m_window == nullptr) return;
  m_window->Show();
  show_window_on_first_present = false;
}

bool Display::PresentSwapChain() {
  m_presented = true;
  ShowWindowOnce();
  // The count goes up after Present, so a 1 here means that one present has already been made.
  if (m_present_count == 1) ++m_graphics.WindowRecord().windows_shown;
  if (!m_swap_chain || m_graphics.Device() == nullptr) return true;
  DrawFrameToBackBuffer();
  pacing.last_vblank_wait = 0;
  // At a countdown of 1 the frame is copied to the back buffer, but there is neither a wait nor a
  // present.
  if (ResetCountdown() != 1) {
    uint32_t interval = m_vsync ? 1 : 0;
    if (pacing.timing_method == 1 && !pacing.vblank_timing_disabled) {
      const int64_t started = platform::NowMicroseconds();
      const bool no_wait = WaitForVBlankTiming();
      pacing.last_vblank_wait = platform::NowMicroseconds() - started;
      // Timing method 1 overrides the vsync setting: a sync interval of 0 with no wait needed
      // presents at once, and any other case presents on the next vertical blank.
      interval = (no_wait && pacing.sync_interval == 0) ? 0 : 1;
    }
    const gal::Result presented = m_swap_chain->Present(interval);
    ++m_present_count;
    if (presented == gal::kDeviceRemoved || presented == gal::kDeviceReset) {
      ResetDevice();
    } else if (presented == gal::kInvalidCall && m_window != nullptr && m_window->HasFocus()) {
      // For an invalid call in a focused window, the chain is set up again and the device is kept.
      SetupSwapChain(m_frame.width, m_frame.height);
      m_graphics.textures.RecreateWindowTarget();
    } else {
      m_graphics.CheckResult(presented, "", __FILE__, __LINE__);
    }
  }
  if (m_window != nullptr) {
    // Read again after each present, as the window may have moved to another monitor. The fallback
    // also keeps the rate above zero, and MeasureVBlank divides by it.
    const float display_rate = m_window->Display().refresh_rate;
    refresh_rate = display_rate > 0 ? display_rate : float(platform::kFallbackRateHz);
  }
  return true;
}

// ---- Pacing -------------------------------------------------------------------------------

void Display::MeasureVBlank() {
  FramePacing& p = pacing;
  const int64_t started = platform::NowMicroseconds();
  if (!m_swap_chain || m_swap_chain->WaitForVerticalBlank().Failed()) {
    platform::DebugConsole().Output(
        "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    // Stays off until the next ApplyWindowMode. PresentSwapChain meanwhile skips
    // WaitForVBlankTiming and uses the vsync setting.
    p.vblank_timing_disabled = true;
    p.head = p.tail = p.out_of_bounds = 0;
    return;
  }
  const int64_t waited = platform::NowMicroseconds() - started;
  // A wait is too long beyond 1.1 refresh periods: at 60 Hz about 18333 microseconds.
  const double threshold = 1000000.0 / refresh_rate * 1.1;
  const int32_t next = (p.head + 1) % 60;
  // One of the 60 slots stays empty to tell a full ring from an empty one, so it holds 59 waits.
  // The 60th measurement drops the oldest and takes it out of the out-of-bounds count if it was
  // counted.
  if (next == p.tail) {
    if (static_cast<double>(p.ring[p.tail]) > threshold) --p.out_of_bounds;
    p.tail = (p.tail + 1) % 60;
  }
  p.ring[p.head] = waited;
  if (static_cast<double>(waited) > threshold) ++p.out_of_bounds;
  p.head = next;
  // Ten long waits among those in the ring are enough to give up on vertical-blank timing.
  if (p.out_of_bounds >= 10) {
    platform::DebugConsole().Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
    p.vblank_timing_disabled = true;
    p.head = p.tail = p.out_of_bounds = 0;
  }
}

// Waits until just before the next frame is due, then for the vertical blank. True means that no
// wait was needed. Times are in microseconds.
bool Display::WaitForVBlankTiming() {
  FramePacing& p = pacing;
  if (p.timing_method == 2) return true;
  const int64_t previous_end = p.last_timing_end;
  int64_t now = platform::NowMicroseconds();
  // -1 means no earlier frame: elapsed becomes 0, and previous_end keeps the -1 so that the drift
  // is left alone below.
  if (p.last_timing_end == -1) p.last_timing_end = now;
  const int64_t elapsed = now - p.last_timing_end;
  // The lower limit of 1 avoids dividing by zero and caps the period at one second; 60 frames per
  // second gives 16666.
  const int64_t frame_period = static_cast<int64_t>(1000000.0 / std::max(p.frame_rate, 1.0));
  const int64_t refresh_period = static_cast<int64_t>(1000000.0 / std::max(refresh_rate, 1.0f));
  bool result = false;
  if (ResetCountdown() == 1) {
    result = false;
  } else if (p.sync_interval <= 0 || elapsed - p.timing_drift >= frame_period) {
    result = true;
  } else {
    // Stops 1500 microseconds early and leaves the rest to the vertical-blank wait. At 60 frames
    // per second with 4000 elapsed and no drift the wait is 11166; with 16000 elapsed it would be
    // -834 and becomes 0.
    int64_t wait = std::clamp<int64_t>(frame_period - 1500 - elapsed + p.timing_drift, 0, 1000000);
    // The host's main-thread jobs use the wait, and the host's clock sleeps the rest; a renderer
    // without a host (a test's) does not wait.
    if (host::HostSystem::Exists()) {
      wait = host::RunMainThreadJobsWithin(wait);
      if (wait > 0) host::SleepMicroseconds(wait, true);
    }
    MeasureVBlank();
  }
  now = platform::NowMicroseconds();
  p.last_timing_end = now;
  if (previous_end != -1) {
    // Carries the timing error into the next frame. With a period of 16666, a frame that took
    // 17000 leaves -334, which shortens the next wait by that much. The clamp limits a long stall
    // to one refresh period of catching up.
    p.timing_drift = std::clamp<int64_t>(previous_end - now + p.timing_drift + frame_period, -refresh_period,
                                         refresh_period);
  }
  return result;
}

// ---- Loss and release ---------------------------------------------------------------------

// Rebuilds every device object after a loss; textures and surfaces come back on their next use.
void Display::ResetDevice() {
  ReleaseBackBufferViews();
  // With the chain gone, SetupSwapChain below creates one instead of resizing, so it cannot come
  // back here through ResizeSwapChain.
  m_swap_chain.reset();
  m_graphics.surfaces.FreeAll();
  ReleaseDeviceObjects();
  m_graphics.DropDevice();
  CreateDevice();
  // If no device could be made, the display stays without one, and frames begin and present as
  // no-ops on the device side.
  if (m_graphics.Device() == nullptr) return;
  SetupSwapChain(m_frame.width, m_frame.height);
  CreateDeviceObjects();
  // The new device knows neither the viewport nor the targets, so both are applied again from the
  // records that outlived the old one.
  m_graphics.ApplyViewport(m_graphics.viewport_record.x, m_graphics.viewport_record.y,
                           m_graphics.viewport_record.width, m_graphics.viewport_record.height);
  m_graphics.targets.ApplyRenderTargets();
}

void Display::ReleaseDevice() {
  ReleaseBackBufferViews();
  m_swap_chain.reset();
  if (m_graphics.Device() != nullptr) m_graphics.surfaces.FreeAll();
  ReleaseDeviceObjects();
  m_graphics.targets.Reset();
  m_graphics.DropDevice();
  // A frame open at this point is dropped, so a later EndDeviceFrame has nothing to flush.
  m_frame_begun = false;
}

}  // namespace graphics
