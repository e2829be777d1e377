// The slot of the runner's services, in the host owner (Host_Services.h).
#include "runner/host/Host_Services.h"

#include "runner/host/Host_Parts.h"

namespace host {

RunnerServicesSlot& RunnerServicesService() {
  return HostSystem::State().services;
}

}  // namespace host
