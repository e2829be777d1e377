// The debug input recorder: a recording of injected input played back to the same per-frame
// states with the random generator put back, the recording's layout (the text counts of a
// typed word and a backspace), the refusals, and played files that lie (another version, a
// frame cut short) ending playback cleanly with the stop event.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/input/Input_Record.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Input_Source.h"
#include "tests/host/Log_Capture.h"
#include "tests/input/Sdl_Window_Fixture.h"
#include "tests/support/Input_Runner.h"
#include "tests/support/Temp_Folder.h"

namespace input {
namespace {

constexpr int32_t kRecorderFrames = 120;
constexpr int32_t kAllDevicesAndKeyboard = 7;
constexpr int32_t kKeyboardOnly = 4;
constexpr size_t kHeaderSize = 89;  // with the empty label's terminator

// What the test's random generator holds: the input services read and replace it.
struct FakeRandom {
  uint32_t seed = 0, index = 0;
  std::array<uint32_t, kRandomStateWords> words{};
};
FakeRandom& Random() {
  static FakeRandom random;
  return random;
}

// The recorded parts of the step's state (devices and keys; the text separately).
std::string RecordedState() {
  const InputState& s = GetInputState();
  std::string out(reinterpret_cast<const char*>(s.held), sizeof s.held);
  out.append(reinterpret_cast<const char*>(s.pressed), sizeof s.pressed);
  out.append(reinterpret_cast<const char*>(s.released), sizeof s.released);
  out += std::to_string(s.keyboard_key) + "," + std::to_string(s.keyboard_lastkey) + "," +
         std::to_string(s.keyboard_lastchar);
  for (const MouseDeviceState& d : s.devices) {
    out += std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.mouse_button) + "," +
           std::to_string(d.mouse_lastbutton) + "," + std::to_string(d.wheel_up) +
           std::to_string(d.wheel_down);
    out.append(reinterpret_cast<const char*>(d.held), sizeof d.held);
    out.append(reinterpret_cast<const char*>(d.pressed), sizeof d.pressed);
    out.append(reinterpret_cast<const char*>(d.released), sizeof d.released);
  }
  return out;
}

// Input of frame p_frame; p_text false leaves out typing (live text during a playback would join
// the played text).
void InjectRecorderFrame(int32_t p_frame, bool p_text = true) {
  bool queued = platform::InjectMouseMove(p_frame % 320, (p_frame * 7) % 240);
  if (p_frame % 3 == 0) queued = queued && platform::InjectKey('A' + p_frame % 7, true);
  if (p_frame % 3 == 2) queued = queued && platform::InjectKey('A' + (p_frame - 2) % 7, false);
  if (p_text && p_frame % 11 == 0) queued = queued && platform::InjectText(p_frame % 2 ? "xy" : "\xC3\xA9");
  if (p_text && p_frame % 17 == 5)
    queued = queued && platform::InjectKey(8, true) && platform::InjectKey(8, false);
  if (p_frame % 5 == 1)
    queued = queued && platform::InjectMouseButton(1 + p_frame % 3, p_frame % 10 < 5, 4, 5);
  if (p_frame % 13 == 0) queued = queued && platform::InjectWheel(p_frame % 2 ? 1 : -1);
  EXPECT_TRUE(queued) << "frame " << p_frame;
}

std::vector<std::string> DrainStopEvents() {
  static std::vector<std::string> seen;
  seen.clear();
  data::DispatchAsyncEvents([](int32_t p_subtype) {
    data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
    if (p_subtype != 75 || map == nullptr) return;
    script::RValue key;
    script::RValueInitStringCopy(&key, "type");
    const data::DsMapEntry* type = map->Find(key);
    script::RValueFree(&key);
    if (type != nullptr && script::IsKind(type->value, script::ValueKind::String))
      seen.emplace_back(type->value.pString->Text());
  });
  return seen;
}

class InputRecorderTest : public testing_support::SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    InputRecorderReset();
    data::SetSandboxRoots((m_folder.Root() + "/bundle/").c_str(), (m_folder.Root() + "/save/").c_str());
    m_runner.emplace();
    m_runner->random_state = [](uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) {
      *out_seed = Random().seed;
      *out_index = Random().index;
      std::memcpy(out_words, Random().words.data(), sizeof Random().words);
    };
    m_runner->set_random_state = [](uint32_t p_seed, uint32_t p_index, const uint32_t* p_words) {
      Random().seed = p_seed;
      Random().index = p_index;
      std::memcpy(Random().words.data(), p_words, sizeof Random().words);
    };
  }
  void TearDown() override {
    m_runner.reset();
    InputRecorderReset();
    (void)DrainStopEvents();
    SdlWindowTest::TearDown();
  }
  // The saved recording, inflated.
  std::vector<uint8_t> Saved(const char* p_name) {
    int32_t size = 0;
    unsigned char* packed = data::ReadSaveAreaFile(p_name, &size);
    EXPECT_NE(packed, nullptr);
    std::vector<uint8_t> bytes(1 << 20);
    uLongf length = uLongf(bytes.size());
    EXPECT_EQ(uncompress(bytes.data(), &length, packed, uLong(size)), Z_OK);
    script::MemFree(packed);
    bytes.resize(length);
    return bytes;
  }
  // Writes p_bytes compressed as the save-area file p_name.
  void WriteRecording(const char* p_name, const std::vector<uint8_t>& p_bytes) {
    uLongf length = compressBound(uLong(p_bytes.size()));
    std::vector<uint8_t> packed(length);
    ASSERT_EQ(compress(packed.data(), &length, p_bytes.data(), uLong(p_bytes.size())), Z_OK);
    ASSERT_TRUE(data::WriteFileToSaveArea(p_name, packed.data(), int32_t(length)));
  }
  static int32_t S32At(const std::vector<uint8_t>& p_bytes, size_t p_at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(p_bytes[p_at + size_t(i)]) << (8 * i);
    return int32_t(value);
  }

  data::DataSystem m_data;  // the sandbox the recordings are saved through, and their events' maps
  ::testing_support::TempFolder m_folder;

  std::optional<::testing_support::InputRunnerStandIn> m_runner;
};

TEST_F(InputRecorderTest, PlaybackRepeatsTheRecordedStatesAndTheRandomState) {
  Random() = {7, 3, {}};
  for (uint32_t i = 0; i < kRandomStateWords; ++i) Random().words[i] = 1000 + i;
  InputRecorderStart(kAllDevicesAndKeyboard);
  ASSERT_TRUE(InputRecorderRecording());
  std::vector<std::string> states, texts;
  for (int32_t frame = 0; frame < kRecorderFrames; ++frame) {
    InjectRecorderFrame(frame);
    Frame();
    states.push_back(RecordedState());
    texts.push_back(GetKeyboardString());
  }
  InputRecorderSave("play.rec");
  EXPECT_FALSE(InputRecorderRecording());
  EXPECT_EQ(S32At(Saved("play.rec"), 80), kRecorderFrames);

  IOInit();  // a fresh input state
  Random() = {};
  host::testing_support::LogCapture log;
  InputRecorderLoad("play.rec");
  InputRecorderStartPlayback();
  EXPECT_EQ(log.CountOf("Found input playback of 120 frames"), 1u);
  EXPECT_EQ(Random().seed, 7u);
  EXPECT_EQ(Random().index, 3u);
  EXPECT_EQ(Random().words[15], 1015u);
  for (int32_t frame = 0; frame < kRecorderFrames; ++frame) {
    InjectRecorderFrame(frame + 4, false);  // live input, which the recording overrides
    Frame();
    ASSERT_EQ(RecordedState(), states[size_t(frame)]) << "frame " << frame;
    // The text of a frame reaches keyboard_string at the next step.
    if (frame > 0) {
      ASSERT_EQ(GetKeyboardString(), texts[size_t(frame - 1)]) << "frame " << frame;
    }
  }
  EXPECT_TRUE(DrainStopEvents().empty());
  Frame();
  EXPECT_FALSE(InputRecorderPlaying());
  EXPECT_EQ(DrainStopEvents(), std::vector<std::string>{"ReplayPlaybackStopped"});
  EXPECT_EQ(log.CountOf("Ending playback as we have reached the end of the buffer"), 1u);
}

// Keyboard frames: three keys, the count of characters added (3 for "abc", -1 for a backspace),
// the characters, then three flags for each of 256 keys and the three any-key flags.
TEST_F(InputRecorderTest, TypedTextIsStoredAsItsChangeEachFrame) {
  InputRecorderStart(kKeyboardOnly);
  ASSERT_TRUE(platform::InjectText("abc"));
  Frame();
  ASSERT_TRUE(platform::InjectKey(8, true));
  ASSERT_TRUE(platform::InjectKey(8, false));
  Frame();
  EXPECT_EQ(GetKeyboardString(), "ab") << "the backspace key edits the typed text";
  InputRecorderSave("keys.rec");
  const std::vector<uint8_t> bytes = Saved("keys.rec");
  const size_t flags = 3 * 4 * 256 + 3 * 4;
  const size_t first = kHeaderSize, second = first + 12 + 4 + 3 * 4 + flags;
  ASSERT_EQ(bytes.size(), second + 12 + 4 + flags);
  EXPECT_EQ(S32At(bytes, 84), kKeyboardOnly);
  EXPECT_EQ(S32At(bytes, first + 12), 3);
  EXPECT_EQ(S32At(bytes, first + 16), 'a');
  EXPECT_EQ(S32At(bytes, first + 24), 'c');
  EXPECT_EQ(S32At(bytes, second + 12), -1);
}

TEST_F(InputRecorderTest, RefusalsLeaveTheRecorderAsItWas) {
  host::testing_support::LogCapture log;
  InputRecorderPlayFrame();
  InputRecorderStart(1);
  InputRecorderStart(1);
  InputRecorderStartPlayback();
  InputRecorderPlayFrame();
  InputRecorderSave("one.rec");
  InputRecorderSave("two.rec");
  InputRecorderStart(0);  // a second recording after the first was saved
  EXPECT_TRUE(InputRecorderRecording());
  for (const char* line :
       {"Unable to find PlayBuffer, can't playback frame", "Input already recording, can't record",
        "Input already recording, can't playback", "Recording, can't playback frame",
        "Unable to find RecordBuffer, can't save recording"})
    EXPECT_EQ(log.CountOf(line), 1u) << line;
  InputRecorderLoad("missing.rec");
  EXPECT_EQ(log.CountOf("Unable to load file unable to playback input missing.rec"), 1u);
}

// Header-only recordings, files of another version, a frame cut short and bytes that are no
// zlib stream all end playback at the first step, with nothing of a frame applied.
TEST_F(InputRecorderTest, RecordingsThatLieEndPlaybackCleanly) {
  InputRecorderStart(0);
  Frame();
  InputRecorderSave("empty.rec");
  std::vector<uint8_t> cut = Saved("empty.rec");
  cut[84] = 1;                        // says device 0 is recorded
  cut.resize(cut.size() + 40, 0x11);  // less than a device's 84 bytes
  WriteRecording("cut.rec", cut);
  std::vector<uint8_t> other = Saved("empty.rec");
  other[0] = 1;  // another version
  WriteRecording("other.rec", other);
  ASSERT_TRUE(data::WriteFileToSaveArea("junk.rec", "not a zlib stream", 17));
  for (const char* name : {"empty.rec", "cut.rec", "other.rec", "junk.rec"}) {
    IOInit();
    host::testing_support::LogCapture log;
    InputRecorderLoad(name);
    InputRecorderStartPlayback();
    Frame();
    EXPECT_FALSE(InputRecorderPlaying()) << name;
    EXPECT_EQ(DrainStopEvents(), std::vector<std::string>{"ReplayPlaybackStopped"}) << name;
    EXPECT_EQ(GetInputState().devices[0].x, 0) << name;
  }
}

}  // namespace
}  // namespace input
