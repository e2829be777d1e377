// The -record / -playback input file over a run of frames driven through SDL's queue, and the
// saved-game block of the virtual keys.

#include "runner/input/Input_Record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Input_Source.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/host/Log_Capture.h"
#include "tests/input/Gamepad_Events.h"
#include "tests/input/Sdl_Window_Fixture.h"
#include "tests/support/Input_Runner.h"
#include "tests/support/Temp_Folder.h"

namespace input {
namespace {

constexpr int32_t kFrames = 300;

uint64_t FrameHash() {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : EncodeInputFrame()) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// Input of frame p_frame: keys, text, the mouse and the wheel in a pattern that changes often.
void InjectFrameInput(int32_t p_frame) {
  bool queued = platform::InjectMouseMove(p_frame % 320, (p_frame * 7) % 240);
  if (p_frame % 3 == 0) queued = queued && platform::InjectKey('A' + p_frame % 7, true);
  if (p_frame % 3 == 2)
    queued = queued && platform::InjectKey('A' + (p_frame - 2) % 7, false);  // two frames on
  if (p_frame % 11 == 0) queued = queued && platform::InjectText(p_frame % 2 ? "xy" : "\xC3\xA9");
  if (p_frame % 5 == 1)
    queued = queued && platform::InjectMouseButton(1 + p_frame % 3, p_frame % 10 < 5, 4, 5);
  if (p_frame % 13 == 0) queued = queued && platform::InjectWheel(p_frame % 2 ? 1 : -1);
  EXPECT_TRUE(queued) << "frame " << p_frame;
}

class InputRecordTest : public testing_support::SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    m_file = m_folder.Path("input.rec");
  }
  void TearDown() override {
    SetInputFileOptions("", "");
    IOShutdown();
    SdlWindowTest::TearDown();
  }
  void Start(std::string_view p_record, std::string_view p_playback) {
    SetInputFileOptions(p_record, p_playback);
    IOInit();
  }

  data::DataSystem m_data;  // the pads' connection events' maps
  ::testing_support::TempFolder m_folder;
  std::string m_file;
};

TEST_F(InputRecordTest, PlaybackRepeatsEveryRecordedFrameAndIgnoresLiveInput) {
  Start(m_file, "");
  ASSERT_TRUE(InputFileRecording());
  std::vector<uint64_t> recorded;
  std::vector<std::pair<int32_t, int32_t>> positions;  // device 0's, which the frame does not hold
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    InjectFrameInput(frame);
    Frame();
    recorded.push_back(FrameHash());
    positions.emplace_back(GetDeviceMouseRawX(0), GetDeviceMouseRawY(0));
  }
  IOShutdown();
  EXPECT_EQ(std::filesystem::file_size(m_file),
            uintmax_t(kPadRecordingHeaderSize) + uintmax_t(kFrames) * (kInputFrameSize + kPadBlockSize));
  EXPECT_GT(std::set<uint64_t>(recorded.begin(), recorded.end()).size(), size_t(kFrames / 2))
      << "the input changed the state from frame to frame";

  Start("", m_file);
  ASSERT_TRUE(InputFilePlaying());
  EXPECT_FALSE(InputFileRecording());
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    InjectFrameInput(frame + 1);  // live input that must not show
    Frame();
    ASSERT_EQ(FrameHash(), recorded[frame]) << "frame " << frame;
    ASSERT_EQ(std::make_pair(GetDeviceMouseRawX(0), GetDeviceMouseRawY(0)), positions[size_t(frame)])
        << "device 0 follows the played-back mouse, frame " << frame;
  }
  const std::string text = GetKeyboardString();
  ASSERT_TRUE(platform::InjectKey('Z', true));
  Frame();
  EXPECT_FALSE(KeyIsDown('Z')) << "past the end the live input still does not show";
  EXPECT_EQ(GetKeyboardString(), text) << "and nothing more is read";
}

// Each field of a frame at its offset in the file: a frame of distinct values made by hand
// reaches, when played back, exactly the state it names, and is written back byte for byte.
TEST_F(InputRecordTest, EveryFieldSitsAtItsOffsetInTheFrame) {
  std::string frame(size_t(kInputFrameSize), '\0');
  const auto put = [&](size_t p_at, uint32_t p_value) {
    for (int i = 0; i < 4; ++i) frame[p_at + size_t(i)] = char((p_value >> (8 * i)) & 0xFF);
  };
  const int32_t device = 2;
  put(0, 'Q');  // keyboard_lastchar
  put(4, 'h');  // keyboard_string
  put(8, 0xE9);
  put(4104, 'L');                    // keyboard_lastkey
  put(4108, 'K');                    // keyboard_key
  frame[4112 + 'H'] = 1;             // key held
  frame[4368 + 'R'] = 1;             // key released
  frame[4624 + 'P'] = 1;             // key pressed
  put(4880 + 4 * device, 3);         // mouse_lastbutton
  put(4920 + 4 * device, 2);         // mouse_button
  frame[4960 + device * 5 + 0] = 1;  // button 1 held
  frame[5010 + device * 5 + 1] = 1;  // button 2 released
  frame[5060 + device * 5 + 2] = 1;  // button 3 pressed
  frame[5110 + 3] = 1;               // wheel up, device 3
  frame[5120 + 4] = 1;               // wheel down, device 4
  put(5130, 1111);                   // cursor on the screen
  put(5134, 2222);
  put(5138, 33);  // mouse in the window
  put(5142, 44);
  Start("", m_folder.Write("hand.rec", frame));
  ASSERT_TRUE(InputFilePlaying());
  Frame();
  EXPECT_EQ(GetKeyboardLastChar(), uint32_t('Q'));
  EXPECT_EQ(GetKeyboardString(), "h\xC3\xA9");
  EXPECT_EQ(GetKeyboardLastKey(), uint32_t('L'));
  EXPECT_EQ(GetKeyboardKey(), uint32_t('K'));
  const struct {
    int32_t key;
    bool held, released, pressed;
  } keys[] = {{'H', true, false, false}, {'R', false, true, false}, {'P', false, false, true}};
  for (const auto& key : keys) {
    EXPECT_EQ(GetInputState().held[key.key] != 0, key.held) << char(key.key);
    EXPECT_EQ(GetInputState().released[key.key] != 0, key.released) << char(key.key);
    EXPECT_EQ(GetInputState().pressed[key.key] != 0, key.pressed) << char(key.key);
  }
  EXPECT_EQ(GetMouseLastButton(device), 3u);
  EXPECT_EQ(GetMouseButton(device), 2u);
  EXPECT_TRUE(MouseButtonIsDown(1, device));
  EXPECT_TRUE(MouseButtonWasReleased(2, device));
  EXPECT_TRUE(MouseButtonWasPressed(3, device));
  EXPECT_FALSE(MouseButtonIsDown(2, device) || MouseButtonWasPressed(1, device));
  EXPECT_TRUE(MouseWheelWentUp(3) && MouseWheelWentDown(4));
  EXPECT_FALSE(MouseWheelWentDown(3) || MouseWheelWentUp(4));
  EXPECT_EQ(detail::Module().cursor_screen_x, 1111);
  EXPECT_EQ(detail::Module().cursor_screen_y, 2222);
  EXPECT_EQ(GetInputState().mouse_x, 33);
  EXPECT_EQ(GetInputState().mouse_y, 44);
  const std::array<uint8_t, kInputFrameSize> written = EncodeInputFrame();
  EXPECT_TRUE(std::equal(written.begin(), written.end(), frame.begin(),
                         [](uint8_t p_written, char p_made) { return p_written == uint8_t(p_made); }));
}

// A standard pad whose state the test sets each frame (the platform's side of slot 0).
struct ScriptedPad final : platform::GamepadHost {
  explicit ScriptedPad(platform::StandardPadState& r_state, bool& r_attached)
      : state(r_state), attached(r_attached) {}
  bool Init() override { return true; }
  bool Update() override { return std::exchange(was_attached, attached) != attached; }
  std::vector<platform::JoystickInfo> Devices() const override {
    if (!attached) return {};
    return {{kPadId, true, platform::PadKind::Guitar, 0x045e, 0x028e, "pad"}};
  }
  bool ReadStandard(int32_t p_id, platform::StandardPadState* out_state) override {
    if (p_id != kPadId || !attached) return false;
    *out_state = state;
    return true;
  }
  static constexpr int32_t kPadId = 3;
  platform::StandardPadState& state;
  bool& attached;
  bool was_attached = false;
};

// What the scripts read of the standard pads: per slot, connected and the description, then
// every standard button's held, pressed and released flags and value, and the four axes.
std::vector<std::string> PadReadings() {
  std::vector<std::string> readings;
  for (int32_t slot = 0; slot < kStandardPadSlots; ++slot) {
    const CGamepad* pad = GamepadAt(slot);
    std::string line = std::to_string(pad->IsConnected()) + " " + pad->Description();
    for (int32_t code = kPadFaceA; code <= kPadDpadRight; ++code) {
      const int32_t index = TranslateGamepadButtonCode(slot, code);
      line += " " + std::to_string(pad->ButtonDown(index)) + std::to_string(pad->ButtonPressed(index)) +
              std::to_string(pad->ButtonReleased(index)) + ":" + std::to_string(pad->ButtonValue(index));
    }
    for (int32_t code = kPadLeftX; code <= kPadRightY; ++code)
      line += " " + std::to_string(pad->GetAxisValue(TranslateGamepadAxisCode(slot, code)));
    readings.push_back(line);
  }
  return readings;
}

// A pad session (buttons pressed and let go, triggers and sticks moving, the pad pulled out and
// put back) recorded with the rest of the input and played back with no pad attached: every frame
// the pads read as they did, the pad's kind included; the connection changes post their events.
TEST_F(InputRecordTest, APadSessionPlaysBackWithNoPadAttached) {
  platform::StandardPadState state;
  bool attached = true;
  ::testing_support::InputRunnerStandIn runner;  // a window that keeps the focus
  InitGamepads(std::make_unique<ScriptedPad>(state, attached), false);
  Start(m_file, "");
  std::vector<std::vector<std::string>> recorded;
  std::vector<testing_support::PadEvent> connections;
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    attached = frame < 100 || frame >= 130;
    state.buttons = uint16_t((frame / 7) % 3 == 0 ? 1u << (frame % 16) : 0u);
    state.left_trigger = uint8_t(frame * 5);
    state.thumbs[0] = int16_t(frame * 211);
    state.thumbs[3] = int16_t(-frame * 97);
    InjectFrameInput(frame);
    Frame();
    recorded.push_back(PadReadings());
    for (const testing_support::PadEvent& event : testing_support::DrainPadEvents())
      connections.push_back(event);
  }
  IOShutdown();
  const std::vector<testing_support::PadEvent> expected{
      {"gamepad discovered", 0}, {"gamepad lost", 0}, {"gamepad discovered", 0}};
  EXPECT_EQ(connections, expected);
  EXPECT_NE(recorded[10], recorded[11]) << "the pad's state changes from frame to frame";
  EXPECT_NE(recorded[10][0].find("XInput GUITAR"), std::string::npos);
  EXPECT_EQ(recorded[110][0].substr(0, 2), "0 ") << "pulled out";

  InitGamepads(nullptr, false);
  Start("", m_file);
  ASSERT_TRUE(InputFilePlaying());
  std::vector<testing_support::PadEvent> replayed_connections;
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    Frame();
    ASSERT_EQ(PadReadings(), recorded[size_t(frame)]) << "frame " << frame;
    for (const testing_support::PadEvent& event : testing_support::DrainPadEvents())
      replayed_connections.push_back(event);
  }
  EXPECT_EQ(replayed_connections, expected);
}

// A recorded pad block's values out of their ranges are clamped; what is not a number reads 0.
TEST_F(InputRecordTest, APlayedBackPadBlockIsClampedToItsRanges) {
  InitGamepads(nullptr, false);
  const std::array<uint8_t, kPadRecordingHeaderSize> header = PadRecordingHeader();
  std::string file(header.begin(), header.end());
  std::string frame(size_t(kInputFrameSize + kPadBlockSize), '\0');
  const auto put_float = [&](size_t p_at, float p_value) {
    const uint32_t bits = std::bit_cast<uint32_t>(p_value);
    for (int i = 0; i < 4; ++i) frame[p_at + size_t(i)] = char((bits >> (8 * i)) & 0xFF);
  };
  const size_t pad = kInputFrameSize;
  frame[pad] = 2;                                                   // slot 0 connected, a standard gamepad
  put_float(pad + 1, 7.0f);                                         // button 0
  put_float(pad + 1 + 4, std::numeric_limits<float>::quiet_NaN());  // button 1
  put_float(pad + 1 + 4 * kStandardPadButtons, -3.0f);              // axis 0
  file += frame;
  Start("", m_folder.Write("pads.rec", file));
  ASSERT_TRUE(InputFilePlaying());
  Frame();
  const CGamepad& first = *GamepadAt(0);
  ASSERT_TRUE(first.IsConnected());
  EXPECT_EQ(first.Description(), "XInput STANDARD GAMEPAD");
  EXPECT_EQ(first.Buttons()[0], 1.0f);
  EXPECT_EQ(first.Buttons()[1], 0.0f);
  EXPECT_EQ(first.Axes()[0], -1.0f);
  EXPECT_FALSE(GamepadAt(1)->IsConnected());
  (void)testing_support::DrainPadEvents();
}

TEST_F(InputRecordTest, APlaybackFileCutInsideAFrameIsRefused) {
  m_folder.Write("cut.rec", std::string(size_t(kInputFrameSize) * 2 + 100, '\x01'));
  host::testing_support::LogCapture log;
  Start("", m_folder.Path("cut.rec"));
  EXPECT_FALSE(InputFilePlaying());
  EXPECT_NE(log.Captured().find("is not a whole number of 5146-byte frames: not played back"),
            std::string::npos);
  ASSERT_TRUE(platform::InjectKey('Q', true));
  Frame();
  EXPECT_TRUE(KeyIsDown('Q')) << "live input carries on";

  m_folder.Write("other_pads.rec", "PADS\x01\x00\x00\x00");
  Start("", m_folder.Path("other_pads.rec"));
  EXPECT_FALSE(InputFilePlaying()) << "a pad block of another size";
  const std::array<uint8_t, kPadRecordingHeaderSize> header = PadRecordingHeader();
  m_folder.Write("cut_pads.rec",
                 std::string(header.begin(), header.end()) + std::string(size_t(kInputFrameSize), '\0'));
  Start("", m_folder.Path("cut_pads.rec"));
  EXPECT_FALSE(InputFilePlaying()) << "a frame without its pad block";

  Start("", m_folder.Path("missing.rec"));
  EXPECT_FALSE(InputFilePlaying());
  m_folder.Write("empty.rec", "");
  Start(m_folder.Path("other.rec"), m_folder.Path("empty.rec"));
  EXPECT_TRUE(InputFilePlaying()) << "an empty file holds zero whole frames";
  EXPECT_FALSE(InputFileRecording()) << "playback turns recording off";
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("other.rec")));
}

// A file's bytes written into a named pipe by a writer of its own while the pipe is played back:
// the test holds a second end open for writing from the start, so that the pipe has a writer when
// the playback opens it, and closes it once every byte is written, which ends the stream.
// Should the playback not take the bytes, the writer's end drains them itself as it goes, so
// that a failing test ends rather than waits on a full pipe.
class PipeWriter {
 public:
  PipeWriter(const std::string& p_pipe, std::string p_bytes) {
    m_end = open(p_pipe.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(m_end, 0);
    m_writer = std::thread([this, bytes = std::move(p_bytes)] {
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(m_end, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += size_t(wrote);
      }
      // The bytes are written once the pipe holds none of them (the playback took them all).
      for (int queued = 1; ioctl(m_end, FIONREAD, &queued) == 0 && queued > 0;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      close(m_end);
      m_done = true;
    });
    m_pipe = p_pipe;
  }
  ~PipeWriter() {
    const int drain = open(m_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char discarded[4096];
    while (!m_done)
      if (read(drain, discarded, sizeof discarded) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close(drain);
    m_writer.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  std::string m_pipe;
  int m_end = -1;
  std::atomic<bool> m_done = false;
  std::thread m_writer;
};

// A pipe (or any file that is not a regular one) is played back as a stream, frame by frame: a
// recording with the pads' header and plain frames (whose first bytes are read while the header
// is looked for) play the frames their file plays, and a frame the stream cuts short ends it.
TEST_F(InputRecordTest, APlaybackFromAPipe_PlaysTheFramesItsFilePlays) {
  constexpr int32_t kRecorded = 40;
  Start(m_file, "");
  for (int32_t frame = 0; frame < kRecorded; ++frame) {
    InjectFrameInput(frame);
    Frame();
  }
  IOShutdown();
  Start("", m_file);
  std::vector<uint64_t> from_file;
  for (int32_t frame = 0; frame < kRecorded; ++frame) {
    Frame();
    from_file.push_back(FrameHash());
  }
  IOShutdown();
  const std::string recorded = m_folder.Read("input.rec");
  std::string plain;
  for (size_t at = kPadRecordingHeaderSize; at < recorded.size();
       at += size_t(kInputFrameSize + kPadBlockSize))
    plain += recorded.substr(at, size_t(kInputFrameSize));
  const struct {
    const char* name;
    std::string bytes;
    int32_t frames;
  } cases[] = {{"with pads", recorded, kRecorded},
               {"plain frames", plain, kRecorded},
               {"cut short", plain.substr(0, 3 * size_t(kInputFrameSize) + 9), 3}};
  const std::string pipe = m_folder.Path("input.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PipeWriter writer(pipe, c.bytes);
    Start("", pipe);
    ASSERT_TRUE(InputFilePlaying());
    for (int32_t frame = 0; frame < c.frames; ++frame) {
      Frame();
      ASSERT_EQ(FrameHash(), from_file[size_t(frame)]) << "frame " << frame;
    }
    ASSERT_TRUE(platform::InjectKey('Z', true));
    Frame();
    EXPECT_FALSE(KeyIsDown('Z')) << "past the stream's end the live input still does not show";
    IOShutdown();
  }
}

// A named pipe with no other end is never waited on: played back with no writer, or recorded
// into with no reader, it is refused at once and said so, and it stays a pipe.
TEST_F(InputRecordTest, APipeWithNoOtherEnd_IsRefusedAtOnce) {
  const std::string pipe = m_folder.Path("lonely.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    bool record;
    const char* said;
  } cases[] = {{false, "is a pipe with no writer: not played back"},
               {true, "cannot be written (No such device or address): nothing is recorded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    host::testing_support::LogCapture log;
    Start(c.record ? pipe : "", c.record ? "" : pipe);
    EXPECT_FALSE(InputFilePlaying() || InputFileRecording());
    EXPECT_NE(
        log.Captured().find("Input " + std::string(c.record ? "recording" : "playback") + " file " + pipe),
        std::string::npos)
        << log.Captured();
    EXPECT_NE(log.Captured().find(c.said), std::string::npos) << log.Captured();
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
    IOShutdown();
  }
}

class IOBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::SetMainThread();
    IOInit();
    VirtualKey* key = VirtualKeyAlloc();
    ASSERT_NE(key, nullptr);
    *key = VirtualKey{kVirtualKeyInUse | kVirtualKeyShown, 0, 10, 20, 40, 60, 30, 40, 'K', 0};
  }
  void TearDown() override { IOInit(); }
  static std::vector<uint8_t> Bytes(data::IBuffer& p_buffer) {
    return std::vector<uint8_t>(p_buffer.Data(), p_buffer.Data() + p_buffer.UsedSize());
  }
};

TEST_F(IOBlockTest, VirtualKeysRoundTripAndABadBlockChangesNothing) {
  data::Buffer_Standard saved(0, data::BufferKind::Grow, 1);
  WriteIOStateToBuffer(saved);
  ASSERT_EQ(saved.UsedSize(), 8 + 128 * 44);
  const std::vector<uint8_t> good = Bytes(saved);

  struct Row {
    const char* what;
    size_t offset;  // a 32-bit value to replace, or the size to cut to
    int32_t value;
    bool cut;
    bool accepted;
    bool emptied;
  };
  const Row rows[] = {
      {"the block as written", 0, 854, false, true, false},
      {"another tag", 0, 855, false, false, false},
      {"more records than the table", 4, 129, false, false, false},
      {"a negative count empties", 4, -1, false, true, true},
      {"a zero count empties", 4, 0, false, true, true},
      {"cut inside the records", 8 + 44 * 3, 0, true, false, false},
      {"cut inside the header", 6, 0, true, false, false},
      {"a record out of place", 8, 0x00050003, false, false, false},  // flags 3, index 5
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> bytes = good;
    if (row.cut) {
      bytes.resize(row.offset);
    } else {
      for (int32_t i = 0; i < 4; ++i) bytes[row.offset + i] = uint8_t(uint32_t(row.value) >> (8 * i));
    }
    VirtualKeysClear();
    VirtualKey* changed = VirtualKeyAlloc();
    changed->key = 'Z';
    changed->flags = kVirtualKeyInUse;
    data::Buffer_Standard buffer(0, data::BufferKind::Grow, 1);
    (void)buffer.WriteBlock(bytes.data(), 1, int32_t(bytes.size()));
    buffer.Seek(size_t(0));
    EXPECT_EQ(ReadIOStateFromBuffer(buffer), row.accepted);
    const VirtualKey& first = *GetVirtualKey(0);
    if (!row.accepted) {
      EXPECT_EQ(first.key, 'Z') << "a refused block changes nothing";
    } else if (row.emptied) {
      EXPECT_EQ(first.flags, 0);
    } else {
      EXPECT_EQ(first.key, 'K');
      EXPECT_EQ(first.flags, kVirtualKeyInUse | kVirtualKeyShown);
      EXPECT_EQ(first.right, 40);
      EXPECT_EQ(first.height, 40);
      EXPECT_EQ(GetVirtualKey(5)->index, 5);
    }
  }
}

}  // namespace
}  // namespace input
