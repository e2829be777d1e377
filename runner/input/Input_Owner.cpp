#include "runner/input/Input_Owner.h"

#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input_Parts.h"
#include "runner/platform/Platform.h"

namespace input {

InputSystem::InputSystem() : m_state(std::make_unique<InputParts>()) {
  RUNNER_ASSERT(!s_state, "the input subsystem's owner exists already");
  s_state = m_state.get();
}

// The controllers' host is shut down while the pads still have their slots; then the parts go
// with the owner in the reverse order of the members.
InputSystem::~InputSystem() {
  FreeGamepads();
  s_state = nullptr;
}

void InputSystem::NoOwner() {
  platform::AssertFailed("InputSystem::Exists()",
                         "the input subsystem is used before its owner is made or after it is freed",
                         __FILE__, __LINE__);
}

}  // namespace input
