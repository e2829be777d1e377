// The sequence construction built-ins: sequences made, found, destroyed and asked for, tracks,
// keyframes and keyframe data made by type number, the objects a sequence's instance tracks
// name, and an instance's override of the object its instance tracks show.
#include <climits>

#include "runner/sequence/Sequence.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kSequenceRefTag = script::AssetTag(script::AssetKind::Sequence);
constexpr uint32_t kObjectRefTag = script::AssetTag(script::AssetKind::Object);

// A value can be of object kind and still have a null pointer, so this has to come before a read
// of m_kind.
bool IsObjectValue(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Object) && p_value.pObj != nullptr;
}

void SequenceCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // Each built-in here first sets -1, so that an early return after an error leaves a defined
  // result.
  script::RValueSetReal(&r_result, -1);
  if (CSequence* made = Sequences().CreateSequence())
    script::RValueSetObject(&r_result, made);
  else
    script::ReportRuntimeError("sequence_create() - could not create new sequence");
}

void SequenceDestroy(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("sequence_destroy() - requires a sequence ID or object");
  CSequence* found = ArgumentToSequence(p_args, 0);
  if (found == nullptr)
    return script::ReportRuntimeError("sequence_destroy() - specified sequence not valid");
  // Sequences loaded from the game's data file are refused; only the others reach DestroySequence.
  // The result stays -1 even after success.
  if (found->fromDataFile)
    return script::ReportRuntimeError("sequence_destroy() - can't delete a sequence created in the IDE");
  Sequences().DestroySequence(found);
}

void SequenceGet(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("sequence_get() - requires a sequence ID");
  if (CSequence* found = ArgumentToSequence(p_args, 0))
    script::RValueSetObject(&r_result, found);
  else
    script::ReportRuntimeError("sequence_get() - specified sequence not valid");
}

void SequenceExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("sequence_exists() - requires a sequence ID or struct");
  bool exists = false;
  // A struct is looked up in the registry, so one that is no longer registered gives 0 although
  // the script still holds it. The kind has to be tested before the cast, because other structs
  // are not a CSequence. A null object falls through both branches and gives 0.
  if (IsObjectValue(p_args[0])) {
    exists = p_args[0].pObj->m_kind == kSequenceKind &&
             Sequences().IsSequenceRegistered(static_cast<CSequence*>(p_args[0].pObj));
  } else if (!script::IsKind(p_args[0], script::ValueKind::Object)) {
    const int64_t index = script::ArgumentToRef(p_args, 0, kSequenceRefTag, true);
    // The range is tested on 64 bits, before the narrowing: 4294967296 would otherwise become slot
    // 0. A slot in range may be empty, hence the last test.
    exists = index >= 0 && index < Sequences().SequenceCapacity() &&
             Sequences().GetSequence(int32_t(index)) != nullptr;
  }
  script::RValueSetReal(&r_result, exists ? 1 : 0);
}

// The type number of a make-by-type built-in; false (the message given) for a wrong count.
bool TypeArgument(int p_argc, RValue* p_args, const char* p_count_error, TrackType* out_type) {
  if (p_argc != 1) {
    script::ReportRuntimeError("%s", p_count_error);
    return false;
  }
  *out_type = TrackType(script::RValueToInt32(p_args[0]));
  return true;
}

// The key types scripts may make keyframes and keys of: the tracks' and the event keys, not the
// audio effect's.
bool IsScriptKeyType(TrackType p_type) {
  return p_type != TrackType::AudioEffect;
}

void SequenceKeyframeNew(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  TrackType type = TrackType::None;
  if (!TypeArgument(p_argc, p_args, "sequencekeyframe_new() - requires a type parameter", &type)) return;
  // The type is tested before anything is made, and a refused type shares the null path, and so
  // the message, with one that CreateKeyframe cannot make.
  KeyframeBase* made = IsScriptKeyType(type) ? CreateKeyframe(type) : nullptr;
  if (made == nullptr) return script::ReportRuntimeError("Unsupported keyframe type");
  script::RValueSetObject(&r_result, made);
}

void SequenceKeyframedataNew(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  TrackType type = TrackType::None;
  if (!TypeArgument(p_argc, p_args, "sequencekeyframedata_new() - requires a type parameter", &type)) return;
  CTrackKeyBase* made = IsScriptKeyType(type) ? CreateKey(type) : nullptr;
  if (made == nullptr) return script::ReportRuntimeError("Unsupported keyframe type");
  script::RValueSetObject(&r_result, made);
}

void SequenceTrackNew(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  TrackType type = TrackType::None;
  if (!TypeArgument(p_argc, p_args, "sequencetrack_new() - requires a type parameter", &type)) return;
  // Tracks are not held to IsScriptKeyType: the type goes straight to CreateTrack, whose null
  // result is the only refusal.
  CSequenceBaseTrack* made = CreateTrack(type);
  if (made == nullptr) return script::ReportRuntimeError("Unsupported track type");
  script::RValueSetObject(&r_result, made);
}

void SequenceGetObjects(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) return script::ReportRuntimeError("sequence_get_objects() - wrong number of arguments");
  const CSequence* found = ArgumentToSequence(p_args, 0);
  // An argument that names no sequence leaves -1 without an error message from here; a sequence
  // without objects gives an empty array.
  if (found == nullptr) return;
  const std::vector<int32_t> objects = GetInstanceObjects(found);
  // Initialising over a live value would drop what it holds without releasing it, so the result
  // here and each element below are freed first.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    RValue* element = script::ArrayElementAt(&r_result, int32_t(i));
    script::RValueFree(element);
    script::RValueInitRef(element, kObjectRefTag, objects[i]);
  }
}

void SequenceInstanceOverrideObject(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc,
                                    RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 3)
    return script::ReportRuntimeError("sequence_instance_override_object() - wrong number of arguments");
  if (!IsObjectValue(p_args[0]) || p_args[0].pObj->m_kind != kSequenceInstanceKind)
    return script::ReportRuntimeError(
        "sequence_instance_override_object() - specified sequence instance is not valid");
  auto* instance = static_cast<CSequenceInstance*>(p_args[0].pObj);
  // The instance holds its sequence by index, so that sequence may be gone; the call then ends
  // without an error.
  CSequence* played = Sequences().GetSequence(instance->sequence);
  if (played == nullptr) return;
  // The object table lies above this subsystem: an object index is checked as a reference only.
  const int32_t object =
      script::ArgumentToRefIndexInRange(p_args, 1, kObjectRefTag, INT32_MAX, nullptr, false, false);
  const int32_t replacement = script::RValueToInt32(p_args[2]);
  // The played sequence must be on the evaluation stack during the walk: WalkTracks looks there to
  // skip a nested sequence that is already being walked, and the instance map's paths are read
  // from the same stack.
  EvalStackScope scope(played);
  // With replacement 7 the matching keys note object 7 and a later pass creates it; with 10005
  // they take over that existing instance.
  instance->CreateTrackInstances(played->firstTrack, object, replacement, -1);
}

struct ConstructionRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};
// A built-in is registered by adding a row here. The count is passed on at registration, and all
// the functions but SequenceCreate test p_argc themselves as well.
constexpr ConstructionRow kConstructionRows[] = {
    {"sequence_create", 0, SequenceCreate},
    {"sequence_destroy", 1, SequenceDestroy},
    {"sequence_get", 1, SequenceGet},
    {"sequence_exists", 1, SequenceExists},
    {"sequence_keyframe_new", 1, SequenceKeyframeNew},
    {"sequence_keyframedata_new", 1, SequenceKeyframedataNew},
    {"sequence_track_new", 1, SequenceTrackNew},
    {"sequence_get_objects", 1, SequenceGetObjects},
    {"sequence_instance_override_object", 3, SequenceInstanceOverrideObject},
};

}  // namespace

CSequence* ArgumentToSequence(script::RValue* p_args, int32_t p_index) {
  SequenceManager& manager = Sequences();
  // Objects are settled first, so that a null or another kind of struct gives null here instead of
  // being read as an index. A struct is accepted by its kind alone, without a look in the
  // registry.
  if (script::IsKind(p_args[p_index], script::ValueKind::Object))
    return IsObjectValue(p_args[p_index]) && p_args[p_index].pObj->m_kind == kSequenceKind
               ? static_cast<CSequence*>(p_args[p_index].pObj)
               : nullptr;
  if (script::IsKind(p_args[p_index], script::ValueKind::String))
    return manager.FindSequenceByName(script::ArgumentToString(p_args, p_index));
  return manager.GetSequence(script::ArgumentToRefIndexInRange(
      p_args, p_index, kSequenceRefTag, manager.SequenceCapacity(), nullptr, false, false));
}

void RegisterSequenceConstructionBuiltins() {
  for (const ConstructionRow& row : kConstructionRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sequence
