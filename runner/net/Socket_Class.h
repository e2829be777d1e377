#pragma once
// vvSocket: one socket of the runner, the POSIX stand-in for a Winsock socket. Every socket is
// IPv6 with IPv4 mapping on, so that one socket serves IPv4 and IPv6 peers. It carries what the
// layers above keep per connection: the receive, send and partial-packet buffers of the framed
// protocol, the handshake's progress, the WebSocket client or the WebSocket frame decoder of a
// client accepted by a WebSocket server, and the multicast groups it joined.
//
// Invariants: a socket has one holder (a registry slot, a server, or the local link), which
// destroys it; the system handle is -1 until created and after Close. No peer's length is used
// before it is checked against kMaxMessageBytes: a packet, frame or message over it marks the
// socket refused (IsRefused), and its holder closes that one connection.
//
// Threads: main thread only (under "SocketMutex" where the registry takes it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runner/net/Socket_Address.h"
#include "runner/net/Socket_Types.h"
#include "runner/net/WebSocket_Frame.h"

namespace net {

class vvServer;
class WebSocketClient;

// The server-side state of a socket accepted by a server.
enum class ServerSideState : int32_t {
  New = 0,
  AwaitingAnswer = 1,  // greeted, waiting for the 16-byte handshake answer
  Connected = 2,
  Closed = 3,
  AwaitingUpgrade = 4,  // a WebSocket server's client, waiting for its HTTP upgrade request
};

// The client handshake's step.
enum class HandshakeStep : int32_t { NotStarted = 0, AwaitGreeting = 1, AwaitReply = 3 };

class vvSocket {
 public:
  // A socket of p_kind without a system socket.
  explicit vvSocket(int32_t p_kind);
  // A socket over an accepted handle; p_small_receive gives it the 4096-byte receive buffer.
  vvSocket(int p_handle, int32_t p_kind, bool p_small_receive);
  ~vvSocket();
  vvSocket(const vvSocket&) = delete;
  vvSocket& operator=(const vvSocket&) = delete;

  // --- The system socket (Socket_System.cpp) ---------------------------------------------------
  void SetReceiveBuffer(int32_t p_size);
  // Creates the system socket if there is none: 0, or negative (-1 for kinds without a transport).
  [[nodiscard]] int32_t CreateSocket();
  // The TCP connect of a stream socket that is not a WebSocket: 0 or an error.
  [[nodiscard]] int32_t Connect(const char* p_host, int32_t p_port);
  // A pending non-blocking connect: 1 connected, 0 pending, -1 failed.
  [[nodiscard]] int32_t PollConnect();
  int32_t Bind(const SocketAddress& p_address);
  int32_t Listen(int p_backlog);
  // The accepted handle, -1 on failure.
  [[nodiscard]] int Accept();
  void Close();
  [[nodiscard]] int32_t BytesAvailable() const;
  [[nodiscard]] int64_t Receive(void* r_buffer, size_t p_size);
  // A datagram; its sender's text and port in out_sender and out_port.
  [[nodiscard]] int64_t ReceiveFrom(void* r_buffer, size_t p_size, std::string* out_sender,
                                    int32_t* out_port);
  [[nodiscard]] int64_t SendBytes(const void* p_data, size_t p_size);
  // 0 all sent, -1 unknown host, -2 the send failed, -3 fewer bytes sent.
  [[nodiscard]] int32_t SendTo(const char* p_host, int32_t p_port, const void* p_data, size_t p_size);
  [[nodiscard]] int32_t SendBroadcast(int32_t p_port, const void* p_data, size_t p_size,
                                      const std::set<uint32_t>& p_interfaces);
  int32_t SetTimeouts(int32_t p_receive_ms, int32_t p_send_ms);
  int32_t SetAbortiveClose();
  void SetMulticast(bool p_on, const std::set<uint32_t>& p_interfaces);
  void UpdateMulticastGroups(const std::set<uint32_t>& p_wanted);
  void UpdatePeerName();
  // Waits up to p_ms for the socket to become readable (synchronous waits only).
  void WaitReadable(int32_t p_ms) const;

  // --- Packets (Socket_Packets.cpp) --------------------------------------------------------------
  // Takes the next packet out of [r_cursor, r_end), advancing both; false when none is complete.
  bool UnpackTSK(const uint8_t*& r_cursor, const uint8_t*& r_end, const uint8_t*& out_packet,
                 uint32_t& out_length);
  // Framed sends: the bytes sent (N + 12) or a negative error.
  [[nodiscard]] int64_t SendPacket(const void* p_data, uint32_t p_size);
  [[nodiscard]] int64_t SendDatagram(const char* p_host, int32_t p_port, const void* p_data, uint32_t p_size,
                                     bool p_framed);
  // One WebSocket message: p_size (without the header) or -1.
  [[nodiscard]] int64_t SendWebSocket(const void* p_data, uint32_t p_size, bool p_framed, bool p_text);
  // Reads and dispatches what arrived on a stream socket (to p_server when it owns the socket);
  // false when nothing was read.
  bool ReadStream(vvServer* p_server);
  // The frames of an accepted WebSocket client: each message's packets go to p_server, pings are
  // answered and a close frame is answered and ends the connection (peer_closed).
  void ReadWebSocketFrames(vvServer* p_server, const uint8_t* p_bytes, size_t p_count);
  void ReadDatagrams();
  // Posts one received packet as a data event; p_message_type -1 for none.
  void PostDataEvent(uint32_t p_size, const uint8_t* p_data, int32_t p_message_type);

  // --- Connecting (Socket_Connect.cpp) -----------------------------------------------------------
  // The connect of every stream socket: a TCP connect, or a WebSocket client for the WebSocket
  // kinds (p_host is then a URL), synchronous or left pending by the asynchronous setting, with
  // the handshake when p_handshake. 0, or a negative result.
  [[nodiscard]] int32_t ConnectWrap(const char* p_host, int32_t p_port, bool p_handshake);
  // One step of the client handshake at p_now_us (the clock its start was taken on): 2 done, 1 in
  // progress, 0 failed.
  [[nodiscard]] int32_t ProcessTSKHandshake(int64_t p_now_us);
  // 2 read, 1 not yet, 0 failed.
  [[nodiscard]] int32_t ReadExact(void* r_buffer, uint32_t p_size);
  void UpdateConnecting();
  void StartWebSocketClient();
  void DestroyWebSocketClient();
  [[nodiscard]] bool IsConnectPending() const {
    return connect_pending || websocket_connect_pending || handshake_pending;
  }

  // A peer sent a length over the cap, a malformed WebSocket stream or a wrong handshake: the
  // holder closes it. The reason is logged unless null.
  [[nodiscard]] bool IsRefused() const { return m_refused; }
  void Refuse(const char* p_reason);

  // --- Fields ------------------------------------------------------------------------------------
  int handle = -1;
  int32_t kind = eSocketType_tcp;
  SocketAddress peer;  // the address accept filled in
  ServerSideState server_state = ServerSideState::New;
  bool debugger_link = false;
  bool connect_pending = false;
  bool websocket_connect_pending = false;
  bool handshake_requested = false;
  bool handshake_pending = false;
  bool reliable = false;  // reliable datagrams on
  bool raw = false;       // no packet header, no handshake
  bool multicast = false;
  bool broadcast_set = false;
  bool peer_closed = false;  // a WebSocket peer sent its close frame
  HandshakeStep handshake_step = HandshakeStep::NotStarted;
  int64_t handshake_start_us = 0;
  int64_t connect_start_us = 0;
  int64_t accepted_us = 0;  // when a server accepted it: the deadline of its handshake or upgrade
  std::vector<uint8_t> receive_buffer;
  std::vector<uint8_t> send_buffer;
  std::vector<uint8_t> partial;  // bytes of an incomplete packet
  size_t partial_length = 0;
  std::vector<uint8_t> upgrade_request;  // an accepted WebSocket client's request so far
  WebSocketDecoder frames;               // an accepted WebSocket client's frames
  int32_t id = -1;
  std::string address_text;
  int32_t port = 0;
  int32_t other_port = 0;
  int32_t receive_timeout_ms = kDefaultSocketTimeoutMs;
  int32_t send_timeout_ms = kDefaultSocketTimeoutMs;
  std::string subprotocol;
  std::unique_ptr<WebSocketUrl> url;
  std::unique_ptr<WebSocketClient> websocket;
  vvServer* server = nullptr;  // the server that accepted it, not owned
  std::set<uint32_t> joined_groups;

 private:
  // Puts the handle into non-blocking mode: false on failure.
  bool SetNonBlocking(bool p_on);
  void ReadWebSocketMessages();
  void DispatchPacket(vvServer* p_server, const uint8_t* p_packet, uint32_t p_size, int32_t p_message_type);

  bool m_refused = false;
};

}  // namespace net
