// 1,000 HTTP GETs with 8 in flight from the runner's transport (one request thread each, the
// frame's poll and dispatch serving their replies) to Python's http.server on the loopback, in a
// process of its own so that only the client's work is measured: processor time of the whole
// process (request threads included) per request. The threads and open files of the process are
// counted before and after each run of 1,000, and must be back where they started. The same-run
// peer is LÖVE 11.4 with its LuaSocket (bench/net/versus_love).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"

extern char** environ;

namespace {

constexpr int kRequests = 1000;
constexpr int kInFlight = 8;
constexpr int32_t kTimeoutMs = 5000;
constexpr auto kFramePause = std::chrono::milliseconds(1);  // between polls: a fast frame loop
constexpr auto kSettle = std::chrono::seconds(5);           // for idle workers to leave the process
constexpr auto kSettlePoll = std::chrono::milliseconds(10);

// The entries of a /proc/self folder (its threads or its open files), "." and ".." left out.
int CountEntries(const char* p_folder) {
  DIR* folder = opendir(p_folder);
  if (!folder) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return count - (std::string(p_folder) == "/proc/self/fd" ? 1 : 0);  // the listing's own handle
}

// Python's http.server (the network tests' peer) in a child process, on a port it chose.
class PythonServer {
 public:
  PythonServer() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<std::string> words = {"/usr/bin/python3", RUNNER_HTTP_PEER};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    m_output = fdopen(pipe_ends[0], "r");
    if (m_pid > 0 && m_output && std::fscanf(m_output, "PORT %d", &m_port) != 1) m_port = 0;
  }
  ~PythonServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      (void)waitpid(m_pid, nullptr, 0);
    }
    if (m_output) std::fclose(m_output);
  }
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;
  [[nodiscard]] int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  FILE* m_output = nullptr;
  int m_port = 0;
};

struct Progress {
  int started = 0;
  int ended = 0;
  int failed = 0;
};

int32_t CountReply(data::HTTP_REQ_CONTEXT* p_record, void* p_progress, int32_t* out_map) {
  auto* progress = static_cast<Progress*>(p_progress);
  ++progress->ended;
  if (p_record->status != 200 || p_record->data_used != int32_t(sizeof "hello world" - 1)) ++progress->failed;
  *out_map = -1;
  return 0;
}

// One run: kRequests GETs, a new one started as each reply is served, kInFlight at a time.
bool RunRequests(const std::string& p_url, Progress* r_progress) {
  while (r_progress->ended < kRequests) {
    while (r_progress->started < kRequests && r_progress->started - r_progress->ended < kInFlight) {
      if (net::HttpGetAsync(p_url.c_str(), CountReply, nullptr, r_progress, kTimeoutMs) < 0) return false;
      ++r_progress->started;
    }
    std::this_thread::sleep_for(kFramePause);
    net::HttpPollThreads();
    data::DispatchAsyncEvents([](int32_t) {});
  }
  return r_progress->failed == 0;
}

// Waits a moment for ended threads to leave; true when both counts are back.
bool BackToStart(int p_threads, int p_files, int* out_threads, int* out_files) {
  const auto start = std::chrono::steady_clock::now();
  do {
    *out_threads = CountEntries("/proc/self/task");
    *out_files = CountEntries("/proc/self/fd");
    if (*out_threads == p_threads && *out_files == p_files) return true;
    std::this_thread::sleep_for(kSettlePoll);
  } while (std::chrono::steady_clock::now() - start < kSettle);
  return false;
}

void BM_HttpGets_Runner(benchmark::State& r_state) {
  bench::StartBenchRuntime();
  host::HostSystem host_owner;
  net::NetSystem net_owner;
  host::ClockStart(false);
  PythonServer server;
  if (server.Port() <= 0) return r_state.SkipWithError("the Python server did not start");
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/hello";
  int threads = 0, files = 0, threads_after = 0, files_after = 0;
  for (auto _ : r_state) {
    threads = CountEntries("/proc/self/task");
    files = CountEntries("/proc/self/fd");
    Progress progress;
    if (!RunRequests(url, &progress)) return r_state.SkipWithError("a request failed");
    r_state.PauseTiming();  // the wait for the workers to leave is not the requests' work
    const bool back = BackToStart(threads, files, &threads_after, &files_after);
    r_state.ResumeTiming();
    if (!back) {
      const std::string left = "threads " + std::to_string(threads) + " -> " + std::to_string(threads_after) +
                               ", open files " + std::to_string(files) + " -> " + std::to_string(files_after);
      return r_state.SkipWithError(left.c_str());
    }
  }
  data::DiscardAsyncEvents();
  r_state.counters["requests"] = kRequests;
  r_state.counters["cpu_per_request"] = benchmark::Counter(
      double(r_state.iterations()) * kRequests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  r_state.counters["threads_start"] = threads;
  r_state.counters["threads_end"] = threads_after;
  r_state.counters["files_start"] = files;
  r_state.counters["files_end"] = files_after;
}
BENCHMARK(BM_HttpGets_Runner)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
