// Whether the platform keeps the window's pixels from one frame to the next, asked of the EGL
// surface the current context draws into. Only a surface that is no window counts (a pbuffer,
// as SDL's offscreen driver makes): a swap does nothing to it, and a resize does not change it
// but replaces it by a new one, which the platform window tells the device of first. A window's
// pixels can go on a resize whatever its swap is said to keep, and GLX windows are windows.
#include "runner/gal/gl/Gl_Window_Keep.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "runner/gal/gl/Gl_Queries.h"

namespace gal::gl {

bool SwapKeepsWindow() {
  if (!epoxy_has_egl() || eglGetCurrentContext() == EGL_NO_CONTEXT) return false;
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  EGLint id = 0;
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
      !eglQuerySurface(display, surface, EGL_CONFIG_ID, &id))
    return false;
  // A configuration that makes no window surfaces made a pbuffer or a pixmap.
  const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  EGLint types = 0;
  if (!eglChooseConfig(display, wanted, &config, 1, &found) || found != 1 ||
      !eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types))
    return false;
  return (types & EGL_WINDOW_BIT) == 0;
}

// The buffer asked is the one draws go to; a query GL refuses leaves no error behind for the next
// call that checks GL's errors.
bool WindowKeepsTexels() {
  GLenum buffer = WindowDrawBuffer();
  if (buffer == GL_BACK) buffer = GL_BACK_LEFT;
  if (buffer == GL_FRONT) buffer = GL_FRONT_LEFT;
  const GLenum channels[] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
  bool eight_bits = true;
  for (GLenum channel : channels) {
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, buffer, channel, &bits);
    eight_bits = eight_bits && bits == 8;
  }
  const bool refused = TakeGlError() != GL_NO_ERROR;
  return eight_bits && !refused;
}

}  // namespace gal::gl
