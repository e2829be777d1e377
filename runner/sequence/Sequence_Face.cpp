// The faces "Sequence" and "SequenceInstance": their native properties, with the clamps, the
// refusals and the texts scripts see.
#include "runner/sequence/Sequence_Eval.h"
#include "runner/sequence/Sequence_Face_Lists.h"
#include "runner/sequence/Sequence_Faces.h"
#include "runner/sequence/Sequence_Manager.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

// The kind is tested before the cast, as a script can reach a native property with some other
// object as self. Null makes the accessors do nothing.
CSequence* SequenceOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kSequenceKind ? static_cast<CSequence*>(p_self) : nullptr;
}
CSequenceInstance* InstanceOf(VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == kSequenceInstanceKind
             ? static_cast<CSequenceInstance*>(p_self)
             : nullptr;
}

// A scalar property of T: the getter and setter receive the object when the index names none.
template <class T, T* (*kOf)(VVObjectBase*), void (*kRead)(T*, RValue&)>
void Get(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // A getter finds the index in p_args[0]. On a wrong self or a refused index r_result stays as
  // the caller left it. The object lookup and the reader are template arguments, so each property
  // gets a plain routine that fits the property table.
  if (T* object = kOf(p_self); object != nullptr && !RefuseIndexedProperty(p_args[0]))
    kRead(object, r_result);
}
template <class T, T* (*kOf)(VVObjectBase*), void (*kWrite)(T*, const RValue&)>
void Set(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // A setter receives the value first and the index second, so the index test looks at p_args[1]
  // here and not at p_args[0] as in Get.
  if (T* object = kOf(p_self); object != nullptr && !RefuseIndexedProperty(p_args[1]))
    kWrite(object, p_args[0]);
}

// --- Sequence --------------------------------------------------------------------------------------

void ReadName(CSequence* p_sequence, RValue& r_result) {
  script::RValueSetStringCopy(&r_result, p_sequence->name.c_str());
}
void WriteName(CSequence* p_sequence, const RValue& p_value) {
  p_sequence->name = script::ArgumentToString(&p_value, 0);
  // Set on each write, even when the text written is empty.
  p_sequence->has_name = true;
}
void ReadLoopMode(CSequence* p_sequence, RValue& r_result) {
  script::RValueSetReal(&r_result, p_sequence->loopmode);
}
void WriteLoopMode(CSequence* p_sequence, const RValue& p_value) {
  const int32_t mode = script::RValueToInt32(p_value);
  // Modes run from 0 to PingPong inclusive. A refused write prints the value as the script gave
  // it, not the converted integer, and leaves the old mode in place.
  if (mode < 0 || mode > int32_t(LoopMode::PingPong))
    return script::DebugConsolePrintf(
        "Trying to set loopmode property of sequence to out-of-bounds value %f\n", WrittenReal(p_value));
  p_sequence->loopmode = mode;
}
void ReadSpeed(CSequence* p_sequence, RValue& r_result) {
  script::RValueSetReal(&r_result, p_sequence->playbackSpeed);
}
void WriteSpeed(CSequence* p_sequence, const RValue& p_value) {
  // No clamp is applied. Negative speeds are accepted, and the event queues treat them as a
  // reversed direction.
  p_sequence->playbackSpeed = WrittenFloat(p_value);
}
void ReadSpeedType(CSequence* p_sequence, RValue& r_result) {
  script::RValueSetReal(&r_result, p_sequence->playbackSpeedType);
}
void WriteSpeedType(CSequence* p_sequence, const RValue& p_value) {
  const int32_t type = script::RValueToInt32(p_value);
  // Type 0 makes playbackSpeed a rate per second, which is divided by the frame rate; type 1 uses
  // it per step. Other values are refused and the old type stays.
  if (type != 0 && type != 1)
    return script::DebugConsolePrintf(
        "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n",
        WrittenReal(p_value));
  p_sequence->playbackSpeedType = type;
}
// The field is a template argument, so one reader and one writer serve the float properties that
// need no clamp. Length and volume share the reader but have writers of their own.
template <float CSequence::*kField>
void ReadFloat(CSequence* p_sequence, RValue& r_result) {
  script::RValueSetReal(&r_result, double(p_sequence->*kField));
}
template <float CSequence::*kField>
void WriteFloat(CSequence* p_sequence, const RValue& p_value) {
  p_sequence->*kField = WrittenFloat(p_value);
}
void WriteLength(CSequence* p_sequence, const RValue& p_value) {
  const float length = WrittenFloat(p_value);
  // A negative length becomes 0: -5 is stored as 0, 12.5 stays 12.5. Heads of instances already
  // playing the sequence are not moved here.
  p_sequence->length = length < 0 ? 0 : length;
}
void WriteVolume(CSequence* p_sequence, const RValue& p_value) {
  const float volume = WrittenFloat(p_value);
  // The test is written as volume > 0 so that a NaN also ends up as 0. There is no upper limit: 3
  // stays 3.
  p_sequence->volume = volume > 0 ? volume : 0;
}

template <IKeyframeStore* CSequence::*kStore>
void GetKeyframes(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequence* sequence = SequenceOf(p_self);
  if (sequence == nullptr || RefuseIndexedProperty(p_args[0])) return;
  IKeyframeStore* store = sequence->*kStore;
  // A sequence without a store reads as -1 instead of an empty array, so scripts can get a number
  // here.
  if (store == nullptr) return script::RValueSetReal(&r_result, -1);
  std::vector<KeyframeBase*> keyframes;
  // The array is built anew on each read. Adding or removing entries in it does not change the
  // store; the script has to write the whole array back through SetKeyframes.
  for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) keyframes.push_back(store->At(i));
  MakeStructArray(&r_result, keyframes);
}
template <IKeyframeStore* CSequence::*kStore>
void SetKeyframes(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequence* sequence = SequenceOf(p_self);
  if (sequence == nullptr) return;
  // Only a write of the whole property is accepted. An index means a script tried to assign one
  // element, which is reported as a runtime error and changes nothing.
  if (int32_t(p_args[1].v64) != script::kArrayWholeValue)
    return script::ReportRuntimeError("Can't currently set an individual element of the keyframes property");
  if (sequence->*kStore == nullptr) return script::ReportRuntimeError("Sequence data is corrupted");
  SetStoreKeyframesFromArray(sequence->*kStore, p_args[0]);
}

// The index is passed on to ReadStructList and not refused as for the scalar properties. The
// sibling chain is first copied into a vector, as the tracks are linked and not stored as an
// array.
void GetTracks(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CSequence* sequence = SequenceOf(p_self))
    ReadStructList(&r_result, TrackList(sequence->firstTrack), p_args[0]);
}
void SetTracks(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequence* sequence = SequenceOf(p_self);
  if (sequence == nullptr) return;
  if (int32_t(p_args[1].v64) != script::kArrayWholeValue)
    return script::ReportRuntimeError("Can't currently set an individual element of the tracks property");
  // The new list is gathered and checked in full before any link is touched, so an error on a late
  // entry leaves the sequence with its old tracks.
  std::vector<CSequenceBaseTrack*> tracks;
  if (!TracksFromArray(p_args[0], &tracks)) return;
  // A list that would play the sequence inside itself is refused: every walk over it would
  // never end.
  for (size_t i = 0; i < tracks.size(); ++i)
    if (TrackTreeReaches(tracks[i], sequence))
      return script::ReportRuntimeError(
          "Entry %d in array passed to tracks property plays the sequence itself", int32_t(i));
  // These are top-level tracks, hence the null parent. From here on the old list is taken apart,
  // so nothing after this point may refuse the write.
  LinkTrackList(sequence, nullptr, tracks, &sequence->firstTrack, &sequence->lastTrack);
}

// Each row holds the name scripts use, the getter and the setter. Clamps and refusals sit in the
// setters, so a row that pairs a property with plain WriteFloat stores any number given.
constexpr FaceProperty kSequenceProperties[] = {
    {"name", Get<CSequence, SequenceOf, ReadName>, Set<CSequence, SequenceOf, WriteName>},
    {"loopmode", Get<CSequence, SequenceOf, ReadLoopMode>, Set<CSequence, SequenceOf, WriteLoopMode>},
    {"playbackSpeed", Get<CSequence, SequenceOf, ReadSpeed>, Set<CSequence, SequenceOf, WriteSpeed>},
    {"playbackSpeedType", Get<CSequence, SequenceOf, ReadSpeedType>,
     Set<CSequence, SequenceOf, WriteSpeedType>},
    {"length", Get<CSequence, SequenceOf, ReadFloat<&CSequence::length>>,
     Set<CSequence, SequenceOf, WriteLength>},
    {"xorigin", Get<CSequence, SequenceOf, ReadFloat<&CSequence::xorigin>>,
     Set<CSequence, SequenceOf, WriteFloat<&CSequence::xorigin>>},
    {"yorigin", Get<CSequence, SequenceOf, ReadFloat<&CSequence::yorigin>>,
     Set<CSequence, SequenceOf, WriteFloat<&CSequence::yorigin>>},
    {"volume", Get<CSequence, SequenceOf, ReadFloat<&CSequence::volume>>,
     Set<CSequence, SequenceOf, WriteVolume>},
    {"messageEventKeyframes", GetKeyframes<&CSequence::messageEventKeyframes>,
     SetKeyframes<&CSequence::messageEventKeyframes>},
    {"momentKeyframes", GetKeyframes<&CSequence::momentKeyframes>, SetKeyframes<&CSequence::momentKeyframes>},
    {"tracks", GetTracks, SetTracks},
};

// --- SequenceInstance ------------------------------------------------------------------------------

void ReadSequence(CSequenceInstance* p_instance, RValue& r_result) {
  // Scripts get the sequence object while the index still resolves, otherwise the bare number, so
  // the result can be of either kind.
  if (CSequence* played = Sequences().GetSequence(p_instance->sequence))
    script::RValueSetObject(&r_result, played);
  else
    script::RValueSetReal(&r_result, p_instance->sequence);
}
// Accepts a sequence object or a number that names one. Each refusal returns before the instance
// is changed, so it goes on playing what it played. Only the sequence is switched: head position,
// direction and speed scale are kept.
void WriteSequence(CSequenceInstance* p_instance, const RValue& p_value) {
  CSequence* played = nullptr;
  if (script::IsKind(p_value, script::ValueKind::Object)) {
    if (p_value.pObj == nullptr)
      return script::DebugConsolePrintf("sequence property - invalid sequence specified\n");
    if (p_value.pObj->m_kind != kSequenceKind)
      return script::DebugConsolePrintf("sequence property - specified object is not a sequence\n");
    // The cast relies on the kind test just above it.
    played = static_cast<CSequence*>(p_value.pObj);
  } else {
    played = Sequences().GetSequence(script::RValueToInt32(p_value));
    if (played == nullptr)
      return script::DebugConsolePrintf("sequence property - specified sequence does not exist\n");
  }
  // The instance keeps the index and looks the sequence up again at each use, here and in the
  // event calls.
  p_instance->sequence = played->index;
  // Tells the garbage collector about the new reference from the instance to the sequence, which a
  // stored index alone would not show.
  script::GCWriteBarrier(p_instance, played);
  script::DebugConsolePrintf("setting sequence ID %d!!!\n", played->index);
}
template <float CSequenceInstance::*kField>
void ReadInstanceFloat(CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, double(p_instance->*kField));
}
void WriteHead(CSequenceInstance* p_instance, const RValue& p_value) {
  float head = WrittenFloat(p_value);
  // Written as a negated comparison so that a NaN becomes 0 along with the negative values.
  if (!(head > 0)) head = 0;
  // Limits the head to the length, again negated so that a failed comparison falls to the length.
  // With length 10, writing 12 gives 10, 4 stays 4 and -3 has already become 0. When no sequence
  // is found, only the lower limit applies.
  if (const CSequence* played = Sequences().GetSequence(p_instance->sequence);
      played && !(played->length > head))
    head = played->length;
  // Both positions move together. If lastHeadPosition stayed behind, the keyframes between the old
  // and the new place could count as passed and their events would be queued.
  p_instance->headPosition = p_instance->lastHeadPosition = head;
}
void WriteDirection(CSequenceInstance* p_instance, const RValue& p_value) {
  const float direction = WrittenFloat(p_value);
  // Only the sign matters: 0.2 gives 1, -7 gives -1, and 0 keeps the current direction.
  // headDirection thus never takes another value from a script.
  if (direction > 0) p_instance->headDirection = 1;
  if (direction < 0) p_instance->headDirection = -1;
}
void WriteSpeedScale(CSequenceInstance* p_instance, const RValue& p_value) {
  // Stored without a clamp. For the event queues a scale of 0 means unscaled speed, and a negative
  // one reverses the direction.
  p_instance->speedScale = WrittenFloat(p_value);
}
void WriteInstanceVolume(CSequenceInstance* p_instance, const RValue& p_value) {
  const float volume = WrittenFloat(p_value);
  // Same rule as for the sequence's volume: negative values and NaN become 0, with no upper limit.
  p_instance->volume = volume > 0 ? volume : 0;
}
template <bool CSequenceInstance::*kField>
void ReadFlag(CSequenceInstance* p_instance, RValue& r_result) {
  // Flags reach scripts as the reals 1 and 0, not as booleans.
  script::RValueSetReal(&r_result, p_instance->*kField ? 1 : 0);
}
void ReadElementId(CSequenceInstance* p_instance, RValue& r_result) {
  // This getter also writes: the world is asked for the element id and the answer is stored in the
  // instance, so a read refreshes the field.
  p_instance->elementID = SequenceWorld().ElementIdOfInstance(p_instance->id, p_instance->elementID);
  script::RValueSetReal(&r_result, p_instance->elementID);
}
void ReadAsyncLoad(CSequenceInstance*, RValue& r_result) {
  // The value belongs to the world, so the instance parameter is unused and instances read the
  // same number.
  script::RValueSetReal(&r_result, SequenceWorld().AsyncLoad());
}
void ReadEventData(CSequenceInstance*, RValue& r_result) {
  // Also shared by the world. DispatchMessages sets it to the map of the message being broadcast
  // and back to -1 afterwards, so a script should read it inside the handler.
  script::RValueSetReal(&r_result, SequenceWorld().EventData());
}
void GetActiveTracks(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CSequenceInstance* instance = InstanceOf(p_self);
  if (instance == nullptr) return;
  // The evaluation nodes form a linked list. They are copied to a vector in list order so that the
  // shared list routine can serve the whole list or the index asked for.
  std::vector<TrackEvalNode*> nodes;
  for (TrackEvalNode* node = instance->activeTracks; node != nullptr; node = node->nextNode)
    nodes.push_back(node);
  ReadStructList(&r_result, nodes, p_args[0]);
}

// Shorthands that fix the type and the object lookup, leaving only the reader or writer to name in
// the table below.
template <void (*kRead)(CSequenceInstance*, RValue&)>
constexpr script::BuiltinRoutine kInstanceGet = Get<CSequenceInstance, InstanceOf, kRead>;
template <void (*kWrite)(CSequenceInstance*, const RValue&)>
constexpr script::BuiltinRoutine kInstanceSet = Set<CSequenceInstance, InstanceOf, kWrite>;

// A null setter marks a property without a write routine. The flags, the active tracks, the
// element id and the two world values are of that sort.
constexpr FaceProperty kInstanceProperties[] = {
    {"sequence", kInstanceGet<ReadSequence>, kInstanceSet<WriteSequence>},
    {"headPosition", kInstanceGet<ReadInstanceFloat<&CSequenceInstance::headPosition>>,
     kInstanceSet<WriteHead>},
    {"headDirection", kInstanceGet<ReadInstanceFloat<&CSequenceInstance::headDirection>>,
     kInstanceSet<WriteDirection>},
    {"speedScale", kInstanceGet<ReadInstanceFloat<&CSequenceInstance::speedScale>>,
     kInstanceSet<WriteSpeedScale>},
    {"volume", kInstanceGet<ReadInstanceFloat<&CSequenceInstance::volume>>,
     kInstanceSet<WriteInstanceVolume>},
    {"paused", kInstanceGet<ReadFlag<&CSequenceInstance::paused>>, nullptr},
    {"finished", kInstanceGet<ReadFlag<&CSequenceInstance::finished>>, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
    {"elementID", kInstanceGet<ReadElementId>, nullptr},
    {"async_load", kInstanceGet<ReadAsyncLoad>, nullptr},
    {"event_data", kInstanceGet<ReadEventData>, nullptr},
};

}  // namespace

// The property table has static storage, so it outlives every object the face is installed on.
void InstallSequenceFace(VVObjectBase* p_sequence) {
  InstallFace(p_sequence, Face::Sequence, {"Sequence", "SequencePrototype", kSequenceProperties});
}

void InstallSequenceInstanceFace(VVObjectBase* p_instance) {
  InstallFace(p_instance, Face::SequenceInstance,
              {"SequenceInstance", "SequenceInstancePrototype", kInstanceProperties});
}

}  // namespace sequence
