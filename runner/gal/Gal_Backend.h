#pragma once
// The table of device backends. Each row is a name, a description and the two create functions
// (window, device). `CreateWindow` tries the rows in order and takes the first that makes a
// window; a row marked on-demand is tried only when named. The environment variable
// RUNNER_GAL names a backend ("gl", "null"); tests and the headless runner ask for one by name.
//
// A device is made for a window of its own backend: the OpenGL device needs the GL context that
// lives with the SDL window.

#include <memory>
#include <span>
#include <string_view>

#include "runner/gal/Gal_Device.h"
#include "runner/gal/Gal_Window.h"

namespace gal {

struct DeviceOptions {
  // Ignore the platform's clip-control entry even where the driver has it, to exercise the
  // shader-side fallback (tests).
  bool disable_clip_control = false;
};

struct Backend {
  std::string_view name;
  std::string_view description;
  bool on_demand;  // tried only when asked for by name
  std::unique_ptr<Window> (*create_window)(const WindowDesc& p_desc);
  // A window over one the platform layer made (its native handle); the platform layer keeps
  // owning it. Null when the backend cannot draw into it.
  std::unique_ptr<Window> (*adopt_window)(void* p_native_handle);
  // Null when the device cannot be made for that window.
  std::unique_ptr<Device> (*create_device)(Window& p_window, const DeviceOptions& p_options);
};

[[nodiscard]] std::span<const Backend> Backends();
[[nodiscard]] const Backend* FindBackend(std::string_view p_name);

// Makes a window with the backend named by p_name, or by RUNNER_GAL when p_name is empty, or
// with the first backend that succeeds. Null when none does.
[[nodiscard]] std::unique_ptr<Window> CreateWindow(const WindowDesc& p_desc, std::string_view p_name = {});
// Wraps a window the platform layer made (for "gl": an SDL_Window* created with
// SDL_WINDOW_OPENGL). Null for an unknown backend or a null handle.
[[nodiscard]] std::unique_ptr<Window> AdoptWindow(std::string_view p_backend, void* p_native_handle);
// Makes a device of the window's own backend; null when it cannot.
[[nodiscard]] std::unique_ptr<Device> CreateDevice(Window& p_window, const DeviceOptions& p_options = {});

}  // namespace gal
