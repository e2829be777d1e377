// The network built-ins on real loopback sockets, server and client in one process: framed and raw
// TCP with the Networking events of every type, UDP framed and raw, datagram servers, the
// registry's limits, and the script errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/Net_Fixture.h"

namespace net {
namespace {

using script::RValue;
using testing_support::EventList;
using testing_support::FreeLoopbackPort;
using testing_support::kSocketTcp;
using testing_support::kSocketUdp;
using testing_support::NetTest;

// Calls the built-ins by name with both ends in one process, so that one poll serves server and
// client together. Server picks a free port and opens a listener there; client sockets then
// connect or send, and what happened comes back as event records, filtered by type: 1 for a
// connection, 2 for a disconnection, 3 for data, 4 for the outcome of an asynchronous connect.
// Each PollUntil gathers a fresh list, so a test asserts on the list of the call that waited. Ids
// come from one registry shared by servers, clients and accepted sockets, which is why tests
// compare them with each other.
class NetworkBuiltinTest : public NetTest {
 protected:
  // A server of p_kind on a free port: its id, the port in out_port.
  double Server(double p_kind, bool p_raw, int* out_port, double p_maximum = 8) {
    *out_port = FreeLoopbackPort();
    // The third argument is the client limit, which has to lie between 1 and 1014, as the misuse
    // cases below show.
    return Real(Call(p_raw ? "network_create_server_raw" : "network_create_server",
                     {Num(p_kind), Num(*out_port), Num(p_maximum)}));
  }
};

TEST_F(NetworkBuiltinTest, FramedTcpHandshakesThenCarriesPacketsBothWays) {
  int port = 0;
  const double server = Server(kSocketTcp, false, &port);
  ASSERT_GE(server, 0);
  const double client = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  // A synchronous connect serves the servers of its own program while it waits.
  EXPECT_EQ(Real(Call("network_connect", {Num(client), Str("127.0.0.1"), Num(port)})), 0);
  EventList events =
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 1).empty(); }, "connect");
  const EventList connects = OfType(events, 1);
  ASSERT_EQ(connects.size(), 1u);
  // On a connect event "id" is the server and "socket" is the newly accepted end, which has an id
  // of its own, different from the client's.
  EXPECT_EQ(connects[0].Number("id"), server);
  EXPECT_EQ(connects[0].Number("port"), port);
  EXPECT_GT(connects[0].Number("other_port"), 0);
  const double accepted = connects[0].Number("socket");
  EXPECT_NE(accepted, client);

  // A framed send returns the payload plus a 12-byte header: 100 + 12 = 112.
  EXPECT_EQ(Real(Call("network_send_packet", {Num(client), Bytes(std::string(100, 'p')), Num(100)})), 112);
  events = PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); },
                     "the client's packet");
  EventList data = OfType(events, 3);
  ASSERT_EQ(data.size(), 1u);
  // Data reaching the server's side carries the accepted socket as "id" and adds the listener as
  // "server"; the header is not counted in "size".
  EXPECT_EQ(data[0].Number("id"), accepted);
  EXPECT_EQ(data[0].Number("server"), server);
  EXPECT_EQ(data[0].Number("size"), 100);
  EXPECT_EQ(data[0].buffer, std::string(100, 'p'));

  // The server answers through the accepted socket's id. An empty payload is still a packet: 0 +
  // 12 = 12 bytes go out, and a data event with an empty buffer arrives.
  EXPECT_EQ(Real(Call("network_send_packet", {Num(accepted), Bytes(""), Num(0)})), 12);
  data = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "the reply"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].Number("id"), client);
  // The client's own socket belongs to no server, so its data event lacks this entry.
  EXPECT_FALSE(data[0].Has("server"));
  EXPECT_EQ(data[0].buffer, "");

  // The client's end is destroyed here, and the event that follows is the server's: it names the
  // accepted socket that lost its peer.
  Call("network_destroy", {Num(client)});
  const EventList gone = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 2).empty(); }, "the disconnect"), 2);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].Number("socket"), accepted);
  EXPECT_EQ(gone[0].Number("id"), server);
}

TEST_F(NetworkBuiltinTest, AsynchronousConnectsReportTheirOutcomeOnce) {
  int port = 0;
  ASSERT_GE(Server(kSocketTcp, false, &port), 0);
  const double client = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  // The asynchronous form returns the socket's own id instead of 0; success or failure is told
  // later by a type 4 event.
  EXPECT_EQ(Real(Call("network_connect_async", {Num(client), Str("127.0.0.1"), Num(port)})), client);
  EventList results = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 4).empty(); }, "the result"), 4);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Number("succeeded"), 1);
  EXPECT_EQ(results[0].Number("socket"), client);
  EXPECT_EQ(results[0].Text("ip"), "127.0.0.1");

  const double refused = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  // The port was just released and nothing listens on it. The call still returns the id, and the
  // refusal shows only as succeeded = 0 in the event.
  EXPECT_EQ(Real(Call("network_connect_async", {Num(refused), Str("127.0.0.1"), Num(FreeLoopbackPort())})),
            refused);
  results = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 4).empty(); }, "the failure"), 4);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Number("succeeded"), 0);
  // Five more polls show that neither outcome is reported a second time.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(OfType(Poll(), 4).empty());
}

TEST_F(NetworkBuiltinTest, RawTcpPassesTheBytesAsTheyAre) {
  int port = 0;
  const double server = Server(kSocketTcp, true, &port);
  const double client = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  // A host name is given here instead of an address, so this connect also covers name lookup.
  EXPECT_EQ(Real(Call("network_connect_raw", {Num(client), Str("localhost"), Num(port)})), 0);
  const EventList connects =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 1).empty(); }, "connect"), 1);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].Number("id"), server);
  // Raw sends add no header, so the result is the payload's own length, 9.
  EXPECT_EQ(Real(Call("network_send_raw", {Num(client), Bytes("raw bytes"), Num(9)})), 9);
  const EventList data =
      OfType(PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "data"), 3);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].buffer, "raw bytes");
  // The log names the accepted socket, not the client's. The cast to int matters, because
  // to_string on a double would print "1.000000".
  EXPECT_NE(
      m_log.Captured().find("Client(" + std::to_string(int(connects[0].Number("socket"))) + ") Connected"),
      std::string::npos);
}

TEST_F(NetworkBuiltinTest, UdpSendsFramedAndRawAndADatagramServerHearsAnyone) {
  const int receiver_port = FreeLoopbackPort();
  // The receiver is bound to a known port, so that the sender can address it without a connection.
  const double receiver = Real(Call("network_create_socket_ext", {Num(kSocketUdp), Num(receiver_port)}));
  const double sender = Real(Call("network_create_socket", {Num(kSocketUdp)}));
  ASSERT_GE(receiver, 0);
  // Datagrams get the same 12-byte header when framed, so 100 bytes count as 112, while the raw
  // send below counts just its 5.
  EXPECT_EQ(Real(Call("network_send_udp", {Num(sender), Str("127.0.0.1"), Num(receiver_port),
                                           Bytes(std::string(100, 'u')), Num(100)})),
            112);
  EXPECT_EQ(Real(Call("network_send_udp_raw",
                      {Num(sender), Str("127.0.0.1"), Num(receiver_port), Bytes("12345"), Num(5)})),
            5);
  // The two datagrams may arrive in different polls, so the wait is for both, not for the first.
  EventList data = OfType(
      PollUntil([](const EventList& p_events) { return OfType(p_events, 3).size() >= 2; }, "datagrams"), 3);
  ASSERT_EQ(data.size(), 2u);
  // The same receiver takes both forms: the framed datagram comes out without its header, the raw
  // one unchanged.
  EXPECT_EQ(data[0].buffer, std::string(100, 'u'));
  EXPECT_EQ(data[1].buffer, "12345");  // a 5-byte datagram is delivered whole
  EXPECT_EQ(data[0].Text("ip"), "127.0.0.1");
  EXPECT_GT(data[0].Number("port"), 0);

  int server_port = 0;
  const double server = Server(kSocketUdp, false, &server_port);
  ASSERT_GE(server, 0);
  // The 2 bytes of "hi" and the 12-byte header make 14.
  EXPECT_EQ(
      Real(Call("network_send_udp", {Num(sender), Str("127.0.0.1"), Num(server_port), Bytes("hi"), Num(2)})),
      14);
  data = OfType(
      PollUntil([](const EventList& p_events) { return !OfType(p_events, 3).empty(); }, "server datagram"),
      3);
  ASSERT_EQ(data.size(), 1u);
  // For a datagram server the data event's "id" is the server itself; over TCP it was the accepted
  // socket.
  EXPECT_EQ(data[0].Number("id"), server);
  EXPECT_EQ(data[0].buffer, "hi");
  EXPECT_EQ(data[0].Text("ip"), "127.0.0.1");
}

TEST_F(NetworkBuiltinTest, DestroyingAServerFreesItsClientsWithoutDisconnectEvents) {
  int port = 0;
  const double server = Server(kSocketTcp, true, &port);
  const double first = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  const double second = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  Call("network_connect_raw", {Num(first), Str("127.0.0.1"), Num(port)});
  Call("network_connect_raw", {Num(second), Str("127.0.0.1"), Num(port)});
  // Both accepted sockets must exist before the server goes, since their ids are needed for the
  // last check.
  const EventList connects = OfType(
      PollUntil([](const EventList& p_events) { return OfType(p_events, 1).size() >= 2; }, "connects"), 1);
  ASSERT_EQ(connects.size(), 2u);
  Call("network_destroy", {Num(server)});
  // The accepted sockets vanish with their server, and no type 2 event is posted for them.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(OfType(Poll(), 2).empty());
  // The server's slot and both of its clients' are free again, lowest first.
  const double next = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  // Only these three slots were freed; the two client sockets still hold theirs. With the server
  // in 0 and the clients in 1 and 2, the new socket gets 0.
  EXPECT_EQ(next, std::min({server, connects[0].Number("socket"), connects[1].Number("socket")}));
}

TEST_F(NetworkBuiltinTest, TheRegistryHoldsTenTwentyFourSocketsAndAFreedIdIsReused) {
  // Ids are handed out in order from 0, so the loop fills 0 to 1023; it stops at the first id that
  // differs.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Real(Call("network_create_socket", {Num(kSocketTcp)})), i);
  // One socket more raises a script error instead of returning a negative id.
  EXPECT_EQ(Raised([&] { Call("network_create_socket", {Num(kSocketTcp)}); }),
            "Cannot allocate any more sockets");
  // With the registry full, 500 becomes the only free slot, so the next socket has to take it.
  Call("network_destroy", {Num(500)});
  EXPECT_EQ(Real(Call("network_create_socket", {Num(kSocketTcp)})), 500);
  // An id beyond the registry's range raises no script error; the attempt only leaves a line in
  // the log.
  Call("network_destroy", {Num(2000)});
  EXPECT_NE(m_log.Captured().find("FreeSocket: Specified socket 2000 invalid"), std::string::npos);
}

TEST_F(NetworkBuiltinTest, MisuseRaisesTheBuiltInsErrors) {
  // A valid socket that is not connected, so the rows using it fail because of their other
  // arguments.
  const double tcp = Real(Call("network_create_socket", {Num(kSocketTcp)}));
  struct Misuse {
    const char* name;
    std::vector<RValue> arguments;
    const char* error;
  };
  // Each row pairs one call with the exact text it must raise. The limits are tested just outside
  // the range, with 1015 and 0.
  const std::vector<Misuse> cases = {
      {"network_create_socket", {Num(2)}, "Error: Bluetooth not yet implemented"},
      {"network_create_server",
       {Num(kSocketTcp), Num(0), Num(1015)},
       "Maximum number of clients for server must be less than 1014 on this platform"},
      {"network_create_server",
       {Num(kSocketTcp), Num(0), Num(0)},
       "Maximum number of clients for server cannot be less than 1"},
      {"network_create_server", {Num(7), Num(0), Num(4)}, "Error: WSS not yet implemented"},
      {"network_connect", {Num(-1), Str("h"), Num(1)}, "Illegal socket index"},
      {"network_connect", {Num(tcp), Str("h")}, "Illegal argument count"},
      {"network_send_raw",
       {Num(tcp), Bytes("x"), Num(1), Num(3)},
       "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
      {"network_send_raw",
       {Num(tcp), Bytes("x"), Num(1), Num(4)},
       "network_send_raw() - Invalid 'options' parameter"},
      {"network_send_raw",
       {Num(tcp), Bytes("x"), Num(1), Num(2)},
       "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
      {"network_send_packet", {Num(tcp), Num(999), Num(1)}, "Illegal Buffer ID"},
      {"network_set_config", {Num(9), Num(0)}, "network_set_config : unknown parameter"},
  };
  for (const Misuse& misuse : cases) {
    // The row's name is added to the failure message, because the rows share this one assertion.
    EXPECT_EQ(Raised([&] { (void)CallWith(nullptr, nullptr, misuse.name, misuse.arguments); }), misuse.error)
        << misuse.name;
  }
  // Besides raising its error, the call with an unknown parameter returns -1.
  EXPECT_EQ(Real(Call("network_set_config", {Num(9), Num(0)})), -1);
  int port = 0;
  EXPECT_GE(Server(kSocketTcp, false, &port, 1014), 0);  // the largest maximum there is
  // The port is overwritten here; only the server's id matters for the next call.
  const double server = Server(kSocketUdp, false, &port);
  // The id is valid but belongs to a server, and reliable UDP can be enabled on plain sockets
  // only.
  EXPECT_EQ(Raised([&] {
              Call("network_set_config", {Num(2), Num(server)});
            }),
            "unable to enable reliable UDP on a server it must be a socket");
}

}  // namespace
}  // namespace net
