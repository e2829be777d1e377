#pragma once
// Buffer queues: decoded audio travels from a decoding task to a device source without copying.
//
// A `BufferQueue` owns one 32 KB block split into two 16 KB chunks, each bound for good to its
// own device buffer. The decoder takes free chunks, fills them and submits them; the source's
// feed step takes filled chunks, loads each into its device buffer and queues that buffer; when
// the source has played a buffer the chunk comes back free by the buffer's id. Queues are pooled
// in a `BufferQueuePool` and shared by reference count between the task and the source.
//
// Invariants:
// - Each chunk is in exactly one place: the free queue, the filled queue, or out (being decoded
//   into or played).
// - The decoder gets a free chunk only while the source still holds the queue (count ≥ 2); a
//   chunk submitted after the source let go goes straight back free.
// - The release that drops the count to 0 resets the queue and makes it available in its pool.
//
// Threads: the decoder, the mixer and the main thread share a queue; every operation except
// Reset, AddRef and Release holds the queue's lock (the count is atomic). The feed step takes
// the context lock, then the queue lock. The pool's lock guards its lists.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "runner/audio/Audio_Source.h"
#include "runner/platform/Platform.h"

namespace audio {

class BufferQueuePool;

struct AudioChunk {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;  // bytes
  uint64_t used = 0;      // bytes written so far
  std::vector<ChunkMarker> markers;
  int32_t buffer_id = -1;  // the bound device buffer; -1 for none
  int32_t rate = 0;
  int32_t format = -1;  // -1 until set

  [[nodiscard]] uint64_t FreeBytes() const { return capacity - used; }
  [[nodiscard]] uint8_t* WritePointer() const { return data + used; }
  void AddUsed(uint64_t p_bytes) { used += p_bytes; }
  void AddMarker(uint64_t p_frame_in_chunk, uint64_t p_stream_frame) {
    markers.push_back({p_frame_in_chunk, p_stream_frame});
  }
  void Reset() {
    used = 0;
    markers.clear();
  }
  // Stores the rate and the format of the channel count and sample size; logs an error when
  // no format has them.
  void SetFormat(int32_t p_rate, int32_t p_channels, int32_t p_bytes_per_sample);
};

class BufferQueue {
 public:
  static constexpr size_t kBlockBytes = 32768;
  static constexpr size_t kChunkBytes = 16384;

  explicit BufferQueue(BufferQueuePool& p_pool);
  ~BufferQueue();
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;

  void AddRef() { m_references.fetch_add(1); }
  void Release();
  // Empties both queues, resets the chunks and frees them in chunk order; count 0.
  void Reset();
  [[nodiscard]] AudioChunk* TakeFilled();
  [[nodiscard]] AudioChunk* TakeFree();
  void SubmitFilled(AudioChunk* p_chunk);
  void ReturnByBufferId(int32_t p_buffer_id);
  void ReturnEmpty(AudioChunk* p_chunk);
  void Flush();
  [[nodiscard]] int64_t GetRefCount() const { return m_references.load(); }
  void NameBuffers(const char* p_sound_name);
  [[nodiscard]] const AudioChunk& Chunk(size_t p_index) const { return m_chunks[p_index]; }

 private:
  BufferQueuePool& m_pool;
  uint8_t* m_block;
  std::deque<AudioChunk*> m_free;
  std::deque<AudioChunk*> m_filled;
  AudioChunk m_chunks[2];
  platform::Mutex m_lock;
  std::atomic<int64_t> m_references{0};
};

class BufferQueuePool {
 public:
  static constexpr size_t kInitialQueues = 64;

  BufferQueuePool();
  ~BufferQueuePool();
  BufferQueuePool(const BufferQueuePool&) = delete;
  BufferQueuePool& operator=(const BufferQueuePool&) = delete;

  // The oldest available queue, or a new one (owned by the pool) when none is available.
  [[nodiscard]] BufferQueue* Acquire();
  // Makes or destroys queues until p_count exist and makes all of them available. Only while no
  // decoded sound plays.
  void Resize(size_t p_count);
  // The pool size for a voice count: n/2 from 64 voices, n up to 32, else 32.
  [[nodiscard]] static size_t SizeForVoices(int32_t p_voices);

  [[nodiscard]] size_t OwnedCount();
  [[nodiscard]] size_t AvailableCount();

 private:
  friend class BufferQueue;
  void MakeAvailable(BufferQueue* p_queue);

  std::deque<BufferQueue*> m_available;
  std::vector<std::unique_ptr<BufferQueue>> m_owned;
  platform::Mutex m_lock;
};

// Loads a filled chunk into its bound device buffer (the buffer takes the chunk's markers).
// InvalidValue for no buffer or no data, InvalidEnum for a format buffers cannot hold; the error
// is recorded in the context and the process-wide last error.
void SetBufferFromChunk(DeviceContext& p_context, const AudioChunk& p_chunk);

}  // namespace audio
