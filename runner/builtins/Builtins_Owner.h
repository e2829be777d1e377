#pragma once
// The general built-ins' owner: the settings scripts change through them (the date built-ins'
// time zone, the debug overlay's switches, the random seed's read-only flag). A new owner starts
// from the defaults, so a game run after a relaunch starts as the first did.
//
// Order: start-up makes it before the game's first script runs and shut-down frees it after the
// last; tests of these built-ins make one per test.
//
// Threads: main thread only, as every built-in.

#include <cstdint>
#include <memory>

namespace builtins {

struct BuiltinsState;

class BuiltinsSystem {
 public:
  // Makes the settings at their defaults. There must be no other owner.
  BuiltinsSystem();
  ~BuiltinsSystem();
  BuiltinsSystem(const BuiltinsSystem&) = delete;
  BuiltinsSystem& operator=(const BuiltinsSystem&) = delete;

  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The settings (built-ins code only). There must be an owner.
  [[nodiscard]] static BuiltinsState& State() {
    if (!s_state) [[unlikely]]
      NoOwner();
    return *s_state;
  }

 private:
  [[noreturn]] static void NoOwner();

  std::unique_ptr<BuiltinsState> m_state;
  static inline BuiltinsState* s_state = nullptr;  // the live owner's settings
};

}  // namespace builtins
