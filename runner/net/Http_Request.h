#pragma once
// HTTP requests: GETs, form POSTs and general requests (a method, headers and a body), each run on
// a worker thread of its own over libcurl, at most 8 at once; further ones wait without a thread,
// and each time one ends the most recently made waiting one starts. A worker whose request has
// ended stays for kHttpWorkerLinger to take the next request handed to it, then ends: starting a
// thread for every request cost more than the request itself when several run at once. The caller makes the
// request and gets its id at once; the worker connects, sends and reads the whole response into the request's
// record; the frame's asynchronous phase turns the record's progress and end into HTTP events through the
// caller's callbacks (the record is the asynchronous-event record of Async_Event.h).
//
// Safe forms: only http and https are fetched, redirects included; TLS certificates are always
// verified (against the -cafile testing aid's file when it is given); a response whose length
// says more than kMaxMessageBytes, or whose body grows past it, ends with an error; a transfer
// that stalls (under 1 byte a second for kHttpStallSeconds) ends through libcurl's low-speed
// limit; the connect has its time-out; error lines name the address without its user, password,
// query or fragment.
//
// Threads: a worker writes only its own record: its body and header map while it runs, and the
// fields the asynchronous phase reads (state, counts, status) under "HttpMutex". The main thread
// makes records, polls the thread table (HttpPollThreads) and reads a record's body only once its
// worker has finished it (state 7). A worker's hand-over fields are under its own lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runner/data/Data.h"

namespace net {

inline constexpr char kHttpUserAgent[] = "Tessarine HTTP";
inline constexpr size_t kMaxHttpThreads = 8;
inline constexpr int32_t kHttpBufferBytes = 128 * 1024;
inline constexpr int32_t kDefaultHttpConnectTimeoutMs = 60000;
inline constexpr long kHttpStallSeconds = 30;
inline constexpr long kHttpMaxRedirects = 10;
inline constexpr std::chrono::milliseconds kHttpWorkerLinger{1000};

// The states of a request beyond the asynchronous record's own (Created 1, Receiving 3, Complete 7).
enum class HttpRequestState : int32_t {
  Opened = 5,       // a GET, a form POST, or a general request whose method is "GET"
  OpenedPost = 6,   // a general request whose method is "POST"
  WaitingPost = 8,  // waiting for a free thread
  WaitingGet = 9,
  WaitingGeneral = 10,
};

enum class HttpKind { Get, Post, General };

// One request: what to send, and what its worker reads back.
class HttpRequest final : public data::HTTP_REQ_CONTEXT {
 public:
  HttpRequest(HttpKind p_kind, const char* p_url, ProcessCallback p_process, RecordCallback p_cleanup,
              void* p_user_data, int32_t p_connect_timeout_ms);

  HttpKind kind;
  std::string url;
  std::string method;         // general requests
  std::string header_text;    // general requests: "Name: value" lines
  std::vector<uint8_t> body;  // POST and general requests
  bool no_cookies = false;
  int32_t connect_timeout_ms;
  std::string error;               // the first failure's text, empty when none
  std::atomic<bool> abort{false};  // set when the runner stops: the worker gives up
};

// One worker thread: running a request, or idle for a while after one.
struct HttpWorker {
  HttpRequest* request = nullptr;  // the main thread's: the request it runs
  std::thread thread;
  std::atomic<bool> done{false};  // the request has been run
  std::mutex lock;
  std::condition_variable wake;
  HttpRequest* next = nullptr;  // handed over while idle (under lock)
  bool stop = false;            // the runner stops (under lock)
  bool leaving = false;         // it takes no more requests (under lock)
};

// The program's requests (the owner's part).
struct HttpRequests {
  std::vector<std::unique_ptr<HttpWorker>> running;  // at most kMaxHttpThreads
  std::vector<std::unique_ptr<HttpWorker>> idle;     // done with their requests, lingering
  std::vector<HttpRequest*> waiting;                 // in creation order
  bool log_errors = false;  // "HttpError:%s" lines, once a script's HTTP built-in has run
  int32_t connect_timeout_ms = kDefaultHttpConnectTimeoutMs;
};

// A worker's libcurl transfer, made for its first request and reset for each next one (its
// connections are closed after every transfer, so an idle worker holds no socket of a request).
struct HttpTransferHandle;
struct HttpTransferRelease {
  void operator()(HttpTransferHandle* p_handle) const;
};
using HttpTransfer = std::unique_ptr<HttpTransferHandle, HttpTransferRelease>;

// The worker's whole request (Http_Worker.cpp): runs on the worker's thread, with its transfer.
void RunHttpRequest(HttpRequest& r_request, HttpTransfer& r_transfer);
// libcurl's process-wide start and end (the owner's construction and destruction, no request
// running).
void StartHttpLibrary();
void EndHttpLibrary();

// Stops every running request and waits for its thread (the owner's end).
void StopHttpRequests();

}  // namespace net
