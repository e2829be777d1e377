#pragma once
// Keys: the value of one channel of one keyframe. Each key class belongs to one track kind (its
// type number is the kind's), plus the sequence's own message and moment keys (15, 16).
//
// A key owns its texts. Real, colour and audio-effect keys may take their value from an
// animation curve: a registered curve by index, or a curve of their own (ownsCurve) that no
// registry holds; they mark the curve they use.
//
// Threads: main thread only; the collector frees them.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/sequence/Sequence_Object.h"

namespace sequence {

class CAnimCurve;

// Track kinds and key types.
enum class TrackType : int32_t {
  None = 0,
  Graphic = 1,
  Audio = 2,
  Real = 3,
  Colour = 4,
  Bool = 5,
  String = 6,
  Sequence = 7,
  ClipMask = 8,
  ClipMaskMask = 9,
  ClipMaskSubject = 10,
  Group = 11,
  SpriteFrames = 13,
  Instance = 14,
  MessageEvents = 15,
  MomentEvents = 16,
  Text = 17,
  Particle = 18,
  AudioEffect = 19,
};

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  explicit CTrackKeyBase(TrackType p_type);
  [[nodiscard]] TrackType KeyType() const { return m_key_type; }

  int32_t channel = -1;

 private:
  TrackType m_key_type;
};

// A key whose value may come from a curve.
class CCurveKeyBase : public CTrackKeyBase {
 public:
  using CTrackKeyBase::CTrackKeyBase;
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  // The key's curve: its own when it holds one, else the registry's at curveIndex, else null.
  [[nodiscard]] CAnimCurve* Curve() const;
  // Drops any curve (a plain value from now on).
  void ClearCurve();

  int32_t ownsCurve = 0;
  int32_t curveIndex = -1;
  CAnimCurve* ownCurve = nullptr;
};

class CGraphicTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Graphic;
  CGraphicTrackKey();
  int32_t spriteIndex = -1;
};

class CAudioTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Audio;
  CAudioTrackKey();
  int32_t soundIndex = -1;
  int32_t emitterIndex = -1;
  int32_t playbackMode = 0;
};

class CRealTrackKey final : public CCurveKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Real;
  CRealTrackKey();
  float value = 0;
};

class CColorTrackKey final : public CCurveKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Colour;
  CColorTrackKey();
  uint32_t colour = 0xFFFFFFFFu;  // red in the low byte, alpha in the top byte
};

class CAudioEffectTrackKey final : public CCurveKeyBase {
 public:
  static constexpr TrackType kType = TrackType::AudioEffect;
  CAudioEffectTrackKey();
  float value = 0;
};

class CBoolTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Bool;
  CBoolTrackKey();
  bool value = false;
};

class CStringTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::String;
  CStringTrackKey();
  std::string value;
  bool has_value = false;  // null text until one is given
};

class CSequenceTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Sequence;
  CSequenceTrackKey();
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  int32_t sequence = -1;
};

class CSpriteFramesTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::SpriteFrames;
  CSpriteFramesTrackKey();
  int32_t imageIndex = 0;
};

class CInstanceTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Instance;
  CInstanceTrackKey();
  int32_t objectIndex = -1;
};

class CMessageEventKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::MessageEvents;
  CMessageEventKey();
  std::vector<std::string> events;
};

class CMomentEventKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::MomentEvents;
  CMomentEventKey();
  std::string event;
  bool has_event = false;
};

class CTextTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Text;
  CTextTrackKey();
  [[nodiscard]] int32_t AlignmentH() const { return alignment & 0xFF; }
  [[nodiscard]] int32_t AlignmentV() const { return alignment >> 8; }

  std::string text;
  bool wrap = false;
  int32_t alignment = 0;  // bits 0 to 7 horizontal, the bits above vertical
  int32_t fontIndex = -1;
};

class CParticleTrackKey final : public CTrackKeyBase {
 public:
  static constexpr TrackType kType = TrackType::Particle;
  CParticleTrackKey();
  int32_t particleSystemIndex = -1;
};

// p_key as its own class K, or null when it is of another class: a script may put any key into
// any keyframe, and such a key counts as none there.
template <class K>
[[nodiscard]] K* KeyAs(CTrackKeyBase* p_key) {
  return p_key != nullptr && p_key->KeyType() == K::kType ? static_cast<K*>(p_key) : nullptr;
}
template <class K>
[[nodiscard]] const K* KeyAs(const CTrackKeyBase* p_key) {
  return p_key != nullptr && p_key->KeyType() == K::kType ? static_cast<const K*>(p_key) : nullptr;
}
// p_key as a key that may take its value from a curve (real, colour, audio effect), else null.
[[nodiscard]] CCurveKeyBase* CurveKeyOf(CTrackKeyBase* p_key);

// A new key of a track type (1 to 7, 13 to 19), or null for any other number.
[[nodiscard]] CTrackKeyBase* CreateKey(TrackType p_type);

}  // namespace sequence
