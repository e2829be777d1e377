#pragma once
// The display layer: the device and its swap chain for the game window, the window modes and
// sizes, the frame begin and end of the device, the copy of the finished frame to the back
// buffer, presenting and its pacing, and rebuilding everything after a device loss.
//
// Sizes: the display (the monitor), the frame (the window target the game renders into, equal to
// the swap chain's size except while a resize is pending), the pending size asked for by the
// window functions (-1 when none), and the remembered windowed size.
//
// Every frame is drawn into the window target; one full-screen quad copies it to the back
// buffer just before presenting, or a device copy where that quad would write the texels
// unchanged (the same size, nothing on the way that changes them).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>

#include "runner/gal/Gal.h"
#include "runner/platform/Platform.h"

namespace platform {
class PlatformWindow;
}

namespace graphics {

class Graphics;

// Game option bits read here.
inline constexpr uint32_t kOptionStartFullscreen = 0x1;
inline constexpr uint32_t kOptionVSync = 0x2;
inline constexpr uint32_t kOptionInterpolate = 0x8;
inline constexpr uint32_t kOptionKeepAspect = 0x10;
inline constexpr uint32_t kOptionBorderlessWindow = 0x4000;

struct Size {
  int32_t width = -1;
  int32_t height = -1;
  friend bool operator==(const Size&, const Size&) = default;
};

// The frame loop's pacing inputs and the vertical-blank record.
struct FramePacing {
  int32_t timing_method = 1;  // 0 sleep, 1 vertical-blank counting, 2 present paces
  double frame_rate = platform::kFallbackRateHz;
  int32_t sync_interval = 1;
  int64_t last_timing_end = -1;
  int64_t timing_drift = 0;
  int64_t ring[60] = {};
  int32_t head = 0;
  int32_t tail = 0;
  int32_t out_of_bounds = 0;
  bool vblank_timing_disabled = false;
  int64_t last_vblank_wait = 0;
  int32_t sleep_margin_ms = platform::kDefaultSleepMarginMs;  // display_set_sleep_margin
};

class Display {
 public:
  explicit Display(Graphics& p_graphics) : m_graphics(p_graphics) {}
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Start-up: device, swap chain, default textures, vertex pipeline, multisampling probe, window
  // mode. Without a device everything device-related is skipped; the result is always true.
  bool StartDisplay(platform::PlatformWindow* p_window, int32_t p_width, int32_t p_height, uint32_t p_flags);
  void CreateDevice();
  void SetupSwapChain(int32_t p_width, int32_t p_height);
  void ApplyWindowMode();
  bool ApplyWindowModeNow();
  void ResizeWindowToPending();
  void BeginDeviceFrame();
  void EndDeviceFrame();
  bool PresentSwapChain();
  // True when no vertical-blank wait was made.
  bool WaitForVBlankTiming();
  void ResetDevice();
  void ReleaseDevice();
  void SetAntialias(int32_t p_samples);
  void SetVSync(bool p_on) { m_vsync = p_on; }

  [[nodiscard]] int32_t DisplayWidth() const { return m_display.width; }
  [[nodiscard]] int32_t DisplayHeight() const { return m_display.height; }
  [[nodiscard]] int32_t FrameWidth() const { return m_frame.width; }
  [[nodiscard]] int32_t FrameHeight() const { return m_frame.height; }
  [[nodiscard]] int32_t BackBufferWidth() const { return m_back_buffer_size.width; }
  [[nodiscard]] int32_t BackBufferHeight() const { return m_back_buffer_size.height; }
  [[nodiscard]] gal::SwapChain* SwapChain() const { return m_swap_chain.get(); }
  [[nodiscard]] gal::RenderTargetView* BackBufferView() const { return m_back_buffer_view.get(); }
  [[nodiscard]] gal::DepthStencilView* BackBufferDepthView() const { return m_back_buffer_depth_view.get(); }
  [[nodiscard]] bool DeviceReady() const { return m_device_ready; }
  [[nodiscard]] bool FrameBegun() const { return m_frame_begun; }
  [[nodiscard]] uint64_t PresentCount() const { return m_present_count; }
  [[nodiscard]] uint64_t FramesBegun() const { return m_frames_begun; }
  [[nodiscard]] uint32_t AntialiasSupported() const { return m_antialias_supported; }
  [[nodiscard]] int32_t AntialiasLevel() const { return m_antialias_level; }
  [[nodiscard]] bool VSync() const { return m_vsync; }
  [[nodiscard]] bool Interpolating() const { return m_interpolate; }
  [[nodiscard]] bool KeepAspect() const { return m_keep_aspect; }

  // The display-reset countdown, kept in the window record so that the window's own resize
  // reports and the window functions run one countdown.
  [[nodiscard]] int32_t& ResetCountdown();

  // The window functions' requests.
  Size pending_size;
  Size fullscreen_restore_size;
  Size windowed_size{platform::kDefaultClientWidth, platform::kDefaultClientHeight};
  bool keep_window_position = false;
  bool show_window_on_first_present = true;
  FramePacing pacing;
  float refresh_rate = float(platform::kFallbackRateHz);

 private:
  bool ResizeSwapChain(int32_t p_width, int32_t p_height, bool p_exclusive);
  bool CreateSwapChain(int32_t p_width, int32_t p_height, bool p_exclusive);
  void ReleaseBackBufferViews();
  bool MakeBackBufferViews();
  void ProbeMultisampling();
  void CreateDeviceObjects();
  void ReleaseDeviceObjects();
  void DrawFrameToBackBuffer();
  void ShowWindowOnce();
  void KeepWindowOnMonitor();
  void MeasureVBlank();

  Graphics& m_graphics;
  platform::PlatformWindow* m_window = nullptr;
  uint32_t m_flags = 0;
  std::unique_ptr<gal::SwapChain> m_swap_chain;
  std::unique_ptr<gal::RenderTargetView> m_back_buffer_view;
  std::unique_ptr<gal::Texture2D> m_back_buffer_depth;
  std::unique_ptr<gal::DepthStencilView> m_back_buffer_depth_view;
  Size m_back_buffer_size{0, 0};
  Size m_display{1024, 768};
  Size m_frame{0, 0};
  bool m_device_ready = false;
  bool m_vsync = true;
  uint32_t m_antialias_supported = 0;
  int32_t m_antialias_level = 0;
  bool m_interpolate = false;
  bool m_keep_aspect = false;
  bool m_frame_begun = false;
  bool m_presented = false;
  uint64_t m_frames_begun = 0;
  uint64_t m_present_count = 0;
  bool m_resizing = false;
};

}  // namespace graphics
