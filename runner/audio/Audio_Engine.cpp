#include "runner/audio/Audio_Engine.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

std::unique_ptr<AudioEngineState>& EngineSlot() {
  static std::unique_ptr<AudioEngineState> engine;
  return engine;
}

}  // namespace

// ---- Debug output ---------------------------------------------------------------------------

const AudioBuffer& DebugOutputBuffer::Acquire() {
  std::scoped_lock lock(m_lock);
  m_reader = m_writer ^ 1;
  return m_buffers[m_reader];
}

void DebugOutputBuffer::Release() {
  std::scoped_lock lock(m_lock);
  m_reader = -1;
}

void DebugOutputBuffer::Publish(const AudioBuffer& p_block) {
  AudioBuffer& target = m_buffers[m_writer];  // only the mixer changes the writer index
  target.Resize(p_block.GetChannels(), p_block.GetFrames());
  std::memcpy(target.GetSamples(), p_block.GetSamples(),
              sizeof(float) * size_t(p_block.GetChannels()) * size_t(p_block.GetFrames()));
  std::scoped_lock lock(m_lock);
  if (m_reader == -1) m_writer ^= 1;
}

// ---- Engine state ---------------------------------------------------------------------------

AudioEngineState& AudioEngineState::Create(int32_t p_threading_mode) {
  std::unique_ptr<AudioEngineState>& slot = EngineSlot();
  if (slot == nullptr) slot = std::make_unique<AudioEngineState>(p_threading_mode);
  return *slot;
}

void AudioEngineState::Destroy() {
  std::unique_ptr<AudioEngineState> engine = std::move(EngineSlot());
}

AudioEngineState* AudioEngineState::Get() {
  return EngineSlot().get();
}

AudioEngineState::AudioEngineState(int32_t p_threading_mode) : m_decoders(p_threading_mode) {}

void AudioEngineState::SetNumVoices(int64_t p_voices) {
  m_decoders.StopWorkers();
  m_queues.Resize(
      BufferQueuePool::SizeForVoices(int32_t(std::clamp<int64_t>(p_voices, INT32_MIN, INT32_MAX))));
  m_decoders.StartWorkers();
  m_voices = p_voices;
}

}  // namespace audio
