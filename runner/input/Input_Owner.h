#pragma once
// The input subsystem's owner: one object holding every table of the subsystem (the keyboard,
// mouse, touch and virtual-key state with the services the runner installs, the gestures, the
// dialog requests, the recorded input file, the gamepad mappings, drivers and slots). Nothing of
// it lives outside the owner, so the next owner starts from the defaults.
//
// Order: the data subsystem's owner first. RunnerMain makes this one next, before the host's
// owner, and frees it after the host's; each cycle's start-up and shut-down (IOInit, IOShutdown)
// clear the state within it. A world must not outlive it (the world uninstalls its input events
// when it goes). Tests make one for each test that reaches the subsystem.
//
// Threads: made and freed on the main thread while no dialog completes; the parts say which
// thread reads them.

#include "runner/platform/Subsystem_Owner.h"

namespace input {

struct InputParts;

class InputSystem : public platform::SubsystemOwner<InputSystem, InputParts> {
 public:
  static constexpr const char kOwnerName[] = "the input subsystem";

  // Makes the subsystem's tables and makes them the current ones. There must be no other owner.
  InputSystem();
  // Shuts the gamepad drivers down, then frees every part (closing the input file and the open
  // dialog).
  ~InputSystem();
};

}  // namespace input
