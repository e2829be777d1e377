// Audio input: the list of capture devices, inputs opened by handle, and their captured samples.
#include <algorithm>

#include "runner/audio/Audio_Playback.h"

namespace audio {

namespace {

constexpr const char kNotActive[] = "Handle did not map to an active audio input\n";

// The capturing input of a handle, or none.
AudioInput* CapturingInput(int32_t p_handle) {
  auto& inputs = Sounds().inputs;
  auto found = inputs.find(p_handle);
  return found != inputs.end() && found->second->IsCapturing() ? found->second.get() : nullptr;
}

// Names end in a zero character, and an empty name or the end of the string ends the list. Mic,
// zero, Line, zero is 9 characters: the names start at 0 and 4, and the next position, 9, is the
// end.
std::vector<std::string> SplitNames(const std::string& p_list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < p_list.size() && p_list[at] != '\0';) {
    const size_t end = p_list.find('\0', at);
    names.push_back(p_list.substr(at, end - at));
    // An unterminated last name needs its own case: `npos` + 1 wraps to 0 and the loop would start
    // over.
    at = end == std::string::npos ? p_list.size() : end + 1;
  }
  return names;
}

// Destroys the input, so pointers and iterators to it end here. Freed handles are reused oldest
// first.
void RemoveInput(int32_t p_handle) {
  SoundLibrary& sounds = Sounds();
  sounds.inputs.erase(p_handle);
  sounds.free_input_handles.push_back(p_handle);
}

}  // namespace

// A failed open still leaves an object, one without a device; `VVAL_InputStart` checks `HasDevice`
// and discards it.
AudioInput::AudioInput(std::string p_name) : m_name(std::move(p_name)) {
  m_device = OpenCaptureDeviceByName(m_name.c_str());
  if (m_device == nullptr)
    Log(LogLevel::Error, "Error: Unable to open audio input device '%s'\n", m_name.c_str());
}

bool AudioInput::Start() {
  if (m_device == nullptr) {
    Log(LogLevel::Error, "Error: Unable to capture from audio input device '%s'\n", m_name.c_str());
    return false;
  }
  m_device->StartCapture();
  m_capturing = true;
  return true;
}

// Also closes the device, so a stopped input isn't started again: both callers drop it from the
// map afterwards.
bool AudioInput::Stop() {
  if (!m_capturing) {
    Log(LogLevel::Error, "Error: Audio input device '%s' is not currently capturing\n", m_name.c_str());
    return false;
  }
  m_device->StopCapture();
  m_device->CloseCapture();
  m_capturing = false;
  return true;
}

// Device indices refer to the cached list, so it changes only when the set of names does. With A,
// B cached, finding B, A leaves index 0 on A, while finding B, C replaces the list.
int32_t RefreshInputDevices() {
  std::vector<std::string>& cached = Sounds().input_devices;
  std::vector<std::string> names = SplitNames(EnumerateCaptureDevices());
  if (names.empty()) {
    cached.clear();
    return 0;
  }
  // A mere change of order keeps the cached order.
  if (!std::is_permutation(names.begin(), names.end(), cached.begin(), cached.end()))
    cached = std::move(names);
  return int32_t(cached.size());
}

AudioResult VVAL_InputGetCount(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  *out_count = RefreshInputDevices();
  return AudioResult::Ok;
}

AudioResult VVAL_InputGetInfo(int32_t p_device, const char** out_name) {
  if (out_name == nullptr) return ReportNullParameter();
  // Refreshing first checks the index against the devices present now. The name handed out points
  // into the cache and lasts only until a refresh replaces or clears the list.
  const int32_t count = RefreshInputDevices();
  if (p_device < 0 || p_device >= count)
    return ReportNoSuchHandle("Index did not map to an existing audio input device\n");
  *out_name = Sounds().input_devices[size_t(p_device)].c_str();
  return AudioResult::Ok;
}

AudioResult VVAL_InputStart(int32_t p_device, int32_t* out_handle) {
  if (out_handle == nullptr) return ReportNullParameter();
  const int32_t count = RefreshInputDevices();
  if (p_device < 0 || p_device >= count)
    return ReportNoSuchHandle("Index does not map to an existing audio input device\n");
  SoundLibrary& sounds = Sounds();
  const std::string name = sounds.input_devices[size_t(p_device)];
  // Open inputs are matched by name, because a device's index can change between refreshes while
  // its input stays open.
  auto found = std::find_if(sounds.inputs.begin(), sounds.inputs.end(),
                            [&](const auto& entry) { return entry.second->Name() == name; });
  if (found == sounds.inputs.end()) {
    int32_t handle = sounds.next_input_handle;
    // Freed handles go first. With 0 and 1 open and 0 stopped, the next start gets 0 and the one
    // after it 2.
    if (!sounds.free_input_handles.empty()) {
      handle = sounds.free_input_handles.front();
      sounds.free_input_handles.pop_front();
    } else {
      ++sounds.next_input_handle;
    }
    found = sounds.inputs.emplace(handle, std::make_unique<AudioInput>(name)).first;
    // The entry is already in the map, so a failed open has to take it out and give the handle
    // back.
    if (!found->second->HasDevice()) {
      RemoveInput(handle);
      return ReportAudioError(AudioResult::Failed, "Failed to open audio input device\n");
    }
  }
  AudioInput& input = *found->second;
  // One device name has one input; a second start is refused and doesn't share the handle.
  if (input.IsCapturing())
    return ReportAudioError(AudioResult::NotAllowed, "Audio input device is already active\n");
  if (!input.Start()) return ReportAudioError(AudioResult::Failed, "Failed to start audio input device\n");
  *out_handle = found->first;
  return AudioResult::Ok;
}

AudioResult VVAL_InputStop(int32_t p_handle) {
  AudioInput* input = CapturingInput(p_handle);
  if (input == nullptr) return ReportNoSuchHandle(kNotActive);
  if (!input->Stop()) return ReportAudioError(AudioResult::Failed, "Failed to close audio input device\n");
  // `input` dangles from here on.
  RemoveInput(p_handle);
  return AudioResult::Ok;
}

AudioResult VVAL_InputGetNumActive(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  *out_count = int32_t(Sounds().inputs.size());
  return AudioResult::Ok;
}

AudioResult VVAL_InputGetAvailable(int32_t p_handle, int32_t* out_bytes) {
  if (out_bytes == nullptr) return ReportNullParameter();
  AudioInput* input = CapturingInput(p_handle);
  if (input == nullptr) return ReportNoSuchHandle(kNotActive);
  // Starts at 0, so a query that writes nothing reports no data. The result is in bytes, two per
  // sample: 480 samples give 960.
  int32_t samples = 0;
  vvalcGetIntegerv(input->Device(), kQueryCaptureSamples, 1, &samples);
  *out_bytes = samples * 2;
  return AudioResult::Ok;
}

// The size is in bytes and must be even, since a sample takes two: 960 bytes ask for 480 samples.
// Ok doesn't say how many samples arrived; `VVAL_InputGetAvailable` tells beforehand how many
// bytes are waiting.
AudioResult VVAL_InputGetData(int32_t p_handle, int16_t* r_buffer, int32_t p_bytes) {
  if (r_buffer == nullptr) return ReportNullParameter();
  if (p_bytes < 0)
    return ReportAudioError(AudioResult::OutOfRange,
                            "Requested audio input data size cannot be less than 0\n");
  if (p_bytes % 2 != 0)
    return ReportAudioError(AudioResult::OutOfRange,
                            "Requested audio input data size must be a multiple of 2\n");
  AudioInput* input = CapturingInput(p_handle);
  if (input == nullptr) return ReportNoSuchHandle(kNotActive);
  (void)input->Device()->ReadCapturedSamples(r_buffer, p_bytes / 2);
  return AudioResult::Ok;
}

// Entries are erased together after the loop, since `RemoveInput` inside it would invalidate the
// iteration. Handles start again from 0, so a handle kept from before may later name a different
// input.
void Audio_StopAllInputs() {
  SoundLibrary& sounds = Sounds();
  for (auto& [handle, input] : sounds.inputs)
    if (input->IsCapturing()) (void)input->Stop();
  sounds.inputs.clear();
  sounds.free_input_handles.clear();
  sounds.next_input_handle = 0;
}

}  // namespace audio
