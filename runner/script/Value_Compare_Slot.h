#pragma once
// Where the runtime-wide comparison epsilon (Value_Compare.h) is held, for code that reads it on
// every comparison without a call: the bytecode interpreter fetches the place once a run and
// reads the value through it, so that a change made by any code it calls is seen at once.
//
// Invariant: the place is the same while the script runtime's owner lives.
//
// Threads: main thread only.

namespace script {

// Where the epsilon is held. The script runtime's owner must exist.
[[nodiscard]] const double* CompareEpsilonSlot();

}  // namespace script
