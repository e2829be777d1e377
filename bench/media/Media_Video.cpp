// The video benchmark: a 640 x 360 Theora clip played by the runner's player in real time, each
// 60th of a second its newest frame read into a staging buffer, uploaded to a surface when new
// and the surface drawn over the window (video_draw's and draw_surface's work), presented on
// llvmpipe. The figure is the processor time of the whole process (decoding threads included)
// over the frames the clip shows.
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/Bench_Renderer.h"
#include "bench/media/Media_Bench.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Owner.h"
#include "runner/graphics/Video_Player.h"
#include "tests/graphics/Video_Clip.h"

namespace media_bench {

namespace {

constexpr auto kTick = std::chrono::microseconds(16667);  // the display's 60 frames a second
constexpr int32_t kFixedBuffer = 0;

}  // namespace

bool WriteClip(const std::string& p_path, int32_t p_seconds) {
  graphics_test::VideoClipDef def;
  def.width = kVideoWidth;
  def.height = kVideoHeight;
  def.fps = kVideoFps;
  def.frames = kVideoFps * p_seconds;
  def.tone = false;
  def.moving_pattern = true;
  return graphics_test::WriteVideoClip(p_path, def);
}

bool RunVideo(const std::string& p_clip, const std::string& p_shot) {
  bench::RendererScene scene(kVideoWidth, kVideoHeight);
  if (!scene.Ready()) {
    std::fprintf(stderr, "video: no device\n");
    return false;
  }
  graphics::Graphics& graphics = *scene.graphics;
  graphics::VideoPlayback& video = graphics::GraphicsSystem::State().video;
  video.Open(p_clip);
  const int32_t surface = graphics.surfaces.Create(kVideoWidth, kVideoHeight, -1, graphics::kSurfaceRgba8);
  const int32_t buffer = data::CreateBuffer(kVideoWidth * kVideoHeight * 4, kFixedBuffer, 1);
  data::IBuffer* staging = data::FindBufferByIndex(buffer);
  if (video.Status() == 0 || surface < 0 || staging == nullptr) {
    std::fprintf(stderr, "video: %s does not open\n", p_clip.c_str());
    return false;
  }
  const double duration_ms = video.DurationMs();
  int32_t new_frames = 0, ticks = 0;
  bool shot = p_shot.empty();
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessSeconds();
  auto last = wall_start, next = wall_start;
  while (!video.IsClosed()) {
    graphics.BeginFrame();
    const int32_t answer = video.ReadFrame(staging->Data(), kVideoWidth, kVideoHeight);
    if (answer == graphics::kVideoNewFrame) {
      ++new_frames;
      (void)graphics::GraphicsSystem::State().for_buffers.Upload(surface, false, staging->Data());
    }
    graphics.surfaces.Draw(surface, 0, 0);
    if (!shot && video.PositionMs() >= duration_ms / 2)
      shot = WriteShot(graphics, p_shot, kVideoWidth, kVideoHeight);
    scene.EndFrame();
    const auto now = std::chrono::steady_clock::now();
    video.Update(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
    last = now;
    ++ticks;
    next += kTick;
    std::this_thread::sleep_until(next);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = ProcessSeconds() - cpu_start;
  const int32_t shown = int32_t(duration_ms * kVideoFps / 1000.0 + 0.5);
  std::printf(
      "video runner cpu %.3f ms a shown frame (%d frames of %d x %d over %.2f s, %d new to the surface, "
      "%d display frames)\n",
      cpu * 1e3 / std::max(shown, 1), shown, kVideoWidth, kVideoHeight, wall, new_frames, ticks);
  graphics.surfaces.Free(surface, true);
  data::FreeBufferByIndex(buffer);
  return shot && new_frames > 0;
}

}  // namespace media_bench
