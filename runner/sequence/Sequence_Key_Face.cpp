// The faces of keyframe data (keys): "SequenceKeyframeData" and the fourteen faces of the key
// classes, each "channel" followed by its class's own values.
#include <array>

#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Face_Lists.h"
#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Manager.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

// Lets scripts read and write the native values of a key, and picks the property table that a key
// of a given type wears. InstallKeyFace finds the row of a type in kKeyFaces and hands its FaceDef
// to InstallFace. A script access then arrives at an instance of GetKey or SetKey, or at the array
// accessors for colour and events, which resolve p_self through KeyOf before they touch it. The
// small Read and Write functions are template arguments of GetKey and SetKey, so they receive a
// key of the right class and deal with one value.
constexpr float kColourByteRange = 255.0f;
constexpr int32_t kColourComponents = 4;

// Resolves the struct a property was called on to key class K, or null when it is something else.
// CTrackKeyBase takes any key. CCurveKeyBase has no kType of its own, since three key types derive
// from it, so it needs the dynamic_cast; a final class is recognised by its type number.
template <class K>
K* KeyOf(VVObjectBase* p_self) {
  // The kind has to be tested before the cast below, because static_cast checks nothing and would
  // read KeyType from a foreign struct.
  if (p_self == nullptr || p_self->m_kind != kKeyKind) return nullptr;
  auto* key = static_cast<CTrackKeyBase*>(p_self);
  if constexpr (std::is_same_v<K, CTrackKeyBase>)
    return key;
  else if constexpr (std::is_same_v<K, CCurveKeyBase>)
    return dynamic_cast<CCurveKeyBase*>(key);
  else
    return key->KeyType() == K::kType ? static_cast<K*>(key) : nullptr;
}

// Wraps a reader of one value as a property getter. For a struct of the wrong class, or an index
// that RefuseIndexedProperty turns down, r_result is not written.
template <class K, void (*kRead)(K*, RValue&)>
void GetKey(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (K* key = KeyOf<K>(p_self); key != nullptr && !RefuseIndexedProperty(p_args[0])) kRead(key, r_result);
}
// A write marks the key changed, so that the track holding it bakes its values again.
template <class K, void (*kWrite)(K*, const RValue&)>
void SetKey(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  K* key = KeyOf<K>(p_self);
  // A setter gets the value in p_args[0] and the index in p_args[1], whereas a getter has its
  // index in p_args[0].
  if (key == nullptr || RefuseIndexedProperty(p_args[1])) return;
  kWrite(key, p_args[0]);
  key->MarkChanged();
}

// Integers go out as reals, so a script sees an index such as 3 as the number 3.0.
template <class K, int32_t K::*kField>
void ReadInt(K* p_key, RValue& r_result) {
  script::RValueSetReal(&r_result, p_key->*kField);
}
template <class K, int32_t K::*kField>
void WriteInt(K* p_key, const RValue& p_value) {
  p_key->*kField = script::RValueToInt32(p_value);
}
// Builds the name, getter and setter of an integer field at compile time. K must be a class that
// KeyOf can resolve, and kField a member of it.
template <class K, int32_t K::*kField>
constexpr FaceProperty Int(const char* p_name) {
  return {p_name, GetKey<K, ReadInt<K, kField>>, SetKey<K, WriteInt<K, kField>>};
}
// Booleans also go out as reals, 1 or 0.
template <class K, bool K::*kField>
void ReadBool(K* p_key, RValue& r_result) {
  script::RValueSetReal(&r_result, p_key->*kField ? 1 : 0);
}
template <class K, bool K::*kField>
void WriteBool(K* p_key, const RValue& p_value) {
  p_key->*kField = script::RValueToBool(p_value);
}
template <class K, float K::*kField>
void ReadKeyFloat(K* p_key, RValue& r_result) {
  script::RValueSetReal(&r_result, p_key->*kField);
}
// A value replaces the curve the key took its value from.
template <class K, float K::*kField>
void WriteValue(K* p_key, const RValue& p_value) {
  p_key->*kField = WrittenFloat(p_value);
  // Without this the key would keep its curve, and Curve() would go on returning it beside the new
  // plain value.
  p_key->ClearCurve();
}
// The text passes through c_str(), so it ends at the first null character.
template <class K, std::string K::*kField>
void ReadText(K* p_key, RValue& r_result) {
  script::RValueSetStringCopy(&r_result, (p_key->*kField).c_str());
}
template <class K, std::string K::*kField>
void WriteText(K* p_key, const RValue& p_value) {
  // ArgumentToString takes an argument list and a position, so the single value is passed as a
  // list whose entry 0 is wanted.
  p_key->*kField = script::ArgumentToString(&p_value, 0);
}

// Gives the curve struct itself, whether registered or the key's own, and -1 when Curve() finds
// none.
void ReadCurve(CCurveKeyBase* p_key, RValue& r_result) {
  if (CAnimCurve* curve = p_key->Curve())
    script::RValueSetObject(&r_result, curve);
  else
    script::RValueSetReal(&r_result, -1);
}
// Accepts a curve struct or the index of a registered curve. The fields of the key are changed
// after the curve is known, so a refused value leaves the old curve in place.
void WriteCurve(CCurveKeyBase* p_key, const RValue& p_value) {
  CAnimCurve* curve = nullptr;
  // The null test must precede the read of m_kind. An object of another kind falls to the branch
  // below and is converted to a number like any other value.
  if (script::IsKind(p_value, script::ValueKind::Object) && p_value.pObj != nullptr &&
      p_value.pObj->m_kind == kCurveKind) {
    curve = static_cast<CAnimCurve*>(p_value.pObj);
  } else {
    curve = Curves().GetCurve(script::RValueToInt32(p_value));
    if (curve == nullptr)
      return script::ReportRuntimeError("Invalid curve passed to curve property of keyframe channel");
  }
  // An index of -1 marks a curve that no registry holds. Such a curve is kept by pointer, while a
  // registered one is kept by number: for index 3 the key ends with ownsCurve 0, ownCurve null and
  // curveIndex 3. The three fields are set together because Curve() tests the first two before it
  // falls back on the index.
  const bool registered = curve->index != -1;
  p_key->ownsCurve = registered ? 0 : 1;
  p_key->ownCurve = registered ? nullptr : curve;
  p_key->curveIndex = registered ? curve->index : -1;
  // Tells the collector that the key now refers to the curve, after the fields that Mark reads
  // have been set.
  script::GCWriteBarrier(p_key, curve);
}

// Colour: scripts see [alpha, red, green, blue]; the word holds red in the low byte.
constexpr uint32_t kComponentShift[kColourComponents] = {24, 0, 8, 16};
// Reads the colour as four reals from 0 to 1, whole or by element. The word 0xFF0000FF gives [1,
// 1, 0, 0], which is opaque red. It does its own index handling because, unlike the properties
// behind GetKey, single elements may be read.
void GetKeyColour(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CColorTrackKey* key = KeyOf<CColorTrackKey>(p_self);
  if (key == nullptr) return;
  std::array<float, kColourComponents> values{};
  for (int32_t c = 0; c < kColourComponents; ++c)
    values[size_t(c)] = float((key->colour >> kComponentShift[c]) & 0xFF) / kColourByteRange;
  if (IsWholeIndex(p_args[0])) {
    script::RValueFree(&r_result);
    script::RValueInitNewArray(&r_result, kColourComponents);
    for (int32_t c = 0; c < kColourComponents; ++c)
      script::RValueSetReal(script::ArrayElementAt(&r_result, c), values[size_t(c)]);
    return;
  }
  const int32_t index = int32_t(p_args[0].v64);
  // The unsigned comparison refuses negative indexes too, since -1 becomes 4294967295.
  if (uint32_t(index) >= uint32_t(kColourComponents))
    return script::ReportRuntimeError("trying to access index %d from an array with 4 elements", index);
  script::RValueSetReal(&r_result, values[size_t(index)]);
}
// Takes an array of four components in the order alpha, red, green, blue, or a number that is
// already a packed word. The property can be written whole, not by element.
void SetKeyColour(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CColorTrackKey* key = KeyOf<CColorTrackKey>(p_self);
  if (key == nullptr || RefuseIndexedProperty(p_args[1])) return;
  const RValue& value = p_args[0];
  if (script::IsKind(value, script::ValueKind::Array)) {
    // The length must be exactly four, so a colour without alpha is refused and the key keeps its
    // old one.
    if (value.pArray == nullptr || script::ArrayLength(value) != kColourComponents)
      return script::ReportRuntimeError("Invalid array passed to color property");
    uint32_t colour = 0;
    for (int32_t c = 0; c < kColourComponents; ++c) {
      const RValue* element = script::ArrayElementAt(const_cast<RValue*>(&value), c);
      // A component of 1 becomes 255 before its low byte is shifted into place. The word is
      // gathered in a local variable and stored once it is complete.
      colour |= ColourLowByte(WrittenReal(*element) * kColourByteRange) << kComponentShift[c];
    }
    key->colour = colour;
  } else {
    // The bits are taken as they are: the number 255 sets red to 255 and alpha to 0, and reads
    // back as [0, 1, 0, 0].
    key->colour = uint32_t(script::RValueToInt32(value));
  }
  // As in WriteValue, a plain colour takes the place of the curve.
  key->ClearCurve();
}

// The key stores an index, not a pointer, so the sequence is looked up on each read. An empty slot
// or an index outside the registry reads as -1.
void ReadKeySequence(CSequenceTrackKey* p_key, RValue& r_result) {
  if (CSequence* named = Sequences().GetSequence(p_key->sequence))
    script::RValueSetObject(&r_result, named);
  else
    script::RValueSetReal(&r_result, -1);
}
// Accepts a sequence struct, whose index is stored without a lookup, or a number that must name a
// registered sequence. The number -1 is therefore refused, because GetSequence returns null for
// it.
void WriteKeySequence(CSequenceTrackKey* p_key, const RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::Object) && p_value.pObj != nullptr &&
      p_value.pObj->m_kind == kSequenceKind) {
    p_key->sequence = static_cast<CSequence*>(p_value.pObj)->index;
    return;
  }
  const int32_t index = script::RValueToInt32(p_value);
  if (Sequences().GetSequence(index) == nullptr)
    return script::ReportRuntimeError("Invalid sequence passed to sequence property of keyframe channel");
  p_key->sequence = index;
}

// Unlike the integer fields, alignments go out as int32 values. The slot is freed before it is
// initialised anew, as is done for the array results.
void ReadAlignmentH(CTextTrackKey* p_key, RValue& r_result) {
  script::RValueFree(&r_result);
  script::RValueInitInt32(&r_result, p_key->AlignmentH());
}
// Both alignments share one word. This replaces the low byte and keeps the bits above it.
void WriteAlignmentH(CTextTrackKey* p_key, const RValue& p_value) {
  p_key->alignment = (p_key->alignment & ~0xFF) | (script::RValueToInt32(p_value) & 0xFF);
}
void ReadAlignmentV(CTextTrackKey* p_key, RValue& r_result) {
  script::RValueFree(&r_result);
  script::RValueInitInt32(&r_result, p_key->AlignmentV());
}
// Keeps the low byte and puts the new value in bits 8 to 15. Writing 1 over a horizontal alignment
// of 2 gives 2 | 256 = 258, which reads back as vertical 1 and horizontal 2.
void WriteAlignmentV(CTextTrackKey* p_key, const RValue& p_value) {
  p_key->alignment = (p_key->alignment & 0xFF) | ((script::RValueToInt32(p_value) & 0xFF) << 8);
}

// Returns a new array with copies of the event names, or one name by index. Changing the returned
// array does not change the key; a script has to assign a whole array back.
void GetEvents(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CMessageEventKey* key = KeyOf<CMessageEventKey>(p_self);
  if (key == nullptr) return;
  const auto count = int32_t(key->events.size());
  if (IsWholeIndex(p_args[0])) {
    script::RValueFree(&r_result);
    script::RValueInitNewArray(&r_result, count);
    for (int32_t i = 0; i < count; ++i)
      script::RValueSetStringCopy(script::ArrayElementAt(&r_result, i), key->events[size_t(i)].c_str());
    return;
  }
  const int32_t index = int32_t(p_args[0].v64);
  if (index < 0 || index >= count)
    return script::ReportRuntimeError("Trying to access entry %d in an array with %d elements", index, count);
  script::RValueSetStringCopy(&r_result, key->events[size_t(index)].c_str());
}
// Replaces the whole list of event names. A value that is not an array is ignored without an
// error, while an array with an entry that is not a string is reported.
void SetEvents(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CMessageEventKey* key = KeyOf<CMessageEventKey>(p_self);
  if (key == nullptr) return;
  if (!IsWholeIndex(p_args[1]))
    return script::ReportRuntimeError("Can't currently set an individual element of the events property");
  const RValue& value = p_args[0];
  if (!script::IsKind(value, script::ValueKind::Array) || value.pArray == nullptr) return;
  // Names are collected apart from the key, so that a bad entry in the middle leaves the old list
  // whole.
  std::vector<std::string> events;
  for (int32_t i = 0; i < script::ArrayLength(value); ++i) {
    const RValue* element = script::ArrayElementAt(const_cast<RValue*>(&value), i);
    if (element == nullptr || !script::IsKind(*element, script::ValueKind::String))
      return script::ReportRuntimeError("Entry %d in array passed to events property is not a string", i);
    events.emplace_back(script::StringText(*element));
  }
  key->events = std::move(events);
}

// Resolved through CTrackKeyBase, so this one entry serves the tables of every key class below.
constexpr FaceProperty kChannel = Int<CTrackKeyBase, &CTrackKeyBase::channel>("channel");
// Shared by the real, audio-effect and colour tables, whose key classes derive from CCurveKeyBase.
// In any other table KeyOf would return null and the property would do nothing.
constexpr FaceProperty kCurve = {"curve", GetKey<CCurveKeyBase, ReadCurve>,
                                 SetKey<CCurveKeyBase, WriteCurve>};

constexpr FaceProperty kBaseKey[] = {kChannel};
constexpr FaceProperty kGraphicKey[] = {kChannel,
                                        Int<CGraphicTrackKey, &CGraphicTrackKey::spriteIndex>("spriteIndex")};
constexpr FaceProperty kAudioKey[] = {kChannel,
                                      Int<CAudioTrackKey, &CAudioTrackKey::soundIndex>("soundIndex"),
                                      Int<CAudioTrackKey, &CAudioTrackKey::emitterIndex>("emitterIndex"),
                                      Int<CAudioTrackKey, &CAudioTrackKey::playbackMode>("playbackMode")};
constexpr FaceProperty kRealKey[] = {
    kChannel,
    {"value", GetKey<CRealTrackKey, ReadKeyFloat<CRealTrackKey, &CRealTrackKey::value>>,
     SetKey<CRealTrackKey, WriteValue<CRealTrackKey, &CRealTrackKey::value>>},
    kCurve};
constexpr FaceProperty kAudioEffectKey[] = {
    kChannel,
    {"value", GetKey<CAudioEffectTrackKey, ReadKeyFloat<CAudioEffectTrackKey, &CAudioEffectTrackKey::value>>,
     SetKey<CAudioEffectTrackKey, WriteValue<CAudioEffectTrackKey, &CAudioEffectTrackKey::value>>},
    kCurve};
// Both spellings lead to the same accessors and therefore to the same word.
constexpr FaceProperty kColourKey[] = {
    kChannel, {"color", GetKeyColour, SetKeyColour}, {"colour", GetKeyColour, SetKeyColour}, kCurve};
constexpr FaceProperty kBoolKey[] = {
    kChannel,
    {"value", GetKey<CBoolTrackKey, ReadBool<CBoolTrackKey, &CBoolTrackKey::value>>,
     SetKey<CBoolTrackKey, WriteBool<CBoolTrackKey, &CBoolTrackKey::value>>}};
constexpr FaceProperty kStringKey[] = {
    kChannel,
    {"value", GetKey<CStringTrackKey, ReadText<CStringTrackKey, &CStringTrackKey::value>>,
     SetKey<CStringTrackKey, WriteText<CStringTrackKey, &CStringTrackKey::value>>}};
constexpr FaceProperty kSequenceKey[] = {
    kChannel,
    {"sequence", GetKey<CSequenceTrackKey, ReadKeySequence>, SetKey<CSequenceTrackKey, WriteKeySequence>}};
constexpr FaceProperty kFramesKey[] = {
    kChannel, Int<CSpriteFramesTrackKey, &CSpriteFramesTrackKey::imageIndex>("imageIndex")};
constexpr FaceProperty kInstanceKey[] = {
    kChannel, Int<CInstanceTrackKey, &CInstanceTrackKey::objectIndex>("objectIndex")};
constexpr FaceProperty kMessageKey[] = {kChannel, {"events", GetEvents, SetEvents}};
constexpr FaceProperty kTextKey[] = {
    kChannel,
    {"text", GetKey<CTextTrackKey, ReadText<CTextTrackKey, &CTextTrackKey::text>>,
     SetKey<CTextTrackKey, WriteText<CTextTrackKey, &CTextTrackKey::text>>},
    {"wrap", GetKey<CTextTrackKey, ReadBool<CTextTrackKey, &CTextTrackKey::wrap>>,
     SetKey<CTextTrackKey, WriteBool<CTextTrackKey, &CTextTrackKey::wrap>>},
    {"alignmentV", GetKey<CTextTrackKey, ReadAlignmentV>, SetKey<CTextTrackKey, WriteAlignmentV>},
    {"alignmentH", GetKey<CTextTrackKey, ReadAlignmentH>, SetKey<CTextTrackKey, WriteAlignmentH>},
    Int<CTextTrackKey, &CTextTrackKey::fontIndex>("fontIndex")};
constexpr FaceProperty kParticleKey[] = {
    kChannel, Int<CParticleTrackKey, &CParticleTrackKey::particleSystemIndex>("particleSystemIndex")};

// One row of the lookup table: the key type to match, the face number, and the names with the
// property table.
struct KeyFaceRow {
  TrackType type;
  Face face;
  FaceDef def;
};

// The property table of a row must fit the class that CreateKey builds for the same type, because
// the accessors check the key against their own class and ignore a mismatch. The order of rows
// does not matter, as no type appears twice.
constexpr KeyFaceRow kKeyFaces[] = {
    {TrackType::Graphic,
     Face::GraphicKey,
     {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", kGraphicKey}},
    {TrackType::Audio,
     Face::AudioKey,
     {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", kAudioKey}},
    {TrackType::Real,
     Face::RealKey,
     {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", kRealKey}},
    {TrackType::Colour,
     Face::ColourKey,
     {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", kColourKey}},
    {TrackType::Bool,
     Face::BoolKey,
     {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", kBoolKey}},
    {TrackType::String,
     Face::StringKey,
     {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", kStringKey}},
    {TrackType::Sequence,
     Face::SequenceKey,
     {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", kSequenceKey}},
    {TrackType::SpriteFrames,
     Face::SpriteFramesKey,
     {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", kFramesKey}},
    {TrackType::Instance,
     Face::InstanceKey,
     {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", kInstanceKey}},
    {TrackType::MessageEvents,
     Face::MessageKey,
     {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", kMessageKey}},
    {TrackType::MomentEvents,
     Face::KeyframeData,
     {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", kBaseKey}},
    {TrackType::Text,
     Face::TextKey,
     {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", kTextKey}},
    {TrackType::Particle,
     Face::ParticleKey,
     {"SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", kParticleKey}},
    {TrackType::AudioEffect,
     Face::AudioEffectKey,
     {"SequenceAudioEffectKeyframeData", "SequenceAudioEffectKeyframeDataPrototype", kAudioEffectKey}},
};

}  // namespace

// A type without a row, such as None or Group, leaves the key without a face from this table.
void InstallKeyFace(VVObjectBase* p_key, TrackType p_type) {
  for (const KeyFaceRow& row : kKeyFaces)
    if (row.type == p_type) return InstallFace(p_key, row.face, row.def);
}

}  // namespace sequence
