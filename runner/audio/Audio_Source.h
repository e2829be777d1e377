#pragma once
// Device sources and buffers: the records, every operation on them (the vval* calls), the
// source state machine, and the step that feeds decoded chunks to sources.
//
// A buffer holds samples of one loadable format; a source plays its current buffer, or a queue
// of buffers (the buffer record itself is the queue link, so a buffer sits in at most one queue).
// The buffers of a source's queue before its current buffer are the processed ones.
//
// Invariants:
// - Every operation runs under the current context's lock (re-entrant) and reports failures
//   only through the context's error code and the process-wide last error; a failing call
//   changes nothing.
// - The play set holds exactly the sources the mixer walks: PLAYING and STOPPING ones.
// - A buffer that is queued on a source or current in one is never freed under it: deleting it
//   is refused with InvalidOperation.
//
// Threads: the main thread (through the library) and the output device's mixing thread; the
// context lock serialises them.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/audio/Audio_Types.h"

namespace audio {

class AudioBus;
class BufferQueue;
struct DeviceContext;

// A jump in a decoded chunk: from frame_in_chunk on, the chunk holds stream_frame onward.
struct ChunkMarker {
  uint64_t frame_in_chunk = 0;
  uint64_t stream_frame = 0;
};

struct Buffer;
struct Source;

struct Buffer {
  Source* queued_on = nullptr;  // the source whose queue holds this buffer, or none
  Buffer* queue_next = nullptr;
  Buffer* queue_prev = nullptr;
  uint8_t* data = nullptr;
  uint32_t size = 0;  // bytes
  uint32_t format = 0;
  int32_t frequency = 0;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
  uint32_t total_frames = 0;
  bool owns_data = false;  // deleting the buffer frees data through the library allocator
  uint32_t id = 0;
  std::string name;
  const std::vector<ChunkMarker>* markers = nullptr;  // of the decoded chunk the data came from
};

// What ComputeSourceGains gives the mixer for one block: a gain per output channel and the
// Doppler pitch factor.
struct SourceGains {
  float channel[kSpeakerSlotCount] = {};
  float doppler_pitch = 1.0f;
};

struct Source {
  Buffer* queue_head = nullptr;
  Buffer* queue_tail = nullptr;
  BufferQueue* buffer_queue = nullptr;  // holds one reference while set
  int32_t queued = 0;
  int32_t processed = 0;
  bool notifications = false;
  uint32_t listener_mask = 1;
  uint32_t id = 0;
  SourceState state = SourceState::Initial;
  SourceState pending = SourceState::None;
  bool started = false;
  bool non_spatial = false;
  SourceGains previous_gains;
  int64_t start_time = 0;
  int32_t start_frame = 0;
  float pitch = 1.0f;
  float current_gain = 1.0f;
  float target_gain = 1.0f;
  float cone_outer_gain = 0.0f;
  float min_gain = 0.0f;
  float max_gain = 1.0f;
  float cone_inner_angle = 360.0f;
  float cone_outer_angle = 360.0f;
  float reference_distance = 1.0f;
  float max_distance = 3.4028235e38f;
  float rolloff = 1.0f;
  float position[3] = {};
  float velocity[3] = {};
  float direction[3] = {};
  bool relative = false;
  bool looping = false;
  uint32_t distance_model = static_cast<uint32_t>(DistanceModel::InverseClamped);
  uint32_t sample_offset = 0;
  uint32_t offset_fraction = 0;  // 14 fractional bits
  float doppler_factor = 1.0f;
  Buffer* current = nullptr;
  SourceType type = SourceType::Undetermined;
  float doppler_pitch = 1.0f;
  AudioBus* bus = nullptr;  // none: the main bus
  Source* sync_master = nullptr;
  std::unordered_set<Source*> sync_members;
};

inline constexpr uint32_t kOffsetFractionBits = 14;

// ---- Sources (act on the current context) ------------------------------------------------
void vvalGenSources(int32_t p_count, uint32_t* out_ids);
void vvalDeleteSources(int32_t p_count, const uint32_t* p_ids);
void vvalSourcef(uint32_t p_id, SourceParam p_param, float p_value);
void vvalSource3f(uint32_t p_id, SourceParam p_param, float p_x, float p_y, float p_z);
void vvalSourcei(uint32_t p_id, SourceParam p_param, int32_t p_value);
void vvalSourcep(uint32_t p_id, SourceParam p_param, void* p_pointer);
void vvalSourced(uint32_t p_id, SourceParam p_param, double p_seconds);
void vvalSourceSetListenerMask(uint32_t p_id, uint32_t p_mask);
void vvalGetSourcef(uint32_t p_id, SourceParam p_param, float* out_value);
void vvalGetSourcei(uint32_t p_id, SourceParam p_param, int32_t* out_value);
void vvalSourcePlay(uint32_t p_id);
void vvalSourcePlayv(int32_t p_count, const uint32_t* p_ids);
void vvalSourcePause(uint32_t p_id);
void vvalSourcePausev(int32_t p_count, const uint32_t* p_ids);
// The fading stop: *out_stopped is 1 when the source stopped at once, 0 when it went into
// STOPPING, unchanged for other states.
void vvalSourceStop(uint32_t p_id, int32_t* out_stopped);
void vvalSourceStopv(int32_t p_count, const uint32_t* p_ids, int32_t* out_stopped);
void vvalSourceStopImmediate(uint32_t p_id);
void vvalSourceStopImmediatev(int32_t p_count, const uint32_t* p_ids);
void vvalSourceFlush(uint32_t p_id);
void vvalSourceQueueBuffers(uint32_t p_id, int32_t p_count, const uint32_t* p_ids);
void vvalDistanceModel(uint32_t p_model);

// ---- Listener ----------------------------------------------------------------------------
void vvalListener3f(SourceParam p_param, float p_x, float p_y, float p_z);
void vvalListenerf(SourceParam p_param, float p_value);
void vvalListenerfv(SourceParam p_param, const float* p_values);

// ---- Buffers -----------------------------------------------------------------------------
void vvalGenBuffers(int32_t p_count, uint32_t* out_ids);
void vvalDeleteBuffers(int32_t p_count, const uint32_t* p_ids);
[[nodiscard]] bool vvalIsBuffer(uint32_t p_id);
// Copies nothing: the buffer points at p_data, which must outlive it (or be owned by it).
void vvalBufferData(uint32_t p_id, uint32_t p_format, const void* p_data, int32_t p_size,
                    int32_t p_frequency);
void vvalBufferName(uint32_t p_id, const char* p_name);
void vvalBufferOwnData(uint32_t p_id);

// ---- Errors ------------------------------------------------------------------------------
// Returns and clears the process-wide last error.
[[nodiscard]] DeviceError vvalGetError();
[[nodiscard]] const char* vvalGetErrorName(int32_t p_code);
// Records an error in the context (when given) and the process-wide last error.
void SetDeviceError(DeviceContext* p_context, DeviceError p_error);

// ---- Internal operations (context lock held) ---------------------------------------------
[[nodiscard]] Source* FindSource(DeviceContext& p_context, uint32_t p_id);
[[nodiscard]] Buffer* FindBuffer(DeviceContext& p_context, uint32_t p_id);
[[nodiscard]] DeviceError SetBufferData(Buffer& p_buffer, const void* p_data, uint32_t p_size,
                                        int32_t p_frequency, uint32_t p_format);
void BufferSetLoopStart(Buffer& p_buffer, double p_seconds);
void BufferSetLoopEnd(Buffer& p_buffer, double p_seconds);
[[nodiscard]] uint32_t BufferLoopLength(const Buffer& p_buffer);
// Appends a buffer to the tail of a source's queue; the head becomes current when none is.
void QueueBuffer(Source& p_source, Buffer& p_buffer);
void BufferNewData(DeviceContext& p_context, Source& p_source);
void ReleaseProcessedBuffers(DeviceContext& p_context, Source& p_source);
void ReleaseSourceBufferQueue(Source& p_source);
[[nodiscard]] double GetSourceSecOffset(const Source& p_source);

}  // namespace audio
