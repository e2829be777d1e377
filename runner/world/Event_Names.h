#pragma once
// Display names of events and keys, as runtime error headers and logs show them ("Alarm Event
// for alarm 3", "Keyboard Event for <Space> Key"). The texts, their spacing included, are what
// users see and stay as they are.
//
// A formatted name lives in the world's buffer for its kind (512 bytes for events, 64 for keys)
// until the next call of the same function; fixed names are constants.
//
// Threads: main thread only; the world must exist.

#include <cstdint>

namespace world {

// The display name of event (p_type, p_subtype); "<Unknown Event>" for a type without one.
[[nodiscard]] const char* EventGetName(int32_t p_type, int32_t p_subtype);
// The display name of a key code; "<unknown>" for a code without one.
[[nodiscard]] const char* KeyGetName(int32_t p_code);

}  // namespace world
