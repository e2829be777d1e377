#pragma once
// vvServer: a listening endpoint. A stream server accepts clients, greets them and checks their
// handshake answer, reads their packets and posts them as network events; a WebSocket server
// first upgrades each client's HTTP request and then speaks WebSocket frames; a datagram server
// receives datagrams from anyone on its port. Every accepted client is a vvSocket in a registry
// slot of its own, so scripts send to it by its id like to any socket. A debugger-link server's
// clients get no slot; their debugger packets go to the debugger link's handler, and any other
// data closes the client.
//
// Invariants: the server owns its listening socket and its watch set; its clients are owned by
// their registry slots (debugger-link clients by the server), and every client in the set is
// alive. A client still in its handshake or upgrade is closed once the connect time-out has
// passed since it was accepted; an upgrade request is read whole (up to kMaxHeaderBytes) before
// it is answered.
//
// Threads: main thread, under "SocketMutex".

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Set.h"

namespace net {

// What a debugger-link server hands on; the debugger link implements it.
class DebuggerLinkHandler {
 public:
  virtual ~DebuggerLinkHandler() = default;
  // A client answered the handshake.
  virtual void Connected(vvSocket& p_client) = 0;
  // A debugger packet (header included) arrived from a client.
  virtual void Packet(vvSocket& p_client, const uint8_t* p_packet, uint32_t p_size) = 0;
  // A client went away; its socket is destroyed after the call.
  virtual void Disconnected(vvSocket& p_client) = 0;
};

class vvServer {
 public:
  explicit vvServer(bool p_raw);
  ~vvServer();
  vvServer(const vvServer&) = delete;
  vvServer& operator=(const vvServer&) = delete;

  // Opens the listening socket: 0, or negative. p_debugger gives a debugger-link server, which
  // listens on the loopback only.
  [[nodiscard]] int32_t Start(int32_t p_kind, int32_t p_port, int32_t p_maximum_clients,
                              DebuggerLinkHandler* p_debugger = nullptr);
  void SetId(int32_t p_id);
  // Accepts and reads (stream kinds) or reads datagrams; nothing without a listening socket.
  void Poll();
  // One received chunk of p_client (or of the listening socket of a datagram server).
  void ProcessData(vvSocket& p_client, const uint8_t* p_data, uint32_t p_size, int32_t p_message_type);
  // Reads an accepted WebSocket client's whole upgrade request and answers it.
  void UpgradeWebSocket(vvSocket& p_client, const uint8_t* p_data, uint32_t p_size);
  // Closes a debugger-link client now (told to the handler), as a client that left.
  void Disconnect(vvSocket* p_client);
  // Whether p_client was in the set; the client count goes down when it was.
  bool RemoveClient(vvSocket* p_client);
  void Shutdown();

  [[nodiscard]] vvSocket* ListeningSocket() const { return m_listener.get(); }
  [[nodiscard]] int32_t Id() const { return m_id; }
  [[nodiscard]] int32_t Kind() const { return m_kind; }
  [[nodiscard]] bool IsRaw() const { return m_raw; }
  [[nodiscard]] int32_t ClientCount() const { return m_clients; }
  [[nodiscard]] int32_t Port() const { return m_port; }

 private:
  void AcceptAndRead();
  void AcceptClient();
  void ReadClient(vvSocket* p_client);
  void ReadDatagrams();
  void Refuse(std::unique_ptr<vvSocket> p_client);
  // Closes a client that left, failed its handshake or passed its deadline: a registry client is
  // released (with a disconnect event when p_event), a debugger client told to its handler.
  void DropClient(vvSocket* p_client, bool p_event);
  void ExpireHandshakes();

  std::unique_ptr<vvSocket> m_listener;
  SocketSet m_set;
  std::vector<std::unique_ptr<vvSocket>> m_debugger_clients;  // clients without a registry slot
  DebuggerLinkHandler* m_debugger = nullptr;
  int32_t m_id = -1;
  bool m_raw = false;
  int32_t m_kind = eSocketType_tcp;
  int32_t m_port = 0;
  int32_t m_maximum = kMaxServerClients;
  int32_t m_clients = 0;
};

}  // namespace net
