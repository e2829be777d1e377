/*
 * Carries stream data in chunks from whoever fills them to the source that plays them, each chunk
 * tied to one device buffer. A chunk leaves the free list through TakeFree, joins the filled list
 * through SubmitFilled, is taken out by TakeFilled and comes back once its buffer has played. The
 * reference count decides whether data is still accepted, and when the last reference goes the
 * queue returns to its pool, which owns the queues and makes another when none is available.
 */
#include "runner/audio/Audio_BufferQueue.h"

#include <algorithm>

#include "runner/audio/Audio_Device.h"

namespace audio {

void AudioChunk::SetFormat(int32_t p_rate, int32_t p_channels, int32_t p_bytes_per_sample) {
  rate = p_rate;
  const std::optional<SampleFormat> shape = FormatFromChannelsAndBytes(p_channels, p_bytes_per_sample);
  // On an unsupported shape the new rate is already stored, while format keeps its earlier value.
  if (!shape) {
    Log(LogLevel::Error, "Error: Failed to set buffer format\n");
    return;
  }
  format = static_cast<int32_t>(*shape);
}

void SetBufferFromChunk(DeviceContext& p_context, const AudioChunk& p_chunk) {
  LibraryLock lock(p_context.lock);
  Buffer* buffer =
      p_chunk.buffer_id > 0 ? FindBuffer(p_context, static_cast<uint32_t>(p_chunk.buffer_id)) : nullptr;
  if (buffer == nullptr || p_chunk.data == nullptr)
    return SetDeviceError(&p_context, DeviceError::InvalidValue);
  const auto format = static_cast<uint32_t>(p_chunk.format);
  if (p_chunk.format < 0 || !IsLoadableFormat(format))
    return SetDeviceError(&p_context, DeviceError::InvalidEnum);
  const DeviceError error =
      SetBufferData(*buffer, p_chunk.data, static_cast<uint32_t>(p_chunk.used), p_chunk.rate, format);
  if (error != DeviceError::None) return SetDeviceError(&p_context, error);
  // The buffer borrows both the samples and the markers, so the chunk must not be reset while the
  // buffer still plays it.
  buffer->markers = &p_chunk.markers;
}

// ---- BufferQueue --------------------------------------------------------------------------

BufferQueue::BufferQueue(BufferQueuePool& p_pool)
    : m_pool(p_pool), m_block(static_cast<uint8_t*>(AllocateBytes(kBlockBytes))) {
  // Zeroed because vvalGenBuffers writes nothing without a current context; a 0 then becomes -1
  // below, and later steps skip such a chunk.
  uint32_t ids[2] = {0, 0};
  vvalGenBuffers(2, ids);
  (void)CheckDeviceError("Generating buffers", "VVAL/src/Audio_Main", "BufferQueue", 3);
  for (size_t i = 0; i < 2; ++i) {
    m_chunks[i].data = m_block + i * kChunkBytes;
    m_chunks[i].capacity = kChunkBytes;
    m_chunks[i].buffer_id = ids[i] != 0 ? static_cast<int32_t>(ids[i]) : -1;
    m_free.push_back(&m_chunks[i]);
  }
}

BufferQueue::~BufferQueue() {
  uint32_t ids[2];
  int32_t count = 0;
  for (const AudioChunk& chunk : m_chunks)
    if (chunk.buffer_id > 0) ids[count++] = static_cast<uint32_t>(chunk.buffer_id);
  // Buffers go before the block is freed, since their data points into it.
  vvalDeleteBuffers(count, ids);
  (void)CheckDeviceError("Deleting buffers", "VVAL/src/Audio_Main", "~BufferQueue", 4);
  FreeBytes(m_block);
}

void BufferQueue::Release() {
  // fetch_sub gives the count from before, so 1 means this was the last reference.
  if (m_references.fetch_sub(1) != 1) return;
  Reset();
  m_pool.MakeAvailable(this);
}

// Takes no lock, so no other thread may be using the queue; Release calls it only after the last
// reference is gone.
void BufferQueue::Reset() {
  m_free.clear();
  m_filled.clear();
  for (AudioChunk& chunk : m_chunks) {
    chunk.Reset();
    m_free.push_back(&chunk);
  }
  m_references.store(0);
}

AudioChunk* BufferQueue::TakeFilled() {
  platform::MutexLock lock(m_lock);
  if (m_filled.empty()) return nullptr;
  AudioChunk* chunk = m_filled.front();
  m_filled.pop_front();
  return chunk;
}

AudioChunk* BufferQueue::TakeFree() {
  platform::MutexLock lock(m_lock);
  // With fewer than two holders nobody is left at the other end, so no chunk is given out to fill.
  if (m_references.load() < 2 || m_free.empty()) return nullptr;
  AudioChunk* chunk = m_free.front();
  m_free.pop_front();
  return chunk;
}

void BufferQueue::SubmitFilled(AudioChunk* p_chunk) {
  platform::MutexLock lock(m_lock);
  if (m_references.load() > 1) {
    m_filled.push_back(p_chunk);
    return;
  }
  // The other holder left while the chunk was being filled, so its data is dropped and the chunk
  // is free again.
  p_chunk->Reset();
  m_free.push_back(p_chunk);
}

void BufferQueue::ReturnByBufferId(int32_t p_buffer_id) {
  platform::MutexLock lock(m_lock);
  for (AudioChunk& chunk : m_chunks) {
    if (chunk.buffer_id != p_buffer_id) continue;
    chunk.Reset();
    m_free.push_back(&chunk);
    return;
  }
}

void BufferQueue::ReturnEmpty(AudioChunk* p_chunk) {
  p_chunk->Reset();
  platform::MutexLock lock(m_lock);
  m_free.push_back(p_chunk);
}

void BufferQueue::Flush() {
  platform::MutexLock lock(m_lock);
  while (!m_filled.empty()) {
    AudioChunk* chunk = m_filled.front();
    m_filled.pop_front();
    chunk->Reset();
    m_free.push_back(chunk);
  }
}

void BufferQueue::NameBuffers(const char* p_sound_name) {
  for (const AudioChunk& chunk : m_chunks)
    if (chunk.buffer_id > 0) vvalBufferName(static_cast<uint32_t>(chunk.buffer_id), p_sound_name);
}

// ---- BufferQueuePool ----------------------------------------------------------------------

BufferQueuePool::BufferQueuePool() {
  for (size_t i = 0; i < kInitialQueues; ++i) {
    m_owned.push_back(std::make_unique<BufferQueue>(*this));
    m_available.push_back(m_owned.back().get());
  }
}

BufferQueuePool::~BufferQueuePool() {
  m_available.clear();
  m_owned.clear();
}

BufferQueue* BufferQueuePool::Acquire() {
  platform::MutexLock lock(m_lock);
  if (!m_available.empty()) {
    BufferQueue* queue = m_available.front();
    m_available.pop_front();
    return queue;
  }
  m_owned.push_back(std::make_unique<BufferQueue>(*this));
  // Goes straight to the caller without entering the available list; it gets there through
  // MakeAvailable on its last Release.
  return m_owned.back().get();
}

void BufferQueuePool::Resize(size_t p_count) {
  platform::MutexLock lock(m_lock);
  // The list is rebuilt from all owned queues, so none may be in use during this call.
  m_available.clear();
  while (m_owned.size() < p_count) m_owned.push_back(std::make_unique<BufferQueue>(*this));
  while (m_owned.size() > p_count) m_owned.pop_back();
  for (const std::unique_ptr<BufferQueue>& queue : m_owned) m_available.push_back(queue.get());
}

size_t BufferQueuePool::SizeForVoices(int32_t p_voices) {
  // One queue a voice up to 32, then 32 up to 64 voices, then half: 24 gives 24, 48 gives 32, 100
  // gives 50.
  if (p_voices >= 64) return static_cast<size_t>(p_voices / 2);
  if (p_voices <= 32) return static_cast<size_t>(std::max(p_voices, 0));
  return 32;
}

size_t BufferQueuePool::OwnedCount() {
  platform::MutexLock lock(m_lock);
  return m_owned.size();
}

size_t BufferQueuePool::AvailableCount() {
  platform::MutexLock lock(m_lock);
  return m_available.size();
}

void BufferQueuePool::MakeAvailable(BufferQueue* p_queue) {
  platform::MutexLock lock(m_lock);
  m_available.push_back(p_queue);
}

}  // namespace audio
