#pragma once
// The bytecode side's owner: the debugger's breakpoint table and its stepping switch. A new owner
// starts with every entry free and stepping off.
//
// Order: start-up makes it before the game's code is prepared and shut-down frees it after the
// code is gone (freeing the conditions the table still holds); tests make one per test.
//
// Threads: made and freed on the main thread; the table's own rule holds while it lives.

#include "runner/platform/Platform.h"

namespace vm {

struct VmState;

class VmSystem : public platform::SubsystemOwner<VmSystem, VmState> {
 public:
  static constexpr const char kOwnerName[] = "the breakpoint table";

  // Makes the table with every entry free. There must be no other owner.
  VmSystem();
  // Frees the conditions of the live entries, then the table.
  ~VmSystem();
};

}  // namespace vm
