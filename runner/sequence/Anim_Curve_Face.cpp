// The struct faces of curves, channels and points.
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

namespace {

using script::RValue;
using script::VVObjectBase;

// Lets scripts read and write animation curves, their channels and their points as named
// properties. Each getter and setter first finds its object through a cast checked by kind, and
// does nothing when that gives null. A getter has the property index in p_args[0]; a setter has
// the new value there and the index in p_args[1]. List properties go through ReadList and
// WriteList, and setters finish by marking the object changed. The property tables pair names with
// these functions, and the installers at the end hand them to InstallFace.
template <class T>
T* Self(VVObjectBase* p_self, script::ObjectKind p_kind) {
  return p_self != nullptr && p_self->m_kind == p_kind ? static_cast<T*>(p_self) : nullptr;
}
CAnimCurve* CurveOf(VVObjectBase* p_self) {
  return Self<CAnimCurve>(p_self, kCurveKind);
}
CAnimCurveChannel* ChannelOf(VVObjectBase* p_self) {
  return Self<CAnimCurveChannel>(p_self, kChannelKind);
}
CCurvePoint* PointOf(VVObjectBase* p_self) {
  return Self<CCurvePoint>(p_self, kPointKind);
}
// Reads the raw 64-bit payload without converting by kind and keeps 32 bits of it, so it suits the
// index argument of a property call, not a value a script supplied.
int32_t IndexArgument(const RValue& p_index) {
  return int32_t(p_index.v64);
}

void SetText(RValue& r_result, const std::string& p_text) {
  script::RValueSetStringCopy(&r_result, p_text.c_str());
}

// A list property read whole (a new array of references) or by element.
template <class T>
void ReadList(RValue& r_result, const std::vector<T*>& p_list, const RValue& p_index) {
  const int32_t index = IndexArgument(p_index);
  if (index == script::kArrayWholeValue) {
    // Whatever the result held is released first, as setting up the new array overwrites it.
    script::RValueFree(&r_result);
    script::RValueInitNewArray(&r_result, int32_t(p_list.size()));
    // The elements refer to the list's own objects, but the array is separate: a script that adds
    // to it changes nothing here until it assigns the array back.
    for (size_t i = 0; i < p_list.size(); ++i)
      script::RValueSetObject(script::ArrayElementAt(&r_result, int32_t(i)), p_list[i]);
    return;
  }
  // With 3 elements, indexes 0 to 2 are read, while 3 is reported and r_result stays as it was.
  if (index < 0 || size_t(index) >= p_list.size()) {
    script::ReportRuntimeError("Trying to access entry %d in an array with %d elements", index,
                               int32_t(p_list.size()));
    return;
  }
  script::RValueSetObject(&r_result, p_list[size_t(index)]);
}

// A list property written whole: every element must reference an object of p_kind. False, and
// nothing changed, otherwise (the errors reported).
template <class T>
bool WriteList(RValue* p_args, script::ObjectKind p_kind, const char* p_property, const char* p_noun,
               std::vector<T*>* out_list) {
  if (IndexArgument(p_args[1]) != script::kArrayWholeValue) {
    script::ReportRuntimeError("Can't currently set an individual element of the %s property", p_property);
    return false;
  }
  if (!script::IsKind(p_args[0], script::ValueKind::Array) || p_args[0].pArray == nullptr) return false;
  const int32_t length = script::ArrayLength(p_args[0]);
  // Gathered in a local list so that a bad entry part way through leaves out_list untouched: if
  // entry 2 of 4 has the wrong kind, entries 0 and 1 are dropped with it.
  std::vector<T*> list;
  list.reserve(size_t(length));
  for (int32_t i = 0; i < length; ++i) {
    const RValue* element = script::ArrayElementAt(&p_args[0], i);
    if (element == nullptr || !script::IsKind(*element, script::ValueKind::Object) ||
        element->pObj == nullptr || element->pObj->m_kind != p_kind) {
      script::ReportRuntimeError("Entry %d in array passed to %s property is not %s", i, p_property, p_noun);
      return false;
    }
    // The cast itself checks nothing: the kind test above makes it valid, provided T is the class
    // that carries p_kind.
    list.push_back(static_cast<T*>(element->pObj));
  }
  *out_list = std::move(list);
  return true;
}

// --- Curve ----------------------------------------------------------------------------------------

void GetCurveName(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CAnimCurve* curve = CurveOf(p_self); curve != nullptr && !RefuseIndexedProperty(p_args[0]))
    SetText(r_result, curve->name);
}
void SetCurveName(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CAnimCurve* curve = CurveOf(p_self);
  if (curve == nullptr || RefuseIndexedProperty(p_args[1])) return;
  curve->name = script::ArgumentToString(p_args, 0);
  // Kept apart from the text, so that assigning an empty string still counts as having a name.
  curve->has_name = true;
  (void)curve->HasChangedSince(curve->changeStamp);
  curve->MarkChanged();
}
void GetCurveChannels(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // An index is not refused here, unlike for the name, because ReadList can answer for one
  // element.
  if (CAnimCurve* curve = CurveOf(p_self)) ReadList(r_result, curve->channels, p_args[0]);
}
void SetCurveChannels(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CAnimCurve* curve = CurveOf(p_self);
  std::vector<CAnimCurveChannel*> channels;
  if (curve == nullptr ||
      !WriteList(p_args, kChannelKind, "channels", "an animation curve channel", &channels))
    return;
  // Reached only with a complete list, so a refused assignment leaves the old channels in place.
  curve->SetChannels(std::move(channels));
  (void)curve->HasChangedSince(curve->changeStamp);
  curve->MarkChanged();
}

// --- Channel --------------------------------------------------------------------------------------

void GetChannelName(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CAnimCurveChannel* channel = ChannelOf(p_self); channel != nullptr && !RefuseIndexedProperty(p_args[0]))
    SetText(r_result, channel->name);
}
void SetChannelName(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CAnimCurveChannel* channel = ChannelOf(p_self);
  if (channel == nullptr || RefuseIndexedProperty(p_args[1])) return;
  channel->name = script::ArgumentToString(p_args, 0);
  channel->has_name = true;
  if (channel->NeedsRebuild()) channel->RebuildSamples();
  channel->MarkChanged();
}
// The field is a template argument, so one body serves both type and iterations, and each instance
// is a plain function the property table can hold.
template <int32_t CAnimCurveChannel::*kField>
void GetChannelNumber(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CAnimCurveChannel* channel = ChannelOf(p_self); channel != nullptr && !RefuseIndexedProperty(p_args[0]))
    script::RValueSetInt(&r_result, channel->*kField);
}
template <int32_t CAnimCurveChannel::*kField>
void SetChannelNumber(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CAnimCurveChannel* channel = ChannelOf(p_self);
  if (channel == nullptr || RefuseIndexedProperty(p_args[1])) return;
  channel->*kField = script::RValueToInt32(p_args[0]);
  // Samples made under the old setting would no longer match the channel, so they go before the
  // change is marked.
  channel->ClearSamples();
  channel->MarkChanged();
}
void GetChannelPoints(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CAnimCurveChannel* channel = ChannelOf(p_self)) ReadList(r_result, channel->points, p_args[0]);
}
void SetChannelPoints(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CAnimCurveChannel* channel = ChannelOf(p_self);
  std::vector<CCurvePoint*> points;
  if (channel == nullptr || !WriteList(p_args, kPointKind, "points", "a point", &points)) return;
  channel->SetPoints(std::move(points));
  channel->MarkChanged();
}

// --- Point ----------------------------------------------------------------------------------------

template <float CCurvePoint::*kField>
void GetPointNumber(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CCurvePoint* point = PointOf(p_self); point != nullptr && !RefuseIndexedProperty(p_args[0]))
    script::RValueSetReal(&r_result, double(point->*kField));
}
template <float CCurvePoint::*kField>
void SetPointNumber(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CCurvePoint* point = PointOf(p_self);
  if (point == nullptr || RefuseIndexedProperty(p_args[1])) return;
  // Script reals are doubles and the field is a float, so a value can read back rounded: 0.1
  // returns as about 0.100000001.
  point->*kField = float(script::RValueToReal(p_args[0]));
  point->MarkChanged();
}

constexpr FaceProperty kCurveProperties[] = {
    {"name", GetCurveName, SetCurveName},
    {"channels", GetCurveChannels, SetCurveChannels},
};
constexpr FaceProperty kChannelProperties[] = {
    {"name", GetChannelName, SetChannelName},
    {"type", GetChannelNumber<&CAnimCurveChannel::type>, SetChannelNumber<&CAnimCurveChannel::type>},
    {"iterations", GetChannelNumber<&CAnimCurveChannel::iterations>,
     SetChannelNumber<&CAnimCurveChannel::iterations>},
    {"points", GetChannelPoints, SetChannelPoints},
};
// The tangent fields in_dx, in_dy, out_dx and out_dy, which BuildCurve fills from the data file,
// have no entry here, so this table does not expose them.
constexpr FaceProperty kPointProperties[] = {
    {"posx", GetPointNumber<&CCurvePoint::posx>, SetPointNumber<&CCurvePoint::posx>},
    {"value", GetPointNumber<&CCurvePoint::value>, SetPointNumber<&CCurvePoint::value>},
};

}  // namespace

// The object should already be of the curve kind: on another kind the accessors would find null
// and do nothing.
void InstallCurveFace(VVObjectBase* p_curve) {
  InstallFace(p_curve, Face::Curve, {"AnimationCurve", "AnimationCurvePrototype", kCurveProperties});
}
void InstallChannelFace(VVObjectBase* p_channel) {
  InstallFace(p_channel, Face::Channel,
              {"AnimationCurveChannel", "AnimationCurveChannelPrototype", kChannelProperties});
}
void InstallPointFace(VVObjectBase* p_point) {
  InstallFace(p_point, Face::Point, {"CurvePoint", "CurvePointPrototype", kPointProperties});
}

}  // namespace sequence
