#include "runner/script/Runtime_Thread.h"

#include <cstdint>

#include "runner/platform/Platform.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {
constexpr uint32_t kMainThreadMarker = 0x1337C0DE;
thread_local uint32_t t_thread_marker = 0;
}  // namespace

void SetMainThread() {
  t_thread_marker = kMainThreadMarker;
  ScriptSystem::State().main_thread_set = true;
}

// Before start-up names a main thread, every thread counts as the main one.
bool IsMainThread() {
  return !ScriptSystem::Exists() || !ScriptSystem::State().main_thread_set ||
         t_thread_marker == kMainThreadMarker;
}

void CheckMainThread(const char* p_what) {
  if (IsMainThread()) return;
  platform::ReleaseConsole().OutputError(
      "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", p_what);
}

}  // namespace script
