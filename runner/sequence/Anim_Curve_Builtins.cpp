// The animation-curve built-ins: curves by reference, index or struct, their channels by name
// or index, evaluation, and curves, channels and points made by scripts.
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kCurveRefTag = script::AssetTag(script::AssetKind::AnimCurve);

// An object value can hold a null pointer, so the kind test alone does not allow reading pObj.
bool IsStruct(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Object) && p_value.pObj != nullptr;
}

// A curve struct gives its curve (null when it holds another kind); any other value is a curve
// index checked as an asset reference against the registry's slots.
CAnimCurve* ArgumentToAnimCurve(RValue* p_args) {
  // The struct path does not consult the registry, so a curve that holds no slot, such as one
  // embedded in a key, is accepted too. An object value that is null or of another kind gives null
  // and is not tried as an index.
  if (script::IsKind(p_args[0], script::ValueKind::Object))
    return IsStruct(p_args[0]) && p_args[0].pObj->m_kind == kCurveKind
               ? static_cast<CAnimCurve*>(p_args[0].pObj)
               : nullptr;
  const int32_t index =
      script::ArgumentToRefIndexInRange(p_args, 0, kCurveRefTag, Curves().Capacity(), nullptr, false, false);
  // GetCurve does its own bounds check and returns null for a free slot, so callers have one null
  // case to handle.
  return Curves().GetCurve(index);
}

void SetObject(RValue& r_result, VVObjectBase* p_object) {
  script::RValueSetObject(&r_result, p_object);
}

void AnimcurveGet(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) script::ReportRuntimeError("animcurve_get() - requires a curve ID");
  if (CAnimCurve* curve = ArgumentToAnimCurve(p_args))
    SetObject(r_result, curve);
  else
    script::ReportRuntimeError("animcurve_get() - specified curve not valid");
}

void AnimcurveGetChannel(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The result is set to -1 first, so each early return below leaves -1 for the script.
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 2) return script::ReportRuntimeError("animcurve_get_channel() - wrong number of arguments");
  CAnimCurve* curve = nullptr;
  if (script::IsKind(p_args[0], script::ValueKind::Object)) {
    if (!IsStruct(p_args[0]) || p_args[0].pObj->m_kind != kCurveKind)
      return script::ReportRuntimeError(
          "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    curve = static_cast<CAnimCurve*>(p_args[0].pObj);
  } else {
    // A number is converted directly here, without the asset reference check made by
    // ArgumentToAnimCurve. An index with no curve returns -1 and reports no error.
    curve = Curves().GetCurve(script::RValueToInt32(p_args[0]));
  }
  if (curve == nullptr) return;
  if (script::IsKind(p_args[1], script::ValueKind::String)) {
    const char* name = script::ArgumentToString(p_args, 1);
    // Returns the first channel whose name matches exactly. An unknown name quietly leaves -1,
    // while a bad channel index below raises an error.
    for (CAnimCurveChannel* channel : curve->channels)
      if (channel != nullptr && channel->has_name && channel->name == name)
        return SetObject(r_result, channel);
    return;
  }
  const int32_t index = script::RValueToInt32(p_args[1]);
  // The sign is tested before the cast to size_t, which would turn -1 into a huge value.
  if (index < 0 || size_t(index) >= curve->channels.size())
    return script::ReportRuntimeError("animcurve_get_channel() - specified channel index out of range");
  if (curve->channels[size_t(index)] == nullptr)
    return script::ReportRuntimeError("animcurve_get_channel() - specified channel is invalid");
  SetObject(r_result, curve->channels[size_t(index)]);
}

void AnimcurveGetChannelIndex(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 2)
    return script::ReportRuntimeError("animcurve_get_channel_index() - wrong number of arguments");
  CAnimCurve* curve = ArgumentToAnimCurve(p_args);
  if (curve == nullptr) return script::ReportRuntimeError("animcurve_get() - specified curve not valid");
  if (!script::IsKind(p_args[1], script::ValueKind::String))
    return script::ReportRuntimeError("animcurve_get_channel() - second parameter must be channel name");
  const char* name = script::ArgumentToString(p_args, 1);
  // The position in the channel list is returned, counting null and unnamed channels: a match in
  // the third entry gives 2. When nothing matches, the -1 set at the start remains.
  for (size_t i = 0; i < curve->channels.size(); ++i)
    if (const CAnimCurveChannel* channel = curve->channels[i];
        channel != nullptr && channel->has_name && channel->name == name)
      return script::RValueSetReal(&r_result, double(i));
}

void AnimcurveChannelEvaluate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (p_argc != 2)
    return script::ReportRuntimeError("animcurve_channel_evaluate() - wrong number of arguments");
  // The kind has to be checked before the cast below, because scripts can pass any struct.
  if (!IsStruct(p_args[0]) || p_args[0].pObj->m_kind != kChannelKind)
    return script::ReportRuntimeError(
        "animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
  auto* channel = static_cast<CAnimCurveChannel*>(p_args[0].pObj);
  // Evaluate clamps the position, so 1.5 reads the curve at 1. The call may also rebuild the
  // channel's samples, so it is not a pure read.
  script::RValueSetReal(&r_result, double(channel->Evaluate(script::ArgumentToFloat(p_args, 1))));
}

void AnimcurveCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, -1);
  // The new curve has a registry slot but no channels or name. Its fromDataFile flag is false,
  // which is what lets animcurve_destroy accept it.
  if (CAnimCurve* curve = Curves().CreateCurve())
    SetObject(r_result, curve);
  else
    script::ReportRuntimeError("animcurve_create() - could not create new curve");
}

void AnimcurveDestroy(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1) script::ReportRuntimeError("animcurve_destroy() - requires a curve ID or object");
  CAnimCurve* curve = ArgumentToAnimCurve(p_args);
  if (curve == nullptr) return script::ReportRuntimeError("animcurve_destroy() - specified curve not valid");
  // Curves flagged as coming from the data file keep their slots for the whole run as far as
  // scripts are concerned; this test comes before anything is changed.
  if (curve->fromDataFile)
    return script::ReportRuntimeError("animcurve_destroy() - can't delete a curve created in the IDE");
  // This only takes the curve out of the registry and the object container. A curve struct that is
  // not registered passes through without effect, and the result stays -1 after a successful call
  // as well.
  Curves().DestroyCurve(curve);
}

void AnimcurveExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 1)
    return script::ReportRuntimeError("animcurve_exists() - requires an animcurve ID or struct");
  bool exists = false;
  // A struct exists only while the registry holds it, so a destroyed curve that a script still
  // refers to gives 0. A null object enters neither branch and gives 0 too.
  if (IsStruct(p_args[0])) {
    exists =
        p_args[0].pObj->m_kind == kCurveKind && Curves().Contains(static_cast<CAnimCurve*>(p_args[0].pObj));
  } else if (!script::IsKind(p_args[0], script::ValueKind::Object)) {
    const int64_t index = script::ArgumentToRef(p_args, 0, kCurveRefTag, true);
    // The range is tested on the 64-bit value before narrowing. Otherwise 4294967296 would become
    // 0 and be taken for the curve in slot 0.
    exists = index >= 0 && index < Curves().Capacity() && AnimCurveExists(int32_t(index));
  }
  script::RValueSetReal(&r_result, exists ? 1 : 0);
}

void AnimcurveChannelNew(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // The channel goes into no registry, unlike a new curve. It starts as linear with 16 iterations
  // and no points, and evaluates to 0 until it is given some.
  SetObject(r_result, new CAnimCurveChannel());
}

void AnimcurvePointNew(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // The point starts at position 0 and value 0 with zero handles, which put its bezier control
  // points on the point itself.
  SetObject(r_result, new CCurvePoint());
}

// One row per script function: the name scripts call, the argument count to register and the
// routine. The registration loop walks the whole table, so adding a row is enough to register
// another function.
struct CurveRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};
constexpr CurveRow kCurveRows[] = {
    {"animcurve_get", 1, AnimcurveGet},
    {"animcurve_get_channel", 2, AnimcurveGetChannel},
    {"animcurve_get_channel_index", 2, AnimcurveGetChannelIndex},
    {"animcurve_channel_evaluate", 2, AnimcurveChannelEvaluate},
    {"animcurve_create", 0, AnimcurveCreate},
    {"animcurve_destroy", 1, AnimcurveDestroy},
    {"animcurve_exists", 1, AnimcurveExists},
    {"animcurve_channel_new", 0, AnimcurveChannelNew},
    {"animcurve_point_new", 0, AnimcurvePointNew},
};

}  // namespace

void RegisterSequenceBuiltins() {
  // Each asset kind gets a pair of callbacks, index to name and name to index. They test
  // SequenceSystem::Exists() first because the curve and sequence lookups go through its state;
  // without it they answer null or -1.
  script::RegisterAssetKind(
      script::AssetKind::AnimCurve,
      [](int32_t p_index) -> const char* {
        if (!SequenceSystem::Exists()) return nullptr;
        const std::optional<std::string_view> name = AnimCurveGetName(p_index);
        // The view covers a whole std::string, so data() is null-terminated and can serve as a C
        // string. It stays valid only as long as the curve's name does.
        return name ? name->data() : nullptr;
      },
      [](const char* p_name) { return SequenceSystem::Exists() ? AnimCurveFindIndexByName(p_name) : -1; });
  script::RegisterAssetKind(
      script::AssetKind::Sequence,
      [](int32_t p_index) -> const char* {
        const CSequence* found = SequenceSystem::Exists() ? Sequences().GetSequence(p_index) : nullptr;
        // A sequence without a name gives null, the same answer as an index with no sequence.
        return found != nullptr && found->has_name ? found->name.c_str() : nullptr;
      },
      [](const char* p_name) {
        const CSequence* found = SequenceSystem::Exists() ? Sequences().FindSequenceByName(p_name) : nullptr;
        return found != nullptr ? found->index : -1;
      });
  for (const CurveRow& row : kCurveRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  RegisterSequenceConstructionBuiltins();
}

}  // namespace sequence
