#include <gtest/gtest.h>

#include <cmath>

#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

TEST(PanIndex, DirectionsMapToTheirSteps) {
  struct Case {
    float forward, right;
    int32_t step;
  };
  const Case cases[] = {
      {1, 0, 0},    {0, 1, 128},   {-1, 0, 256}, {0, -1, 384}, {1, 1, 64},
      {-1, 1, 192}, {-1, -1, 320}, {1, -1, 448}, {0, 0, 0},    {3, 1, 32},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DirectionToPanIndex(c.forward, c.right), c.step) << c.forward << "," << c.right;
  EXPECT_EQ(DirectionToPanIndex(INFINITY, NAN), 0) << "stays defined for broken input";

  float zero[3] = {0, 0, 0};
  NormaliseVector3(zero);
  EXPECT_EQ(zero[0], 0.0f);
  float v[3] = {3, 0, 4};
  NormaliseVector3(v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(DistanceModels, AttenuationAgainstHandComputedValues) {
  struct Case {
    DistanceModel model;
    float distance;
    float expected;
  };
  // Reference 2, maximum 10, rolloff 0.5.
  const Case cases[] = {
      {DistanceModel::None, 50, 1},
      {DistanceModel::Inverse, 6, 2.0f / (2 + 0.5f * 4)},
      {DistanceModel::Inverse, 20, 2.0f / (2 + 0.5f * 18)},  // unclamped
      {DistanceModel::InverseClamped, 20, 2.0f / (2 + 0.5f * 8)},
      {DistanceModel::InverseClamped, 1, 1},
      {DistanceModel::Linear, 6, 1 - 0.5f * 4 / 8},
      {DistanceModel::Linear, 1, 1 - 0.5f * -1 / 8},  // below the reference: louder
      {DistanceModel::LinearClamped, 1, 1},
      {DistanceModel::LinearClamped, 30, 1 - 0.5f * 8 / 8},
      {DistanceModel::Exponent, 8, std::pow(4.0f, -0.5f)},
      {DistanceModel::ExponentClamped, 40, std::pow(5.0f, -0.5f)},
      {DistanceModel::InverseFadeOut, 6, std::pow(4.0f / 8, 0.6f) * 2 / (2 + 0.5f * 4)},
      {DistanceModel::InverseFadeOut, 10, 0},
      {DistanceModel::ExponentFadeOut, 6, std::pow(4.0f / 8, 0.6f) * std::pow(3.0f, -0.5f)},
      {DistanceModel::ExponentFadeOut, 12, 0},
  };
  Source source;
  source.reference_distance = 2;
  source.max_distance = 10;
  source.rolloff = 0.5f;
  for (const Case& c : cases) {
    source.distance_model = static_cast<uint32_t>(c.model);
    EXPECT_NEAR(DistanceAttenuation(source, c.distance), c.expected, 1e-5)
        << std::hex << uint32_t(c.model) << std::dec << " at " << c.distance;
  }
  // Inverse clamped with reference 1, maximum 10 at distance 20.
  Source plain;
  plain.max_distance = 10;
  plain.rolloff = 2;
  EXPECT_NEAR(DistanceAttenuation(plain, 20), 1.0f / (1 + 2 * 9), 1e-6);
  plain.reference_distance = 11;  // reference beyond the maximum: no attenuation
  EXPECT_EQ(DistanceAttenuation(plain, 20), 1.0f);
}

class SpatialGains : public SilentDeviceTest {
 protected:
  SourceGains Gains(const Source& p_source, const ALCdevice_struct& p_device, float p_gain = 1) {
    SourceGains out;
    ComputeSourceGains(p_source, *m_context, p_device, p_gain, out, true);
    return out;
  }
};

TEST_F(SpatialGains, StereoPansByDirectionAndDistance) {
  Source source;
  source.relative = true;
  source.position[0] = 1;  // right, at the reference distance
  SourceGains out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[0], 0.0f, 1e-6);
  EXPECT_NEAR(out.channel[1], 1.0f, 1e-6);
  EXPECT_EQ(out.channel[2], 0.0f) << "beyond the channel count";

  source.position[0] = 0;
  source.position[2] = -4;  // straight ahead, four times the reference: a = 1/4
  out = Gains(source, *m_device, 0.8f);
  EXPECT_NEAR(out.channel[0], 0.8f / 4 * 0.70710677f, 1e-6);
  EXPECT_NEAR(out.channel[1], out.channel[0], 1e-7);

  // Half way to the reference distance on the left: W = 0.5, spread (1 - W)/sqrt(2).
  source.position[0] = -0.5f;
  source.position[2] = 0;
  out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[0], 0.5f * 1 + 0.5f / std::sqrt(2.0f), 1e-6);
  EXPECT_NEAR(out.channel[1], 0.5f / std::sqrt(2.0f), 1e-6);

  // The minimum gain floors the attenuated gain; the listener gain scales it afterwards.
  source.position[0] = -100;
  source.min_gain = 0.5f;
  m_context->listener_gain = 0.5f;
  out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[0], 0.25f, 1e-6);
}

TEST_F(SpatialGains, ASourceAtTheListenerSpreadsEvenlyButTheLowFrequencyGetsTheGain) {
  ALCdevice_null surround;
  surround.format = static_cast<uint32_t>(SampleFormat::Surround51_16);
  InitSpeakerLayout(surround);
  Source source;  // at the listener: d = 0
  source.max_gain = 1;
  const SourceGains out = Gains(source, surround, 0.6f);
  for (int i = 0; i < 6; ++i) {
    const float expected = i == 3 ? 0.6f : 0.6f / std::sqrt(6.0f);
    EXPECT_NEAR(out.channel[i], expected, 1e-6) << "channel " << i;
  }
  EXPECT_FLOAT_EQ(out.doppler_pitch, 1.0f);

  Source off_center;
  off_center.relative = true;
  off_center.position[0] = -3;
  const SourceGains panned = Gains(off_center, surround);
  EXPECT_NEAR(panned.channel[3], 1.0f / 3, 1e-6) << "low frequency always gets D";
}

TEST_F(SpatialGains, ListenerOrientationConesDopplerAndNonSpatialSources) {
  // A listener facing +x with +y up has +z on its right.
  const float orientation[6] = {1, 0, 0, 0, 1, 0};
  vvalListenerfv(SourceParam::Orientation, orientation);
  vvalListener3f(SourceParam::Position, 10, 0, 0);
  Source source;
  source.position[0] = 10;
  source.position[2] = 1;
  SourceGains out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[1], 1.0f, 1e-6);
  EXPECT_NEAR(out.channel[0], 0.0f, 1e-6);

  // Facing away from the listener with a 90° cone: outside the outer angle.
  source.direction[2] = 1;
  source.cone_inner_angle = 45;
  source.cone_outer_angle = 90;
  source.cone_outer_gain = 0.25f;
  out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[1], 0.25f, 1e-6);
  source.cone_outer_angle = 270;  // 180° lies between the angles: interpolated
  out = Gains(source, *m_device);
  EXPECT_NEAR(out.channel[1], 1 + (180.0f - 45) / (270 - 45) * (0.25f - 1), 1e-5);
  source.cone_inner_angle = source.cone_outer_angle = 180;
  out = Gains(source, *m_device);
  EXPECT_TRUE(std::isfinite(out.channel[1])) << "equal cone angles stay finite";

  // Moving towards the listener at 10 units a second raises the pitch: SS / (SS - 10).
  Source moving;
  moving.relative = true;
  moving.position[2] = -5;
  moving.velocity[2] = 10;
  out = Gains(moving, *m_device);
  EXPECT_NEAR(out.doppler_pitch, 343.3f / (343.3f - 10), 1e-5);
  moving.velocity[2] = 1e6f;  // faster than sound: clamped, still finite and positive
  out = Gains(moving, *m_device);
  EXPECT_TRUE(std::isfinite(out.doppler_pitch) && out.doppler_pitch > 0);
  moving.doppler_factor = 0;
  EXPECT_EQ(Gains(moving, *m_device).doppler_pitch, 1.0f);

  // A non-spatial source: distance still attenuates, but every channel gets the same gain and
  // its speed does not shift the pitch.
  Source flat;
  flat.non_spatial = true;
  flat.position[0] = 50;  // 40 from the listener
  flat.velocity[0] = 100;
  out = Gains(flat, *m_device, 0.5f);
  EXPECT_FLOAT_EQ(out.channel[0], 0.5f / 40);
  EXPECT_EQ(out.channel[1], out.channel[0]);
  EXPECT_EQ(out.doppler_pitch, 1.0f);
}

}  // namespace
}  // namespace audio
