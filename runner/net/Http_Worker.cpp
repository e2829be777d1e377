// The work of one HTTP request, on its worker's thread: libcurl's transfer with the safe
// forms of Http_Request.h, the response's headers into the record's map, its body into the
// record's data block, and the outcome into the record's fields.
#include <curl/curl.h>
#include <strings.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runner/host/Host.h"
#include "runner/net/Http_Request.h"
#include "runner/net/Socket_Types.h"
#include "runner/platform/Platform.h"

namespace net {

namespace {

constexpr long kStallBytesPerSecond = 1;
// libcurl's receive buffer: fewer, larger writes into the record's block.
constexpr long kReceiveBufferBytes = 512 * 1024;
// The largest header block of a response (libcurl's cap is on single lines only).
constexpr size_t kMaxResponseHeaderBytes = 256 * 1024;
constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";

struct Transfer {
  explicit Transfer(HttpRequest& r_request) : request(r_request) {}
  HttpRequest& request;
  CURL* easy = nullptr;
  std::string headers;  // the header block of the response being read
  int64_t received = 0;
  std::string refusal;  // why the runner stopped the transfer itself
  char error[CURL_ERROR_SIZE] = {};
};

// The address as error lines show it: without the user and password in front of the host, and
// without the query and fragment, which may carry tokens.
std::string UrlForLog(std::string_view p_url) {
  p_url = p_url.substr(0, p_url.find_first_of("?#"));
  const size_t scheme = p_url.find("://");
  const size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t at = p_url.find('@', host);
  if (at == std::string_view::npos || at > p_url.find('/', host)) return std::string(p_url);
  return std::string(p_url.substr(0, host)).append(p_url.substr(at + 1));
}

// A large body's block asks for huge pages: the body is written once from start to end, and a
// fault for every 4 KiB page of it cost more than the copy itself.
void PreferHugePages(unsigned char* p_block, int64_t p_size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (p_size < int64_t(2 * kHugePage)) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(p_block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p_block) + uintptr_t(p_size)) & ~(kHugePage - 1);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Makes room for p_size bytes (and a terminator) in the record's data block, by half again its
// size at least.
bool Reserve(HttpRequest& r_request, int64_t p_size) {
  if (int64_t(r_request.data_size) > p_size) return true;
  const int64_t grown = std::min<int64_t>(std::max<int64_t>(p_size + 1, int64_t(r_request.data_size) * 3 / 2),
                                          kMaxMessageBytes + 1);
  // A new block without zeroing (the body overwrites it) and the received bytes moved into it.
  auto* block = static_cast<unsigned char*>(script::MemAlloc(uint64_t(grown), false));
  if (!block) return false;
  PreferHugePages(block, grown);
  {
    platform::MutexLock lock(data::HttpMutex());
    if (r_request.data_used > 0) std::memcpy(block, r_request.data, size_t(r_request.data_used));
  }
  script::MemFree(r_request.data);
  r_request.data = block;
  platform::MutexLock lock(data::HttpMutex());
  r_request.data_size = int32_t(grown);
  return true;
}

// The final response's headers: its status, header map and length; false (the transfer ends)
// for a length over the cap.
bool TakeHeaders(Transfer& r_transfer, long p_status) {
  HttpRequest& request = r_transfer.request;
  curl_off_t length = -1;
  (void)curl_easy_getinfo(r_transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length > kMaxMessageBytes) {
    r_transfer.refusal = "response of " + std::to_string(length) + " bytes is over the limit of " +
                         std::to_string(kMaxMessageBytes) + " (" + UrlForLog(request.url) + ")";
    return false;
  }
  request.KeepResponseHeaders(r_transfer.headers);
  if (length >= 0 && !Reserve(request, length)) return false;
  platform::MutexLock lock(data::HttpMutex());
  request.status = int32_t(p_status);
  request.content_length = length >= 0 ? int32_t(length) : -1;
  request.state = int32_t(data::RequestState::Receiving);
  return true;
}

bool HasLocation(const std::string& p_headers) {
  for (size_t at = p_headers.find('\n'); at != std::string::npos; at = p_headers.find('\n', at + 1))
    if (strncasecmp(p_headers.c_str() + at + 1, "Location:", 9) == 0) return true;
  return false;
}

size_t OnHeader(char* p_data, size_t p_size, size_t p_count, void* p_transfer) {
  Transfer& transfer = *static_cast<Transfer*>(p_transfer);
  const size_t length = p_size * p_count;
  const std::string_view line(p_data, length);
  if (line.rfind("HTTP/", 0) == 0) transfer.headers.clear();  // each response of a redirect starts again
  if (transfer.headers.size() + length > kMaxResponseHeaderBytes) {
    transfer.refusal = "response headers over the limit of " + std::to_string(kMaxResponseHeaderBytes) +
                       " bytes (" + UrlForLog(transfer.request.url) + ")";
    return 0;
  }
  transfer.headers.append(line);
  if (line != "\r\n" && line != "\n") return length;
  long status = 0;
  (void)curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  // An interim answer, or a redirect that libcurl follows, is not the final response.
  if (status / 100 == 1 || (status / 100 == 3 && HasLocation(transfer.headers))) return length;
  return TakeHeaders(transfer, status) ? length : 0;
}

size_t OnBody(char* p_data, size_t p_size, size_t p_count, void* p_transfer) {
  Transfer& transfer = *static_cast<Transfer*>(p_transfer);
  HttpRequest& request = transfer.request;
  const size_t length = p_size * p_count;
  const int64_t total = transfer.received + int64_t(length);
  if (total > kMaxMessageBytes) {
    transfer.refusal = "response body over the limit of " + std::to_string(kMaxMessageBytes) + " (" +
                       UrlForLog(request.url) + ")";
    return 0;
  }
  if (!Reserve(request, total)) return 0;
  std::memcpy(request.data + transfer.received, p_data, length);
  transfer.received = total;
  platform::MutexLock lock(data::HttpMutex());
  request.data_used = int32_t(total);
  return length;
}

int OnProgress(void* p_transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(p_transfer)->request.abort.load() ? 1 : 0;
}

// The header lines of a general request, the body length its Content-Length header asks for
// (never more than the body holds), and whether it names a Content-Type.
curl_slist* HeaderList(const HttpRequest& p_request, size_t* io_body_length, bool* out_typed) {
  *out_typed = false;
  curl_slist* list = nullptr;
  std::string_view text = p_request.header_text;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    if (line.empty()) continue;
    if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
      const long long asked = std::atoll(line.c_str() + 15);
      if (asked >= 0) *io_body_length = std::min(*io_body_length, size_t(asked));
    }
    if (line.size() >= 13 && strncasecmp(line.c_str(), "Content-Type:", 13) == 0) *out_typed = true;
    list = curl_slist_append(list, line.c_str());
  }
  return list;
}

void SetBody(CURL* p_easy, const HttpRequest& p_request, size_t p_length) {
  (void)curl_easy_setopt(p_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(p_length));
  static const char kNoBody[] = "";
  const void* body = p_request.body.empty() ? static_cast<const void*>(kNoBody) : p_request.body.data();
  (void)curl_easy_setopt(p_easy, CURLOPT_POSTFIELDS, body);
}

// The method, headers and body of the request; the header list to free afterwards.
curl_slist* SetRequest(CURL* p_easy, const HttpRequest& p_request) {
  curl_slist* list = nullptr;
  switch (p_request.kind) {
    case HttpKind::Get:
      (void)curl_easy_setopt(p_easy, CURLOPT_HTTPGET, 1L);
      return nullptr;
    case HttpKind::Post:
      list = curl_slist_append(list, kFormContentType);
      list = curl_slist_append(list, "Expect:");
      SetBody(p_easy, p_request, p_request.body.size());
      break;
    case HttpKind::General: {
      size_t length = p_request.body.size();
      bool typed = false;
      list = HeaderList(p_request, &length, &typed);
      if (p_request.method == "GET" && p_request.body.empty()) {
        (void)curl_easy_setopt(p_easy, CURLOPT_HTTPGET, 1L);
      } else if (p_request.method == "HEAD") {
        (void)curl_easy_setopt(p_easy, CURLOPT_NOBODY, 1L);
      } else {
        if (p_request.method != "POST")
          (void)curl_easy_setopt(p_easy, CURLOPT_CUSTOMREQUEST, p_request.method.c_str());
        if (p_request.method == "POST" || !p_request.body.empty()) {
          list = curl_slist_append(list, "Expect:");
          // A general request carries only the caller's headers: not the form type a body
          // would otherwise get.
          if (!typed) list = curl_slist_append(list, "Content-Type:");
          SetBody(p_easy, p_request, length);
        }
      }
      break;
    }
  }
  (void)curl_easy_setopt(p_easy, CURLOPT_HTTPHEADER, list);
  return list;
}

void SetSafeForms(CURL* p_easy, const HttpRequest& p_request) {
  (void)curl_easy_setopt(p_easy, CURLOPT_NOSIGNAL, 1L);
  (void)curl_easy_setopt(p_easy, CURLOPT_PROTOCOLS_STR, "http,https");
  (void)curl_easy_setopt(p_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  (void)curl_easy_setopt(p_easy, CURLOPT_FOLLOWLOCATION, 1L);
  (void)curl_easy_setopt(p_easy, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
  (void)curl_easy_setopt(p_easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, p_request.connect_timeout_ms)));
  (void)curl_easy_setopt(p_easy, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  (void)curl_easy_setopt(p_easy, CURLOPT_LOW_SPEED_TIME, kHttpStallSeconds);
  (void)curl_easy_setopt(p_easy, CURLOPT_SSL_VERIFYPEER, 1L);
  (void)curl_easy_setopt(p_easy, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string& ca_file = host::GetHostOptions().ca_file;
  if (!ca_file.empty()) {
    (void)curl_easy_setopt(p_easy, CURLOPT_CAINFO, ca_file.c_str());
    (void)curl_easy_setopt(p_easy, CURLOPT_CAPATH, nullptr);
  }
}

}  // namespace

void StartHttpLibrary() {
  (void)curl_global_init(CURL_GLOBAL_DEFAULT);
}

void EndHttpLibrary() {
  curl_global_cleanup();
}

struct HttpTransferHandle {
  CURL* easy = nullptr;
};

void HttpTransferRelease::operator()(HttpTransferHandle* p_handle) const {
  if (p_handle) curl_easy_cleanup(p_handle->easy);
  delete p_handle;
}

void RunHttpRequest(HttpRequest& r_request, HttpTransfer& r_handle) {
  if (r_handle) {
    curl_easy_reset(r_handle->easy);
  } else if (CURL* made = curl_easy_init()) {
    r_handle.reset(new HttpTransferHandle{made});
  } else {
    r_request.error = "curl_easy_init: no transfer could be made";
    return;
  }
  Transfer transfer(r_request);
  transfer.easy = r_handle->easy;
  CURL* easy = transfer.easy;
  (void)curl_easy_setopt(easy, CURLOPT_URL, r_request.url.c_str());
  // Every request has a connection of its own, closed when its transfer ends, and takes nothing of
  // the one before on this handle: no TLS session (no cookie engine is ever on).
  (void)curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  (void)curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  (void)curl_easy_setopt(easy, CURLOPT_USERAGENT, kHttpUserAgent);
  SetSafeForms(easy, r_request);
  (void)curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
  (void)curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  (void)curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  (void)curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  (void)curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  (void)curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  (void)curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  (void)curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  (void)curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_slist* headers = SetRequest(easy, r_request);
  const CURLcode result = curl_easy_perform(easy);
  long status = 0;
  (void)curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK)
    r_request.error = !transfer.refusal.empty()
                          ? transfer.refusal
                          : std::string("curl_easy_perform: ") +
                                (transfer.error[0] ? transfer.error : curl_easy_strerror(result));
  curl_slist_free_all(headers);
  // A request that got no answer says so: its status is 0, not a success.
  platform::MutexLock lock(data::HttpMutex());
  r_request.status = int32_t(status);
  r_request.complete = result == CURLE_OK;
  r_request.data_used = int32_t(transfer.received);
}

}  // namespace net
