// WebSocket both ways against Python's websockets (Debian's 10.4): the runner's server under a
// Python client, and the runner's client under a Python server, plain and over TLS with
// certificates made here; text and binary, fragments, pings, closes, a refused upgrade, ws://
// upgraded to wss://, and a framed connection between the runner's own two sides.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "runner/host/Host.h"
#include "tests/net/Net_Fixture.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Wait_Limit.h"

namespace net {
namespace {

using script::RValue;
using testing_support::EventList;
using testing_support::FreeLoopbackPort;
using testing_support::kSocketWs;
using testing_support::kSocketWss;
using testing_support::NetTest;
using testing_support::PeerProcess;
using testing_support::PeerPython;
using testing_support::PeerScript;

// Passed as the last argument of network_send_raw. Data events report the same numbers as
// message_type: a text message arrives as 2, a binary one as 1.
constexpr double kPeerSendBinary = 1, kPeerSendText = 2;

// Each helper drives the runner by polling, so a test can wait on the runner's events and on the
// peer's printed lines in one thread.
class WebSocketPeerTest : public NetTest {
 protected:
  void TearDown() override {
    // The host options are shared by the whole process, so an authority set by one test would
    // still apply in the next. This also runs after a failed ASSERT.
    host::GetHostOptions().ca_file.clear();
    NetTest::TearDown();
  }
  // Polls until p_peer prints a line (or the time is up): the line, "" for none.
  std::string PollForLine(PeerProcess& r_peer, EventList* r_events = nullptr, double p_seconds = 20) {
    ::testing_support::WaitLimit limit(p_seconds);
    while (limit.Left()) {
      EventList events = Poll();
      // The events polled here would otherwise be dropped, so a caller that needs them passes
      // r_events.
      if (r_events) r_events->insert(r_events->end(), events.begin(), events.end());
      Advance(16667);
      if (std::optional<std::string> line = r_peer.ReadLine(0.005)) return *line;
    }
    // A blank line from the peer gives the same result, so callers compare with the exact text
    // they expect.
    return "";
  }
  // A raw WebSocket client of kind p_kind connected to p_address: its id, or -1.
  double Connected(double p_kind, const std::string& p_address, double p_port = 0) {
    const double socket = Real(Call("network_create_socket", {Num(p_kind)}));
    return Real(Call("network_connect_raw", {Num(socket), Str(p_address.c_str()), Num(p_port)})) == 0 ? socket
                                                                                                      : -1;
  }
  // Sends p_text on p_socket and polls for the data event that answers it.
  testing_support::EventRecord Exchange(double p_socket, const std::string& p_text, double p_option) {
    // The length is passed explicitly, so zero bytes inside p_text are sent too. A wrong result is
    // recorded but does not stop the wait below.
    EXPECT_EQ(Real(Call("network_send_raw",
                        {Num(p_socket), Bytes(p_text), Num(double(p_text.size())), Num(p_option)})),
              double(p_text.size()));
    EventList data = OfType(
        PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, p_text.c_str()), 3);
    // On a timeout the empty record makes the caller's comparisons fail, where front() of an empty
    // list would be undefined.
    return data.empty() ? testing_support::EventRecord{} : data.front();
  }
};

TEST_F(WebSocketPeerTest, TheServerTalksToAPythonClient) {
  const int port = FreeLoopbackPort();
  const double server = Real(Call("network_create_server_raw", {Num(kSocketWs), Num(port), Num(4)}));
  ASSERT_GE(server, 0);
  PeerProcess client(PeerPython(),
                     {PeerScript("ws_client.py"), "ws://127.0.0.1:" + std::to_string(port) + "/game"});
  EventList events;
  std::vector<std::string> lines;
  // Counts the data events already answered. The events pile up over the passes, so with "hello"
  // echoed and the binary message just in, the list holds two and only index 1 is sent.
  size_t echoed = 0;
  ::testing_support::WaitLimit limit(30);
  // Searching from position 0 tests for a prefix. The loop ends on the CLOSED line, at eight lines
  // or when time runs out; eight leaves room for lines beyond the six expected, which the
  // comparison then shows.
  while ((lines.empty() || lines.back().rfind("CLOSED", 0) != 0) && lines.size() < 8 && limit.Left()) {
    EventList polled = Poll();
    events.insert(events.end(), polled.begin(), polled.end());
    const EventList data = OfType(events, 3);
    for (; echoed < data.size(); ++echoed) {
      const std::string bytes = data[echoed].buffer.value_or("");
      // The echo goes back in the kind it came in, which the client's output shows as 'hello'
      // against b'...'.
      const double option = data[echoed].Number("message_type") == 2 ? kPeerSendText : kPeerSendBinary;
      Call("network_send_raw",
           {Num(data[echoed].Number("id")), Bytes(bytes), Num(double(bytes.size())), Num(option)});
    }
    Advance(16667);
    if (std::optional<std::string> line = client.ReadLine(0.005)) lines.push_back(*line);
  }
  // The doubled backslashes match the escapes Python prints for a bytes value, not the bytes
  // themselves.
  EXPECT_EQ(lines, (std::vector<std::string>{"OPEN", "ECHO 'hello'", "ECHO b'\\x00\\x01binary'",
                                             "ECHO 'fragmented'", "PONG", "CLOSED 1000"}));
  EXPECT_EQ(client.Wait(), 0);
  // The client can print its last line before the runner has reported the disconnect, so poll on
  // only if that event is not in yet.
  if (OfType(events, 2).empty())
    events = PollUntil([&](const EventList& p_more) { return !OfType(p_more, 2).empty(); }, "the disconnect");
  const EventList gone = OfType(events, 2);
  ASSERT_EQ(gone.size(), 1u);
  // A disconnect carries the server's id, while a data event's id above is the connection to
  // answer on.
  EXPECT_EQ(gone[0].Number("id"), server);
  const std::vector<double> types = {OfType(events, 3)[0].Number("message_type"),
                                     OfType(events, 3)[1].Number("message_type")};
  EXPECT_EQ(types, (std::vector<double>{2, 1}));
  EXPECT_NE(m_log.Captured().find("Connection closed, error code 1000."), std::string::npos);
  EXPECT_NE(m_log.Captured().find("WebSocket handshake completed, switching to WS protocol."),
            std::string::npos);
}

TEST_F(WebSocketPeerTest, TheClientTalksToAPythonServer) {
  PeerProcess peer(PeerPython(), {PeerScript("ws_server.py")});
  const int port = peer.Port();
  ASSERT_GT(port, 0);
  const double socket = Connected(kSocketWs, "ws://127.0.0.1:" + std::to_string(port) + "/chat");
  ASSERT_GE(socket, 0);
  testing_support::EventRecord answer = Exchange(socket, "hello", kPeerSendText);
  EXPECT_EQ(answer.buffer, "hello");
  EXPECT_EQ(answer.Number("message_type"), 2);
  // The length 2 is needed because the literal starts with a zero byte and would otherwise make an
  // empty string. The 10,002 bytes are also too many for the short length form of a WebSocket
  // frame.
  answer = Exchange(socket, std::string("\x00\x01", 2) + std::string(10000, 'b'), kPeerSendBinary);
  EXPECT_EQ(answer.buffer, std::string("\x00\x01", 2) + std::string(10000, 'b'));
  EXPECT_EQ(answer.Number("message_type"), 1);
  // The answer is checked in the first data event alone, so its fragments must arrive joined as
  // one message.
  answer = Exchange(socket, "fragments", kPeerSendText);
  EXPECT_EQ(answer.buffer, "one two three");

  // The script takes this text as a command. No data event answers it, so the test waits for the
  // peer's line while polling the runner.
  Call("network_send_raw", {Num(socket), Bytes("ping"), Num(4), Num(kPeerSendText)});
  EXPECT_EQ(PollForLine(peer), "PONG");
  Call("network_send_raw", {Num(socket), Bytes("close"), Num(5), Num(kPeerSendText)});
  EXPECT_EQ(PollForLine(peer), "CLOSED 1001");
  // This must follow the CLOSED line: by then the close has gone both ways, and a send returns -1
  // in place of the byte count.
  EXPECT_EQ(Real(Call("network_send_raw", {Num(socket), Bytes("late"), Num(4), Num(kPeerSendText)})), -1);
  EXPECT_NE(m_log.Captured().find("Attempted to send packet on closed WebSocket"), std::string::npos);
}

TEST_F(WebSocketPeerTest, ARefusedUpgradeLogsItsStatusAndTheServersLines) {
  PeerProcess peer(PeerPython(), {PeerScript("ws_server.py")});
  const int port = peer.Port();
  ASSERT_GT(port, 0);
  // Connected() would return -1 here and lose the id, which the log checks need.
  const double socket = Real(Call("network_create_socket", {Num(kSocketWs)}));
  EXPECT_EQ(
      Real(Call("network_connect_raw",
                {Num(socket), Str(("ws://127.0.0.1:" + std::to_string(port) + "/refused").c_str()), Num(0)})),
      -1);
  const std::string log = m_log.Captured();
  // The cast matters: std::to_string of the double 3 gives "3.000000", while the log has
  // "Socket(3)".
  const std::string id = std::to_string(int(socket));
  EXPECT_NE(log.find("Socket(" + id + "): Bad HTTP response code from server (404)"), std::string::npos);
  EXPECT_NE(log.find("Socket(" + id + "): no such\nSocket(" + id + "): place\n"), std::string::npos);
}

TEST_F(WebSocketPeerTest, SecureSocketsVerifyTheServerAndUpgradePlainAddresses) {
  ::testing_support::TempFolder folder;
  const auto trusted = testing_support::MakeCertificates(folder.Root(), "trusted");
  const auto other = testing_support::MakeCertificates(folder.Root(), "other");
  // Both results are dereferenced below, so the test stops if either set could not be made.
  ASSERT_TRUE(trusted && other);
  PeerProcess peer(PeerPython(), {PeerScript("ws_server.py"), "--tls", trusted->certificate, trusted->key});
  const int port = peer.Port();
  ASSERT_GT(port, 0);

  // The server presents the certificate of the "trusted" set, so checking it against the other
  // authority has to fail. The same peer process then serves the second attempt.
  host::GetHostOptions().ca_file = other->authority;
  EXPECT_LT(Connected(kSocketWss, "wss://127.0.0.1", port), 0);
  EXPECT_NE(m_log.Captured().find("certificate verify failed"), std::string::npos);

  host::GetHostOptions().ca_file = trusted->authority;
  const double socket = Connected(kSocketWss, "ws://127.0.0.1", port);
  ASSERT_GE(socket, 0);
  EXPECT_NE(m_log.Captured().find(
                "Socket type is eSocketType_wss, but URL (ws://127.0.0.1) is insecure - upgrading "
                "to wss://"),
            std::string::npos);
  EXPECT_EQ(Exchange(socket, "over tls", kPeerSendText).buffer, "over tls");
}

TEST_F(WebSocketPeerTest, AFramedConnectionBetweenTheRunnersOwnSidesHandshakesAndCarriesPackets) {
  const int port = FreeLoopbackPort();
  const double server = Real(Call("network_create_server", {Num(kSocketWs), Num(port), Num(4)}));
  const double client = Real(Call("network_create_socket", {Num(kSocketWs)}));
  // The call returns 0 before the test has polled at all; the server's connect event is collected
  // afterwards.
  EXPECT_EQ(Real(Call("network_connect", {Num(client), Str("ws://127.0.0.1"), Num(port)})), 0);
  const EventList connects =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 1).empty(); }, "connect"), 1);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Number("id"), server);
  // The result counts the payload alone, 6 for "framed", without what the framing adds.
  EXPECT_EQ(Real(Call("network_send_packet", {Num(client), Bytes("framed"), Num(6)})), 6);
  EventList data =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "data"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, "framed");
  // Framed packets travel as binary messages, even when they hold text.
  EXPECT_EQ(data[0].Number("message_type"), 1);
  // The reply goes to the accepted connection, named by "socket" in the connect event, whose "id"
  // is the listening server.
  EXPECT_EQ(Real(Call("network_send_packet", {Num(connects[0].Number("socket")), Bytes("back"), Num(4)})), 4);
  data =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "reply"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, "back");
  // On the client's side a data event carries the client's own socket id.
  EXPECT_EQ(data[0].Number("id"), client);
}

}  // namespace
}  // namespace net
