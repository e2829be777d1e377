// The -record / -playback input file and the saved-game block of the virtual keys.
#include "runner/input/Input_Record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input_Bytes.h"
#include "runner/input/Input_Parts.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Platform.h"

namespace input {

namespace {

constexpr int32_t kIORecordSize = 2 + 2 + 10 * 4;

using detail::InputFiles;

InputFiles& Files() {
  return InputSystem::State().files;
}

// The seventeen fields in file order, through one visitor for writing and reading alike.
template <typename Field, typename Flags, typename Word>
void VisitFrame(InputState& r_state, detail::InputModule& r_module, Field p_u32, Flags p_bytes, Word p_s32) {
  p_u32(r_state.keyboard_lastchar);
  for (uint32_t& unit : r_state.keyboard_string) p_u32(unit);
  p_u32(r_state.keyboard_lastkey);
  p_u32(r_state.keyboard_key);
  p_bytes(std::span<uint8_t>(r_state.held));
  p_bytes(std::span<uint8_t>(r_state.released));
  p_bytes(std::span<uint8_t>(r_state.pressed));
  for (MouseDeviceState& device : r_state.devices) p_u32(device.mouse_lastbutton);
  for (MouseDeviceState& device : r_state.devices) p_u32(device.mouse_button);
  for (MouseDeviceState& device : r_state.devices) p_bytes(std::span<uint8_t>(device.held));
  for (MouseDeviceState& device : r_state.devices) p_bytes(std::span<uint8_t>(device.released));
  for (MouseDeviceState& device : r_state.devices) p_bytes(std::span<uint8_t>(device.pressed));
  for (MouseDeviceState& device : r_state.devices) p_bytes(std::span<uint8_t>(&device.wheel_up, 1));
  for (MouseDeviceState& device : r_state.devices) p_bytes(std::span<uint8_t>(&device.wheel_down, 1));
  p_s32(r_module.cursor_screen_x);
  p_s32(r_module.cursor_screen_y);
  p_s32(r_state.mouse_x);
  p_s32(r_state.mouse_y);
}

void Encode(std::span<uint8_t, kInputFrameSize> r_frame) {
  detail::InputModule& module = detail::Module();
  ByteWriter writer(r_frame);
  VisitFrame(
      module.state, module, [&](uint32_t& r_value) { writer.U32(r_value); },
      [&](std::span<uint8_t> r_flags) {
        for (uint8_t flag : r_flags) writer.Byte(flag);
      },
      [&](int32_t& r_value) { writer.U32(uint32_t(r_value)); });
  RUNNER_ASSERT(writer.At() == size_t(kInputFrameSize), "the input frame layout lost a field");
}

void Decode(std::span<const uint8_t, kInputFrameSize> p_frame) {
  detail::InputModule& module = detail::Module();
  platform::ByteReader reader(p_frame);
  VisitFrame(
      module.state, module, [&](uint32_t& r_value) { r_value = reader.U32(); },
      [&](std::span<uint8_t> r_flags) {
        for (uint8_t& flag : r_flags) flag = reader.U8();
      },
      [&](int32_t& r_value) { r_value = int32_t(reader.U32()); });
  // The text is read up to its terminator: a file cannot take that away.
  module.state.keyboard_string[kKeyboardStringUnits - 1] = 0;
}

// How a playback file is laid out: with the pads' header or as plain frames; nothing when it
// cannot be one (a header of another pad block, or a regular file that is not a whole number of
// frames: cut short). A stream (a pipe, a device) cannot be measured first: its frames are taken
// while whole, and a frame it cuts short ends the playback as the end of a file does.
struct PlaybackLayout {
  bool readable = false;
  bool with_pads = false;
  std::vector<uint8_t> frame_start;  // a stream's bytes read past, when they begin a frame
};

// Reads up to p_count bytes (fewer only at the end of the stream or on an error).
size_t ReadUpTo(int p_descriptor, uint8_t* out_bytes, size_t p_count) {
  size_t done = 0;
  while (done < p_count) {
    const ssize_t got = read(p_descriptor, out_bytes + done, p_count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

// Whether the header's pad block is this runner's; said when it is not.
bool PadBlockIsOurs(platform::ByteReader& r_reader, const char* p_name) {
  if (r_reader.U32() == uint32_t(kPadBlockSize)) return true;
  platform::DebugConsole().Output("Input playback file %s carries another gamepad layout: not played back\n",
                                  p_name);
  return false;
}

// Reads the layout from the file's start; p_probed holds the bytes of it already read (a
// pipe's first byte).
PlaybackLayout ReadPlaybackLayout(int p_descriptor, bool p_regular, uint64_t p_size,
                                  std::span<const uint8_t> p_probed, const char* p_name) {
  PlaybackLayout layout;
  std::array<uint8_t, kPadRecordingHeaderSize> header{};
  std::copy(p_probed.begin(), p_probed.end(), header.begin());
  const size_t got = p_probed.size() +
                     ReadUpTo(p_descriptor, header.data() + p_probed.size(), header.size() - p_probed.size());
  platform::ByteReader reader(header);
  layout.with_pads = got == header.size() && reader.U32() == kPadRecordingTag;
  if (layout.with_pads && !PadBlockIsOurs(reader, p_name)) return layout;
  if (!p_regular) {
    if (!layout.with_pads) layout.frame_start.assign(header.begin(), header.begin() + std::ptrdiff_t(got));
    layout.readable = true;
    return layout;
  }
  if (layout.with_pads ? p_size < kPadRecordingHeaderSize : lseek(p_descriptor, 0, SEEK_SET) != 0)
    return layout;
  const uint64_t frames = layout.with_pads ? p_size - kPadRecordingHeaderSize : p_size;
  const uint64_t frame_size = kInputFrameSize + (layout.with_pads ? kPadBlockSize : 0);
  layout.readable = frames % frame_size == 0;
  if (!layout.readable)
    platform::DebugConsole().Output(
        "Input playback file %s is not a whole number of %llu-byte frames: not played back\n", p_name,
        static_cast<unsigned long long>(frame_size));
  return layout;
}

// Takes the waiting off a descriptor opened without it; false when it cannot.
bool MakeBlocking(int p_descriptor) {
  const int flags = fcntl(p_descriptor, F_GETFL);
  return flags >= 0 && fcntl(p_descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The descriptor as a stream, or null (the descriptor closed).
FILE* StreamOf(int p_descriptor, const char* p_mode) {
  FILE* file = p_descriptor >= 0 ? fdopen(p_descriptor, p_mode) : nullptr;
  if (!file && p_descriptor >= 0) close(p_descriptor);
  return file;
}

// The playback file, opened without waiting: a named pipe that nobody writes is refused at once
// rather than waited on for ever. Null (said why) when it is not played back.
FILE* OpenPlayback(const std::string& p_name, PlaybackLayout* out_layout) {
  const int descriptor = open(p_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    platform::DebugConsole().OutputError("Input playback file %s cannot be opened (%s): not played back\n",
                                         p_name.c_str(), std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<FILE, detail::FileCloser> file(StreamOf(descriptor, "rb"));
  struct stat info;
  if (!file || fstat(descriptor, &info) != 0) return nullptr;
  std::vector<uint8_t> probed;
  if (S_ISFIFO(info.st_mode)) {
    // Without waiting, a pipe with no writer reads as ended; one whose writer has written
    // nothing yet, as empty for now.
    uint8_t first = 0;
    const ssize_t got = read(descriptor, &first, 1);
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
      platform::DebugConsole().OutputError(
          "Input playback file %s is a pipe with no writer: not played back\n", p_name.c_str());
      return nullptr;
    }
    if (got == 1) probed.push_back(first);
  }
  if (!MakeBlocking(descriptor)) return nullptr;
  *out_layout = ReadPlaybackLayout(descriptor, S_ISREG(info.st_mode),
                                   uint64_t(std::max<off_t>(info.st_size, 0)), probed, p_name.c_str());
  return out_layout->readable ? file.release() : nullptr;
}

// The recording file, opened without waiting: a named pipe that nobody reads is refused at once
// rather than filled until the runner stops for ever. Null (said why) when nothing is recorded.
FILE* OpenRecording(const std::string& p_name) {
  constexpr mode_t kNewFileMode = 0666;  // less the process's umask, as any new file
  const int descriptor =
      open(p_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0 || !MakeBlocking(descriptor)) {
    platform::DebugConsole().OutputError(
        "Input recording file %s cannot be written (%s): nothing is recorded\n", p_name.c_str(),
        std::strerror(errno));
    if (descriptor >= 0) close(descriptor);
    return nullptr;
  }
  return StreamOf(descriptor, "wb");
}

}  // namespace

void SetInputFileOptions(std::string_view p_record_file, std::string_view p_playback_file) {
  Files().record_name = std::string(p_record_file);
  Files().playback_name = std::string(p_playback_file);
}

void OpenInputFiles() {
  InputFiles& files = Files();
  CloseInputFiles();
  if (!files.playback_name.empty()) {
    PlaybackLayout layout;
    files.file.reset(OpenPlayback(files.playback_name, &layout));
    files.with_pads = layout.with_pads;
    files.frame_start = std::move(layout.frame_start);
    files.playing = files.file != nullptr;
  } else if (!files.record_name.empty()) {
    files.file.reset(OpenRecording(files.record_name));
    files.recording = files.file != nullptr;
    files.with_pads = true;
    if (files.file) {
      const std::array<uint8_t, kPadRecordingHeaderSize> header = PadRecordingHeader();
      (void)std::fwrite(header.data(), 1, header.size(), files.file.get());
    }
  }
  if (files.file) std::setvbuf(files.file.get(), nullptr, _IONBF, 0);
}

void CloseInputFiles() {
  InputFiles& files = Files();
  files.file.reset();
  files.frame_start.clear();
  files.playing = files.recording = files.with_pads = false;
}

bool InputFilePlaying() {
  return Files().playing;
}
bool InputFileRecording() {
  return Files().recording;
}

std::array<uint8_t, kInputFrameSize> EncodeInputFrame() {
  std::array<uint8_t, kInputFrameSize> frame{};
  Encode(frame);
  return frame;
}

std::array<uint8_t, kPadRecordingHeaderSize> PadRecordingHeader() {
  std::array<uint8_t, kPadRecordingHeaderSize> header{};
  ByteWriter writer(header);
  writer.U32(kPadRecordingTag);
  writer.U32(uint32_t(kPadBlockSize));
  return header;
}

static_assert(kPadRecordingFrameSize == kInputFrameSize + kPadBlockSize,
              "a recorded frame is a frame and a pad block");

std::array<uint8_t, kPadRecordingFrameSize> EncodePadRecordingFrame() {
  std::array<uint8_t, kPadRecordingFrameSize> frame{};
  Encode(std::span<uint8_t, kInputFrameSize>(frame.data(), kInputFrameSize));
  const std::array<uint8_t, kPadBlockSize> pads = EncodeStandardPads();
  std::copy(pads.begin(), pads.end(), frame.begin() + kInputFrameSize);
  return frame;
}

void InputFileReadFrame() {
  InputFiles& files = Files();
  FILE* file = files.file.get();
  if (!files.playing || !file) return;
  std::array<uint8_t, kPadRecordingFrameSize> bytes{};
  const size_t size = kInputFrameSize + (files.with_pads ? kPadBlockSize : 0);
  // A stream's first frame begins with the bytes read past while its header was looked for.
  const size_t started = files.frame_start.size();
  std::copy(files.frame_start.begin(), files.frame_start.end(), bytes.begin());
  files.frame_start.clear();
  if (started + std::fread(bytes.data() + started, 1, size - started, file) != size) return;
  Decode(std::span<const uint8_t, kInputFrameSize>(bytes.data(), kInputFrameSize));
  if (files.with_pads)
    DecodeStandardPads(
        std::span<const uint8_t, kPadBlockSize>(bytes.data() + kInputFrameSize, kPadBlockSize));
  // The frame keeps no device positions: the mouse's device 0 takes the played-back client
  // position, as the live transfer gives it, so that what reads the device's position
  // (device_mouse_x, device_mouse_x_to_gui) repeats the recorded run.
  InputState& state = detail::Module().state;
  state.devices[0].x = state.mouse_x;
  state.devices[0].y = state.mouse_y;
}

void InputFileWriteFrame() {
  FILE* file = Files().file.get();
  if (!Files().recording || !file) return;
  const std::array<uint8_t, kPadRecordingFrameSize> frame = EncodePadRecordingFrame();
  (void)std::fwrite(frame.data(), 1, frame.size(), file);
  std::fflush(file);
}

void WriteIOStateToBuffer(data::IBuffer& r_buffer) {
  std::vector<uint8_t> bytes(8 + size_t(kVirtualKeyCount) * kIORecordSize);
  ByteWriter writer(bytes);
  writer.U32(uint32_t(kIOBlockTag));
  writer.U32(uint32_t(kVirtualKeyCount));
  for (const VirtualKey& key : detail::Module().virtual_keys) {
    writer.U16(uint16_t(key.flags));
    writer.U16(uint16_t(key.index));
    for (int32_t value :
         {key.x, key.y, key.right, key.bottom, key.width, key.height, 0, 0, key.key, key.button})
      writer.U32(uint32_t(value));
  }
  (void)r_buffer.WriteBlock(bytes.data(), 1, int32_t(bytes.size()));
}

namespace {

bool ReadIOState(data::IBuffer& r_buffer, bool p_apply) {
  uint8_t header[8];
  if (r_buffer.ReadBlock(header, 1, sizeof header) != int32_t(sizeof header)) return false;
  platform::ByteReader header_reader(header);
  if (int32_t(header_reader.U32()) != kIOBlockTag) return false;
  const int32_t count = int32_t(header_reader.U32());
  if (count > kVirtualKeyCount) return false;
  VirtualKey keys[kVirtualKeyCount];
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) keys[i].index = int16_t(i);
  if (count > 0) {
    std::vector<uint8_t> bytes(size_t(count) * kIORecordSize);
    if (r_buffer.ReadBlock(bytes.data(), 1, int32_t(bytes.size())) != int32_t(bytes.size())) return false;
    platform::ByteReader reader(bytes);
    for (int32_t i = 0; i < count; ++i) {
      VirtualKey& key = keys[i];
      key.flags = int16_t(reader.U16());
      // The table's records know their own place: a record elsewhere is not one of ours.
      if (int16_t(reader.U16()) != i) return false;
      int32_t values[10];
      for (int32_t& value : values) value = int32_t(reader.U32());
      key.x = values[0], key.y = values[1], key.right = values[2], key.bottom = values[3];
      key.width = values[4], key.height = values[5], key.key = values[8], key.button = values[9];
    }
  }
  if (p_apply) std::copy(std::begin(keys), std::end(keys), std::begin(detail::Module().virtual_keys));
  return true;
}

}  // namespace

bool ReadIOStateFromBuffer(data::IBuffer& r_buffer) {
  return ReadIOState(r_buffer, true);
}
bool CheckIOStateInBuffer(data::IBuffer& r_buffer) {
  return ReadIOState(r_buffer, false);
}

}  // namespace input
