// The debug overlay's renderer backend beside the OpenGL 3 backend inside Debian's libimgui.a, both
// drawing the same Dear ImGui demo window frame offscreen in one process on llvmpipe: ours through
// the runner's vertex batch and gal device, the peer straight into the window's framebuffer. Each
// frame is drawn and finished (glFinish), so the time includes the driver's work. The first
// frames of both are read back and compared: "mismatched" counts the pixels whose channels differ
// by more than the tolerance, over the whole 1280 x 720 frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdlib>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "runner/ui/Overlay_Host.h"

// Debian's libimgui.a holds the backend; its header is not installed with the library.
bool ImGui_ImplOpenGL3_Init(const char* p_glsl_version);
void ImGui_ImplOpenGL3_Shutdown();
void ImGui_ImplOpenGL3_NewFrame();
void ImGui_ImplOpenGL3_RenderDrawData(ImDrawData* p_draw_data);

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kChannelTolerance = 8;

void DemoFrame(ImGuiContext* p_context) {
  ImGui::SetCurrentContext(p_context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(700, 600), ImGuiCond_Always);
  ImGui::ShowDemoWindow();
  ImGui::Render();
}

ImGuiContext* NewContext() {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  return context;
}

struct BackendScene {
  BackendScene() {
    if (!scene.Ready()) return;
    ours = NewContext();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    graphics::TextureInfo info;
    font = scene.graphics->textures.CreateTextureFromPixels(pixels, size_t(width) * size_t(height) * 4, width,
                                                            height, &info, graphics::kFormatRgba8);
    atlas.SetTexID(font);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    reference = NewContext();
    ready = ImGui_ImplOpenGL3_Init("#version 330");
  }
  ~BackendScene() {
    if (reference != nullptr) {
      ImGui::SetCurrentContext(reference);
      if (ready) ImGui_ImplOpenGL3_Shutdown();
      ImGui::DestroyContext(reference);
    }
    if (ours != nullptr) ImGui::DestroyContext(ours);
  }

  void DrawOurs() {
    scene.graphics->BeginFrame();
    scene.graphics->targets.Clear(0xFF000000, 1.0f, 0, graphics::kClearColour);
    DemoFrame(ours);
    ui::DebugOverlayRenderDrawData(ImGui::GetDrawData());
    scene.graphics->FlushBatch();
    glFinish();
  }
  void DrawReference() {
    ImGui::SetCurrentContext(reference);
    ImGui_ImplOpenGL3_NewFrame();
    DemoFrame(reference);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
  }
  // Ours: the back buffer, presented into the window's framebuffer; both read from there, rows
  // bottom-up.
  std::vector<uint8_t> ReadWindow() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  bench::RendererScene scene{kWidth, kHeight};
  ImGuiContext* ours = nullptr;
  ImGuiContext* reference = nullptr;
  graphics::GPUTexture* font = nullptr;
  bool ready = false;
};

void BM_OverlayBackend_Ours(benchmark::State& p_state) {
  BackendScene scene;
  if (!scene.ready) return p_state.SkipWithError("no GL device");
  for (auto _ : p_state) scene.DrawOurs();
}
BENCHMARK(BM_OverlayBackend_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OverlayBackend_ImplOpenGL3(benchmark::State& p_state) {
  BackendScene scene;
  if (!scene.ready) return p_state.SkipWithError("no GL device");
  for (auto _ : p_state) scene.DrawReference();
}
BENCHMARK(BM_OverlayBackend_ImplOpenGL3)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The two frames compared once: the pixels beyond the tolerance in any channel.
void BM_OverlayBackend_ImageDifference(benchmark::State& p_state) {
  BackendScene scene;
  if (!scene.ready) return p_state.SkipWithError("no GL device");
  int64_t mismatched = 0;
  int64_t lit = 0;
  for (auto _ : p_state) {
    scene.DrawOurs();
    scene.scene.graphics->PresentFrame(true);
    const std::vector<uint8_t> ours = scene.ReadWindow();
    scene.DrawReference();
    const std::vector<uint8_t> reference = scene.ReadWindow();
    mismatched = 0;
    lit = 0;
    for (size_t i = 0; i + 3 < ours.size(); i += 4) {
      bool differs = false;
      for (size_t c = 0; c < 3; ++c)
        differs |= std::abs(int(ours[i + c]) - int(reference[i + c])) > kChannelTolerance;
      mismatched += differs;
      lit += reference[i] + reference[i + 1] + reference[i + 2] > 0;
    }
  }
  p_state.counters["mismatched"] = double(mismatched);
  p_state.counters["lit"] = double(lit);
}
BENCHMARK(BM_OverlayBackend_ImageDifference)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
