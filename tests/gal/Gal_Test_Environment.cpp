// Every gal test runs headless: SDL's offscreen video driver with Mesa's software rasteriser.
// Set before any test (and so before SDL starts), overriding what the shell may have.
#include <cstdlib>

namespace {

const bool g_headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

}  // namespace
