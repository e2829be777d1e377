// Reliable datagrams between two sockets through a loopback relay of the test's own that drops
// and duplicates: every payload reaches the script exactly once; a flipped byte is dropped by its
// checksum; the sizes the send built-in gives; the header seen once the option is off; and what a
// destroyed socket leaves to the next one in its slot.
#include "runner/net/Rely_Datagram.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

#include "runner/net/Net_State.h"
#include "tests/net/Net_Fixture.h"

namespace net {
namespace {

using testing_support::EventList;
using testing_support::FreeLoopbackPort;
using testing_support::kSocketUdp;
using testing_support::NetTest;

// A UDP relay on the loopback between two ports: what comes from one goes to the other, except
// that every third datagram is dropped and every fourth sent twice.
class LossyRelay {
 public:
  LossyRelay(int p_a, int p_b) : m_a(p_a), m_b(p_b) {
    m_handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    (void)bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    (void)getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~LossyRelay() { close(m_handle); }
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  [[nodiscard]] int Port() const { return m_port; }
  void Pump() {
    char datagram[65536];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    for (ssize_t got; (got = recvfrom(m_handle, datagram, sizeof(datagram), 0,
                                      reinterpret_cast<sockaddr*>(&from), &size)) >= 0;
         size = sizeof(from)) {
      ++m_count;
      if (m_count % 3 == 0) continue;
      const sockaddr_in to = Loopback(ntohs(from.sin_port) == m_a ? m_b : m_a);
      for (int copy = 0; copy < (m_count % 4 == 0 ? 2 : 1); ++copy)
        (void)sendto(m_handle, datagram, size_t(got), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
  }

 private:
  static sockaddr_in Loopback(int p_port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(p_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  int m_handle = -1;
  int m_port = 0;
  int m_a, m_b;
  int m_count = 0;
};

// A reliable data packet as a peer builds it: header, payload and checksum.
std::string ReliablePacket(uint8_t p_sequence, const std::string& p_payload) {
  std::string packet(kRelyHeaderSize, '\0');
  packet[4] = char(RelyType::Data);
  packet[8] = char(p_sequence);
  packet += p_payload;
  const uint32_t checksum = RelyChecksum(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
  for (int i = 0; i < 4; ++i) packet[size_t(i)] = char(checksum >> (8 * i));
  return packet;
}

class RelyDatagramTest : public NetTest {
 protected:
  double ReliableSocket(int p_port) {
    const double socket = Real(Call("network_create_socket_ext", {Num(kSocketUdp), Num(p_port)}));
    Call("network_set_config", {Num(2), Num(socket)});
    return socket;
  }
};

TEST_F(RelyDatagramTest, EveryPayloadArrivesExactlyOnceThroughADroppingDuplicatingRelay) {
  const int port_a = FreeLoopbackPort(), port_b = FreeLoopbackPort();
  const double a = ReliableSocket(port_a), b = ReliableSocket(port_b);
  LossyRelay relay(port_a, port_b);
  constexpr int kPayloads = 24;
  for (int i = 0; i < kPayloads; ++i) {
    const std::string payload = "payload " + std::to_string(i);
    EXPECT_EQ(Real(Call("network_send_udp", {Num(a), Str("127.0.0.1"), Num(relay.Port()), Bytes(payload),
                                             Num(double(payload.size()))})),
              double(payload.size()));
  }
  std::map<std::string, int> received;
  int polls = 0;
  // Resends come one a poll, every 3 s of the runner's time: half a second a poll brings them.
  while (int(received.size()) < kPayloads && polls++ < 2000) {
    relay.Pump();
    for (const testing_support::EventRecord& event : OfType(Poll(), 3)) {
      EXPECT_EQ(event.Number("id"), b);
      ++received[event.buffer.value_or("")];
    }
    Advance(500000);
  }
  for (int i = 0; i < 40; ++i) {  // and the duplicates still in flight are dropped
    relay.Pump();
    for (const testing_support::EventRecord& event : OfType(Poll(), 3)) ++received[event.buffer.value_or("")];
    Advance(500000);
  }
  ASSERT_EQ(received.size(), size_t(kPayloads));
  for (const auto& [payload, count] : received) EXPECT_EQ(count, 1) << payload;
  EXPECT_NE(m_log.Captured().find("Already received packet"), std::string::npos);
  // A lost acknowledgement is resent like a packet, so no data packet is left resent for ever: only
  // acknowledgements, which are acknowledged in turn, stay queued.
  for (const RelyResend& entry : NetSystem::State().rely.resends)
    EXPECT_EQ(entry.packet[4], uint8_t(RelyType::Ack)) << "data packet " << entry.sequence << " still queued";
  (void)a;
}

TEST_F(RelyDatagramTest, AFlippedByteIsDroppedAndTheOptionOffShowsTheHeader) {
  const int port_b = FreeLoopbackPort();
  const double b = ReliableSocket(port_b);
  const double plain = Real(Call("network_create_socket", {Num(kSocketUdp)}));
  EXPECT_EQ(Real(Call("network_send_udp",
                      {Num(plain), Str("127.0.0.1"), Num(port_b), Bytes(std::string(100, 'z')), Num(100)})),
            112);
  // A reliable packet with one payload byte flipped.
  const std::string packet = ReliablePacket(7, "good");
  std::string flipped = packet;
  flipped.back() ^= 0x20;
  for (const std::string& datagram : {flipped, packet})
    Call("network_send_udp_raw",
         {Num(plain), Str("127.0.0.1"), Num(port_b), Bytes(datagram), Num(double(datagram.size()))});
  EventList data =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "data"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, "good");
  EXPECT_NE(m_log.Captured().find("RELY: crc on incoming packet from 127.0.0.1"), std::string::npos);

  Call("network_set_config", {Num(3), Num(b)});
  Call("network_send_udp_raw",
       {Num(plain), Str("127.0.0.1"), Num(port_b), Bytes(packet), Num(double(packet.size()))});
  data = OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "raw data"),
                3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, packet);
}

// A destroyed reliable socket leaves nothing behind for the next socket in its registry slot:
// no packet of its own resent through the newcomer, no sequence numbers taken as already seen.
TEST_F(RelyDatagramTest, ASocketInADestroyedSocketsSlotInheritsNoResendsAndNoPeers) {
  const int port_peer = FreeLoopbackPort(), port_first = FreeLoopbackPort(), port_second = FreeLoopbackPort();
  const double peer = Real(Call("network_create_socket_ext", {Num(kSocketUdp), Num(port_peer)}));
  const double first = ReliableSocket(port_first);
  const std::string hello = ReliablePacket(7, "hello");
  auto data_for = [](double p_socket) {
    return [p_socket](const EventList& p_events) {
      for (const testing_support::EventRecord& event : OfType(p_events, 3))
        if (event.Number("id") == p_socket) return true;
      return false;
    };
  };
  Call("network_send_udp_raw",
       {Num(peer), Str("127.0.0.1"), Num(port_first), Bytes(hello), Num(double(hello.size()))});
  (void)PollUntil(data_for(first), "the peer's packet");
  // Never acknowledged (the peer has no reliable datagrams): it stays queued for resending.
  EXPECT_EQ(
      Real(Call("network_send_udp", {Num(first), Str("127.0.0.1"), Num(port_peer), Bytes("stale"), Num(5)})),
      5);
  (void)PollUntil(data_for(peer), "the first socket's packet");

  Call("network_destroy", {Num(first)});
  const double second = ReliableSocket(port_second);
  ASSERT_EQ(second, first) << "the new socket should take the freed slot";
  for (const RelyResend& entry : NetSystem::State().rely.resends) EXPECT_NE(entry.socket, int32_t(first));
  for (const RelyPeer& record : NetSystem::State().rely.peers) EXPECT_NE(record.socket, int32_t(first));

  Call("network_send_udp_raw",
       {Num(peer), Str("127.0.0.1"), Num(port_second), Bytes(hello), Num(double(hello.size()))});
  int hellos = 0, stale = 0;
  for (int i = 0; i < 20; ++i) {  // ten seconds of the runner's time: past three resend intervals
    for (const testing_support::EventRecord& event : OfType(Poll(), 3)) {
      const std::string bytes = event.buffer.value_or("");
      if (event.Number("id") == second && bytes == "hello") ++hellos;
      if (event.Number("id") == peer && bytes.find("stale") != std::string::npos) ++stale;
    }
    Advance(500000);
  }
  EXPECT_EQ(hellos, 1) << "the second socket took the peer's number 7 as already received";
  EXPECT_EQ(stale, 0) << "the destroyed socket's packet was resent through the second socket";
}

}  // namespace
}  // namespace net
