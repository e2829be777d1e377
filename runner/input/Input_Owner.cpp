#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Parts.h"
#include "runner/platform/Platform.h"

namespace input {

InputSystem::InputSystem() = default;

// The controllers' host is shut down while the pads still have their slots; then the parts go
// with the owner in the reverse order of the members.
InputSystem::~InputSystem() {
  FreeGamepads();
}

}  // namespace input
