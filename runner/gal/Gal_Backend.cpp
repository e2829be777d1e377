/*
 * Holds the backend table and picks a device from it. The rows point straight at the create
 * functions declared below, so choosing a backend needs none of its own headers.
 */
#include "runner/gal/Gal.h"
#include "runner/platform/Window_System.h"

namespace gal {
namespace gl {
std::unique_ptr<Device> CreateGlDevice(platform::PlatformWindow& p_window, const DeviceOptions& p_options);
}  // namespace gl
namespace null {
std::unique_ptr<Device> CreateNullDevice(platform::PlatformWindow& p_window, const DeviceOptions& p_options);
}  // namespace null

namespace {

// Order decides: a window both rows could serve gets the first.
constexpr Backend kBackends[] = {
    {.name = "gl",
     .description = "OpenGL 3.3 core on the platform's SDL2 window",
     .create_device = gl::CreateGlDevice},
    {.name = "null",
     .description = "headless device: keeps resources in memory, rasterises nothing",
     .create_device = null::CreateNullDevice},
};

}  // namespace

std::span<const Backend> Backends() {
  return kBackends;
}

std::unique_ptr<Device> CreateDevice(platform::PlatformWindow& p_window, const DeviceOptions& p_options) {
  // A null answer is no error here, just the cue to try the next row.
  for (const Backend& backend : kBackends) {
    std::unique_ptr<Device> device = backend.create_device(p_window, p_options);
    if (device) return device;
  }
  return nullptr;
}

}  // namespace gal
