// The library's interface over the bus manager: buses, their emitters, parameters and effect
// slots, and effects.
#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Filter.h"
#include "runner/audio/Audio_Playback.h"

namespace audio {

namespace {

constexpr const char kNoBus[] = "Handle did not map to an existing audio bus\n";
constexpr const char kNoEffect[] = "Handle did not map to an existing audio effect\n";

// The numbers are shared with the bus structs, whose parameter indices for bypass and gain are
// also 0 and 1, so they must change together.
enum class BusParameter : int32_t {
  Bypass = 0,
  Gain = 1,
};

AudioResult NoMixer() {
  return ReportAudioError(AudioResult::NotInitialised, "Audio mixer has not been initialised\n");
}

// Runs p_body on the manager and the bus of the id; code 2 without a manager, 5 without a bus.
template <typename Body>
AudioResult WithBus(int32_t p_bus, Body p_body) {
  // FindBus has released the lock by the time the body runs, so the bus stays valid only because
  // buses are created and destroyed on the same thread that makes these calls. A body that reads
  // what the mixer shares takes the lock itself.
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  AudioBus* bus = manager->FindBus(p_bus);
  if (bus == nullptr) return ReportNoSuchHandle(kNoBus);
  return p_body(*manager, *bus);
}

// Compares addresses, since there is exactly one main bus per manager, whatever its id.
bool IsMainBus(AudioBusManager& r_manager, const AudioBus& p_bus) {
  return &r_manager.GetMainBus() == &p_bus;
}

}  // namespace

AudioResult VVAL_BusCreate(int32_t* out_bus) {
  // Tested before the bus is made; otherwise a bus would exist whose id the caller never learns.
  if (out_bus == nullptr) return ReportNullParameter();
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  *out_bus = manager->CreateBus();
  return AudioResult::Ok;
}

AudioResult VVAL_BusDestroy(int32_t p_bus) {
  AudioBusManager* manager = AudioBusManager::Get();
  // Id 0 is refused even without a manager, while another id without a manager counts as done,
  // because the buses went with it.
  if (p_bus == 0 || (manager != nullptr && manager->GetMainBus().GetId() == p_bus))
    return ReportAudioError(AudioResult::NotAllowed, "Cannot free main audio bus\n");
  if (manager == nullptr) return AudioResult::Ok;
  AudioBus* bus = manager->FindBus(p_bus);
  if (bus == nullptr) return ReportNoSuchHandle(kNoBus);
  // The destroyed bus's emitters go to the main bus, listed there.
  const std::vector<AudioEmitter*> emitters = bus->GetEmitters();
  // Walks a copy because each move erases the emitter from the bus's own list.
  for (AudioEmitter* emitter : emitters) manager->MoveEmitterToMainBus(emitter);
  // Has to follow the moves. DestroyBus would also repoint leftover emitters, but without listing
  // them, and a later move to the main bus would then return early and not list them either.
  manager->DestroyBus(bus);
  return AudioResult::Ok;
}

AudioResult VVAL_BusClearEmitters(int32_t p_bus) {
  return WithBus(p_bus, [](AudioBusManager& manager, AudioBus& bus) {
    if (IsMainBus(manager, bus))
      return ReportAudioError(AudioResult::NotAllowed, "Cannot clear emitters on the main audio bus\n");
    // Walks the library's emitters and not the bus's list, so the moves, which alter that list, do
    // not disturb the loop.
    for (const auto& emitter : Sounds().emitters)
      if (emitter->GetBus() == &bus) manager.MoveEmitterToMainBus(emitter.get());
    return AudioResult::Ok;
  });
}

AudioResult VVAL_BusGetEmitterCount(int32_t p_bus, int32_t* out_count) {
  if (out_count == nullptr) return ReportNullParameter();
  return WithBus(p_bus, [&](AudioBusManager& manager, AudioBus& bus) {
    // The emitter list is shared with the mixing thread, so its size is read under the lock.
    LibraryLock lock(manager.GetLock());
    *out_count = int32_t(bus.GetEmitters().size());
    return AudioResult::Ok;
  });
}

// Writes the ids one after another and does not say how many there were, so the buffer must have
// room for every active emitter on the bus.
AudioResult VVAL_BusGetEmitterIds(int32_t p_bus, int32_t* out_ids) {
  if (out_ids == nullptr) return ReportNullParameter();
  return WithBus(p_bus, [&](AudioBusManager&, AudioBus& bus) {
    const auto& emitters = Sounds().emitters;
    // The id of an emitter is its position in Sounds().emitters. With emitters 0, 1 and 2 on the
    // bus and 1 inactive, the ids written are 0 and 2.
    for (size_t i = 0; i < emitters.size(); ++i)
      if (emitters[i]->active != 0 && emitters[i]->GetBus() == &bus) *out_ids++ = int32_t(i);
    return AudioResult::Ok;
  });
}

AudioResult VVAL_BusGetParameter(int32_t p_bus, int32_t p_parameter, double* out_value) {
  if (out_value == nullptr) return ReportNullParameter();
  return WithBus(p_bus, [&](AudioBusManager&, AudioBus& bus) {
    // The enum has a fixed underlying type, so the cast is valid for any number; a value with no
    // case falls through to the error after the switch.
    switch (static_cast<BusParameter>(p_parameter)) {
      case BusParameter::Bypass:
        *out_value = bus.GetBypass() != 0 ? 1.0 : 0.0;
        return AudioResult::Ok;
      case BusParameter::Gain:
        *out_value = bus.GetGain();
        return AudioResult::Ok;
    }
    return ReportAudioError(AudioResult::NotAllowed, "Attempted to get unknown bus parameter\n");
  });
}

AudioResult VVAL_BusSetParameter(int32_t p_bus, int32_t p_parameter, double p_value) {
  return WithBus(p_bus, [&](AudioBusManager&, AudioBus& bus) {
    switch (static_cast<BusParameter>(p_parameter)) {
      case BusParameter::Bypass:
        // Any value other than zero switches bypass on, so 0.5 and -1 both store 1.
        bus.SetBypass(p_value != 0.0 ? 1 : 0);
        return AudioResult::Ok;
      case BusParameter::Gain:
        // Passed on as given; the limits on gain are applied earlier, in AudioBusStruct::SetParam.
        bus.SetGain(p_value);
        return AudioResult::Ok;
    }
    return ReportAudioError(AudioResult::NotAllowed, "Attempted to set unknown bus parameter\n");
  });
}

// An empty slot, and one outside 0 to 7, gives -1 with an Ok result. AudioBusStruct::SetEffect
// relies on -1 to tell that there is nothing to clear.
AudioResult VVAL_BusGetEffect(int32_t p_bus, int32_t p_slot, int32_t* out_effect) {
  if (out_effect == nullptr) return ReportNullParameter();
  return WithBus(p_bus, [&](AudioBusManager&, AudioBus& bus) {
    std::shared_ptr<AudioEffect> effect = bus.GetSlot(p_slot);
    *out_effect = effect != nullptr ? effect->GetId() : -1;
    return AudioResult::Ok;
  });
}

AudioResult VVAL_BusSetEffect(int32_t p_bus, int32_t p_slot, int32_t p_effect) {
  return WithBus(p_bus, [&](AudioBusManager& manager, AudioBus& bus) {
    std::shared_ptr<AudioEffect> effect = manager.FindEffect(p_effect);
    if (effect == nullptr) return ReportNoSuchHandle(kNoEffect);
    // The slot gets its own share of the effect, so it goes on working after VVAL_EffectDestroy
    // drops the registry's share.
    bus.SetSlot(p_slot, std::move(effect));
    return AudioResult::Ok;
  });
}

AudioResult VVAL_BusClearEffect(int32_t p_bus, int32_t p_slot) {
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  // Tested before the bus is looked up, so slot 8 gives OutOfRange even for an unknown bus. A
  // negative slot passes this test and ends in the empty-slot error, because GetSlot returns
  // nothing for it.
  if (p_slot >= AudioBus::kSlots)
    return ReportAudioError(AudioResult::OutOfRange, "Attempted to clear a non-existent effect slot\n");
  AudioBus* bus = manager->FindBus(p_bus);
  if (bus == nullptr) return ReportNoSuchHandle(kNoBus);
  if (bus->GetSlot(p_slot) == nullptr)
    return ReportAudioError(AudioResult::NotAllowed, "Attempted to clear an empty bus slot\n");
  bus->SetSlot(p_slot, nullptr);
  return AudioResult::Ok;
}

AudioResult VVAL_EffectCreate(int32_t p_type, std::span<const double> p_params, int32_t* out_effect) {
  if (out_effect == nullptr) return ReportNullParameter();
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  const int32_t id = manager->CreateEffect(p_type, p_params);
  // CreateEffect returns -1 for an unknown type; out_effect is then left untouched.
  if (id < 0) return ReportNoSuchHandle(kNoEffect);
  *out_effect = id;
  return AudioResult::Ok;
}

// Succeeds for an unknown id and without a manager, so callers may release an effect late or
// twice.
AudioResult VVAL_EffectDestroy(int32_t p_effect) {
  if (AudioBusManager* manager = AudioBusManager::Get()) manager->DestroyEffect(p_effect);
  return AudioResult::Ok;
}

AudioResult VVAL_EffectSetParameter(int32_t p_effect, uint32_t p_index, double p_value) {
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  std::shared_ptr<AudioEffect> effect = manager->FindEffect(p_effect);
  if (effect == nullptr) return ReportNoSuchHandle(kNoEffect);
  effect->SetParam(p_index, p_value);
  return AudioResult::Ok;
}

AudioResult VVAL_EQEffectSetBand(int32_t p_effect, int32_t p_band, int32_t p_band_effect) {
  AudioBusManager* manager = AudioBusManager::Get();
  if (manager == nullptr) return NoMixer();
  // The temporary reference ends with this statement; the registry's own reference keeps the
  // effect alive for the calls below. The cast gives null both for an unknown id and for an effect
  // of another type, so both end in the same error.
  auto* eq = dynamic_cast<EQEffect*>(manager->FindEffect(p_effect).get());
  if (eq == nullptr) return ReportNoSuchHandle(kNoEffect);
  // An unknown band effect is not refused here but handed on as an empty pointer.
  SetEqSlot(*eq, p_band, manager->FindEffect(p_band_effect));
  return AudioResult::Ok;
}

}  // namespace audio
