// The http_* built-ins: requests through the HTTP transport with the connect time-out current when
// each starts, header text made from a ds_map, and the completions that build the HTTP event's map
// for a text, file or buffer response.
//
// Safe forms: a header name or value holding a carriage return or a line feed refuses the request
// (-1), since it would let the text start a header or a request of its own; a body is never read
// past its own bytes whatever length the header map asks for; a file response is written only
// when the transfer completed, through the sandbox (a temporary file renamed into place).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runner/data/Data.h"
#include "runner/net/Net_State.h"
#include "runner/script/Script.h"

namespace net {

namespace {

using script::RValue;
using script::VVObjectBase;

#define HTTP_BUILTIN(name)                                                                                \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, [[maybe_unused]] int p_argc, \
            [[maybe_unused]] RValue* p_args)

constexpr int32_t kMinConnectTimeoutMs = 1;
constexpr int32_t kMaxConnectTimeoutMs = 600000;
constexpr int32_t kEventDone = 0;
constexpr int32_t kEventFailed = -1;

void SetHttpNumber(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// Only http and https, spelled in lower case, are fetched.
bool IsHttpUrl(const char* p_url) {
  return std::strncmp(p_url, "http://", 7) == 0 || std::strncmp(p_url, "https://", 8) == 0;
}

// The steps every request built-in takes first; false when the request is not to be made.
bool MayRequest(const char* p_builtin, const char* p_url) {
  if (RefusedInLiveWallpaper(p_builtin)) return false;
  HttpLogErrors(true);
  return IsHttpUrl(p_url);
}

// --- Completions ---------------------------------------------------------------------------------

// Where a response goes: "result" names it (the file's path, or the buffer's position).
struct ResponseTarget {
  std::string file;     // a file response: the mapped path ("" when the sandbox refused the name)
  int32_t buffer = -1;  // a buffer response: the buffer's index
};

int32_t EventStatus(const data::HTTP_REQ_CONTEXT& p_record) {
  return p_record.complete ? kEventDone : kEventFailed;
}

const char* RecordUrl(const data::HTTP_REQ_CONTEXT& p_record) {
  return p_record.name ? p_record.name : "";
}

int32_t TextReply(data::HTTP_REQ_CONTEXT* p_record, void*, int32_t* out_map) {
  const std::string body(reinterpret_cast<const char*>(p_record->data), size_t(p_record->data_used));
  const char* keys[] = {"id", "url", "result", "http_status", "response_headers", "status"};
  const double reals[] = {
      double(p_record->id),          0, 0, double(p_record->status), double(p_record->header_map),
      double(EventStatus(*p_record))};
  const char* texts[] = {nullptr, RecordUrl(*p_record), body.c_str(), nullptr, nullptr, nullptr};
  *out_map = data::CreateDsMapFromPairs(6, keys, reals, texts);
  return data::kAsyncSubtypeHttp;
}

int32_t FileReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  const auto& target = *static_cast<const ResponseTarget*>(p_user_data);
  // A failed transfer leaves the file as it was.
  const bool written = p_record->complete && !target.file.empty() &&
                       data::WriteFileToSaveArea(target.file.c_str(), p_record->data, p_record->data_used);
  const char* keys[] = {"id", "url", "result", "http_status", "response_headers", "status"};
  const double reals[] = {double(p_record->id),
                          0,
                          0,
                          double(p_record->status),
                          double(p_record->header_map),
                          double(written ? kEventDone : kEventFailed)};
  const char* texts[] = {nullptr, RecordUrl(*p_record), target.file.c_str(), nullptr, nullptr, nullptr};
  *out_map = data::CreateDsMapFromPairs(6, keys, reals, texts);
  return data::kAsyncSubtypeHttp;
}

// The received bytes go into the buffer at its position (growing it), which moves past them.
int32_t BufferReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  const auto& target = *static_cast<const ResponseTarget*>(p_user_data);
  double position = -1;
  if (data::IBuffer* buffer = data::FindBufferByIndex(target.buffer)) {
    const int32_t end =
        data::CopyMemoryIntoBuffer(buffer, p_record->data, p_record->data_used, 0, p_record->data_used,
                                   buffer->Position(), true, false, false);
    if (end >= 0) (void)buffer->Seek(int32_t(data::BufferSeek::Start), end);
    position = buffer->Position();
  }
  const char* keys[] = {"id",     "url",           "result",        "http_status", "response_headers",
                        "status", "contentLength", "sizeDownloaded"};
  const double reals[] = {double(p_record->id),
                          0,
                          position,
                          double(p_record->status),
                          double(p_record->header_map),
                          double(EventStatus(*p_record)),
                          double(p_record->data_used),
                          double(p_record->data_used)};
  const char* texts[] = {nullptr, RecordUrl(*p_record), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  *out_map = data::CreateDsMapFromPairs(8, keys, reals, texts);
  return data::kAsyncSubtypeHttp;
}

void FreeFileTarget(data::HTTP_REQ_CONTEXT* p_record) {
  delete static_cast<ResponseTarget*>(p_record->user_data);
  p_record->user_data = nullptr;
}

// The buffer may be deleted again once its request has ended, however it ended.
void FreeBufferTarget(data::HTTP_REQ_CONTEXT* p_record) {
  auto* target = static_cast<ResponseTarget*>(p_record->user_data);
  if (data::IBuffer* buffer = data::FindBufferByIndex(target->buffer); buffer && --buffer->user_count < 0)
    platform::ReleaseConsole().Output("Decrementing buffer ref count to less than zero\n");
  delete target;
  p_record->user_data = nullptr;
}

// --- The built-ins ---------------------------------------------------------------------------------

HTTP_BUILTIN(HttpGet) {
  SetHttpNumber(r_result, -1);
  const char* url = script::ArgumentToString(p_args, 0);
  if (!MayRequest("http_get", url)) return;
  SetHttpNumber(r_result, HttpGetAsync(url, TextReply, nullptr, nullptr, HttpConnectTimeoutMs()));
}

HTTP_BUILTIN(HttpGetFile) {
  SetHttpNumber(r_result, -1);
  const std::string url = script::ArgumentToString(p_args, 0);
  if (!MayRequest("http_get_file", url.c_str())) return;
  char mapped[data::kBuiltinPathSize] = {};
  (void)data::MapPathForWrite(mapped, sizeof mapped, script::ArgumentToString(p_args, 1));
  auto* target = new ResponseTarget{mapped, -1};
  if (const size_t slash = target->file.find_last_of("/\\"); slash != std::string::npos && slash > 0)
    (void)data::CreateDirectoryTree(target->file.substr(0, slash).c_str());
  const int32_t id = HttpGetAsync(url.c_str(), FileReply, FreeFileTarget, target, HttpConnectTimeoutMs());
  if (id < 0) delete target;
  SetHttpNumber(r_result, id);
}

HTTP_BUILTIN(HttpPostString) {
  SetHttpNumber(r_result, -1);
  const std::string url = script::ArgumentToString(p_args, 0);
  if (!MayRequest("http_post_string", url.c_str())) return;
  SetHttpNumber(r_result, HttpPostAsync(url.c_str(), script::ArgumentToString(p_args, 1), TextReply, nullptr,
                                        nullptr, HttpConnectTimeoutMs()));
}

// http_request (url, method, header map, body): a string with text is the body; a buffer with used
// bytes is the body; a buffer without is where the response goes; anything else sends no body. A
// string is never read as a buffer's index: an empty text body would otherwise send a GET's reply
// into buffer 0 when one exists.
HTTP_BUILTIN(HttpRequestBuiltin) {
  SetHttpNumber(r_result, -1);
  if (RefusedInLiveWallpaper("http_request")) return;
  HttpLogErrors(true);
  const std::string url = script::ArgumentToString(p_args, 0);
  const std::string method = script::ArgumentToString(p_args, 1);
  const RValue& body_value = p_args[3];
  const bool text_body = script::IsKind(body_value, script::ValueKind::String) && body_value.pString &&
                         body_value.pString->Text()[0] != '\0';
  data::IBuffer* buffer = nullptr;
  int32_t buffer_index = -1;
  if (!script::IsKind(body_value, script::ValueKind::String)) {
    buffer_index = script::ArgumentToRefIndexInRange(p_args, 3, data::kTagBuffer, data::BufferTableCapacity(),
                                                     nullptr, true, true);
    buffer = data::FindBufferByIndex(buffer_index);
  }
  const bool buffer_body = buffer && buffer->UsedSize() > 0;
  // The body's own size (none: 0) is the first proposal, so that the header map can only shorten
  // it and the Content-Length written is what is sent.
  int64_t length = buffer_body ? buffer->UsedSize()
                   : text_body ? int64_t(std::strlen(body_value.pString->Text()))
                               : 0;
  bool cookie = false;
  std::string headers;
  if (!data::HeadersFromDsMap(script::ArgumentToInt32(p_args, 2), &length, &cookie, &headers)) return;
  if (!IsHttpUrl(url.c_str())) return;
  const int32_t timeout = HttpConnectTimeoutMs();
  int32_t id = -1;
  if (text_body) {
    const std::string_view text = body_value.pString->Text();
    const int64_t sent = length < 0 ? int64_t(text.size()) : std::min<int64_t>(length, int64_t(text.size()));
    id = HttpRequestAsync(url.c_str(), method.c_str(), headers.c_str(), text.data(), sent, TextReply, nullptr,
                          nullptr, timeout, cookie);
  } else if (buffer_body) {
    const int64_t sent = length < 0 ? buffer->UsedSize() : std::min<int64_t>(length, buffer->UsedSize());
    id = HttpRequestAsync(url.c_str(), method.c_str(), headers.c_str(), buffer->Data(), sent, TextReply,
                          nullptr, nullptr, timeout, cookie);
  } else if (buffer) {
    auto* target = new ResponseTarget{"", buffer_index};
    ++buffer->user_count;  // the buffer cannot be deleted until the response is in it
    id = HttpRequestAsync(url.c_str(), method.c_str(), headers.c_str(), nullptr, 0, BufferReply,
                          FreeBufferTarget, target, timeout, cookie);
    if (id < 0) {
      --buffer->user_count;
      delete target;
    }
  } else {
    id = HttpRequestAsync(url.c_str(), method.c_str(), headers.c_str(), nullptr, 0, TextReply, nullptr,
                          nullptr, timeout, cookie);
  }
  SetHttpNumber(r_result, id);
}

HTTP_BUILTIN(HttpGetConnectTimeout) {
  if (RefusedInLiveWallpaper("http_get_connect_timeout")) return;
  script::RValueFree(&r_result);
  script::RValueInitInt32(&r_result, HttpConnectTimeoutMs());
}

HTTP_BUILTIN(HttpSetConnectTimeout) {
  if (RefusedInLiveWallpaper("http_set_connect_timeout")) return;
  const int64_t asked = script::ArgumentToInt64(p_args, 0);
  SetHttpConnectTimeoutMs(int32_t(std::clamp<int64_t>(asked, kMinConnectTimeoutMs, kMaxConnectTimeoutMs)));
}

HTTP_BUILTIN(HttpGetRequestCrossorigin) {
  if (RefusedInLiveWallpaper("http_get_request_crossorigin")) return;
  script::RValueSetStringCopy(&r_result, "");
}

// Cross-origin settings belong to browsers: nothing to set here.
HTTP_BUILTIN(HttpSetRequestCrossorigin) {
  (void)RefusedInLiveWallpaper("http_set_request_crossorigin");
}

struct HttpBuiltinRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr HttpBuiltinRow kHttpRows[] = {
    {"http_get", 1, HttpGet},
    {"http_get_file", 2, HttpGetFile},
    {"http_post_string", 2, HttpPostString},
    {"http_request", 4, HttpRequestBuiltin},
    {"http_get_connect_timeout", 0, HttpGetConnectTimeout},
    {"http_set_connect_timeout", 1, HttpSetConnectTimeout},
    {"http_get_request_crossorigin", 0, HttpGetRequestCrossorigin},
    {"http_set_request_crossorigin", 1, HttpSetRequestCrossorigin},
};

}  // namespace

void RegisterHttpBuiltins() {
  for (const HttpBuiltinRow& row : kHttpRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace net
