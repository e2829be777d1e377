#pragma once
// The mixer: turns the playing sources of the current context into one interleaved block in
// the output device's format. Each device calls it from its mixing thread, per block:
// CatchUpAfterDeviceChange (endpoint devices), MixBlock, AdvanceSources.
//
// MixBlock feeds every active source its decoded data, resamples each playing source (linear
// interpolation between two frames, positions in 14-bit fixed point) into a scratch block,
// spreads it over the output channels of its bus's block with gains that glide within the block
// from the previous block's to this block's, lets the bus manager run the buses and sum them,
// and converts the sum to the device's samples.
//
// Invariants:
// - A source's first block plays at constant gains; later blocks ramp linearly from the last
//   block's gains, so a fading stop reaches silence at the end of one block.
// - The kernels work on copies of a source's position; only AdvanceSources moves it.
// - The scratch and bus blocks only grow: a steady stream of equal blocks allocates nothing.
//
// Threads: MixBlock runs on a device's mixing thread and takes the bus manager's lock before
// the context lock; AdvanceSources takes only the context lock. The last and next mix times are
// written by the mixing thread and read by the main thread.

#include <cstdint>

#include "runner/audio/Audio_Device.h"

namespace audio {

// Frames of the current buffer per output frame, in 14-bit fixed point, computed in floats.
[[nodiscard]] uint32_t SourceStep(float p_pitch_factor, float p_pitch, int32_t p_buffer_rate,
                                  int32_t p_device_rate);

// A resampling kernel: writes up to p_frames frames of the buffer's channels, interleaved, to
// r_destination from the source's position; returns the frames produced (fewer when the data
// ends).
using MixKernel = int32_t (*)(float* r_destination, int32_t p_frames, const Buffer& p_buffer,
                              const Source& p_source, uint32_t p_step);
int32_t MixMono8(float*, int32_t, const Buffer&, const Source&, uint32_t);
int32_t MixMono16(float*, int32_t, const Buffer&, const Source&, uint32_t);
int32_t MixMonoFloat(float*, int32_t, const Buffer&, const Source&, uint32_t);
int32_t MixStereo8(float*, int32_t, const Buffer&, const Source&, uint32_t);
int32_t MixStereo16(float*, int32_t, const Buffer&, const Source&, uint32_t);
int32_t MixStereoFloat(float*, int32_t, const Buffer&, const Source&, uint32_t);
// The kernel for a buffer's channel count and bytes per sample, or none.
[[nodiscard]] MixKernel FindKernel(int32_t p_channels, int32_t p_bytes);

// The weight of source channel p_source_channel of a p_source_channels-channel source at
// output position p_position of a p_device_channels-channel device.
[[nodiscard]] float StereoSourceWeight(const ALCdevice_struct& p_device, int32_t p_source_channels,
                                       int32_t p_device_channels, int32_t p_source_channel,
                                       int32_t p_position);

// Adds the source block to the bus block: every source channel onto every output position by
// its weight, the gain gliding from p_previous to p_target over p_ramp frames.
void MixChannels(const ALCdevice_struct& p_device, int32_t p_source_channels, const float* p_source,
                 int32_t p_device_channels, float* r_destination, const float* p_previous,
                 const float* p_target, int32_t p_ramp, int32_t p_frames);

// Mixes one block of p_frames frames into r_output in the device's format. Without a current
// context or bus manager the output is left as it was.
void MixBlock(ALCdevice_struct& p_device, void* r_output, int32_t p_frames);

// After a device change, waits until the new device's first block is due on the old timeline
// and moves the sources past the frames that went by. Only once per device.
void CatchUpAfterDeviceChange(ALCdevice_struct& p_device, int32_t p_frames);
// Frames beyond p_frames that have passed since the next mix was due, waiting while fewer.
[[nodiscard]] int32_t WaitForDeviceTime(ALCdevice_struct& p_device, int32_t p_frames);

}  // namespace audio
