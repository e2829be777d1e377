// Bus structs: their members, slots and parameters, the bus map of the engine's owner, and the
// facade's bus operations.
#include <cmath>
#include <limits>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/audio/Audio_System.h"

namespace audio {

using detail::Run;
using script::RValue;
using script::VVObjectBase;

namespace {

// These indices serve three times: as rows of kBusParams, as positions in m_values and as the
// parameter numbers of the library, so the order of the table must follow them.
constexpr int32_t kBypassIndex = 0;
constexpr int32_t kGainIndex = 1;
constexpr AudioParamDesc kBusParams[] = {
    {"bypass", 0.0, 1.0, 0.0, true},
    {"gain", 0.0, std::numeric_limits<double>::max(), 1.0, false},
};

// The cast is valid only for an object tagged as a bus, so the tag is tested first. A null answer
// makes the accessors below do nothing, which leaves the result as it was.
AudioBusStruct* Self(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kAudioBusKind ? static_cast<AudioBusStruct*>(p_self)
                                                              : nullptr;
}
// Reads the integer field directly, without converting, so the value must already be held as an
// integer.
int32_t IndexOf(const RValue& p_index) {
  return int32_t(p_index.v64);
}

// Bypass and gain are read from the library's bus and not from m_values.
void GetBypass(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  if (AudioBusStruct* bus = Self(p_self))
    script::RValueSetBool(&r_result, Audio_BusGetParameter(bus, kBypassIndex) != 0.0);
}
void SetBypass(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (AudioBusStruct* bus = Self(p_self))
    bus->SetParam(kBypassIndex, script::RValueToBool(p_args[0]) ? 1.0 : 0.0);
}
void GetGain(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  if (AudioBusStruct* bus = Self(p_self))
    script::RValueSetReal(&r_result, Audio_BusGetParameter(bus, kGainIndex));
}
void SetGain(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // A value already stored as a real is taken directly; other kinds go through the conversion.
  const double value =
      script::IsKind(p_args[0], script::ValueKind::Real) ? p_args[0].val : script::RValueToReal(p_args[0]);
  if (AudioBusStruct* bus = Self(p_self)) bus->SetParam(kGainIndex, value);
}

void SetSlotValue(RValue* r_value, AudioEffectStruct* p_effect) {
  if (p_effect != nullptr)
    script::RValueSetObject(r_value, p_effect);
  else
    script::RValueSetUndefined(r_value);
}

void ReportBadIndex(int32_t p_index) {
  script::ReportRuntimeError("Invalid index %d for array of size %d.", p_index, kBusEffectSlots);
}

// "effects": the eight slots as a new array, or one slot by index.
void GetEffects(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  AudioBusStruct* bus = Self(p_self);
  if (bus == nullptr) return;
  const int32_t index = IndexOf(p_args[0]);
  // The marker for the whole array is tested before the range checks, so it is not taken for an
  // index.
  if (index == script::kArrayWholeValue) {
    script::RValueFree(&r_result);
    script::RValueInitNewArray(&r_result, kBusEffectSlots);
    for (int32_t i = 0; i < kBusEffectSlots; ++i)
      SetSlotValue(script::ArrayElementAt(&r_result, i), bus->GetEffect(i));
    return;
  }
  // Index 8 and above is an error, while a negative index reads as undefined.
  if (index >= kBusEffectSlots) return ReportBadIndex(index);
  SetSlotValue(&r_result, index >= 0 ? bus->GetEffect(index) : nullptr);
}

void SetEffects(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  AudioBusStruct* bus = Self(p_self);
  if (bus == nullptr) return;
  // The setter gets the new value first and the index second; the getter has its index as argument
  // 0.
  const int32_t index = IndexOf(p_args[1]);
  if (index == script::kArrayWholeValue) {
    script::ReportRuntimeError("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
    return;
  }
  if (index >= kBusEffectSlots) return ReportBadIndex(index);
  AudioEffectStruct* effect = EffectOfValue(p_args[0]);
  // EffectOfValue gives null for undefined as well as for a wrong value, so undefined is told
  // apart here: it empties the slot, and anything else is an error.
  if (effect == nullptr && !script::IsUndefined(p_args[0])) {
    script::ReportRuntimeError(
        "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    return;
  }
  bus->SetEffect(index, effect);
}

struct Property {
  const char* name;
  script::BuiltinRoutine getter;
  script::BuiltinRoutine setter;
};
// The constructor installs these as property members, so reading or assigning bypass, gain or
// effects in a script runs the routines above.
constexpr Property kProperties[] = {
    {"bypass", GetBypass, SetBypass},
    {"gain", GetGain, SetGain},
    {"effects", GetEffects, SetEffects},
};

}  // namespace

std::span<const AudioParamDesc> GetBusParamDescs() {
  return kBusParams;
}

// Wraps a library bus that already exists. m_values starts from the table's defaults, bypass 0 and
// gain 1, which match a new AudioBus, so nothing has to be sent to the library.
AudioBusStruct::AudioBusStruct(int32_t p_bus)
    : m_bus(p_bus), m_values{kBusParams[0].default_value, kBusParams[1].default_value} {
  m_kind = kAudioBusKind;
  RegisterObject();
  RValue self;
  script::RValueInitObject(&self, this);
  script::InitStructObject(&self);
  SetClassName("AudioBus");
  for (const Property& property : kProperties) {
    RValue value;
    script::RValueInitObject(&value, script::CreatePropertyObject(nullptr, property.getter, property.setter));
    SetMemberRValue(property.name, &value);
  }
}

// Both Free and ThreadFree end here through delete, so the library's bus and the map entry go
// whichever way the struct is released.
AudioBusStruct::~AudioBusStruct() {
  Audio_BusDestroy(this);
}

bool AudioBusStruct::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // The slots are plain pointers and not script members, so the collector learns of these effects
  // only by their being queued here.
  for (AudioEffectStruct* effect : m_slots)
    if (effect != nullptr) effect->QueueForMark(false);
  return true;
}

void AudioBusStruct::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

// Differs from Free in skipping PreFree and passing p_list on to FreeContents.
void AudioBusStruct::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t p_slot) const {
  return p_slot >= 0 && p_slot < kBusEffectSlots ? m_slots[size_t(p_slot)] : nullptr;
}

// Keeps the struct's slot and the library's slot in step. Say slot 2 holds instance 5 of effect A
// and B is assigned: 5 is read, the library slot is cleared, A drops instance 5, and B makes a new
// instance that goes into slot 2. Assigning null stops after the clearing.
void AudioBusStruct::SetEffect(int32_t p_slot, AudioEffectStruct* p_effect) {
  if (p_slot < 0 || p_slot >= kBusEffectSlots) return;
  int32_t held = -1;
  // Must come before the clearing, after which the library could no longer say which instance was
  // in the slot. If the query fails, the slot is treated as empty.
  if (Run("AudioBusStruct::SetEffect", [&] { return VVAL_BusGetEffect(m_bus, p_slot, &held); }) !=
      AudioResult::Ok)
    held = -1;
  if (held != -1) {
    (void)Audio_CheckResult(VVAL_BusClearEffect(m_bus, p_slot));
    if (AudioEffectStruct* old = m_slots[size_t(p_slot)]) old->RemoveInstance(held);
  }
  m_slots[size_t(p_slot)] = p_effect;
  if (p_effect == nullptr) return;
  // Tells the collector about the new reference, which it could otherwise miss if this struct has
  // already been looked at.
  script::GCWriteBarrier(this, p_effect);
  // The slot gets an instance of its own, so one effect struct can sit in several slots or buses.
  const int32_t handle = p_effect->CreateInstance();
  if (handle != -1) (void)Audio_CheckResult(VVAL_BusSetEffect(m_bus, p_slot, handle));
}

void AudioBusStruct::SetParam(int32_t p_index, double p_value) {
  if (p_index < 0 || size_t(p_index) >= std::size(kBusParams)) return;
  const AudioParamDesc& desc = kBusParams[size_t(p_index)];
  // Clamps, then rounds down whole-number parameters: bypass 3 becomes 1 and 0.7 becomes 0, and
  // gain -0.5 becomes 0.
  double value = p_value > desc.maximum ? desc.maximum : p_value;
  // Written so that a NaN, for which both comparisons are false, ends up as the minimum.
  value = value > desc.minimum ? value : desc.minimum;
  if (desc.integer) value = std::floor(value);
  m_values[size_t(p_index)] = value;
  Audio_BusSetParameter(this, p_index, value);
}

// ---- The bus map -------------------------------------------------------------------------------

void CreateMainAudioBusStruct() {
  AudioSystem* system = AudioSystem::Get();
  if (system == nullptr || system->main_bus != nullptr) return;
  AudioBusManager* buses = AudioBusManager::Get();
  if (buses == nullptr) return;
  system->main_bus = new AudioBusStruct(buses->GetMainBus().GetId());
  script::AddToObjectContainer(system->main_bus);
}

AudioBusStruct* GetMainAudioBusStruct() {
  const AudioSystem* system = AudioSystem::Get();
  return system != nullptr ? system->main_bus : nullptr;
}

AudioBusStruct* CreateAudioBusStruct() {
  int32_t bus = -1;
  if (Audio_CheckResult(VVAL_BusCreate(&bus)) != AudioResult::Ok) return nullptr;
  auto* made = new AudioBusStruct(bus);
  // The map does not own the struct; its destructor takes the entry out again through
  // Audio_BusDestroy.
  AudioSystem::Get()->bus_structs[bus] = made;
  return made;
}

void RemoveAudioBusStruct(int32_t p_bus) {
  if (AudioSystem* system = AudioSystem::Get()) system->bus_structs.erase(p_bus);
}

AudioBusStruct* FindAudioBusStruct(int32_t p_bus) {
  const AudioSystem* system = AudioSystem::Get();
  if (system == nullptr) return nullptr;
  // The main bus has no entry in the map, so it is compared separately.
  if (system->main_bus != nullptr && system->main_bus->GetBusId() == p_bus) return system->main_bus;
  const auto found = system->bus_structs.find(p_bus);
  return found != system->bus_structs.end() ? found->second : nullptr;
}

// Gives null for values that are not objects and for objects of another kind, so callers can pass
// any script value.
AudioBusStruct* BusOfValue(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Object) ? Self(p_value.pObj) : nullptr;
}

// ---- Facade operations ---------------------------------------------------------------------------

AudioBusStruct* Audio_BusCreate() {
  return Audio_Guard(__func__) ? CreateAudioBusStruct() : nullptr;
}

// Bus structs may be collected after shut-down: then nothing is said.
void Audio_BusDestroy(AudioBusStruct* p_bus) {
  AudioSystem* system = AudioSystem::Get();
  if (system == nullptr || system->State() == AudioState::Quit) return;
  const int32_t bus = p_bus->GetBusId();
  // VVAL_BusDestroy answers the main bus with an error, so its struct goes without asking the
  // library.
  if (p_bus != system->main_bus) (void)Run(__func__, [&] { return VVAL_BusDestroy(bus); });
  // Cleared so that no lookup returns the dying struct and CreateMainAudioBusStruct can make a new
  // one.
  if (p_bus == system->main_bus) system->main_bus = nullptr;
  RemoveAudioBusStruct(bus);
}

void Audio_BusClearEmitters(const AudioBusStruct* p_bus) {
  if (p_bus != nullptr) (void)Run(__func__, [&] { return VVAL_BusClearEmitters(p_bus->GetBusId()); });
}

std::vector<int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* p_bus) {
  int32_t count = 0;
  // The null test has to stay first, since the query after it follows p_bus. A failed query or a
  // count of 0 ends with an empty list.
  if (p_bus == nullptr ||
      Run(__func__, [&] { return VVAL_BusGetEmitterCount(p_bus->GetBusId(), &count); }) != AudioResult::Ok ||
      count <= 0)
    return {};
  // The count sizes the buffer that the next call fills, so no emitter may change bus between the
  // two calls.
  std::vector<int32_t> ids(static_cast<size_t>(count), 0);
  if (Audio_CheckResult(VVAL_BusGetEmitterIds(p_bus->GetBusId(), ids.data())) != AudioResult::Ok) return {};
  return ids;
}

// p_bus must not be null. If the library refuses the request, the result is 0.0.
double Audio_BusGetParameter(const AudioBusStruct* p_bus, int32_t p_index) {
  double value = 0.0;
  (void)Run(__func__, [&] { return VVAL_BusGetParameter(p_bus->GetBusId(), p_index, &value); });
  return value;
}

void Audio_BusSetParameter(const AudioBusStruct* p_bus, int32_t p_index, double p_value) {
  (void)Run(__func__, [&] { return VVAL_BusSetParameter(p_bus->GetBusId(), p_index, p_value); });
}

// Translates the library's bus id back into its struct; null when the query fails or no struct is
// known for the id.
AudioBusStruct* Audio_EmitterGetBus(int32_t p_emitter) {
  int32_t bus = -1;
  if (Run(__func__, [&] { return VVAL_EmitterGetBus(p_emitter, &bus); }) != AudioResult::Ok) return nullptr;
  return FindAudioBusStruct(bus);
}

void Audio_EmitterSetBus(int32_t p_emitter, const AudioBusStruct* p_bus) {
  // A null bus is passed to the library as id -1.
  const int32_t bus = p_bus != nullptr ? p_bus->GetBusId() : -1;
  (void)Run(__func__, [&] { return VVAL_EmitterSetBus(p_emitter, bus); });
}

}  // namespace audio
