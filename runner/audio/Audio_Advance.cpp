// The mixer's advance: feeds sources, moves playing sources on by one block and stops what has
// played out. Mixing samples into the block is the mixer's own work and is not done here.
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Spatial.h"

#include <cmath>

namespace audio {

namespace {

// Frames of the current buffer per output frame, in 14-bit fixed point.
uint64_t StepOf(const Source& p_source, const Buffer& p_buffer, int32_t p_output_rate) {
  const double step = double(p_source.pitch) * double(p_source.doppler_pitch) * double(p_buffer.frequency) /
                      double(p_output_rate) * double(1u << kOffsetFractionBits);
  if (!(step > 0.0)) return 0;
  return step >= 1.8e19 ? UINT64_MAX / 2 : static_cast<uint64_t>(step);
}

// Moves the source on by p_frames output frames. False when it played out and was stopped.
bool MoveSource(DeviceContext& p_context, Source& r_source, int32_t p_frames, int32_t p_output_rate) {
  Buffer* buffer = r_source.current;
  if (buffer == nullptr) return false;
  if (p_frames <= 0) return true;
  const uint64_t one = uint64_t(1) << kOffsetFractionBits;
  uint64_t position = (uint64_t(r_source.sample_offset) << kOffsetFractionBits) + r_source.offset_fraction;
  const uint64_t step = StepOf(r_source, *buffer, p_output_rate);
  position += step > UINT64_MAX / 4 / uint64_t(p_frames) ? UINT64_MAX / 4 : step * uint64_t(p_frames);
  bool released = false;
  while (true) {
    const bool last = buffer->queue_next == nullptr || buffer->queued_on != &r_source;
    const bool loops = r_source.looping && last && BufferLoopLength(*buffer) > 0;
    const uint64_t end = uint64_t(loops ? buffer->loop_end : buffer->total_frames) * one;
    if (position < end) break;
    if (loops) {
      const uint64_t length = uint64_t(BufferLoopLength(*buffer)) * one;
      position = uint64_t(buffer->loop_start) * one + (position - end) % length;
      break;
    }
    if (last) return false;
    position -= end;
    ++r_source.processed;
    buffer = buffer->queue_next;
    r_source.current = buffer;
    released = true;
  }
  r_source.sample_offset = static_cast<uint32_t>(position >> kOffsetFractionBits);
  r_source.offset_fraction = static_cast<uint32_t>(position & (one - 1));
  if (released && r_source.type == SourceType::Streaming) {
    Buffer* keep = r_source.current;
    ReleaseProcessedBuffers(p_context, r_source);
    r_source.current = keep;
  }
  return true;
}

}  // namespace

void AdvanceSources(DeviceContext& p_context, int32_t p_frames) {
  std::vector<int32_t> stopped;
  {
    LibraryLock lock(p_context.lock);
    ALCdevice_struct* device = p_context.device;
    for (Source* source : p_context.sources)
      if (source->state != SourceState::Initial && source->state != SourceState::Stopped)
        BufferNewData(p_context, *source);
    // Creation order, so that stops are reported in a repeatable order.
    for (Source* source : p_context.sources) {
      if (!p_context.play_set.contains(source)) continue;
      if (device != nullptr) {
        ComputeSourceGains(*source, p_context, *device, source->target_gain, source->previous_gains, true);
        source->doppler_pitch = source->previous_gains.doppler_pitch;
      }
      // The block ramps the gain to its target; the first block takes it at once.
      source->started = false;
      source->current_gain = source->target_gain;
      const int32_t rate = device != nullptr ? device->sample_rate : 48000;
      if (!MoveSource(p_context, *source, p_frames, rate) ||
          (source->state == SourceState::Stopping && source->current_gain == 0.0f))
        ContextStopSource(p_context, *source);
    }
    stopped.swap(p_context.stopped_ids);
  }
  if (!stopped.empty()) Library().events->OnSourcesStopped(stopped);
}

}  // namespace audio
