// The data-structure tables, handle resolution, nested destruction and the native services.
#include "runner/data/Ds_Table.h"

#include <cstring>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

constexpr int32_t kTableGrowth = 16;

}  // namespace

DsState& Ds() {
  return DataSystem::State().ds;
}

int32_t AsyncLoadMap() {
  return Ds().async_load_map;
}

void SetAsyncLoadMap(int32_t p_map) {
  Ds().async_load_map = p_map;
}

// The mutex must let a thread that holds it lock it again: CreateDsMapFromPairs calls
// AllocDsMapIndex, and AddSafe calls FindDsMapByIndex, with the lock already taken.
platform::Mutex& DsMutex() {
  return DataSystem::State().ds_mutex;
}
void DsMutexLock() {
  DsMutex().Lock();
}
void DsMutexUnlock() {
  DsMutex().Unlock();
}

int32_t NoDsWorld::RandomBelow(int32_t) {
  RUNNER_ASSERT(false, "no random source installed for the data structures");
  return 0;
}

void NoDsWorld::GridToMotionGrid(const RValue&, const RValue&, RValue*, script::VVObjectBase*,
                                 script::VVObjectBase*) {
  script::ReportRuntimeError("ds_grid_to_mp_grid :: Invalid source or destination grid");
}

DsWorldSlot& DsWorldService() {
  return DataSystem::State().services.world;
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

template <typename T>
int32_t DsTable<T>::AllocateSlot() {
  // The lowest empty index is reused before the table grows, so an index freed by a destroy can go
  // to the next container made. The slot stays null until the caller fills it, and a second call
  // before that returns the same index.
  for (int32_t i = 0; i < length; ++i)
    if (!slots[i]) return i;
  if (length >= capacity) {
    slots = static_cast<T**>(script::MemRealloc(slots, uint64_t(length + kTableGrowth) * sizeof(T*)));
    // Clears the 16 new pointers: at length 16, slots 16 to 31. Null means empty to the scan above
    // and to FindDsMapByIndex, which tests against the capacity.
    std::memset(static_cast<void*>(slots + length), 0, size_t(length + kTableGrowth - length) * sizeof(T*));
    capacity = length + kTableGrowth;
  }
  return length++;
}

template <typename T>
void DsTable<T>::Count(int32_t* out_live, int32_t* out_highest, int32_t* out_length) const {
  // With slots 0 and 3 live in a table of length 5 the answers are 2, 3 and 5. With none live the
  // highest is -1.
  int32_t live = 0;
  int32_t highest = -1;
  for (int32_t i = 0; i < length; ++i)
    if (slots[i]) {
      ++live;
      highest = i;
    }
  if (out_live) *out_live = live;
  if (out_highest) *out_highest = highest;
  if (out_length) *out_length = length;
}

template <typename T>
void DsTable<T>::FreeStorage() {
  // Frees the pointer array, not the containers in it, so those must be deleted first.
  script::MemFree(slots);
  slots = nullptr;
  length = 0;
  capacity = 0;
}

// The bodies are in this file, so other files can link against the types listed here; a new
// container type needs its own line.
template struct DsTable<CDS_List>;
template struct DsTable<CDS_Map>;
template struct DsTable<CDS_Grid>;
template struct DsTable<CDS_Stack>;
template struct DsTable<CDS_Queue>;
template struct DsTable<CDS_Priority>;

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------

int32_t ResolveHandle(const RValue* p_args, int32_t p_index, uint32_t p_tag, int32_t p_length,
                      const void* const* p_slots) {
  // A value of the wrong kind gets its one report and stops there.
  const RValue& handle = p_args[p_index];
  // Undefined, an object, or a reference whose upper 32 bits are another tag goes to ArgumentToRef
  // for its report alone. A plain number has no tag and passes on to the range check.
  if (script::IsUndefined(handle) || script::IsKind(handle, script::ValueKind::Object) ||
      (script::IsKind(handle, script::ValueKind::Ref) && uint32_t(uint64_t(handle.v64) >> 32) != p_tag)) {
    (void)script::ArgumentToRef(p_args, p_index, p_tag, false);
    return -1;
  }
  int32_t index = script::ArgumentToRefIndexInRange(p_args, p_index, p_tag, p_length, p_slots, false, false);
  if (index < 0 || index >= p_length) return -1;
  // A returned index of 0 or above thus names a slot inside the table, and a filled one when
  // p_slots is given. With p_slots null the filling is not tested.
  if (p_slots && !p_slots[index]) return -1;
  return index;
}

namespace {

template <typename T>
T* Resolve(const RValue* p_args, int32_t p_index, uint32_t p_tag, DsTable<T>& p_table,
           int32_t* out_index = nullptr) {
  int32_t index = ResolveHandle(p_args, p_index, p_tag, p_table.length,
                                reinterpret_cast<const void* const*>(p_table.slots));
  if (out_index) *out_index = index;
  return index < 0 ? nullptr : p_table.slots[index];
}

}  // namespace

// A number is taken as a bare index: 3 names list 3 here and map 3 in ArgumentToMap, while a
// tagged map reference is refused here.
CDS_List* ArgumentToList(const RValue* p_args, int32_t p_index) {
  return Resolve(p_args, p_index, kTagDsList, Ds().lists);
}
CDS_Map* ArgumentToMap(const RValue* p_args, int32_t p_index) {
  return Resolve(p_args, p_index, kTagDsMap, Ds().maps);
}
CDS_Grid* ArgumentToGrid(const RValue* p_args, int32_t p_index, int32_t* out_index) {
  return Resolve(p_args, p_index, kTagDsGrid, Ds().grids, out_index);
}
CDS_Stack* ArgumentToStack(const RValue* p_args, int32_t p_index) {
  return Resolve(p_args, p_index, kTagDsStack, Ds().stacks);
}
CDS_Queue* ArgumentToQueue(const RValue* p_args, int32_t p_index) {
  return Resolve(p_args, p_index, kTagDsQueue, Ds().queues);
}
CDS_Priority* ArgumentToPriority(const RValue* p_args, int32_t p_index) {
  return Resolve(p_args, p_index, kTagDsPriority, Ds().priorities);
}

void InitDsHandle(RValue* p_value, uint32_t p_tag, int32_t p_index) {
  script::RValueInitRef(p_value, p_tag, p_index);
}

void ReturnStoredValue(RValue* r_result, const RValue& p_stored) {
  script::RValueAssign(r_result, &p_stored);
  // The nesting marks (kMarkMap, kMarkList) are stripped from the result, so the reader gets a
  // plain value; the stored element keeps them.
  r_result->kind &= kReturnedKindMask;
}

// ---------------------------------------------------------------------------------------------
// Nested destruction
// ---------------------------------------------------------------------------------------------

namespace {

// The slot empties first, so that a walk meeting the same index again finds nothing.
void DestroyMapAt(int32_t p_index) {
  // p_index must name a live map, as the pointer is used without a test; the callers check first.
  CDS_Map* map = Ds().maps.slots[p_index];
  Ds().maps.slots[p_index] = nullptr;
  map->Free();
  delete map;
}

void DestroyListAt(int32_t p_index) {
  CDS_List* list = Ds().lists.slots[p_index];
  Ds().lists.slots[p_index] = nullptr;
  delete list;
}

}  // namespace

// An element without a mark is left alone, so a number that merely equals a map's index destroys
// nothing. With both marks set the map branch wins.
void DestroyMarkedNested(const RValue& p_element) {
  DsState& ds = Ds();
  RValue plain = p_element;
  // The marks sit in the kind, so they come off a copy before the conversion; p_element still
  // needs them below.
  plain.kind &= kReturnedKindMask;
  int32_t index = script::RValueToInt32(plain);
  if (p_element.kind & kMarkMap) {
    CDS_Map* map = ds.maps.At(index);
    // A busy map, or one whose stamp is not below the current one, is left alone. The new stamp is
    // set on both before the destroy, so a nested call made during it already sees the raised
    // value.
    if (!map || map->m_busy || map->m_destroy_stamp >= ds.current_map_stamp) return;
    ds.current_map_stamp = map->m_destroy_stamp = ++ds.destruction_counter;
    DestroyMapAt(index);
  } else if (p_element.kind & kMarkList) {
    CDS_List* list = ds.lists.At(index);
    if (!list || list->m_busy || list->m_destroy_stamp >= ds.current_list_stamp) return;
    ds.current_list_stamp = list->m_destroy_stamp = ++ds.destruction_counter;
    DestroyListAt(index);
  }
}

// ---------------------------------------------------------------------------------------------
// Services for native callers
// ---------------------------------------------------------------------------------------------

int32_t AllocDsMapIndex() {
  // The lock ends on return, with the slot still null. A caller that must keep the index has to
  // hold DsMutex until it has stored its map, as CreateDsMapFromPairs does.
  platform::MutexLock lock(DsMutex());
  return Ds().maps.AllocateSlot();
}

int32_t AllocDsListIndex() {
  return Ds().lists.AllocateSlot();
}

CDS_Map* FindDsMapByIndex(int32_t p_index) {
  // Silent for a bad index, unlike FindDsListByIndex. The lock covers the lookup and not the use
  // of the pointer; AddSafe holds it across both.
  platform::MutexLock lock(DsMutex());
  const DsTable<CDS_Map>& maps = Ds().maps;
  return p_index >= 0 && p_index < maps.capacity ? maps.slots[p_index] : nullptr;
}

CDS_List* FindDsListByIndex(int32_t p_index) {
  CDS_List* list = Ds().lists.At(p_index);
  if (!list) script::ReportRuntimeError("Data structure with index does not exist.");
  return list;
}

int32_t CreateDsMapFromPairs(int32_t p_count, const char* const* p_keys, const double* p_reals,
                             const char* const* p_texts) {
  // The map is filled before the lock is taken, as nothing else can reach it until it has a slot.
  // A count of 0 gives an empty map.
  auto* map = new CDS_Map();
  for (int32_t i = 0; i < p_count; ++i)
    map->AddRealOrString(p_keys[i], p_reals[i], p_texts ? p_texts[i] : nullptr);
  platform::MutexLock lock(DsMutex());
  int32_t index = AllocDsMapIndex();
  Ds().maps.slots[index] = map;
  return index;
}

namespace {

// Adds a string key with p_value when the key is new; false for a map that is not live.
bool AddToLiveMap(int32_t p_map, const char* p_key, const RValue& p_value) {
  // False covers a null key, a map that is not live, and a key that Add turned down. One lock
  // spans the test and the Add.
  platform::MutexLock lock(DsMutex());
  const DsTable<CDS_Map>& maps = Ds().maps;
  if (!p_key || p_map < 0 || p_map >= maps.length || !maps.slots[p_map]) return false;
  RValue key;
  script::RValueInitStringCopy(&key, p_key);
  bool added = maps.slots[p_map]->Add(key, p_value);
  script::RValueFree(&key);
  return added;
}

// Reports a bad index as the handle resolution does, naming the running built-in.
template <typename T>
T* CheckedIndex(DsTable<T>& p_table, int32_t p_index, uint32_t p_tag) {
  // Resolve expects an argument list, so the index is wrapped as a list of one real and read at
  // place 0.
  RValue handle;
  script::RValueInitReal(&handle, p_index);
  return Resolve(&handle, 0, p_tag, p_table);
}

}  // namespace

namespace {

// Adds a string key with p_value to a live map; true when the map was live.
bool AddSafe(int32_t p_map, const char* p_key, const RValue& p_value) {
  if (!p_key) return false;
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = FindDsMapByIndex(p_map);
  if (!map) return false;
  RValue key;
  script::RValueInitStringCopy(&key, p_key);
  // Add's answer is dropped: for a key it turns down, DsMapAddRealSafe returns true where
  // DsMapAddReal returns false.
  map->Add(key, p_value);
  script::RValueFree(&key);
  return true;
}

}  // namespace

bool DsMapAddRealSafe(int32_t p_map, const char* p_key, double p_real) {
  RValue value;
  script::RValueInitReal(&value, p_real);
  return AddSafe(p_map, p_key, value);
}

bool DsMapAddBoolSafe(int32_t p_map, const char* p_key, bool p_flag) {
  RValue value;
  script::RValueInitBool(&value, p_flag);
  return AddSafe(p_map, p_key, value);
}

void DsMapDestroyIfExists(int32_t p_map) {
  platform::MutexLock lock(DsMutex());
  if (Ds().maps.At(p_map)) DestroyMapAt(p_map);
}

int32_t DsListCreate() {
  platform::MutexLock lock(DsMutex());
  int32_t index = Ds().lists.AllocateSlot();
  Ds().lists.slots[index] = new CDS_List();
  return index;
}

void DsListAddInt64(int32_t p_list, int64_t p_value) {
  if (CDS_List* list = CheckedIndex(Ds().lists, p_list, kTagDsList)) {
    // Kept as a 64-bit integer, because a real holds every integer exactly only up to 2 to the
    // power 53: 9007199254740993 would become 9007199254740992.
    RValue value;
    script::RValueInitInt64(&value, p_value);
    list->Add(value);
  }
}

void DsListAddMap(int32_t p_list, int32_t p_map) {
  platform::MutexLock lock(DsMutex());
  if (CDS_List* list = CheckedIndex(Ds().lists, p_list, kTagDsList)) {
    RValue value;
    script::RValueInitReal(&value, p_map);
    list->Add(value);
    // The mark goes on the stored element, the last one: in a list of 3 that is item 2. It makes
    // the map part of the list, for DestroyMarkedNested to act on.
    list->GetItem(list->GetSize() - 1)->kind |= kMarkMap;
  }
}

void DsListClear(int32_t p_list) {
  platform::MutexLock lock(DsMutex());
  if (CDS_List* list = CheckedIndex(Ds().lists, p_list, kTagDsList)) list->Clear();
}

void DsMapAddList(int32_t p_map, const char* p_key, int32_t p_list) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = CheckedIndex(Ds().maps, p_map, kTagDsMap);
  // Both indexes are resolved before anything is stored, so a bad list index is reported and adds
  // no entry.
  if (!map || !CheckedIndex(Ds().lists, p_list, kTagDsList)) return;
  RValue key, value;
  script::RValueInitStringCopy(&key, p_key);
  script::RValueInitReal(&value, p_list);
  value.kind |= kMarkList;
  map->Add(key, value);
  script::RValueFree(&key);
}

void DsMapClear(int32_t p_map) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = CheckedIndex(Ds().maps, p_map, kTagDsMap)) map->Clear();
}

bool DsMapAddString(int32_t p_map, const char* p_key, const char* p_text) {
  RValue value;
  // A null text is stored as an empty string.
  script::RValueInitStringCopy(&value, p_text ? p_text : "");
  bool added = AddToLiveMap(p_map, p_key, value);
  script::RValueFree(&value);
  return added;
}

bool DsMapAddReal(int32_t p_map, const char* p_key, double p_real) {
  RValue value;
  script::RValueInitReal(&value, p_real);
  return AddToLiveMap(p_map, p_key, value);
}

bool DsMapAddInt64(int32_t p_map, const char* p_key, int64_t p_value) {
  RValue value;
  script::RValueInitInt64(&value, p_value);
  return AddToLiveMap(p_map, p_key, value);
}

void DsMapAddValue(int32_t p_map, const char* p_key, const RValue& p_value) {
  platform::MutexLock lock(DsMutex());
  // AddToLiveMap is silent about a bad index, so this call is there for the report. A null key is
  // still dropped without one.
  if (!CheckedIndex(Ds().maps, p_map, kTagDsMap)) return;
  AddToLiveMap(p_map, p_key, p_value);
}

bool DsMapAddFast(int32_t p_map, const RValue& p_key, const RValue& p_value) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Ds().maps.At(p_map);
  if (!map) {
    script::ReportRuntimeError("Data structure with index %d, does not exist", p_map);
    return false;
  }
  return map->Add(p_key, p_value);
}

int32_t DsGridCreateSized(int32_t p_width, int32_t p_height) {
  if (p_width < 0 || p_height < 0) {
    script::ReportRuntimeError("ds_grid_create :: invalid ds_grid size (%d, %d)", p_width, p_height);
    return -1;
  }
  int32_t index = Ds().grids.AllocateSlot();
  Ds().grids.slots[index] = new CDS_Grid(p_width, p_height);
  return index;
}

bool DsGridSize(int32_t p_index, int32_t* out_width, int32_t* out_height) {
  const CDS_Grid* grid = Ds().grids.At(p_index);
  if (!grid) return false;
  *out_width = grid->Width();
  *out_height = grid->Height();
  return true;
}

const RValue* DsGridCell(int32_t p_index, int32_t p_x, int32_t p_y) {
  CDS_Grid* grid = Ds().grids.At(p_index);
  return grid ? grid->Cell(p_x, p_y) : nullptr;
}

void DsGridStore(int32_t p_index, int32_t p_x, int32_t p_y, const RValue& p_value) {
  CDS_Grid* grid = Ds().grids.At(p_index);
  // A missing grid or a cell outside it is ignored without a report.
  if (grid && grid->Contains(p_x, p_y)) grid->StoreCell(p_x, p_y, p_value);
}

void DestroyAllDataStructures() {
  platform::MutexLock lock(DsMutex());
  DsState& ds = Ds();
  // Destroying one map can destroy others nested in it, so a slot is tested when its turn comes.
  // Both tables keep their storage until the end, because nested destruction looks up maps and
  // lists alike.
  for (int32_t i = 0; i < ds.maps.length; ++i)
    if (ds.maps.slots[i]) DestroyMapAt(i);
  for (int32_t i = 0; i < ds.lists.length; ++i)
    if (ds.lists.slots[i]) DestroyListAt(i);
  auto destroy_all = [](auto& p_table) {
    for (int32_t i = 0; i < p_table.length; ++i) {
      delete p_table.slots[i];
      p_table.slots[i] = nullptr;
    }
    p_table.FreeStorage();
  };
  destroy_all(ds.stacks);
  destroy_all(ds.queues);
  destroy_all(ds.grids);
  destroy_all(ds.priorities);
  // Every table starts empty again for the next run in this process.
  ds.maps.FreeStorage();
  ds.lists.FreeStorage();
  // The map it named is gone, so async_load gives map -1 again.
  ds.async_load_map = -1;
}

void FreeDsTableStorage() {
  // Frees the pointer arrays alone. Containers still in a slot could no longer be reached, so they
  // must be destroyed first.
  DsState& ds = Ds();
  ds.lists.FreeStorage();
  ds.maps.FreeStorage();
  ds.grids.FreeStorage();
  ds.stacks.FreeStorage();
  ds.queues.FreeStorage();
  ds.priorities.FreeStorage();
}

// An output passed as null is skipped, here and in the five counts below.
void CountLiveDsLists(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().lists.Count(out_live, out_highest, out_length);
}
void CountLiveDsMaps(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().maps.Count(out_live, out_highest, out_length);
}
void CountLiveDsGrids(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().grids.Count(out_live, out_highest, out_length);
}
void CountLiveDsStacks(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().stacks.Count(out_live, out_highest, out_length);
}
void CountLiveDsQueues(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().queues.Count(out_live, out_highest, out_length);
}
void CountLiveDsPriorities(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  Ds().priorities.Count(out_live, out_highest, out_length);
}

}  // namespace data
