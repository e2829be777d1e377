#pragma once
// Questions to GL that more than one file of the GL device asks the same way (for its .cpp files).

#include <epoxy/gl.h>

namespace gal::gl {

// The oldest error GL holds, GL_NO_ERROR for none; the others are dropped, so that the next check
// of GL's errors sees only its own.
inline GLenum TakeGlError() {
  constexpr int kErrorsDrained = 8;  // GL keeps at most one error of each kind
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return error;
  for (int i = 0; i < kErrorsDrained && glGetError() != GL_NO_ERROR; ++i) {
  }
  return error;
}

// Binds the window's framebuffer and gives the buffer of it that draws go to.
inline GLenum WindowDrawBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  return static_cast<GLenum>(drawn);
}

}  // namespace gal::gl
