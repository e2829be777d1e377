// The audio subsystem's owner: one at a time, and each test's owner (Owners_Each_Test.cpp) starts
// from the library's defaults whatever the test before it left in the device layer (current
// context, backend tables, mixer carry, last device error), the error text, the handle counter
// and the engine.
#include <gtest/gtest.h>

#include <memory>

#include "runner/audio/Audio_Host.h"
#include "runner/platform/Audio_Endpoint.h"

namespace audio {
namespace {

constexpr double kCarriedFraction = 0.5;

std::unique_ptr<ALCdevice_struct> NoDevice() {
  return nullptr;
}
constexpr OutputBackend kNoOutputs[] = {{"none", NoDevice}};
std::vector<std::string> NoInputs() {
  return {};
}
std::unique_ptr<platform::AudioCaptureEndpoint> NoInput() {
  return nullptr;
}
constexpr CaptureBackend kNoCapture{NoInputs, NoInput};

// The context the first test leaves current; it outlives that test's owner.
std::unique_ptr<DeviceContext>& LeftContext() {
  static std::unique_ptr<DeviceContext> context;
  return context;
}

// Every part of the owner changed from its default. The next test checks them all back.
void LeaveStateBehind() {
  SetOutputBackends(kNoOutputs);
  SetCaptureBackend(&kNoCapture);
  LeftContext() = vvalcCreateContext(nullptr);
  ASSERT_TRUE(vvalcMakeContextCurrent(LeftContext().get()));
  SetDeviceError(nullptr, DeviceError::InvalidValue);
  Library().devices->wait_fraction = kCarriedFraction;
  (void)ReportAudioError(AudioResult::Failed, "left behind");
  (void)NextInstanceHandle();
  AudioOptions options;
  options.no_audio = true;
  AudioSystem::Create(options);
}

void ExpectDefaults() {
  const DeviceLayerState& devices = *Library().devices;
  EXPECT_EQ(devices.output_backends.data(), DefaultOutputBackends().data());
  EXPECT_EQ(devices.capture_backend, nullptr);
  EXPECT_EQ(GetCurrentContext(), nullptr);
  EXPECT_EQ(devices.wait_fraction, 0.0);
  EXPECT_EQ(vvalGetError(), DeviceError::None);
  EXPECT_STREQ(VVAL_GetErrorString(), "");
  EXPECT_EQ(NextInstanceHandle(), kFirstInstanceHandle);
  EXPECT_EQ(AudioSystem::Get(), nullptr);
}

// Declared in this order, so that the second runs after the first in the same program.
TEST(AudioOwnerTest, AChangedStateIsLeftByOneTest) {
  ExpectDefaults();
  LeaveStateBehind();
  EXPECT_EQ(Library().devices->output_backends.data(), kNoOutputs);
  EXPECT_EQ(GetCurrentContext(), LeftContext().get());
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  EXPECT_STREQ(VVAL_GetErrorString(), "left behind");
  ASSERT_NE(AudioSystem::Get(), nullptr);
  EXPECT_TRUE(AudioSystem::Get()->NoAudio());
}

TEST(AudioOwnerTest, TheNextTestsOwnerStartsFromTheDefaults) {
  ExpectDefaults();
  LeftContext().reset();
}

TEST(AudioOwnerDeathTest, ASecondOwnerWhileOneLivesIsRefused) {
  EXPECT_DEATH({ const AudioLibrary second; }, "the audio subsystem's owner exists already");
}

}  // namespace
}  // namespace audio
