// The servers against clients that the test drives byte by byte: the greeting, an answer in two
// segments, a wrong answer, a full server's refusal, and hostile clients (a length over the cap,
// a WebSocket frame over it, endless upgrade headers, a slow upgrade, the wrong header case),
// each closed on its own while another connection goes on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "runner/net/Packet_Frame.h"
#include "runner/net/WebSocket_Frame.h"
#include "tests/net/Net_Fixture.h"

namespace net {
namespace {

using testing_support::EventList;
using testing_support::FreeLoopbackPort;
using testing_support::kSocketTcp;
using testing_support::kSocketWs;
using testing_support::NetTest;

// A plain TCP client of the test's own.
class RawClient {
 public:
  // The connect blocks only until the system has queued the connection on the listening socket,
  // not until the server takes it, so a test can build several clients before the next poll.
  explicit RawClient(int p_port) {
    m_handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(p_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawClient() { close(m_handle); }
  // The destructor closes the handle, so a copy would close the same number a second time, perhaps
  // when it already belongs to another socket.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  [[nodiscard]] bool Connected() const { return m_connected; }
  // The server may already have closed its end. MSG_NOSIGNAL turns the resulting SIGPIPE, which
  // would end the whole test process, into a plain error; the tests judge by what comes back, so
  // the result is dropped.
  void Send(const std::string& p_bytes) {
    (void)send(m_handle, p_bytes.data(), p_bytes.size(), MSG_NOSIGNAL);
  }
  // What has arrived so far; with p_closed, whether the server closed the connection.
  std::string Received(bool* out_closed = nullptr) {
    char chunk[4096];
    for (;;) {
      // A time-out of 0 makes this a mere look: recv runs only when it has something to report, so
      // the call never blocks the thread that must also poll the server.
      pollfd polled{m_handle, POLLIN, 0};
      if (poll(&polled, 1, 0) <= 0) break;
      const ssize_t got = recv(m_handle, chunk, sizeof(chunk), 0);
      // Zero is an orderly close and a negative result a reset; both count as closed. m_closed is
      // never set back, so later calls still report it.
      if (got <= 0) {
        m_closed = true;
        break;
      }
      m_received.append(chunk, size_t(got));
    }
    if (out_closed) *out_closed = m_closed;
    return m_received;
  }

 private:
  int m_handle = -1;
  bool m_connected = false;
  bool m_closed = false;
  // Everything since the connection opened. It is never emptied, so byte counts given to Await run
  // from the first byte, not from the last call.
  std::string m_received;
};

std::string Answer() {
  uint8_t bytes[kHandshakeAnswerSize];
  WriteHandshakeAnswer(bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// p_length goes into the header as given, independent of the payload's real size, so a packet can
// announce far more than it carries.
std::string HeaderedPacket(const std::string& p_payload, uint32_t p_length) {
  std::string bytes(kPacketHeaderSize, '\0');
  WritePacketHeader(reinterpret_cast<uint8_t*>(bytes.data()), p_length);
  return bytes + p_payload;
}

const char kUpgrade[] =
    "GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

class SocketServerTest : public NetTest {
 protected:
  // Polls until p_client has received p_count bytes, or the server closed it.
  std::string Await(RawClient& r_client, size_t p_count, bool* out_closed = nullptr) {
    bool closed = false;
    // The close ends the wait too; otherwise a client refused with fewer than p_count bytes would
    // never meet the condition. The result may be longer than p_count, since it is all that has
    // arrived.
    Keep(PollUntil([&](const EventList&) { return r_client.Received(&closed).size() >= p_count || closed; },
                   "the server's bytes"));
    if (out_closed) *out_closed = closed;
    return r_client.Received();
  }
  bool AwaitClosed(RawClient& r_client) {
    bool closed = false;
    // The comma runs Received for its effect on closed, then yields closed as the condition.
    Keep(PollUntil([&](const EventList&) { return (void)r_client.Received(&closed), closed; }, "the close"));
    return closed;
  }
  double Server(double p_kind, bool p_raw, double p_maximum = 4) {
    m_port = FreeLoopbackPort();
    return Real(Call(p_raw ? "network_create_server_raw" : "network_create_server",
                     {Num(p_kind), Num(m_port), Num(p_maximum)}));
  }
  // The events the helpers' polls met, for the tests to look at later.
  void Keep(const EventList& p_events) { m_seen.insert(m_seen.end(), p_events.begin(), p_events.end()); }
  // Polls until m_seen and what follows hold p_count events of p_type.
  void AwaitEvents(int p_type, size_t p_count) {
    // An earlier Await may already have swallowed some of the events, so both lists count. m_seen
    // grows only after PollUntil has returned, so no event is counted twice.
    Keep(PollUntil(
        [&](const EventList& p_events) {
          return OfType(m_seen, p_type).size() + OfType(p_events, p_type).size() >= p_count;
        },
        "the events"));
  }
  int m_port = 0;
  // Filled only through Keep; events from a test's direct Poll or PollUntil calls do not land
  // here.
  EventList m_seen;
};

TEST_F(SocketServerTest, AClientThatAnswersInTwoSegmentsIsAcceptedAndAWrongAnswerIsNot) {
  const double server = Server(kSocketTcp, false);
  RawClient patient(m_port);
  ASSERT_TRUE(patient.Connected());
  EXPECT_EQ(Await(patient, kHandshakeGreetingSize), std::string(kHandshakeGreeting, kHandshakeGreetingSize));
  // With only ten bytes of the answer sent, none of the five polls may report a connect (type 1).
  // The rest of the answer must complete it.
  patient.Send(Answer().substr(0, 10));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(OfType(Poll(), 1).empty());
  patient.Send(Answer().substr(10));
  const EventList connects =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 1).empty(); }, "connect"), 1);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Number("id"), server);
  // The greeting is counted again because the client's bytes accumulate; the reply is what follows
  // it.
  EXPECT_EQ(Await(patient, kHandshakeGreetingSize + kHandshakeReplySize).size(),
            kHandshakeGreetingSize + kHandshakeReplySize);

  RawClient impostor(m_port);
  (void)Await(impostor, kHandshakeGreetingSize);
  impostor.Send(std::string(16, 'x'));
  EXPECT_TRUE(AwaitClosed(impostor));
  EXPECT_NE(m_log.Captured().find("ERROR: login failed"), std::string::npos);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(OfType(Poll(), 1).empty() && OfType(Poll(), 2).empty());
}

TEST_F(SocketServerTest, AFullServerSaysByeAndTakesANewClientOnceOneLeaves) {
  Server(kSocketTcp, true, 2);
  // Held by pointer so that the test can close this one connection midway by destroying the
  // client.
  auto first = std::make_unique<RawClient>(m_port);
  RawClient second(m_port);
  (void)PollUntil([](const EventList& p_events) { return OfType(p_events, 1).size() >= 2; }, "two connects");
  RawClient third(m_port);
  bool closed = false;
  // The whole of what third received is compared, so the refusal must come alone, with no greeting
  // before it.
  EXPECT_EQ(Await(third, kHandshakeRefusalSize, &closed), "TS:BYE");
  EXPECT_TRUE(AwaitClosed(third));
  EXPECT_NE(m_log.Captured().find("Client Refused:"), std::string::npos);
  // The server learns of the free place only by polling, so the disconnect (type 2) is awaited
  // before the fourth client tries.
  first.reset();
  (void)PollUntil([](const EventList& p_events) { return !OfType(p_events, 2).empty(); }, "the disconnect");
  RawClient fourth(m_port);
  EXPECT_EQ(OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 1).empty(); },
                             "the new client"),
                   1)
                .size(),
            1u);
}

TEST_F(SocketServerTest, ALengthOverTheCapClosesOnlyItsConnection) {
  const double server = Server(kSocketTcp, false);
  RawClient hostile(m_port), honest(m_port);
  for (RawClient* client : {&hostile, &honest}) {
    (void)Await(*client, kHandshakeGreetingSize);
    client->Send(Answer());
  }
  AwaitEvents(1, 2);
  // 0xFFFFFFF0 is 4294967280, which would read as -16 in a signed 32-bit number; the log line
  // below pins the unsigned reading. Just two payload bytes follow, so the refusal must rest on
  // the header alone.
  hostile.Send(HeaderedPacket("xx", 0xFFFFFFF0u));
  EXPECT_TRUE(AwaitClosed(hostile));
  honest.Send(HeaderedPacket("still here", 10));
  const EventList data = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "honest data"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, "still here");
  EXPECT_EQ(data[0].Number("server"), server);
  EXPECT_NE(m_log.Captured().find("packet of 4294967280 bytes is over the limit"), std::string::npos);
}

TEST_F(SocketServerTest, HostileUpgradesAreRefusedWithTheirLines) {
  Server(kSocketWs, true);
  struct Hostile {
    std::string request;
    const char* line;
  };
  std::string lower_case = kUpgrade;
  // Only the header's name changes case, which is enough for the server to treat it as not sent:
  // names are matched exactly.
  lower_case.replace(lower_case.find("Upgrade:"), 8, "upgrade:");
  const std::vector<Hostile> cases = {
      {lower_case, "WS handshake failed ('Upgrade' was not sent)."},
      {"POST / HTTP/1.1\r\n\r\n", "WS handshake failed (first packet isn't a HTTP request)."},
      {"GET / HTTP/1.1\r\n" + std::string(20000, 'h'),
       "WS handshake failed (request headers over the limit)."},
  };
  for (const Hostile& hostile : cases) {
    RawClient client(m_port);
    // The longest request is 16 + 20000 bytes and goes out in five pieces. It has no blank line to
    // end its headers, so only the size limit can refuse it.
    for (size_t at = 0; at < hostile.request.size(); at += 4096)
      client.Send(hostile.request.substr(at, 4096));
    EXPECT_TRUE(AwaitClosed(client)) << hostile.line;
    EXPECT_NE(m_log.Captured().find(hostile.line), std::string::npos) << hostile.line;
  }
  // An upgrade that stops half-way is closed once the connect time-out has passed.
  Call("network_set_config", {Num(0), Num(500)});
  RawClient slow(m_port);
  // Forty bytes end inside the name of the Upgrade header: 20 for the request line, 17 for Host,
  // then "Upg".
  slow.Send(std::string(kUpgrade).substr(0, 40));
  for (int i = 0; i < 5; ++i) Poll();
  bool closed = false;
  (void)slow.Received(&closed);
  // Still open after five polls, which shows that the close below comes from the time-out and not
  // from the unfinished request itself.
  EXPECT_FALSE(closed);
  Advance(600000);
  EXPECT_TRUE(AwaitClosed(slow));
  EXPECT_NE(m_log.Captured().find("did not finish its handshake in time"), std::string::npos);

  // A whole upgrade split in pieces is answered, and a frame over the cap closes it.
  RawClient client(m_port);
  const std::string request = kUpgrade;
  client.Send(request.substr(0, 30));
  Poll();
  client.Send(request.substr(30));
  const std::string answer = Await(client, 20);
  // rfind with position 0 looks only at the start, so this is a prefix test.
  EXPECT_EQ(answer.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
  EXPECT_NE(answer.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos);
  // 0x82 is a final binary frame; 0xFF sets the mask bit and announces a 64-bit length, here 2^40
  // = 1099511627776. "mask" serves as the four-byte masking key. The size 14 is given because the
  // zeros would otherwise end the string early.
  client.Send(std::string("\x82\xFF\x00\x00\x01\x00\x00\x00\x00\x00mask", 14));
  EXPECT_TRUE(AwaitClosed(client));
  EXPECT_NE(m_log.Captured().find("frame of 1099511627776 bytes is over the limit"), std::string::npos);
}

}  // namespace
}  // namespace net
