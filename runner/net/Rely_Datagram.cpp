// Reliable datagrams: sending with a sequence number, checking what arrives, acknowledging it,
// and resending what was not acknowledged.
#include "runner/net/Rely_Datagram.h"

#include <algorithm>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Registry.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

RelyState& Rely() {
  return NetSystem::State().rely;
}

// A packet of p_type with p_sequence and the body, its checksum written.
std::vector<uint8_t> BuildPacket(RelyType p_type, uint32_t p_sequence, const uint8_t* p_body, size_t p_size) {
  // The vector starts zeroed, and the checksum in word 0 is filled in last because it covers the
  // type, the number and the body written before it.
  std::vector<uint8_t> packet(kRelyHeaderSize + p_size);
  WriteWordLE(packet.data() + 4, uint32_t(p_type));
  WriteWordLE(packet.data() + 8, p_sequence);
  // The size test lets a caller pass a null body with size 0.
  if (p_size) std::copy(p_body, p_body + p_size, packet.data() + kRelyHeaderSize);
  WriteWordLE(packet.data(), RelyChecksum(packet.data(), packet.size()));
  return packet;
}

// The unframed send of network_send_udp_raw.
int64_t SendRaw(int32_t p_socket, const std::string& p_host, int32_t p_port,
                const std::vector<uint8_t>& p_packet) {
  return SendUDP(p_socket, p_host.c_str(), p_port, p_packet.data(), uint32_t(p_packet.size()), false);
}

// Sends a packet and queues it for resending until it is acknowledged.
int64_t SendQueued(int32_t p_socket, const std::string& p_host, int32_t p_port, uint32_t p_sequence,
                   std::vector<uint8_t> p_packet) {
  const int64_t result = SendRaw(p_socket, p_host, p_port, p_packet);
  RelyState& rely = Rely();
  // The entry is queued whatever the send returned, so a failed first send still gets a later try
  // from RelyTimers. Adding at the back keeps the oldest sending at the front.
  rely.resends.push_back(
      {p_sequence, std::move(p_packet), p_host, p_port, p_socket, host::GetTimeMicroseconds()});
  // List iterators stay valid while other entries come and go, so the index can hold them.
  rely.queued[p_sequence] = std::prev(rely.resends.end());
  return result;
}

// The pointer returned points into the peers vector, so it holds only until a peer is added or
// removed.
RelyPeer* FindPeer(int32_t p_socket, const std::string& p_sender, int32_t p_port) {
  for (RelyPeer& peer : Rely().peers)
    if (peer.socket == p_socket && peer.port == p_port && peer.address == p_sender) return &peer;
  return nullptr;
}

// Remembers p_sequence from the sender: false for a duplicate, which is not stored again (and so
// not acknowledged again: its first acknowledgement is itself resent until it arrives).
bool RecordReceived(int32_t p_socket, const std::string& p_sender, int32_t p_port, uint32_t p_sequence) {
  RelyPeer* peer = FindPeer(p_socket, p_sender, p_port);
  if (!peer) {
    RelyPeer added;
    added.address = p_sender;
    added.port = p_port;
    added.socket = p_socket;
    // A new peer counts as just acknowledged, so its first numbers wait a full interval and can
    // share one packet.
    added.last_ack_us = host::GetTimeMicroseconds();
    Rely().peers.push_back(std::move(added));
    peer = &Rely().peers.back();
  } else if (std::find(peer->received.begin(), peer->received.end(), p_sequence) != peer->received.end()) {
    NetLog().Output("Already received packet %d from %s:%d\n", int32_t(p_sequence), p_sender.c_str(), p_port);
    return false;
  }
  // Once the ring has wrapped, this overwrites the oldest number, and a repeat of that number
  // would then pass as new. Unwritten slots hold 0, a number the counter does not start from.
  peer->received[peer->written] = p_sequence;
  peer->written = uint8_t((peer->written + 1) % kRelyRingSize);
  return true;
}

void SendAcks(RelyPeer& r_peer) {
  std::vector<uint8_t> numbers;
  auto add = [&](uint32_t p_sequence) {
    const size_t at = numbers.size();
    numbers.resize(at + 4);
    WriteWordLE(numbers.data() + at, p_sequence);
  };
  // Walks the numbers not yet acknowledged, wrapping at the end: from 253 to 2 it takes slots 253,
  // 254, 0 and 1.
  for (size_t at = r_peer.acknowledged; at != r_peer.written; at = (at + 1) % kRelyRingSize)
    add(r_peer.received[at]);
  // With nothing to send, last_ack_us keeps its old value, so a number arriving after a quiet
  // spell is acknowledged at the next timer call.
  if (numbers.empty()) return;
  const uint32_t sequence = Rely().next_sequence++;
  (void)SendQueued(r_peer.socket, r_peer.address, r_peer.port, sequence,
                   BuildPacket(RelyType::Ack, sequence, numbers.data(), numbers.size()));
  // The queued packet now carries these numbers, so the position moves on even if its first send
  // failed.
  r_peer.acknowledged = r_peer.written;
  r_peer.last_ack_us = host::GetTimeMicroseconds();
}

void Acknowledged(const uint8_t* p_numbers, size_t p_count) {
  RelyState& rely = Rely();
  for (size_t i = 0; i < p_count; ++i) {
    auto found = rely.queued.find(ReadWordLE(p_numbers + i * 4));
    // A number may name an entry that is already gone, such as one dropped after a failed resend.
    if (found == rely.queued.end()) continue;
    // The list entry goes first, because found holds its iterator and is invalid once erased from
    // the index.
    rely.resends.erase(found->second);
    rely.queued.erase(found);
  }
}

}  // namespace

uint32_t RelyChecksum(const uint8_t* p_packet, size_t p_size) {
  // Packets of 4 bytes or fewer are summed as empty, which keeps p_size - 4 from wrapping around.
  return p_size > 4 ? data::Crc32Bytes(p_packet + 4, p_size - 4) : data::Crc32Bytes(p_packet, 0);
}

int64_t RelySend(int32_t p_socket, const char* p_host, int32_t p_port, const uint8_t* p_payload,
                 uint32_t p_size) {
  // A negative result does not cancel the packet: it stays queued, and a caller that sends again
  // uses a new number, so the receiver may get both.
  const uint32_t sequence = Rely().next_sequence++;
  const int64_t result = SendQueued(p_socket, p_host, p_port, sequence,
                                    BuildPacket(RelyType::Data, sequence, p_payload, p_size));
  if (result < 0) return result;
  if (result <= int64_t(kRelyHeaderSize)) return -4;
  // The header is taken off the socket's count: 112 bytes sent report a payload of 100.
  return result - int64_t(kRelyHeaderSize);
}

std::optional<size_t> RelyUnpack(int32_t p_socket, const uint8_t* p_datagram, size_t p_size,
                                 const std::string& p_sender, int32_t p_port) {
  // The size test comes first, so the checksum word and the type byte can be read.
  if (p_size < 8 || ReadWordLE(p_datagram) != RelyChecksum(p_datagram, p_size)) {
    NetLog().Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", p_sender.c_str(),
                    p_port);
    return std::nullopt;
  }
  const auto type = RelyType(p_datagram[4]);
  // Unreliable packets have no sequence number: their payload starts right after the type word,
  // and they are neither recorded nor acknowledged.
  if (type == RelyType::Unreliable) return 8;
  if ((type == RelyType::Data || type == RelyType::Ack) && p_size >= kRelyHeaderSize) {
    if (!RecordReceived(p_socket, p_sender, p_port, ReadWordLE(p_datagram + 8))) return std::nullopt;
    if (type == RelyType::Data) return kRelyHeaderSize;
    // The header is three words, so a 20-byte packet gives 5 - 3 = 2 numbers; a trailing partial
    // word is ignored.
    Acknowledged(p_datagram + kRelyHeaderSize, p_size / 4 - 3);
    return std::nullopt;
  }
  NetLog().Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", p_sender.c_str(),
                  p_port);
  return std::nullopt;
}

void RelyTimers() {
  RelyState& rely = Rely();
  const int64_t now = host::GetTimeMicroseconds();
  for (RelyPeer& peer : rely.peers)
    if (now - peer.last_ack_us > kRelyAckIntervalUs) SendAcks(peer);
  // The front entry was sent longest ago, so if it is not due the loop can stop.
  while (!rely.resends.empty() && now - rely.resends.front().sent_us > kRelyResendIntervalUs) {
    const auto entry = rely.resends.begin();
    if (SendRaw(entry->socket, entry->host, entry->port, entry->packet) < 0) {
      // The index entry goes first, since its key is read from the list entry erased next.
      rely.queued.erase(entry->sequence);
      rely.resends.erase(entry);
      continue;
    }
    // The new time and the move to the back belong together: the loop relies on the list being in
    // sending order.
    entry->sent_us = now;
    rely.resends.splice(rely.resends.end(), rely.resends, entry);  // its place in the index stays
    break;
  }
}

void RelyForgetSocket(int32_t p_socket) {
  RelyState& rely = Rely();
  for (auto entry = rely.resends.begin(); entry != rely.resends.end();) {
    if (entry->socket != p_socket) {
      ++entry;
      continue;
    }
    // The number is read before the erase destroys the entry; erase then returns the next one to
    // look at.
    rely.queued.erase(entry->sequence);
    entry = rely.resends.erase(entry);
  }
  std::erase_if(rely.peers, [&](const RelyPeer& p_peer) { return p_peer.socket == p_socket; });
}

}  // namespace net
