// The table of window backends. Part of runner_platform_sdl, the library that has them all.

#include <memory>

#include "runner/platform/Window_System.h"

namespace platform {

std::unique_ptr<PlatformWindow> CreateSdlWindow();

namespace {

constexpr WindowBackend kWindowBackends[] = {
    {"sdl", "an SDL2 window on the desktop", false, CreateSdlWindow},
    {"null", "a headless window on a fixed 1024 x 768 display", true, CreateNullWindow},
};

}  // namespace

std::span<const WindowBackend> WindowBackends() {
  return kWindowBackends;
}

std::unique_ptr<PlatformWindow> CreatePlatformWindow(std::string_view p_name) {
  for (const WindowBackend& backend : kWindowBackends) {
    if (p_name.empty() ? !backend.on_demand : backend.name == p_name) return backend.create();
  }
  return nullptr;
}

}  // namespace platform
