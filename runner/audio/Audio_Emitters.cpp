// Emitters (the table, their settings and how they reach the attached voices) and the listener.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// Keeps the table of emitters and the single listener, and carries changed settings to the device.
// An emitter is named by its table index; a lookup rejects freed slots, a setter then stores the
// value in the emitter and, for falloff, gain, pitch and listener mask, also pushes it to the live
// voices attached to it. Position and velocity, of emitters and listener alike, are only stored by
// their setters. For the listener, Listener::Update later sends them with the orientation, while
// its gain goes out at once.
constexpr const char kModule[] = "VVAL/src/Audio_Listener";
constexpr const char kNoEmitter[] = "Index did not map to an existing audio emitter\n";
constexpr const char kEmittersNoBus[] = "Handle did not map to an existing audio bus\n";
constexpr const char kListenerName[] = "default";

// The result is dropped on purpose: a device error never changes the code a setter returns, and
// the remaining voices are still handled. Call it straight after each device call so that the step
// text fits the call that failed. The line is passed in because __LINE__ expanded here would be
// the same for every caller.
void Check(const char* p_step, const char* p_operation, int32_t p_line) {
  (void)CheckDeviceError(p_step, kModule, p_operation, p_line);
}

// Runs p_body on the active emitter of the index, else code 5.
template <typename Body>
AudioResult WithEmitter(int32_t p_index, Body p_body) {
  // The body runs only after a successful lookup, so on a bad index nothing is stored and a
  // getter's output is left untouched.
  AudioEmitter* emitter = Audio_GetEmitter(p_index);
  if (emitter == nullptr) return ReportNoSuchHandle(kNoEmitter);
  p_body(*emitter);
  return AudioResult::Ok;
}

// Runs p_body on every attached voice that is live.
template <typename Body>
void ForLiveVoices(AudioEmitter& r_emitter, Body p_body) {
  for (EmitterVoice* attached : r_emitter.GetVoices()) {
    // The cast is unchecked, so every voice attached to an emitter must really be an AudioNoise. A
    // null entry stays null through the cast, which is why it can be tested afterwards.
    auto* voice = static_cast<AudioNoise*>(attached);
    if (voice != nullptr && voice->IsLive()) p_body(*voice);
  }
}

// Narrows to float, the precision the fields hold; r_field must have room for three values.
void Store3(float* r_field, double p_x, double p_y, double p_z) {
  r_field[0] = float(p_x);
  r_field[1] = float(p_y);
  r_field[2] = float(p_z);
}

// The listener of index 0, code 2 without one, code 5 for another index.
template <typename Body>
AudioResult WithListener(int32_t p_index, Body p_body) {
  // The listener is tested before the index, so without a listener even index 7 gives
  // NotInitialised rather than the bad index code.
  Listener* listener = Sounds().listener.get();
  if (listener == nullptr)
    return ReportAudioError(AudioResult::NotInitialised, "Audio listener has not been initialised\n");
  if (p_index != 0) return ReportNoSuchHandle("Index did not map to an existing audio listener\n");
  p_body(*listener);
  return AudioResult::Ok;
}

}  // namespace

// ---- Emitters ----------------------------------------------------------------------------------

AudioEmitter* Audio_GetEmitter(int32_t p_index) {
  // Null for a negative index, one past the end, or a slot whose emitter was freed. Freed slots
  // keep their object, so entries are read without a null test and none may be reset to an empty
  // pointer.
  const auto& emitters = Sounds().emitters;
  if (p_index < 0 || size_t(p_index) >= emitters.size()) return nullptr;
  AudioEmitter* emitter = emitters[size_t(p_index)].get();
  return emitter->active != 0 ? emitter : nullptr;
}

// Takes the lowest free slot before growing the table. With slots 0, 1 and 2 and slot 1 freed, the
// next call returns 1 and the one after it 3. An index can therefore come to mean a different
// emitter once its first one is freed.
AudioResult VVAL_EmitterCreate(int32_t* out_index) {
  if (out_index == nullptr) return ReportNullParameter();
  auto& emitters = Sounds().emitters;
  for (size_t i = 0; i < emitters.size(); ++i) {
    if (emitters[i]->active != 0) continue;
    // A reused slot still holds its former settings, so it is reset before it becomes active; an
    // appended emitter is newly constructed and needs no reset.
    emitters[i]->Reset();
    emitters[i]->active = 1;
    *out_index = int32_t(i);
    return AudioResult::Ok;
  }
  emitters.push_back(std::make_unique<AudioEmitter>());
  emitters.back()->active = 1;
  *out_index = int32_t(emitters.size() - 1);
  return AudioResult::Ok;
}

// An unknown index is an answer here, not an error: it gives false with Ok.
AudioResult VVAL_EmitterExists(int32_t p_index, bool* out_exists) {
  if (out_exists == nullptr) return ReportNullParameter();
  *out_exists = Audio_GetEmitter(p_index) != nullptr;
  return AudioResult::Ok;
}

// The slot is marked free last, after its voices are stopped and it has left its bus, since from
// then on Create may hand it out again. The object stays in the table, so the other indices do not
// shift.
AudioResult VVAL_EmitterFree(int32_t p_index) {
  return WithEmitter(p_index, [](AudioEmitter& emitter) {
    ForLiveVoices(emitter, [](AudioNoise& voice) { (void)VVAL_AudioStop(voice.noise_id); });
    // Without a mixer this step is skipped and the emitter is still freed, unlike
    // VVAL_EmitterSetBus, which fails in that case.
    if (AudioBusManager* manager = AudioBusManager::Get()) manager->MoveEmitterToMainBus(&emitter);
    emitter.active = 0;
  });
}

AudioResult VVAL_EmitterGetPosition(int32_t p_index, float* out_xyz) {
  if (out_xyz == nullptr) return ReportNullParameter();
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { std::copy_n(emitter.position, 3, out_xyz); });
}

AudioResult VVAL_EmitterGetVelocity(int32_t p_index, float* out_xyz) {
  if (out_xyz == nullptr) return ReportNullParameter();
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { std::copy_n(emitter.velocity, 3, out_xyz); });
}

AudioResult VVAL_EmitterGetGain(int32_t p_index, float* out_gain) {
  if (out_gain == nullptr) return ReportNullParameter();
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { *out_gain = emitter.gain; });
}

AudioResult VVAL_EmitterGetPitch(int32_t p_index, float* out_pitch) {
  if (out_pitch == nullptr) return ReportNullParameter();
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { *out_pitch = emitter.pitch; });
}

AudioResult VVAL_EmitterGetListenerMask(int32_t p_index, uint32_t* out_mask) {
  if (out_mask == nullptr) return ReportNullParameter();
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { *out_mask = emitter.listener_mask; });
}

// Two different failures go through the same report and differ in their text: no such emitter, and
// an emitter that has no bus at present.
AudioResult VVAL_EmitterGetBus(int32_t p_index, int32_t* out_bus) {
  if (out_bus == nullptr) return ReportNullParameter();
  AudioEmitter* emitter = Audio_GetEmitter(p_index);
  if (emitter == nullptr) return ReportNoSuchHandle(kNoEmitter);
  if (emitter->GetBus() == nullptr) return ReportNoSuchHandle(kEmittersNoBus);
  *out_bus = emitter->GetBus()->GetId();
  return AudioResult::Ok;
}

AudioResult VVAL_EmitterSetPosition(int32_t p_index, double p_x, double p_y, double p_z) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { Store3(emitter.position, p_x, p_y, p_z); });
}

AudioResult VVAL_EmitterSetVelocity(int32_t p_index, double p_x, double p_y, double p_z) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { Store3(emitter.velocity, p_x, p_y, p_z); });
}

AudioResult VVAL_EmitterSetFalloff(int32_t p_index, double p_reference, double p_maximum, double p_factor) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) {
    // Stored first, because the loop below sends the emitter's float values; voices that are not
    // live get nothing from this call.
    emitter.falloff_reference = float(p_reference);
    emitter.falloff_maximum = float(p_maximum);
    emitter.falloff_factor = float(p_factor);
    ForLiveVoices(emitter, [&](AudioNoise& voice) {
      vvalSourcef(voice.source_id, SourceParam::ReferenceDistance, emitter.falloff_reference);
      Check("Setting source reference distance", "VVAL_EmitterSetFalloff", __LINE__);
      vvalSourcef(voice.source_id, SourceParam::MaxDistance, emitter.falloff_maximum);
      Check("Setting source max distance", "VVAL_EmitterSetFalloff", __LINE__);
      vvalSourcef(voice.source_id, SourceParam::RolloffFactor, emitter.falloff_factor);
      Check("Setting source rolloff factor", "VVAL_EmitterSetFalloff", __LINE__);
    });
  });
}

AudioResult VVAL_EmitterSetGain(int32_t p_index, double p_gain) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) {
    emitter.gain = float(std::fmax(p_gain, 0.0));  // NaN counts as 0
    ForLiveVoices(emitter, [](AudioNoise& voice) {
      // What is sent is the voice's own GetGain, not the emitter's gain, so the emitter must
      // already hold the new value when this runs.
      vvalSourcef(voice.source_id, SourceParam::Gain, voice.GetGain());
      Check("Setting source gain", "VVAL_EmitterSetGain", __LINE__);
    });
  });
}

AudioResult VVAL_EmitterSetPitch(int32_t p_index, double p_pitch) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) {
    emitter.pitch = float(std::max(p_pitch, std::numeric_limits<double>::min()));
    ForLiveVoices(emitter, [](AudioNoise& voice) {
      vvalSourcef(voice.source_id, SourceParam::Pitch, voice.GetPitch());
      Check("Setting source pitch", "VVAL_EmitterSetPitch", __LINE__);
    });
  });
}

AudioResult VVAL_EmitterSetListenerMask(int32_t p_index, uint32_t p_mask) {
  return WithEmitter(p_index, [&](AudioEmitter& emitter) {
    emitter.listener_mask = p_mask;
    ForLiveVoices(emitter, [&](AudioNoise& voice) {
      // Overwrites whatever mask the voice had of its own. The device is then given the result of
      // GetListenerMask, not p_mask itself.
      voice.listener_mask = p_mask;
      vvalSourceSetListenerMask(voice.source_id, voice.GetListenerMask());
      Check("Setting source listener mask", "VVAL_EmitterSetListenerMask", __LINE__);
    });
  });
}

// Checks run in the order mixer, bus, emitter, so when both indices are unknown the bus is the one
// reported. The emitter moves only when all three are found.
AudioResult VVAL_EmitterSetBus(int32_t p_index, int32_t p_bus) {
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr)
    return ReportAudioError(AudioResult::NotInitialised, "Audio mixer has not been initialised\n");
  AudioBus* bus = manager->FindBus(p_bus);
  if (bus == nullptr) return ReportNoSuchHandle(kEmittersNoBus);
  return WithEmitter(p_index, [&](AudioEmitter& emitter) { manager->MoveEmitterToBus(&emitter, bus); });
}

// The sizes count freed slots too. With four slots of which one is freed, last is 3, size 4 and
// active 3; an empty table gives -1, 0 and 0.
AudioResult VVAL_EngineGetNumEmitters(int32_t* out_last, int32_t* out_size, int32_t* out_active) {
  if (out_last == nullptr || out_size == nullptr || out_active == nullptr) return ReportNullParameter();
  const auto& emitters = Sounds().emitters;
  *out_last = int32_t(emitters.size()) - 1;
  *out_size = int32_t(emitters.size());
  *out_active = int32_t(std::count_if(emitters.begin(), emitters.end(),
                                      [](const auto& emitter) { return emitter->active != 0; }));
  return AudioResult::Ok;
}

// ---- The listener ------------------------------------------------------------------------------

void Listener::SetGain(float p_gain) {
  gain = std::fmax(p_gain, 0.0f);  // NaN counts as 0
  vvalListenerf(SourceParam::Gain, gain);
  Check("Setting listener gain", "Listener::SetGain", __LINE__);
}

// Does nothing without a current context. The stored values are kept, so a later call with a
// context sends them.
void Listener::Update() const {
  if (GetCurrentContext() == nullptr) return;
  vvalListener3f(SourceParam::Position, position[0], position[1], position[2]);
  Check("Setting listener position", "Listener::Update", __LINE__);
  vvalListener3f(SourceParam::Velocity, velocity[0], velocity[1], velocity[2]);
  Check("Setting listener velocity", "Listener::Update", __LINE__);
  // The device takes orientation as one array of six, the at vector followed by the up vector;
  // swapping them would turn the listener.
  const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
  vvalListenerfv(SourceParam::Orientation, orientation);
  Check("Setting listener orientation", "Listener::Update", __LINE__);
}

// Fixed at one, and given even when no listener has been created.
AudioResult VVAL_ListenerGetCount(int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  *out_count = 1;
  return AudioResult::Ok;
}

// Fills twelve floats, which the caller must provide: position in 0 to 2, velocity in 3 to 5, at
// in 6 to 8 and up in 9 to 11.
AudioResult VVAL_ListenerGetData(int32_t p_index, float* out_twelve) {
  if (out_twelve == nullptr) return ReportNullParameter();
  return WithListener(p_index, [&](Listener& listener) {
    std::copy_n(listener.position, 3, out_twelve);
    std::copy_n(listener.velocity, 3, out_twelve + 3);
    std::copy_n(listener.at, 3, out_twelve + 6);
    std::copy_n(listener.up, 3, out_twelve + 9);
  });
}

AudioResult VVAL_ListenerGetGain(int32_t p_index, float* out_gain) {
  if (out_gain == nullptr) return ReportNullParameter();
  return WithListener(p_index, [&](Listener& listener) { *out_gain = listener.gain; });
}

// Does not go through WithListener, so it answers before a listener exists. Index 0 gives mask 1,
// the lowest bit.
AudioResult VVAL_ListenerGetInfo(int32_t p_index, ListenerInfo* out_info) {
  if (out_info == nullptr) return ReportNullParameter();
  if (p_index != 0) return ReportNoSuchHandle("Index did not map to an existing audio listener\n");
  *out_info = {kListenerName, 1u << p_index, p_index};
  return AudioResult::Ok;
}

AudioResult VVAL_ListenerSetGain(int32_t p_index, float p_gain) {
  return WithListener(p_index, [&](Listener& listener) { listener.SetGain(p_gain); });
}

AudioResult VVAL_ListenerSetPosition(int32_t p_index, double p_x, double p_y, double p_z) {
  return WithListener(p_index, [&](Listener& listener) { Store3(listener.position, p_x, p_y, p_z); });
}

AudioResult VVAL_ListenerSetVelocity(int32_t p_index, double p_x, double p_y, double p_z) {
  return WithListener(p_index, [&](Listener& listener) { Store3(listener.velocity, p_x, p_y, p_z); });
}

// Stores both vectors as given, without normalising them; they reach the device together in
// Listener::Update.
AudioResult VVAL_ListenerSetOrientation(int32_t p_index, double p_at_x, double p_at_y, double p_at_z,
                                        double p_up_x, double p_up_y, double p_up_z) {
  return WithListener(p_index, [&](Listener& listener) {
    Store3(listener.at, p_at_x, p_at_y, p_at_z);
    Store3(listener.up, p_up_x, p_up_y, p_up_z);
  });
}

AudioResult VVAL_ListenerGetGlobalMask(uint32_t* out_mask) {
  if (out_mask == nullptr) return ReportNullParameter();
  *out_mask = Library().listener_mask;
  return AudioResult::Ok;
}

// Only records the mask in the library state; no voice or device call is made here, and no
// listener is needed.
AudioResult VVAL_ListenerSetGlobalMask(uint32_t p_mask) {
  Library().listener_mask = p_mask;
  return AudioResult::Ok;
}

}  // namespace audio
