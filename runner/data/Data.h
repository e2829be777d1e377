#pragma once
// The data subsystem's interface, as the runner's start-up and the subsystems above it call it:
// the owner; the data-structure handles' tags, the lock "DsMutex" and the calls native code
// makes on maps, lists and grids by index; what the data structures ask of the world above them;
// the `async_load` map of the running asynchronous event; and the built-ins' registration.
// Included with it, as parts of the interface: the binary buffers (`IBuffer`, Buffer_Object.h)
// and their table with the renderer's service (Buffer_Manager.h), the asynchronous event records
// (Async_Event.h), the base64 codec, the save-area sandbox and the host's paths with their
// allowed-path lists, ini files, JSON for values and map trees, the checksums and digests, the
// secure map files and the file built-ins' registration.
//
// The subsystem's parts are in their own headers, for its own sources and tests: the containers
// (Ds_Containers.h, public for the built-ins that walk a list's or map's entries), the tables and
// the handle checks (Ds_Table.h, public for the debugger link that lists them), the grids, stacks
// and queues (Ds_Grid.h, Ds_Sequence.h), the containers' text form, CSV files, zip archives, the
// buffered files and the file system calls, and the owner's tables (Data_State.h).
//
// Invariants: a script reaches a container only through a handle checked against its table;
// outside text (container text forms, ini files) never corrupts a container: a malformed text
// is refused or skipped.
//
// Threads: lists, maps and their tables may be used from other threads under "DsMutex"; the
// other containers are main-thread only; an ini file has no lock and serves one thread at a time.

#include <cstdint>
#include <span>
#include <string>

#include "runner/data/Async_Event.h"
#include "runner/data/Base64.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Buffer_Object.h"
#include "runner/data/Ds_Map_Secure.h"
#include "runner/data/File_Builtins.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/Hash_Digest.h"
#include "runner/data/Host_Paths.h"
#include "runner/data/Ini_File.h"
#include "runner/data/Json_Convert.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Service_Slot.h"
#include "runner/platform/Subsystem_Owner.h"
#include "runner/script/Script.h"

namespace platform {
class Mutex;
}

namespace data {

using script::RValue;

// ---- Owner ------------------------------------------------------------------------------------
struct DataState;

// One object holding every table of the subsystem (the host paths' caches, sandbox roots and
// allowed paths, the buffers and their asynchronous groups and events, the ds_* tables and their
// lock, the file handles, the JSON call state, the services installed; Data_State.h). Nothing but
// the events' lock lives outside the owner, so the next owner starts from defaults.
//
// Order: the memory manager serves first. The runner's owner makes this one before the first
// cycle and frees it after the last, since the paths and the sandbox roots outlive a relaunch;
// the shut-down of each cycle destroys the data structures and the buffers before the final
// collection. Tests make one for each test that reaches the subsystem. Made and freed on the
// main thread while no worker runs.
class DataSystem : public platform::SubsystemOwner<DataSystem, DataState> {
 public:
  static constexpr const char kOwnerName[] = "the data subsystem";

  // Makes the subsystem's tables and makes them the current ones. There must be no other owner.
  DataSystem();
  // Discards the events left, frees every buffer, the data-structure tables' storage and the
  // paths' caches (removing the run's empty temporary folder), then the rest. The data structures
  // must have been destroyed already (their values belong to the collector).
  ~DataSystem();
};

// ---- Data structures by index -----------------------------------------------------------------
// A handle is a reference value whose payload holds the kind's tag in its upper 32 bits and the
// slot index in its lower 32 bits.
class CDS_List;
class CDS_Map;

inline constexpr uint32_t kTagDsList = 0x2000001;
inline constexpr uint32_t kTagDsMap = 0x2000002;
inline constexpr uint32_t kTagDsGrid = 0x2000004;
inline constexpr uint32_t kTagDsQueue = 0x2000008;
inline constexpr uint32_t kTagDsStack = 0x2000010;
inline constexpr uint32_t kTagDsPriority = 0x2000020;

platform::Mutex& DsMutex();
void DsMutexLock();
void DsMutexUnlock();

[[nodiscard]] int32_t AllocDsMapIndex();
[[nodiscard]] int32_t AllocDsListIndex();
[[nodiscard]] CDS_Map* FindDsMapByIndex(int32_t p_index);
// Raises "Data structure with index does not exist." and returns null for a bad index.
[[nodiscard]] CDS_List* FindDsListByIndex(int32_t p_index);
[[nodiscard]] int32_t CreateDsMapFromPairs(int32_t p_count, const char* const* p_keys, const double* p_reals,
                                           const char* const* p_texts);
bool DsMapAddRealSafe(int32_t p_map, const char* p_key, double p_real);
bool DsMapAddBoolSafe(int32_t p_map, const char* p_key, bool p_flag);
void DsMapDestroyIfExists(int32_t p_map);
[[nodiscard]] int32_t DsListCreate();
void DsListAddInt64(int32_t p_list, int64_t p_value);
void DsListAddMap(int32_t p_list, int32_t p_map);
void DsListClear(int32_t p_list);
void DsMapAddList(int32_t p_map, const char* p_key, int32_t p_list);
void DsMapClear(int32_t p_map);
bool DsMapAddString(int32_t p_map, const char* p_key, const char* p_text);
bool DsMapAddReal(int32_t p_map, const char* p_key, double p_real);
bool DsMapAddInt64(int32_t p_map, const char* p_key, int64_t p_value);
void DsMapAddValue(int32_t p_map, const char* p_key, const RValue& p_value);
// A request's header text from the map's string-keyed entries in its order, as "Name: value\r\n"
// lines, under "DsMutex". Content-Length (in any case) proposes a length unless negative, the
// smallest winning over *io_length (or replacing a negative one); a key spelled exactly so, or another
// spelling whose own number is not the chosen length, is written with the chosen length. Cookie (in any case)
// sets *out_cookie. Nothing for a map that is not live. False, with nothing written, when a name or value
// holds a carriage return or a line feed, which would start a header or a request of its own.
[[nodiscard]] bool HeadersFromDsMap(int32_t p_map, int64_t* io_length, bool* out_cookie,
                                    std::string* out_text);
// The typed form of ds_map_add that compiled code calls directly.
bool DsMapAddFast(int32_t p_map, const RValue& p_key, const RValue& p_value);
[[nodiscard]] int32_t DsGridCreateSized(int32_t p_width, int32_t p_height);
// A grid's size; false (outputs untouched) when the index names no grid. Nothing is reported.
[[nodiscard]] bool DsGridSize(int32_t p_index, int32_t* out_width, int32_t* out_height);
// A cell of a grid for reading, or null outside it or for an index naming no grid.
[[nodiscard]] const RValue* DsGridCell(int32_t p_index, int32_t p_x, int32_t p_y);
// Stores a copy of p_value into a cell inside a grid; nothing otherwise.
void DsGridStore(int32_t p_index, int32_t p_x, int32_t p_y, const RValue& p_value);
void DestroyAllDataStructures();

// The map the running asynchronous event reads as `async_load` (-1 when none), and setting it
// around an event raised outside the asynchronous phase.
[[nodiscard]] int32_t AsyncLoadMap();
void SetAsyncLoadMap(int32_t p_map);

void CountLiveDsLists(int32_t* out_live, int32_t* out_highest, int32_t* out_length);
void CountLiveDsMaps(int32_t* out_live, int32_t* out_highest, int32_t* out_length);
void CountLiveDsGrids(int32_t* out_live, int32_t* out_highest, int32_t* out_length);
void CountLiveDsStacks(int32_t* out_live, int32_t* out_highest, int32_t* out_length);
void CountLiveDsQueues(int32_t* out_live, int32_t* out_highest, int32_t* out_length);
void CountLiveDsPriorities(int32_t* out_live, int32_t* out_highest, int32_t* out_length);

// What the data structures ask of the game's world above them (the form:
// runner/platform/Service_Slot.h): the game's generator, which the shuffles draw from, and its
// motion-planning grids.
class DsWorld {
 public:
  virtual ~DsWorld() = default;
  // A number in [0, |p_n|). Neutral: none can be drawn, which stops the process.
  virtual int32_t RandomBelow(int32_t p_n) = 0;
  // ds_grid_to_mp_grid: the source grid into the motion-planning grid, through the method (or
  // null) with self and other. Neutral: no motion-planning grid exists, and the error says so.
  virtual void GridToMotionGrid(const RValue& p_source, const RValue& p_mp_grid, RValue* p_function,
                                script::VVObjectBase* p_self, script::VVObjectBase* p_other) = 0;
};

class NoDsWorld : public DsWorld {
 public:
  int32_t RandomBelow(int32_t p_n) override;
  void GridToMotionGrid(const RValue& p_source, const RValue& p_mp_grid, RValue* p_function,
                        script::VVObjectBase* p_self, script::VVObjectBase* p_other) override;
};

using DsWorldSlot = platform::ServiceSlot<DsWorld, NoDsWorld>;
[[nodiscard]] DsWorldSlot& DsWorldService();
[[nodiscard]] inline int32_t DsRandom(int32_t p_n) {
  return DsWorldService().Get().RandomBelow(p_n);
}

// Registers the data-structure built-ins in their fixed order; the grid guard swaps ds_grid_get
// and ds_grid_set between the bounds-testing and the unguarded variants.
void RegisterDsFunctions();
// The game-wide built-in variables of the data subsystem: async_load.
void RegisterDataVariables();
// The data subsystem's built-in variables (`async_load`), for the ordered registration.
std::span<const script::BuiltinVariableRow> DataVariableRows();
// Whether a data-structure handle (any tag of the family) names a live structure of its kind.
[[nodiscard]] bool DsHandleLive(uint32_t p_tag, int32_t p_index);
void SetDsGridGuardMode(bool p_guarded);

}  // namespace data
