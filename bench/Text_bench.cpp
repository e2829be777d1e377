// draw_text of 10,000 characters a frame: characters a millisecond through text layout, the
// glyph cache and the vertex batch, beside the same number of quads put straight into the batch
// (the baseline: what the quads alone cost). Headless device, nothing rasterised.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace {

// Times a frame of text against a frame of plain quads, both on the same kind of scene, so that
// window, renderer and font setup match. The scene's constructor can stop early without a window,
// so both benchmarks test the window and the font index before their timed loop. Each iteration
// begins a frame, fills it and presents it; the iteration count becomes a rate once the loop has
// ended.
constexpr int32_t kSide = 256;
constexpr int64_t kCharacters = 10000;
constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Installed as the font store's file reader. A file that cannot be opened gives false and leaves
// out_bytes untouched.
bool ReadFace(const std::string& p_name, std::vector<uint8_t>* out_bytes) {
  std::ifstream file(p_name, std::ios::binary);
  if (!file) return false;
  out_bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

struct TextScene {
  TextScene() {
    graphics = &graphics::Graphics::Create();
    window = platform::CreatePlatformWindow("null");
    if (!window || !window->Init({.caption = "bench", .width = kSide, .height = kSide, .hidden = true})) {
      window.reset();
      return;
    }
    graphics->Init(window.get(), kSide, kSide, 0);
    graphics->fonts.Init();
    graphics->fonts.read_font_file = ReadFace;
    font = graphics->fonts.Add(kFace, 12, false, false, 32, 127);
    graphics->text.SetCurrentFont(font, graphics->fonts);
    // 100 lines of 100 printable characters.
    for (int64_t i = 0; i < kCharacters; ++i) {
      // Codes run from 33 to 122, inside the 32 to 127 asked of the font, so no spaces occur. The
      // 100 newlines come on top of kCharacters and are not counted in the rate.
      text += char(33 + i % 90);
      if (i % 100 == 99) text += '\n';
    }
  }
  // Runs before the members are destroyed, so the window is still there during Shutdown, and
  // owner, declared first, goes last.
  ~TextScene() {
    graphics->fonts.Free();
    graphics->Shutdown();
    graphics::Graphics::Destroy();
  }
  TextScene(const TextScene&) = delete;
  TextScene& operator=(const TextScene&) = delete;

  graphics::GraphicsSystem owner;  // holds the renderer
  std::unique_ptr<platform::PlatformWindow> window;
  graphics::Graphics* graphics = nullptr;
  int32_t font = -1;
  std::string text;
};

void CharactersPerMillisecond(benchmark::State& p_state) {
  // kIsRate divides by the elapsed CPU seconds, so dividing by 1000 first gives milliseconds: 500
  // iterations in 2 s are 5000 / 2 = 2500 chars/ms.
  p_state.counters["chars/ms"] =
      benchmark::Counter(double(p_state.iterations() * kCharacters) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_DrawText10000(benchmark::State& p_state) {
  TextScene scene;
  if (!scene.window || scene.font < 0) {
    p_state.SkipWithError("no device or no face");
    return;
  }
  for (auto _ : p_state) {
    scene.graphics->BeginFrame();
    graphics::DrawText(*scene.graphics, 0, 0, scene.text, -1, -1);
    scene.graphics->PresentFrame(true);
  }
  CharactersPerMillisecond(p_state);
}
BENCHMARK(BM_DrawText10000)->Unit(benchmark::kMillisecond);

// The baseline: the same count of textured quads added to the batch directly.
void BM_Quads10000Baseline(benchmark::State& p_state) {
  TextScene scene;
  if (!scene.window || scene.font < 0) {
    p_state.SkipWithError("no device or no face");
    return;
  }
  graphics::GPUTexture* texture =
      scene.graphics->texture_pages.Find(scene.graphics->fonts.Find(scene.font)->GlyphTexturePage())->texture;
  const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (auto _ : p_state) {
    scene.graphics->BeginFrame();
    for (int64_t i = 0; i < kCharacters; ++i) {
      // Cells of 8 x 16, 100 to a row: quad 250 lands at x 400, y 32. Many lie outside the
      // 256-pixel window.
      const auto x = float((i % 100) * 8), y = float((i / 100) * 16);
      const float corners[8] = {x, y, x + 8, y, x + 8, y + 16, x, y + 16};
      scene.graphics->AddTexturedQuad(texture, corners, 0, 0, 0.1f, 0.1f, colours);
    }
    scene.graphics->PresentFrame(true);
  }
  CharactersPerMillisecond(p_state);
}
BENCHMARK(BM_Quads10000Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
