// vvServer: starting, accepting, greeting, refusing, reading clients and datagrams, the server
// side of the handshake, and the deadlines of clients that have not finished it.
#include "runner/net/Socket_Server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Registry.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr int kListenBacklog = 5;
constexpr int32_t kDatagramServerReceiveBytes = 128 * 1024;

// The port a socket is bound to.
int32_t BoundPort(int p_handle) {
  sockaddr_storage address{};
  socklen_t size = sizeof(address);
  if (getsockname(p_handle, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return AddressPort(&address);
}

}  // namespace

vvServer::vvServer(bool p_raw) : m_raw(p_raw) {
  StartSocketLayer();
}

vvServer::~vvServer() {
  Shutdown();
}

int32_t vvServer::Start(int32_t p_kind, int32_t p_port, int32_t p_maximum_clients,
                        DebuggerLinkHandler* p_debugger) {
  m_maximum = p_maximum_clients;
  m_kind = p_kind;
  if (p_kind == eSocketType_bluetooth || p_kind >= 8 || p_kind < 0) return -1;
  Shutdown();
  m_debugger = p_debugger;
  m_listener = std::make_unique<vvSocket>(p_kind);
  m_listener->debugger_link = p_debugger != nullptr;
  if (m_listener->CreateSocket() != 0) {
    NetLog().OutputError("Error: Can't open main server socket\n");
    m_listener.reset();
    return -1;
  }
  // The debugger link takes connections from this machine only.
  const SocketAddress address =
      p_debugger ? NumericAddress("127.0.0.1", uint16_t(p_port)).value() : AnyAddress(uint16_t(p_port));
  if (const int32_t bound = m_listener->Bind(address); bound != 0) {
    NetLog().OutputError("cannot bind port ");
    m_listener.reset();
    return bound;
  }
  if (IsStreamKind(p_kind)) {
    if (const int32_t listening = m_listener->Listen(kListenBacklog); listening != 0) {
      NetLog().OutputError("cannot listen on selected port");
      m_listener.reset();
      return listening;
    }
  } else {
    m_listener->SetReceiveBuffer(kDatagramServerReceiveBytes);
  }
  m_port = BoundPort(m_listener->handle);
  m_listener->port = m_port;
  m_set = SocketSet();
  (void)m_set.Add(m_listener.get());
  return 0;
}

void vvServer::SetId(int32_t p_id) {
  m_id = p_id;
  if (m_listener) m_listener->id = p_id;
}

void vvServer::Poll() {
  if (!m_listener) return;
  if (IsStreamKind(m_kind)) {
    AcceptAndRead();
    ExpireHandshakes();
  } else {
    ReadDatagrams();
  }
}

void vvServer::AcceptAndRead() {
  platform::MutexLock lock(SocketMutex());
  const int ready = m_set.Select(0);
  if (ready < 0) LogSocketError(errno);
  if (ready <= 0) return;
  std::vector<vvSocket*> readable;
  for (size_t i = 0; i < m_set.Count(); ++i)
    if (m_set.IsReady(i)) readable.push_back(m_set.Get(i));
  for (vvSocket* socket : readable) {
    if (socket == m_listener.get())
      AcceptClient();
    else if (m_set.Contains(socket))
      ReadClient(socket);
  }
}

void vvServer::ReadClient(vvSocket* p_client) {
  const bool read = p_client->ReadStream(this);
  if (!read || p_client->peer_closed) {
    NetLog().Output("Client(%d) Disconnected: %s\n", p_client->id, p_client->address_text.c_str());
    const ServerSideState state = p_client->server_state;
    DropClient(p_client, state == ServerSideState::Connected || state == ServerSideState::AwaitingUpgrade);
  } else if (p_client->IsRefused()) {
    DropClient(p_client, p_client->server_state == ServerSideState::Connected);
  }
}

void vvServer::AcceptClient() {
  const int handle = m_listener->Accept();
  if (handle < 0) return;  // nothing was accepted: no slot or count is taken for it
  auto client = std::make_unique<vvSocket>(handle, m_kind, true);
  client->server = this;
  client->raw = m_raw;
  client->accepted_us = host::GetTimeMicroseconds();
  if (m_clients >= m_maximum) return Refuse(std::move(client));
  int32_t slot = -1;
  if (m_debugger) {
    client->debugger_link = true;
  } else {
    slot = AllocSocketSlot();
    if (slot < 0) return Refuse(std::move(client));
  }
  ++m_clients;
  vvSocket* accepted = client.get();
  (void)m_set.Add(accepted);
  accepted->UpdatePeerName();
  NetLog().Output("Client(%d) Connected: %s\n", slot, accepted->address_text.c_str());
  accepted->port = m_port;
  accepted->id = slot;
  if (m_debugger) {
    m_debugger_clients.push_back(std::move(client));
  } else {
    SocketSlot* held = SlotOf(slot);
    held->socket = std::move(client);
    held->owner = this;
  }
  if (!m_raw && m_kind != eSocketType_ws) {
    accepted->server_state = ServerSideState::AwaitingAnswer;
    if (accepted->SendBytes(kHandshakeGreeting, kHandshakeGreetingSize) < int64_t(kHandshakeGreetingSize)) {
      (void)RemoveClient(accepted);  // no longer served; its slot waits for the script
      NetLog().OutputError("send error");
    }
    return;
  }
  if (m_kind == eSocketType_ws) {
    accepted->server_state = ServerSideState::AwaitingUpgrade;
    return;
  }
  accepted->server_state = ServerSideState::Connected;
  PostServerConnectionEvent(m_id, slot, accepted->port, accepted->other_port, accepted->address_text.c_str(),
                            true);
}

void vvServer::Refuse(std::unique_ptr<vvSocket> p_client) {
  p_client->UpdatePeerName();
  NetLog().OutputError("Client Refused: %s\n", p_client->address_text.c_str());
  if (p_client->SendBytes(kHandshakeRefusal, kHandshakeRefusalSize) < int64_t(kHandshakeRefusalSize))
    NetLog().OutputError("send error");
  p_client->Close();
}

void vvServer::DropClient(vvSocket* p_client, bool p_event) {
  if (p_client->debugger_link) {
    if (m_debugger) m_debugger->Disconnected(*p_client);
    (void)RemoveClient(p_client);
    p_client->Close();
    p_client->server_state = ServerSideState::Closed;
    std::erase_if(m_debugger_clients,
                  [&](const std::unique_ptr<vvSocket>& p_held) { return p_held.get() == p_client; });
    return;
  }
  const int32_t port = p_client->port;
  const int32_t other_port = p_client->other_port;
  const std::string address = p_client->address_text;
  const int32_t slot = FreeSocket(p_client);
  if (p_event) PostServerConnectionEvent(m_id, slot, port, other_port, address.c_str(), false);
}

void vvServer::ExpireHandshakes() {
  const int64_t now = host::GetTimeMicroseconds();
  const int64_t limit = NetSystem::State().connect_timeout_ms;
  std::vector<vvSocket*> expired;
  for (size_t i = 0; i < m_set.Count(); ++i) {
    vvSocket* client = m_set.Get(i);
    const bool waiting = client->server_state == ServerSideState::AwaitingAnswer ||
                         client->server_state == ServerSideState::AwaitingUpgrade;
    if (client != m_listener.get() && waiting &&
        (now - client->accepted_us) / kMicrosecondsPerMillisecond > limit)
      expired.push_back(client);
  }
  for (vvSocket* client : expired) {
    NetLog().Output("Client(%d) did not finish its handshake in time: %s\n", client->id,
                    client->address_text.c_str());
    DropClient(client, false);
  }
}

void vvServer::ReadDatagrams() {
  vvSocket& listener = *m_listener;
  for (;;) {
    pollfd polled{listener.handle, POLLIN, 0};
    if (poll(&polled, 1, 0) <= 0 || !(polled.revents & POLLIN)) return;
    const int32_t available = std::max(listener.BytesAvailable(), kMaxDatagramBytes);
    if (listener.receive_buffer.size() < size_t(available))
      listener.receive_buffer.resize(size_t(available) + kDatagramGrowBytes);
    std::string sender;
    int32_t sender_port = 0;
    const int64_t got = listener.ReceiveFrom(listener.receive_buffer.data(), listener.receive_buffer.size(),
                                             &sender, &sender_port);
    if (got <= 0) return;
    listener.address_text = sender;
    listener.port = sender_port;
    listener.other_port = sender_port;
    ProcessData(listener, listener.receive_buffer.data(), uint32_t(got), -1);
  }
}

void vvServer::ProcessData(vvSocket& p_client, const uint8_t* p_data, uint32_t p_size,
                           int32_t p_message_type) {
  const bool datagram_server = IsDatagramKind(m_kind);
  if (!datagram_server && p_client.server_state == ServerSideState::AwaitingUpgrade)
    return UpgradeWebSocket(p_client, p_data, p_size);
  if (!datagram_server && p_client.server_state == ServerSideState::AwaitingAnswer) {
    if (p_size >= 12 && ReadWordLE(p_data) == kHandshakeAnswerWord1 &&
        ReadWordLE(p_data + 4) == kHandshakeAnswerWord2 && ReadWordLE(p_data + 8) == kHandshakeAnswerSize) {
      uint8_t reply[kHandshakeReplySize];
      WriteHandshakeReply(reply);
      if (m_kind == eSocketType_ws)
        (void)p_client.SendWebSocket(reply, sizeof(reply), false, false);
      else
        (void)p_client.SendBytes(reply, sizeof(reply));
      p_client.server_state = ServerSideState::Connected;
      if (p_client.debugger_link) {
        if (m_debugger) m_debugger->Connected(p_client);
      } else {
        PostServerConnectionEvent(m_id, p_client.id, p_client.port, p_client.other_port,
                                  p_client.address_text.c_str(), true);
      }
    } else {
      NetLog().OutputError("ERROR: login failed\n");
      p_client.Refuse(nullptr);
    }
    return;
  }
  if (!datagram_server && p_client.server_state != ServerSideState::Connected) return;
  // The debugger's connections carry its packets only; anything else is never a game's event.
  if (p_client.debugger_link) {
    if (p_size >= 8 && ReadWordLE(p_data) == kDebugPacketMagic &&
        ReadWordLE(p_data + 4) == kDebugPacketHeaderWord) {
      if (m_debugger) m_debugger->Packet(p_client, p_data, p_size);
    } else {
      p_client.Refuse("not a debugger packet");
    }
    return;
  }
  if (datagram_server && p_size >= kPacketHeaderSize && ReadWordLE(p_data) == kPacketMagic &&
      ReadWordLE(p_data + 4) == kPacketHeaderSize &&
      uint64_t(ReadWordLE(p_data + 8)) + kPacketHeaderSize <= p_size) {
    p_data += kPacketHeaderSize;
    p_size -= kPacketHeaderSize;
  }
  p_client.PostDataEvent(p_size, p_data, p_message_type);
}

void vvServer::Disconnect(vvSocket* p_client) {
  if (p_client->debugger_link && m_set.Contains(p_client)) DropClient(p_client, false);
}

bool vvServer::RemoveClient(vvSocket* p_client) {
  if (!m_set.Remove(p_client)) return false;
  --m_clients;
  return true;
}

void vvServer::Shutdown() {
  m_set = SocketSet();
  m_debugger_clients.clear();
  m_listener.reset();
}

}  // namespace net
