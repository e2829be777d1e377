// The debug input recorder behind debug_input_record, debug_input_save and debug_input_playback:
// a recording of chosen parts of the step's input state, saved zlib-compressed into the save
// area, and its replay over the live input.
//
// A recording is little-endian values with no gaps: the version (20833), the random generator's
// seed, state index and sixteen state words, a reserved 0, the frame count (filled in at the
// save), the flags and the label (NUL-terminated, empty); then one frame a step. A played file
// is outside input: it is decompressed within a size limit, and a frame that does not fit in
// what is left ends the playback as the end of the recording does, with nothing of it applied.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Record.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace input {

namespace {

// Keeps one recorder state in the input module and moves it through two paths. To record,
// InputRecorderStart writes the header, InputRecorderRecordFrame appends frames, and
// InputRecorderSave fills in the count, packs the buffer and drops it once it is written. To
// replay, InputRecorderLoad unpacks a file and takes over its flags, InputRecorderStartPlayback
// arms it, and InputRecorderPlayFrame reads a frame into a temporary before applying it. Frames
// carry no tags or sizes of their own: the flags alone decide what is in them, so the writing and
// reading functions must keep the same order of fields.
constexpr int32_t kRecordingVersion = 20833;
// The flags are bits that can be combined, and a recording stores them so that playback knows the
// shape of its frames. For example, 5 records device 0 and the keyboard. With 3 the all-devices
// bit wins over the device 0 bit, so ten devices are written, not eleven.
constexpr int32_t kRecordAllDevices = 0x2;
constexpr int32_t kRecordDevice0 = 0x1;
constexpr int32_t kRecordKeyboard = 0x4;
constexpr size_t kEndMargin = 16;                 // playback ends this many bytes before the end
constexpr uLong kMaxRecordingBytes = 256u << 20;  // the largest recording a file may unpack to
constexpr int32_t kRecorderAsyncSubtypeSystem = 75;
constexpr size_t kPathCapacity = 4096;

using InputRecorder = detail::InputRecorderState;

InputRecorder& Recorder() {
  return detail::Module().recorder;
}

void Say(const char* p_text) {
  // The text goes in as an argument, not as the format, so a percent sign in it would print as it
  // stands.
  platform::DebugConsole().Output("%s", p_text);
}

// The devices a recording carries: none, device 0, or all ten.
int32_t RecordedDevices(int32_t p_flags) {
  if ((p_flags & kRecordAllDevices) != 0) return kPointerDevices;
  return (p_flags & kRecordDevice0) != 0 ? 1 : 0;
}

void Put(std::vector<uint8_t>& r_bytes, uint32_t p_value) {
  // Lowest byte first, whatever the machine's own order: the version 20833 (0x5161) becomes the
  // bytes 61 51 00 00.
  for (int32_t shift = 0; shift < 32; shift += 8) r_bytes.push_back(uint8_t(p_value >> shift));
}
// Overwrites four bytes that must already be in the buffer; it does not grow it. InputRecorderSave
// uses it on the place InputRecorderStart held for the frame count.
void PutAt(std::vector<uint8_t>& r_bytes, size_t p_at, uint32_t p_value) {
  for (int32_t i = 0; i < 4; ++i) r_bytes[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
}

// Reads little-endian values; a read past the end fails the reader and gives 0.
class RecordingReader {
 public:
  // The bytes are held by reference, so the vector must outlive the reader and stay unchanged
  // while it reads. Positions count from the start of the whole vector, which lets At() be kept as
  // the next frame's start.
  RecordingReader(const std::vector<uint8_t>& p_bytes, size_t p_at, size_t p_end)
      : m_bytes(p_bytes), m_at(p_at), m_end(std::min(p_end, p_bytes.size())) {}
  uint32_t U32() {
    // The test for a position past the end comes before the subtraction, which is unsigned and
    // would otherwise wrap to a huge remainder. A failure lasts: later reads give 0 too, so a
    // caller can read a whole frame and ask Failed() once.
    if (m_failed || m_at > m_end || m_end - m_at < 4) {
      m_failed = true;
      return 0;
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < 4; ++i) value |= uint32_t(m_bytes[m_at + size_t(i)]) << (8 * i);
    m_at += 4;
    return value;
  }
  int32_t S32() { return int32_t(U32()); }
  bool Flag() { return U32() != 0; }
  std::string Text() {
    std::string text;
    while (!m_failed && m_at < m_end && m_bytes[m_at] != 0) text += char(m_bytes[m_at++]);
    // Reaching the end without a terminator is a failure, even though the text read so far is
    // still returned.
    if (m_at >= m_end) m_failed = true;
    // Steps over the terminator. After a failure this can leave the position one past the end,
    // which the other methods allow for.
    ++m_at;
    return text;
  }
  void Fail() { m_failed = true; }
  [[nodiscard]] size_t Remaining() const { return m_failed || m_at > m_end ? 0 : m_end - m_at; }
  [[nodiscard]] bool Failed() const { return m_failed; }
  [[nodiscard]] size_t At() const { return m_at; }

 private:
  const std::vector<uint8_t>& m_bytes;
  size_t m_at;
  size_t m_end;
  bool m_failed = false;
};

// ---- One frame ------------------------------------------------------------------------------

void RecordDevice(std::vector<uint8_t>& r_bytes, const MouseDeviceState& p_device) {
  // Each value takes a full 32-bit word, flags included, as the reader takes nothing smaller.
  // ReadDevice must follow any change of order here.
  Put(r_bytes, uint32_t(p_device.x));
  Put(r_bytes, uint32_t(p_device.y));
  Put(r_bytes, p_device.mouse_lastbutton);
  Put(r_bytes, p_device.mouse_button);
  for (int32_t b = 0; b < kMouseButtons; ++b) {
    Put(r_bytes, p_device.held[b] != 0);
    Put(r_bytes, p_device.released[b] != 0);
    Put(r_bytes, p_device.pressed[b] != 0);
  }
  Put(r_bytes, p_device.wheel_up != 0);
  Put(r_bytes, p_device.wheel_down != 0);
}

void RecordKeyboard(std::vector<uint8_t>& r_bytes, const detail::InputModule& p_module,
                    int32_t p_previous_length) {
  const InputState& state = p_module.state;
  Put(r_bytes, state.keyboard_lastkey);
  Put(r_bytes, state.keyboard_key);
  Put(r_bytes, state.keyboard_lastchar);
  // The count comes from the module and is used as an index limit below, so it is first held
  // within the text array.
  const int32_t length = std::clamp(p_module.keyboard_string_length, 0, kKeyboardStringUnits);
  const int32_t added = length - p_previous_length;
  // Text is stored as a change of length since the previous frame. From 3 units to 5, this writes
  // 2 and then units 3 and 4. From 5 to 2, it writes -3 as its unsigned bit pattern and no units,
  // since the loop starts past the end.
  Put(r_bytes, uint32_t(added));
  for (int32_t i = std::max(p_previous_length, 0); i < length; ++i) Put(r_bytes, state.keyboard_string[i]);
  for (int32_t key = 0; key < kKeyCount; ++key) {
    Put(r_bytes, state.held[key] != 0);
    Put(r_bytes, state.released[key] != 0);
    Put(r_bytes, state.pressed[key] != 0);
  }
  Put(r_bytes, state.any_key_a != 0);
  Put(r_bytes, state.any_key_b != 0);
  Put(r_bytes, state.any_key_c != 0);
}

// A played frame, read whole before any of it is applied.
struct PlayedFrame {
  MouseDeviceState devices[kPointerDevices];
  InputState keys;  // keys, key flags, the last key and character, the any-key flags
  std::vector<uint32_t> added;
  // How many units to take off the end of the text. A frame either removes or adds: when this is
  // above zero, the added list is empty.
  int32_t removed = 0;
};

void ReadDevice(RecordingReader& r_reader, MouseDeviceState& r_device) {
  r_device.x = r_reader.S32();
  r_device.y = r_reader.S32();
  r_device.mouse_lastbutton = r_reader.U32();
  r_device.mouse_button = r_reader.U32();
  for (int32_t b = 0; b < kMouseButtons; ++b) {
    r_device.held[b] = r_reader.Flag();
    r_device.released[b] = r_reader.Flag();
    r_device.pressed[b] = r_reader.Flag();
  }
  r_device.wheel_up = r_reader.Flag();
  r_device.wheel_down = r_reader.Flag();
}

void ReadKeyboard(RecordingReader& r_reader, PlayedFrame& r_frame) {
  InputState& keys = r_frame.keys;
  keys.keyboard_lastkey = r_reader.U32();
  keys.keyboard_key = r_reader.U32();
  keys.keyboard_lastchar = r_reader.U32();
  const int32_t count = r_reader.S32();
  // A negative count means removal. The smallest 32-bit value has no positive counterpart, so
  // negating it would overflow; it becomes the largest count instead, and ApplyKeyboard limits
  // that to the text there is.
  if (count < 0) r_frame.removed = count == INT32_MIN ? INT32_MAX : -count;
  // Each added unit takes four bytes: a count the rest cannot hold fails the frame.
  if (count > 0 && size_t(count) > r_reader.Remaining() / 4) {
    // Failing here keeps a huge count from growing the list before the data runs out. With 40
    // bytes left, 10 units pass this test and 11 do not.
    r_reader.Fail();
    return;
  }
  for (int32_t i = 0; i < count; ++i) r_frame.added.push_back(r_reader.U32());
  for (int32_t key = 0; key < kKeyCount; ++key) {
    keys.held[key] = r_reader.Flag();
    keys.released[key] = r_reader.Flag();
    keys.pressed[key] = r_reader.Flag();
  }
  keys.any_key_a = r_reader.Flag();
  keys.any_key_b = r_reader.Flag();
  keys.any_key_c = r_reader.Flag();
}

// The frame's devices from p_count on were not read and hold no recorded values, so they must not
// be copied. Copying field by field leaves anything else a live device holds as it was.
void ApplyDevices(const PlayedFrame& p_frame, int32_t p_count) {
  InputState& state = detail::Module().state;
  for (int32_t d = 0; d < p_count; ++d) {
    MouseDeviceState& device = state.devices[d];
    const MouseDeviceState& played = p_frame.devices[d];
    device.x = played.x;
    device.y = played.y;
    device.mouse_lastbutton = played.mouse_lastbutton;
    device.mouse_button = played.mouse_button;
    std::copy_n(played.held, kMouseButtons, device.held);
    std::copy_n(played.released, kMouseButtons, device.released);
    std::copy_n(played.pressed, kMouseButtons, device.pressed);
    device.wheel_up = played.wheel_up;
    device.wheel_down = played.wheel_down;
  }
}

// The keys replace the step's; the text changes the pending text, which the next step takes.
void ApplyKeyboard(const PlayedFrame& p_frame) {
  detail::InputModule& module = detail::Module();
  InputState& state = module.state;
  const InputState& keys = p_frame.keys;
  state.keyboard_lastkey = keys.keyboard_lastkey;
  state.keyboard_key = keys.keyboard_key;
  state.keyboard_lastchar = keys.keyboard_lastchar;
  std::copy_n(keys.held, kKeyCount, state.held);
  std::copy_n(keys.released, kKeyCount, state.released);
  std::copy_n(keys.pressed, kKeyCount, state.pressed);
  state.any_key_a = keys.any_key_a;
  state.any_key_b = keys.any_key_b;
  state.any_key_c = keys.any_key_c;
  uint32_t* text = module.pending.keyboard_string;
  int32_t& length = module.keyboard_string_length;
  // The limit comes first because the length indexes the array below.
  length = std::clamp(length, 0, kKeyboardStringMaxTyped);
  // Removing more than there is empties the text: length 5 with 8 to remove gives 0, not -3.
  length -= std::min(p_frame.removed, length);
  for (uint32_t unit : p_frame.added)
    if (length < kKeyboardStringMaxTyped) text[length++] = unit;
  // The loop above stops adding at kKeyboardStringMaxTyped, so the terminator lands at that index
  // at the latest. Units beyond the limit are dropped.
  text[length] = 0;
}

// The loaded recording and its position stay as they are, so starting playback again ends at the
// next frame; InputRecorderLoad must run first to replay from the beginning.
void EndPlayback(InputRecorder& r_recorder) {
  platform::DebugConsole().Output("Ending playback as we have reached the end of the buffer %d\n",
                                  int32_t(r_recorder.play_size));
  r_recorder.playing = false;
  const char* keys[] = {"type"};
  const double reals[] = {0};
  const char* texts[] = {"ReplayPlaybackStopped"};
  (void)data::PostAsyncEvent(data::CreateDsMapFromPairs(1, keys, reals, texts), kRecorderAsyncSubtypeSystem);
}

// ---- The random generator -------------------------------------------------------------------

void PutRandomState(std::vector<uint8_t>& r_bytes) {
  uint32_t seed = 0, index = 0, words[kRandomStateWords] = {};
  detail::Runner().RandomState(&seed, &index, words);
  Put(r_bytes, seed);
  Put(r_bytes, index);
  for (uint32_t word : words) Put(r_bytes, word);
}

void ReadRandomState(RecordingReader& r_reader) {
  const uint32_t seed = r_reader.U32();
  const uint32_t index = r_reader.U32();
  uint32_t words[kRandomStateWords] = {};
  for (uint32_t& word : words) word = r_reader.U32();
  // All the words are read before the generator is touched, so a header cut short leaves the
  // running generator alone.
  if (r_reader.Failed()) return;
  detail::Runner().SetRandomState(seed, index, words);
}

// ---- Files ----------------------------------------------------------------------------------

// The whole file by its read path, else from the save area; empty when neither has it.
std::vector<uint8_t> ReadRecordingFile(const char* p_name) {
  int32_t size = 0;
  unsigned char* bytes = nullptr;
  char path[kPathCapacity] = {};
  if (data::MapPathForRead(path, int32_t(sizeof path), p_name) == 0 && path[0] != 0)
    bytes = data::ReadFileUtf8(path, &size);
  // Covers both a name that maps to no path and a mapped file that could not be read.
  if (bytes == nullptr) bytes = data::ReadSaveAreaFile(p_name, &size);
  if (bytes == nullptr) return {};
  // Copied so that the loader's block can be released at once with script::MemFree. A file of no
  // bytes gives an empty vector, which InputRecorderLoad treats like a missing file.
  std::vector<uint8_t> copy(bytes, bytes + std::max(size, 0));
  script::MemFree(bytes);
  return copy;
}

// One zlib stream inflated within kMaxRecordingBytes; empty when it is not one or is larger.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& p_packed) {
  std::vector<uint8_t> out;
  // Zeroed fields make zlib use its own allocator and start with no input.
  z_stream stream{};
  if (p_packed.empty() || inflateInit(&stream) != Z_OK) return out;
  stream.next_in = const_cast<Bytef*>(p_packed.data());
  stream.avail_in = uInt(p_packed.size());
  uint8_t chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - stream.avail_out;
    // The size is tested before the chunk is added, so the output never passes the limit, however
    // far a small file would expand. Breaking out, not returning, still reaches inflateEnd.
    if ((status != Z_OK && status != Z_STREAM_END) || out.size() + produced > kMaxRecordingBytes) {
      status = Z_DATA_ERROR;
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (status == Z_OK && produced == 0 && stream.avail_in == 0) status = Z_DATA_ERROR;  // cut short
  }
  inflateEnd(&stream);
  // Only a stream that reached its proper end counts; a partial result is thrown away whole.
  if (status != Z_STREAM_END) out.clear();
  return out;
}

}  // namespace

// ---- Recording ------------------------------------------------------------------------------

void InputRecorderStart(int32_t p_flags) {
  InputRecorder& recorder = Recorder();
  if (recorder.playing) return Say("Input already playing back, can't record\n");
  if (recorder.recording) return Say("Input already recording, can't record\n");
  // A buffer can be left without recording being on: a save that fails keeps it. Starting is
  // refused then, so the unsaved frames are not lost.
  if (recorder.record) return Say("Record buffer already set, can't record\n");
  std::vector<uint8_t>& bytes = recorder.record.emplace();
  bytes.reserve(1024);
  recorder.recording = true;
  recorder.flags = p_flags;
  Put(bytes, uint32_t(kRecordingVersion));
  PutRandomState(bytes);
  Put(bytes, 0);  // reserved
  // Remembers where the count goes, as it is not known until the save. With sixteen state words
  // this is offset 80: version 4, seed and index 8, words 64, reserved 4.
  recorder.frame_count_at = bytes.size();
  Put(bytes, 0);
  Put(bytes, uint32_t(p_flags));
  bytes.insert(bytes.end(), recorder.label.begin(), recorder.label.end());
  bytes.push_back(0);
  recorder.frames = 0;
  // Text already typed is taken as the starting point, so the first frame carries only what
  // changes after this.
  recorder.previous_text_length = detail::Module().keyboard_string_length;
}

void InputRecorderRecordFrame() {
  InputRecorder& recorder = Recorder();
  if (!recorder.recording) return Say("Not recording, can't record frame\n");
  if (!recorder.record) return Say("Unable to find RecordBuffer, can't record frame\n");
  const detail::InputModule& module = detail::Module();
  ++recorder.frames;
  for (int32_t d = 0; d < RecordedDevices(recorder.flags); ++d)
    RecordDevice(*recorder.record, module.state.devices[d]);
  if ((recorder.flags & kRecordKeyboard) != 0)
    RecordKeyboard(*recorder.record, module,
                   std::clamp(recorder.previous_text_length, 0, kKeyboardStringUnits));
  recorder.previous_text_length = module.keyboard_string_length;
}

void InputRecorderSave(const char* p_name) {
  InputRecorder& recorder = Recorder();
  // Recording stops even when the save fails. The buffer is then kept, so the save can be tried
  // again, perhaps under another name.
  recorder.recording = false;
  if (!recorder.record) return Say("Unable to find RecordBuffer, can't save recording\n");
  std::vector<uint8_t>& bytes = *recorder.record;
  PutAt(bytes, recorder.frame_count_at, uint32_t(recorder.frames));
  // The buffer is sized for zlib's worst case; compress then sets packed_size to the real length,
  // and only that much is written.
  uLongf packed_size = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress(packed.data(), &packed_size, bytes.data(), uLong(bytes.size())) != Z_OK || packed_size == 0)
    return Say("Unable to Compress buffer\n");
  if (!data::WriteFileToSaveArea(p_name, packed.data(), int32_t(packed_size)))
    return platform::DebugConsole().OutputError("Unable to write the input recording %s\n", p_name);
  recorder.record.reset();
}

// ---- Playback -------------------------------------------------------------------------------

void InputRecorderLoad(const char* p_name) {
  InputRecorder& recorder = Recorder();
  const std::vector<uint8_t> packed = ReadRecordingFile(p_name);
  if (packed.empty()) {
    platform::DebugConsole().OutputError("Unable to load file unable to playback input %s\n", p_name);
    return;
  }
  // Data that cannot be unpacked comes back empty, so the version below reads as 0 and is refused
  // as a mismatch.
  recorder.play = Inflate(packed);
  recorder.has_play = true;
  recorder.play_at = 0;
  RecordingReader reader(recorder.play, 0, recorder.play.size());
  const int32_t version = reader.S32();
  if (version != kRecordingVersion) {
    platform::DebugConsole().Output("Version mismatch in input playback %d to %d \n", version,
                                    kRecordingVersion);
    // A size of 0 makes the first played frame end the playback and post its event, instead of
    // reporting a missing buffer.
    recorder.play_size = 0;
    return;
  }
  // The generator changes here, at the load, not when playback starts.
  ReadRandomState(reader);
  (void)reader.S32();  // reserved
  // The count is only printed. Playback ends by the bytes left, so a wrong count in the file does
  // no more than print wrongly.
  const int32_t frames = reader.S32();
  recorder.flags = reader.S32();
  recorder.label = reader.Text();
  recorder.play_at = reader.At();
  recorder.play_size = reader.Failed() ? 0 : recorder.play.size();
  platform::DebugConsole().Output("Found input playback of %d frames \n", frames);
}

void InputRecorderStartPlayback() {
  InputRecorder& recorder = Recorder();
  if (recorder.playing) return Say("Input already playing back\n");
  if (recorder.recording) return Say("Input already recording, can't playback\n");
  recorder.playing = true;
}

void InputRecorderPlayFrame() {
  InputRecorder& recorder = Recorder();
  if (recorder.recording) return Say("Recording, can't playback frame\n");
  if (!recorder.has_play) return Say("Unable to find PlayBuffer, can't playback frame\n");
  // The size is compared first because subtracting the margin from a smaller unsigned size would
  // wrap. For a recording of 1000 bytes, playback ends once the position reaches 984.
  if (recorder.play_size < kEndMargin || recorder.play_at >= recorder.play_size - kEndMargin)
    return EndPlayback(recorder);
  RecordingReader reader(recorder.play, recorder.play_at, recorder.play_size);
  PlayedFrame frame;
  const int32_t devices = RecordedDevices(recorder.flags);
  for (int32_t d = 0; d < devices; ++d) ReadDevice(reader, frame.devices[d]);
  const bool keyboard = (recorder.flags & kRecordKeyboard) != 0;
  if (keyboard) ReadKeyboard(reader, frame);
  // A frame cut short, or one of no values (flags that record nothing), ends the playback.
  if (reader.Failed() || reader.At() == recorder.play_at) return EndPlayback(recorder);
  // The position moves only after the whole frame has been read, and before anything is applied.
  recorder.play_at = reader.At();
  ApplyDevices(frame, devices);
  if (keyboard) ApplyKeyboard(frame);
}

bool InputRecorderRecording() {
  return Recorder().recording;
}
bool InputRecorderPlaying() {
  return Recorder().playing;
}

void InputRecorderReset() {
  // Assigning a new state also frees both buffers, so a recording not yet saved is dropped.
  Recorder() = InputRecorder();
}

}  // namespace input
