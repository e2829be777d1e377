#pragma once
// What the platform says of the window the current GL context draws into (Gl_Window_Keep.cpp).

namespace gal::gl {

// Whether a swap leaves the window's pixels as they were drawn.
[[nodiscard]] bool SwapKeepsWindow();
// Whether the window's buffer keeps a texture's texels as they are: eight bits of red, green, blue
// and alpha (a deeper buffer would blend finer than the texture, a shallower one lose bits).
[[nodiscard]] bool WindowKeepsTexels();

}  // namespace gal::gl
