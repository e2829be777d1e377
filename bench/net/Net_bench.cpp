// The network's benchmarks, each beside its peer in the same run:
// - a framed TCP echo: the runner's client (network_send_packet, the frame's network poll, the
//   Networking event) against an echo server thread, beside a plain POSIX client of the same
//   server (send and recv of the same framed bytes): time per round trip;
// - reliable datagrams: messages from one reliable UDP socket of the runner to another, beside
//   ENet's reliable packets between two hosts of the same process: processor time per message;
// - a 100 MB download from a local HTTP server thread: the runner's request (one thread, the
//   record's block) beside curl(1) fetching the same body to /dev/null, and to a file in memory
//   (which keeps the body as the runner does): wall time per download.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/net/Packet_Frame.h"
#include "runner/script/Script.h"

extern char** environ;

namespace {

using script::RValue;

constexpr int64_t kEchoPayload = 64;
// One iteration sends this many messages and then waits for them all, so an iteration's time
// covers 200 messages; the item count multiplies it back, 5 iterations giving 1,000 items.
constexpr int kDatagramBatch = 200;
// 100 x 1,048,576 = 104,857,600 bytes. The runner's benchmark compares the received size with this
// exact number.
constexpr int64_t kDownloadBytes = int64_t{100} << 20;

// The host and network owners of one benchmark, the built-ins they need, and calls by name.
class NetScene {
 public:
  NetScene() {
    bench::StartBenchRuntime();
    host::ClockStart(false);
    int32_t index = -1;
    // The table of built-ins outlives a scene, and a benchmark function can be entered several
    // times in one process, so the built-ins are registered only when the lookup does not find
    // them.
    if (!script::FindFunctionIndexByName("network_create_socket", &index)) {
      data::RegisterBufferBuiltins();
      net::RegisterNetworkBuiltins();
    }
  }
  // Drops the events still queued while the network and host owners exist: members are destroyed
  // after this body, m_net before m_host.
  ~NetScene() { data::DiscardAsyncEvents(); }
  NetScene(const NetScene&) = delete;
  NetScene& operator=(const NetScene&) = delete;

  // The built-in's result (released by the caller).
  RValue CallValue(const char* p_name, std::vector<RValue> p_args) {
    // p_name must be the name of a registered built-in. The result of the lookup is not looked at,
    // and index stays -1 when nothing is found.
    int32_t index = -1;
    (void)script::FindFunctionIndexByName(p_name, &index);
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    RValue result;
    script::RValueInitUndefined(&result);
    {
      // The built-in runs with itself set as the current one. The inner braces end that before the
      // arguments are freed.
      script::CurrentBuiltinScope current(entry);
      entry->function(result, nullptr, nullptr, int(p_args.size()), p_args.data());
    }
    // The call takes over its arguments and frees them here. A caller that wants to use a value
    // again must pass a copy, as the send loops do with their payload.
    for (RValue& argument : p_args) script::RValueFree(&argument);
    return result;
  }
  double Call(const char* p_name, std::vector<RValue> p_args) {
    RValue result = CallValue(p_name, std::move(p_args));
    // A result that is not a Real becomes -1, so a test such as "!= 0" after network_connect also
    // catches a built-in that returned something else. The number is read before the result is
    // freed.
    const double number = script::IsKind(result, script::ValueKind::Real) ? result.val : -1;
    script::RValueFree(&result);
    return number;
  }
  static RValue Num(double p_value) {
    RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  static RValue Str(const char* p_text) {
    RValue value;
    script::RValueInitStringCopy(&value, p_text);
    return value;
  }
  // A buffer reference of a new buffer of p_size bytes.
  RValue Buffer(int32_t p_size) { return CallValue("buffer_create", {Num(p_size), Num(1), Num(1)}); }
  // One frame's network poll and its events: the Networking data events counted.
  static int Poll() {
    net::NetworkPoll();
    net::HttpPollThreads();
    // Set to zero just before the dispatch, so that the return value counts this call's events
    // alone and a waiting loop can add the results up.
    s_data_events = 0;
    data::DispatchAsyncEvents([](int32_t) { ++s_data_events; });
    return s_data_events;
  }

 private:
  // Static because the dispatch callback captures nothing and could not reach a member of one
  // scene. All scenes share it, so polls must come from one thread at a time.
  static inline int s_data_events = 0;
  // Declared before m_net, so the host is built first and is still there while the network owner
  // is torn down.
  host::HostSystem m_host;
  net::NetSystem m_net;
};

sockaddr_in Loopback(int p_port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(p_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back for
// out_port. The caller owns the returned handle and must close it.
int Listener(int* out_port) {
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof(address);
  (void)bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  (void)listen(handle, 4);
  (void)getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
  *out_port = ntohs(address.sin_port);
  return handle;
}

// TCP keeps no message bounds, so one recv may bring only a part: 76 bytes can come as 50 and then
// 26, and the loop asks for the rest at its offset. False means that the peer closed or recv
// failed, with the buffer perhaps partly filled.
bool ReadFully(int p_handle, void* r_buffer, size_t p_size) {
  auto* at = static_cast<char*>(r_buffer);
  for (size_t done = 0; done < p_size;) {
    const ssize_t got = recv(p_handle, at + done, p_size - done, 0);
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

// A TCP echo server thread on the loopback: greets each connection as a framed server does when
// asked (the 18-byte greeting, the 16-byte answer read, a 12-byte reply), then echoes every byte.
class EchoServer {
 public:
  explicit EchoServer(bool p_greet) : m_listener(Listener(&m_port)) {
    // Started in the constructor's body, when every member it uses is initialised. It serves a
    // single connection and then ends.
    m_thread = std::thread([this, p_greet] {
      const int client = accept(m_listener, nullptr, nullptr);
      if (client < 0) return;
      // Published for the destructor, which runs on another thread and needs the handle to wake a
      // recv that is waiting.
      m_client.store(client);
      const int on = 1;
      (void)setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      if (p_greet) {
        char answer[net::kHandshakeAnswerSize];
        (void)send(client, net::kHandshakeGreeting, net::kHandshakeGreetingSize, MSG_NOSIGNAL);
        if (!ReadFully(client, answer, sizeof(answer))) return (void)close(client);
        uint8_t reply[net::kHandshakeReplySize];
        net::WriteHandshakeReply(reply);
        (void)send(client, reply, sizeof(reply), MSG_NOSIGNAL);
      }
      char buffer[65536];
      // Sends back whatever each recv brought without looking at packet bounds, so framed packets
      // and plain bytes are served alike. It ends when recv returns 0 or an error.
      for (ssize_t got; (got = recv(client, buffer, sizeof(buffer), 0)) > 0;)
        (void)send(client, buffer, size_t(got), MSG_NOSIGNAL);
      close(client);
    });
  }
  ~EchoServer() {
    // Closing a listener does not wake a thread blocked in accept on Linux, but shutting it down
    // does. The wake-ups must come before the join, which would otherwise wait forever.
    shutdown(m_listener, SHUT_RDWR);
    if (const int client = m_client.load(); client >= 0) shutdown(client, SHUT_RDWR);  // ends its echo
    close(m_listener);
    m_thread.join();
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  [[nodiscard]] int Port() const { return m_port; }

 private:
  // Must stay declared before m_listener: Listener writes the port here while m_listener is
  // initialised, and a later "= 0" would wipe it out.
  int m_port = 0;
  int m_listener;
  std::atomic<int> m_client{-1};
  std::thread m_thread;
};

void BM_FramedTcpEcho_Runner(benchmark::State& r_state) {
  NetScene scene;
  EchoServer server(true);
  const double client = scene.Call("network_create_socket", {NetScene::Num(0)});
  if (scene.Call("network_connect",
                 {NetScene::Num(client), NetScene::Str("127.0.0.1"), NetScene::Num(server.Port())}) != 0)
    return r_state.SkipWithError("the runner's client could not connect");
  const RValue payload = scene.Buffer(int32_t(kEchoPayload));
  for (auto _ : r_state) {
    // A fresh copy for each send, because Call frees the arguments it is given while payload has
    // to last for all iterations.
    RValue buffer;
    script::RValueCopyConstruct(&buffer, &payload);
    (void)scene.Call("network_send_packet", {NetScene::Num(client), buffer, NetScene::Num(kEchoPayload)});
    const auto start = std::chrono::steady_clock::now();
    // Polls without sleeping, so that no pause is added to the round trip. The clock here only
    // limits the wait to 10 seconds; the benchmark library does the timing.
    while (NetScene::Poll() == 0)
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
        return r_state.SkipWithError("the echo did not come back");
  }
  r_state.SetItemsProcessed(r_state.iterations());
}
// Wall time, because the echo is made on another thread and this thread's processor time would
// leave that part out.
BENCHMARK(BM_FramedTcpEcho_Runner)->UseRealTime();

void BM_FramedTcpEcho_Posix(benchmark::State& r_state) {
  EchoServer server(false);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(server.Port());
  if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return r_state.SkipWithError("the POSIX client could not connect");
  const int on = 1;
  (void)setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // 64 + 12 = 76 bytes, the payload with room for a packet header. The server does not read the
  // contents, so any filler does.
  std::vector<char> packet(size_t(kEchoPayload) + 12, 'p'), back(packet.size());
  for (auto _ : r_state) {
    (void)send(client, packet.data(), packet.size(), MSG_NOSIGNAL);
    if (!ReadFully(client, back.data(), back.size())) return r_state.SkipWithError("the echo stopped");
  }
  close(client);
  r_state.SetItemsProcessed(r_state.iterations());
}
BENCHMARK(BM_FramedTcpEcho_Posix)->UseRealTime();

void BM_ReliableDatagrams_Runner(benchmark::State& r_state) {
  NetScene scene;
  int port = 0;
  close(Listener(&port));  // a free port for the receiver
  const double receiver = scene.Call("network_create_socket_ext", {NetScene::Num(1), NetScene::Num(port)});
  const double sender = scene.Call("network_create_socket", {NetScene::Num(1)});
  for (double socket : {receiver, sender})
    (void)scene.Call("network_set_config", {NetScene::Num(2), NetScene::Num(socket)});
  const RValue payload = scene.Buffer(int32_t(kEchoPayload));
  for (auto _ : r_state) {
    for (int i = 0; i < kDatagramBatch; ++i) {
      RValue buffer;
      script::RValueCopyConstruct(&buffer, &payload);
      (void)scene.Call("network_send_udp", {NetScene::Num(sender), NetScene::Str("127.0.0.1"),
                                            NetScene::Num(port), buffer, NetScene::Num(kEchoPayload)});
    }
    const auto start = std::chrono::steady_clock::now();
    // One poll can serve several messages, so the count grows by the number of events. The 10
    // seconds are for the whole batch, not for each message.
    for (int received = 0; received < kDatagramBatch;) {
      received += NetScene::Poll();
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
        return r_state.SkipWithError("the datagrams did not all arrive");
    }
  }
  r_state.SetItemsProcessed(r_state.iterations() * kDatagramBatch);
}
// Processor time of all threads in the process, which covers the sending and the receiving side,
// as both sockets live here.
BENCHMARK(BM_ReliableDatagrams_Runner)->MeasureProcessCPUTime();

void BM_ReliableDatagrams_Enet(benchmark::State& r_state) {
  if (enet_initialize() != 0) return r_state.SkipWithError("ENet did not start");
  ENetAddress address{ENET_HOST_ANY, 0};
  int port = 0;
  close(Listener(&port));
  address.port = enet_uint16(port);
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  // Without an address the host only makes outgoing connections; one peer and one channel are
  // enough for it.
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  ENetAddress to{};
  (void)enet_address_set_host(&to, "127.0.0.1");
  to.port = enet_uint16(port);
  // This only begins the connection. The handshake advances as both hosts are serviced in the loop
  // below, and a null peer, from a host that was not created, skips that loop.
  ENetPeer* peer = server && client ? enet_host_connect(client, &to, 1, 0) : nullptr;
  ENetEvent event;
  bool connected = false;
  // Each round waits up to 1 ms on either host, so 2,000 rounds give up after about 4 seconds. The
  // client's CONNECT event is the one that counts, as the client does the sending.
  for (int i = 0; peer && i < 2000 && !connected; ++i) {
    (void)enet_host_service(server, &event, 1);
    if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  }
  std::vector<uint8_t> payload(size_t(kEchoPayload), 'e');
  for (auto _ : r_state) {
    if (!connected) break;
    for (int i = 0; i < kDatagramBatch; ++i)
      (void)enet_peer_send(peer, 0,
                           enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
    // enet_peer_send only queues packets; the flush puts them on the wire without waiting for the
    // next service call.
    enet_host_flush(client);
    const auto start = std::chrono::steady_clock::now();
    // The client is serviced in this loop too, since the server's acknowledgements arrive there
    // and reliable packets without one are sent again.
    for (int received = 0; received < kDatagramBatch;) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
        r_state.SkipWithError("ENet's packets did not all arrive");
        break;
      }
      while (enet_host_service(server, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          ++received;
          // A received packet belongs to the application, which has to destroy it.
          enet_packet_destroy(event.packet);
        }
      (void)enet_host_service(client, &event, 0);
    }
  }
  if (!connected) r_state.SkipWithError("ENet's hosts did not connect");
  // Either host may be null after a failed creation. Both go before ENet itself is shut down.
  if (client) enet_host_destroy(client);
  if (server) enet_host_destroy(server);
  enet_deinitialize();
  r_state.SetItemsProcessed(r_state.iterations() * kDatagramBatch);
}
BENCHMARK(BM_ReliableDatagrams_Enet)->MeasureProcessCPUTime();

// An HTTP server thread on the loopback that answers every GET with a body of p_bytes.
class BodyServer {
 public:
  // The body is one block of 1 MiB sent again and again, so a 100 MiB download needs no 100 MiB in
  // the server. As in EchoServer, m_port has to be declared before m_listener.
  explicit BodyServer(int64_t p_bytes) : m_listener(Listener(&m_port)), m_body(size_t(1) << 20, 'd') {
    m_thread = std::thread([this, p_bytes] {
      // Connections are served one after another, each to its end, until the destructor's shutdown
      // makes accept fail. The request is read but not parsed, so every path gets the same body.
      for (int client; (client = accept(m_listener, nullptr, nullptr)) >= 0;) {
        char request[4096];
        (void)recv(client, request, sizeof(request), 0);
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(p_bytes) + "\r\nConnection: close\r\n\r\n";
        (void)send(client, head.data(), head.size(), MSG_NOSIGNAL);
        // send may take less than it is offered, so left falls by what was really sent. Each send
        // can start at the front of the block because all its bytes are the same, and the last one
        // is cut to what is left.
        for (int64_t left = p_bytes; left > 0;) {
          const ssize_t sent = send(client, m_body.data(),
                                    size_t(std::min<int64_t>(left, int64_t(m_body.size()))), MSG_NOSIGNAL);
          // A client that goes away ends its own body only: MSG_NOSIGNAL turns the broken
          // connection into an error result instead of a signal that would end the process.
          if (sent <= 0) break;
          left -= sent;
        }
        close(client);
      }
    });
  }
  ~BodyServer() {
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    m_thread.join();
  }
  BodyServer(const BodyServer&) = delete;
  BodyServer& operator=(const BodyServer&) = delete;
  [[nodiscard]] std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/body"; }

 private:
  int m_port = 0;
  int m_listener;
  std::string m_body;
  std::thread m_thread;
};

void BM_Download_Runner(benchmark::State& r_state) {
  NetScene scene;
  BodyServer server(kDownloadBytes);
  int64_t received = 0;
  for (auto _ : r_state) {
    // -1 means still waiting. The request holds a pointer to this local, so the iteration must not
    // move on before the callback has stored a size.
    std::atomic<int64_t> size{-1};
    auto done = [](data::HTTP_REQ_CONTEXT* p_record, void* p_size, int32_t* out_map) {
      // An incomplete request stores 0 rather than -1, so the wait ends and the size check after
      // the loop reports it.
      static_cast<std::atomic<int64_t>*>(p_size)->store(p_record->complete ? p_record->data_used : 0);
      *out_map = -1;
      return 0;
    };
    if (net::HttpGetAsync(server.Url().c_str(), done, nullptr, &size, 5000) < 0)
      return r_state.SkipWithError("no request was made");
    while (size.load() < 0) {
      (void)NetScene::Poll();
      // Yields the processor to the server and request threads, at the price of noticing the end
      // about half a millisecond late, little beside a 100 MiB transfer.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    received = size.load();
  }
  if (received != kDownloadBytes) r_state.SkipWithError("the body did not arrive whole");
  r_state.SetBytesProcessed(r_state.iterations() * kDownloadBytes);
}
BENCHMARK(BM_Download_Runner)->UseRealTime()->Unit(benchmark::kMillisecond);

// curl(1) fetching the body to p_target: /dev/null, or a file in memory (/dev/shm), which keeps
// the body as the runner's request does.
void DownloadWithCurl(benchmark::State& r_state, const char* p_target) {
  BodyServer server(kDownloadBytes);
  const std::string url = server.Url();
  for (auto _ : r_state) {
    // argv points into these strings, so they must live until posix_spawn has returned. The list
    // ends with a null pointer, as the call requires.
    std::vector<std::string> words = {"/usr/bin/curl", "-s", "-o", p_target, url};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      return r_state.SkipWithError("curl(1) did not start");
    // Waiting for the child puts curl's start and exit inside the measured time of each download,
    // and leaves no zombie behind.
    int status = 0;
    (void)waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r_state.SkipWithError("curl(1) failed");
  }
  r_state.SetBytesProcessed(r_state.iterations() * kDownloadBytes);
}

void BM_Download_Curl(benchmark::State& r_state) {
  DownloadWithCurl(r_state, "/dev/null");
}
// Wall time, since the work is done by the child process and the server thread while this thread
// mostly waits.
BENCHMARK(BM_Download_Curl)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Download_CurlToMemory(benchmark::State& r_state) {
  // The process id keeps two runs at the same time from writing to one file. Each iteration writes
  // the same file again, and it is removed after the last one, also when curl failed.
  const std::string file = "/dev/shm/runner_net_bench." + std::to_string(getpid());
  DownloadWithCurl(r_state, file.c_str());
  (void)unlink(file.c_str());
}
BENCHMARK(BM_Download_CurlToMemory)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
