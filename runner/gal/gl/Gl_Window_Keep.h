#pragma once
// What the platform says of the window the current GL context draws into (Gl_Window_Keep.cpp).

namespace gal::gl {

// Whether a swap leaves the window's pixels as they were drawn.
[[nodiscard]] bool SwapKeepsWindow();
// Whether the window keeps an alpha channel of eight bits or more.
[[nodiscard]] bool WindowKeepsAlpha();

}  // namespace gal::gl
