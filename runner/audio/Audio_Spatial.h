#pragma once
// Source spatialisation: one source's 3D parameters become one gain per output channel and a
// Doppler pitch factor for one mixed block.
//
// Invariants: no allocation; a zero vector stays zero when normalised; channels at or beyond
// the device's channel count get 0; the low-frequency channel always gets the plain gain.
//
// Threads: the mixing thread, with the context lock held.

#include <cstdint>

#include "runner/audio/Audio_Source.h"

namespace audio {

class ALCdevice_struct;
struct DeviceContext;

// Fills r_out from the source, the context's listener and the device's layout. p_gain is the
// gain to apply (the source's target gain); p_panning switches panning on for the output.
void ComputeSourceGains(const Source& p_source, const DeviceContext& p_context,
                        const ALCdevice_struct& p_device, float p_gain, SourceGains& r_out, bool p_panning);

// The pan-table step (0 to 511) of a direction given by its forward and right components:
// 0 ahead, 128 right, 256 behind, 384 left, piecewise linear in between.
[[nodiscard]] int32_t DirectionToPanIndex(float p_forward, float p_right);

// Scales a vector of three floats to length 1; a zero vector stays zero.
void NormaliseVector3(float* r_vector);

// The distance attenuation of a source at unclamped distance p_distance.
[[nodiscard]] float DistanceAttenuation(const Source& p_source, float p_distance);

}  // namespace audio
