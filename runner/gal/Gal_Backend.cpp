#include "runner/gal/Gal_Backend.h"

#include <cstdlib>

namespace gal {
namespace gl {
std::unique_ptr<Window> CreateSdlWindow(const WindowDesc& p_desc);
std::unique_ptr<Window> AdoptSdlWindow(void* p_native_handle);
std::unique_ptr<Device> CreateGlDevice(Window& p_window, const DeviceOptions& p_options);
}  // namespace gl
namespace null {
std::unique_ptr<Window> CreateNullWindow(const WindowDesc& p_desc);
std::unique_ptr<Window> AdoptNullWindow(void* p_native_handle);
std::unique_ptr<Device> CreateNullDevice(Window& p_window, const DeviceOptions& p_options);
}  // namespace null

namespace {

constexpr Backend kBackends[] = {
    {.name = "gl",
     .description = "OpenGL 3.3 core through an SDL2 window",
     .on_demand = false,
     .create_window = gl::CreateSdlWindow,
     .adopt_window = gl::AdoptSdlWindow,
     .create_device = gl::CreateGlDevice},
    {.name = "null",
     .description = "headless device: keeps resources in memory, rasterises nothing",
     .on_demand = true,
     .create_window = null::CreateNullWindow,
     .adopt_window = null::AdoptNullWindow,
     .create_device = null::CreateNullDevice},
};

}  // namespace

std::span<const Backend> Backends() {
  return kBackends;
}

const Backend* FindBackend(std::string_view p_name) {
  for (const Backend& backend : kBackends) {
    if (backend.name == p_name) return &backend;
  }
  return nullptr;
}

std::unique_ptr<Window> CreateWindow(const WindowDesc& p_desc, std::string_view p_name) {
  if (p_name.empty()) {
    const char* from_environment = std::getenv("RUNNER_GAL");
    if (from_environment != nullptr) p_name = from_environment;
  }
  if (!p_name.empty()) {
    const Backend* backend = FindBackend(p_name);
    return backend != nullptr ? backend->create_window(p_desc) : nullptr;
  }
  for (const Backend& backend : kBackends) {
    if (backend.on_demand) continue;
    std::unique_ptr<Window> window = backend.create_window(p_desc);
    if (window) return window;
  }
  return nullptr;
}

std::unique_ptr<Window> AdoptWindow(std::string_view p_backend, void* p_native_handle) {
  const Backend* backend = FindBackend(p_backend);
  return backend != nullptr ? backend->adopt_window(p_native_handle) : nullptr;
}

std::unique_ptr<Device> CreateDevice(Window& p_window, const DeviceOptions& p_options) {
  const Backend* backend = FindBackend(p_window.BackendName());
  return backend != nullptr ? backend->create_device(p_window, p_options) : nullptr;
}

}  // namespace gal
