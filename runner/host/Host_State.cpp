#include "runner/host/Host_State.h"

#include "runner/host/Host_Parts.h"
#include "runner/script/Script_Host.h"

namespace host {

HostSystem::HostSystem() = default;

// The job manager goes first (its workers may still read other parts), then the script runtime's
// view of the bound extension functions, which the owner holds, then the rest with the owner in
// the reverse order of the members.
HostSystem::~HostSystem() {
  m_state->jobs.reset();
  if (script::ScriptSystem::Exists() &&
      &script::ExtensionFunctionsService().Get() == &m_state->bindings.service)
    script::ExtensionFunctionsService().Remove();
}

HostState& GetHostState() {
  return HostSystem::State().run;
}

void SetGameRunning(bool p_running) {
  GetHostState().running = p_running;
  if (script::ScriptSystem::Exists()) script::GetRunState().game_running = p_running;
}

platform::Mutex& BufferMutex() {
  static platform::LazyMutex lock("g_pBufferMutex");
  return lock.Get();
}

void PostQuit() {
  GetHostState().quit_posted = true;
}

}  // namespace host
