#pragma once
// The network subsystem's parts, held by its owner (NetSystem, Net.h): the socket registry and
// its settings, the interface watch, the reliable datagrams' queues and peers, the HTTP requests'
// threads, and the local link with the wallpaper configuration.
//
// Invariants: a registry slot in use holds a socket, a server, or a socket with the server that
// accepted it; the slot index is the id scripts hold. The registry's parts are touched under
// "SocketMutex" only.
//
// Threads: main thread, except the HTTP parts (Http_Request.h says which lock guards them).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "runner/net/Http_Request.h"
#include "runner/net/Local_Link.h"
#include "runner/net/Net.h"
#include "runner/net/Rely_Datagram.h"
#include "runner/net/Socket_Address.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Server.h"
#include "runner/platform/Platform.h"

namespace net {

struct SocketSlot {
  bool in_use = false;
  std::unique_ptr<vvSocket> socket;
  std::unique_ptr<vvServer> server;
  vvServer* owner = nullptr;  // the server that accepted the socket, not owned
};

struct NetState {
  platform::Mutex socket_mutex{"SocketMutex"};
  std::array<SocketSlot, kSocketSlots> slots;
  int32_t connect_timeout_ms = kDefaultConnectTimeoutMs;
  bool async_connect = false;  // g_network_async_connect
  bool started = false;        // the socket layer's start-up ran (the interface watch exists)
  int32_t last_resolve_result = 0;
  std::optional<InterfaceWatch> interfaces;
  RelyState rely;
  HttpRequests http;
  LinkState link;
  InstanceEventsSlot instance_events;  // the world's, installed at start-up
};

// The subsystem's parts (the owner must exist).
inline NetState& Net() {
  return NetSystem::State();
}

// In live-wallpaper mode (-wallpaper) the network and HTTP built-ins are refused: true after the
// script error naming p_builtin.
bool RefusedInLiveWallpaper(const char* p_builtin);

// The console every line of the subsystem goes to.
inline platform::TConsole& NetLog() {
  return platform::DebugConsole();
}

}  // namespace net
