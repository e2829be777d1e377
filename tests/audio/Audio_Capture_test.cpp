// Capture: the ring between the input's thread and the reader, packet conversion to 16 kHz
// mono, and capture devices over a fake input.
#include <cstring>
#include <string>
#include <vector>

#include "runner/platform/Audio_Endpoint.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

// One byte stays unused because equal read and write positions mean empty; filling the last byte
// would make a full ring look empty. A write that does not fit is cut short and returns what was
// stored, here 63999 of 70000.
TEST(CaptureRingTest, KeepsOneByteFreeAndWrapsInTwoPieces) {
  CaptureRingBuffer big(64000);
  std::vector<uint8_t> bytes(70000, 7);
  EXPECT_EQ(big.Write(bytes.data(), 70000), 63999u);
  EXPECT_EQ(big.Available(), 63999u);

  CaptureRingBuffer ring(8);
  const uint8_t first[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.Write(first, 6), 6u);
  uint8_t out[8] = {};
  EXPECT_EQ(ring.Read(out, 4), 4u);
  const uint8_t second[] = {7, 8, 9, 10, 11, 12};
  // Bytes 5 and 6 are still held, so 8 - 2 - 1 = 5 bytes go in and the 12 is left out. The write
  // starts two bytes before the end, so 7 and 8 fill the tail and 9, 10 and 11 go to the front;
  // the next read has to join both pieces in order.
  EXPECT_EQ(ring.Write(second, 6), 5u);  // 7 free less the one kept
  EXPECT_EQ(ring.Read(out, 8), 7u);
  const uint8_t expected[] = {5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(std::memcmp(out, expected, 7), 0);
  EXPECT_EQ(ring.Available(), 0u);
}

TEST(CaptureConvertTest, PacketsBecomeSixteenKilohertzMono) {
  std::vector<float> mono(480);
  // The samples to be picked are 0.5 and the ones between are -1.0, so a wrong step, a shifted
  // start or averaging would show. 48000 / 16000 = 3 gives 480 / 3 = 160 samples, each 0.5 * 32767
  // = 16383.5, truncated.
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = float(i % 3 == 0 ? 0.5 : -1.0);
  std::vector<int16_t> out(kCapturePacketSamples);
  ASSERT_EQ(ConvertCapturePacket(mono.data(), 480, 1, 32, 48000, out), 160);  // step 49152: every third
  for (size_t i = 0; i < 160; ++i) ASSERT_EQ(out[i], 16383) << i;

  // At 16000 Hz no frame is skipped, which leaves just the mixing of the two channels to check.
  // Full scale on both sides stays at 32767 without overflow.
  const float stereo[] = {0.5f, -0.25f, 1.0f, 1.0f};
  ASSERT_EQ(ConvertCapturePacket(stereo, 2, 2, 32, 16000, out), 2);
  EXPECT_EQ(out[0], 4095);  // (16383.5 − 8191.75) / 2, truncated
  EXPECT_EQ(out[1], 32767);

  // Sixteen-bit mono comes out sample for sample even at 44100 Hz: three in, three out.
  const int16_t pcm[] = {5, -7, 9};
  ASSERT_EQ(ConvertCapturePacket(pcm, 3, 1, 16, 44100, out), 3);
  EXPECT_EQ(out[1], -7);

  std::vector<float> long_packet(3000, 0.1f);
  EXPECT_EQ(ConvertCapturePacket(long_packet.data(), 3000, 1, 32, 16000, out), -1) << "over 2048: dropped";
  // Three channels are refused with the same -1 as a packet that is too long.
  EXPECT_EQ(ConvertCapturePacket(pcm, 1, 3, 32, 16000, out), -1);
}

// A fake input: two names, packets pushed by the test.
struct FakeInput final : platform::AudioCaptureEndpoint {
  // The asked format is ignored and the input's own reported, so the device has to convert from
  // what it obtained. The input is recorded in s_last even when the open fails.
  bool Open(const char* p_name, const platform::AudioEndpointFormat& p_asked,
            platform::AudioCaptureCallback p_callback, void* p_user,
            platform::AudioEndpointFormat* out_obtained) override {
    callback = p_callback;
    user = p_user;
    *out_obtained = {48000, 2, 4};  // the input's own format
    s_last = this;
    return std::string(p_name) != "broken";
  }
  void Start() override { started = true; }
  void Stop() override { started = false; }
  void Close() override { callback = nullptr; }
  // The callback runs at once on the calling thread, so the result can be read right after. It
  // takes bytes, hence 4 per float, and needs an open input, since Close clears the pointer.
  void Push(const std::vector<float>& p_frames) {
    callback(user, reinterpret_cast<const uint8_t*>(p_frames.data()), int32_t(p_frames.size() * 4));
  }
  static std::vector<std::string> List() { return s_names; }
  static std::unique_ptr<platform::AudioCaptureEndpoint> Create() { return std::make_unique<FakeInput>(); }

  platform::AudioCaptureCallback callback = nullptr;
  void* user = nullptr;
  bool started = false;
  // Points at the input opened last without owning it; it is valid only while the owner of the
  // object made by Create keeps it.
  static inline FakeInput* s_last = nullptr;
  static inline std::vector<std::string> s_names;
};
constexpr CaptureBackend kFakeInputs{FakeInput::List, FakeInput::Create};

class CaptureTest : public ::testing::Test {
 protected:
  // The names and the log are shared between tests and changed by them, so both are reset here
  // before the backend is put in place.
  void SetUp() override {
    CapturedLog().clear();
    LoggingFunctions logging{CaptureLog};
    ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
    FakeInput::s_names = {"Built-in Microphone", "USB Headset", "broken"};
    SetCaptureBackend(&kFakeInputs);
  }
};

TEST_F(CaptureTest, DevicesOpenByNameAndRecordOnlyWhenStarted) {
  EXPECT_EQ(OpenCaptureDeviceByName("Nothing"), nullptr);
  EXPECT_NE(CapturedLog().find("2:could not find device Nothing"), std::string::npos);
  // This name is in the list, but its Open returns false, which must also end in a null device.
  EXPECT_EQ(OpenCaptureDeviceByName("broken"), nullptr);

  std::unique_ptr<ALCdevice_capture> device = OpenCaptureDeviceByName("USB Headset");
  ASSERT_NE(device, nullptr);
  FakeInput& input = *FakeInput::s_last;
  EXPECT_TRUE(input.started) << "the input drains from the open on";
  EXPECT_NE(
      CapturedLog().find("4:Using audio input with stream format: 48000 Hz - 2 channel(s) - 32 bits/sample"),
      std::string::npos);
  std::vector<float> frames(2 * 48, 0.5f);  // 1 ms of stereo at 48 kHz: 16 samples at 16 kHz
  input.Push(frames);
  // The packet is converted and counted although capture has not started: 48 frames / 3 = 16
  // samples. Before the start its content is replaced by zeros.
  EXPECT_EQ(device->CapturedSampleCount(), 16);
  std::vector<int16_t> read(32, -1);
  EXPECT_EQ(device->ReadCapturedSamples(read.data(), 32), 32u);
  EXPECT_EQ(read[0], 0) << "silence while not recording";

  device->StartCapture();
  input.Push(frames);
  EXPECT_EQ(device->ReadCapturedSamples(read.data(), 32), 32u);
  // Both channels hold 0.5, so their mean stays 16383.5 and truncates to 16383. Index 15 is the
  // last sample of the packet.
  EXPECT_EQ(read[15], 16383);
  device->StopCapture();
  device->CloseCapture();
  // CloseCapture closes the input but the device still owns it, so the reference can be read here.
  EXPECT_EQ(input.callback, nullptr);
}

TEST_F(CaptureTest, TheDeviceListIsZeroSeparatedWithinItsArea) {
  const std::string list = EnumerateCaptureDevices();
  // Each name ends in a zero and one more closes the list: 20 + 12 + 7 + 1 = 40 bytes. The length
  // is given because a plain C string would stop at the first zero.
  EXPECT_EQ(list, std::string("Built-in Microphone\0USB Headset\0broken\0\0", 40));
  FakeInput::s_names = {std::string(600, 'a'), std::string(600, 'b')};
  const std::string cut = EnumerateCaptureDevices();
  // The second name does not fit and is left out whole, not cut: 600 + 1 + 1 = 602. The logged 1
  // is its index.
  EXPECT_EQ(cut.size(), 602u);
  EXPECT_NE(CapturedLog().find("2:out of space for device string 1"), std::string::npos);
}

TEST_F(CaptureTest, TheDeviceLayerAnswersTheCaptureNamesWithoutADevice) {
  const char* names = vvalcGetString(nullptr, kQueryCaptureDeviceNames);
  ASSERT_NE(names, nullptr);
  // The returned pointer carries no length, so the 40 bytes are read explicitly, past the zeros
  // between the names.
  EXPECT_EQ(std::string(names, 40), std::string("Built-in Microphone\0USB Headset\0broken\0\0", 40));
  EXPECT_EQ(CapturedLog().find("does not support"), std::string::npos);
  // Asked of a device, the query names nothing.
  std::unique_ptr<ALCdevice_capture> device = OpenCaptureDeviceByName("USB Headset");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(vvalcGetString(device.get(), kQueryCaptureDeviceNames), nullptr);
  EXPECT_NE(
      CapturedLog().find("1:VVOpenAl vvalcGetString currently does not support getting the name of a device"),
      std::string::npos);
}

}  // namespace
}  // namespace audio
