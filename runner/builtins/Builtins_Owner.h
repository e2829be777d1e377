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

#include "runner/platform/Platform.h"

namespace builtins {

struct BuiltinsState;

class BuiltinsSystem : public platform::SubsystemOwner<BuiltinsSystem, BuiltinsState> {
 public:
  static constexpr const char kOwnerName[] = "the general built-ins";

  // Makes the settings at their defaults. There must be no other owner.
  BuiltinsSystem();
  ~BuiltinsSystem();
};

}  // namespace builtins
