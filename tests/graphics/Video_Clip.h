#pragma once
// Clips made through libavcodec for the tests and the video benchmark: Theora frames in an Ogg
// file, each frame one flat grey whose level tells its index (or a moving coloured picture),
// with an optional FLAC tone beside them (libvorbis's encoder would meet the runner's Tremor
// symbols in one process).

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
};

// The luma of frame p_index, and the index a decoded red level comes nearest to.
[[nodiscard]] int32_t ClipFrameLuma(int32_t p_index);
[[nodiscard]] int32_t ClipFrameIndex(uint32_t p_red);

// Writes the clip to p_path; false (the reason on stderr) when FFmpeg refuses.
[[nodiscard]] bool WriteVideoClip(const std::string& p_path, const VideoClipDef& p_def = {});

}  // namespace graphics_test
