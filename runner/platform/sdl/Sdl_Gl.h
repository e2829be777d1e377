#pragma once
// The GL context every SDL window of the runner is made for, set before the window is created:
// 3.3 core, double buffered, no depth or stencil in the window's own framebuffer (it only
// receives the finished frame). Set by the SDL window before it is made and again by the GL
// device before it makes its context on that window. The alpha bits are the window's own choice,
// made as it is made (Sdl_Window.cpp), and stay as it left them.

namespace platform::sdl {

void SetGlWindowAttributes();

}  // namespace platform::sdl
