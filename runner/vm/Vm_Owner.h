#pragma once
// The bytecode side's owner: the debugger's breakpoint table and its stepping switch. A new owner
// starts with every entry free and stepping off.
//
// Order: start-up makes it before the game's code is prepared and shut-down frees it after the
// code is gone (freeing the conditions the table still holds); tests make one per test.
//
// Threads: made and freed on the main thread; the table's own rule holds while it lives.

#include <memory>

namespace vm {

struct VmState;

class VmSystem {
 public:
  // Makes the table with every entry free. There must be no other owner.
  VmSystem();
  // Frees the conditions of the live entries, then the table.
  ~VmSystem();
  VmSystem(const VmSystem&) = delete;
  VmSystem& operator=(const VmSystem&) = delete;

  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The table (vm code only). There must be an owner.
  [[nodiscard]] static VmState& State() {
    if (!s_state) [[unlikely]]
      NoOwner();
    return *s_state;
  }

 private:
  [[noreturn]] static void NoOwner();

  std::unique_ptr<VmState> m_state;
  static inline VmState* s_state = nullptr;  // the live owner's table
};

}  // namespace vm
