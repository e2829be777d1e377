#pragma once
// Clips made through libavcodec for the tests, the video benchmark and the video fuzz seeds:
// Theora frames in an Ogg file by default (another muxer and encoders may be named), each frame
// one flat grey whose level tells its index (or a moving coloured picture), with an optional FLAC
// tone beside them (libvorbis's encoder would meet the runner's Tremor symbols in one process).

#include <cstdint>
#include <string>

namespace graphics_test {

struct VideoClipDef {
  int32_t width = 64;
  int32_t height = 48;
  int32_t fps = 10;
  int32_t frames = 10;
  bool tone = true;  // a 440 Hz sine for the clip's length
  int32_t rate = 44100;
  int32_t channels = 1;
  bool moving_pattern = false;  // a moving picture in place of the flat greys
  // FFmpeg's names of the muxer and encoders; the video encoder takes YUV 4:2:0 frames and the
  // audio encoder interleaved 16-bit samples.
  const char* container = "ogg";
  const char* video_codec = "libtheora";
  const char* audio_codec = "flac";
};

// The luma of frame p_index, and the index a decoded red level comes nearest to.
[[nodiscard]] int32_t ClipFrameLuma(int32_t p_index);
[[nodiscard]] int32_t ClipFrameIndex(uint32_t p_red);

// Writes the clip to p_path; false (the reason on stderr) when FFmpeg refuses.
[[nodiscard]] bool WriteVideoClip(const std::string& p_path, const VideoClipDef& p_def = {});

}  // namespace graphics_test
