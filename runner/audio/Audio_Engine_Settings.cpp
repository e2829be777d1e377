// The engine settings (falloff model, voice count), the engine queries and the debug interface
// the debug overlay's audio view reads.
#include <algorithm>
#include <limits>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

constexpr uint32_t kFalloffModels = 9;  // 0 none, 1 to 8 the device's distance models
constexpr float kGainScale = 65535.0f;
constexpr const char kNoDebug[] = "Debug mode is not enabled\n";

// The debug overlay's numbering of the source states.
int32_t DebugState(SourceState p_state) {
  // Initial and None both read as 0; a value outside the enum falls through to the same 0.
  switch (p_state) {
    case SourceState::Initial:
      return 0;
    case SourceState::Waiting:
      return 1;
    case SourceState::Playing:
      return 2;
    case SourceState::Paused:
      return 3;
    case SourceState::Stopping:
      return 4;
    case SourceState::Stopped:
      return 5;
    case SourceState::None:
      return 0;
  }
  return 0;
}

// The gain scaled for the debug record, truncated; a gain past the 32-bit range saturates (the
// instance gain has no upper bound).
int32_t ScaledGain(float p_gain) {
  // Gain 1.0 gives 65535 and 0.5 gives 32767.5, cut to 32767. A gain of 40000 gives about
  // 2621400000, too large for the result, and ends as 2147483647.
  const float scaled = p_gain * kGainScale;
  if (!(scaled > -2147483648.0f)) return std::numeric_limits<int32_t>::min();  // not a number too
  // The float nearest to 2147483647 is 2147483648, so whatever passes both tests fits the cast,
  // which is undefined for values out of range.
  if (scaled >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  return int32_t(scaled);
}

bool DebugEnabled() {
  const AudioEngineState* engine = AudioEngineState::Get();
  return engine != nullptr && engine->IsDebugEnabled();
}

}  // namespace

AudioResult VVAL_EngineSetFalloffModel(uint32_t p_model) {
  if (p_model >= kFalloffModels)
    return ReportAudioError(AudioResult::OutOfRange, "Value does not map to an audio falloff model\n");
  // Model 1 becomes 0xD001 and model 8 becomes 0xD008, while 0 is passed unchanged.
  vvalDistanceModel(p_model == 0 ? 0u : 0xD000u + p_model);
  (void)CheckDeviceError("Setting distance model", "VVAL/src/Audio_Main", "VVAL_EngineSetFalloffModel",
                         __LINE__);
  Library().falloff_model = int32_t(p_model);
  return AudioResult::Ok;
}

AudioResult VVAL_EngineSetNumVoices(int32_t p_count) {
  AudioEngineState* engine = AudioEngineState::Get();
  const int64_t count = std::max(p_count, 0);
  // Ending early on an unchanged count matters, since the steps below stop every sound. A negative
  // request was already raised to 0.
  if (engine == nullptr || count == engine->GetNumVoices()) return AudioResult::Ok;
  Log(LogLevel::Note, "Setting audio channel count to %d\n", int32_t(count));
  (void)VVAL_AudioStopAll(true);
  // The voices go: the sync groups, whose tracks were all stopped, end now, and the queues forget
  // the voice they fed.
  engine->SyncGroupSlotsUpdateAll();
  // This has to precede the clearing of the voices below, or the queues would keep pointers to
  // voices that are gone.
  for (const auto& queue : Sounds().queues)
    if (queue != nullptr) queue->queue_voice = nullptr;
  engine->SetNumVoices(count);
  Audio_DeleteSources();
  Sounds().voices.clear();  // each voice leaves the running fades as it goes
  // Events are kept by source id. One left open here would sit ahead of later sounds if a new
  // source got the same id, and be delivered for the wrong one.
  Library().events->CollectAll();
  Audio_CreateSources(count);
  return AudioResult::Ok;
}

AudioResult VVAL_EngineIsAvailable(bool* out_available) {
  if (out_available == nullptr) return ReportNullParameter();
  *out_available = true;
  return AudioResult::Ok;
}

AudioResult VVAL_EngineGetSampleRate(int32_t* out_rate) {
  if (out_rate == nullptr) return ReportNullParameter();
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr || context->device == nullptr)
    return ReportAudioError(AudioResult::NotInitialised, "Audio output device has not been initialised\n");
  *out_rate = context->device->sample_rate;
  return AudioResult::Ok;
}

AudioResult VVAL_EngineSetDebugMode(bool p_enabled) {
  // Without an engine the request is dropped and still counts as Ok.
  if (AudioEngineState* engine = AudioEngineState::Get()) engine->SetDebugEnabled(p_enabled);
  return AudioResult::Ok;
}

AudioResult VVAL_EngineAcquireDebugSignal(DebugSignal* out_signal) {
  if (out_signal == nullptr) return ReportNullParameter();
  if (!DebugEnabled()) return ReportAudioError(AudioResult::NotAllowed, kNoDebug);
  // The signal only points into the acquired buffer, so its samples may be read until the release
  // and not after.
  const AudioBuffer& block = AudioEngineState::Get()->GetDebugOutput().Acquire();
  *out_signal = {block.GetSamples(), block.GetFrames(), block.GetChannels()};
  return AudioResult::Ok;
}

AudioResult VVAL_EngineReleaseDebugSignal() {
  if (!DebugEnabled()) return ReportAudioError(AudioResult::NotAllowed, kNoDebug);
  AudioEngineState::Get()->GetDebugOutput().Release();
  return AudioResult::Ok;
}

AudioResult VVAL_EngineGetNumSources(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr)
    return ReportAudioError(AudioResult::NotInitialised, "Audio context has not been initialised\n");
  LibraryLock lock(context->lock);
  *out_count = int32_t(context->sources.size());
  return AudioResult::Ok;
}

// Fills one record per source in the context's list order. No length is passed, so the array must
// have room for the count VVAL_EngineGetNumSources gives.
AudioResult VVAL_EngineGetDebugInfo(SourceDebugInfo* out_records) {
  if (out_records == nullptr) return ReportNullParameter();
  DeviceContext* context = GetCurrentContext();
  if (context == nullptr)
    return ReportAudioError(AudioResult::NotInitialised, "The audio context has not been initialised\n");
  LibraryLock lock(context->lock);
  for (const Source* source : context->sources) {
    SourceDebugInfo& record = *out_records++;
    const Buffer* buffer = source->current;
    record.source_id = source->id;
    record.buffer_id = buffer != nullptr ? int32_t(buffer->id) : -1;
    // The record borrows the buffer's own text, so the name must not be used after the buffer is
    // freed or renamed.
    record.name = buffer != nullptr && !buffer->name.empty() ? buffer->name.c_str() : "none";
    record.bus_id = source->bus != nullptr ? source->bus->GetId() : -1;
    record.queued = source->queued;
    record.gain = ScaledGain(source->current_gain);
    // The unsigned offset is capped first, so an offset such as 3000000000 reads as 2147483647 and
    // not as a negative count.
    record.frames = int32_t(std::min<uint32_t>(source->sample_offset, INT32_MAX));
    // At 44100 Hz, 22050 frames give 0.5 seconds. A source with no buffer, or a buffer with
    // frequency 0, reads 0 and nothing is divided by zero.
    record.seconds =
        buffer != nullptr && buffer->frequency > 0 ? float(record.frames) / float(buffer->frequency) : 0.0f;
    record.state = DebugState(source->state);
  }
  return AudioResult::Ok;
}

}  // namespace audio
