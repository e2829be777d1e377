// The mixer's advance: after a block, moves every playing source on by the frames it played,
// following loops and buffer queues, and stops what has played out or faded to silence.
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Mixer.h"

namespace audio {

namespace {

// Moves a playing source on by p_frames output frames. False when it played out.
bool MoveSource(DeviceContext& p_context, Source& r_source, int32_t p_frames, int32_t p_output_rate) {
  Buffer* buffer = r_source.current;
  const uint64_t one = uint64_t(1) << kOffsetFractionBits;
  const uint32_t step = SourceStep(r_source.doppler_pitch, r_source.pitch, buffer->frequency, p_output_rate);
  const int32_t played = r_source.start_frame > 0 ? r_source.start_frame : p_frames;
  const uint64_t advance_fixed = uint64_t(std::max(played, 0)) * step + r_source.offset_fraction;
  const uint64_t advance = advance_fixed / one;
  uint64_t offset = uint64_t(r_source.sample_offset) + advance;
  r_source.offset_fraction = uint32_t(advance_fixed % one);
  while (true) {
    const bool loops = r_source.looping && buffer->loop_end > buffer->loop_start;
    if (loops && offset >= buffer->loop_end && offset - advance < buffer->loop_end) {
      offset = (offset - buffer->loop_end) % (buffer->loop_end - buffer->loop_start) + buffer->loop_start;
      continue;
    }
    if (offset < buffer->total_frames) break;
    if (r_source.type != SourceType::Streaming) return false;
    offset -= buffer->total_frames;
    Buffer* next = buffer->queued_on == &r_source ? buffer->queue_next : nullptr;
    if (next == nullptr) return false;
    ++r_source.processed;
    buffer = next;
    r_source.current = buffer;
    ReleaseProcessedBuffers(p_context, r_source);
    r_source.current = buffer;
  }
  r_source.sample_offset = uint32_t(offset);
  return true;
}

}  // namespace

void AdvanceSources(DeviceContext& p_context, int32_t p_frames) {
  std::vector<int32_t> stopped;
  {
    LibraryLock lock(p_context.lock);
    const int32_t rate = p_context.device != nullptr ? p_context.device->sample_rate : 48000;
    // Creation order, so that stops are reported in a repeatable order.
    for (Source* source : p_context.sources) {
      if (source->state == SourceState::Playing && source->current != nullptr) {
        if (!MoveSource(p_context, *source, p_frames, rate)) ContextStopSource(p_context, *source);
      } else if (source->state == SourceState::Stopping && source->current_gain == 0.0f) {
        ContextStopSource(p_context, *source);
      }
    }
    stopped.swap(p_context.stopped_ids);
  }
  if (!stopped.empty()) Library().events->OnSourcesStopped(stopped);
}

}  // namespace audio
