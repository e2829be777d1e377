#pragma once
// The script runtime the benchmarks run on: the memory manager, this thread as the main thread,
// the collector without its thread, and the global struct with its object container. Made once
// per program, by whichever benchmark asks first.

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace bench {

// The global struct.
inline script::VVObjectBase* StartBenchRuntime() {
  static script::VVObjectBase* global = [] {
    script::TrackedAllocInit();
    script::SetMainThread();
    script::GetGCSettings().multithreaded = false;
    script::GCSetLoadingGame(true);
    script::VVObjectBase* made = script::CreateGlobalStructWithContainer(0);
    script::GCSetLoadingGame(false);
    return made;
  }();
  return global;
}

}  // namespace bench
