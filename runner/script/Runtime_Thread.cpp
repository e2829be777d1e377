#include "runner/script/Runtime_Thread.h"

#include <cstdint>

#include "runner/platform/Platform.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

constinit thread_local uint32_t detail::t_thread_marker = 0;

void SetMainThread() {
  detail::t_thread_marker = detail::kMainThreadMarker;
  ScriptSystem::State().main_thread_set = true;
}

// Before start-up names a main thread, every thread counts as the main one.
bool IsMainThread() {
  return !ScriptSystem::Exists() || !ScriptSystem::State().main_thread_set || OnMarkedMainThread();
}

void detail::CheckUnmarkedThread(const char* p_what) {
  if (IsMainThread()) return;
  platform::ReleaseConsole().OutputError(
      "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", p_what);
}

}  // namespace script
