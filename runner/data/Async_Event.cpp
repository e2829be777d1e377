// Asynchronous event records, the posting routines and the dispatch.
#include "runner/data/Async_Event.h"

#include <cstring>
#include <string>
#include <utility>

#include "runner/data/Buffer_Manager.h"
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

// The data owner's list and request counter; both guarded by "HttpMutex".
detail::AsyncList& List() {
  return DataSystem::State().async_events;
}

// The user data of posted events.
struct AsyncEventInfo {
  int32_t map;
  int32_t subtype;
  int32_t buffer;  // -1: none
};

int32_t PostedProcess(HTTP_REQ_CONTEXT*, void* p_user_data, int32_t* out_map) {
  auto* info = static_cast<AsyncEventInfo*>(p_user_data);
  *out_map = info->map;
  return info->subtype;
}

// Reached from both FinishRecord and DiscardAsyncEvents. After a run event FinishRecord has
// already destroyed the map, so the call here finds nothing; after a discard this is its only
// release. Nulling user_data makes a second call return at once.
void PostedCleanup(HTTP_REQ_CONTEXT* p_record) {
  auto* info = static_cast<AsyncEventInfo*>(p_record->user_data);
  if (!info) return;
  DsMapDestroyIfExists(info->map);
  if (info->buffer >= 0) FreeBufferByIndex(info->buffer);
  delete info;
  p_record->user_data = nullptr;
}

void Unlink(HTTP_REQ_CONTEXT* p_record) {
  // link points at the pointer that leads to the current record, first the list head and then each
  // next field, so removing the first record needs no separate case.
  for (HTTP_REQ_CONTEXT** link = &List().head; *link; link = &(*link)->next) {
    if (*link == p_record) {
      *link = p_record->next;
      p_record->next = nullptr;
      return;
    }
  }
}

// A temporary map of an interim HTTP event.
int32_t InterimMap(const HTTP_REQ_CONTEXT& p_record) {
  const char* keys[] = {"id", "status", "url", "contentLength", "sizeDownloaded"};
  const double reals[] = {double(p_record.id), 1, 0, double(p_record.content_length),
                          double(p_record.data_used)};
  const char* texts[] = {nullptr, nullptr, p_record.name ? p_record.name : "", nullptr, nullptr};
  return CreateDsMapFromPairs(5, keys, reals, texts);
}

// Runs a finished record's event and deletes it. The record is already unlinked.
void FinishRecord(HTTP_REQ_CONTEXT* p_record, AsyncEventRunner p_run_event) {
  Ds().async_load_map = -1;
  int32_t map = -1;
  // A record without a process callback gets subtype 0, below kFirstAsyncSubtype, so no event runs
  // and map stays -1, but it is still cleaned up and deleted.
  int32_t subtype = p_record->process ? p_record->process(p_record, p_record->user_data, &map) : 0;
  Ds().async_load_map = map;
  if (subtype >= kFirstAsyncSubtype && p_run_event) p_run_event(subtype);
  if (map >= 0) DsMapDestroyIfExists(map);
  Ds().async_load_map = -1;
  if (p_record->cleanup) p_record->cleanup(p_record);
  delete p_record;
}

}  // namespace

platform::Mutex& HttpMutex() {
  static platform::LazyMutex lock("HttpMutex");
  return lock.Get();
}

// Reading the id doesn't reserve it: a caller that needs it to match its own record has to hold
// HttpMutex from here until that record is constructed.
int32_t NextAsyncRequestId() {
  platform::MutexLock lock(HttpMutex());
  return List().counter;
}

int32_t* AsyncRequestCounterAddress() {
  return &List().counter;
}

// HttpMutex is held throughout, so no walk meets the record between its linking and the setting of
// its name, id and header map.
HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* p_name, int32_t p_data_size, ProcessCallback p_process,
                                   RecordCallback p_cleanup, void* p_user_data, bool p_append)
    : user_data(p_user_data), process(p_process), cleanup(p_cleanup) {
  platform::MutexLock http_lock(HttpMutex());
  platform::MutexLock ds_lock(DsMutex());
  if (p_data_size > 0) {
    data = static_cast<unsigned char*>(script::MemAlloc(uint64_t(p_data_size), false));
    if (data) std::memset(data, 0xFF, size_t(p_data_size));
    data_size = p_data_size;
  }
  detail::AsyncList& list = List();
  if (p_append && list.head) {
    HTTP_REQ_CONTEXT* tail = list.head;
    while (tail->next) tail = tail->next;
    tail->next = this;
  } else {
    next = list.head;
    list.head = this;
  }
  if (p_name) {
    size_t length = std::strlen(p_name);
    name = static_cast<char*>(script::MemAlloc(length + 1, false));
    if (name) std::memcpy(name, p_name, length + 1);
  }
  id = list.counter++;
  header_map = CreateDsMapFromPairs(0, nullptr, nullptr, nullptr);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  platform::MutexLock http_lock(HttpMutex());
  script::MemFree(data);
  script::MemFree(name);
  if (header_map != -1) DsMapDestroyIfExists(header_map);
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(const char* p_text) {
  if (!p_text) return;
  platform::MutexLock ds_lock(DsMutex());
  if (!FindDsMapByIndex(header_map)) {
    platform::DebugConsole().OutputError("Unable to find ResponseHeaders map\n");
    return;
  }
  const char* line = p_text;
  while (*line) {
    size_t length = std::strcspn(line, "\r\n");
    std::string text(line, length);
    // Only the first colon and space split the line, so a value may contain them too: "A: b: c"
    // stores "b: c" under "A". A line without them, such as an HTTP status line, is passed over.
    size_t colon = text.find(": ");
    if (colon != std::string::npos)
      (void)DsMapAddString(header_map, text.substr(0, colon).c_str(), text.c_str() + colon + 2);
    line += length;
    while (*line == '\r' || *line == '\n') ++line;
  }
}

// Replaces text still waiting from an earlier call rather than adding to it.
void HTTP_REQ_CONTEXT::KeepResponseHeaders(std::string p_text) {
  platform::MutexLock lock(HttpMutex());
  pending_headers = std::move(p_text);
}

HTTP_REQ_CONTEXT* PostAsyncEvent(int32_t p_map, int32_t p_subtype) {
  // The constructor takes this lock again, which works because it is re-entrant. Holding it here
  // too keeps a dispatch on another thread from reaching the record before its state is Complete.
  platform::MutexLock lock(HttpMutex());
  auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, PostedProcess, PostedCleanup,
                                      new AsyncEventInfo{p_map, p_subtype, -1}, true);
  record->state = int32_t(RequestState::Complete);
  return record;
}

void PostAsyncEventWithBuffer(int32_t p_map, int32_t p_buffer, int32_t p_subtype) {
  platform::MutexLock lock(HttpMutex());
  auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, PostedProcess, PostedCleanup,
                                      new AsyncEventInfo{p_map, p_subtype, p_buffer}, true);
  record->state = int32_t(RequestState::Complete);
}

void DispatchAsyncEvents(AsyncEventRunner p_run_event) {
  platform::MutexLock lock(HttpMutex());
  const uint64_t dispatch = ++List().dispatches;
  HTTP_REQ_CONTEXT* record = List().head;
  while (record) {
    if (record->active) {
      // Parsed before the state is looked at, so both interim and finishing events find the
      // headers in the map.
      if (!record->pending_headers.empty()) {
        record->ParseResponseHeaders(record->pending_headers.c_str());
        record->pending_headers.clear();
      }
      // A restart from the head calls this again, so it can run several times in one dispatch. A
      // state it changes takes effect at once, in the tests below.
      if (record->per_frame) record->per_frame(record);
      if (record->state == int32_t(RequestState::Receiving) && record->process) {
        // One interim event a dispatch: the walk restarts from the head after each completed
        // record, and an interim event that posts an event each time would otherwise run
        // without end.
        if (record->interim_dispatch != dispatch) {
          record->interim_dispatch = dispatch;
          int32_t map = InterimMap(*record);
          Ds().async_load_map = map;
          if (p_run_event) p_run_event(kAsyncSubtypeHttp);
          DsMapDestroyIfExists(map);
          Ds().async_load_map = -1;
        }
      } else if (record->state == int32_t(RequestState::Complete)) {
        // Unlinked first because event code may post records while it runs, and this one is
        // deleted afterwards; its next pointer can't carry the walk on.
        Unlink(record);
        FinishRecord(record, p_run_event);
        record = List().head;  // the walk starts again from the head
        continue;
      }
    }
    // Read after the callbacks and the interim event: what they appended joins this walk.
    record = record->next;
  }
}

void DiscardAsyncEvents() {
  platform::MutexLock lock(HttpMutex());
  // The head is read again each time, so a record that a cleanup callback adds is deleted too.
  // process is not called, so cleanup alone releases what the producer handed over.
  while (HTTP_REQ_CONTEXT* record = List().head) {
    List().head = record->next;
    record->next = nullptr;
    if (record->cleanup) record->cleanup(record);
    delete record;
  }
}

}  // namespace data
