// The SDL window of the OpenGL backend, and the making of its GL context and device.
#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/platform/sdl/Sdl_Gl.h"

namespace gal::gl {

namespace {

// SDL's video subsystem is counted: every window holds one reference.
bool AcquireVideo() {
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
void ReleaseVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowEvent TranslateWindowEvent(const SDL_WindowEvent& p_event) {
  switch (p_event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return {WindowEventKind::Resized, p_event.data1, p_event.data2};
    case SDL_WINDOWEVENT_MOVED:
      return {WindowEventKind::Moved, p_event.data1, p_event.data2};
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return {WindowEventKind::FocusGained, 0, 0};
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return {WindowEventKind::FocusLost, 0, 0};
    case SDL_WINDOWEVENT_SHOWN:
      return {WindowEventKind::Shown, 0, 0};
    case SDL_WINDOWEVENT_HIDDEN:
      return {WindowEventKind::Hidden, 0, 0};
    case SDL_WINDOWEVENT_CLOSE:
      return {WindowEventKind::Quit, 0, 0};
    default:
      return {WindowEventKind::Other, 0, 0};
  }
}

// Keeps the GL driver mapped for the rest of the process. The EGL layer unloads the driver when
// SDL's video subsystem ends; the blocks the driver keeps in its globals would then look like
// leaks to the leak checker, and a later context would load the driver again.
int PinDriver(dl_phdr_info* p_info, size_t, void*) {
  if (p_info->dlpi_name != nullptr && std::strstr(p_info->dlpi_name, "_dri.so") != nullptr) {
    dlopen(p_info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

GlCapabilities ReadCapabilities(const DeviceOptions& p_options) {
  GlCapabilities caps;
  const int version = epoxy_gl_version();
  caps.clip_control =
      !p_options.disable_clip_control && (version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  caps.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  caps.bptc = version >= 42 || epoxy_has_gl_extension("GL_ARB_texture_compression_bptc");
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &caps.max_samples);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &caps.max_depth_samples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.max_texture_size);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  caps.renderer = renderer != nullptr ? renderer : "";
  caps.software = caps.renderer.find("llvmpipe") != std::string::npos ||
                  caps.renderer.find("softpipe") != std::string::npos;
  return caps;
}

}  // namespace

SdlWindow::SdlWindow(SDL_Window* p_window, const WindowDesc& p_desc, bool p_owned)
    : m_window(p_window), m_caption(p_desc.caption), m_owned(p_owned) {}

SdlWindow::~SdlWindow() {
  if (m_owned) SDL_DestroyWindow(m_window);
  ReleaseVideo();
}

int32_t SdlWindow::ClientWidth() const {
  int width = 0;
  SDL_GetWindowSize(m_window, &width, nullptr);
  return width;
}

int32_t SdlWindow::ClientHeight() const {
  int height = 0;
  SDL_GetWindowSize(m_window, nullptr, &height);
  return height;
}

void SdlWindow::SetClientSize(int32_t p_width, int32_t p_height) {
  SDL_SetWindowSize(m_window, std::max(p_width, 1), std::max(p_height, 1));
}

IntRect SdlWindow::Frame() const {
  IntRect frame;
  SDL_GetWindowPosition(m_window, &frame.x, &frame.y);
  SDL_GetWindowSize(m_window, &frame.width, &frame.height);
  return frame;
}

void SdlWindow::SetPosition(int32_t p_x, int32_t p_y) {
  SDL_SetWindowPosition(m_window, p_x, p_y);
}

void SdlWindow::SetCaption(std::string_view p_caption) {
  m_caption.assign(p_caption);
  SDL_SetWindowTitle(m_window, m_caption.c_str());
}

void SdlWindow::SetBordered(bool p_bordered) {
  SDL_SetWindowBordered(m_window, p_bordered ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetFullscreen(bool p_fullscreen, bool p_exclusive) {
  const Uint32 flags =
      !p_fullscreen ? 0 : (p_exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetWindowFullscreen(m_window, flags);
}

void SdlWindow::Show() {
  SDL_ShowWindow(m_window);
}

bool SdlWindow::HasFocus() const {
  return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

IntRect SdlWindow::DisplayBounds() const {
  SDL_Rect bounds{0, 0, 1024, 768};
  const int display = SDL_GetWindowDisplayIndex(m_window);
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 1024, 768};
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

float SdlWindow::DisplayRefreshRate() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(m_window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60.0f;
  return static_cast<float>(mode.refresh_rate);
}

bool SdlWindow::PollEvent(WindowEvent* out_event) {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return false;
  if (event.type == SDL_QUIT) {
    *out_event = {WindowEventKind::Quit, 0, 0};
  } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(m_window)) {
    *out_event = TranslateWindowEvent(event.window);
  } else {
    *out_event = {WindowEventKind::Other, 0, 0};
  }
  return true;
}

bool SdlWindow::ShowMessageBox(std::string_view p_text) {
  const std::string text(p_text);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, m_caption.c_str(), text.c_str(), m_window) == 0;
}

std::unique_ptr<Window> CreateSdlWindow(const WindowDesc& p_desc) {
  if (!AcquireVideo()) return nullptr;
  platform::sdl::SetGlWindowAttributes();
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (p_desc.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (p_desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (p_desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
  const std::string caption(p_desc.caption);
  SDL_Window* window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(p_desc.width, 1), std::max(p_desc.height, 1), flags);
  if (window == nullptr) {
    ReleaseVideo();
    return nullptr;
  }
  return std::make_unique<SdlWindow>(window, p_desc);
}

std::unique_ptr<Window> AdoptSdlWindow(void* p_native_handle) {
  auto* window = static_cast<SDL_Window*>(p_native_handle);
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0 || !AcquireVideo())
    return nullptr;
  const char* title = SDL_GetWindowTitle(window);
  return std::make_unique<SdlWindow>(window, WindowDesc{.caption = title != nullptr ? title : ""}, false);
}

std::unique_ptr<Device> CreateGlDevice(Window& p_window, const DeviceOptions& p_options) {
  if (p_window.BackendName() != "gl") return nullptr;
  SdlWindow& window = static_cast<SdlWindow&>(p_window);
  platform::sdl::SetGlWindowAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(window.Handle());
  if (context == nullptr) return nullptr;
  dl_iterate_phdr(PinDriver, nullptr);
  if (epoxy_gl_version() < 33) {
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  return std::make_unique<GlDevice>(window, context, ReadCapabilities(p_options));
}

}  // namespace gal::gl
