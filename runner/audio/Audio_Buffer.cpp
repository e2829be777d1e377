// Buffers, source queues and the feed step that starts waiting sources.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/audio/Audio_BufferQueue.h"
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// Turns seconds into whole frames, rounding down: 0.5 s at 44100 Hz is 22050. Both range tests
// come before the cast, because converting a double that does not fit into uint32_t is undefined.
uint32_t WholeFramesOf(const Buffer& p_buffer, double p_seconds) {
  const double frames = double(p_buffer.frequency) * p_seconds;
  // Written as a negated comparison so that NaN ends here too, along with zero and negative times.
  if (!(frames > 0.0)) return 0;
  if (frames >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(frames);
}

// Runs p_body on the buffer with the context lock held. With no current context or an unknown id
// the body is not run and no error is recorded.
template <typename Body>
void WithBuffer(uint32_t p_id, Body&& p_body) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  if (Buffer* buffer = FindBuffer(*context, p_id)) p_body(*context, *buffer);
}

// A source that is WAITING with data takes its pending state; into the play set when PLAYING.
void TakePendingState(DeviceContext& p_context, Source& r_source) {
  r_source.state = r_source.pending;
  r_source.pending = SourceState::None;
  if (r_source.state == SourceState::Playing) p_context.play_set.insert(&r_source);
}

bool IsReady(const Source& p_source) {
  return p_source.state == SourceState::Waiting && p_source.current != nullptr;
}

// Starts a sync group when its master and every member are waiting with data.
void StartSyncedSources(DeviceContext& p_context, Source& r_master) {
  if (!IsReady(r_master)) return;
  // Everyone is checked before any state changes, so the group starts whole or not at all.
  for (const Source* member : r_master.sync_members)
    if (!IsReady(*member)) return;
  TakePendingState(p_context, r_master);
  for (Source* member : r_master.sync_members) TakePendingState(p_context, *member);
}

}  // namespace

// The caller holds the context lock. Id 0 stands for no buffer. The list holds owning pointers, so
// a returned pointer stays valid when the list grows, until that buffer is deleted.
Buffer* FindBuffer(DeviceContext& p_context, uint32_t p_id) {
  if (p_id == 0) return nullptr;
  for (const std::unique_ptr<Buffer>& buffer : p_context.buffers)
    if (buffer->id == p_id) return buffer.get();
  return nullptr;
}

void vvalGenBuffers(int32_t p_count, uint32_t* out_ids) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || out_ids == nullptr) return;
  LibraryLock lock(context->lock);
  for (int32_t i = 0; i < p_count; ++i) {
    context->buffers.push_back(std::make_unique<Buffer>());
    // Ids come from a running counter and not from the position in the list, so a deletion does
    // not change the ids of the others.
    context->buffers.back()->id = context->next_buffer_id++;
    out_ids[i] = context->buffers.back()->id;
  }
}

// A buffer that a source holds (queued or current) is not deleted: the source would keep a
// pointer to a freed record. The call records InvalidOperation for it and deletes the others.
void vvalDeleteBuffers(int32_t p_count, const uint32_t* p_ids) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || p_ids == nullptr) return;
  LibraryLock lock(context->lock);
  for (int32_t i = 0; i < p_count; ++i) {
    Buffer* buffer = FindBuffer(*context, p_ids[i]);
    // Unknown ids are skipped without an error, and so is the second mention of an id listed
    // twice.
    if (buffer == nullptr) continue;
    // Two tests, because a source can have a buffer as its current one without the buffer being
    // linked into a queue.
    const bool held =
        buffer->queued_on != nullptr || std::any_of(context->sources.begin(), context->sources.end(),
                                                    [&](const Source* s) { return s->current == buffer; });
    if (held) {
      SetDeviceError(context, DeviceError::InvalidOperation);
      continue;
    }
    // Samples are freed only when the buffer was told to own them; otherwise they belong to
    // whoever supplied them. This comes before the erase, which destroys the record holding the
    // pointer.
    if (buffer->owns_data) FreeBytes(buffer->data);
    std::erase_if(context->buffers, [&](const std::unique_ptr<Buffer>& b) { return b.get() == buffer; });
  }
}

bool vvalIsBuffer(uint32_t p_id) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || p_id == 0) return false;
  LibraryLock lock(context->lock);
  return FindBuffer(*context, p_id) != nullptr;
}

void vvalBufferData(uint32_t p_id, uint32_t p_format, const void* p_data, int32_t p_size,
                    int32_t p_frequency) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  Buffer* buffer = FindBuffer(*context, p_id);
  // A size of zero or less is refused before the cast to uint32_t below, which would turn -1 into
  // 4294967295.
  if (buffer == nullptr || p_size <= 0) return SetDeviceError(context, DeviceError::InvalidValue);
  if (!IsLoadableFormat(p_format)) return SetDeviceError(context, DeviceError::InvalidEnum);
  const DeviceError error = SetBufferData(*buffer, p_data, uint32_t(p_size), p_frequency, p_format);
  if (error != DeviceError::None) SetDeviceError(context, error);
}

// Keeps the pointer and copies nothing, so the samples must outlive their use by the buffer. All
// checks come before the first write, so a failing call leaves the buffer as it was.
DeviceError SetBufferData(Buffer& r_buffer, const void* p_data, uint32_t p_size, int32_t p_frequency,
                          uint32_t p_format) {
  const uint32_t frame = uint32_t(FormatChannels(p_format) * FormatBytesPerSample(p_format));
  if (frame == 0) return DeviceError::InvalidEnum;
  // Only whole frames are accepted: at 4 bytes a frame, 4096 bytes make 1024 frames and 4098 are
  // refused.
  if (p_size % frame != 0) return DeviceError::InvalidValue;
  r_buffer.data = static_cast<uint8_t*>(const_cast<void*>(p_data));
  r_buffer.size = p_size;
  r_buffer.format = p_format;
  r_buffer.frequency = p_frequency;
  r_buffer.total_frames = p_size / frame;
  // New data resets the loop to the whole buffer, so loop points have to be set after the data.
  r_buffer.loop_end = r_buffer.total_frames;
  r_buffer.loop_start = 0;
  return DeviceError::None;
}

void vvalBufferName(uint32_t p_id, const char* p_name) {
  WithBuffer(p_id, [&](DeviceContext&, Buffer& buffer) { buffer.name = p_name != nullptr ? p_name : ""; });
}

void vvalBufferOwnData(uint32_t p_id) {
  WithBuffer(p_id, [](DeviceContext&, Buffer& buffer) { buffer.owns_data = true; });
}

void BufferSetLoopStart(Buffer& r_buffer, double p_seconds) {
  const uint32_t end = r_buffer.loop_end != 0 ? r_buffer.loop_end : r_buffer.total_frames;
  const uint32_t limit = end >= 2 ? end - 1 : 0;
  // The start is held at least one frame below the end: at 1000 Hz with the end at 1000, 1.5 s
  // asks for 1500 and gets 999. To move a loop from 100–200 to 300–400 the end must therefore be
  // set first, or the start stops at 199.
  r_buffer.loop_start = std::min(WholeFramesOf(r_buffer, p_seconds), limit);
}

void BufferSetLoopEnd(Buffer& r_buffer, double p_seconds) {
  const uint32_t total = r_buffer.total_frames;
  uint32_t a = WholeFramesOf(r_buffer, p_seconds);
  // A time of zero, or one shorter than a frame, means the end of the buffer.
  if (a == 0) a = total;
  // Tests for the largest value first, because adding 1 to it would wrap to 0.
  const uint32_t after_start = r_buffer.loop_start == std::numeric_limits<uint32_t>::max()
                                   ? total
                                   : std::min(total, r_buffer.loop_start + 1);
  // At least one frame after the start, but not past the data: with 1000 frames, a start of 400
  // and a request for 200, the end becomes 401.
  r_buffer.loop_end = std::min(total, std::max(a, after_start));
}

uint32_t BufferLoopLength(const Buffer& p_buffer) {
  // An unsigned difference, so it relies on loop_end not being below loop_start.
  return p_buffer.loop_end - p_buffer.loop_start;
}

// The links live in the buffer itself, so it can be on one queue at a time. The caller checks that
// queued_on is null, as BufferNewData does; linking it twice would break the first queue.
void QueueBuffer(Source& r_source, Buffer& r_buffer) {
  r_buffer.queued_on = &r_source;
  r_buffer.queue_prev = r_source.queue_tail;
  r_buffer.queue_next = nullptr;
  if (r_source.queue_tail != nullptr)
    r_source.queue_tail->queue_next = &r_buffer;
  else
    r_source.queue_head = &r_buffer;
  r_source.queue_tail = &r_buffer;
  ++r_source.queued;
  // The first buffer queued becomes the current one, which is what IsReady waits for.
  if (r_source.current == nullptr) r_source.current = r_source.queue_head;
}

void BufferNewData(DeviceContext& p_context, Source& r_source) {
  // SetBufferFromChunk takes this same lock again while it is held here, so the lock must allow
  // nesting on one thread.
  LibraryLock lock(p_context.lock);
  while (r_source.buffer_queue != nullptr) {
    AudioChunk* chunk = r_source.buffer_queue->TakeFilled();
    if (chunk == nullptr) break;
    SetBufferFromChunk(p_context, *chunk);
    (void)CheckDeviceError("Buffering data", "VVAL/src/Audio_Main", "BufferNewData", 1);
    Buffer* buffer = FindBuffer(p_context, static_cast<uint32_t>(chunk->buffer_id));
    if (buffer != nullptr && buffer->queued_on == nullptr) QueueBuffer(r_source, *buffer);
    (void)CheckDeviceError("Queueing buffer", "VVAL/src/Audio_Main", "BufferNewData", 2);
  }
  if (r_source.sync_master == nullptr && r_source.sync_members.empty()) {
    if (IsReady(r_source)) TakePendingState(p_context, r_source);
  } else if (IsReady(r_source) && r_source.sync_master != nullptr) {
    // A member does not start by itself; it goes through its master, so the sources of a group
    // begin together.
    StartSyncedSources(p_context, *r_source.sync_master);
  }
}

void ReleaseProcessedBuffers(DeviceContext& p_context, Source& r_source) {
  while (r_source.processed > 0 && r_source.queue_head != nullptr) {
    Buffer* head = r_source.queue_head;
    r_source.queue_head = head->queue_next;
    if (r_source.queue_head != nullptr)
      r_source.queue_head->queue_prev = nullptr;
    else
      r_source.queue_tail = nullptr;
    head->queue_next = nullptr;
    head->queued_on = nullptr;
    // Clears the source's pointer to a buffer that is about to be handed back.
    if (r_source.current == head) r_source.current = nullptr;
    --r_source.queued;
    --r_source.processed;
    // Comes after the unlinking, since the chunk can be refilled from here on, and BufferNewData
    // queues only a buffer whose queued_on is null.
    if (r_source.buffer_queue != nullptr)
      r_source.buffer_queue->ReturnByBufferId(static_cast<int32_t>(head->id));
    if (r_source.notifications) p_context.finished_buffers[r_source.id].push_back(head->id);
  }
  // Drops any count left over, so that it does not release buffers queued later.
  if (r_source.queue_head == nullptr) r_source.processed = 0;
}

void ReleaseSourceBufferQueue(Source& r_source) {
  if (r_source.buffer_queue == nullptr) return;
  BufferQueue* queue = r_source.buffer_queue;
  // Cleared before Release, which may put the queue back in the pool for another user.
  r_source.buffer_queue = nullptr;
  queue->Release();
}

double GetSourceSecOffset(const Source& p_source) {
  const Buffer* buffer = p_source.current;
  const SourceState state = p_source.state;
  if (buffer == nullptr || state == SourceState::Initial || state == SourceState::Stopped ||
      state == SourceState::Stopping || buffer->frequency <= 0)
    return 0.0;
  const double offset = p_source.sample_offset;
  if (p_source.type != SourceType::Static && buffer->markers != nullptr && !buffer->markers->empty()) {
    const ChunkMarker* used = &buffer->markers->front();
    // The last marker in list order that is not past the offset is used; if there is none, the
    // first one stays.
    for (const ChunkMarker& marker : *buffer->markers)
      if (marker.frame_in_chunk <= p_source.sample_offset) used = &marker;
    // Maps a place in the chunk to a place in the stream. At 48000 Hz, offset 680 with a marker
    // tying chunk frame 200 to stream frame 48000 gives 48480 / 48000 = 1.01 s.
    return (double(used->stream_frame) + offset - double(used->frame_in_chunk)) / buffer->frequency;
  }
  return offset / buffer->frequency;
}

}  // namespace audio
