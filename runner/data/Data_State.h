#pragma once
// The data subsystem's tables, held by its owner (`DataSystem`, Data.h): the host paths' caches, the
// sandbox roots and allowed-path lists, the buffer table, the asynchronous buffer groups and
// events, the data-structure tables with their lock, the file built-ins' handles, the JSON
// built-ins' call state, and the services other subsystems install. Data code only; other
// subsystems use the functions of the modules that keep each part.
//
// Threads: each part says which lock guards it; the services are set by the main thread during
// start-up, before any worker runs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Buffer_Manager.h"
#include "runner/data/Buffer_Object.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"

namespace data {
class HTTP_REQ_CONTEXT;
}  // namespace data

namespace data::detail {

// The host paths' caches (Host_Paths.cpp). Texts are tracked memory owned here.
struct HostPathState {
  std::mutex lock;  // guards every field
  char* executable_path = nullptr;
  char* game_file_name = nullptr;
  char* game_directory = nullptr;
  char* save_area_prefix = nullptr;  // null: the empty cache
  char* project_name = nullptr;
  char* cache_directory = nullptr;  // made on first use
  char* temp_directory = nullptr;   // made at start-up, deleted with its contents at shut-down
  bool roaming = false;
};

// The sandbox's roots (File_Sandbox.cpp).
struct SandboxRoots {
  std::mutex lock;
  std::string bundle;  // empty: the host's game directory
  std::string save;    // empty: the host's save area
  std::string working;
  bool has_working = false;
};

// The slot array and its capacity are published together, so a lookup never pairs an old
// array with a new capacity.
struct BufferSlotArray {
  std::unique_ptr<std::atomic<IBuffer*>[]> slots;
  int32_t capacity = 0;
};

// The buffer table (Buffer_Manager.cpp).
struct BufferTable {
  platform::Mutex alloc_lock{"Buffer_Alloc"};  // guards slot allocation and deletion
  std::atomic<BufferSlotArray*> current{nullptr};
  // Every array ever published, the current one last; freed only by FreeAllBuffers.
  std::vector<std::unique_ptr<BufferSlotArray>> arrays;
};

// One file of an asynchronous save or load request (Buffer_Async.cpp).
struct AsyncSaveLoadItem {
  int32_t buffer_index = -1;
  std::string file_name;
  std::vector<unsigned char> data;  // saves: the bytes to write, copied at request time
  int32_t size = -1;                // loads: bytes to take from the file (-1 all)
  int32_t offset = 0;               // loads: the destination offset
};

// Items are pushed at the front: a request handles its files most recent first.
using AsyncItemList = std::vector<AsyncSaveLoadItem>;

// The asynchronous buffer groups: the open group, its pending items and the stored options.
// Main thread only.
struct BufferGroupState {
  std::optional<std::string> open_group;
  AsyncItemList pending_saves;
  AsyncItemList pending_loads;
  int32_t account_index = -1;
};

// The services data code calls above it.
struct DataServices {
  BufferGraphicsSlot graphics;  // the surfaces and vertex buffers buffers read and write
  DsWorldSlot world;            // the game's generator and motion-planning grids
};

// The sandbox's allowed-path lists (Path_Allow.cpp): pushed to without a lock, read without one,
// and freed with the owner, when no thread of the run is left to read them.
struct AllowLists {
  AllowLists() = default;
  AllowLists(const AllowLists&) = delete;
  AllowLists& operator=(const AllowLists&) = delete;
  ~AllowLists();
  PathList read{nullptr};
  PathList write{nullptr};
};

// The asynchronous event records and the request counter (Async_Event.cpp), both guarded by
// "HttpMutex". The owner discards the records left before it goes.
struct AsyncList {
  HTTP_REQ_CONTEXT* head = nullptr;
  int32_t counter = 0;
  uint64_t dispatches = 0;  // the dispatches begun; a record's interim event runs once in each
};

// The file built-ins' handles (File_Builtins.cpp) and the JSON built-ins' call state
// (Json_Convert.cpp), made on first use. Main thread only.
struct FileTables;
struct FileTablesDeleter {
  void operator()(FileTables* p_tables) const;
};
struct JsonCallState;
struct JsonCallStateDeleter {
  void operator()(JsonCallState* p_state) const;
};

}  // namespace data::detail

namespace data {

struct DataState {
  detail::HostPathState paths;
  detail::SandboxRoots sandbox;
  detail::BufferTable buffers;
  detail::BufferGroupState buffer_groups;
  detail::DataServices services;
  detail::AllowLists allowed_paths;
  detail::AsyncList async_events;
  std::unique_ptr<detail::FileTables, detail::FileTablesDeleter> files;
  std::unique_ptr<detail::JsonCallState, detail::JsonCallStateDeleter> json;
  platform::Mutex ds_mutex{"DsMutex"};  // guards the data-structure tables
  DsState ds;
};

}  // namespace data
