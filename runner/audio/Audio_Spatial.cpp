/*
 * Turns one source's 3D parameters and the context's listener into a gain for each output channel
 * and a Doppler pitch factor. ComputeSourceGains drives the rest: it moves the source into the
 * listener's space, scales the gain by distance and cone angle, works out the Doppler factor and
 * then weights each channel with one row of the device's pan table. That table must already be
 * filled for the device's format. Nothing is kept between calls; the result goes to the caller's
 * SourceGains alone.
 */
#include "runner/audio/Audio_Spatial.h"

#include <algorithm>
#include <cmath>

#include "runner/audio/Audio_Device.h"

namespace audio {

namespace {

// x, y and z stay adjacent and in this order, because Normalised hands &x to a function that walks
// three floats.
struct Vec3 {
  float x = 0, y = 0, z = 0;
};

Vec3 Load(const float* p_values) {
  return {p_values[0], p_values[1], p_values[2]};
}
float Dot(Vec3 p_a, Vec3 p_b) {
  return p_a.x * p_b.x + p_a.y * p_b.y + p_a.z * p_b.z;
}
Vec3 Cross(Vec3 p_a, Vec3 p_b) {
  return {p_a.y * p_b.z - p_a.z * p_b.y, p_a.z * p_b.x - p_a.x * p_b.z, p_a.x * p_b.y - p_a.y * p_b.x};
}
Vec3 Sub(Vec3 p_a, Vec3 p_b) {
  return {p_a.x - p_b.x, p_a.y - p_b.y, p_a.z - p_b.z};
}
Vec3 Normalised(Vec3 p_v) {
  NormaliseVector3(&p_v.x);
  return p_v;
}

// The listener's axes: a vector given in world space becomes (right, up, backward).
struct ListenerSpace {
  Vec3 right, up, at;
  [[nodiscard]] Vec3 Of(Vec3 p_v) const { return {Dot(p_v, right), Dot(p_v, up), -Dot(p_v, at)}; }
};

struct Spatial {
  Vec3 position, direction, source_velocity, listener_velocity;
};

Spatial ToListenerSpace(const Source& p_source, const DeviceContext& p_context) {
  Spatial out{Load(p_source.position), Load(p_source.direction), Load(p_source.velocity), {}};
  // A relative source is already given in the listener's space, so its vectors pass through
  // unrotated and the listener's velocity stays zero.
  if (p_source.relative) return out;
  ListenerSpace space;
  space.at = Normalised(Load(p_context.listener_at));
  space.up = Normalised(Load(p_context.listener_up));
  // With at (0, 0, -1) and up (0, 1, 0) this gives (1, 0, 0), so ahead is negative z in the
  // resulting space.
  space.right = Normalised(Cross(space.at, space.up));
  out.position = space.Of(Sub(out.position, Load(p_context.listener_position)));
  out.direction = space.Of(out.direction);
  out.source_velocity = space.Of(out.source_velocity);
  out.listener_velocity = space.Of(Load(p_context.listener_velocity));
  return out;
}

// (max - r)/(max - ref) raised to r/max: the fade that reaches 0 at the maximum distance.
double FadeOut(double p_r, double p_ref, double p_max) {
  // Callers pass ref < max and r between them. With ref 1, max 5 and r 3 this is (2/4)^(3/5),
  // about 0.66; at r = ref it is 1.
  return std::pow((p_max - p_r) / (p_max - p_ref), p_r / p_max);
}

// With ref 1 and rolloff 1, a distance of 4 gives 1/4. Closer than ref the result may exceed 1,
// until the divisor reaches 0 and the answer falls back to 1.
double Inverse(double p_d, double p_ref, double p_rolloff) {
  const double divisor = p_ref + p_rolloff * (p_d - p_ref);
  return p_ref <= 0 || divisor <= 0 ? 1.0 : p_ref / divisor;
}

// With ref 1, max 5 and rolloff 1, a distance of 3 gives 1 - 2/4 = 0.5. A rolloff above 1 can make
// this negative; ComputeSourceGains then raises the gain to min_gain.
double Linear(double p_d, double p_ref, double p_max, double p_rolloff) {
  return p_max == p_ref ? 1.0 : 1.0 - p_rolloff * (std::min(p_max, p_d) - p_ref) / (p_max - p_ref);
}

double Exponent(double p_d, double p_ref, double p_rolloff) {
  return p_d <= 0 || p_ref <= 0 ? 1.0 : std::pow(p_d / p_ref, -p_rolloff);
}

// The cone factor for the angle theta (degrees) between the source's direction and the listener.
float ConeFactor(const Source& p_source, float p_theta) {
  const float inner = p_source.cone_inner_angle;
  const float outer = p_source.cone_outer_angle;
  if (p_theta > outer) return p_source.cone_outer_gain;
  if (p_theta < inner) return 1.0f;
  if (outer <= inner) return 1.0f;  // theta equals both angles: no interpolation range
  // With inner 60, outer 120 and outer gain 0.2, theta 90 is halfway and gives 1 + 0.5 * -0.8 =
  // 0.6. Theta is at most 180, so the default angles of 360 return 1 above.
  return 1.0f + (p_theta - inner) / (outer - inner) * (p_source.cone_outer_gain - 1.0f);
}

// Clamps a velocity component so that the Doppler divisor never reaches 0.
float ClampVelocity(float p_v, float p_limit) {
  // The limit is sound / factor, where sound - factor * v would be 0. With factor 1 and limit 343,
  // a velocity of 400 becomes 342 and leaves a divisor of 1.
  if (p_v >= p_limit) return p_limit - 1.0f;
  if (p_v <= -p_limit) return 1.0f - p_limit;
  return p_v;
}

}  // namespace

void NormaliseVector3(float* r_vector) {
  const float length =
      std::sqrt(r_vector[0] * r_vector[0] + r_vector[1] * r_vector[1] + r_vector[2] * r_vector[2]);
  // The negated test also catches NaN, so such a vector is left as it is, like a zero one.
  if (!(length > 0.0f)) return;
  for (int i = 0; i < 3; ++i) r_vector[i] /= length;
}

int32_t DirectionToPanIndex(float p_forward, float p_right) {
  const float q = std::fabs(p_forward) + std::fabs(p_right);
  float ratio = q > 0.0f ? std::fabs(p_right) / q : 0.0f;
  if (!(ratio >= 0.0f && ratio <= 1.0f)) ratio = 0.0f;  // infinite components
  // Forward 1 and right -1 give ratio 0.5 and k = 64, mirrored to 512 - 64 = 448, halfway between
  // left and ahead.
  int32_t k = static_cast<int32_t>(128.0f * ratio + 0.5f);
  if (p_forward < 0.0f) k = 256 - k;
  if (p_right < 0.0f) k = 512 - k;
  // A direction a hair left of ahead rounds to k = 0 and is mirrored to 512, which has to wrap to
  // step 0.
  return k % kPanSteps;
}

float DistanceAttenuation(const Source& p_source, float p_distance) {
  const double d = p_distance;
  const double ref = p_source.reference_distance;
  const double max = p_source.max_distance;
  const double rolloff = p_source.rolloff;
  // The clamped and fade-out models use r, held between the reference and maximum distance; the
  // others see the raw distance.
  const double r = std::min(max, std::max(ref, d));
  switch (static_cast<DistanceModel>(p_source.distance_model)) {
    case DistanceModel::Inverse:
      return float(Inverse(d, ref, rolloff));
    case DistanceModel::InverseClamped:
      return ref > max ? 1.0f : float(Inverse(r, ref, rolloff));
    case DistanceModel::Linear:
      return float(Linear(d, ref, max, rolloff));
    case DistanceModel::LinearClamped:
      return ref > max ? 1.0f : float(Linear(r, ref, max, rolloff));
    case DistanceModel::Exponent:
      return float(Exponent(d, ref, rolloff));
    case DistanceModel::ExponentClamped:
      return ref > max ? 1.0f : float(Exponent(r, ref, rolloff));
    case DistanceModel::InverseFadeOut: {
      const double divisor = ref + rolloff * (r - ref);
      if (ref >= max || ref <= 0 || divisor <= 0) return 1.0f;
      return float(FadeOut(r, ref, max) * ref / divisor);
    }
    case DistanceModel::ExponentFadeOut:
      if (ref >= max || ref <= 0) return 1.0f;
      return float(FadeOut(r, ref, max) * std::pow(r / ref, -rolloff));
    case DistanceModel::None:
      return 1.0f;
  }
  return 1.0f;  // any other stored value: no attenuation
}

void ComputeSourceGains(const Source& p_source, const DeviceContext& p_context,
                        const ALCdevice_struct& p_device, float p_gain, SourceGains& r_out, bool p_panning) {
  const Spatial spatial = ToListenerSpace(p_source, p_context);
  const float distance = std::sqrt(Dot(spatial.position, spatial.position));
  const float g = DistanceAttenuation(p_source, distance) * p_gain;

  const Vec3 to_listener = Normalised({-spatial.position.x, -spatial.position.y, -spatial.position.z});
  const Vec3 direction = Normalised(spatial.direction);
  // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
  const float cosine = std::clamp(Dot(to_listener, direction), -1.0f, 1.0f);
  const float theta = std::acos(cosine) * (180.0f / 3.1415927f);
  // The floor min_gain applies before the listener's gain, so a listener gain of 0 still silences
  // the source.
  const float gain = std::max(p_source.min_gain, g * ConeFactor(p_source, theta)) * p_context.listener_gain;

  const int32_t channels = std::clamp(p_device.channel_count, 0, kSpeakerSlotCount);
  std::fill(std::begin(r_out.channel), std::end(r_out.channel), 0.0f);
  // Distance and cone are already in the gain here; such a source skips only Doppler and panning.
  if (p_source.non_spatial) {
    r_out.doppler_pitch = 1.0f;
    std::fill_n(r_out.channel, channels, gain);
    return;
  }

  const float factor = p_source.doppler_factor * p_context.doppler_factor;
  r_out.doppler_pitch = 1.0f;
  // A factor of 0 turns Doppler off and would otherwise divide by zero in the limit.
  if (factor != 0.0f) {
    const float sound = p_context.speed_of_sound * p_context.doppler_velocity;
    const float limit = sound / factor;
    const float vs = ClampVelocity(Dot(to_listener, spatial.source_velocity), limit);
    const float vl = ClampVelocity(Dot(to_listener, spatial.listener_velocity), limit);
    // Positive velocities point from source to listener. With sound 343 and factor 1, a source
    // approaching at 34.3 gives 343 / 308.7, about 1.11.
    r_out.doppler_pitch = (sound - factor * vl) / (sound - factor * vs);
  }

  // Inside the reference distance the direction pulls towards the centre.
  const float m = std::max(p_source.reference_distance, distance);
  float x = spatial.position.x;
  float z = spatial.position.z;
  if (m > 0.0f) {
    x /= m;
    z /= m;
  }
  const auto& row = p_device.pan_table[size_t(DirectionToPanIndex(-z, x))];
  // Only the horizontal part pans. A source straight overhead has weight 0 and spreads evenly, at
  // 0.707 per channel in stereo; one at x 0.5 with reference distance 1 gives 0.854 right and
  // 0.354 left.
  const float weight = std::sqrt(x * x + z * z);
  const float spread = channels > 0 ? (1.0f - weight) / std::sqrt(float(channels)) : 0.0f;
  for (int32_t i = 0; i < channels; ++i) {
    // Pan rows are indexed by speaker slot, not by output channel, so the channel is translated
    // first.
    const int32_t slot = p_device.speaker_order[size_t(i)];
    const bool pans = slot != static_cast<int32_t>(SpeakerSlot::LowFrequency) && p_panning;
    r_out.channel[i] = pans ? (weight * row[size_t(slot)] + spread) * gain : gain;
  }
}

}  // namespace audio
