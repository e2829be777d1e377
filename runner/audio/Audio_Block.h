#pragma once
// Audio blocks: a resizable block of interleaved 32-bit float samples, the unit the mixer, the
// buses and the effects work on. The sample of channel c in frame f is samples[f × channels + c].
//
// Invariants: the current shape (channels, frames) never exceeds the capacity the samples were
// allocated for, and is at least one channel by one frame once the block has been resized. The
// block only grows: a smaller shape reuses the allocation, so a steady stream of equal blocks
// allocates nothing. Memory comes from the library's allocator (zero-filled).
//
// Threads: a block belongs to whoever holds the lock guarding it (the bus manager's for the bus
// and scratch blocks); the block itself takes no lock.

#include <cstdint>

namespace audio {

class AudioBuffer {
 public:
  AudioBuffer() = default;
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Shapes the block to max(channels, 1) × max(frames, 1), growing the allocation when either
  // exceeds the capacity, and sets every sample of the new shape to 0.
  void Resize(int32_t p_channels, int32_t p_frames);
  [[nodiscard]] float* GetSamples() { return m_samples; }
  [[nodiscard]] const float* GetSamples() const { return m_samples; }
  [[nodiscard]] int32_t GetChannels() const { return m_channels; }
  [[nodiscard]] int32_t GetFrames() const { return m_frames; }
  // 0 outside the current shape.
  [[nodiscard]] float GetSample(int32_t p_channel, int32_t p_frame) const;
  // Nothing outside the current shape.
  void SetSample(int32_t p_channel, int32_t p_frame, float p_value);

 private:
  float* m_samples = nullptr;
  int32_t m_capacity_channels = 0;
  int32_t m_capacity_frames = 0;
  int32_t m_channels = 0;
  int32_t m_frames = 0;
};

}  // namespace audio
