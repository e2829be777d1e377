#pragma once
// Sequence events: the event methods of sequences ("event_step" ...) called with a sequence
// instance as self, the broadcast of message keyframes the heads passed (to every playing
// sequence instance's "event_broadcast_message" and to every listening object instance, one
// map in event_data per message text), and the moment keyframes' methods.
//
// Three queues: the messages and the moments a sequences phase's updates queue (emptied at the
// phase's start, dispatched at its end, moments after every message), and the messages of the
// sprites' frame sequences (dispatched after the Step events, then emptied).
//
// Threads: main thread only.

#include <cstdint>

namespace sequence {

class CSequence;
class CSequenceInstance;
class KeyframeBase;

// Event types and the Other subtypes that name a method.
inline constexpr int32_t kEventCreate = 0;
inline constexpr int32_t kEventDestroy = 1;
inline constexpr int32_t kEventStep = 3;
inline constexpr int32_t kEventOther = 7;
inline constexpr int32_t kEventCleanUp = 12;
inline constexpr int32_t kStepNormal = 0;
inline constexpr int32_t kStepBegin = 1;
inline constexpr int32_t kStepEnd = 2;
inline constexpr int32_t kOtherAsyncSystem = 75;
inline constexpr int32_t kOtherBroadcastMessage = 76;

struct MessageRecord {
  KeyframeBase* keyframe;
  int32_t element_id;
};
struct MomentRecord {
  KeyframeBase* keyframe;
  CSequenceInstance* instance;
};

// Queues the message (moment) keyframes the instance's head passed in its last update.
void QueueMessageEvents(CSequenceInstance* p_instance, CSequence* p_sequence, int32_t p_element_id,
                        double p_fps);
void QueueMomentEvents(CSequenceInstance* p_instance, CSequence* p_sequence, double p_fps);
// Queues the message keyframes of a sprite's frame sequence passed between two positions.
void QueueSpriteMessageEvents(const CSequence* p_frames, int32_t p_element_id, double p_fps,
                              float p_speed_multiplier, float p_direction, float p_from, float p_to);
// Empties the message and moment queues (the sequences phase's start).
void ClearStepEventQueues();
void DispatchSequenceMessageEvents();
void DispatchSpriteMessageEvents();
void ClearSpriteMessageEventQueue();
// Calls the method of every queued moment keyframe's first key with its instance as self.
void RunMomentEvents();

// Calls the instance's sequence's method for an event (type 0, 1, 3 or 12); nothing when the
// member holds no method.
void CallSequenceEvent(CSequenceInstance* p_instance, int32_t p_type, int32_t p_subtype);
// Calls that method on every playing sequence instance of the room (type 3 or 7).
void CallSequenceEventOverrides(int32_t p_type, int32_t p_subtype);

// The step's phases as the frame calls them.
void SequenceBeginStepOverrides();
void SequenceStepOverrides();
// The sprites' messages after the Step events.
void SequenceSpriteMessages();
void SequenceEndStepOverrides();

}  // namespace sequence
