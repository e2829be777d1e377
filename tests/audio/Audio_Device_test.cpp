/*
 * Checks, without sound hardware, how a sample format becomes a speaker layout with pan gains, and
 * how a silent device mixes on its clock, answers queries and is replaced. The layout tests set a
 * format on a bare device and let InitSpeakerLayout derive channel count, output order and pan
 * table. The device tests take device and context from the shared fixture and advance its clock by
 * hand, so the number of blocks due is plain arithmetic. The replacement test also changes
 * process-wide flags, which it has to put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/audio/Audio.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

constexpr float kCos45 = 0.70710677f;
// These are speaker numbers, used both as columns of a pan row and as the values in speaker_order.
constexpr int FL = 0, FR = 1, FC = 2, LF = 3, BL = 4, BR = 5, BC = 6, SL = 7, SR = 8;

// The device is never opened; the format alone decides the layout.
std::unique_ptr<ALCdevice_null> DeviceOfFormat(SampleFormat p_format) {
  auto device = std::make_unique<ALCdevice_null>();
  device->format = static_cast<uint32_t>(p_format);
  InitSpeakerLayout(*device);
  return device;
}

// speaker_order maps an output channel to a speaker, so it has to follow the order in which
// samples are sent. In 6.1, for example, output channel 4 is the back centre, where 5.1 has the
// back left.
TEST(SpeakerLayout, ChannelCountAndOutputOrderPerFormatGroup) {
  struct Case {
    SampleFormat format;
    std::vector<int> order;
  };
  const Case cases[] = {
      {SampleFormat::Mono16, {FC}},
      {SampleFormat::StereoFloat, {FL, FR}},
      {SampleFormat::Quad16, {FL, FR, BL, BR}},
      {SampleFormat::Surround51_32, {FL, FR, FC, LF, BL, BR}},
      {SampleFormat::Surround61_8, {FL, FR, FC, LF, BC, SL, SR}},
      {SampleFormat::Surround71_16, {FL, FR, FC, LF, BL, BR, SL, SR}},
  };
  for (const Case& c : cases) {
    auto device = DeviceOfFormat(c.format);
    // A wrong count stops the test here, before the order is compared beyond the channels in use.
    ASSERT_EQ(device->channel_count, int32_t(c.order.size())) << std::hex << uint32_t(c.format);
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(device->speaker_order[i], c.order[i]);
  }
}

// A row holds one gain per speaker for one direction. Between two neighbouring speakers the gains
// are cosine and sine of the share of the way, scaled to a quarter turn. In stereo 45° is 3/4 of
// the way, so the angle is 3/4 of 90°, or 3π/8, giving about 0.38 left and 0.92 right.
TEST(SpeakerLayout, PanRowsAgainstHandComputedGains) {
  auto stereo = DeviceOfFormat(SampleFormat::Stereo16);
  EXPECT_NEAR(stereo->pan_table[0][FL], kCos45, 1e-6);  // straight ahead
  EXPECT_NEAR(stereo->pan_table[0][FR], kCos45, 1e-6);
  EXPECT_NEAR(stereo->pan_table[128][FR], 1.0f, 1e-6);  // +90°
  EXPECT_NEAR(stereo->pan_table[128][FL], 0.0f, 1e-6);
  EXPECT_NEAR(stereo->pan_table[384][FL], 1.0f, 1e-6);  // -90°
  // 64 is atan(64/64) = 45°: three quarters of the way from -90° to 90°.
  EXPECT_NEAR(stereo->pan_table[64][FL], std::cos(3.14159265f * 3 / 8), 1e-5);
  EXPECT_NEAR(stereo->pan_table[64][FR], std::sin(3.14159265f * 3 / 8), 1e-5);

  auto quad = DeviceOfFormat(SampleFormat::Quad8);
  EXPECT_NEAR(quad->pan_table[256][BL], kCos45, 1e-5);  // -180°: between back-right and back-left
  EXPECT_NEAR(quad->pan_table[256][BR], kCos45, 1e-5);
  EXPECT_NEAR(quad->pan_table[0][FL], kCos45, 1e-5);

  // 5.1 at step 64 (45°): between front-right (30°) and back-right (110°), 15/80 of the way.
  auto surround = DeviceOfFormat(SampleFormat::Surround51_16);
  // The share is (45 - 30) / (110 - 30) = 15/80 of a quarter turn, about 16.9°: roughly 0.96 for
  // the front and 0.29 for the back speaker.
  const float alpha = 1.5707964f * 15.0f / 80.0f;
  EXPECT_NEAR(surround->pan_table[64][FR], std::cos(alpha), 1e-4);
  EXPECT_NEAR(surround->pan_table[64][BR], std::sin(alpha), 1e-4);
  // With a centre speaker, straight ahead needs no pair and goes to it alone.
  EXPECT_NEAR(surround->pan_table[0][FC], 1.0f, 1e-6);

  for (SampleFormat format : {SampleFormat::Mono8, SampleFormat::Surround51_8, SampleFormat::Surround61_8,
                              SampleFormat::Surround71_8}) {
    auto device = DeviceOfFormat(format);
    for (int p = 0; p < kPanSteps; ++p) {
      const auto& row = device->pan_table[size_t(p)];
      ASSERT_EQ(row[LF], 0.0f) << "the low-frequency speaker never pans";
      float power = 0;
      // The squares of the gains sum to 1 in each direction, so a sound keeps its loudness as it
      // moves around the listener.
      for (float g : row) power += g * g;
      ASSERT_NEAR(power, 1.0f, 1e-5) << "constant power at step " << p;
      if (format == SampleFormat::Mono8) {
        ASSERT_EQ(row[FC], 1.0f);
      }
    }
  }
}

// Shapes without a format, such as four channels of doubles or three channels, give an empty
// result, and a code that is not known reports 0 channels.
TEST(DeviceFormats, ShapesAndLayouts) {
  EXPECT_EQ(FormatFromChannelsAndBytes(1, 1), SampleFormat::Mono8);
  EXPECT_EQ(FormatFromChannelsAndBytes(2, 8), SampleFormat::StereoDouble);
  EXPECT_EQ(FormatFromChannelsAndBytes(8, 4), SampleFormat::Surround71_32);
  EXPECT_FALSE(FormatFromChannelsAndBytes(4, 8));
  EXPECT_FALSE(FormatFromChannelsAndBytes(3, 2));
  EXPECT_EQ(FormatChannels(0x10005), 4);
  EXPECT_EQ(FormatBytesPerSample(0x10012), 8);
  EXPECT_EQ(FormatChannels(0x1107), 0);
  EXPECT_TRUE(IsLoadableFormat(0x10013));
  EXPECT_FALSE(IsLoadableFormat(0x1204));
}

using SilentDevice = SilentDeviceTest;

TEST_F(SilentDevice, MixesWholeBlocksOnItsClockAndCatchesUpAfterAStall) {
  EXPECT_EQ(m_device->update_size, 1600);
  // 1600 frames at 48000 Hz last 33.3333 ms; the step is cut to whole microseconds, 33333000 ns.
  EXPECT_EQ(m_device->BlockStepNanoseconds(), 33333000);
  s_now += 33333000 / 2;
  EXPECT_EQ(m_device->MixDue(s_now), 0) << "half a block is not due";
  // Both halves together exceed one step by 1000 ns, so exactly one block is due.
  s_now += 33333000 / 2 + 1000;
  EXPECT_EQ(m_device->MixDue(s_now), 1);
  // A stall of a whole second: the blocks come one after another, 30 to the second.
  s_now += 1000000000;
  // 30 steps take 999990000 ns, which fits in the second; the small remainder is carried on and is
  // too short for another block.
  EXPECT_EQ(m_device->MixDue(s_now), 30);
  EXPECT_EQ(m_device->MixDue(s_now), 0);
}

TEST_F(SilentDevice, QueriesAndNames) {
  EXPECT_EQ(vvalcGetString(nullptr, kQueryDeviceName), nullptr);
  EXPECT_STREQ(vvalcGetString(m_device.get(), kQueryDeviceName), "VVOpenAL Device");
  // A value no query here returns, so an untouched variable can be told from a stored 0.
  int32_t value = 77;
  vvalcGetIntegerv(m_device.get(), kQueryCaptureSamples, 0, &value);
  EXPECT_EQ(value, 77) << "a count of 0 stores nothing";
  vvalcGetIntegerv(m_device.get(), kQueryCaptureSamples, 1, &value);
  EXPECT_EQ(value, 0);
  vvalcGetIntegerv(m_device.get(), 0x999, 1, &value);
  EXPECT_EQ(vvalGetError(), DeviceError::None) << "unsupported queries set no error";
  EXPECT_EQ(vvalcGetContextsDevice(m_context.get()), m_device.get());
  EXPECT_EQ(GetCurrentContext(), m_context.get());
  SetContextListenerMask(6);
  EXPECT_EQ(m_context->listener_mask, 6u);
}

TEST_F(SilentDevice, DefaultEndpointChangeReplacesTheDeviceOnceAndKeepsSources) {
  const uint32_t source = NewSource();
  // The device is replaced through the owning pointer, so ownership leaves the fixture and the
  // context is pointed at the device again by hand.
  std::unique_ptr<ALCdevice_struct> owned = std::move(m_device);
  vvalcSetContextsDevice(m_context.get(), owned.get());
  DeviceChangePending().store(true);
  // The request is one flag, not a count, so both notifications lead to a single replacement and
  // the second service call finds nothing to do.
  DeviceChangePending().store(true);  // several notifications before the tick
  // Marks the next device as not the first, which is what gives it catch_up.
  FirstDeviceFlag().store(false);
  ALCdevice_struct* before = owned.get();
  EXPECT_TRUE(ServiceDeviceChange(owned));
  EXPECT_FALSE(ServiceDeviceChange(owned));
  EXPECT_NE(owned.get(), before);
  EXPECT_EQ(m_context->device, owned.get());
  EXPECT_TRUE(owned->catch_up) << "made after a change";
  EXPECT_EQ(State(source), SourceState::Initial);
  // The flag is shared by the whole process and is put back for later tests. The context is
  // detached before the close, so it does not keep a pointer to a device that is gone.
  FirstDeviceFlag().store(true);
  vvalcSetContextsDevice(m_context.get(), nullptr);
  EXPECT_TRUE(vvalcCloseDevice(std::move(owned)));
}

}  // namespace
}  // namespace audio
