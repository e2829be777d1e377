#pragma once
// The runtime around one load of a game data file, as the loader's tests and the fuzz targets
// use it: started with no global struct (the loader makes it) and the collector on the calling
// thread; ended in the shut-down order, which releases the game data and collects everything.
// Neither needs a test framework. Both hold the data subsystem's owner around the runtime, and a
// host owner (the loader's tables start from their defaults with it).

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace testing_support {

// The script runtime's switches the loader sets, as a fresh start leaves them.
inline void ResetLoader() {
  script::ClearBuiltinFunctions();
  script::GetArrayRuntime().copy_on_write = false;
  script::GetRunState().method_call_other_is_self = true;
  script::GetConversionSettings().strict_number_text = true;
  script::VariableNamesUseLoadTimeLayout(false);
}

inline void StartLoaderRuntime() {
  script::TrackedAllocInit();
  script::SetMainThread();
  bool stress = script::GetGCSettings().stress;  // set for a whole test run by RUNNER_GC_STRESS
  script::GetGCSettings() = script::GCSettings{};
  script::GetGCSettings().stress = stress;
  script::GetGCSettings().multithreaded = false;
  script::InitScriptObjectRuntime();
  ResetLoader();
}

inline void EndLoaderRuntime() {
  // The shut-down order: the scripts (whose names point into the game data) before the data.
  script::Script_Free();
  script::CodeTableFree();
  host::ReleaseGameData();
  script::GCThreadStop();
  script::ForgetScriptStaticStructs();
  script::ForgetMethodPrototype();
  script::ForgetObjectPrototype();
  script::GCReleaseRoots();
  script::GCCollectAll();
  script::GCClearGenerations();
  ResetLoader();
  script::ResetScriptObjectRuntime();
}

}  // namespace testing_support
