/*
 * Answers questions about sample formats, opens and closes output devices, runs the silent
 * device's clock and binds devices to contexts. Opening puts each backend through the same open
 * steps and ends at the null device, whose thread calls MixDue in a loop; MixDue mixes for the
 * current context only while that context is bound to this device. ServiceDeviceChange joins these
 * parts: it unbinds the device, closes it, opens another and binds that to the same context. The
 * shared state sits in Library().devices, which must exist before a device is constructed, because
 * the constructor reads a flag there.
 */
#include "runner/audio/Audio_Device.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/audio/Audio_Capture.h"
#include "runner/audio/Audio_Mixer.h"
#include "runner/platform/Platform.h"

namespace audio {

namespace {

struct FormatLayout {
  SampleFormat format;
  int32_t channels;
  int32_t bytes;
};

// Order matters: FormatFromChannelsAndBytes returns the first match, so 4 channels of 1 byte give
// Quad8 only while that row stands before QuadAlt8.
constexpr FormatLayout kFormatLayouts[] = {
    {SampleFormat::Mono8, 1, 1},         {SampleFormat::Mono16, 1, 2},
    {SampleFormat::Stereo8, 2, 1},       {SampleFormat::Stereo16, 2, 2},
    {SampleFormat::Quad8, 4, 1},         {SampleFormat::Quad16, 4, 2},
    {SampleFormat::Quad32, 4, 4},        {SampleFormat::Surround51_8, 6, 1},
    {SampleFormat::Surround51_16, 6, 2}, {SampleFormat::Surround51_32, 6, 4},
    {SampleFormat::Surround61_8, 7, 1},  {SampleFormat::Surround61_16, 7, 2},
    {SampleFormat::Surround61_32, 7, 4}, {SampleFormat::Surround71_8, 8, 1},
    {SampleFormat::Surround71_16, 8, 2}, {SampleFormat::Surround71_32, 8, 4},
    {SampleFormat::QuadAlt8, 4, 1},      {SampleFormat::QuadAlt16, 4, 2},
    {SampleFormat::MonoFloat, 1, 4},     {SampleFormat::StereoFloat, 2, 4},
    {SampleFormat::MonoDouble, 1, 8},    {SampleFormat::StereoDouble, 2, 8},
};

const FormatLayout* FindLayout(uint32_t p_format) {
  for (const FormatLayout& layout : kFormatLayouts)
    if (static_cast<uint32_t>(layout.format) == p_format) return &layout;
  return nullptr;
}

// Static storage, so the span DefaultOutputBackends returns stays valid.
constexpr OutputBackend kDefaultBackends[] = {{"sdl", CreateSdlOutputDevice}};

DeviceLayerState& Devices() {
  return *Library().devices;
}

// Runs the four open steps; false at the first step that leaves a device error.
bool RunOpenSteps(ALCdevice_struct& p_device, bool p_check) {
  // vvalGetError comes first in the test on purpose: it clears the error as it reads it, so a
  // step's error is taken even when p_check is false and doesn't linger for a later caller.
  auto failed = [&] { return vvalGetError() != DeviceError::None && p_check; };
  p_device.OpenPlayback("null");
  if (failed()) return false;
  // The layout has to be complete before StartMixing, since the mixing thread reads it without
  // expecting it to change.
  InitSpeakerLayout(p_device);
  if (failed()) return false;
  p_device.StartPlayback();
  if (failed()) return false;
  p_device.StartMixing();
  return !failed();
}

}  // namespace

// An unknown format gives 0, so check the result before dividing by it.
int32_t FormatChannels(uint32_t p_format) {
  const FormatLayout* layout = FindLayout(p_format);
  return layout != nullptr ? layout->channels : 0;
}

int32_t FormatBytesPerSample(uint32_t p_format) {
  const FormatLayout* layout = FindLayout(p_format);
  return layout != nullptr ? layout->bytes : 0;
}

// Both tests are numeric ranges over the enum's values: a new enumerator numbered between two ends
// would count as loadable.
bool IsLoadableFormat(uint32_t p_format) {
  return (p_format >= static_cast<uint32_t>(SampleFormat::Mono8) &&
          p_format <= static_cast<uint32_t>(SampleFormat::Stereo16)) ||
         (p_format >= static_cast<uint32_t>(SampleFormat::MonoFloat) &&
          p_format <= static_cast<uint32_t>(SampleFormat::StereoDouble));
}

std::optional<SampleFormat> FormatFromChannelsAndBytes(int32_t p_channels, int32_t p_bytes) {
  // The first format of a shape is the answer: the second quad pair never is.
  for (const FormatLayout& layout : kFormatLayouts)
    if (layout.channels == p_channels && layout.bytes == p_bytes) return layout.format;
  return std::nullopt;
}

std::atomic<bool>& DeviceChangePending() {
  return Library().devices->change_pending;
}

std::atomic<bool>& FirstDeviceFlag() {
  return Library().devices->first_device;
}

// The flag starts true and goes false at the first signalled device change, so devices made before
// that don't catch up and those made later do.
ALCdevice_struct::ALCdevice_struct() : catch_up(!FirstDeviceFlag().load()) {}

int64_t ALCdevice_struct::Now() const {
  return platform::NowNanoseconds();
}

// ---- Null device --------------------------------------------------------------------------

ALCdevice_null::ALCdevice_null(AudioClock p_clock)
    : m_clock(p_clock != nullptr ? p_clock : platform::NowNanoseconds) {}

// The thread works on this object's members, so it must be joined before they are destroyed.
ALCdevice_null::~ALCdevice_null() {
  StopMixing();
}

// The file's layout is taken from the format and rate at this moment (Stereo16 gives 2 channels of
// 16 bits), so set both before calling.
bool ALCdevice_null::RecordTo(const std::string& p_path) {
  return m_recording.Open(p_path, FormatChannels(format), FormatBytesPerSample(format) * 8, sample_rate);
}

void ALCdevice_null::StartMixing() {
  if (m_thread != nullptr) return;
  // Kept as a copy so that the join goes through the same service that created the thread. It must
  // be filled before create, because the new thread reads it.
  m_thread_functions = Library().thread;
  // Cleared before the thread starts; after an earlier StopMixing it is still true and the new
  // loop would end at once.
  m_stop.store(false);
  m_thread_functions.create(&m_thread, MixThread, this);
}

void ALCdevice_null::StopMixing() {
  if (m_thread == nullptr) return;
  m_stop.store(true);
  m_thread_functions.join(m_thread);
  m_thread = nullptr;
}

// At the default 1600 frames and 48000 Hz a block lasts 33333 whole microseconds, so the step is
// 33,333,000 ns.
int64_t ALCdevice_null::BlockStepNanoseconds() const {
  const double seconds = double(update_size) / double(sample_rate);
  return int64_t(seconds * 1e6) * 1000;  // whole microseconds of one block
}

int32_t ALCdevice_null::MixDue(int64_t p_now) {
  if (!m_has_origin) {
    m_has_origin = true;
    m_t0 = p_now;
    return 0;
  }
  // Frames elapsed since the block start. With the defaults, 80 ms gives 3840 frames: two blocks
  // are taken, m_t0 moves 66,666,000 ns, and the remaining time still counts at the next call
  // because m_t0 hasn't passed it.
  int64_t due = int64_t(double(p_now - m_t0) / 1e9 * double(sample_rate));
  int32_t blocks = 0;
  m_block.resize(size_t(update_size) * size_t(FormatChannels(format)) * size_t(FormatBytesPerSample(format)));
  while (due >= update_size) {
    DeviceContext* context = GetCurrentContext();
    // While the device is unbound the block is neither mixed nor recorded, but its time is still
    // used up below, so binding it again brings no backlog from that period.
    if (context != nullptr && context->device == this) {
      MixBlock(*this, m_block.data(), update_size);
      AdvanceSources(*context, update_size);
      m_recording.Append(m_block);
    }
    due -= update_size;
    m_t0 += BlockStepNanoseconds();
    ++blocks;
  }
  return blocks;
}

// The mixing thread: mixes whatever is due, sleeps a millisecond when nothing is.
void ALCdevice_null::MixThread(void* p_device) {
  auto* device = static_cast<ALCdevice_null*>(p_device);
  const ThreadFunctions functions = device->m_thread_functions;
  // The device's own stop flag, not the service's should-stop: the handle may not be stored yet
  // when this thread starts.
  while (!device->m_stop.load()) {
    if (device->MixDue(device->m_clock()) == 0) functions.sleep(1);
  }
}

// ---- Open and close -----------------------------------------------------------------------

void SetOutputBackends(std::span<const OutputBackend> p_backends) {
  // Only the span is stored: the caller's array must outlive its use here.
  Devices().output_backends = p_backends;
}
std::span<const OutputBackend> DefaultOutputBackends() {
  return kDefaultBackends;
}

std::unique_ptr<ALCdevice_struct> vvalcOpenDevice(const char*) {
  (void)vvalGetError();
  for (const OutputBackend& backend : Devices().output_backends) {
    std::unique_ptr<ALCdevice_struct> device = backend.create();
    if (device != nullptr && RunOpenSteps(*device, true)) return device;
    if (device != nullptr) {
      // A backend that failed midway may already have started playback or mixing, so both are
      // stopped before the device is destroyed and the next one is tried.
      device->StopMixing();
      device->StopPlayback();
    }
  }
  Log(LogLevel::Warning,
      "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
  Log(LogLevel::Warning, "Note: No audio will be heard.\n");
  auto device = std::make_unique<ALCdevice_null>();
  (void)RunOpenSteps(*device, false);
  return device;
}

std::unique_ptr<ALCdevice_null> OpenNullDevice(AudioClock p_clock) {
  auto device = std::make_unique<ALCdevice_null>(p_clock);
  // No step is checked for errors, and StartMixing is left out so that no thread competes with the
  // caller for MixDue.
  device->OpenPlayback("null");
  InitSpeakerLayout(*device);
  device->StartPlayback();
  return device;
}

bool vvalcCloseDevice(std::unique_ptr<ALCdevice_struct> p_device) {
  if (p_device != nullptr) {
    // Mixing ends before playback is torn down. A null device is accepted, and the result is true
    // either way.
    p_device->StopMixing();
    p_device->StopPlayback();
  }
  return true;
}

// ---- Contexts -----------------------------------------------------------------------------

DeviceContext::DeviceContext() = default;

DeviceContext::~DeviceContext() {
  // Queues are released while source_records still holds the sources, as members are destroyed
  // only after this body. Buffer data is freed only where the buffer owns it.
  for (Source* source : sources) ReleaseSourceBufferQueue(*source);
  for (const std::unique_ptr<Buffer>& buffer : buffers)
    if (buffer->owns_data) FreeBytes(buffer->data);
}

std::unique_ptr<DeviceContext> vvalcCreateContext(ALCdevice_struct* p_device) {
  auto context = std::make_unique<DeviceContext>();
  context->device = p_device;
  return context;
}

void vvalcDestroyContext(std::unique_ptr<DeviceContext> p_context) {
  // Cleared before the context is destroyed along with p_context, so GetCurrentContext doesn't
  // return a dead pointer.
  if (p_context != nullptr && Devices().current_context == p_context.get())
    Devices().current_context = nullptr;
}

// Null is allowed and leaves no current context; callers of GetCurrentContext must expect that.
bool vvalcMakeContextCurrent(DeviceContext* p_context) {
  Devices().current_context = p_context;
  return true;
}

DeviceContext* GetCurrentContext() {
  return Devices().current_context;
}

ALCdevice_struct* vvalcGetContextsDevice(DeviceContext* p_context) {
  return p_context != nullptr ? p_context->device : nullptr;
}

void vvalcSetContextsDevice(DeviceContext* p_context, ALCdevice_struct* p_device) {
  if (p_context == nullptr) return;
  // The mixer holds this lock while it walks the sources, so the device isn't swapped in the
  // middle of a walk.
  LibraryLock lock(p_context->lock);
  p_context->device = p_device;
}

void SetContextListenerMask(uint32_t p_mask) {
  if (DeviceContext* context = Devices().current_context) context->listener_mask = p_mask;
}

// Writes at most out_values[0], whatever p_count is. On an unsupported parameter or a null
// argument the output stays untouched, so the caller should set it beforehand.
void vvalcGetIntegerv(ALCdevice_struct* p_device, int32_t p_param, int32_t p_count, int32_t* out_values) {
  if (p_param != kQueryCaptureSamples) {
    Log(LogLevel::Unsupported, "VVOpenAl vvalcGetIntegerv currently does not support parameter %d\n",
        p_param);
    return;
  }
  if (out_values != nullptr && p_count >= 1 && p_device != nullptr)
    out_values[0] = p_device->CapturedSampleCount();
}

const char* vvalcGetString(ALCdevice_struct* p_device, int32_t p_param) {
  if (p_param == kQueryDeviceName) return p_device != nullptr ? "VVOpenAL Device" : nullptr;
  if (p_param == kQueryCaptureDeviceNames) {
    if (p_device == nullptr) {
      // Stored in the library's state because the returned pointer must outlive this call.
      Devices().capture_names = EnumerateCaptureDevices();
      return Devices().capture_names.c_str();
    }
    Log(LogLevel::Unsupported,
        "VVOpenAl vvalcGetString currently does not support getting the name of a device\n");
    return nullptr;
  }
  Log(LogLevel::Unsupported, "VVOpenAl vvalcGetString currently does not support parameter %d\n", p_param);
  return nullptr;
}

void ContextStopSource(DeviceContext& p_context, Source& p_source) {
  if (p_source.type == SourceType::Streaming) {
    // Counts every queued buffer as played before the release: with 3 queued and 1 processed,
    // processed becomes 3. The type must still be Streaming here; it is reset further down.
    p_source.processed = p_source.queued;
    ReleaseProcessedBuffers(p_context, p_source);
    ReleaseSourceBufferQueue(p_source);
  } else {
    p_source.current = nullptr;
  }
  p_source.state = SourceState::Stopped;
  p_source.pending = SourceState::None;
  p_source.sample_offset = 0;
  p_source.offset_fraction = 0;
  p_source.type = SourceType::Undetermined;
  p_source.bus = nullptr;
  // The sync links are cut in both directions, so neither the master's set nor a former member
  // still points to this source.
  if (p_source.sync_master != nullptr) p_source.sync_master->sync_members.erase(&p_source);
  p_source.sync_master = nullptr;
  for (Source* member : p_source.sync_members) member->sync_master = nullptr;
  p_source.sync_members.clear();
  // This invalidates an iterator to this source, so a loop over play_set must step past it before
  // calling here.
  p_context.play_set.erase(&p_source);
  p_context.stopped_ids.push_back(static_cast<int32_t>(p_source.id));
}

void SignalDeviceChange() {
  DeviceChangePending().store(true);
  FirstDeviceFlag().store(false);
}

bool ServiceDeviceChange(std::unique_ptr<ALCdevice_struct>& r_device) {
  if (r_device != nullptr && r_device->IsLost()) SignalDeviceChange();
  // The exchange takes the signal once, even when the checks below then decline to replace the
  // device.
  if (!DeviceChangePending().exchange(false)) return false;
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || context->device == nullptr || context->device != r_device.get()) return false;
  // Unbound first, so the context doesn't point to a destroyed device while the old one closes and
  // the new one opens.
  vvalcSetContextsDevice(context, nullptr);
  (void)vvalcCloseDevice(std::move(r_device));
  r_device = vvalcOpenDevice("null");
  vvalcSetContextsDevice(context, r_device.get());
  return true;
}

}  // namespace audio
