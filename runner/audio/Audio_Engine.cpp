/*
 * Holds the engine record in the audio owner's slot, keeps sync groups in numbered slots and
 * passes mixed blocks to a debug reader. Create fills the owner's slot, Get reads it and Destroy
 * empties it. The debug path uses two buffers: Publish fills one and swaps the indices only while
 * no reader holds the other, so Acquire and Release belong in pairs.
 */
#include "runner/audio/Audio_Engine.h"

#include <algorithm>
#include <cstring>

#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_SyncGroup.h"

namespace audio {

namespace {

std::unique_ptr<AudioEngineState>& EngineSlot() {
  return Library().engine_state;
}

}  // namespace

// ---- Debug output ---------------------------------------------------------------------------

const AudioBuffer& DebugOutputBuffer::Acquire() {
  std::scoped_lock lock(m_lock);
  // With the writer on 0 the reader gets 1. Until Release, Publish cannot flip, so each new block
  // overwrites buffer 0.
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
  // An existing record is returned as it is, and the threading mode passed in is then ignored.
  if (slot == nullptr) slot = std::make_unique<AudioEngineState>(p_threading_mode);
  return *slot;
}

void AudioEngineState::Destroy() {
  std::unique_ptr<AudioEngineState> engine = std::move(EngineSlot());
}

AudioEngineState* AudioEngineState::Get() {
  return AudioLibrary::Exists() ? EngineSlot().get() : nullptr;
}

AudioEngineState::AudioEngineState(int32_t p_threading_mode) : m_decoders(p_threading_mode) {}

// Defined here because the header only declares SyncGroup, and destroying the slots needs the full
// type.
AudioEngineState::~AudioEngineState() = default;

int32_t AudioEngineState::SyncGroupSlotsCreate(bool p_loop) {
  auto empty = std::find(m_sync_groups.begin(), m_sync_groups.end(), nullptr);
  // A freed slot is used again before the list grows: with slot 1 empty among three the new id is
  // 1, with none empty it is 3.
  if (empty == m_sync_groups.end()) empty = m_sync_groups.insert(m_sync_groups.end(), nullptr);
  *empty = std::make_unique<SyncGroup>(p_loop);
  return int32_t(empty - m_sync_groups.begin());
}

bool AudioEngineState::SyncGroupSlotsDestroy(int32_t p_index) {
  if (SyncGroupSlotsGet(p_index) == nullptr) return false;
  // The slot is emptied but not erased, so the ids of later groups stay valid.
  std::unique_ptr<SyncGroup> doomed = std::move(m_sync_groups[size_t(p_index)]);
  return true;
}

SyncGroup* AudioEngineState::SyncGroupSlotsGet(int32_t p_index) {
  if (p_index < 0 || size_t(p_index) >= m_sync_groups.size()) return nullptr;
  return m_sync_groups[size_t(p_index)].get();
}

void AudioEngineState::SyncGroupSlotsUpdateAll() {
  for (const std::unique_ptr<SyncGroup>& group : m_sync_groups)
    if (group != nullptr) group->Update();
}

void AudioEngineState::SetNumVoices(int64_t p_voices) {
  m_decoders.StopWorkers();
  m_queues.Resize(
      BufferQueuePool::SizeForVoices(int32_t(std::clamp<int64_t>(p_voices, INT32_MIN, INT32_MAX))));
  m_decoders.StartWorkers();
  m_voices = p_voices;
}

}  // namespace audio
