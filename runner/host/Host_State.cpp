#include "runner/host/Host_State.h"

namespace host {

HostState& GetHostState() {
  static HostState* state = new HostState();
  return *state;
}

platform::Mutex& BufferMutex() {
  static platform::LazyMutex lock("g_pBufferMutex");
  return lock.Get();
}

void PostQuit() {
  GetHostState().quit_posted = true;
}

}  // namespace host
