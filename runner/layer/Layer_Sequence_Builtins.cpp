// The sequence element family: layer_sequence_*. Placement lives in the element, playback in its
// sequence instance; a setter marks what it changed in the element's change mask, so the next
// update evaluates the element even while it is paused or finished.
#include <cmath>

#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/sequence/Sequence.h"

namespace layer {

namespace {

using world::CSequenceElement;
using CSQ = CSequenceElement;

// Bits for the element's 64-bit change mask. Setters OR them in, so marks add up: setting x and
// then the angle leaves both the position and the rotation bit standing.
constexpr uint64_t kChangedRotation = world::kSequenceChangedRotation;
constexpr uint64_t kChangedPosition = world::kSequenceChangedPosition;
constexpr uint64_t kChangedScale = world::kSequenceChangedScale;
constexpr uint64_t kChangedHead = world::kSequenceChangedHead;

// Resolves script argument 0 in the room layer functions currently target. Callers must be ready
// for null.
CSequenceElement* FindSequenceElement(const RValue* p_args) {
  return ResolveElementOfKind<CSequenceElement>(world::LayerTargetRoom(), p_args, 0);
}
// Takes null so that it can wrap FindSequenceElement directly: a missing element and an element
// without an instance both come out as null, and callers need one test for the two.
sequence::CSequenceInstance* SequenceInstanceOf(const CSequenceElement* p_element) {
  return p_element != nullptr ? sequence::Sequences().GetSequenceInstance(p_element->instance_index)
                              : nullptr;
}

// The result is -1 from the start, so each early return answers -1. The layer and the sequence are
// both resolved before an element is taken, so a failed call has no half-built element to give
// back.
void LayerSequenceCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_create", p_argc, 4)) return;
  world::CRoom* room = world::LayerTargetRoom();
  world::CLayer* layer =
      CreatorLayer(room, p_args, "layer_sequence_create() - could not find specified layer in current room");
  if (!layer) return;
  const sequence::CSequence* played = sequence::ArgumentToSequence(p_args, 3);
  if (played == nullptr)
    return script::ReportRuntimeError("layer_sequence_create() - couldn't find specified sequence\n");
  // Only the sequence's index is stored on the element here; this function neither creates nor
  // starts a sequence instance.
  auto* element = world::TakeElement<CSequenceElement>();
  element->x = float(script::ArgumentToReal(p_args, 1));
  element->y = float(script::ArgumentToReal(p_args, 2));
  element->sequence_index = played->index;
  // The -1 gives way to a real answer only here, after position and sequence are filled in, so the
  // element joins the layer complete.
  script::RValueSetReal(&r_result, AddCreatedElement(room, layer, element));
}

// The result stays -1 on success too, so a script cannot tell from it whether something was
// removed.
void LayerSequenceDestroy(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_destroy", p_argc, 1)) return;
  world::CRoom* room = world::LayerTargetRoom();
  const int32_t id = script::ArgumentToInt32(p_args, 0);
  // Looked up by plain id, so the kind must be tested before the cast to CSequenceElement below.
  world::CLayerElement* found = world::CRoom::FindElementById(room, id);
  // The destroy event has to run before the removal: the instance is reached through the element's
  // instance_index, and the element is still in its room while the event's code runs. Without an
  // instance the event is skipped and the removal still happens.
  if (found != nullptr && found->kind == world::LayerElementKind::kSequence)
    if (sequence::CSequenceInstance* instance = SequenceInstanceOf(static_cast<CSequenceElement*>(found)))
      sequence::CallSequenceEvent(instance, sequence::kEventDestroy, 0);
  world::CRoom::RemoveElementById(room, id, true, false);
}

void LayerSequenceExists(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                         RValue* p_args) {
  // An explicit undefined as second argument answers 0 before the shared existence test gets to
  // see it.
  if (p_argc == 2 && script::IsKind(p_args[1], script::ValueKind::Undefined))
    return script::RValueSetReal(&r_result, 0);
  ElementExists<"layer_sequence_exists", world::LayerElementKind::kSequence>(r_result, p_self, p_other,
                                                                             p_argc, p_args);
}

// A placement setter: the field, then its change bit; a warning for anything but a sequence
// element.
template <BuiltinName kName, auto kField, uint64_t kChanged>
void SetPlacement(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // One body serves x, y, angle and both scales; the field and its bit are template arguments and
  // must be paired correctly in the table. The result is -1 even when the value was set.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 2)) return;
  CSequenceElement* element = FindSequenceElement(p_args);
  if (element == nullptr)
    return script::DebugConsolePrintf("%s() - invalid sequence element specified", kName.text);
  element->*kField = script::ArgumentToFloat(p_args, 1);
  // Marked even when the new value equals the old one, unlike the head position setter, which
  // leaves early in that case.
  element->changed |= kChanged;
}

void LayerSequenceHeadpos(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_headpos", p_argc, 2)) return;
  CSequenceElement* element = FindSequenceElement(p_args);
  sequence::CSequenceInstance* instance = SequenceInstanceOf(element);
  if (instance == nullptr) return;
  float head = script::ArgumentToFloat(p_args, 1);
  // Written as a negated comparison so that NaN, for which every comparison is false, also becomes
  // 0 along with negative values.
  if (!(head > 0)) head = 0;
  // The upper end is the length itself, not length - 1. With a length of 60, 75 becomes 60, 59.5
  // stays and -5 has already become 0. If the sequence can't be found, only the lower bound
  // applies.
  if (const sequence::CSequence* played = sequence::Sequences().GetSequence(instance->sequence);
      played != nullptr && !(head < played->length))
    head = played->length;
  // Both positions must match before the call counts as no change. With the head at 10 and the
  // last head at 9, asking for 10 still goes on, to bring the last head to 10 and mark the
  // element.
  if (instance->headPosition == head && instance->lastHeadPosition == head) return;
  // Moved together, so the jump leaves no distance between the previous and the current head.
  instance->headPosition = instance->lastHeadPosition = head;
  element->changed |= kChangedHead;
}

void LayerSequenceHeaddir(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_headdir", p_argc, 2)) return;
  sequence::CSequenceInstance* instance = SequenceInstanceOf(FindSequenceElement(p_args));
  if (instance == nullptr) return;
  const float direction = script::ArgumentToFloat(p_args, 1);
  // Only the sign counts: 0.25 gives 1 and -3 gives -1. Zero and NaN pass neither test and leave
  // the direction as it was.
  if (direction > 0) instance->headDirection = 1;
  if (direction < 0) instance->headDirection = -1;
}

void LayerSequenceSpeedscale(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_speedscale", p_argc, 2)) return;
  // Stored as given, with no clamping and no change bit; without an instance the call does
  // nothing.
  if (sequence::CSequenceInstance* instance = SequenceInstanceOf(FindSequenceElement(p_args)))
    instance->speedScale = script::ArgumentToFloat(p_args, 1);
}

void LayerSequencePause(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_pause", p_argc, 1)) return;
  if (sequence::CSequenceInstance* instance = SequenceInstanceOf(FindSequenceElement(p_args)))
    instance->Pause();
}

// Resumes, and rewinds a finished instance to the end it starts from.
void LayerSequencePlay(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sequence_play", p_argc, 1)) return;
  sequence::CSequenceInstance* instance = SequenceInstanceOf(FindSequenceElement(p_args));
  if (instance == nullptr) return;
  // Comes before the finished test, so an instance that was merely paused carries on from its
  // present head; only a finished one is rewound below.
  instance->Play();
  if (!instance->finished) return;
  // Playing backwards starts from the far end: a length of 60 puts the head at 59. If the sequence
  // can't be found the head stays where it is, yet the finished flag is still cleared.
  if (instance->headDirection < 0) {
    if (const sequence::CSequence* played = sequence::Sequences().GetSequence(instance->sequence))
      instance->headPosition = instance->lastHeadPosition = played->length - 1;
  } else {
    instance->headPosition = instance->lastHeadPosition = 0;
  }
  instance->finished = false;
}

// A getter of the instance (or its sequence): p_read's answer, else kFallback.
template <BuiltinName kName, int64_t kFallback, void (*kRead)(sequence::CSequenceInstance*, RValue&)>
void GetPlayback(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Two different failures: a wrong argument count leaves -1, while a missing element or instance
  // leaves kFallback. For layer_sequence_get_headdir that is -1 against 1, the forward direction.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount(kName.text, p_argc, 1)) return;
  script::RValueSetReal(&r_result, double(kFallback));
  if (sequence::CSequenceInstance* instance = SequenceInstanceOf(FindSequenceElement(p_args)))
    kRead(instance, r_result);
}
// The readers below run only with an instance that is not null, and the fallback is already in
// r_result, so a reader that writes nothing leaves the fallback as the answer.
void ReadHead(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, p_instance->headPosition);
}
void ReadDirection(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, p_instance->headDirection);
}
void ReadSpeedScale(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, p_instance->speedScale);
}
// Answers the number 1 or 0, which keeps a real answer distinct from the -1 given when there is no
// instance.
void ReadPaused(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, p_instance->paused ? 1 : 0);
}
void ReadFinished(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetReal(&r_result, p_instance->finished ? 1 : 0);
}
// Writes nothing when the instance's sequence can't be found, so the answer is then the fallback.
void ReadLength(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  if (const sequence::CSequence* played = sequence::Sequences().GetSequence(p_instance->sequence))
    script::RValueSetReal(&r_result, played->length);
}
// Answers the sequence as an object, not as its index; the fallback remains when the lookup fails.
void ReadSequence(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  if (sequence::CSequence* played = sequence::Sequences().GetSequence(p_instance->sequence))
    script::RValueSetObject(&r_result, played);
}
void ReadInstance(sequence::CSequenceInstance* p_instance, RValue& r_result) {
  script::RValueSetObject(&r_result, p_instance);
}

// Each row holds the script name, an argument count and the function. In the template rows the
// name appears twice, and the second copy is the one used in messages, so both must be changed
// together. Placement getters read the element's field and work without an instance; playback
// getters go through GetPlayback.
constexpr LayerBuiltinRow kSequenceBuiltins[] = {
    {"layer_sequence_create", 4, LayerSequenceCreate},
    {"layer_sequence_destroy", 1, LayerSequenceDestroy},
    {"layer_sequence_exists", 2, LayerSequenceExists},
    {"layer_sequence_x", 2, SetPlacement<"layer_sequence_x", &CSQ::x, kChangedPosition>},
    {"layer_sequence_y", 2, SetPlacement<"layer_sequence_y", &CSQ::y, kChangedPosition>},
    {"layer_sequence_angle", 2, SetPlacement<"layer_sequence_angle", &CSQ::angle, kChangedRotation>},
    {"layer_sequence_xscale", 2, SetPlacement<"layer_sequence_xscale", &CSQ::xscale, kChangedScale>},
    {"layer_sequence_yscale", 2, SetPlacement<"layer_sequence_yscale", &CSQ::yscale, kChangedScale>},
    {"layer_sequence_headpos", 2, LayerSequenceHeadpos},
    {"layer_sequence_headdir", 2, LayerSequenceHeaddir},
    {"layer_sequence_pause", 1, LayerSequencePause},
    {"layer_sequence_play", 1, LayerSequencePlay},
    {"layer_sequence_speedscale", 2, LayerSequenceSpeedscale},
    {"layer_sequence_get_x", 1, GetElementField<"layer_sequence_get_x", CSQ, &CSQ::x, -1>},
    {"layer_sequence_get_y", 1, GetElementField<"layer_sequence_get_y", CSQ, &CSQ::y, -1>},
    {"layer_sequence_get_angle", 1, GetElementField<"layer_sequence_get_angle", CSQ, &CSQ::angle, -1>},
    {"layer_sequence_get_xscale", 1, GetElementField<"layer_sequence_get_xscale", CSQ, &CSQ::xscale, -1>},
    {"layer_sequence_get_yscale", 1, GetElementField<"layer_sequence_get_yscale", CSQ, &CSQ::yscale, -1>},
    {"layer_sequence_get_headpos", 1, GetPlayback<"layer_sequence_get_headpos", -1, ReadHead>},
    {"layer_sequence_get_headdir", 1, GetPlayback<"layer_sequence_get_headdir", 1, ReadDirection>},
    {"layer_sequence_get_sequence", 1, GetPlayback<"layer_sequence_get_sequence", -1, ReadSequence>},
    {"layer_sequence_get_instance", 1, GetPlayback<"layer_sequence_get_instance", -1, ReadInstance>},
    {"layer_sequence_is_paused", 1, GetPlayback<"layer_sequence_is_paused", -1, ReadPaused>},
    {"layer_sequence_is_finished", 1, GetPlayback<"layer_sequence_is_finished", -1, ReadFinished>},
    {"layer_sequence_get_speedscale", 1, GetPlayback<"layer_sequence_get_speedscale", -1, ReadSpeedScale>},
    {"layer_sequence_get_length", 1, GetPlayback<"layer_sequence_get_length", -1, ReadLength>},
};
// Adding or removing a row stops the build until this number is changed with it.
static_assert(std::size(kSequenceBuiltins) == 26, "the sequence element family has 26 members");

}  // namespace

// The span points into a constant table of static storage, so it stays valid for the whole run and
// the caller owns nothing.
std::span<const LayerBuiltinRow> SequenceElementBuiltins() {
  return kSequenceBuiltins;
}

}  // namespace layer
