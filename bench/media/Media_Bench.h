#pragma once
// The media benchmarks' pieces (runner_media_bench, Media_Bench_Main.cpp): a vector sprite of
// 5,000 triangles drawn on llvmpipe, 100 quantised GIF frames encoded, a Theora clip played and
// drawn. Each prints one line of figures that its same-run peer's line is set beside
// (bench/media/versus_peers). The inputs the peers need are made here too, so that both sides
// see the same triangles, frames and clip.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

namespace graphics {
class Graphics;
}

namespace media_bench {

// The process's processor time in seconds, every thread's, and the calling thread's alone.
[[nodiscard]] double ProcessSeconds();
[[nodiscard]] double ThreadSeconds();
// The frame drawn so far (before its present) as a PNG file; false (the reason on stderr) when
// it cannot be read or written.
[[nodiscard]] bool WriteShot(graphics::Graphics& r_graphics, const std::string& p_path, int32_t p_width,
                             int32_t p_height);

// The vector sprite's grid: kGridSide x kGridSide cells of two triangles, each point coloured by
// its place (the LÖVE scene makes the same grid from the same formula).
inline constexpr int32_t kGridSide = 50;
inline constexpr float kGridStep = 6.0f;
inline constexpr int32_t kVectorCopies = 8;  // sprites a frame, in 4 columns and 2 rows

// Draws p_frames empty frames, then p_frames frames of kVectorCopies copies, in a 1280 x 720
// window, each after a few unmeasured ones, and prints "vector runner ..." (mean frame, wall and
// processor time, and the time this thread fills the batch); with p_shot, writes a frame of the
// copies as a PNG file. False when there is no device.
[[nodiscard]] bool RunVector(int32_t p_frames, const std::string& p_shot);
// The vector sprites' showcase as a 640 x 360 PNG file: the grid, stars of a solid fill with
// their fringes (turned, scaled, tinted), discs of a radial gradient, a badge of a bitmap fill.
[[nodiscard]] bool RunVectorShowcase(const std::string& p_shot);

// The GIF frames: p_count frames of kGifWidth x kGifHeight colour words (red lowest) of a
// moving picture of more than 256 colours, written back to back to p_path as RGBA bytes.
inline constexpr int32_t kGifWidth = 320;
inline constexpr int32_t kGifHeight = 240;
[[nodiscard]] bool WriteGifFrames(const std::string& p_path, int32_t p_count);
// Encodes the p_count frames (quantised at p_quality, gif_add_surface's: 2 samples one pixel in
// 10, 3 every pixel; 3 hundredths each), prints "gif runner ..." (the encode's wall and processor
// time a frame, the PSNR of the file against the frames) and writes the GIF to p_path. False when
// the encoder fails.
inline constexpr int32_t kGifDefaultQuality = 2;
[[nodiscard]] bool RunGif(int32_t p_count, const std::string& p_path, int32_t p_quality = kGifDefaultQuality);
// Prints "gif psnr FILE ..." of any GIF of the p_count frames (the peer's).
[[nodiscard]] bool PrintGifPsnr(const std::string& p_gif, int32_t p_count);
// For qualities 1 to 3, prints "gif study ..." (the mean PSNR of the frames quantised by the
// encoder's network, mapped as the encoder maps and mapped to the nearest palette entry by
// squared distance, and the network's learning time a frame): what the palette and what the
// mapping cost.
[[nodiscard]] bool StudyGif(int32_t p_count);

// Writes a 640 x 360 Theora clip of p_seconds at 30 frames a second (no sound) to p_path.
inline constexpr int32_t kVideoWidth = 640;
inline constexpr int32_t kVideoHeight = 360;
inline constexpr int32_t kVideoFps = 30;
[[nodiscard]] bool WriteClip(const std::string& p_path, int32_t p_seconds);
// Plays the clip to its end in a 640 x 360 window, drawing it each 60th of a second as
// video_draw and draw_surface do, and prints "video runner ..." (processor time a shown frame);
// with p_shot, writes a frame from the clip's middle as a PNG file.
[[nodiscard]] bool RunVideo(const std::string& p_clip, const std::string& p_shot);

}  // namespace media_bench
