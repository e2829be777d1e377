#include "runner/host/Host_State.h"

#include "runner/host/Host_Parts.h"

namespace host {

HostSystem::HostSystem() : m_state(std::make_unique<HostParts>()) {
  RUNNER_ASSERT(!s_state, "the host's owner exists already");
  s_state = m_state.get();
}

// The job manager goes first (its workers may still read other parts), then the rest with the
// owner in the reverse order of the members.
HostSystem::~HostSystem() {
  m_state->jobs.reset();
  s_state = nullptr;
}

void HostSystem::NoOwner() {
  platform::AssertFailed("HostSystem::Exists()", "the host is used before its owner is made or after it is freed",
                         __FILE__, __LINE__);
}

HostState& GetHostState() {
  return HostSystem::State().run;
}

platform::Mutex& BufferMutex() {
  static platform::LazyMutex lock("g_pBufferMutex");
  return lock.Get();
}

void PostQuit() {
  GetHostState().quit_posted = true;
}

}  // namespace host
