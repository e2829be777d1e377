// The packet reader that cuts a stream or a datagram into packets: whole and split packets, raw
// and datagram sockets, the malformed-stream warning, lengths over the cap, and debugger headers
// whose sizes do not hold together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/net/Packet_Frame.h"
#include "runner/net/Socket_Class.h"
#include "tests/net/Net_Fixture.h"

namespace net {
namespace {

using testing_support::NetTest;

std::string FramedPacket(const std::string& p_payload) {
  std::string bytes(kPacketHeaderSize, '\0');
  WritePacketHeader(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(p_payload.size()));
  return bytes + p_payload;
}

// p_bytes bytes of a debugger packet whose header gives p_size as its total size.
std::string DebuggerPacket(uint32_t p_size, size_t p_bytes = 20) {
  std::string bytes(p_bytes, 'd');
  auto* words = reinterpret_cast<uint8_t*>(bytes.data());
  WriteWordLE(words, kDebugPacketMagic);
  WriteWordLE(words + 4, kDebugPacketHeaderWord);
  WriteWordLE(words + 8, p_size);
  return bytes;
}

class PacketReaderTest : public NetTest {
 protected:
  // More packets than any case reads: a reader that stops moving on fails instead of hanging.
  static constexpr size_t kMostPackets = 64;

  // Every packet the reader gives for one read of p_bytes on p_socket.
  static std::vector<std::string> Read(vvSocket& r_socket, const std::string& p_bytes) {
    std::vector<std::string> packets;
    const auto* cursor = reinterpret_cast<const uint8_t*>(p_bytes.data());
    const uint8_t* end = cursor + p_bytes.size();
    const uint8_t* packet = nullptr;
    uint32_t length = 0;
    while (packets.size() < kMostPackets && r_socket.UnpackTSK(cursor, end, packet, length))
      packets.emplace_back(reinterpret_cast<const char*>(packet), length);
    return packets;
  }
};

TEST_F(PacketReaderTest, TwoAndAHalfPacketsInOneReadGiveTwoAndTheThirdFollowsItsRest) {
  vvSocket socket(eSocketType_tcp);
  const std::string third = FramedPacket("third packet");
  const std::string stream = FramedPacket("one") + FramedPacket("") + third.substr(0, 7);
  EXPECT_EQ(Read(socket, stream), (std::vector<std::string>{"one", ""}));
  EXPECT_EQ(socket.partial_length, 7u);
  EXPECT_EQ(Read(socket, third.substr(7, 9)), std::vector<std::string>{});
  EXPECT_EQ(Read(socket, third.substr(16) + FramedPacket("four")),
            (std::vector<std::string>{"third packet", "four"}));
  EXPECT_EQ(socket.partial_length, 0u);
}

TEST_F(PacketReaderTest, DatagramsAndRawStreamsAreDeliveredAsTheyCame) {
  vvSocket datagram(eSocketType_udp);
  EXPECT_EQ(Read(datagram, "hello"), std::vector<std::string>{"hello"});
  EXPECT_EQ(Read(datagram, FramedPacket("framed")), std::vector<std::string>{"framed"});
  // A framed header whose payload is not all there: the datagram is all there is.
  const std::string short_packet = FramedPacket("twelve bytes").substr(0, 15);
  EXPECT_EQ(Read(datagram, short_packet), std::vector<std::string>{short_packet});

  vvSocket raw(eSocketType_tcp);
  raw.raw = true;
  EXPECT_EQ(Read(raw, FramedPacket("abc")), std::vector<std::string>{FramedPacket("abc")});
}

TEST_F(PacketReaderTest, AStreamThatStartsWithAnythingButAHeaderIsDroppedWithTheWarning) {
  vvSocket socket(eSocketType_tcp);
  socket.id = 7;
  EXPECT_EQ(Read(socket, "GET / HTTP/1.1\r\n" + FramedPacket("lost")), std::vector<std::string>{});
  EXPECT_NE(
      m_log.Captured().find("WARNING: Discarding malformed data on socket 7 - are you mixing raw/non-raw "
                            "network APIs?"),
      std::string::npos);
  EXPECT_EQ(socket.partial_length, 0u);
  EXPECT_FALSE(socket.IsRefused());  // the connection stays
  EXPECT_EQ(Read(socket, FramedPacket("next")), std::vector<std::string>{"next"});
}

TEST_F(PacketReaderTest, ALengthOverTheCapRefusesTheConnectionBeforeAnythingIsKept) {
  vvSocket socket(eSocketType_tcp);
  socket.id = 3;
  std::string header(kPacketHeaderSize, '\0');
  WritePacketHeader(reinterpret_cast<uint8_t*>(header.data()), 0xFFFFFFF0u);
  EXPECT_EQ(Read(socket, header + "xx"), std::vector<std::string>{});
  EXPECT_TRUE(socket.IsRefused());
  EXPECT_EQ(socket.partial_length, 0u);
  EXPECT_NE(m_log.Captured().find("Socket(3): packet of 4294967280 bytes is over the limit"),
            std::string::npos);
  // Just under the cap is kept waiting for its payload.
  vvSocket patient(eSocketType_tcp);
  WritePacketHeader(reinterpret_cast<uint8_t*>(header.data()), uint32_t(kMaxMessageBytes));
  EXPECT_EQ(Read(patient, header + "xx"), std::vector<std::string>{});
  EXPECT_FALSE(patient.IsRefused());
  EXPECT_EQ(patient.partial_length, kPacketHeaderSize + 2);
}

TEST_F(PacketReaderTest, ADebuggerPacketIsHandedOnWholeAndAnEmptyOneIsRefused) {
  vvSocket socket(eSocketType_tcp);
  const std::string packet = DebuggerPacket(20);
  EXPECT_EQ(Read(socket, packet + FramedPacket("after")), (std::vector<std::string>{packet, "after"}));
  // A size that would never move the reader on.
  EXPECT_EQ(Read(socket, DebuggerPacket(0)), std::vector<std::string>{});
  EXPECT_TRUE(socket.IsRefused());
}

TEST_F(PacketReaderTest, ADatagramWithADebuggerHeaderShorterThanItsWordsIsDeliveredWhole) {
  struct Case {
    uint32_t size;  // the header's total size; the datagram holds 20 bytes
    std::vector<size_t> lengths;
  };
  const Case cases[] = {
      {0, {20}}, {11, {20}}, {12, {12, 8}}, {20, {20}}, {21, {20}},
  };
  for (const Case& c : cases) {
    vvSocket datagram(eSocketType_udp);
    std::vector<size_t> lengths;
    for (const std::string& packet : Read(datagram, DebuggerPacket(c.size))) lengths.push_back(packet.size());
    EXPECT_EQ(lengths, c.lengths) << c.size;
    EXPECT_FALSE(datagram.IsRefused()) << c.size;
  }
}

TEST(PacketFrameTest, TheHexDumpShowsOffsetsBytesAndPrintableCharacters) {
  const std::string bytes = "AB-9\x01xyzxyzxyzxyzQ";
  EXPECT_EQ(DumpHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            "00000000 ::  41 42 2d 39 01 78 79 7a 78 79 7a 78 79 7a 78 79\t A B . 9 . x y z x y z x y z x y\n"
            "00000010 ::  7a 51\t z Q\n");
}

TEST_F(PacketReaderTest, NetworkDebugPutsEachDumpStraightAfterItsPrefix) {
  host::HostOptions& options = host::GetHostOptions();
  const bool saved = options.network_debug;
  options.network_debug = true;
  vvSocket socket(eSocketType_tcp);
  const std::string payload = "hi";
  (void)socket.SendPacket(payload.data(), uint32_t(payload.size()));
  socket.PostDataEvent(uint32_t(payload.size()), reinterpret_cast<const uint8_t*>(payload.data()), -1);
  options.network_debug = saved;
  for (const char* line : {"WRI : 00000000 ::  68 69\t h i\n", "RCV : 00000000 ::  68 69\t h i\n"})
    EXPECT_NE(m_log.Captured().find(line), std::string::npos) << line << " in\n" << m_log.Captured();
}

}  // namespace
}  // namespace net
