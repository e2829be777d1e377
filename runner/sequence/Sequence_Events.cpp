// Sequence events: the queues of passed message and moment keyframes, their dispatch, and the
// event methods of sequences.
#include "runner/sequence/Sequence_Events.h"

#include "runner/sequence/Sequence_Manager.h"
#include "runner/sequence/Sequence_Owner.h"

namespace sequence {

namespace {

// Create, Destroy and CleanUp ignore the subtype, while Step and Other need a known one: type 3
// with subtype 2 gives "event_step_end", type 7 with subtype 75 gives "event_async_system". A null
// result means the pair has no method, and both callers test for it before they do anything else.
const char* MethodName(int32_t p_type, int32_t p_subtype) {
  switch (p_type) {
    case kEventCreate:
      return "event_create";
    case kEventDestroy:
      return "event_destroy";
    case kEventCleanUp:
      return "event_clean_up";
    case kEventStep:
      if (p_subtype == kStepNormal) return "event_step";
      if (p_subtype == kStepBegin) return "event_step_begin";
      if (p_subtype == kStepEnd) return "event_step_end";
      return nullptr;
    case kEventOther:
      if (p_subtype == kOtherAsyncSystem) return "event_async_system";
      if (p_subtype == kOtherBroadcastMessage) return "event_broadcast_message";
      return nullptr;
    default:
      return nullptr;
  }
}

// Calls the method value p_member holds with p_instance as self and other; the method's own
// bound self is cleared first. Nothing for a value that holds no method.
void CallMember(script::RValue* p_member, CSequenceInstance* p_instance) {
  // FindVariableByName results are passed in unchecked, so a missing member, a plain number and an
  // object that is not a method all have to end here quietly.
  if (p_member == nullptr || !script::IsKind(*p_member, script::ValueKind::Object) ||
      p_member->pObj == nullptr || p_member->pObj->m_kind != script::ObjectKind::ScriptRef)
    return;
  auto* method = static_cast<script::CScriptRef*>(p_member->pObj);
  // With a bound self left in place the method could run on another object than the instance. The
  // cleared value is not put back after the call.
  script::RValueSetReal(&method->m_bound_self, 0);
  script::RValue result;
  script::RValueInitUnset(&result);
  // No arguments are passed, and whatever the method returns is freed unread.
  script::CallMethodOrFunction(p_instance, p_instance, result, 0, *p_member, nullptr);
  script::RValueFree(&result);
}

// The method is looked up on the sequence, not on the instance, so instances playing the same
// sequence share it. The lookup is repeated for each call, which lets a script replace the method
// between events.
void CallMethod(CSequenceInstance* p_instance, const char* p_name) {
  CSequence* sequence = Sequences().GetSequence(p_instance->sequence);
  if (sequence != nullptr) CallMember(sequence->FindVariableByName(p_name), p_instance);
}

// The passed keyframes of p_store appended by p_append(keyframe), in the order the head passed.
template <class Append>
void QueuePassed(IKeyframeStore* p_store, const CSequence* p_sequence, float p_speed, float p_direction,
                 float p_from, float p_to, bool p_wrapped, Append&& p_append) {
  if (p_store == nullptr || p_store->GetKeyframeCount() == 0) return;
  // A negative speed is turned into a positive one with the direction reversed: speed -2 with
  // direction 1 becomes speed 2 with direction -1. The step length 1 / speed handed on below is
  // therefore not negative.
  if (p_speed < 0) p_speed = -p_speed, p_direction = -p_direction;
  StepRanges ranges;
  if (!p_store->GetKeyframeRangesForStep(p_sequence->loopmode, 1.0f / p_speed, p_sequence->length, p_from,
                                         p_to, p_direction, &ranges, true, p_wrapped))
    return;
  // A step can yield two separate stretches of keyframe indices. A start of -1 marks a stretch
  // that is not used.
  for (size_t r = 0; r < 2; ++r) {
    const int32_t start = ranges.starts[r], end = ranges.ends[r];
    if (start == -1) continue;
    // Both ends are included and a stretch may run downwards: start 5 and end 3 visit 5, 4, 3,
    // which keeps the order of a head moving backwards. The exit test sits after the append so
    // that start == end still visits its one keyframe.
    const int32_t step = start <= end ? 1 : -1;
    for (int32_t i = start;; i += step) {
      p_append(p_store->At(i));
      if (i == end) break;
    }
  }
}

// Gives the speed per step. Type 0 is a rate per second and is divided by the frame rate, so 30 at
// 60 fps gives 0.5; other types are taken as they are. A speedScale of 0 counts as no scaling, not
// as a stop.
float InstanceSpeed(const CSequenceInstance* p_instance, const CSequence* p_sequence, double p_fps) {
  float speed = p_sequence->playbackSpeed;
  if (p_sequence->playbackSpeedType == 0) speed = float(double(speed) / p_fps);
  if (p_instance->speedScale != 0) speed *= p_instance->speedScale;
  return speed;
}

void DispatchMessages(std::vector<MessageRecord>& p_queue, const char* p_event_type) {
  ISequenceWorld& world = SequenceWorld();
  // Read live: records appended while dispatching are dispatched too.
  for (size_t i = 0; i < p_queue.size(); ++i) {
    // The record and, below, the message text are copied because the handlers run script code that
    // may append to the queue and move its storage, or alter the key's events.
    const MessageRecord record = p_queue[i];
    if (record.keyframe == nullptr) continue;
    const auto* key = record.keyframe->FirstKeyAs<CMessageEventKey>();
    if (key == nullptr) continue;
    for (size_t m = 0; m < key->events.size(); ++m) {
      const std::string message = key->events[m];
      const int32_t map = world.CreateBroadcastMap(p_event_type, record.element_id, message.c_str());
      // The map has to be in event data before any handler runs. Sequence methods are called
      // first, then the object instances, and both see the same map; only then is it destroyed and
      // event data set back to -1.
      world.SetEventData(map);
      CallSequenceEventOverrides(kEventOther, kOtherBroadcastMessage);
      world.BroadcastToInstances();
      if (map >= 0) world.DestroyBroadcastMap(map);
      world.SetEventData(-1);
    }
  }
}

}  // namespace

// Needs the head's update to be done already, since the stretch searched runs from
// lastHeadPosition to headPosition. The element id is stored with each keyframe because the
// broadcast map is created with it.
void QueueMessageEvents(CSequenceInstance* p_instance, CSequence* p_sequence, int32_t p_element_id,
                        double p_fps) {
  if (p_instance == nullptr || p_sequence == nullptr) return;
  std::vector<MessageRecord>& queue = SequenceSystem::State().message_queue;
  QueuePassed(p_sequence->messageEventKeyframes, p_sequence, InstanceSpeed(p_instance, p_sequence, p_fps),
              p_instance->headDirection, p_instance->lastHeadPosition, p_instance->headPosition,
              p_instance->wrappedThisStep, [&](KeyframeBase* p_keyframe) {
                queue.push_back({p_keyframe, p_element_id});
              });
}

// Works like QueueMessageEvents, but the record keeps the instance pointer, as the moment's method
// is called with it as self. The instance must stay valid until RunMomentEvents has run or the
// queue is cleared.
void QueueMomentEvents(CSequenceInstance* p_instance, CSequence* p_sequence, double p_fps) {
  if (p_instance == nullptr || p_sequence == nullptr) return;
  std::vector<MomentRecord>& queue = SequenceSystem::State().moment_queue;
  QueuePassed(p_sequence->momentKeyframes, p_sequence, InstanceSpeed(p_instance, p_sequence, p_fps),
              p_instance->headDirection, p_instance->lastHeadPosition, p_instance->headPosition,
              p_instance->wrappedThisStep, [&](KeyframeBase* p_keyframe) {
                queue.push_back({p_keyframe, p_instance});
              });
}

// The speed is worked out as in InstanceSpeed, with the multiplier in the place of speedScale.
// There is no instance to tell of a wrap, so the search is told that none took place.
void QueueSpriteMessageEvents(const CSequence* p_frames, int32_t p_element_id, double p_fps,
                              float p_speed_multiplier, float p_direction, float p_from, float p_to) {
  if (p_frames == nullptr) return;
  float speed = p_frames->playbackSpeed;
  if (p_frames->playbackSpeedType == 0) speed = float(double(speed) / p_fps);
  if (p_speed_multiplier != 0) speed *= p_speed_multiplier;
  std::vector<MessageRecord>& queue = SequenceSystem::State().sprite_message_queue;
  QueuePassed(p_frames->messageEventKeyframes, p_frames, speed, p_direction, p_from, p_to, false,
              [&](KeyframeBase* p_keyframe) {
                queue.push_back({p_keyframe, p_element_id});
              });
}

// The sprite queue is left alone, since it is dispatched and emptied at another point of the step.
void ClearStepEventQueues() {
  SequenceState& state = SequenceSystem::State();
  state.message_queue.clear();
  state.moment_queue.clear();
}

// Dispatching does not empty the queue; a second call before ClearStepEventQueues would send the
// same messages again.
void DispatchSequenceMessageEvents() {
  DispatchMessages(SequenceSystem::State().message_queue, "sequence event");
}

void DispatchSpriteMessageEvents() {
  DispatchMessages(SequenceSystem::State().sprite_message_queue, "sprite event");
}

void ClearSpriteMessageEventQueue() {
  SequenceSystem::State().sprite_message_queue.clear();
}

// The loop goes by index and copies each record, since a moment's method may queue more moments
// while it runs; those are reached in the same pass.
void RunMomentEvents() {
  std::vector<MomentRecord>& queue = SequenceSystem::State().moment_queue;
  for (size_t i = 0; i < queue.size(); ++i) {
    const MomentRecord record = queue[i];
    if (record.keyframe == nullptr || record.instance == nullptr) continue;
    if (CTrackKeyBase* key = record.keyframe->FirstKey())
      CallMember(key->FindVariableByName("event"), record.instance);
  }
}

// Unlike CallSequenceEventOverrides, this does not look at paused or finished, so a Destroy or
// CleanUp method still runs on a stopped instance.
void CallSequenceEvent(CSequenceInstance* p_instance, int32_t p_type, int32_t p_subtype) {
  const char* name = MethodName(p_type, p_subtype);
  if (p_instance != nullptr && name != nullptr) CallMethod(p_instance, name);
}

void CallSequenceEventOverrides(int32_t p_type, int32_t p_subtype) {
  const char* name = MethodName(p_type, p_subtype);
  ISequenceWorld& world = SequenceWorld();
  if (name == nullptr || !world.HasRoom()) return;
  SequenceElementView element;
  // The count is read anew on each pass because a called method may add or remove elements.
  for (int32_t i = 0; i < world.SequenceElementCount(); ++i) {
    if (!world.FindSequenceElement(world.SequenceElementIdAt(i), &element)) continue;
    CSequenceInstance* instance = Sequences().GetSequenceInstance(element.instance_id);
    if (instance == nullptr || instance->paused || instance->finished) continue;
    CallMethod(instance, name);
  }
}

void SequenceBeginStepOverrides() {
  CallSequenceEventOverrides(kEventStep, kStepBegin);
}

void SequenceStepOverrides() {
  CallSequenceEventOverrides(kEventStep, kStepNormal);
}

// The queue is emptied only after the dispatch, which also delivers messages appended during it.
// Without the clearing they would be sent again in the next step.
void SequenceSpriteMessages() {
  DispatchSpriteMessageEvents();
  ClearSpriteMessageEventQueue();
}

void SequenceEndStepOverrides() {
  CallSequenceEventOverrides(kEventStep, kStepEnd);
}

}  // namespace sequence
