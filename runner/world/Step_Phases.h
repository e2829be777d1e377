#pragma once
// The phases of the step that turn the per-event object lists into event dispatches: Begin
// Step, Step and End Step; alarms; outside-room, boundary and view events; the asynchronous
// events.
//
// Every phase reads the step stamp and raises it; it dispatches only to instances created before
// it began (an instance made during the phase waits for the next one) that are neither deleted,
// deactivated nor waiting for a managed destroy. Instances of a listed object come from the
// object's own instance list (a descendant with the event is listed itself).
//
// Threads: main thread only.

#include <cstdint>

namespace world {

class CInstance;

// Begin Step (1), Step (0) and End Step (2).
void StepEvents(int32_t p_subtype);
void AlarmEvents();
void OutsideAndBoundaryEvents();
// Dispatches asynchronous event (7, p_subtype) to every listening instance; subtypes outside
// 60 to 64, 66 to 75 and 80 do nothing.
void AsyncEvents(int32_t p_subtype);

}  // namespace world
