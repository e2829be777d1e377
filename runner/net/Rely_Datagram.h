#pragma once
// Reliable datagrams ("RELY"): framed sends on a UDP socket with the option on carry a checksum and
// a sequence number, are acknowledged by the receiver and resent until acknowledged; received
// ones are checked, duplicates dropped, and the sender told what arrived. Order is not restored.
//
// Packet (little-endian 32-bit words): checksum (CRC-32 of every byte after it), type (0
// unreliable, 1 data, 2 acknowledgement; the low byte is read), sequence number (types 1 and 2),
// then the payload (type 1) or the acknowledged sequence numbers (type 2).
//
// Invariants: one sequence counter serves every socket and peer, from 1; a resend entry lives
// until an acknowledgement names it, its resend fails or its socket goes; a peer remembers the
// last 255 numbers it sent, until its socket goes (a later socket in the same registry slot sends
// no stale packet and inherits no received numbers). Acknowledgements are reliable packets too: a
// lost one is resent, so that a packet whose acknowledgement was lost stops being resent once the
// resent acknowledgement arrives.
//
// Threads: main thread, under "SocketMutex".

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace net {

inline constexpr size_t kRelyRingSize = 255;
inline constexpr size_t kRelyHeaderSize = 12;
inline constexpr int64_t kRelyAckIntervalUs = 1000000;
inline constexpr int64_t kRelyResendIntervalUs = 3000000;

enum class RelyType : uint8_t { Unreliable = 0, Data = 1, Ack = 2 };

struct RelyResend {
  uint32_t sequence = 0;
  std::vector<uint8_t> packet;
  std::string host;
  int32_t port = 0;
  int32_t socket = -1;
  int64_t sent_us = 0;
};

struct RelyPeer {
  std::string address;
  int32_t port = 0;
  int32_t socket = -1;
  std::array<uint32_t, kRelyRingSize> received{};
  uint8_t acknowledged = 0;  // the ring position acknowledged up to
  uint8_t written = 0;       // the ring position the next number goes to
  int64_t last_ack_us = 0;
};

struct RelyState {
  uint32_t next_sequence = 1;
  std::list<RelyResend> resends;  // in order of last sending
  // The queued entry of each sequence number (an acknowledgement finds its entry at once).
  std::unordered_map<uint32_t, std::list<RelyResend>::iterator> queued;
  std::vector<RelyPeer> peers;  // in creation order
};

// A reliable send of the payload to p_host:p_port on socket p_socket: the payload size, -4 when
// the send took no more than the header, or the socket layer's negative result.
[[nodiscard]] int64_t RelySend(int32_t p_socket, const char* p_host, int32_t p_port, const uint8_t* p_payload,
                               uint32_t p_size);
// Where the payload of a received reliable datagram starts, or none when it is used up here
// (a bad checksum, a duplicate, an acknowledgement, an unknown type).
[[nodiscard]] std::optional<size_t> RelyUnpack(int32_t p_socket, const uint8_t* p_datagram, size_t p_size,
                                               const std::string& p_sender, int32_t p_port);
// The frame's timers: acknowledgements due, then at most one resend.
void RelyTimers();
// Drops the resend entries and peer records of socket p_socket (the socket is going).
void RelyForgetSocket(int32_t p_socket);
// The checksum of a reliable packet: CRC-32 of the bytes after the first word.
[[nodiscard]] uint32_t RelyChecksum(const uint8_t* p_packet, size_t p_size);

}  // namespace net
