// The main thread's side of HTTP requests: making them, starting or queueing their threads,
// polling the threads that ended, and stopping them all when the runner stops.
#include "runner/net/Http_Request.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "runner/net/Net_State.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

HttpRequests& Requests() {
  return Net().http;
}

HttpRequestState WaitingState(HttpKind p_kind) {
  switch (p_kind) {
    case HttpKind::Post:
      return HttpRequestState::WaitingPost;
    case HttpKind::General:
      return HttpRequestState::WaitingGeneral;
    default:
      return HttpRequestState::WaitingGet;
  }
}

// The dispatch phase reads this field while workers write it, hence "HttpMutex" even for one
// store.
void SetState(HttpRequest& r_request, int32_t p_state) {
  platform::MutexLock lock(data::HttpMutex());
  r_request.state = p_state;
}

// A worker's thread: its first request, then each one handed to it while it lingers.
void WorkerLoop(HttpWorker& r_worker, HttpRequest* p_first) {
  // Lives as long as the thread, so later requests reuse the libcurl handle that the first one
  // made.
  HttpTransfer transfer;
  for (HttpRequest* request = p_first; request != nullptr;) {
    RunHttpRequest(*request, transfer);
    std::unique_lock<std::mutex> lock(r_worker.lock);
    // Set with the lock held until wait_for gives it up: a main thread that sees done and hands
    // over a request blocks until this worker is really waiting, so the wake-up is not lost.
    r_worker.done.store(true);
    r_worker.wake.wait_for(lock, kHttpWorkerLinger, [&] { return r_worker.next || r_worker.stop; });
    request = std::exchange(r_worker.next, nullptr);
    // Decided under the same lock as the hand-over: either next was set in time and is run, or the
    // main thread finds leaving set and looks for another worker.
    if (!request) r_worker.leaving = true;
  }
}

// Hands the request to an idle worker that has not left: false when none takes it.
bool HandToIdleWorker(HttpRequest& r_request) {
  HttpRequests& requests = Requests();
  while (!requests.idle.empty()) {
    std::unique_ptr<HttpWorker> worker = std::move(requests.idle.back());
    requests.idle.pop_back();
    {
      std::lock_guard<std::mutex> lock(worker->lock);
      if (!worker->leaving && !worker->stop) {
        worker->request = worker->next = &r_request;
        // Cleared before the lock is released. The worker needs that lock to wake, so this cannot
        // wipe out the done of the new request.
        worker->done.store(false);
        worker->wake.notify_one();
      }
    }
    // HttpPollThreads nulled this pointer when the worker went idle, so it matches only if the
    // hand-over above took place.
    if (worker->request == &r_request) {
      requests.running.push_back(std::move(worker));
      return true;
    }
    worker->thread.join();  // it has left its loop
  }
  return false;
}

// Starts the request on a worker: false when all are busy. A thread that cannot be made leaves
// the request to be removed without an event.
bool StartThread(HttpRequest& r_request) {
  HttpRequests& requests = Requests();
  // A worker that has finished still counts until HttpPollThreads moves it to idle; idle workers
  // do not count.
  if (requests.running.size() >= kMaxHttpThreads) return false;
  if (HandToIdleWorker(r_request)) return true;
  auto worker = std::make_unique<HttpWorker>();
  worker->request = &r_request;
  HttpWorker* started = worker.get();
  try {
    // The thread keeps the plain HttpWorker address, which stays valid when the unique_ptr moves
    // between the running and idle lists.
    worker->thread = std::thread([started, first = &r_request] { WorkerLoop(*started, first); });
  } catch (const std::system_error& p_error) {
    NetLog().Output("Create Http Thread: %s\n", p_error.what());
    platform::MutexLock lock(data::HttpMutex());
    r_request.process = nullptr;  // removed at the next dispatch, without an event
    r_request.state = int32_t(data::RequestState::Complete);
    // True although nothing runs: false would make Start queue the request and overwrite its
    // Complete state.
    return true;
  }
  requests.running.push_back(std::move(worker));
  return true;
}

int32_t Start(HttpRequest* p_request) {
  const int32_t id = p_request->id;
  if (!StartThread(*p_request)) {
    SetState(*p_request, int32_t(WaitingState(p_request->kind)));
    Requests().waiting.push_back(p_request);
  }
  return id;
}

}  // namespace

HttpRequest::HttpRequest(HttpKind p_kind, const char* p_url, ProcessCallback p_process,
                         RecordCallback p_cleanup, void* p_user_data, int32_t p_connect_timeout_ms)
    : HTTP_REQ_CONTEXT(p_url, kHttpBufferBytes, p_process, p_cleanup, p_user_data, true),
      kind(p_kind),
      url(p_url ? p_url : ""),
      connect_timeout_ms(p_connect_timeout_ms) {}

int32_t HttpGetAsync(const char* p_url, HttpProcessCallback p_process, HttpCleanupCallback p_cleanup,
                     void* p_user_data, int32_t p_connect_timeout_ms) {
  if (!p_url) return -1;
  return Start(
      new HttpRequest(HttpKind::Get, p_url, p_process, p_cleanup, p_user_data, p_connect_timeout_ms));
}

int32_t HttpPostAsync(const char* p_url, const char* p_text, HttpProcessCallback p_process,
                      HttpCleanupCallback p_cleanup, void* p_user_data, int32_t p_connect_timeout_ms) {
  if (!p_url) return -1;
  auto* request =
      new HttpRequest(HttpKind::Post, p_url, p_process, p_cleanup, p_user_data, p_connect_timeout_ms);
  // The body must be in place before Start, as the worker may read it at once. The terminator is
  // left out: "a=1" gives 3 bytes.
  if (p_text) request->body.assign(p_text, p_text + std::strlen(p_text));
  return Start(request);
}

int32_t HttpRequestAsync(const char* p_url, const char* p_method, const char* p_headers, const void* p_body,
                         int64_t p_body_length, HttpProcessCallback p_process, HttpCleanupCallback p_cleanup,
                         void* p_user_data, int32_t p_connect_timeout_ms, bool p_no_cookies) {
  if (!p_url) return -1;
  auto* request =
      new HttpRequest(HttpKind::General, p_url, p_process, p_cleanup, p_user_data, p_connect_timeout_ms);
  request->method = p_method ? p_method : "GET";
  request->header_text = p_headers ? p_headers : "";
  request->no_cookies = p_no_cookies;
  const auto* body = static_cast<const uint8_t*>(p_body);
  // A negative length means text up to its terminator: "abc" with -1 gives 3 bytes, with 2 gives
  // 2. A null body gives 0 whatever the length says.
  const size_t length = !body               ? 0
                        : p_body_length < 0 ? std::strlen(static_cast<const char*>(p_body))
                                            : size_t(p_body_length);
  if (length) request->body.assign(body, body + length);
  return Start(request);
}

void HttpPollThreads() {
  if (!NetSystem::Exists()) return;
  HttpRequests& requests = Requests();
  // The index moves on only past a busy worker; after a removal, slot i holds another worker that
  // must be looked at too.
  for (size_t i = 0; i < requests.running.size();) {
    HttpWorker& worker = *requests.running[i];
    if (!worker.done.load()) {
      ++i;
      continue;
    }
    HttpRequest& request = *worker.request;
    worker.request = nullptr;
    // The worker stored done after its last write to error, so the text can be read here without a
    // lock.
    if (!request.error.empty() && requests.log_errors)
      NetLog().OutputError("HttpError:%s\n", request.error.c_str());
    SetState(request, int32_t(data::RequestState::Complete));
    // Taken before the removal below, which would make the count 7.
    const bool was_full = requests.running.size() == kMaxHttpThreads;
    // Goes idle before a waiting request starts, so HandToIdleWorker, which takes from the back,
    // tries this worker first.
    requests.idle.push_back(std::move(requests.running[i]));
    // The last worker fills the gap, so order is not kept. With 8 running and slot 2 done, slot 7
    // moves to 2 and a waiting request's worker is appended at 7.
    requests.running[i] = std::move(requests.running.back());
    requests.running.pop_back();
    if (was_full && !requests.waiting.empty()) {
      HttpRequest* next = requests.waiting.back();
      requests.waiting.pop_back();
      // Must come before StartThread: once running, the worker sets Receiving itself, and a later
      // Created would overwrite that.
      SetState(*next, int32_t(data::RequestState::Created));
      (void)StartThread(*next);
    }
  }
  // Workers that lingered without a request have left: their threads are joined.
  std::erase_if(requests.idle, [](std::unique_ptr<HttpWorker>& r_worker) {
    bool leaving = false;
    {
      std::lock_guard<std::mutex> lock(r_worker->lock);
      leaving = r_worker->leaving;
    }
    // Joined before the erase, since destroying a std::thread that is still joinable ends the
    // program.
    if (leaving) r_worker->thread.join();
    return leaving;
  });
}

void StopHttpRequests() {
  HttpRequests& requests = Requests();
  // All transfers are told to abort before any join, so they wind down together. The worker's
  // progress callback sees the flag and makes libcurl give up.
  for (std::unique_ptr<HttpWorker>& worker : requests.running) worker->request->abort.store(true);
  for (auto* workers : {&requests.running, &requests.idle})
    for (std::unique_ptr<HttpWorker>& worker : *workers) {
      {
        // Under the lock, stop cannot fall between a worker's check of its condition and its
        // sleep, where the notify would be missed.
        std::lock_guard<std::mutex> lock(worker->lock);
        worker->stop = true;
      }
      worker->wake.notify_one();
    }
  for (auto* workers : {&requests.running, &requests.idle})
    for (std::unique_ptr<HttpWorker>& worker : *workers) worker->thread.join();
  requests.running.clear();
  requests.idle.clear();
  // These requests have no thread to stop; only the pointers are dropped here.
  requests.waiting.clear();
}

// Read when a request's end is polled, so it also applies to requests already running.
void HttpLogErrors(bool p_on) {
  Requests().log_errors = p_on;
}

int32_t HttpConnectTimeoutMs() {
  return Requests().connect_timeout_ms;
}

// Requests already made keep the time-out copied into them at construction.
void SetHttpConnectTimeoutMs(int32_t p_ms) {
  Requests().connect_timeout_ms = p_ms;
}

}  // namespace net
