#pragma once
// The kinds of sockets and servers, their families, and the sizes every reader of the network
// keeps to: the one cap on packets, frames, messages, link messages and HTTP bodies, and the
// smaller cap on header blocks (WebSocket upgrades).
//
// Invariants: no length a peer sends is trusted before it is checked against kMaxMessageBytes;
// anything over it closes that one connection (with a log line) and no other.
//
// Threads: constants only.

#include <cstdint>

namespace net {

// The kind of a socket or server (`eSocketType`).
enum eSocketType : int32_t {
  eSocketType_tcp = 0,
  eSocketType_udp = 1,
  eSocketType_bluetooth = 2,
  eSocketType_stream3 = 3,  // a stream kind without a transport here: creating it fails
  eSocketType_dgram4 = 4,   // datagram kinds without a transport here
  eSocketType_dgram5 = 5,
  eSocketType_ws = 6,
  eSocketType_wss = 7,
};

// The stream family: kinds 0, 3, 6 and 7; the datagram family: 1, 4 and 5.
[[nodiscard]] constexpr bool IsStreamKind(int32_t p_kind) {
  return p_kind >= 0 && p_kind < 8 && ((0xC9u >> p_kind) & 1u) != 0;
}
[[nodiscard]] constexpr bool IsDatagramKind(int32_t p_kind) {
  return p_kind == 1 || p_kind == 4 || p_kind == 5;
}
[[nodiscard]] constexpr bool IsWebSocketKind(int32_t p_kind) {
  return p_kind == eSocketType_ws || p_kind == eSocketType_wss;
}

// The largest packet payload, WebSocket frame or message, local-link message and HTTP body the
// runner takes from a peer (128 MiB).
inline constexpr int64_t kMaxMessageBytes = int64_t{128} << 20;
// The largest HTTP header block the WebSocket upgrade reads, request or response.
inline constexpr int32_t kMaxHeaderBytes = 16 * 1024;

// Sizes of the receive buffers.
inline constexpr int32_t kScriptReceiveBytes = 64 * 1024;
inline constexpr int32_t kAcceptedReceiveBytes = 4096;
inline constexpr int32_t kStreamGrowBytes = 16 * 1024;
inline constexpr int32_t kDatagramGrowBytes = 32 * 1024;
// The largest datagram a UDP socket can receive.
inline constexpr int32_t kMaxDatagramBytes = 65536;

// The socket registry's size; ids are 0 to 1023.
inline constexpr int32_t kSocketSlots = 1024;
// The largest number of clients a server accepts.
inline constexpr int32_t kMaxServerClients = 1014;

inline constexpr int64_t kMicrosecondsPerMillisecond = 1000;

// Defaults of the global settings.
inline constexpr int32_t kDefaultConnectTimeoutMs = 50000;
inline constexpr int32_t kDefaultSocketTimeoutMs = 120;

}  // namespace net
