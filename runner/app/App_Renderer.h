#pragma once
// The runner's renderer: made on the main window at "Init Graphics" and released at shut-down.
// The device is the one the window takes from the graphics device layer's table: OpenGL for an
// SDL window made for GL, the headless device (which rasterises nothing) for the headless
// window. A window that can take neither (an SDL driver without GL) gets a renderer without a
// device: frames are still counted, paced and stepped, and nothing is drawn.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

namespace graphics {
class Graphics;
}
namespace platform {
class PlatformWindow;
}

namespace app {

// Makes the renderer for the main window (its client size, the general settings' window flags)
// and logs the device it got ("Graphics device: ..."). The frame paces itself: presents never
// wait for vertical syncs.
void StartRenderer(platform::PlatformWindow& r_window, uint32_t p_window_flags);
// Logs the frames presented and releases the renderer; nothing when there is none.
void StopRenderer();
// The renderer, from "Init Graphics" to shut-down.
[[nodiscard]] graphics::Graphics& Renderer();
// Whether frames reach a screen or a readable target (a device that rasterises).
[[nodiscard]] bool RendererDraws();
// Writes the window's frame as a PNG file at p_path (-screenshot), packed for speed (a drawn
// run writes one at every dump frame); a failure (no rasterising device, nothing to read, an
// unwritable file) is printed on standard error.
void SaveScreenshot(const std::string& p_path);
// -drawwatched: tells the device whether a screenshot is taken after the frame about to run, so
// that it may leave out the drawing of the others.
void BeginWatchedFrame(bool p_watched);
// Whether anything read back (a screenshot, the game's own reads) held drawing the device left
// out, so that the run may differ from one that draws everything.
[[nodiscard]] bool LeftOutDrawingReadBack();

}  // namespace app
