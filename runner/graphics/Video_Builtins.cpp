// The video built-ins (video_*): the script side of the video player. video_draw hands out the
// surface that holds the newest frame, made and remade at the video's size, with a staging
// buffer behind it.
#include <string>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Video_Player.h"

namespace graphics {

namespace {

using script::RValue;

constexpr int32_t kFixedBufferKind = 0;

// The built-ins share this one playback object, so they act on the same video and the same draw
// surface.
VideoPlayback& Video() {
  return GraphicsSystem::State().video;
}

// A name the sandbox maps to an existing readable file, else "" (an open that fails).
std::string MappedVideoPath(const char* p_name) {
  char path[data::kBuiltinPathSize];
  // An empty answer covers a refused mapping, an empty mapped path and a missing file alike;
  // VideoPlayback::Open reports all three as one failed open.
  if (data::MapPathForRead(path, data::kBuiltinPathSize, p_name) != 0 || path[0] == '\0') return {};
  return data::FileExistsUtf8(path) ? std::string(path) : std::string();
}

GRAPHICS_BUILTIN(VideoOpen) {
  SetReal(r_result, 0);
  Video().Open(MappedVideoPath(script::ArgumentToString(p_args, 0)));
}
GRAPHICS_BUILTIN(VideoClose) {
  SetReal(r_result, 0);
  // This only marks the request. The reader and the sound stay until the next VideoPlayerUpdate.
  Video().RequestClose();
}
GRAPHICS_BUILTIN(VideoSetVolume) {
  SetReal(r_result, 0);
  Video().SetVolume(script::ArgumentToReal(p_args, 0));
}
GRAPHICS_BUILTIN(VideoPause) {
  SetReal(r_result, 0);
  Video().Pause();
}
GRAPHICS_BUILTIN(VideoResume) {
  SetReal(r_result, 0);
  Video().Resume();
}
GRAPHICS_BUILTIN(VideoEnableLoop) {
  SetReal(r_result, 0);
  Video().SetLoop(script::ArgumentToReal(p_args, 0));
}
GRAPHICS_BUILTIN(VideoSeekTo) {
  SetReal(r_result, 0);
  Video().Seek(script::ArgumentToReal(p_args, 0));
}
GRAPHICS_BUILTIN(VideoGetDuration) {
  SetReal(r_result, Video().DurationMs());
}
// The position is the end time of the newest frame read, not the running clock: a frame at 400000
// ticks lasting 400000 gives 80 ms.
GRAPHICS_BUILTIN(VideoGetPosition) {
  SetReal(r_result, Video().PositionMs());
}
GRAPHICS_BUILTIN(VideoGetStatus) {
  SetReal(r_result, Video().Status());
}
GRAPHICS_BUILTIN(VideoGetFormat) {
  SetReal(r_result, 0);
}
GRAPHICS_BUILTIN(VideoIsLooping) {
  SetReal(r_result, Video().IsLooping() ? 1 : 0);
}
GRAPHICS_BUILTIN(VideoGetVolume) {
  SetReal(r_result, Video().Volume());
}

// Turns the result into a three-element array: the open flag (0 or -1), the surface reference, and
// a surface reference of -1. The old value is freed first because the array takes its place.
void SetDrawResult(RValue& r_result, double p_open, int32_t p_surface) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 3);
  if (RValue* element = script::ArrayGetElementForWrite(&r_result, 0)) script::RValueSetReal(element, p_open);
  for (int32_t i = 1; i < 3; ++i)
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueInitRef(element, kTagSurface, i == 1 ? p_surface : -1);
}

// All four fields end at -1, so a second call frees nothing and the size test in VideoDraw cannot
// match a surface that is gone.
void FreeVideoSurface(VideoPlayback& r_video) {
  if (Graphics* graphics = Graphics::Get(); graphics != nullptr && r_video.surface >= 0)
    graphics->surfaces.Free(r_video.surface, false);
  if (r_video.buffer >= 0) data::FreeBufferByIndex(r_video.buffer);
  r_video.surface = r_video.buffer = r_video.surface_width = r_video.surface_height = -1;
}

// The surface and buffer for a p_width x p_height frame, made without a depth buffer.
void MakeVideoSurface(VideoPlayback& r_video, Graphics& r_graphics, int32_t p_width, int32_t p_height) {
  FreeVideoSurface(r_video);
  // The depth switch belongs to the shared surface manager, so it is put back after this one
  // Create; otherwise later surfaces would lose their depth buffers too.
  const bool depth = r_graphics.surfaces.depth_enabled;
  r_graphics.surfaces.depth_enabled = false;
  r_video.surface = r_graphics.surfaces.Create(p_width, p_height, -1, kSurfaceRgba8);
  r_graphics.surfaces.depth_enabled = depth;
  // Rows are packed at four bytes a pixel, as ReadFrame writes them: 640 x 360 takes 921600 bytes.
  r_video.buffer = data::CreateBuffer(p_width * p_height * 4, kFixedBufferKind, 1);
  r_video.surface_width = p_width;
  r_video.surface_height = p_height;
}

GRAPHICS_BUILTIN(VideoDraw) {
  VideoPlayback& video = Video();
  const double open = video.IsClosed() ? -1 : 0;
  // A paused video answers before anything is read or remade, so the last picture stays available.
  if (video.Status() == 3) return SetDrawResult(r_result, open, video.surface);
  Graphics* graphics = Graphics::Get();
  if (video.IsClosed() || graphics == nullptr) {
    FreeVideoSurface(video);
    return SetDrawResult(r_result, -1, -1);
  }
  if (video.surface < 0 || !graphics->surfaces.Exists(video.surface))
    MakeVideoSurface(video, *graphics, 1, 1);
  const int32_t width = video.Width(), height = video.Height();
  if (width > 0 && height > 0 && (width != video.surface_width || height != video.surface_height))
    MakeVideoSurface(video, *graphics, width, height);
  data::IBuffer* buffer = data::FindBufferByIndex(video.buffer);
  if (buffer == nullptr || video.surface < 0) return SetDrawResult(r_result, -1, -1);
  // The surface's size is passed, not the video's, because the staging buffer was made for exactly
  // that many pixels.
  const int32_t answer = video.ReadFrame(buffer->Data(), video.surface_width, video.surface_height);
  if (answer == kVideoNoFrame) return SetDrawResult(r_result, -1, -1);
  // With kVideoNothingNew the upload is skipped and the surface still holds the earlier frame,
  // which is handed out again.
  if (answer == kVideoNewFrame)
    (void)GraphicsSystem::State().for_buffers.Upload(video.surface, false, buffer->Data());
  SetDrawResult(r_result, open, video.surface);
}

// The number is the argument count: 1 for the handlers that read argument 0, else 0.
constexpr BuiltinRow kVideoRows[] = {
    {"video_open", 1, VideoOpen},
    {"video_close", 0, VideoClose},
    {"video_draw", 0, VideoDraw},
    {"video_set_volume", 1, VideoSetVolume},
    {"video_pause", 0, VideoPause},
    {"video_resume", 0, VideoResume},
    {"video_enable_loop", 1, VideoEnableLoop},
    {"video_seek_to", 1, VideoSeekTo},
    {"video_get_duration", 0, VideoGetDuration},
    {"video_get_position", 0, VideoGetPosition},
    {"video_get_status", 0, VideoGetStatus},
    {"video_get_format", 0, VideoGetFormat},
    {"video_is_looping", 0, VideoIsLooping},
    {"video_get_volume", 0, VideoGetVolume},
};

}  // namespace

void RegisterVideoBuiltins() {
  RegisterRows(kVideoRows);
}

void VideoPlayerUpdate(int64_t p_delta_microseconds) {
  // State() is reached only once the graphics system exists, so earlier calls do nothing.
  if (GraphicsSystem::Exists()) Video().Update(p_delta_microseconds);
}

}  // namespace graphics
