// The frame device over the renderer: the renderer's GL device on the host's SDL window.
//
// The host keeps the window and its event queue; the renderer makes its device's GL context on
// that window and only draws into it. The host paces frames, so the renderer never waits for
// vertical syncs itself.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/world/World.h"

namespace app {

namespace {

constexpr int32_t kPresentPaces = 2;  // graphics::FramePacing::timing_method

// 0xAARRGGBB to the renderer's alpha, blue, green, red.
uint32_t ToRendererColour(uint32_t p_colour) {
  // Alpha and green keep their places while red and blue swap: 0xFF112233 keeps 0xFF002200, red
  // 0x11 drops to the low byte and blue 0x33 rises to bits 16 to 23, giving 0xFF332211.
  return (p_colour & 0xFF00FF00u) | ((p_colour >> 16) & 0xFFu) | ((p_colour & 0xFFu) << 16);
}

// The current room's size, for the drawing that covers the room; false without a room.
bool CurrentRoomSize(int32_t* out_width, int32_t* out_height) {
  const world::CRoom* room = world::CurrentRoom();
  // Without a room both outputs are left unwritten, so a caller must test the result before
  // reading them.
  if (room == nullptr) return false;
  *out_width = room->width;
  *out_height = room->height;
  return true;
}

// False also when no camera is active, not only for an orthographic one.
bool ActiveCameraHasPerspective() {
  const layer::CCamera* camera = layer::CCameraManager::Get().GetActiveCamera();
  return camera != nullptr && !camera->IsOrthographic();
}

class GraphicsFrameDevice final : public host::IFrameDevice {
 public:
  // Shutdown clears the pointer, so destroying a device that was already shut down does nothing
  // more.
  ~GraphicsFrameDevice() override { Shutdown(); }

  bool Init(const host::FrameDeviceDesc& p_desc) override {
    platform::PlatformWindow* window = p_desc.window;
    if (!window || !window->HasFeature(platform::WindowFeature::RealDisplay)) return false;
    if (!window->HasFeature(platform::WindowFeature::GlSurface)) {
      platform::DebugConsole().OutputError("Graphics device: the window cannot take a GL context\n");
      return false;
    }
    // The renderer is a single global instance. Refusing here leaves m_graphics null, so this
    // object's Shutdown cannot destroy a renderer it did not create.
    if (graphics::Graphics::Get()) return false;
    m_graphics = &graphics::Graphics::Create();
    // The pacing and the two room and camera callbacks are set before Init, so they are in place
    // while it runs.
    m_graphics->display.pacing.timing_method = kPresentPaces;
    m_graphics->services.room_size = CurrentRoomSize;
    m_graphics->services.active_camera_perspective = ActiveCameraHasPerspective;
    m_graphics->Init(window, p_desc.width, p_desc.height, p_desc.flags);
    gal::Device* device = m_graphics->Device();
    // On this failure m_graphics stays set: the renderer exists without a device until Shutdown
    // destroys it, and a repeated Init before then is refused by the Graphics::Get check.
    if (!device) {
      platform::DebugConsole().Output("Graphics device: no GL device could be made\n");
      return false;
    }
    platform::DebugConsole().Output("Graphics device: OpenGL on %s, %d x %d\n", device->Description(),
                              m_graphics->display.FrameWidth(), m_graphics->display.FrameHeight());
    return true;
  }

  void Shutdown() override {
    if (m_graphics) {
      // The count is read before the renderer goes, and only if a device was made.
      if (m_graphics->Device())
        platform::DebugConsole().Output("Graphics device: %llu frames presented\n",
                                  static_cast<unsigned long long>(m_graphics->display.PresentCount()));
      m_graphics->Shutdown();
      graphics::Graphics::Destroy();
      m_graphics = nullptr;
    }
  }

  // This and the other drawing calls use m_graphics unchecked, so they need an Init that got as
  // far as creating the renderer.
  void BeginFrame() override {
    m_graphics->StepDisplayReset();
    m_graphics->BeginFrame();
  }
  void Clear(uint32_t p_colour) override {
    m_graphics->targets.Clear(ToRendererColour(p_colour), 1.0f, 0,
                              graphics::kClearColour | graphics::kClearDepthBit | graphics::kClearStencilBit);
  }
  void Present(bool p_wait_for_sync, int32_t p_swap_interval) override {
    // Stored first because PresentFrame takes only the wait flag, not the interval.
    m_graphics->display.pacing.sync_interval = p_swap_interval;
    m_graphics->PresentFrame(p_wait_for_sync);
  }

  void ResetRenderTargets(int32_t p_width, int32_t p_height) override {
    // ResetRenderTargets takes no size, so the new client size must be stored before the call.
    m_graphics->window_state.client_width = p_width;
    m_graphics->window_state.client_height = p_height;
    m_graphics->ResetRenderTargets();
  }

  void PrepareTextures() override { world::BackgroundsPrepareTextures(); }

  bool HasFeature(host::FrameDeviceFeature p_feature) const override {
    return p_feature == host::FrameDeviceFeature::Draws;
  }

 private:
  graphics::Graphics* m_graphics = nullptr;
};

}  // namespace

std::unique_ptr<host::IFrameDevice> CreateGraphicsFrameDevice() {
  return std::make_unique<GraphicsFrameDevice>();
}

void SaveScreenshot(const std::string& p_path) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  std::string error = "no frame to read";
  if (graphics != nullptr) {
    const int32_t width = graphics->display.FrameWidth();
    const int32_t height = graphics->display.FrameHeight();
    uint32_t format = 0;
    const std::vector<uint8_t> bytes = graphics->GrabScreenRect(0, 0, width, height, &format);
    // The copy below relies on exactly four bytes a pixel: a 640 x 480 frame must give 1,228,800
    // bytes. Widening to size_t before multiplying avoids 32-bit overflow.
    if (width > 0 && height > 0 && bytes.size() == size_t(width) * size_t(height) * 4) {
      std::vector<uint32_t> pixels(size_t(width) * size_t(height));
      std::memcpy(pixels.data(), bytes.data(), bytes.size());
      for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // the window shows no transparency
      if (graphics::WritePngFile(p_path.c_str(), pixels.data(), width, height, &error)) return;
    }
  }
  // Reached on every failure, as a successful write has returned. Without a usable grab the
  // initial error text is still in place.
  std::fprintf(stderr, "The screenshot %s was not written: %s\n", p_path.c_str(), error.c_str());
}

}  // namespace app
