// Keys: construction with their defaults and faces, the curve a key uses, and marking.
#include "runner/sequence/Sequence_Keys.h"

#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

// Builds keys of each type and manages the animation curve that some of them take their value
// from. CreateKey turns a type number into a key class, whose constructor hands its own kType to
// this base constructor, which sets the object kind and installs the script face. A curve key
// refers to its curve either by registry index or by a pointer of its own; Curve() resolves the
// two, ClearCurve() drops both and Mark() reports them to the collector.
CTrackKeyBase::CTrackKeyBase(TrackType p_type) : m_key_type(p_type) {
  // KeyOf returns null for any other kind, so the key's native properties depend on this value.
  m_kind = kKeyKind;
  InstallKeyFace(this, p_type);
}

// When the base call returns false, nothing is queued. Otherwise both possible curves are queued,
// without looking at ownsCurve.
bool CCurveKeyBase::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (CAnimCurve* registered = Curves().GetCurve(curveIndex)) registered->QueueForMark(false);
  if (ownCurve != nullptr) ownCurve->QueueForMark(false);
  return true;
}

CAnimCurve* CCurveKeyBase::Curve() const {
  if (ownsCurve != 0 && ownCurve != nullptr) return ownCurve;
  return Curves().GetCurve(curveIndex);
}

// The index has to be reset along with the pointer, or Curve() would fall back on it and still
// find a registered curve.
void CCurveKeyBase::ClearCurve() {
  ownsCurve = 0;
  ownCurve = nullptr;
  curveIndex = -1;
}

// The cases must match the classes that derive from CCurveKeyBase, as the static_cast relies on
// it. A new curve key class needs its case here, or it counts as having no curve.
CCurveKeyBase* CurveKeyOf(CTrackKeyBase* p_key) {
  if (p_key == nullptr) return nullptr;
  switch (p_key->KeyType()) {
    case TrackType::Real:
    case TrackType::Colour:
    case TrackType::AudioEffect:
      return static_cast<CCurveKeyBase*>(p_key);
    default:
      return nullptr;
  }
}

// Each constructor passes the kType of its own class. KeyAs and KeyOf compare against that number
// before they downcast, so a wrong one would make their casts invalid.
CGraphicTrackKey::CGraphicTrackKey() : CTrackKeyBase(kType) {}
CAudioTrackKey::CAudioTrackKey() : CTrackKeyBase(kType) {}
CRealTrackKey::CRealTrackKey() : CCurveKeyBase(kType) {}
CColorTrackKey::CColorTrackKey() : CCurveKeyBase(kType) {}
CAudioEffectTrackKey::CAudioEffectTrackKey() : CCurveKeyBase(kType) {}
CBoolTrackKey::CBoolTrackKey() : CTrackKeyBase(kType) {}
CStringTrackKey::CStringTrackKey() : CTrackKeyBase(kType) {}
CSequenceTrackKey::CSequenceTrackKey() : CTrackKeyBase(kType) {}
CSpriteFramesTrackKey::CSpriteFramesTrackKey() : CTrackKeyBase(kType) {}
CInstanceTrackKey::CInstanceTrackKey() : CTrackKeyBase(kType) {}
CMessageEventKey::CMessageEventKey() : CTrackKeyBase(kType) {}
CTextTrackKey::CTextTrackKey() : CTrackKeyBase(kType) {}
CParticleTrackKey::CParticleTrackKey() : CTrackKeyBase(kType) {}

CMomentEventKey::CMomentEventKey() : CTrackKeyBase(kType) {
  // Scripts read "event" as an own member until the key's event is resolved.
  SetMemberReal("event", -1.0, 0);
}

// The new key is not stored anywhere here; linking it into a keyframe is up to the caller.
CTrackKeyBase* CreateKey(TrackType p_type) {
  switch (p_type) {
    case TrackType::Graphic:
      return new CGraphicTrackKey();
    case TrackType::Audio:
      return new CAudioTrackKey();
    case TrackType::Real:
      return new CRealTrackKey();
    case TrackType::Colour:
      return new CColorTrackKey();
    case TrackType::Bool:
      return new CBoolTrackKey();
    case TrackType::String:
      return new CStringTrackKey();
    case TrackType::Sequence:
      return new CSequenceTrackKey();
    case TrackType::SpriteFrames:
      return new CSpriteFramesTrackKey();
    case TrackType::Instance:
      return new CInstanceTrackKey();
    case TrackType::MessageEvents:
      return new CMessageEventKey();
    case TrackType::MomentEvents:
      return new CMomentEventKey();
    case TrackType::Text:
      return new CTextTrackKey();
    case TrackType::Particle:
      return new CParticleTrackKey();
    case TrackType::AudioEffect:
      return new CAudioEffectTrackKey();
    default:
      return nullptr;
  }
}

}  // namespace sequence
