#pragma once
// The video player's decoder: one open file at a time, read as a stream of decoded samples
// (video frames as RGBX rows, sound as signed 16-bit interleaved PCM), with seeking. Two
// backends: the null one, which opens nothing, and FFmpeg's.
//
// Safe form of every open: the caller hands over a path the save-area sandbox has already
// mapped for reading; the FFmpeg backend reads it only through its own I/O context on that one
// file (no protocol is ever used, nested opens of other files or URLs are refused) and takes
// only the few container formats of kVideoDemuxers; frames above kMaxVideoSide in either side
// are refused.
//
// Invariants: times are in 100-nanosecond units; a video sample holds height rows of stride
// bytes (stride = width × 4); an audio sample holds at most kVideoAudioSampleBytes bytes.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace graphics {

inline constexpr int32_t kMaxVideoSide = 8192;
inline constexpr int32_t kVideoAudioSampleBytes = 4096;
inline constexpr const char* kVideoDemuxers = "ogg,matroska,webm,mov,mp4,avi";

struct VideoStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int64_t duration = 0;  // 100 ns; 0 when the container does not say
  bool can_seek = false;
  int32_t video_stream = -1;
  int32_t audio_stream = -1;
  int32_t audio_rate = 0;      // samples per second
  int32_t audio_channels = 0;  // 1 or 2 after the backend's mix-down
};

struct VideoSample {
  int32_t stream = -1;
  int64_t timestamp = 0;  // 100 ns
  int64_t duration = 0;   // 100 ns; 0 when unknown
  std::vector<uint8_t> bytes;
};

enum class VideoRead { kSample, kEndOfStream, kFailed };

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // Opens a mapped path; false with the reason in r_error.
  [[nodiscard]] virtual bool Open(const std::string& p_path, std::string& r_error) = 0;
  [[nodiscard]] virtual const VideoStreamInfo& Info() const = 0;
  // The next decoded sample of any stream, in decoding order.
  [[nodiscard]] virtual VideoRead ReadSample(VideoSample& r_sample) = 0;
  // Moves to the key frame at or before p_time (100 ns); false when it cannot.
  [[nodiscard]] virtual bool Seek(int64_t p_time) = 0;
};

using VideoBackendFactory = std::unique_ptr<VideoBackend> (*)();

[[nodiscard]] std::unique_ptr<VideoBackend> MakeNullVideoBackend();
[[nodiscard]] std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend();

}  // namespace graphics
