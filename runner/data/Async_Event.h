#pragma once
// Asynchronous event records: the record behind every event that finishes away from the
// script's call (HTTP replies, buffer saves and loads, dialogs, posted events), the list of
// records under "HttpMutex", the posting routines, and the dispatch that the frame's
// asynchronous phase runs.
//
// Invariants: a record is in the list from its constructor until the dispatch unlinks it;
// records are destroyed only after they are unlinked; ids come from one counter shared by
// every kind of record. Each record owns a header map (a ds_map slot) from its construction
// to its destruction. An event's `async_load` map is destroyed right after the event.
//
// Threads: any thread may construct records or post events; creation, destruction and every
// walk of the list hold "HttpMutex" (re-entrant), then "DsMutex" where maps are touched
// ("HttpMutex" is always taken first). The dispatch runs on the main thread and holds
// "HttpMutex" while event code runs, so events posted meanwhile join the same walk.

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {
class Mutex;
}

namespace data {

// The phases of a record that the dispatch looks at; producers may use other values.
enum class RequestState : int32_t {
  Created = 1,    // made, not yet complete
  Receiving = 3,  // an HTTP body is arriving: interim events run
  Complete = 7,   // the dispatch runs the event and deletes the record
};

inline constexpr int32_t kFirstAsyncSubtype = 60;
inline constexpr int32_t kAsyncSubtypeHttp = 62;
inline constexpr int32_t kAsyncSubtypeSaveLoad = 72;

class HTTP_REQ_CONTEXT {
 public:
  // Stores the `async_load` map index through out_map and returns the subtype to run (below
  // 60: none).
  using ProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map);
  using RecordCallback = void (*)(HTTP_REQ_CONTEXT* p_record);

  // Links the record into the list (at the tail with p_append, else at the head), takes the
  // next id and creates its header map. p_data_size > 0 makes a data block of 0xFF bytes.
  HTTP_REQ_CONTEXT(const char* p_name, int32_t p_data_size, ProcessCallback p_process,
                   RecordCallback p_cleanup, void* p_user_data, bool p_append);
  // The record must already be out of the list.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  // Adds "Key: value" lines of p_text to the header map; the first occurrence of a key wins.
  // Main thread only: the map's stores reach the collector.
  void ParseResponseHeaders(const char* p_text);
  // Keeps a transfer thread's header lines for the main thread's next dispatch, which parses them
  // into the header map before the record's event runs. Takes "HttpMutex".
  void KeepResponseHeaders(std::string p_text);

  HTTP_REQ_CONTEXT* next = nullptr;
  unsigned char* data = nullptr;  // owned (memory manager)
  void* user_data = nullptr;      // the producer's
  char* name = nullptr;           // owned copy, or null
  ProcessCallback process = nullptr;
  RecordCallback cleanup = nullptr;
  RecordCallback per_frame = nullptr;  // called on every walk while the record is active
  bool active = true;
  int32_t state = int32_t(RequestState::Created);
  int32_t id = 0;
  bool complete = false;
  int32_t status = 200;
  int32_t header_map = -1;
  int32_t data_size = 0;
  int32_t data_used = 0;
  int32_t content_length = -1;
  std::string pending_headers;    // under "HttpMutex"; parsed on the main thread
  uint64_t interim_dispatch = 0;  // the dispatch that last ran its interim event (main thread)
};

platform::Mutex& HttpMutex();
// The id the next record takes.
[[nodiscard]] int32_t NextAsyncRequestId();
// The counter's own address, for native extensions that read it (under "HttpMutex").
[[nodiscard]] int32_t* AsyncRequestCounterAddress();

// Posts a finished event: the map (and the buffer, when not -1) belong to the event and are
// destroyed after it; posted events run in the order they were posted.
HTTP_REQ_CONTEXT* PostAsyncEvent(int32_t p_map, int32_t p_subtype);
void PostAsyncEventWithBuffer(int32_t p_map, int32_t p_buffer, int32_t p_subtype);

// The frame's asynchronous phase: walks the list once, running each finished record's event
// through p_run_event(subtype) with `async_load` set. Main thread.
using AsyncEventRunner = void (*)(int32_t p_subtype);
void DispatchAsyncEvents(AsyncEventRunner p_run_event);
// Deletes every record without running its event (end of a run).
void DiscardAsyncEvents();

}  // namespace data
