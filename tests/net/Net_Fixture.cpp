// The network tests' runtime, their peer processes and their certificates.
#include "tests/net/Net_Fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "tests/support/Test_Paths.h"
#include "tests/support/Wait_Limit.h"

// Drives network tests by hand, one frame at a time: Poll services the sockets and the HTTP
// threads, then dispatches the queued asynchronous events through Capture, which copies each
// event's map into an EventRecord. PollUntil repeats this under the virtual clock until a
// predicate over the gathered events holds. A file-level pointer links the dispatch callback to
// the list being filled, so it is set only around the dispatch. Outside programs run through
// posix_spawn: PeerProcess keeps a pipe on a peer's output, while RunQuietly waits for each
// openssl step of MakeCertificates.
extern char** environ;

namespace net::testing_support {

namespace {

// A sixtieth of a second in whole microseconds: 1,000,000 / 60 = 16,666.7, rounded up.
constexpr int64_t kFrameMicroseconds = 16667;

EventList* g_capturing = nullptr;  // the list Poll's dispatch fills, while it runs

std::string BufferText(int32_t p_index) {
  data::IBuffer* buffer = data::FindBufferByIndex(p_index);
  if (!buffer) return "<no buffer>";
  return std::string(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->UsedSize()));
}

// The asynchronous dispatch's runner: keeps what the running event's map holds.
void Capture(int32_t p_subtype) {
  EventRecord record;
  record.subtype = p_subtype;
  if (const data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap())) {
    map->ForEach([&](const data::DsMapEntry& p_entry) {
      // The record's maps are keyed by text, so entries with another kind of key are left out.
      if (!script::IsKind(p_entry.key, script::ValueKind::String)) return;
      const std::string key = p_entry.key.pString->Text();
      // The value's kind picks the field. A Ref is read as a buffer index whatever its key is, and
      // leaves nothing in numbers or texts, so Has is false for it.
      if (script::IsKind(p_entry.value, script::ValueKind::String))
        record.texts[key] = p_entry.value.pString->Text();
      else if (script::IsKind(p_entry.value, script::ValueKind::Ref))
        record.buffer = BufferText(int32_t(uint32_t(p_entry.value.v64)));
      else
        record.numbers[key] = script::RValueToReal(p_entry.value);
      // The value is the index of a second ds_map, whose texts are copied now, along with the rest
      // of the event.
      if (key == "response_headers") record.headers = MapTexts(int32_t(script::RValueToReal(p_entry.value)));
    });
  }
  if (g_capturing) g_capturing->push_back(std::move(record));
}

// Runs a program to its end with its output thrown away: its exit code, or -1.
int RunQuietly(const std::vector<std::string>& p_arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : p_arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first argument must be the program's path, and the
  // list must not be empty.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; after a failure there is no child to wait for.
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// A missing key reads as -12345, so it is not mistaken for a real 0, and an event without a "type"
// entry matches none of the types 1 to 4.
double EventRecord::Number(const std::string& p_key) const {
  auto found = numbers.find(p_key);
  return found == numbers.end() ? -12345 : found->second;
}

std::string EventRecord::Text(const std::string& p_key) const {
  auto found = texts.find(p_key);
  return found == texts.end() ? "<none>" : found->second;
}

void NetTest::SetUp() {
  BuiltinCallTest::SetUp();
  m_host.emplace();
  host::ClockStart(true);
  m_net.emplace();
  data::RegisterBufferBuiltins();
  RegisterNetworkBuiltins();
}

void NetTest::TearDown() {
  m_net.reset();
  // Queued events can refer to buffers by index, so they are dropped before the buffers are freed.
  data::DiscardAsyncEvents();
  data::FreeAllBuffers();
  m_host.reset();
  BuiltinCallTest::TearDown();
}

EventList NetTest::Poll() {
  EventList events;
  // Both polls come before the dispatch, so that events they post are captured in this same call.
  NetworkPoll();
  HttpPollThreads();
  g_capturing = &events;
  data::DispatchAsyncEvents(Capture);
  // The list is a local of this call, so the pointer is cleared before it goes out of reach.
  g_capturing = nullptr;
  return events;
}

EventList NetTest::PollUntil(const std::function<bool(const EventList&)>& p_done, const char* p_what,
                             double p_seconds) {
  EventList gathered;
  ::testing_support::WaitLimit limit(p_seconds);
  // The predicate is tried before the first poll and sees only what this call gathered. Whole
  // polls are appended, so the result can hold more events than were waited for; a later call will
  // not see them again.
  while (!p_done(gathered)) {
    if (!limit.Left()) {
      // This failure does not end the test: the caller still gets the partial list and has to
      // check its size before indexing.
      ADD_FAILURE() << "timed out waiting for " << p_what << "; the log:\n" << m_log.Captured();
      break;
    }
    for (EventRecord& event : Poll()) gathered.push_back(std::move(event));
    Advance(kFrameMicroseconds);
    // The real pause lets other threads and processes work. A thousand rounds sleep for about one
    // real second but move the runner's clock by 16.667 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return gathered;
}

void NetTest::Advance(int64_t p_microseconds) {
  host::PreciseSleep(p_microseconds, false);
}

RValue NetTest::Bytes(const std::string& p_bytes) {
  // An empty string still gets a one-byte buffer; its used size is then set to 0 below.
  RValue buffer = Call("buffer_create", {Num(double(std::max<size_t>(p_bytes.size(), 1))), Num(1), Num(1)});
  data::IBuffer* target = data::FindBufferByIndex(int32_t(uint32_t(buffer.v64)));
  if (!p_bytes.empty()) std::memcpy(target->Data(), p_bytes.data(), p_bytes.size());
  // The bytes were copied through the raw pointer, so the used size has to be set by hand.
  target->SetUsedSize(int32_t(p_bytes.size()));
  return buffer;
}

EventList NetTest::OfType(const EventList& p_events, int p_type) {
  EventList found;
  for (const EventRecord& event : p_events)
    if (event.Number("type") == p_type) found.push_back(event);
  return found;
}

// --- Peers ---------------------------------------------------------------------------------------

PeerProcess::PeerProcess(const std::string& p_program, const std::vector<std::string>& p_arguments) {
  int pipe_ends[2];
  // Close-on-exec keeps both ends out of peers started later; this child keeps only the copy that
  // dup2 places on its standard output.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = {p_program};
  words.insert(words.end(), p_arguments.begin(), p_arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  if (posix_spawn(&m_pid, p_program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end left open, reading would not reach the end of the output after the
  // peer exits.
  close(pipe_ends[1]);
  m_output = pipe_ends[0];
}

PeerProcess::~PeerProcess() {
  (void)Wait(0);  // stops it when it has not ended by itself
  if (m_output >= 0) close(m_output);
}

std::optional<std::string> PeerProcess::ReadLine(double p_seconds) {
  ::testing_support::WaitLimit limit(p_seconds);
  for (;;) {
    // Kept bytes are searched before any waiting. A chunk "PORT 5\nready\n" gives "PORT 5" now and
    // leaves "ready\n" for the next call.
    const size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
      std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return line;
    }
    const int64_t wait_ms = limit.NextWaitMs();
    if (m_output < 0 || wait_ms <= 0) return std::nullopt;
    pollfd polled{m_output, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, where the remaining time decides.
    if (poll(&polled, 1, int(wait_ms)) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(m_output, chunk, sizeof(chunk));
    // At the end of the output, a last line without its newline is not returned.
    if (got <= 0) return std::nullopt;
    m_pending.append(chunk, size_t(got));
  }
}

int PeerProcess::Port(double p_seconds) {
  std::optional<std::string> line = ReadLine(p_seconds);
  // rfind at position 0 tests the prefix. The line is consumed either way, so a second call would
  // look at the next one.
  if (!line || line->rfind("PORT ", 0) != 0) return 0;
  return std::atoi(line->c_str() + 5);
}

int PeerProcess::Wait(double p_seconds) {
  // Nothing was started, or an earlier Wait already collected the exit code, which is handed out
  // once.
  if (m_pid <= 0) return -1;
  ::testing_support::WaitLimit limit(p_seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) break;
    if (!limit.Left()) {
      kill(m_pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(m_pid, &status, WNOHANG) != m_pid) {
        // SIGKILL cannot be caught, so the blocking wait that follows collects the child and
        // leaves no zombie.
        kill(m_pid, SIGKILL);
        (void)waitpid(m_pid, &status, 0);
      }
      m_pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Once collected, the pid may be reused by the system, so it is forgotten and not signalled
  // again.
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> MapTexts(int32_t p_map) {
  std::map<std::string, std::string> texts;
  if (const data::CDS_Map* map = data::FindDsMapByIndex(p_map))
    map->ForEach([&](const data::DsMapEntry& p_entry) {
      if (script::IsKind(p_entry.key, script::ValueKind::String) &&
          script::IsKind(p_entry.value, script::ValueKind::String))
        texts[p_entry.key.pString->Text()] = p_entry.value.pString->Text();
    });
  return texts;
}

int FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  // The port in the address is still 0, so the kernel picks one and getsockname reads it back. If
  // either call fails, the result is 0.
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(probe);
  return port;
}

std::string PeerScript(const std::string& p_name) {
  return std::string(test_paths::kNetPeers) + "/" + p_name;
}

std::string PeerPython() {
  return test_paths::kPeerPython;
}

std::string Openssl() {
  return test_paths::kOpenssl;
}

std::optional<TestCertificates> MakeCertificates(const std::string& p_folder, const std::string& p_name) {
  const std::string base = p_folder + "/" + p_name;
  TestCertificates made{base + "-ca.pem", base + "-server.pem", base + "-server.key"};
  const std::string ca_key = base + "-ca.key", request = base + "-server.csr", extensions = base + "-ext.cnf";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it. Both names are listed so that a client may connect by address or as
  // localhost.
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  // The order matters: the first step makes the self-signed authority, the second the server's key
  // and request, and the third signs that request with the authority's key.
  const std::vector<std::vector<std::string>> steps = {
      {Openssl(), "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", ca_key, "-out", made.authority, "-days", "2", "-subj", "/CN=" + p_name + " test authority"},
      {Openssl(), "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       made.key, "-out", request, "-subj", "/CN=127.0.0.1"},
      {Openssl(), "x509", "-req", "-in", request, "-CA", made.authority, "-CAkey", ca_key, "-CAcreateserial",
       "-out", made.certificate, "-days", "2", "-extfile", extensions},
  };
  for (const std::vector<std::string>& step : steps)
    if (RunQuietly(step) != 0) return std::nullopt;
  return made;
}

}  // namespace net::testing_support
