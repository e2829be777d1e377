// The fuzz entries of the network's readers of peer bytes: the packet reader, the WebSocket frame
// decoder and a WebSocket server's upgrade request. Each input's first byte picks the socket's
// kind and how the rest is cut into reads, as a peer's bytes arrive in pieces.
#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/Fuzz_Entries.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/net/Socket_Class.h"
#include "runner/net/Socket_Server.h"
#include "runner/net/WebSocket_Frame.h"

namespace fuzz {

namespace {

// The owners a socket reaches: the data tables (events and buffers), the host (its clock and
// options) and the network subsystem.
class NetRuntime {
 public:
  NetRuntime() { host::ClockStart(true); }
  ~NetRuntime() { data::DiscardAsyncEvents(); }
  NetRuntime(const NetRuntime&) = delete;
  NetRuntime& operator=(const NetRuntime&) = delete;

 private:
  data::DataSystem m_data;
  host::HostSystem m_host;
  net::NetSystem m_net;
};

// Reads every byte of a piece the reader handed out, so that the sanitizers see a piece that
// reaches outside the bytes it came from.
void Touch(const uint8_t* p_bytes, size_t p_size) {
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < p_size; ++i) sum = uint8_t(sum + p_bytes[i]);
}

// The rest of the input cut into reads of 1 to 64 bytes, as the first byte's low bits say.
template <typename Read>
void InPieces(std::span<const uint8_t> p_input, Read&& p_read) {
  if (p_input.empty()) return;
  const size_t piece = (p_input[0] & 0x3F) + 1;
  for (size_t at = 1; at < p_input.size(); at += piece)
    p_read(p_input.subspan(at, std::min(piece, p_input.size() - at)));
}

}  // namespace

Outcome NetPackets(std::span<const uint8_t> p_input) {
  NetRuntime runtime;
  const uint8_t pick = p_input.empty() ? 0 : p_input[0];
  net::vvSocket socket((pick & 0x40) ? net::eSocketType_udp : net::eSocketType_tcp);
  socket.raw = (pick & 0x80) != 0 && (pick & 0x40) == 0;
  bool any = false;
  InPieces(p_input, [&](std::span<const uint8_t> p_read) {
    const uint8_t* cursor = p_read.data();
    const uint8_t* end = cursor + p_read.size();
    const uint8_t* packet = nullptr;
    uint32_t length = 0;
    while (socket.UnpackTSK(cursor, end, packet, length)) {
      Touch(packet, length);
      any = true;
    }
  });
  return any && !socket.IsRefused() ? Outcome::Accepted : Outcome::Refused;
}

Outcome WebSocketFrames(std::span<const uint8_t> p_input) {
  net::WebSocketDecoder decoder;
  bool any = false, ended = false;
  InPieces(p_input, [&](std::span<const uint8_t> p_read) {
    if (ended || !decoder.Append(p_read.data(), p_read.size())) return void(ended = true);
    for (net::WebSocketPiece piece = decoder.Next(); piece.event != net::WebSocketEvent::None;
         piece = decoder.Next()) {
      if (piece.event == net::WebSocketEvent::Error || piece.event == net::WebSocketEvent::Close)
        return void(ended = true);
      Touch(piece.data, piece.size);
      any = true;
    }
  });
  return any ? Outcome::Accepted : Outcome::Refused;
}

Outcome WebSocketUpgrade(std::span<const uint8_t> p_input) {
  NetRuntime runtime;
  net::vvServer server(true);
  net::vvSocket client(net::eSocketType_ws);
  client.server = &server;
  client.server_state = net::ServerSideState::AwaitingUpgrade;
  InPieces(p_input, [&](std::span<const uint8_t> p_read) {
    if (client.IsRefused()) return;
    if (client.server_state == net::ServerSideState::AwaitingUpgrade)
      server.UpgradeWebSocket(client, p_read.data(), uint32_t(p_read.size()));
    else
      client.ReadWebSocketFrames(&server, p_read.data(), p_read.size());
  });
  return client.server_state == net::ServerSideState::Connected && !client.IsRefused() ? Outcome::Accepted
                                                                                       : Outcome::Refused;
}

}  // namespace fuzz
