#pragma once
// The video player: one video at a time, decoded by a VideoBackend, its newest due frame handed
// to video_draw as RGBA pixels, its sound fed into an audio play queue, its start and end
// reported to scripts as asynchronous events ("type" = "video_start" / "video_end").
//
// `VideoPlayback` (in the graphics owner's parts) holds the player, created by the first open
// and kept across videos until an open fails, and the surface and staging buffer video_draw
// hands out. Every entry point but Open answers as without a player when there is none.
//
// States, changed only by exchange: 0 created, 1 preparing, 2 playing, 5 paused, 8 close
// requested, 9 closed. The playback clock (100 ns) advances in Update by the frame's delta while
// playing; a frame is due while its end time is not past the clock.
//
// Threads: main thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "runner/graphics/Video_Backend.h"

namespace graphics {

inline constexpr int32_t kVideoCreated = 0;
inline constexpr int32_t kVideoPreparing = 1;
inline constexpr int32_t kVideoPlaying = 2;
inline constexpr int32_t kVideoPaused = 5;
inline constexpr int32_t kVideoCloseRequested = 8;
inline constexpr int32_t kVideoClosed = 9;

inline constexpr int32_t kVideoAudioBuffers = 16;
inline constexpr int32_t kAsyncSubtypeVideo = 70;

// VideoReadFrame's answers.
inline constexpr int32_t kVideoNoFrame = 0;
inline constexpr int32_t kVideoNewFrame = 1;
inline constexpr int32_t kVideoNothingNew = 2;

// The sound feed of the playing video.
struct VideoAudioQueue {
  int32_t queue = -1;
  int32_t sound = -1;
  double gain = 1.0;
  int32_t buffers[kVideoAudioBuffers] = {};
  int32_t write_index = 0;
  int32_t free_slots = kVideoAudioBuffers;
};

struct VideoPlayer {
  std::atomic<int32_t> state{kVideoCreated};
  int64_t duration = 0;
  bool loop = false;
  double applied_volume = -1.0;
  double requested_volume = 1.0;
  int32_t width = 1280;
  int32_t height = 720;
  int32_t stride = 0;
  uint32_t characteristics = 0;  // bit kVideoCanSeek
  int32_t audio_stream = -1;
  int32_t video_stream = -1;
  bool started = false;
  int64_t frame_end = 0;
  int64_t clock = 0;
  std::unique_ptr<VideoBackend> reader;
  std::unique_ptr<VideoAudioQueue> audio;
  int32_t audio_rate = 0;
  int32_t audio_channels = 0;
};

inline constexpr uint32_t kVideoCanSeek = 0x2;

class VideoPlayback {
 public:
  VideoPlayback() = default;
  VideoPlayback(const VideoPlayback&) = delete;
  VideoPlayback& operator=(const VideoPlayback&) = delete;

  // The backend each open makes (null: FFmpeg's).
  void SetBackendFactory(VideoBackendFactory p_factory) { m_factory = p_factory; }

  // Opens a path the sandbox has mapped for reading; an empty path is a failed open.
  void Open(const std::string& p_mapped_path);
  [[nodiscard]] int32_t ReadFrame(uint8_t* p_destination, int32_t p_width, int32_t p_height);
  [[nodiscard]] int32_t Status() const;
  [[nodiscard]] bool IsClosed() const;
  [[nodiscard]] bool HasPlayer() const { return m_player != nullptr; }
  [[nodiscard]] int32_t Width() const { return m_player ? m_player->width : 0; }
  [[nodiscard]] int32_t Height() const { return m_player ? m_player->height : 0; }
  [[nodiscard]] double DurationMs() const { return m_player ? double(m_player->duration / 10000) : 0.0; }
  [[nodiscard]] double PositionMs() const { return m_player ? double(m_player->frame_end / 10000) : 0.0; }
  void SetLoop(double p_value);
  [[nodiscard]] bool IsLooping() const { return m_player && m_player->loop; }
  void Seek(double p_milliseconds);
  void SetVolume(double p_volume);
  [[nodiscard]] double Volume() const;
  // video_close, video_pause, video_resume.
  void RequestClose();
  void Pause() { Exchange(kVideoPlaying, kVideoPaused); }
  void Resume() { Exchange(kVideoPaused, kVideoPlaying); }
  // Once per frame after the room is drawn: volume, clock, and the close of a requested stop.
  void Update(int64_t p_delta_microseconds);

  // video_draw's surface and staging buffer, and the size they were made for.
  int32_t surface = -1;
  int32_t buffer = -1;
  int32_t surface_width = -1;
  int32_t surface_height = -1;

 private:
  [[nodiscard]] int32_t OpenSource(const std::string& p_path);
  void Exchange(int32_t p_from, int32_t p_to);
  void FeedAudio(const VideoSample& p_sample);
  void FreeAudio();

  VideoBackendFactory m_factory = nullptr;
  std::unique_ptr<VideoPlayer> m_player;
};

}  // namespace graphics
