// The faces of tracks, keys and keyframes: class and prototype names by kind.
#include "runner/sequence/Sequence_Faces.h"

namespace sequence {

namespace {

// Looks up the struct face of a key by its track type and installs it. Each KindFace row ties a
// TrackType to a Face number and to the FaceDef that holds the class name and the prototype name.
// InstallKeyFace walks the constant table and passes the matching row to InstallFace, so nothing
// here keeps state between calls.
struct KindFace {
  TrackType type;
  Face face;
  FaceDef def;
};

// The last part of each definition is left empty, so these rows carry names but list no native
// property. Moment events wear the plain KeyframeData face.
constexpr KindFace kKeyFaces[] = {
    {TrackType::Graphic,
     Face::GraphicKey,
     {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", {}}},
    {TrackType::Audio,
     Face::AudioKey,
     {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", {}}},
    {TrackType::Real, Face::RealKey, {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", {}}},
    {TrackType::Colour,
     Face::ColourKey,
     {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", {}}},
    {TrackType::Bool, Face::BoolKey, {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", {}}},
    {TrackType::String,
     Face::StringKey,
     {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", {}}},
    {TrackType::Sequence,
     Face::SequenceKey,
     {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", {}}},
    {TrackType::SpriteFrames,
     Face::SpriteFramesKey,
     {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", {}}},
    {TrackType::Instance,
     Face::InstanceKey,
     {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", {}}},
    {TrackType::MessageEvents,
     Face::MessageKey,
     {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", {}}},
    {TrackType::MomentEvents,
     Face::KeyframeData,
     {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", {}}},
    {TrackType::Text, Face::TextKey, {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", {}}},
    {TrackType::Particle,
     Face::ParticleKey,
     {"SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", {}}},
    {TrackType::AudioEffect,
     Face::AudioEffectKey,
     {"SequenceAudioEffectKeyframeData", "SequenceAudioEffectKeyframeDataPrototype", {}}},
};

}  // namespace

// Linear search that stops at the first match. A type without a row, such as Group or ClipMask,
// falls out of the loop and the object gets no face here.
void InstallKeyFace(script::VVObjectBase* p_key, TrackType p_type) {
  for (const KindFace& row : kKeyFaces)
    if (row.type == p_type) return InstallFace(p_key, row.face, row.def);
}

}  // namespace sequence
