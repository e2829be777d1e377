#pragma once
// Event types and the subtypes the world raises by itself.
//
// `EventKind` is made from Event_Types.def, the one table of event type names and numbers that
// the runner, the wad library and the name-table generator share. An enumerator's value is the
// type's number in game data files and in the event context (`event_type`); an object's event
// table has kEventTypeCount type slots, one for every number up to the highest (unused ones
// included). This header includes nothing of the runner, so tools can use it.
//
// Threads: constants only.

#include <cstdint>

namespace world {

enum class EventKind : int32_t {
#define EVENT_TYPE(p_name, p_number) p_name = p_number,
#include "runner/world/Event_Types.def"
#undef EVENT_TYPE
};

// The type's number, as stored in data files, event keys and the event context.
[[nodiscard]] constexpr int32_t EventTypeNumber(EventKind p_kind) {
  return static_cast<int32_t>(p_kind);
}

// Every event type, in table order.
inline constexpr EventKind kEventKinds[] = {
#define EVENT_TYPE(p_name, p_number) EventKind::p_name,
#include "runner/world/Event_Types.def"
#undef EVENT_TYPE
};

// One past the highest event type number.
inline constexpr int32_t kEventTypeCount = [] {
  int32_t highest = 0;
  for (EventKind kind : kEventKinds)
    if (EventTypeNumber(kind) > highest) highest = EventTypeNumber(kind);
  return highest + 1;
}();

// Subtypes of Step events.
inline constexpr int32_t kStepNormal = 0;
inline constexpr int32_t kStepBegin = 1;
inline constexpr int32_t kStepEnd = 2;

// Subtypes of Other events that the world raises itself.
inline constexpr int32_t kOtherOutsideRoom = 0;        // the instance left the room
inline constexpr int32_t kOtherIntersectBoundary = 1;  // the instance crosses the room's edge
inline constexpr int32_t kOtherGameStart = 2;          // the first room starts
inline constexpr int32_t kOtherGameEnd = 3;            // the game ends
inline constexpr int32_t kOtherRoomStart = 4;          // a room starts
inline constexpr int32_t kOtherRoomEnd = 5;            // a room ends
inline constexpr int32_t kOtherNoMoreLives = 6;        // `lives` fell below 1
inline constexpr int32_t kOtherAnimationEnd = 7;       // the sprite animation wrapped
inline constexpr int32_t kOtherEndOfPath = 8;          // the instance reached an end of its path
inline constexpr int32_t kOtherNoMoreHealth = 9;       // `health` fell to 0 or below
inline constexpr int32_t kOtherUser0 = 10;             // plus 0..15: the user events scripts raise
inline constexpr int32_t kOtherOutsideView = 40;       // plus the view: the instance left that view
inline constexpr int32_t kOtherBoundaryView = 50;      // plus the view: it crosses that view's edge
inline constexpr int32_t kOtherAnimationUpdate = 58;   // the instance's skeleton was posed
inline constexpr int32_t kOtherAnimationEvent = 59;    // its skeleton's animation fired an event

}  // namespace world
