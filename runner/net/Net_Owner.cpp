// The network subsystem's owner.
#include "runner/net/Net.h"
#include "runner/net/Net_State.h"
#include "runner/net/Socket_Registry.h"

namespace net {

// Ties the HTTP library to the owner's lifetime: it starts first and ends last, after the link,
// the holders, the requests and the sockets are gone.
NetSystem::NetSystem() {
  StartHttpLibrary();
}

NetSystem::~NetSystem() {
  State().link.manager.reset();
  ReleaseWallpaperHolders();
  StopHttpRequests();
  FreeAllSocketSlots();
  EndHttpLibrary();
}

InstanceEventsSlot& InstanceEventsService() {
  return NetSystem::State().instance_events;
}

void FreeAllSockets() {
  FreeAllSocketSlots();
}

}  // namespace net
