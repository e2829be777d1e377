// The -record / -playback input file and the saved-game block of the virtual keys.
#include "runner/input/Input_Record.h"

#include <algorithm>
#include <array>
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
// cannot be one (a header of another pad block, or not a whole number of frames: cut short).
struct PlaybackLayout {
  bool readable = false;
  bool with_pads = false;
};

PlaybackLayout ReadPlaybackLayout(FILE* p_file, const char* p_name) {
  long size = -1;
  if (std::fseek(p_file, 0, SEEK_END) == 0) size = std::ftell(p_file);
  std::rewind(p_file);
  PlaybackLayout layout;
  std::array<uint8_t, kPadRecordingHeaderSize> header{};
  if (size >= kPadRecordingHeaderSize &&
      std::fread(header.data(), 1, header.size(), p_file) == header.size()) {
    platform::ByteReader reader(header);
    layout.with_pads = reader.U32() == kPadRecordingTag;
    if (layout.with_pads && reader.U32() != uint32_t(kPadBlockSize)) {
      platform::DebugConsole().Output(
          "Input playback file %s carries another gamepad layout: not played back\n", p_name);
      return layout;
    }
  }
  if (!layout.with_pads) std::rewind(p_file);
  const long frames = layout.with_pads ? size - kPadRecordingHeaderSize : size;
  const long frame_size = kInputFrameSize + (layout.with_pads ? kPadBlockSize : 0);
  layout.readable = frames >= 0 && frames % frame_size == 0;
  if (!layout.readable)
    platform::DebugConsole().Output(
        "Input playback file %s is not a whole number of %ld-byte frames: not played back\n", p_name,
        frame_size);
  return layout;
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
    files.file.reset(data::FileOpenUtf8(files.playback_name.c_str(), "rb"));
    if (files.file) {
      const PlaybackLayout layout = ReadPlaybackLayout(files.file.get(), files.playback_name.c_str());
      if (!layout.readable) files.file.reset();
      files.with_pads = layout.with_pads;
    }
    files.playing = files.file != nullptr;
  } else if (!files.record_name.empty()) {
    files.file.reset(data::FileOpenUtf8(files.record_name.c_str(), "w+b"));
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
  FILE* file = Files().file.get();
  if (!Files().playing || !file) return;
  std::array<uint8_t, kPadRecordingFrameSize> bytes{};
  const size_t size = kInputFrameSize + (Files().with_pads ? kPadBlockSize : 0);
  if (std::fread(bytes.data(), 1, size, file) != size) return;
  Decode(std::span<const uint8_t, kInputFrameSize>(bytes.data(), kInputFrameSize));
  if (Files().with_pads)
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
