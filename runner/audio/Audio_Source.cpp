// Sources and their parameters, the state machine and the listener.
#include "runner/audio/Audio_Source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "runner/audio/Audio_BufferQueue.h"
#include "runner/audio/Audio_Device.h"

namespace audio {

namespace {

// Runs p_body on the source p_id of the current context under the context lock; nothing when
// there is no context or no such source.
template <typename Body>
void WithSource(uint32_t p_id, Body&& p_body) {
  // The lock is a local, so it is held until p_body has returned; the source reference is valid
  // under the lock only for that call and must not be kept. Both misses are silent here: callers
  // that want InvalidName for an unknown source look it up themselves, as vvalSourcep and
  // QuerySource do.
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  if (Source* source = FindSource(*context, p_id)) p_body(*context, *source);
}

// Both ends are included. NaN fails both comparisons and is refused, while an infinite p_high lets
// +infinity through.
bool InRange(float p_value, float p_low, float p_high) {
  return p_value >= p_low && p_value <= p_high;
}

// Whole frames of a non-negative value, saturating (never undefined for huge values).
uint32_t WholeFrames(double p_value) {
  // Written as a negated comparison so that NaN ends up here too, along with zero and negatives.
  if (!(p_value > 0.0)) return 0;
  // 4294967295 is exact in a double, so everything that reaches the cast below fits 32 bits.
  if (p_value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(p_value);
}

// A float truncated to an integer, saturating.
int32_t TruncateToInt(float p_value) {
  if (std::isnan(p_value)) return 0;
  // As a float this limit rounds up to 2147483648. The largest float below it is 2147483520, which
  // converts without overflow.
  if (p_value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (p_value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(p_value);
}

// Moves the play position inside the current buffer. Without a buffer, or for ByteOffset, the
// request is dropped and the caller still reports success.
void SetOffset(Source& r_source, SourceParam p_param, float p_value) {
  Buffer* buffer = r_source.current;
  if (buffer == nullptr || p_param == SourceParam::ByteOffset) return;
  // Seconds become frames through the buffer's own rate: 1.5 s at 44100 Hz is frame 66150. A
  // sample offset is used as it is, less its fraction, so 10.7 gives frame 10.
  const double frames = p_param == SourceParam::SecOffset ? double(buffer->frequency) * p_value : p_value;
  // An offset past the end lands on the end: frame 66150 in a buffer of 50000 frames becomes
  // 50000.
  r_source.sample_offset = std::min(WholeFrames(frames), buffer->total_frames);
  r_source.offset_fraction = 0;
}

// Float parameters: the range each must lie in, or an unknown parameter.
DeviceError SetSourceFloat(Source& r_source, SourceParam p_param, float p_value) {
  // Fields with this upper limit are bounded only at zero; infinity itself is accepted.
  constexpr float kBig = std::numeric_limits<float>::infinity();
  // A refused value leaves the field as it was, so the source keeps its last valid setting.
  auto checked = [&](float& r_field, float p_low, float p_high) {
    if (!InRange(p_value, p_low, p_high)) return DeviceError::InvalidValue;
    r_field = p_value;
    return DeviceError::None;
  };
  switch (p_param) {
    case SourceParam::ConeInnerAngle:
      return checked(r_source.cone_inner_angle, 0, 360);
    case SourceParam::ConeOuterAngle:
      return checked(r_source.cone_outer_angle, 0, 360);
    case SourceParam::Pitch:
      return checked(r_source.pitch, 0, kBig);
    case SourceParam::MinGain:
      return checked(r_source.min_gain, 0, 1);
    case SourceParam::MaxGain:
      return checked(r_source.max_gain, 0, 1);
    case SourceParam::ReferenceDistance:
      return checked(r_source.reference_distance, 0, kBig);
    case SourceParam::RolloffFactor:
      return checked(r_source.rolloff, 0, kBig);
    case SourceParam::ConeOuterGain:
      return checked(r_source.cone_outer_gain, 0, 1);
    case SourceParam::MaxDistance:
      return checked(r_source.max_distance, 0, kBig);
    case SourceParam::DopplerFactor:
      return checked(r_source.doppler_factor, 0, 1);
    case SourceParam::Gain:
      if (!InRange(p_value, 0, kBig)) return DeviceError::InvalidValue;
      // A set writes the target, whereas a query reads current_gain, so the two can differ. In
      // Stopping the target is the 0 that StopSource put there; a new gain is ignored then,
      // without an error, or it would undo the fade-out. The range check comes first, so a
      // negative gain is an error in that state too.
      if (r_source.state != SourceState::Stopping) r_source.target_gain = p_value;
      return DeviceError::None;
    case SourceParam::SecOffset:
    case SourceParam::SampleOffset:
    case SourceParam::ByteOffset:
      if (!InRange(p_value, 0, kBig)) return DeviceError::InvalidValue;
      SetOffset(r_source, p_param, p_value);
      return DeviceError::None;
    default:
      return DeviceError::InvalidEnum;
  }
}

// The buffer can change only while the source is Initial or Stopped; Waiting, Playing, Paused and
// Stopping all refuse it. The play position restarts at 0 with the new buffer.
DeviceError SetSourceBuffer(DeviceContext& p_context, Source& r_source, int32_t p_value) {
  if (r_source.state != SourceState::Initial && r_source.state != SourceState::Stopped)
    return DeviceError::InvalidValue;
  // Value 0 detaches the buffer. A lookup that finds nothing has the same effect and also returns
  // None.
  r_source.current = p_value == 0 ? nullptr : FindBuffer(p_context, static_cast<uint32_t>(p_value));
  r_source.sample_offset = 0;
  r_source.offset_fraction = 0;
  if (r_source.current == nullptr) r_source.processed = 0;
  return DeviceError::None;
}

// Puts the source in the member set of another source. The two sides, sync_master here and
// sync_members there, must change together. An unknown master id is refused before anything is
// touched, so an existing link survives it.
DeviceError LinkSyncMaster(DeviceContext& p_context, Source& r_source, int32_t p_value) {
  Source* master = FindSource(p_context, static_cast<uint32_t>(p_value));
  if (master == nullptr) return DeviceError::InvalidValue;
  // Leaving the old master first keeps the source in one member set at a time.
  if (r_source.sync_master != nullptr) r_source.sync_master->sync_members.erase(&r_source);
  // A source named as its own master means no master: value 3 on source 3 just removes the link.
  if (master == &r_source) {
    r_source.sync_master = nullptr;
    return DeviceError::None;
  }
  r_source.sync_master = master;
  master->sync_members.insert(&r_source);
  return DeviceError::None;
}

DeviceError SetSourceInt(DeviceContext& p_context, Source& r_source, SourceParam p_param, int32_t p_value) {
  // These flags take exactly 0 or 1; 2 is an InvalidValue and leaves the flag alone. NonSpatial
  // below is looser and takes any non-zero value as true.
  auto flag = [&](bool& r_field) {
    if (p_value != 0 && p_value != 1) return DeviceError::InvalidValue;
    r_field = p_value == 1;
    return DeviceError::None;
  };
  switch (p_param) {
    case SourceParam::Relative:
      return flag(r_source.relative);
    case SourceParam::Looping:
      return flag(r_source.looping);
    case SourceParam::BufferNotifications:
      return flag(r_source.notifications);
    case SourceParam::Buffer:
      return SetSourceBuffer(p_context, r_source, p_value);
    case SourceParam::SourceType: {
      // The cast accepts any integer, so the result is compared with the three known types before
      // it is stored.
      const auto type = static_cast<SourceType>(p_value);
      if (type != SourceType::Static && type != SourceType::Streaming && type != SourceType::Undetermined)
        return DeviceError::InvalidValue;
      r_source.type = type;
      return DeviceError::None;
    }
    case SourceParam::SyncMaster:
      return LinkSyncMaster(p_context, r_source, p_value);
    case SourceParam::DistanceModel:
      r_source.distance_model = static_cast<uint32_t>(p_value);
      return DeviceError::None;
    case SourceParam::NonSpatial:
      r_source.non_spatial = p_value != 0;
      return DeviceError::None;
    default:
      return DeviceError::InvalidEnum;
  }
}

// The sample offset as queries report it: only while the source plays or is paused.
int32_t ReportedSampleOffset(const Source& p_source) {
  // Waiting and Stopping sources report 0 as well, even if sample_offset holds something else.
  const bool active = p_source.state == SourceState::Playing || p_source.state == SourceState::Paused;
  // The cap keeps large offsets from turning negative in the signed result: 3000000000 is reported
  // as 2147483647.
  return active ? static_cast<int32_t>(std::min<uint32_t>(p_source.sample_offset, INT32_MAX)) : 0;
}

// Returns false for a parameter it does not know and leaves r_out untouched; QuerySource turns
// that into InvalidEnum.
bool GetSourceFloat(const Source& p_source, SourceParam p_param, float& r_out) {
  switch (p_param) {
    case SourceParam::ConeInnerAngle:
      r_out = p_source.cone_inner_angle;
      return true;
    case SourceParam::ConeOuterAngle:
      r_out = p_source.cone_outer_angle;
      return true;
    case SourceParam::Pitch:
      r_out = p_source.pitch;
      return true;
    case SourceParam::MinGain:
      r_out = p_source.min_gain;
      return true;
    case SourceParam::MaxGain:
      r_out = p_source.max_gain;
      return true;
    case SourceParam::ReferenceDistance:
      r_out = p_source.reference_distance;
      return true;
    case SourceParam::RolloffFactor:
      r_out = p_source.rolloff;
      return true;
    case SourceParam::ConeOuterGain:
      r_out = p_source.cone_outer_gain;
      return true;
    case SourceParam::MaxDistance:
      r_out = p_source.max_distance;
      return true;
    case SourceParam::DopplerFactor:
      r_out = p_source.doppler_factor;
      return true;
    case SourceParam::Gain:
      // This is the gain reached so far, not the one last asked for, which sits in target_gain.
      r_out = p_source.current_gain;
      return true;
    case SourceParam::SecOffset:
      r_out = static_cast<float>(GetSourceSecOffset(p_source));
      return true;
    case SourceParam::SampleOffset:
      r_out = static_cast<float>(ReportedSampleOffset(p_source));
      return true;
    case SourceParam::ByteOffset:
      // Byte offsets are not tracked: setting one has no effect and reading one gives 0.
      r_out = 0;
      return true;
    default:
      return false;
  }
}

// Integer view of a source, with the same false result for an unknown parameter. Float fields lose
// their fraction, so a rolloff of 1.75 reads as 1. Pitch and the gain parameters have no integer
// form and are answered with false.
bool GetSourceInt(const Source& p_source, SourceParam p_param, int32_t& r_out) {
  switch (p_param) {
    case SourceParam::Relative:
      r_out = p_source.relative;
      return true;
    case SourceParam::ConeInnerAngle:
      r_out = TruncateToInt(p_source.cone_inner_angle);
      return true;
    case SourceParam::ConeOuterAngle:
      r_out = TruncateToInt(p_source.cone_outer_angle);
      return true;
    case SourceParam::ReferenceDistance:
      r_out = TruncateToInt(p_source.reference_distance);
      return true;
    case SourceParam::RolloffFactor:
      r_out = TruncateToInt(p_source.rolloff);
      return true;
    case SourceParam::MaxDistance:
      r_out = TruncateToInt(p_source.max_distance);
      return true;
    case SourceParam::SecOffset:
      r_out = TruncateToInt(float(GetSourceSecOffset(p_source)));
      return true;
    case SourceParam::Looping:
      r_out = p_source.looping;
      return true;
    case SourceParam::Buffer:
      // Tells only whether a buffer is attached, not which one.
      r_out = p_source.current != nullptr ? 1 : 0;
      return true;
    case SourceParam::State:
      r_out = static_cast<int32_t>(p_source.state);
      return true;
    case SourceParam::BuffersQueued:
      r_out = p_source.queued;
      return true;
    case SourceParam::BuffersProcessed:
      r_out = p_source.processed;
      return true;
    case SourceParam::PendingState:
      r_out = static_cast<int32_t>(p_source.pending);
      return true;
    case SourceParam::SampleOffset:
      r_out = ReportedSampleOffset(p_source);
      return true;
    case SourceParam::ByteOffset:
      r_out = 0;
      return true;
    case SourceParam::SourceType:
      r_out = static_cast<int32_t>(p_source.type);
      return true;
    case SourceParam::SyncMaster:
      // -1 stands for no master.
      r_out = p_source.sync_master != nullptr ? static_cast<int32_t>(p_source.sync_master->id) : -1;
      return true;
    case SourceParam::BufferNotifications:
      r_out = p_source.notifications;
      return true;
    case SourceParam::DopplerFactor:
      r_out = TruncateToInt(p_source.doppler_factor);
      return true;
    case SourceParam::DistanceModel:
      r_out = static_cast<int32_t>(p_source.distance_model);
      return true;
    default:
      return false;
  }
}

// Play of one source (context lock held).
void PlaySource(DeviceContext& p_context, Source& r_source) {
  // Marks the beginning of a run. It replaces the source's listener mask with the context's, so a
  // mask of the source's own has to be set after the play call to last. A play call on a Waiting
  // source does not come through here and keeps the mask.
  auto start = [&] {
    r_source.listener_mask = p_context.listener_mask;
    r_source.start_time = Library().tick_time.load();
    r_source.started = true;
    r_source.start_frame = 0;
  };
  switch (r_source.state) {
    case SourceState::Initial:
    case SourceState::Stopped:
      // A fresh start does not play at once: the source becomes Waiting, with Playing as the state
      // to go to, and is not put in the play set here. Only a resume from Paused, below, does both
      // directly.
      r_source.state = SourceState::Waiting;
      r_source.pending = SourceState::Playing;
      start();
      break;
    case SourceState::Paused:
      r_source.state = SourceState::Playing;
      start();
      p_context.play_set.insert(&r_source);
      break;
    case SourceState::Waiting:
      // Reverses a pause asked for during the wait: play, pause, play leaves the source Waiting
      // with Playing pending.
      r_source.pending = SourceState::Playing;
      break;
    // Playing and Stopping sources ignore the call, so playing a source that is fading out does
    // not rescue it.
    default:
      break;
  }
}

// Pause of one source. A STOPPING source is left fading: taking it out of the play set would
// leave it STOPPING for good, and its end would never be reported.
void PauseSource(DeviceContext& p_context, Source& r_source) {
  if (r_source.state == SourceState::Playing) {
    // The play set and the state change together; PlaySource puts the source back when it resumes.
    p_context.play_set.erase(&r_source);
    r_source.state = SourceState::Paused;
  } else if (r_source.state == SourceState::Waiting) {
    // A source that has not started yet stays Waiting and is only told to end up paused.
    r_source.pending = SourceState::Paused;
  }
}

// Stops softly when there is something to fade and at once otherwise. out_stopped becomes 0 when a
// fade-out has begun and 1 when the source was stopped in this call. Initial, Stopped and already
// Stopping sources leave it unwritten, so the caller must give it a value beforehand.
void StopSource(DeviceContext& p_context, Source& r_source, int32_t* out_stopped) {
  const SourceState state = r_source.state;
  // With a current gain of 0 there is nothing to fade, so a silent Playing source takes the direct
  // path below.
  if (state == SourceState::Playing && r_source.current_gain != 0.0f) {
    r_source.state = SourceState::Stopping;
    r_source.target_gain = 0.0f;
    if (out_stopped != nullptr) *out_stopped = 0;
  } else if (state == SourceState::Playing || state == SourceState::Paused || state == SourceState::Waiting) {
    ContextStopSource(p_context, r_source);
    if (out_stopped != nullptr) *out_stopped = 1;
  }
}

// Stops without a fade. It also accepts Stopping, so it cuts short a fade that StopSource began;
// Initial and Stopped sources are left alone.
void StopSourceImmediate(DeviceContext& p_context, Source& r_source) {
  const SourceState state = r_source.state;
  if (state == SourceState::Playing || state == SourceState::Paused || state == SourceState::Waiting ||
      state == SourceState::Stopping) {
    p_context.play_set.erase(&r_source);
    ContextStopSource(p_context, r_source);
  }
}

template <typename Each>
void ForEachId(int32_t p_count, const uint32_t* p_ids, Each&& p_each) {
  // The lock is taken anew for each id rather than once for the batch, so another thread may get
  // in between two sources. Unknown ids are skipped and a count of 0 or less does nothing.
  if (p_ids == nullptr) return;
  for (int32_t i = 0; i < p_count; ++i) WithSource(p_ids[i], p_each);
}

}  // namespace

// ---- Errors -------------------------------------------------------------------------------

void SetDeviceError(DeviceContext* p_context, DeviceError p_error) {
  // The error is kept in two places, and a newer one overwrites an older one that was not read. A
  // null context is allowed and records the library-wide copy only.
  if (p_context != nullptr) p_context->error = p_error;
  Library().devices->last_error.store(static_cast<int32_t>(p_error));
}

DeviceError vvalGetError() {
  // Reading clears: the exchange takes the code and leaves 0 in one step, so an error stored by
  // another thread at that moment is not wiped unread. The context's own copy is not cleared.
  return static_cast<DeviceError>(Library().devices->last_error.exchange(0));
}

// The names are string literals, so the caller must not free them. Any integer may be passed;
// codes outside the enumeration fall through to the last line.
const char* vvalGetErrorName(int32_t p_code) {
  switch (static_cast<DeviceError>(p_code)) {
    case DeviceError::None:
      return "No error";
    case DeviceError::InvalidName:
      return "Invalid name";
    case DeviceError::InvalidEnum:
      return "Invalid enum";
    case DeviceError::InvalidValue:
      return "Invalid value";
    case DeviceError::InvalidOperation:
      return "Invalid operation";
    case DeviceError::OutOfMemory:
      return "Out of memory";
  }
  return "Unknown error";
}

// ---- Sources ------------------------------------------------------------------------------

Source* FindSource(DeviceContext& p_context, uint32_t p_id) {
  // A linear search of the live sources. Deleted ones have moved to free_sources and are not
  // found.
  for (Source* source : p_context.sources)
    if (source->id == p_id) return source;
  return nullptr;
}

// Hands out sources, recycled ones first and oldest first. An id belongs to its record for good,
// so a deleted id comes back when its record is reused, and a caller that still holds the old id
// then reaches the new use of the source.
void vvalGenSources(int32_t p_count, uint32_t* out_ids) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || out_ids == nullptr) return;
  LibraryLock lock(context->lock);
  for (int32_t i = 0; i < p_count; ++i) {
    Source* source = nullptr;
    if (!context->free_sources.empty()) {
      source = context->free_sources.front();  // reused as it was left
      context->free_sources.pop_front();
    } else {
      // source_records owns every source through a unique_ptr, so the plain pointers held in the
      // other lists stay valid as it grows.
      context->source_records.push_back(std::make_unique<Source>());
      source = context->source_records.back().get();
      source->id = context->next_source_id++;
    }
    context->sources.push_back(source);
    out_ids[i] = source->id;
  }
}

// Moves the named sources from the live list to the free list; no record is destroyed. Unknown ids
// are ignored.
void vvalDeleteSources(int32_t p_count, const uint32_t* p_ids) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || p_ids == nullptr || p_count <= 0) return;
  LibraryLock lock(context->lock);
  int32_t removed = 0;
  auto& list = context->sources;
  // The walk ends early once p_count sources are gone. An id listed twice removes one source, so
  // the walk then simply runs to the end of the list.
  for (auto it = list.begin(); it != list.end() && removed < p_count;) {
    if (std::find(p_ids, p_ids + p_count, (*it)->id) != p_ids + p_count) {
      context->free_sources.push_back(*it);
      it = list.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
}

void vvalSourcef(uint32_t p_id, SourceParam p_param, float p_value) {
  WithSource(p_id, [&](DeviceContext& context, Source& source) {
    const DeviceError error = SetSourceFloat(source, p_param, p_value);
    if (error != DeviceError::None) SetDeviceError(&context, error);
  });
}

void vvalSource3f(uint32_t p_id, SourceParam p_param, float p_x, float p_y, float p_z) {
  WithSource(p_id, [&](DeviceContext& context, Source& source) {
    // Picks the three-float field to write; any other parameter gives null, and so InvalidEnum,
    // before anything is stored.
    float* field = p_param == SourceParam::Position    ? source.position
                   : p_param == SourceParam::Direction ? source.direction
                   : p_param == SourceParam::Velocity  ? source.velocity
                                                       : nullptr;
    if (field == nullptr) return SetDeviceError(&context, DeviceError::InvalidEnum);
    field[0] = p_x;
    field[1] = p_y;
    field[2] = p_z;
  });
}

void vvalSourcei(uint32_t p_id, SourceParam p_param, int32_t p_value) {
  WithSource(p_id, [&](DeviceContext& context, Source& source) {
    const DeviceError error = SetSourceInt(context, source, p_param, p_value);
    if (error != DeviceError::None) SetDeviceError(&context, error);
  });
}

// Attaches a bus or a buffer queue. The pointer is cast without a check, so its type must match
// p_param. Unlike the other setters, this one reports an unknown source, as InvalidName.
void vvalSourcep(uint32_t p_id, SourceParam p_param, void* p_pointer) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  Source* source = FindSource(*context, p_id);
  if (source == nullptr) return SetDeviceError(context, DeviceError::InvalidName);
  if (p_param == SourceParam::Bus) {
    // Only the pointer is stored, with no reference taken here, so the bus must live for as long
    // as the source refers to it.
    source->bus = static_cast<AudioBus*>(p_pointer);
  } else if (p_param == SourceParam::BufferQueue) {
    auto* queue = static_cast<BufferQueue*>(p_pointer);
    // The new reference is taken before the old one is released. When the same queue is set again,
    // the other order could drop its last reference and leave a dead pointer. A null pointer just
    // detaches the queue.
    if (queue != nullptr) queue->AddRef();
    ReleaseSourceBufferQueue(*source);  // a queue set before is let go
    source->buffer_queue = queue;
  } else {
    SetDeviceError(context, DeviceError::InvalidEnum);
  }
}

void vvalSourced(uint32_t p_id, SourceParam p_param, double p_seconds) {
  WithSource(p_id, [&](DeviceContext& context, Source& source) {
    if (p_param != SourceParam::LoopStart && p_param != SourceParam::LoopEnd)
      return SetDeviceError(&context, DeviceError::InvalidEnum);
    // Loop points are written to the buffer, not to the source, so another source with the same
    // current buffer gets them too. Without a buffer the call does nothing and reports no error.
    if (source.current == nullptr) return;
    if (p_param == SourceParam::LoopStart)
      BufferSetLoopStart(*source.current, p_seconds);
    else
      BufferSetLoopEnd(*source.current, p_seconds);
  });
}

void vvalSourceSetListenerMask(uint32_t p_id, uint32_t p_mask) {
  // Holds until the source next starts or resumes, when PlaySource copies the context's mask over
  // it.
  WithSource(p_id, [&](DeviceContext&, Source& source) { source.listener_mask = p_mask; });
}

namespace {

// A query: null output gives InvalidValue, an unknown source InvalidName, an unknown parameter
// InvalidEnum.
template <typename T, typename Getter>
void QuerySource(uint32_t p_id, SourceParam p_param, T* out_value, Getter p_get) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  // Taken before the arguments are checked, because the error paths write to the context as well.
  LibraryLock lock(context->lock);
  if (out_value == nullptr) return SetDeviceError(context, DeviceError::InvalidValue);
  Source* source = FindSource(*context, p_id);
  if (source == nullptr) return SetDeviceError(context, DeviceError::InvalidName);
  if (!p_get(*source, p_param, *out_value)) SetDeviceError(context, DeviceError::InvalidEnum);
}

}  // namespace

void vvalGetSourcef(uint32_t p_id, SourceParam p_param, float* out_value) {
  QuerySource(p_id, p_param, out_value, GetSourceFloat);
}

void vvalGetSourcei(uint32_t p_id, SourceParam p_param, int32_t* out_value) {
  QuerySource(p_id, p_param, out_value, GetSourceInt);
}

void vvalSourcePlay(uint32_t p_id) {
  WithSource(p_id, PlaySource);
}
void vvalSourcePlayv(int32_t p_count, const uint32_t* p_ids) {
  ForEachId(p_count, p_ids, PlaySource);
}
void vvalSourcePause(uint32_t p_id) {
  WithSource(p_id, PauseSource);
}
void vvalSourcePausev(int32_t p_count, const uint32_t* p_ids) {
  ForEachId(p_count, p_ids, PauseSource);
}

// out_stopped may be null. It stays unwritten for an unknown source and for one that is not
// running.
void vvalSourceStop(uint32_t p_id, int32_t* out_stopped) {
  WithSource(p_id, [&](DeviceContext& context, Source& source) { StopSource(context, source, out_stopped); });
}

void vvalSourceStopv(int32_t p_count, const uint32_t* p_ids, int32_t* out_stopped) {
  if (p_ids == nullptr) return;
  for (int32_t i = 0; i < p_count; ++i) {
    // Results go by position: the answer for p_ids[2] is in out_stopped[2]. Slots of ids that were
    // skipped or not running keep their old contents, so the array should be filled in advance.
    int32_t* out = out_stopped != nullptr ? out_stopped + i : nullptr;
    WithSource(p_ids[i], [&](DeviceContext& context, Source& source) { StopSource(context, source, out); });
  }
}

void vvalSourceStopImmediate(uint32_t p_id) {
  WithSource(p_id, StopSourceImmediate);
}
void vvalSourceStopImmediatev(int32_t p_count, const uint32_t* p_ids) {
  ForEachId(p_count, p_ids, StopSourceImmediate);
}

// Empties the source's queue and rewinds it, but remembers what it was doing, so that it can carry
// on with buffers queued later.
void vvalSourceFlush(uint32_t p_id) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  Source* source = FindSource(*context, p_id);
  if (source == nullptr) return SetDeviceError(context, DeviceError::InvalidName);
  if (source->buffer_queue != nullptr) source->buffer_queue->Flush();
  // Counting every queued buffer as processed makes the release below cover the whole queue: with
  // 3 queued and 1 played, processed goes from 1 to 3.
  source->processed = source->queued;
  ReleaseProcessedBuffers(*context, *source);
  source->sample_offset = 0;
  source->offset_fraction = 0;
  // The former state becomes the pending one, so a Playing source turns Waiting with Playing
  // pending. A source already Waiting is left out: copying its state would overwrite the real
  // pending state with Waiting.
  if (source->state != SourceState::Waiting) {
    context->play_set.erase(source);
    source->pending = source->state;
    source->state = SourceState::Waiting;
  }
}

// Appends the buffers in the order given. Id 0 and ids without a buffer are passed over without an
// error, and a refused buffer does not stop the ones after it.
void vvalSourceQueueBuffers(uint32_t p_id, int32_t p_count, const uint32_t* p_ids) {
  if (p_ids == nullptr) return;
  WithSource(p_id, [&](DeviceContext& context, Source& source) {
    for (int32_t i = 0; i < p_count; ++i) {
      Buffer* buffer = p_ids[i] == 0 ? nullptr : FindBuffer(context, p_ids[i]);
      if (buffer == nullptr) continue;
      // A buffer already in a queue would have its links overwritten: refused.
      if (buffer->queued_on != nullptr) {
        SetDeviceError(&context, DeviceError::InvalidOperation);
        continue;
      }
      QueueBuffer(source, *buffer);
    }
  });
}

void vvalDistanceModel(uint32_t p_model) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr) return;
  LibraryLock lock(context->lock);
  // Accepts 0 and the codes 0xD001 to 0xD008, both included. A refused code leaves the current
  // model in force.
  if (p_model != 0 && (p_model < 0xD001 || p_model > 0xD008))
    return SetDeviceError(context, DeviceError::InvalidValue);
  context->distance_model = p_model;
}

// ---- Listener -----------------------------------------------------------------------------

void vvalListener3f(SourceParam p_param, float p_x, float p_y, float p_z) {
  const float values[3] = {p_x, p_y, p_z};
  // Orientation needs six values and so cannot be set through this call; it is refused like any
  // other parameter.
  if (p_param != SourceParam::Position && p_param != SourceParam::Velocity) {
    SetDeviceError(GetCurrentContext(), DeviceError::InvalidEnum);
    return;
  }
  vvalListenerfv(p_param, values);
}

void vvalListenerf(SourceParam p_param, float p_value) {
  // Gain is the one listener parameter that reads a single float. Letting another through would
  // make vvalListenerfv read past p_value.
  if (p_param != SourceParam::Gain) {
    SetDeviceError(GetCurrentContext(), DeviceError::InvalidEnum);
    return;
  }
  vvalListenerfv(p_param, &p_value);
}

// The caller must supply as many floats as the parameter reads: one for Gain, three for Position
// and Velocity, six for Orientation. The array's length cannot be checked here.
void vvalListenerfv(SourceParam p_param, const float* p_values) {
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || p_values == nullptr) return;
  LibraryLock lock(context->lock);
  switch (p_param) {
    case SourceParam::Position:
      std::copy_n(p_values, 3, context->listener_position);
      break;
    case SourceParam::Velocity:
      std::copy_n(p_values, 3, context->listener_velocity);
      break;
    case SourceParam::Gain:
      // The negated comparison refuses NaN as well as negative gains; there is no upper limit.
      if (!(p_values[0] >= 0.0f)) return SetDeviceError(context, DeviceError::InvalidValue);
      context->listener_gain = p_values[0];
      break;
    case SourceParam::Orientation:
      // The first three floats are the facing direction and the next three the up vector.
      std::copy_n(p_values, 3, context->listener_at);
      std::copy_n(p_values + 3, 3, context->listener_up);
      break;
    default:
      SetDeviceError(context, DeviceError::InvalidEnum);
  }
}

}  // namespace audio
