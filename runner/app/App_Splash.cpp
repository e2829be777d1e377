// The start-up's splash image: "splash.png" among the game's files, read and made a texture once,
// drawn fitted into the window for each splash frame, freed when the splash ends.
#include <string>

#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"

namespace app {

namespace {

constexpr const char* kSplashFileName = "splash.png";
constexpr uint32_t kSplashTint = 0xFFFFFFFFu;  // white at full alpha: the image as it is
constexpr float kSplashNear = 1.0f;
constexpr float kSplashFar = 32000.0f;
constexpr float kSplashDepth = (kSplashNear + kSplashFar) / 2.0f;

detail::SplashState& Splash() {
  return Runner::State().startup.splash;
}

// The file's bytes, read on the first call only (a missing or empty file leaves them empty).
void ReadSplashBytes(detail::SplashState& r_splash) {
  if (r_splash.read_tried) return;
  r_splash.read_tried = true;
  const std::string path = std::string(data::GetGameDirectory()) + kSplashFileName;
  int32_t size = 0;
  unsigned char* block = data::ReadFileUtf8(path.c_str(), &size);
  if (!block) return;
  r_splash.bytes.assign(block, block + (size > 0 ? size : 0));
  script::MemFree(block);
}

// Pixel coordinates of the window: the origin at its top-left corner, y down, the quad at the
// middle of the projection's depth range.
void SetWindowProjection(graphics::Graphics& r_renderer, int32_t p_width, int32_t p_height) {
  graphics::Matrix44 view = graphics::Matrix44::Identity();
  view.m[12] = -float(p_width) / 2.0f;
  view.m[13] = -float(p_height) / 2.0f;
  view.m[14] = kSplashDepth;
  const graphics::Matrix44 world = graphics::Matrix44::Identity();
  const graphics::Matrix44 projection =
      graphics::BuildOrtho(float(p_width), -float(p_height), kSplashNear, kSplashFar);
  r_renderer.targets.SetViewProjection(&world, &view, &projection);
  r_renderer.SetViewport(0, 0, p_width, p_height);
}

void FreeSplash(detail::SplashState& r_splash) {
  r_splash.bytes.clear();
  r_splash.bytes.shrink_to_fit();
  r_splash.read_tried = false;
  if (r_splash.texture) {
    if (graphics::Graphics* renderer = graphics::Graphics::Get())
      renderer->textures.FreeTexture(r_splash.texture);
    r_splash.texture = nullptr;
  }
}

}  // namespace

void ShowSplash(int32_t p_frame) {
  detail::SplashState& splash = Splash();
  if (p_frame < 0) {
    FreeSplash(splash);
    return;
  }
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  ReadSplashBytes(splash);
  if (splash.bytes.empty()) return;
  graphics::TextureInfo info;
  if (!splash.texture) {
    splash.texture =
        renderer->textures.CreateTextureFromImageData(splash.bytes.data(), splash.bytes.size(), &info, false);
    if (!splash.texture) {
      splash.bytes.clear();  // not an image: nothing to show on the next frames either
      return;
    }
  }
  const int32_t width = renderer->display.FrameWidth();
  const int32_t height = renderer->display.FrameHeight();
  const SplashRect fit = FitSplash(width, height, splash.texture->width, splash.texture->height);
  SetWindowProjection(*renderer, width, height);
  renderer->AddTexturedRect(splash.texture, float(fit.left * width), float(fit.top * height),
                            float(fit.right * width), float(fit.bottom * height), 0.0f, 0.0f, 1.0f, 1.0f,
                            kSplashTint);
  ++splash.frames_shown;
}

}  // namespace app
