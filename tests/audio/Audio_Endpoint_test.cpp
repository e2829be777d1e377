/*
 * Tests the output device that is driven by a platform endpoint, using a fake endpoint so that
 * neither sound hardware nor timing plays a part. The fake is the one backend installed; opening a
 * device creates it, and it keeps the render callback it is given and logs its calls. RenderBlock
 * pulls mixed bytes through that callback, which also moves the sources and their events on.
 * Further tests lose the output, refuse to open it, and open the real SDL endpoint on its dummy
 * driver.
 */
#include "runner/platform/Audio_Endpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

// An endpoint whose blocks the test asks for by hand.
struct FakeEndpoint final : platform::AudioEndpoint {
  // These are static because the device code creates the endpoint itself: a test has no object to
  // configure before the device opens.
  static inline bool s_refuse = false;
  static inline bool s_lost = false;
  // Points at the endpoint of the open device, which owns it; the pointer is not valid after that
  // device is closed.
  static inline FakeEndpoint* s_last = nullptr;
  static inline std::vector<std::string> s_calls;

  FakeEndpoint() { s_last = this; }
  ~FakeEndpoint() override { s_last = nullptr; }
  bool Open(const platform::AudioEndpointFormat& p_asked, platform::AudioRenderCallback p_callback,
            void* p_user, platform::AudioEndpointFormat* out_obtained) override {
    // Logged before the refusal, so a failed attempt shows in the calls too.
    s_calls.push_back("open");
    if (s_refuse) return false;
    callback = p_callback;
    user = p_user;
    *out_obtained = p_asked;
    out_obtained->sample_rate = 44100;  // the system's own rate
    return true;
  }
  void Start() override { s_calls.push_back("start"); }
  void Stop() override { s_calls.push_back("stop"); }
  void Close() override { s_calls.push_back("close"); }
  bool IsLost() override { return s_lost; }
  // Locking has nothing to do here, since blocks are rendered on the test's own thread.
  void Lock() override {}
  void Unlock() override {}

  // One block of p_frames stereo 16-bit frames, filled with a marker first.
  std::vector<uint8_t> RenderBlock(int32_t p_frames) {
    // Two channels of two bytes make 4 bytes a frame, so 600 frames give 2400 bytes. Bytes the
    // callback leaves unwritten keep the marker 0x55 and fail the comparison. Open must have
    // succeeded first, as the callback is null until then.
    std::vector<uint8_t> out(size_t(p_frames) * 4, 0x55);
    callback(user, out.data(), int32_t(out.size()));
    return out;
  }

  platform::AudioRenderCallback callback = nullptr;
  void* user = nullptr;
};

std::unique_ptr<ALCdevice_struct> CreateFakeDevice() {
  return std::make_unique<ALCdevice_endpoint>(std::make_unique<FakeEndpoint>());
}
constexpr OutputBackend kFakeBackends[] = {{"fake", CreateFakeDevice}};

class EndpointDevice : public ::testing::Test {
 protected:
  // The fake's static state outlives a test, so each one starts by resetting it before the backend
  // can be used.
  void SetUp() override {
    FakeEndpoint::s_refuse = false;
    FakeEndpoint::s_lost = false;
    FakeEndpoint::s_calls.clear();
    SetOutputBackends(kFakeBackends);
    AudioBusManager::Create();
  }
  void TearDown() override {
    vvalcMakeContextCurrent(nullptr);
    AudioBusManager::Destroy();
  }
};

TEST_F(EndpointDevice, TheEndpointsBlocksAdvanceSourcesToTheirEnd) {
  std::unique_ptr<ALCdevice_struct> device = vvalcOpenDevice("null");
  // The cast proves that the fake backend was tried even under the name "null".
  ASSERT_NE(dynamic_cast<ALCdevice_endpoint*>(device.get()), nullptr);
  EXPECT_EQ(device->sample_rate, 44100) << "mixes at the rate the endpoint obtained";
  EXPECT_EQ(device->format, uint32_t(SampleFormat::Stereo16));
  EXPECT_EQ(FakeEndpoint::s_calls, (std::vector<std::string>{"open", "start"}));
  FakeEndpoint& endpoint = *FakeEndpoint::s_last;

  std::unique_ptr<DeviceContext> context = vvalcCreateContext(device.get());
  vvalcMakeContextCurrent(context.get());
  // The buffer has the device's rate of 44100, so no resampling alters the samples, and 1000 mono
  // frames of 2 bytes make the 2000 bytes passed below.
  std::vector<int16_t> samples(1000, 16384);
  uint32_t buffer = 0, source = 0;
  vvalGenBuffers(1, &buffer);
  vvalBufferData(buffer, uint32_t(SampleFormat::Mono16), samples.data(), 2000, 44100);
  vvalGenSources(1, &source);
  vvalSourceQueueBuffers(source, 1, &buffer);
  // The event is registered before the source plays, so that its end finds an event to complete.
  Library().events->Register(source, 400001, 2);
  // Without placement in space both channels get the sample as it is, which allows an exact
  // comparison with 16384.
  vvalSourcei(source, SourceParam::NonSpatial, 1);
  vvalSourcePlay(source);

  const std::vector<uint8_t> block = endpoint.RenderBlock(600);
  ASSERT_EQ(block.size(), 2400u);
  std::vector<int16_t> mixed(1200);
  std::memcpy(mixed.data(), block.data(), block.size());
  EXPECT_EQ(mixed, std::vector<int16_t>(1200, 16384)) << "the source's samples on both channels";
  int32_t offset = 0;
  vvalGetSourcei(source, SourceParam::SampleOffset, &offset);
  EXPECT_EQ(offset, 600);
  (void)endpoint.RenderBlock(600);
  Library().events->CollectDue();
  ASSERT_EQ(Library().events->GetOutput().size(), 1u) << "1000 frames played out within 1200";

  EXPECT_TRUE(vvalcCloseDevice(std::move(device)));
  EXPECT_EQ(FakeEndpoint::s_calls, (std::vector<std::string>{"open", "start", "stop", "close"}));
  // The context is destroyed when this test's body ends, before TearDown runs, so it must stop
  // being current here.
  vvalcMakeContextCurrent(nullptr);
}

TEST_F(EndpointDevice, ALostOutputIsReopenedOnTheNewDefaultAndCatchesUp) {
  std::unique_ptr<ALCdevice_struct> device = vvalcOpenDevice("null");
  std::unique_ptr<DeviceContext> context = vvalcCreateContext(device.get());
  vvalcMakeContextCurrent(context.get());
  EXPECT_FALSE(ServiceDeviceChange(device)) << "nothing changed";
  ALCdevice_struct* first = device.get();
  // The flag is shared by all fakes, so the replacement would count as lost too; it is cleared
  // before the next service call, which must then find nothing to do.
  FakeEndpoint::s_lost = true;
  EXPECT_TRUE(ServiceDeviceChange(device));
  FakeEndpoint::s_lost = false;
  EXPECT_NE(device.get(), first);
  // The context outlives the change and is moved to the new device, so its sources need not be
  // created again.
  EXPECT_EQ(context->device, device.get());
  EXPECT_TRUE(device->catch_up) << "the new device skips the time the change took";
  EXPECT_EQ(FakeEndpoint::s_calls,
            (std::vector<std::string>{"open", "start", "stop", "close", "open", "start"}));
  EXPECT_FALSE(ServiceDeviceChange(device));
  EXPECT_TRUE(vvalcCloseDevice(std::move(device)));
  vvalcMakeContextCurrent(nullptr);
  // This flag is not tied to the test's device, so it is set to true again for the tests that run
  // later in the process.
  FirstDeviceFlag().store(true);
}

TEST_F(EndpointDevice, ARefusingEndpointFallsBackToTheSilentDevice) {
  FakeEndpoint::s_refuse = true;
  const LoggingFunctions logging{CaptureLog};
  ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
  // Cleared after the logger is installed, so the comparison below covers just the lines written
  // by opening the device.
  CapturedLog().clear();
  std::unique_ptr<ALCdevice_struct> device = vvalcOpenDevice("null");
  ASSERT_NE(dynamic_cast<ALCdevice_null*>(device.get()), nullptr);
  EXPECT_EQ(CapturedLog(),
            "3:Warning: Could not initialize audio output device. Falling back to dummy device.\n"
            "3:Note: No audio will be heard.\n");
  EXPECT_EQ(device->sample_rate, 48000);
  EXPECT_EQ(device->channel_count, 2);
  EXPECT_TRUE(vvalcCloseDevice(std::move(device)));  // joins the silent device's thread
}

// SDL's dummy driver (SDL_AUDIODRIVER=dummy in this folder's environment) opens like a real one.
TEST(SdlEndpoint, OpensStartsAndClosesOnTheDummyDriver) {
  std::unique_ptr<platform::AudioEndpoint> endpoint = platform::MakeSdlAudioEndpoint();
  platform::AudioEndpointFormat obtained;
  // Zero is not a rate Open would report, so the 48000 checked below must have been written by it.
  obtained.sample_rate = 0;
  ASSERT_TRUE(endpoint->Open(
      {},
      [](void*, uint8_t* p_out, int32_t p_bytes) noexcept {
        for (int32_t i = 0; i < p_bytes; ++i) p_out[i] = 0;
      },
      nullptr, &obtained));
  EXPECT_EQ(obtained.sample_rate, 48000);
  EXPECT_EQ(obtained.channels, 2);
  endpoint->Start();
  // Taken and released while the device runs, which shows that the lock does not stay held and
  // block Stop.
  endpoint->Lock();
  endpoint->Unlock();
  endpoint->Stop();
  endpoint->Close();
  endpoint->Close();  // twice is harmless
}

}  // namespace
}  // namespace audio
