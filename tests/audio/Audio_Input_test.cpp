// Audio input over a fake capture backend: handles, the device list's order, and the data.
#include "runner/platform/Audio_Endpoint.h"
#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

// A capture input that delivers what the test pushes, in 16 kHz mono floats.
struct PushInput final : platform::AudioCaptureEndpoint {
  // Succeeds for every name except "broken". The callback, its user pointer and s_last are set
  // even when the open fails, so s_last is the input opened last, not necessarily one that works.
  bool Open(const char* p_name, const platform::AudioEndpointFormat&,
            platform::AudioCaptureCallback p_callback, void* p_user,
            platform::AudioEndpointFormat* out_obtained) override {
    callback = p_callback;
    user = p_user;
    *out_obtained = {16000, 1, 4};
    s_last = this;
    return std::string(p_name) != "broken";
  }
  void Start() override {}
  void Stop() override {}
  void Close() override { callback = nullptr; }
  // Returns a copy of the current names, so a test changes the devices the library sees just by
  // assigning s_names between calls.
  static std::vector<std::string> List() { return s_names; }
  static std::unique_ptr<platform::AudioCaptureEndpoint> Create() { return std::make_unique<PushInput>(); }

  platform::AudioCaptureCallback callback = nullptr;
  void* user = nullptr;
  // Not owned: the endpoint belongs to whoever called Create, so use this only while that input is
  // still started.
  static inline PushInput* s_last = nullptr;
  static inline std::vector<std::string> s_names;
};
// Has static storage, so the pointer given to SetCaptureBackend stays valid after SetUp returns.
constexpr CaptureBackend kPushInputs{PushInput::List, PushInput::Create};

class InputTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    // The names are static and a test may have replaced them, so each test starts from this list
    // again. Tests rely on the positions: 0 is the microphone, 1 the headset, 2 the one that fails
    // to open.
    PushInput::s_names = {"Microphone", "Headset", "broken"};
    SetCaptureBackend(&kPushInputs);
  }
};

TEST_F(InputTest, HandlesAreReusedOldestFirst) {
  int32_t count = 0;
  ASSERT_EQ(VVAL_InputGetCount(&count), AudioResult::Ok);
  EXPECT_EQ(count, 3);
  int32_t mic = -1, headset = -1, again = -1;
  ASSERT_EQ(VVAL_InputStart(0, &mic), AudioResult::Ok);
  ASSERT_EQ(VVAL_InputStart(1, &headset), AudioResult::Ok);
  EXPECT_EQ(mic, 0);
  EXPECT_EQ(headset, 1);
  // Refused by device, not by handle: device 0 is still held by mic. Once mic is stopped the same
  // call succeeds and gets the freed handle 0 back.
  EXPECT_EQ(VVAL_InputStart(0, &again), AudioResult::NotAllowed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Audio input device is already active\n");
  ASSERT_EQ(VVAL_InputStop(mic), AudioResult::Ok);
  ASSERT_EQ(VVAL_InputStart(0, &again), AudioResult::Ok);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(VVAL_InputStop(7), AudioResult::NoSuchHandle);
  EXPECT_EQ(VVAL_InputStart(2, &again), AudioResult::Failed) << "the broken input does not open";
  EXPECT_STREQ(VVAL_GetErrorString(), "Failed to open audio input device\n");
  // The headset and the restarted microphone; the failed open of device 2 must not leave an active
  // entry behind.
  ASSERT_EQ(VVAL_InputGetNumActive(&count), AudioResult::Ok);
  EXPECT_EQ(count, 2);
  // One past the last device, which is a different error from a device that exists but does not
  // open.
  EXPECT_EQ(VVAL_InputStart(3, &again), AudioResult::NoSuchHandle);
}

TEST_F(InputTest, AReorderedListKeepsItsOrderAndDataIsReadInWholeSamples) {
  int32_t count = 0;
  // Makes the library read the first list, so that the reordered one below has something to be
  // compared with.
  ASSERT_EQ(VVAL_InputGetCount(&count), AudioResult::Ok);
  PushInput::s_names = {"broken", "Headset", "Microphone"};
  const char* name = nullptr;
  ASSERT_EQ(VVAL_InputGetInfo(0, &name), AudioResult::Ok);
  EXPECT_STREQ(name, "Microphone") << "the same names in another order keep the cached order";
  // This time the set of names differs, not just the order, so the list is taken anew and index 0
  // moves to the headset.
  PushInput::s_names = {"Headset"};
  ASSERT_EQ(VVAL_InputGetInfo(0, &name), AudioResult::Ok);
  EXPECT_STREQ(name, "Headset");

  int32_t handle = -1;
  ASSERT_EQ(VVAL_InputStart(0, &handle), AudioResult::Ok);
  std::vector<float> samples(160, 0.5f);
  // Plays the part of the capture thread, handing over 640 bytes: 160 floats of 4 bytes each.
  PushInput::s_last->callback(PushInput::s_last->user, reinterpret_cast<const uint8_t*>(samples.data()),
                              int32_t(samples.size() * 4));
  int32_t bytes = 0;
  ASSERT_EQ(VVAL_InputGetAvailable(handle, &bytes), AudioResult::Ok);
  // Counted in 16-bit samples as the reader gets them, not in the floats delivered: 160 * 2 = 320.
  EXPECT_EQ(bytes, 320);
  std::vector<int16_t> read(160, 0);
  EXPECT_EQ(VVAL_InputGetData(handle, read.data(), 3), AudioResult::OutOfRange);
  EXPECT_STREQ(VVAL_GetErrorString(), "Requested audio input data size must be a multiple of 2\n");
  // -2 is a multiple of 2, so only the sign check can refuse it and the two messages are told
  // apart.
  EXPECT_EQ(VVAL_InputGetData(handle, read.data(), -2), AudioResult::OutOfRange);
  EXPECT_STREQ(VVAL_GetErrorString(), "Requested audio input data size cannot be less than 0\n");
  ASSERT_EQ(VVAL_InputGetData(handle, read.data(), 320), AudioResult::Ok);
  // 0.5 * 32767 is 16383.5, cut to 16383; a scale of 32768 would give 16384. Checking the last
  // sample also shows that the whole request was filled.
  EXPECT_EQ(read[159], 16383);
  ASSERT_EQ(VVAL_InputStop(handle), AudioResult::Ok);
  EXPECT_EQ(VVAL_InputGetAvailable(handle, &bytes), AudioResult::NoSuchHandle);
}

}  // namespace
}  // namespace audio
