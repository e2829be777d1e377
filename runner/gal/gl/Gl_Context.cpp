// The making of the OpenGL device: its GL context on the platform's SDL window.
#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/gal/gl/Gl_Driver_Pin.h"
#include "runner/gal/gl/Gl_Window_Keep.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/platform/sdl/Sdl_Gl.h"

namespace gal::gl {

namespace {

GlCapabilities ReadCapabilities(const DeviceOptions& p_options) {
  GlCapabilities caps;
  const int version = epoxy_gl_version();
  caps.clip_control =
      !p_options.disable_clip_control && (version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  caps.compression.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  caps.compression.bptc = version >= 42 || epoxy_has_gl_extension("GL_ARB_texture_compression_bptc");
  caps.compression.astc = epoxy_has_gl_extension("GL_KHR_texture_compression_astc_ldr");
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &caps.max_samples);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &caps.max_depth_samples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.max_texture_size);
  // glGetString may answer null, from which no std::string may be built; an empty name then counts
  // as a hardware renderer.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  caps.renderer = renderer != nullptr ? renderer : "";
  caps.software = caps.renderer.find("llvmpipe") != std::string::npos ||
                  caps.renderer.find("softpipe") != std::string::npos;
  // Comes after clip_control is set, as it reads it; the two window checks are skipped when the
  // copy is ruled out anyway.
  caps.window_copy =
      !p_options.disable_window_copy && caps.clip_control && SwapKeepsWindow() && WindowKeepsTexels();
  return caps;
}

}  // namespace

// Null unless the window was made for GL (its native handle is then an SDL_Window*) and the
// driver gives a 3.3 context on it.
std::unique_ptr<Device> CreateGlDevice(platform::PlatformWindow& p_window, const DeviceOptions& p_options) {
  if (!p_window.HasFeature(platform::WindowFeature::GlSurface)) return nullptr;
  auto* handle = static_cast<SDL_Window*>(p_window.NativeHandle());
  if (handle == nullptr || (SDL_GetWindowFlags(handle) & SDL_WINDOW_OPENGL) == 0) return nullptr;
  // SDL reads its GL attributes when a context is created, so they are set first.
  platform::sdl::SetGlWindowAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(handle);
  if (context == nullptr) return nullptr;
  PinGlDriver();
  // Creating the context also made it current, so its version can be asked. A 3.2 context gives 32
  // and is deleted here, since no device owns it yet.
  if (epoxy_gl_version() < 33) {
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  // The device takes over the context and deletes it in its destructor.
  return std::make_unique<GlDevice>(p_window, context, ReadCapabilities(p_options));
}

}  // namespace gal::gl
