// The host's registration, one record for the process (Host_Services.h), and each part's view of it.
#include "runner/host/Host_Services.h"

#include "runner/host/Frame_Timing.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Platform_Queries.h"
#include "runner/host/Window_Main.h"

namespace host {

// Filled once at start-up and kept for the host owner's life: every cycle of the restart loop
// runs on it.
HostServices& GetHostServices() {
  return HostSystem::State().services;
}

GameLoadServices& GetGameLoadServices() {
  return GetHostServices().load;
}
TimingWaitServices& GetTimingWaitServices() {
  return GetHostServices().timing;
}
WindowServices& GetWindowServices() {
  return GetHostServices().window;
}
PlatformServices& GetPlatformServices() {
  return GetHostServices().platform;
}

}  // namespace host
