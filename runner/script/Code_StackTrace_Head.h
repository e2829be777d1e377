#pragma once
// The head of the stack-trace chain (Code_StackTrace.h) for code that links its own frames inline:
// the bytecode interpreter's call levels, which fetch the slot once a run and then push and pop
// without a call. The chain's rules are Code_StackTrace.h's.
//
// Invariant: the slot is the same while the script runtime's owner lives.
//
// Threads: main thread only.

#include "runner/script/Code_StackTrace.h"

namespace script {

// Where the innermost frame's pointer is held. The script runtime's owner must exist.
StackTraceFrame** StackTraceInnermostSlot();

}  // namespace script
