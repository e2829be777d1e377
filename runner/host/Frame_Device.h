#pragma once
// The frame device: how the main loop begins, clears and presents frames, without knowing the
// graphics device behind it.
//
// The graphics subsystem implements this over its device and swap chain and adds its row to the
// runner's table of frame devices; until then, and for headless runs, the null device serves:
// it draws nothing, presents at once, and cannot count vertical syncs, so frames are paced by
// sleeping.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>

#include "runner/platform/Platform.h"

namespace platform {
class PlatformWindow;
}

namespace host {

struct FrameDeviceDesc {
  platform::PlatformWindow* window = nullptr;  // the main window (NativeHandle for the device)
  int32_t width = platform::kDefaultClientWidth;  // client size
  int32_t height = platform::kDefaultClientHeight;
  uint32_t flags = 0;  // the general settings' window flags
};

enum class FrameDeviceFeature : uint8_t {
  VsyncCounting,  // presents wait for vertical syncs, so they can pace frames
  Draws,          // frames reach a screen or a readable target
};

class IFrameDevice {
 public:
  virtual ~IFrameDevice() = default;

  // "Init Graphics": makes the device for the main window. False (reason logged): start-up ends.
  [[nodiscard]] virtual bool Init(const FrameDeviceDesc& p_desc) = 0;
  // Frees the device; safe after a failed Init.
  virtual void Shutdown() = 0;
  // After Init: the textures of tilesets and sprites.
  virtual void PrepareTextures() {}

  virtual void BeginFrame() = 0;
  // Clears the frame to a colour (0xAARRGGBB).
  virtual void Clear(uint32_t p_colour) {}
  // Ends the frame and shows it; waits for p_swap_interval vertical syncs only when
  // p_wait_for_sync is set.
  virtual void Present(bool p_wait_for_sync, int32_t p_swap_interval) = 0;

  // Once a frame while the reset countdown after a resize runs.
  virtual void FrameCheck() {}
  // When the countdown ends: the targets follow the new client size.
  virtual void ResetRenderTargets(int32_t p_width, int32_t p_height) {}

  [[nodiscard]] virtual bool HasFeature(FrameDeviceFeature p_feature) const { return false; }
};

// The device that draws nothing.
[[nodiscard]] std::unique_ptr<IFrameDevice> CreateNullFrameDevice();

}  // namespace host
