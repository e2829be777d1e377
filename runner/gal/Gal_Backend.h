#pragma once
// The table of device backends. Each row is a name, a description and a create function that
// makes a device drawing into a given platform window, or answers null when it cannot serve
// that window. `CreateDevice` tries the rows in order and takes the first device made:
//   "gl"    OpenGL 3.3 core, its context made on a window with `WindowFeature::GlSurface`;
//   "null"  the headless device, for a window without a real display (the headless window)
//           only, so it is never picked by accident for a window that can show something.
//
// The window belongs to the platform layer and must outlive every device made for it.

#include <memory>
#include <span>
#include <string_view>

#include "runner/gal/Gal_Device.h"

namespace gal {

struct DeviceOptions {
  // Ignore the platform's clip-control entry even where the driver has it, to exercise the
  // shader-side fallback (tests).
  bool disable_clip_control = false;
};

struct Backend {
  std::string_view name;
  std::string_view description;
  // Null when the device cannot be made for that window.
  std::unique_ptr<Device> (*create_device)(platform::PlatformWindow& p_window,
                                           const DeviceOptions& p_options);
};

[[nodiscard]] std::span<const Backend> Backends();

// A device of the first backend that can draw into p_window; null when none can.
[[nodiscard]] std::unique_ptr<Device> CreateDevice(platform::PlatformWindow& p_window,
                                                   const DeviceOptions& p_options = {});

}  // namespace gal
