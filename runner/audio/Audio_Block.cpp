/*
 * Keeps one float allocation and gives it a new shape on request; Resize must run before samples
 * are used, and it clears them each time.
 */
#include "runner/audio/Audio_Block.h"

#include <algorithm>

#include "runner/audio/Audio_Library.h"

namespace audio {

AudioBuffer::~AudioBuffer() {
  FreeBytes(m_samples);
}

void AudioBuffer::Resize(int32_t p_channels, int32_t p_frames) {
  const int32_t channels = std::max(p_channels, 1);
  const int32_t frames = std::max(p_frames, 1);
  // Capacity is kept per dimension, not as a total: after 2 × 512, a request for 1 × 1024
  // allocates again although both need 1024 samples.
  if (channels > m_capacity_channels || frames > m_capacity_frames) {
    FreeBytes(m_samples);
    m_samples = static_cast<float*>(AllocateBytes(sizeof(float) * size_t(channels) * size_t(frames)));
    m_capacity_channels = channels;
    m_capacity_frames = frames;
  }
  m_channels = channels;
  m_frames = frames;
  std::fill_n(m_samples, size_t(channels) * size_t(frames), 0.0f);
}

float AudioBuffer::GetSample(int32_t p_channel, int32_t p_frame) const {
  if (p_channel < 0 || p_frame < 0 || p_channel >= m_channels || p_frame >= m_frames) return 0.0f;
  // With 2 channels, channel 1 of frame 3 is at 3 × 2 + 1 = 7.
  return m_samples[size_t(p_frame) * size_t(m_channels) + size_t(p_channel)];
}

void AudioBuffer::SetSample(int32_t p_channel, int32_t p_frame, float p_value) {
  if (p_channel < 0 || p_frame < 0 || p_channel >= m_channels || p_frame >= m_frames) return;
  m_samples[size_t(p_frame) * size_t(m_channels) + size_t(p_channel)] = p_value;
}

}  // namespace audio
