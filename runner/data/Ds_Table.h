#pragma once
// The six data-structure tables and the checks of the handles scripts hold (the tags, the lock
// "DsMutex" and the calls native code makes on maps, lists and grids are in Data.h).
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

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"

namespace data {

class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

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

// The owner's release: frees the tables' slot arrays. The containers must be gone already.
void FreeDsTableStorage();

}  // namespace data
