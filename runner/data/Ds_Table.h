#pragma once
// The six data-structure tables, the handles scripts hold, and the lock "DsMutex".
//
// A handle is a reference value whose payload holds the kind's tag in its upper 32 bits and the
// slot index in its lower 32 bits; built-ins also take a plain number as the index. A slot owns
// its container; a free slot is null. A table's length is the highest index ever handed out
// plus one and never shrinks while the runner runs; a new container takes the lowest free slot.
//
// Threads: "DsMutex" (re-entrant) guards the list and map tables and every map built-in, since
// other threads create and fill maps; grids, stacks, queues and priority queues are main-thread
// only. When "HttpMutex" is needed too it is taken first.

#include <cstdint>
#include <span>
#include <string>

#include "runner/data/Ds_Containers.h"
#include "runner/platform/Platform.h"

namespace data {

class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

inline constexpr uint32_t kTagDsList = 0x2000001;
inline constexpr uint32_t kTagDsMap = 0x2000002;
inline constexpr uint32_t kTagDsGrid = 0x2000004;
inline constexpr uint32_t kTagDsQueue = 0x2000008;
inline constexpr uint32_t kTagDsStack = 0x2000010;
inline constexpr uint32_t kTagDsPriority = 0x2000020;

// One kind's slots. Slots grow 16 entries at a time and are never compacted.
template <typename T>
struct DsTable {
  T** slots = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  // The lowest free slot, growing the table when none is free.
  [[nodiscard]] int32_t AllocateSlot();
  [[nodiscard]] T* At(int32_t p_index) const {
    return p_index >= 0 && p_index < length ? slots[p_index] : nullptr;
  }
  // Live slots, the highest live index (-1 when none) and the length.
  void Count(int32_t* out_live, int32_t* out_highest, int32_t* out_length) const;
  void FreeStorage();
};

// The tables, the nested-destruction stamps and the precision, held by the data subsystem's owner.
struct DsState {
  DsTable<CDS_List> lists;
  DsTable<CDS_Map> maps;
  DsTable<CDS_Grid> grids;
  DsTable<CDS_Stack> stacks;
  DsTable<CDS_Queue> queues;
  DsTable<CDS_Priority> priorities;
  double precision = 1e-08;
  uint32_t destruction_counter = 1;
  uint32_t current_map_stamp = 1;
  uint32_t current_list_stamp = 1;
  int32_t async_load_map = -1;  // the map the running asynchronous event reads
};
DsState& Ds();

platform::Mutex& DsMutex();
void DsMutexLock();
void DsMutexUnlock();

// Resolves argument p_index (0-based) as a handle of the table's kind: the error texts of a
// wrong kind or a bad index are raised as runtime errors, and -1 is returned. p_live: a free slot
// is an error too.
[[nodiscard]] int32_t ResolveHandle(const RValue* p_args, int32_t p_index, uint32_t p_tag, int32_t p_length,
                                    const void* const* p_slots);
[[nodiscard]] CDS_List* ArgumentToList(const RValue* p_args, int32_t p_index);
[[nodiscard]] CDS_Map* ArgumentToMap(const RValue* p_args, int32_t p_index);
[[nodiscard]] CDS_Grid* ArgumentToGrid(const RValue* p_args, int32_t p_index, int32_t* out_index = nullptr);
[[nodiscard]] CDS_Stack* ArgumentToStack(const RValue* p_args, int32_t p_index);
[[nodiscard]] CDS_Queue* ArgumentToQueue(const RValue* p_args, int32_t p_index);
[[nodiscard]] CDS_Priority* ArgumentToPriority(const RValue* p_args, int32_t p_index);

// A handle value of a kind.
void InitDsHandle(RValue* p_value, uint32_t p_tag, int32_t p_index);
// Assigns r_result a copy of a stored value without its marks.
void ReturnStoredValue(RValue* r_result, const RValue& p_stored);

// Destroys the list or map a marked element names, unless it is gone, busy or already stamped.
void DestroyMarkedNested(const RValue& p_element);

// --- Services for native callers ---------------------------------------------------------------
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
// The owner's release: frees the tables' slot arrays. The containers must be gone already.
void FreeDsTableStorage();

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
