/*
 * Mixes the playing sources of the current context into one block of device samples and keeps the
 * timeline that says when the next block is due. MixBlock takes the bus lock and then the context
 * lock, and has each source resampled by a kernel into a shared scratch block, from where
 * MixChannels adds it to the source's bus. The buses are then combined into the same scratch
 * block, which is converted for the device. The mix times stored at the end place late-starting
 * sources in the next block and drive WaitForDeviceTime and CatchUpAfterDeviceChange.
 */
#include "runner/audio/Audio_Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Spatial.h"

namespace audio {

namespace {

// One whole frame in the fixed-point format of read positions and steps; the mask keeps the part
// below one frame.
constexpr uint32_t kOne = 1u << kOffsetFractionBits;
constexpr uint32_t kFractionMask = kOne - 1;
// Gain steps per frame no larger than this are treated as no change, which skips the ramp.
constexpr float kGainEpsilon = 1.1920929e-7f;
// About 1/sqrt(2), or -3 dB, for a stereo channel that is folded into a centre or mono output.
constexpr float kCentreWeight = 0.707f;

// Sample conversions; loads through memcpy because buffer data need not be aligned.
struct Unsigned8 {
  static constexpr int32_t kBytes = 1;
  // Unsigned samples are centred on 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes
  // 0.9921875.
  static float Load(const uint8_t* p) { return (float(*p) - 128.0f) * 0.0078125f; }
};
struct Signed16 {
  static constexpr int32_t kBytes = 2;
  static float Load(const uint8_t* p) {
    int16_t value;
    std::memcpy(&value, p, 2);
    return float(value) * 0.000030517578f;
  }
};
struct Float32 {
  static constexpr int32_t kBytes = 4;
  static float Load(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
  }
};

// A frame of a buffer in a source's queue.
struct FramePosition {
  const Buffer* buffer;
  uint32_t frame;
};

// The loop end is exclusive. An empty, reversed or overlong region counts as no loop, which also
// keeps the modulus in Kernel above zero and the wrapped frame inside the buffer.
bool Loops(const Source& p_source, const Buffer& p_buffer) {
  return p_source.looping && p_buffer.loop_end > p_buffer.loop_start &&
         p_buffer.loop_end <= p_buffer.total_frames;
}

// The buffer after p_buffer in the source's queue, or none.
const Buffer* NextInQueue(const Source& p_source, const Buffer& p_buffer) {
  // The link belongs to the queue that the buffer sits in, so it is followed only when that queue
  // is this source's own.
  return p_buffer.queued_on == &p_source ? p_buffer.queue_next : nullptr;
}

// The frame interpolated against the current one.
FramePosition Partner(const Source& p_source, FramePosition p_current) {
  const Buffer& buffer = *p_current.buffer;
  if (Loops(p_source, buffer) && p_current.frame + 1 == buffer.loop_end) return {&buffer, buffer.loop_start};
  if (p_current.frame + 1 < buffer.total_frames) return {&buffer, p_current.frame + 1};
  const Buffer* next = NextInQueue(p_source, buffer);
  if (next != nullptr && next->total_frames > 0) return {next, 0};
  return p_current;
}

// Resamples by linear interpolation from the source's read position and returns how many frames
// count as produced, which is fewer than asked when the data ends. The source is const, so its
// position is not moved here. Queued buffers are read with the same sample type and channel count
// as the first, so a queue must not mix formats.
template <typename Sample, int32_t Channels>
int32_t Kernel(float* r_destination, int32_t p_frames, const Buffer& p_buffer, const Source& p_source,
               uint32_t p_step) {
  constexpr size_t kFrameBytes = size_t(Sample::kBytes) * Channels;
  FramePosition current{&p_buffer, p_source.sample_offset};
  if (current.frame >= p_buffer.total_frames || p_buffer.data == nullptr) return 0;
  uint32_t fraction = p_source.offset_fraction & kFractionMask;
  FramePosition partner = Partner(p_source, current);
  for (int32_t i = 0; i < p_frames; ++i) {
    const uint8_t* a = current.buffer->data + size_t(current.frame) * kFrameBytes;
    const uint8_t* b = partner.buffer->data + size_t(partner.frame) * kFrameBytes;
    // Weight of the partner frame: 0 gives the current frame alone, and values near 1 give almost
    // only the partner.
    const float t = float(fraction) / float(kOne);
    for (int32_t k = 0; k < Channels; ++k)
      r_destination[size_t(i) * Channels + size_t(k)] =
          Sample::Load(a + size_t(k) * Sample::kBytes) * (1.0f - t) +
          Sample::Load(b + size_t(k) * Sample::kBytes) * t;
    // Step on: whole frames out of the fraction, then loops and queue hand-overs.
    const uint64_t position = uint64_t(fraction) + p_step;
    fraction = uint32_t(position & kFractionMask);
    // The carry out of the fraction joins the frame number: from frame 10.75, a step of 1.5 gives
    // frame 12 with a fraction of 0.25.
    uint64_t frame = uint64_t(current.frame) + (position >> kOffsetFractionBits);
    const Buffer* buffer = current.buffer;
    // Repeats because a large step can pass several short buffers in one go. A buffer reached by
    // hand-over is tested as if entered at frame 0, so a valid loop region of its own wraps as
    // well.
    while (true) {
      if (Loops(p_source, *buffer) && frame >= buffer->loop_end && current.frame < buffer->loop_end) {
        // With a loop from 10 to 20, frame 23 lands on 13. The modulus also covers steps longer
        // than the loop: frame 45 lands on 15.
        frame = buffer->loop_start + (frame - buffer->loop_end) % (buffer->loop_end - buffer->loop_start);
        break;
      }
      if (frame < buffer->total_frames) break;
      const Buffer* next = NextInQueue(p_source, *buffer);
      if (next == nullptr) return i;  // the end of the data: frame i is not mixed
      // The overshoot carries into the next buffer, so 5 frames past the end starts at its frame
      // 5. An empty buffer subtracts nothing and is passed over.
      frame -= buffer->total_frames;
      buffer = next;
      current.frame = 0;  // the loop test above only applies within the first buffer
    }
    current = {buffer, uint32_t(frame)};
    partner = Partner(p_source, current);
  }
  return p_frames;
}

// The slot at output position p_position.
SpeakerSlot SlotAt(const ALCdevice_struct& p_device, int32_t p_position) {
  return static_cast<SpeakerSlot>(
      p_device.speaker_order[size_t(std::clamp(p_position, 0, kSpeakerSlotCount - 1))]);
}

// Converts the float block to the device's samples.
void ConvertOutput(const float* p_block, void* r_output, size_t p_count, int32_t p_bytes) {
  if (p_bytes == 4) {
    std::memcpy(r_output, p_block, p_count * sizeof(float));
  } else if (p_bytes == 2) {
    auto* out = static_cast<int16_t*>(r_output);
    // Full scale is 32768, so -1.0 fits exactly while +1.0 is clamped to 32767. Clamping comes
    // before the cast because converting an out-of-range float to an integer is undefined.
    for (size_t i = 0; i < p_count; ++i)
      out[i] = int16_t(std::clamp(p_block[i] * 32768.0f, -32768.0f, 32767.0f));
  }
}

}  // namespace

// Frames of source data per output frame, in fixed point. A 22050 Hz buffer on a 44100 Hz device
// at normal pitch gives half of kOne. A step of 0 makes the kernel repeat one frame.
uint32_t SourceStep(float p_pitch_factor, float p_pitch, int32_t p_buffer_rate, int32_t p_device_rate) {
  if (p_device_rate <= 0) return 0;
  const float step = p_pitch_factor * p_pitch * float(p_buffer_rate) / float(p_device_rate) * float(kOne);
  // Written as a negation so that NaN is caught along with zero and negative steps.
  if (!(step > 0.0f)) return 0;
  // The cap keeps the value within uint32_t before the cast.
  return step >= 2.0e9f ? 2000000000u : uint32_t(step);
}

int32_t MixMono8(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Unsigned8, 1>(d, n, b, s, t);
}
int32_t MixMono16(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Signed16, 1>(d, n, b, s, t);
}
int32_t MixMonoFloat(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Float32, 1>(d, n, b, s, t);
}
int32_t MixStereo8(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Unsigned8, 2>(d, n, b, s, t);
}
int32_t MixStereo16(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Signed16, 2>(d, n, b, s, t);
}
int32_t MixStereoFloat(float* d, int32_t n, const Buffer& b, const Source& s, uint32_t t) {
  return Kernel<Float32, 2>(d, n, b, s, t);
}

// Returns null when no kernel fits. The table is indexed by channels and then bytes per sample,
// and four bytes mean float samples, not 32-bit integers.
MixKernel FindKernel(int32_t p_channels, int32_t p_bytes) {
  constexpr MixKernel kKernelTable[3][5] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, MixMono8, MixMono16, nullptr, MixMonoFloat},
      {nullptr, MixStereo8, MixStereo16, nullptr, MixStereoFloat},
  };
  if (p_channels < 0 || p_channels > 2 || p_bytes < 0 || p_bytes > 4) return nullptr;
  return kKernelTable[p_channels][p_bytes];
}

// Tells how much of one source channel goes to one output position, before the source's gains
// apply. On a six-channel device the left channel of a stereo source gets 1.0 at front left and
// back left, 0.707 at front centre and 0 elsewhere. Mono gets 1.0 everywhere, which leaves its
// placement to the gains.
float StereoSourceWeight(const ALCdevice_struct& p_device, int32_t p_source_channels,
                         int32_t p_device_channels, int32_t p_source_channel, int32_t p_position) {
  if (p_source_channels == 1) return 1.0f;
  if (p_source_channels != 2) return 0.0f;
  if (p_device_channels == 1) return kCentreWeight;
  if (p_device_channels == 3 || p_device_channels == 5 || p_device_channels < 1 || p_device_channels > 8)
    return 0.0f;
  // The position is an index into the output frame; the device's speaker order decides which
  // speaker it feeds.
  const SpeakerSlot slot = SlotAt(p_device, p_position);
  const bool left = p_source_channel == 0;
  if (slot == (left ? SpeakerSlot::FrontLeft : SpeakerSlot::FrontRight)) return 1.0f;
  if (p_device_channels == 2) return 0.0f;
  if (slot == (left ? SpeakerSlot::BackLeft : SpeakerSlot::BackRight)) return 1.0f;
  if (p_device_channels >= 6 && slot == SpeakerSlot::FrontCenter) return kCentreWeight;
  if (p_device_channels == 7 && slot == SpeakerSlot::BackCenter) return kCentreWeight;
  if (p_device_channels == 8 && slot == (left ? SpeakerSlot::SideLeft : SpeakerSlot::SideRight)) return 0.5f;
  return 0.0f;
}

// Adds interleaved source frames to the destination without clearing it, so several sources can
// share one bus block. Each gain moves in a straight line from previous to target over p_ramp
// frames and then stays: from 0 to 1 over 4 frames, the factors are 0, 0.25, 0.5 and 0.75. A ramp
// of 0 holds the previous gains for the whole block.
void MixChannels(const ALCdevice_struct& p_device, int32_t p_source_channels, const float* p_source,
                 int32_t p_device_channels, float* r_destination, const float* p_previous,
                 const float* p_target, int32_t p_ramp, int32_t p_frames) {
  const size_t s = size_t(p_source_channels);
  const size_t d = size_t(p_device_channels);
  for (int32_t j = 0; j < p_source_channels; ++j) {
    for (int32_t k = 0; k < p_device_channels && k < kSpeakerSlotCount; ++k) {
      const float weight = StereoSourceWeight(p_device, p_source_channels, p_device_channels, j, k);
      float gain = weight * p_previous[k];
      const float step = p_ramp >= 1 ? (weight * p_target[k] - gain) / float(p_ramp) : 0.0f;
      const float* in = p_source + j;
      float* out = r_destination + k;
      int32_t i = 0;
      if (std::fabs(step) > kGainEpsilon) {
        // The ramp may be longer than the frames available, as when the source's data ended early,
        // so it is cut to the shorter of the two.
        for (const int32_t ramp_end = std::min(p_ramp, p_frames); i < ramp_end; ++i) {
          out[size_t(i) * d] += gain * in[size_t(i) * s];
          gain += step;
        }
      }
      if (gain == 0.0f) continue;  // adds nothing
      for (; i < p_frames; ++i) out[size_t(i) * d] += gain * in[size_t(i) * s];
    }
  }
}

namespace {

// Mixes one source into its bus block (both locks held).
void MixSource(ALCdevice_struct& p_device, DeviceContext& p_context, AudioBusManager& p_buses,
               Source& r_source, int32_t p_frames, int64_t p_last_mix) {
  // The choice is stored, so the source stays on the main bus in later blocks.
  if (r_source.bus == nullptr) r_source.bus = &p_buses.GetMainBus();
  AudioBuffer& block = r_source.bus->GetBlock();
  const int32_t channels = block.GetChannels();
  float* destination = block.GetSamples();
  Buffer* buffer = r_source.current;
  if (buffer == nullptr || destination == nullptr) return;

  int32_t frames = p_frames;
  r_source.start_frame = 0;
  // A source still at its first frame may have been started after the last mix, and it then begins
  // partway into the block instead of at its edge. At 48000 Hz, a start 7.8125 ms after the last
  // mix gives a delay of 375 frames; in a block of 1024, 649 frames are left to mix, and that
  // remainder is what start_frame records.
  if (r_source.sample_offset == 0 && p_last_mix > 0) {
    const int64_t delay =
        int64_t(double(r_source.start_time - p_last_mix) / 1e9 * double(p_device.sample_rate));
    if (delay > 0 && delay < p_frames) {
      destination += size_t(delay) * size_t(channels);
      frames = p_frames - int32_t(delay);
      r_source.start_frame = frames;
    }
  }
  int32_t ramp = frames;
  // A newly started source has no earlier gains to move from. Its previous gains are computed at
  // the target level and the ramp is dropped, so it enters at full level instead of sliding from
  // stale values.
  if (r_source.started) {
    r_source.current_gain = r_source.target_gain;
    ComputeSourceGains(r_source, p_context, p_device, r_source.target_gain, r_source.previous_gains, true);
    r_source.started = false;
    ramp = 0;
  }
  SourceGains gains;
  ComputeSourceGains(r_source, p_context, p_device, r_source.target_gain, gains, true);

  const int32_t source_channels = FormatChannels(buffer->format);
  const int32_t source_bytes = FormatBytesPerSample(buffer->format);
  const MixKernel kernel = FindKernel(source_channels, source_bytes);
  if (kernel == nullptr) {
    Log(LogLevel::Error, "no mixing function for %d source channels %d source bytes\n", source_channels,
        source_bytes);
    return;
  }
  r_source.doppler_pitch = gains.doppler_pitch;
  const uint32_t step =
      SourceStep(gains.doppler_pitch, r_source.pitch, buffer->frequency, p_device.sample_rate);
  // The scratch block is shared by all sources: each overwrites it and must be added to its bus
  // before the next one runs.
  float* scratch = p_buses.GetScratchBlock().GetSamples();
  const int32_t produced = kernel(scratch, frames, *buffer, r_source, step);
  MixChannels(p_device, source_channels, scratch, channels, destination, r_source.previous_gains.channel,
              gains.channel, ramp, std::min(frames, produced));
  // These gains become the starting point of the next block's ramp, which keeps the level
  // continuous across the block edge.
  r_source.previous_gains = gains;
  r_source.current_gain = r_source.target_gain;
}

}  // namespace

// Needs a current context, a bus manager and a positive frame count; otherwise it returns with the
// output and the mix times untouched. A null output skips only the conversion, so the buses still
// run and the timeline still moves.
void MixBlock(ALCdevice_struct& p_device, void* r_output, int32_t p_frames) {
  DeviceContext* context = GetCurrentContext();
  AudioBusManager* buses = AudioBusManager::Get();
  if (context == nullptr || buses == nullptr || p_frames <= 0) return;
  const int32_t device_channels = FormatChannels(p_device.format);
  const int32_t device_bytes = FormatBytesPerSample(p_device.format);
  // The bus lock is taken before the context lock and held to the end. Code that needs both must
  // take them in the same order, or two threads can block each other.
  LibraryLock bus_lock(buses->GetLock());
  const int64_t last_mix = Library().last_mix_time.load();
  {
    LibraryLock context_lock(context->lock);
    // Runs ahead of the width scan below, which reads each source's current buffer.
    for (Source* source : context->sources)
      if (source->state != SourceState::Initial && source->state != SourceState::Stopped)
        BufferNewData(*context, *source);
    // Creation order, so that the sum is the same on every run.
    int32_t widest = 1;
    // The scratch block has to hold the widest source before resampling, so the largest channel
    // count among the audible sources is found first.
    for (Source* source : context->sources)
      if (context->play_set.contains(source) && (source->listener_mask & p_device.listener_mask) != 0 &&
          source->current != nullptr)
        widest = std::max(widest, FormatChannels(source->current->format));
    buses->PrepareBlocks(widest, device_channels, p_frames);
    for (Source* source : context->sources)
      if (context->play_set.contains(source) && (source->listener_mask & p_device.listener_mask) != 0)
        MixSource(p_device, *context, *buses, *source, p_frames, last_mix);
  }
  AudioBuffer& scratch = buses->GetScratchBlock();
  // The sources are finished with the scratch block, so it is reshaped to the device's layout to
  // receive the final mix.
  scratch.Resize(device_channels, p_frames);
  buses->ProcessBuses(scratch.GetSamples(), device_channels, p_frames);
  if (AudioEngineState* engine = AudioEngineState::Get(); engine != nullptr && engine->IsDebugEnabled())
    engine->GetDebugOutput().Publish(scratch);
  if (r_output != nullptr)
    ConvertOutput(scratch.GetSamples(), r_output, size_t(device_channels) * size_t(p_frames), device_bytes);
  const int64_t now = p_device.Now();
  Library().last_mix_time.store(now);
  // The block's length in nanoseconds is added to the current time: 480 frames at 48000 Hz are
  // 10,000,000 ns. The lower bound of 1 on the rate prevents a division by zero.
  Library().next_mix_time.store(now + int64_t(p_frames) * 1000000000 / std::max(p_device.sample_rate, 1));
}

// Blocks until at least p_frames frames have passed since the expected time of the next mix, and
// returns how many more than that have passed. At p_frames 256 and 300.5 elapsed frames it returns
// 44 and carries 0.5 into the next call, so fractions are not lost over time.
int32_t WaitForDeviceTime(ALCdevice_struct& p_device, int32_t p_frames) {
  if (Library().next_mix_time.load() == 0) return 0;   // nothing mixed yet: no timeline to follow
  double& carried = Library().devices->wait_fraction;  // kept between calls (mixing thread only)
  while (true) {
    const double x =
        double(p_device.Now() - Library().next_mix_time.load()) / 1e9 * double(p_device.sample_rate) +
        carried;
    const int64_t k = int64_t(x);
    if (k - p_frames >= 0) {
      carried = x - double(k);
      return int32_t(std::min<int64_t>(k - p_frames, INT32_MAX));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Acts once per raised catch_up flag. The frames that went by unmixed are skipped in the sources,
// so playback resumes where the clock says it should be. The flag is cleared even when nothing was
// skipped or no context is current.
void CatchUpAfterDeviceChange(ALCdevice_struct& p_device, int32_t p_frames) {
  if (!p_device.catch_up) return;
  const int32_t skipped = WaitForDeviceTime(p_device, p_frames);
  DeviceContext* context = GetCurrentContext();
  if (skipped > 0 && context != nullptr) AdvanceSources(*context, skipped);
  p_device.catch_up = false;
}

}  // namespace audio
