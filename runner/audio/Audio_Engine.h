#pragma once
// The audio engine state: the one record of the library's shared machinery besides the device
// layer: the voice count, the pool of buffer queues, the decoder pool, the enabled and debug
// flags, the slots of the sync groups, and the double buffer through which the mixer publishes
// its last block to a reader.
//
// Invariants: at most one record exists, held by the audio owner; Destroy clears the owner's
// reference before tearing down, in this order: the debug buffer, the sync groups, the decoder pool (its
// workers stop and their tasks release their queues), the buffer-queue pool.
//
// Threads: the record is created and destroyed on the main thread, which also owns the voice
// count and the flags. DebugOutputBuffer::Publish runs on the mixing thread, Acquire and Release
// on the main thread; only the index changes are under the buffer's lock, which is enough
// because a reader never holds the buffer being written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runner/audio/Audio_Block.h"
#include "runner/audio/Audio_BufferQueue.h"
#include "runner/audio/Audio_Decoder.h"

namespace audio {

class SyncGroup;

class DebugOutputBuffer {
 public:
  // The last complete block, held until Release; the mixer keeps writing the other one.
  [[nodiscard]] const AudioBuffer& Acquire();
  void Release();
  // Copies the block into the write buffer; flips the buffers unless a reader holds one.
  void Publish(const AudioBuffer& p_block);

 private:
  AudioBuffer m_buffers[2];
  std::mutex m_lock;
  int32_t m_reader = -1;
  int32_t m_writer = 0;
};

class AudioEngineState {
 public:
  static constexpr int64_t kInitialVoices = 128;
  static constexpr int32_t kThreadingMode = 1;
  // No decoder threads: the frame's sub-tick runs the decoders (the virtual clock).
  static constexpr int32_t kUnthreadedMode = 0;

  // Makes the record when none exists (threading mode 1 unless told) and returns it.
  static AudioEngineState& Create(int32_t p_threading_mode = kThreadingMode);
  static void Destroy();
  // The record, or none (also while no audio owner exists).
  [[nodiscard]] static AudioEngineState* Get();

  explicit AudioEngineState(int32_t p_threading_mode);
  ~AudioEngineState();
  AudioEngineState(const AudioEngineState&) = delete;
  AudioEngineState& operator=(const AudioEngineState&) = delete;

  [[nodiscard]] int64_t GetNumVoices() const { return m_voices; }
  // Stops the workers (ending every running task), resizes the queue pool for the count and
  // starts the workers again.
  void SetNumVoices(int64_t p_voices);
  [[nodiscard]] BufferQueue* AcquireBufferQueue() { return m_queues.Acquire(); }
  [[nodiscard]] BufferQueuePool& GetBufferQueuePool() { return m_queues; }
  void AddDecodingTask(std::unique_ptr<DecodingTask> p_task) { m_decoders.AddTask(std::move(p_task)); }
  void PostMessage(int32_t p_noise_id, DecoderMessage p_message) {
    m_decoders.PostMessage(p_noise_id, p_message);
  }
  [[nodiscard]] DecoderPool& GetDecoderPool() { return m_decoders; }
  [[nodiscard]] bool IsDisabled() const { return m_enabled == 0; }
  [[nodiscard]] bool IsDebugEnabled() const { return m_debug.load(std::memory_order_relaxed); }
  void SetDebugEnabled(bool p_enabled) { m_debug.store(p_enabled, std::memory_order_relaxed); }
  [[nodiscard]] DebugOutputBuffer& GetDebugOutput() { return m_debug_output; }

  // Sync groups: a group's id is its slot; an empty slot holds none.
  [[nodiscard]] int32_t SyncGroupSlotsCreate(bool p_loop);
  [[nodiscard]] bool SyncGroupSlotsDestroy(int32_t p_index);
  // The group of a slot, or none for an empty slot and any index outside the slots.
  [[nodiscard]] SyncGroup* SyncGroupSlotsGet(int32_t p_index);
  void SyncGroupSlotsUpdateAll();
  [[nodiscard]] const std::vector<std::unique_ptr<SyncGroup>>& GetSyncGroupSlots() const {
    return m_sync_groups;
  }

 private:
  int64_t m_voices = kInitialVoices;
  BufferQueuePool m_queues;
  DecoderPool m_decoders;
  std::vector<std::unique_ptr<SyncGroup>> m_sync_groups;  // destroyed before the decoders
  int32_t m_enabled = 1;
  DebugOutputBuffer m_debug_output;
  std::atomic<bool> m_debug{false};
};

}  // namespace audio
