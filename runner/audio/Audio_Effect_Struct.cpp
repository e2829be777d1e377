// Effect structs: the parameter tables of the twelve types, their members, making one from an
// initialiser, and the library effects that follow each.
#include <cmath>
#include <limits>

#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/audio/Audio_System.h"

namespace audio {

using script::RValue;
using script::VVObjectBase;

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kFrequencyMinimum = 10.0;
constexpr double kNyquistShare = 0.45;  // filters stop below this share of the output rate
// Used when the output rate cannot be read. It gives a limit of 0.45 * 48000 = 21600, the same
// maximum the filter tables list.
constexpr int32_t kFallbackRate = 48000;
// Every type marked as a filter in kClasses keeps its frequency at this index.
constexpr int32_t kFrequencyIndex = 1;
// The fields are name, minimum, maximum, default and whether the value is rounded down to a whole
// number. This entry comes first in every table, which makes index 0 the bypass for all types.
constexpr AudioParamDesc kBypass{"bypass", 0.0, 1.0, 0.0, true};

// A position in these tables is the parameter index sent to the library, and the effect
// constructors read the creation array by the same positions. Reordering entries would send values
// to the wrong parameters.
constexpr AudioParamDesc kBitcrusher[] = {kBypass,
                                          {"gain", 0.0, kMax, 1.0, false},
                                          {"factor", 1.0, 100.0, 20.0, true},
                                          {"resolution", 2.0, 16.0, 8.0, true},
                                          {"mix", 0.0, 1.0, 0.8, false}};
constexpr AudioParamDesc kDelay[] = {kBypass,
                                     {"time", 0.0, 5.0, 0.2, false},
                                     {"feedback", 0.0, 1.0, 0.5, false},
                                     {"mix", 0.0, 1.0, 0.35, false}};
constexpr AudioParamDesc kGain[] = {kBypass, {"gain", 0.0, kMax, 0.5, false}};
// For the filter types SetParam does not use the frequency bounds listed here. It limits the
// frequency by kFrequencyMinimum and the current output rate, so only the default of that entry
// takes effect there.
constexpr AudioParamDesc kHpf2[] = {
    kBypass, {"cutoff", 10.0, 21600.0, 1500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioParamDesc kLpf2[] = {
    kBypass, {"cutoff", 10.0, 21600.0, 500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioParamDesc kReverb1[] = {
    kBypass, {"size", 0.0, 1.0, 0.7, false}, {"damp", 0.0, 1.0, 0.1, false}, {"mix", 0.0, 1.0, 0.35, false}};
constexpr AudioParamDesc kTremolo[] = {kBypass,
                                       {"rate", 0.0, 20.0, 5.0, false},
                                       {"intensity", 0.0, 1.0, 1.0, false},
                                       {"offset", 0.0, 1.0, 0.0, false},
                                       {"shape", 0.0, 4.0, 0.0, true}};
// Gains are linear factors, not decibels: the minimum of 0.000001 is -120 dB and the default of
// 0.01 is -40 dB.
constexpr AudioParamDesc kPeakEq[] = {kBypass,
                                      {"freq", 10.0, 21600.0, 1500.0, false},
                                      {"q", 1.0, 100.0, 1.0, false},
                                      {"gain", 0.000001, kMax, 0.01, false}};
constexpr AudioParamDesc kHiShelf[] = {kBypass,
                                       {"freq", 10.0, 21600.0, 5000.0, false},
                                       {"q", 1.0, 100.0, 1.0, false},
                                       {"gain", 0.000001, kMax, 0.01, false}};
constexpr AudioParamDesc kLoShelf[] = {kBypass,
                                       {"freq", 10.0, 21600.0, 500.0, false},
                                       {"q", 1.0, 100.0, 1.0, false},
                                       {"gain", 0.000001, kMax, 0.01, false}};
// The bands are separate effect structs held in m_bands, so bypass is the only numeric parameter
// of the EQ itself.
constexpr AudioParamDesc kEq[] = {kBypass};
constexpr AudioParamDesc kCompressor[] = {kBypass,
                                          {"ingain", 0.0, kMax, 1.0, false},
                                          {"threshold", 0.001, 1.0, 0.125, false},
                                          {"ratio", 1.0, kMax, 4.0, false},
                                          {"attack", 0.001, 0.1, 0.05, false},
                                          {"release", 0.01, 1.0, 0.25, false},
                                          {"outgain", 0.0, kMax, 1.0, false}};

struct EffectClass {
  const char* class_name;
  std::span<const AudioParamDesc> params;
  bool filter;  // the frequency is held below the output's Nyquist share
};
// Indexed by the numeric value of EffectType, so the order must follow the enum. The assertion
// below checks only the number of entries, not their order.
constexpr EffectClass kClasses[] = {
    {"BitcrusherEffect", kBitcrusher, false},
    {"DelayEffect", kDelay, false},
    {"GainEffect", kGain, false},
    {"HPF2Effect", kHpf2, true},
    {"LPF2Effect", kLpf2, true},
    {"Reverb1Effect", kReverb1, false},
    {"TremoloEffect", kTremolo, false},
    {"PeakEQEffect", kPeakEq, true},
    {"HiShelfEffect", kHiShelf, true},
    {"LoShelfEffect", kLoShelf, true},
    {"EQEffect", kEq, false},
    {"CompressorEffect", kCompressor, false},
};
static_assert(std::size(kClasses) == size_t(kEffectTypeCount), "a class for every effect type");

// The EQ's bands: member name, type, and the frequency and gain (dB) a band not given gets; the
// gain with no initialiser at all differs for three of them. The cut bands set their q to 1.
struct EqBand {
  const char* name;
  EffectType type;
  double frequency;
  double gain_db;
  double gain_db_without_initialiser;
};
constexpr EqBand kEqBands[kEqBandCount] = {
    {"locut", EffectType::HPF2, 10.0, 0.0, 0.0},         {"loshelf", EffectType::LoShelf, 200.0, 0.0, 12.0},
    {"eq1", EffectType::PeakEQ, 500.0, 0.0, -24.0},      {"eq2", EffectType::PeakEQ, 1000.0, 0.0, 0.0},
    {"eq3", EffectType::PeakEQ, 2000.0, 0.0, 0.0},       {"eq4", EffectType::PeakEQ, 3000.0, 0.0, 0.0},
    {"hishelf", EffectType::HiShelf, 5000.0, 0.0, 18.0}, {"hicut", EffectType::LPF2, 21600.0, 0.0, 0.0},
};
// These two indices must match the positions of q and gain in the tables of the band types.
constexpr int32_t kCutQIndex = 2;
constexpr int32_t kBandGainIndex = 3;

const EffectClass& ClassOf(EffectType p_type) {
  // There is no range check here. MakeAudioEffectStruct rejects numbers outside the enum before it
  // constructs a struct.
  return kClasses[size_t(p_type)];
}

// v lowered to the maximum, then raised to the minimum (not-a-number ends at the minimum).
double Clamp(double p_value, double p_minimum, double p_maximum) {
  double value = p_value > p_maximum ? p_maximum : p_value;
  return value > p_minimum ? value : p_minimum;
}

bool LibraryRunning() {
  // Structs belong to the script side and can still be alive when the audio system is absent or
  // stopped, so library calls in the struct's methods depend on this test.
  const AudioSystem* system = AudioSystem::Get();
  return system != nullptr && system->IsRunning();
}

// A member value as a number, rounded to single precision.
double SingleOf(const RValue& p_value) {
  const double value =
      script::IsKind(p_value, script::ValueKind::Real) ? p_value.val : script::RValueToReal(p_value);
  // A script value of 0.1 becomes about 0.1000000015, and that is also what the script reads back.
  return double(float(value));
}

AudioEffectStruct* EffectSelf(VVObjectBase* p_self) {
  // The kind tag is checked before the cast. For any other object the result is null, and the
  // member accessors then do nothing and leave the result value as it was.
  return p_self != nullptr && p_self->m_kind == kAudioEffectKind ? static_cast<AudioEffectStruct*>(p_self)
                                                                 : nullptr;
}

// Members: getters take (index), setters (value, index).
void GetEffectType(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  if (AudioEffectStruct* effect = EffectSelf(p_self)) {
    // The old result is released before the Init call writes over it.
    script::RValueFree(&r_result);
    script::RValueInitInt32(&r_result, int32_t(effect->Type()));
  }
}
void GetEffectBypass(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  if (AudioEffectStruct* effect = EffectSelf(p_self))
    script::RValueSetBool(&r_result, effect->GetParamValues()[0] != 0.0);
}
void SetEffectBypass(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (AudioEffectStruct* effect = EffectSelf(p_self))
    effect->SetParam(0, script::RValueToBool(p_args[0]) ? 1.0 : 0.0);
}
// The index is a template argument because a builtin routine receives only the script's arguments.
// It indexes m_values unchecked, which holds because the constructor registers these accessors
// only for parameters the type has.
template <int32_t Index>
void GetParam(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  if (AudioEffectStruct* effect = EffectSelf(p_self))
    script::RValueSetReal(&r_result, effect->GetParamValues()[Index]);
}
template <int32_t Index>
void SetParam(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (AudioEffectStruct* effect = EffectSelf(p_self)) effect->SetParam(Index, SingleOf(p_args[0]));
}
template <int32_t Band>
void GetBand(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  AudioEffectStruct* effect = EffectSelf(p_self);
  if (effect != nullptr && effect->Band(Band) != nullptr)
    script::RValueSetObject(&r_result, effect->Band(Band));
}

// Entry 0 is empty because bypass has its own boolean accessors. The last entry serves the
// compressor, the type with the most parameters, so a longer parameter table needs more entries
// here and in the setters.
constexpr script::BuiltinRoutine kParamGetters[] = {nullptr,     GetParam<1>, GetParam<2>, GetParam<3>,
                                                    GetParam<4>, GetParam<5>, GetParam<6>};
constexpr script::BuiltinRoutine kParamSetters[] = {nullptr,     SetParam<1>, SetParam<2>, SetParam<3>,
                                                    SetParam<4>, SetParam<5>, SetParam<6>};
constexpr script::BuiltinRoutine kBandGetters[kEqBandCount] = {
    GetBand<0>, GetBand<1>, GetBand<2>, GetBand<3>, GetBand<4>, GetBand<5>, GetBand<6>, GetBand<7>};

void AddProperty(VVObjectBase& r_object, const char* p_name, script::BuiltinRoutine p_getter,
                 script::BuiltinRoutine p_setter) {
  RValue value;
  script::RValueInitObject(&value, script::CreatePropertyObject(nullptr, p_getter, p_setter));
  r_object.SetMemberRValue(p_name, &value);
}

// The initialiser's member of that name into r_value, read through its accessor when it has one
// (the members of another effect struct are native properties); false when it is not set.
bool InitialiserMember(VVObjectBase* p_init, const char* p_name, script::ScopedRValue& r_value) {
  if (p_init == nullptr) return false;
  const RValue* member = p_init->FindVariableByName(p_name);
  if (member == nullptr) return false;
  script::RValueReadThroughProperty(r_value.Get(), member, p_init, script::kArrayWholeValue);
  // A member that exists but holds undefined or unset counts as not given, so the caller falls
  // back to its default.
  return !script::IsUndefined(r_value.Value()) && !script::IsUnset(r_value.Value());
}

// The EQ's bands: copies of the structs its initialiser gives, else new bands with the values of
// the table.
void MakeEqBands(AudioEffectStruct& r_eq, VVObjectBase* p_init,
                 void (AudioEffectStruct::*p_set_band)(int32_t, AudioEffectStruct*)) {
  for (int32_t b = 0; b < kEqBandCount; ++b) {
    const EqBand& band = kEqBands[size_t(b)];
    script::ScopedRValue given;
    // Anything other than a non-null object, such as a number, is treated as if the band had not
    // been given.
    const bool is_struct = InitialiserMember(p_init, band.name, given) &&
                           script::IsKind(given.Value(), script::ValueKind::Object) && given.Value().pObj;
    // The band's type comes from the table and not from the given object. Values are copied by
    // member name, so a peak EQ struct given for the low shelf still supplies freq, q and gain.
    AudioEffectStruct* made =
        MakeAudioEffectStruct(int32_t(band.type), is_struct ? given.Value().pObj : nullptr);
    (r_eq.*p_set_band)(b, made);
    // A copied band keeps what MakeAudioEffectStruct gave it. Members missing from the given
    // struct therefore have the defaults of the effect type, not the band values of kEqBands.
    if (is_struct) continue;
    // This goes through the usual limit, so the hicut band's 21600 becomes 19845 at an output rate
    // of 44100.
    made->SetParam(kFrequencyIndex, band.frequency);
    if (band.type == EffectType::HPF2 || band.type == EffectType::LPF2) {
      made->SetParam(kCutQIndex, 1.0);
    } else {
      // With no initialiser the low shelf starts at 12 dB, eq1 at -24 dB and the high shelf at 18
      // dB. An initialiser that merely leaves these bands out gives them 0 dB.
      const double db = p_init == nullptr ? band.gain_db_without_initialiser : band.gain_db;
      made->SetParam(kBandGainIndex, Audio_DbToLin(db));
    }
  }
}

}  // namespace

// Builds the script object with its properties but leaves all parameter values at 0, which is
// below the minimum of some of them. MakeAudioEffectStruct fills in the real values afterwards.
AudioEffectStruct::AudioEffectStruct(EffectType p_type) : m_type(p_type) {
  // This is the tag EffectSelf looks for, so without it none of the property accessors would
  // recognise the object.
  m_kind = kAudioEffectKind;
  RegisterObject();
  RValue self;
  script::RValueInitObject(&self, this);
  script::InitStructObject(&self);
  const EffectClass& effect_class = ClassOf(p_type);
  SetClassName(effect_class.class_name);
  // The size fixes which indices are valid, and the accessors registered below rely on it.
  m_values.assign(effect_class.params.size(), 0.0);
  AddProperty(*this, "type", GetEffectType, nullptr);
  AddProperty(*this, "bypass", GetEffectBypass, SetEffectBypass);
  for (size_t i = 1; i < effect_class.params.size(); ++i)
    AddProperty(*this, effect_class.params[i].name, kParamGetters[i], kParamSetters[i]);
  if (p_type == EffectType::EQ)
    for (int32_t b = 0; b < kEqBandCount; ++b)
      AddProperty(*this, kEqBands[size_t(b)].name, kBandGetters[b], nullptr);
}

AudioEffectStruct::~AudioEffectStruct() {
  // Once the library has stopped, the handles are simply dropped with the struct. Otherwise every
  // instance still listed is destroyed.
  if (!LibraryRunning()) return;
  for (int32_t handle : m_instances) (void)VVAL_EffectDestroy(handle);
}

bool AudioEffectStruct::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // The bands are held as plain pointers, and their script properties contain only native getters.
  // The collector can find them only here, and without this loop it could free bands the EQ still
  // uses.
  for (AudioEffectStruct* band : m_bands)
    if (band != nullptr) band->QueueForMark(false);
  return true;
}

void AudioEffectStruct::Free(bool p_keep_map) {
  // Free and ThreadFree both end by deleting the object, so a caller must not touch it afterwards.
  // ThreadFree leaves out PreFree and passes the collector's list on to FreeContents.
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void AudioEffectStruct::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

std::span<const AudioParamDesc> AudioEffectStruct::GetParamDescs() const {
  return ClassOf(m_type).params;
}

AudioEffectStruct* AudioEffectStruct::Band(int32_t p_band) const {
  return p_band >= 0 && p_band < kEqBandCount ? m_bands[size_t(p_band)] : nullptr;
}

void AudioEffectStruct::SetBand(int32_t p_band, AudioEffectStruct* p_effect) {
  // The index is not checked, unlike in Band, so it must lie between 0 and kEqBandCount - 1.
  m_bands[size_t(p_band)] = p_effect;
  // Tells the collector that this object now refers to the band, which matters when the EQ was
  // already visited in the current collection.
  script::GCWriteBarrier(this, p_effect);
}

// Limits the value, stores it and forwards the stored value to each library instance made from
// this struct. An index the type does not have is ignored.
void AudioEffectStruct::SetParam(int32_t p_index, double p_value) {
  const std::span<const AudioParamDesc> descs = GetParamDescs();
  if (p_index < 0 || size_t(p_index) >= descs.size()) return;
  const AudioParamDesc& desc = descs[size_t(p_index)];
  double value = 0.0;
  if (ClassOf(m_type).filter && p_index == kFrequencyIndex) {
    int32_t rate = kFallbackRate;
    // The rate is set to the fallback again after a failed query, so the limit does not depend on
    // what the call left in the variable.
    if (!LibraryRunning() || Audio_CheckResult(VVAL_EngineGetSampleRate(&rate)) != AudioResult::Ok)
      rate = kFallbackRate;
    // At an output rate of 44100 a request for 30000 becomes 19845, and at 48000 it becomes 21600.
    // Should the rate be so low that the upper limit falls under 10, Clamp still returns 10.
    value = Clamp(p_value, kFrequencyMinimum, kNyquistShare * rate);
  } else {
    value = Clamp(p_value, desc.minimum, desc.maximum);
    // Rounding down after the clamp cannot leave the range, because the integer parameters have
    // whole bounds. A factor of 20.7 becomes 20, and a bypass of 0.5 becomes 0.
    if (desc.integer) value = std::floor(value);
  }
  // Stored even when the library is not running, so an instance created later starts with it.
  m_values[size_t(p_index)] = value;
  if (!LibraryRunning()) return;
  for (int32_t handle : m_instances) (void)VVAL_EffectSetParameter(handle, uint32_t(p_index), value);
}

// Makes a library effect from the current values and returns its handle, or -1 when the guard or
// the library refuses. One struct can have several instances at once.
int32_t AudioEffectStruct::CreateInstance() {
  int32_t handle = -1;
  if (!Audio_Guard("AudioEffectStruct::CreateInstance") ||
      Audio_CheckResult(VVAL_EffectCreate(int32_t(m_type), m_values, &handle)) != AudioResult::Ok)
    return -1;
  // Recording the handle is what lets SetParam reach this instance and the destructor destroy it.
  m_instances.push_back(handle);
  if (m_type == EffectType::EQ)
    for (int32_t b = 0; b < kEqBandCount; ++b)
      if (m_bands[size_t(b)] != nullptr)
        (void)VVAL_EQEffectSetBand(handle, b, m_bands[size_t(b)]->CreateInstance());
  return handle;
}

void AudioEffectStruct::RemoveInstance(int32_t p_handle) {
  for (auto at = m_instances.begin(); at != m_instances.end(); ++at) {
    if (*at != p_handle) continue;
    // The library effect is destroyed only for a handle found in the list, so an unknown handle
    // has no effect.
    if (LibraryRunning()) (void)VVAL_EffectDestroy(p_handle);
    // Erasing invalidates the iterator, which is why the loop is left straight away.
    m_instances.erase(at);
    return;
  }
}

// Returns null for a type number outside the enum. Making an EQ calls this function again for its
// bands, and the recursion ends there because no entry of kEqBands is itself an EQ.
AudioEffectStruct* MakeAudioEffectStruct(int32_t p_type, VVObjectBase* p_init) {
  if (p_type < 0 || p_type >= kEffectTypeCount) return nullptr;
  auto* effect = new AudioEffectStruct(EffectType(p_type));
  const std::span<const AudioParamDesc> descs = effect->GetParamDescs();
  for (size_t i = 0; i < descs.size(); ++i) {
    script::ScopedRValue given;
    const bool set = InitialiserMember(p_init, descs[i].name, given);
    // Given values and defaults both pass through SetParam, so an initialiser cannot store a value
    // out of range. Defaults are rounded to single precision just as given values are.
    effect->SetParam(int32_t(i), set ? SingleOf(given.Value()) : double(float(descs[i].default_value)));
  }
  if (effect->Type() == EffectType::EQ) MakeEqBands(*effect, p_init, &AudioEffectStruct::SetBand);
  return effect;
}

AudioEffectStruct* EffectOfValue(const RValue& p_value) {
  // Gives null for values that are not objects and for objects of another kind, so callers can
  // test the result alone.
  return script::IsKind(p_value, script::ValueKind::Object) ? EffectSelf(p_value.pObj) : nullptr;
}

AudioEffectStruct* Audio_EffectStructCreate(int32_t p_type, VVObjectBase* p_init) {
  if (!Audio_Guard(__func__)) return nullptr;
  return MakeAudioEffectStruct(p_type, p_init);
}

}  // namespace audio
