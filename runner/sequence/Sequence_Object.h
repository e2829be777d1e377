#pragma once
// The common base of every collected object of the sequence engine, and the struct faces they
// wear.
//
// `CSequenceBaseClass` adds a change stamp and a checked stamp to the collected object. One
// counter, the owner's change counter, starts at 1 and only grows: constructing an object and
// every MarkChanged advance it by one. A container answers HasChangedSince(s) by refreshing its
// stamp from its children at most once per value of the counter, so repeated questions between
// two changes cost one comparison. Stamps are compared as signed 32-bit integers.
//
// A struct face: the object is made a script struct with a class name and a prototype shared by
// every object of that name, whose members are native property objects (getter, setter); the
// prototype is made at the first object of the name and kept in the global object container.
//
// Threads: main thread only; the collector thread only frees what an object owns.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace sequence {

// Object kinds of the sequence engine.
inline constexpr script::ObjectKind kSequenceKind = static_cast<script::ObjectKind>(8);
inline constexpr script::ObjectKind kSequenceInstanceKind = static_cast<script::ObjectKind>(9);
inline constexpr script::ObjectKind kTrackKind = static_cast<script::ObjectKind>(10);
inline constexpr script::ObjectKind kCurveKind = static_cast<script::ObjectKind>(11);
inline constexpr script::ObjectKind kChannelKind = static_cast<script::ObjectKind>(12);
inline constexpr script::ObjectKind kPointKind = static_cast<script::ObjectKind>(13);
inline constexpr script::ObjectKind kStoreKind = static_cast<script::ObjectKind>(14);
inline constexpr script::ObjectKind kKeyframeKind = static_cast<script::ObjectKind>(15);
inline constexpr script::ObjectKind kKeyKind = static_cast<script::ObjectKind>(16);
inline constexpr script::ObjectKind kEvalNodeKind = static_cast<script::ObjectKind>(18);

class CSequenceBaseClass : public script::VVObjectBase {
 public:
  // Registers with the collector and takes the counter's value as both stamps (the counter then
  // advances). Object kind 0 until the subclass sets its own. Needs the sequence owner.
  CSequenceBaseClass();

  // Raises changeStamp to the newest stamp among the contained objects. Nothing here.
  virtual void RefreshChangeStamp() {}
  // Whether p_stamp is older than the object's change stamp, refreshed first when the counter
  // moved since the last refresh.
  [[nodiscard]] bool HasChangedSince(int32_t p_stamp);
  // changeStamp = the counter; the counter advances.
  void MarkChanged();

  int32_t changeStamp = 0;
  int32_t checkedStamp = 0;
};

// The counter's current value.
[[nodiscard]] int32_t ChangeCounter();

// One native property of a struct face. The getter and setter are built-in routines called with
// the object as self and the array index (kArrayWholeValue for none) as their one argument; the
// setter's second argument is the value.
struct FaceProperty {
  const char* name;
  script::BuiltinRoutine getter;
  script::BuiltinRoutine setter;
};

// The struct names that have a shared prototype.
enum class Face : int32_t {
  Sequence,
  SequenceInstance,
  Track,
  ClipMaskTrack,
  RealTrack,
  ColourTrack,
  AudioEffectTrack,
  Keyframe,
  KeyframeData,
  GraphicKey,
  AudioKey,
  RealKey,
  ColourKey,
  BoolKey,
  StringKey,
  SequenceKey,
  SpriteFramesKey,
  InstanceKey,
  MessageKey,
  TextKey,
  ParticleKey,
  AudioEffectKey,
  EvalNode,
  Curve,
  Channel,
  Point,
  Count,
};

struct FaceDef {
  const char* class_name;
  const char* prototype_name;
  std::span<const FaceProperty> properties;
};

// Makes p_object a runner-made struct of the face: class name, member hooks, and the face's
// shared prototype (made on first use, with one property object per entry of p_def).
void InstallFace(script::VVObjectBase* p_object, Face p_face, const FaceDef& p_def);

// Reports "trying to index a property which is not an array" when p_index names an element;
// true when it does (the accessor then stops).
[[nodiscard]] bool RefuseIndexedProperty(const script::RValue& p_index);

}  // namespace sequence
