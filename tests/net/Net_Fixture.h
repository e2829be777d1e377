#pragma once
// The network tests' runtime: the host (its clock virtual, so that a test moves the runner's time
// itself), the network subsystem's owner, and the network and buffer built-ins, called by name.
// Poll runs the frame's network poll and the asynchronous events it posted, and hands back each
// Networking event's map as it was while the event ran (with the bytes of its buffer).
//
// Peers are real: sockets on 127.0.0.1, and programs the test starts (PeerProcess), which print
// the port they listen on as their first line.
//
// Threads: the test's own.

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Builtin_Call.h"

namespace net::testing_support {

using script::RValue;

// The socket kinds the built-ins take.
inline constexpr double kSocketTcp = 0, kSocketUdp = 1, kSocketWs = 6, kSocketWss = 7;

// One asynchronous event's map.
struct EventRecord {
  int32_t subtype = 0;
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
  std::optional<std::string> buffer;           // the bytes of the "buffer" entry's buffer
  std::map<std::string, std::string> headers;  // the texts of the "response_headers" entry's map

  [[nodiscard]] double Number(const std::string& p_key) const;
  [[nodiscard]] std::string Text(const std::string& p_key) const;
  [[nodiscard]] bool Has(const std::string& p_key) const {
    return numbers.count(p_key) || texts.count(p_key);
  }
};
using EventList = std::vector<EventRecord>;

class NetTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame's network poll and the events it posted.
  EventList Poll();
  // Polls until p_done holds for the events gathered so far, or p_seconds of real time pass (then
  // the test fails, naming p_what). The runner's clock advances a frame's time each poll.
  EventList PollUntil(const std::function<bool(const EventList&)>& p_done, const char* p_what,
                      double p_seconds = 20);
  // Advances the runner's clock (virtual) by p_microseconds.
  void Advance(int64_t p_microseconds);

  // A buffer holding p_bytes (its used size their count).
  RValue Bytes(const std::string& p_bytes);
  // The events of p_events of Networking type p_type.
  static EventList OfType(const EventList& p_events, int p_type);

  host::testing_support::LogCapture m_log;
  std::optional<host::HostSystem> m_host;
  std::optional<NetSystem> m_net;
};

// A program the test starts (a peer), its standard output read line by line, stopped (SIGTERM,
// then SIGKILL) when the owner goes.
class PeerProcess {
 public:
  PeerProcess(const std::string& p_program, const std::vector<std::string>& p_arguments);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The next line of its output, waiting at most p_seconds; none at the end or the time-out.
  std::optional<std::string> ReadLine(double p_seconds = 20);
  // The port of its first line "PORT <n>" (0 when it printed none).
  int Port(double p_seconds = 20);
  // Waits for the program to end by itself: its exit code, -1 after p_seconds (then killed).
  int Wait(double p_seconds = 20);
  [[nodiscard]] bool Started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::string m_pending;
};

// The text entries of a ds_map (a request's response headers).
std::map<std::string, std::string> MapTexts(int32_t p_map);

// A free TCP and UDP port on the loopback (bound once to 0 and released).
int FreeLoopbackPort();
// The peer scripts' folder, the Debian Python with its websockets module, and openssl.
std::string PeerScript(const std::string& p_name);
std::string PeerPython();
std::string Openssl();

// A certificate authority and a server certificate for 127.0.0.1 made with openssl in p_folder:
// the paths of the authority's certificate, the server's certificate and its key.
struct TestCertificates {
  std::string authority;
  std::string certificate;
  std::string key;
};
std::optional<TestCertificates> MakeCertificates(const std::string& p_folder, const std::string& p_name);

}  // namespace net::testing_support
