#pragma once
// The GL context every SDL window of the runner is made for, set before the window is created:
// 3.3 core, double buffered, no depth or stencil in the window's own framebuffer (it only
// receives the finished frame). Shared by the host's window and the graphics device's own.

namespace platform::sdl {

void SetGlWindowAttributes();

}  // namespace platform::sdl
