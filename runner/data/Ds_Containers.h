#pragma once
// The data-structure containers behind the script handles ds_list, ds_map, ds_grid, ds_stack,
// ds_queue and ds_priority.
//
// Storage rules shared by every container:
// - A stored value is a copy: strings and arrays gain a reference, structs are shared, and the
//   kind word is copied whole, so the nesting marks travel with their element. Replacing or
//   removing a value releases the old one.
// - The first time a container receives an array, struct or accessor it makes its collector
//   proxy (`DS_GCProxy`), which marks everything the container holds. Around every store the
//   proxy (or null) is on the collector's context stack, so the write barrier sees the container
//   as the receiver. A clear, a copy from null or the destruction releases the proxy.
// - Every comparison is `RValueCompare` with `DsPrecision()` as the epsilon.
// - Invariant of the growable arrays: slots past the count (list) or outside the live range hold
//   zeroed bytes (the real 0).
//
// Nesting marks: bit 31 of an element's kind word says it names a map by index, bit 30 a list.
// Clearing or destroying the holder destroys the named container, each at most once: a
// container that is being cleared or destroyed is never destroyed again from inside its own walk.
//
// Threads: main thread, except that maps and the list and map tables may be touched by other
// threads under "DsMutex" (see Ds_Table.h).

#include <cstdint>

#include "runner/script/Script.h"

namespace data {

using script::RValue;

inline constexpr uint32_t kMarkMap = 0x80000000u;
inline constexpr uint32_t kMarkList = 0x40000000u;
inline constexpr uint32_t kMarkBits = kMarkMap | kMarkList;
// Copies handed back to scripts lose the top byte of the kind word.
inline constexpr uint32_t kReturnedKindMask = 0x00FFFFFFu;

// The proxy's kind codes, which are also the kinds `ds_exists` takes.
enum class DsKind : int32_t {
  Released = -1,  // the proxy's container let it go: it marks nothing
  Map = 1,
  List = 2,
  Stack = 3,
  Queue = 4,
  Grid = 5,
  Priority = 6,
};

class DS_GCProxy;

// The epsilon of every comparison inside the containers (1e-08 until ds_set_precision).
[[nodiscard]] double DsPrecision();
void SetDsPrecision(double p_precision);

// Owns a container's proxy pointer: made on the first reference value, released by Release.
class ProxyHolder {
 public:
  ProxyHolder() = default;
  ~ProxyHolder() { Release(); }
  ProxyHolder(const ProxyHolder&) = delete;
  ProxyHolder& operator=(const ProxyHolder&) = delete;

  // Makes the proxy when p_value is an array, struct or accessor and there is none yet.
  void NoteValue(const RValue& p_value, DsKind p_kind, void* p_container);
  // Makes the proxy when p_other has one and this holder has none (copies of whole containers).
  void Follow(const ProxyHolder& p_other, DsKind p_kind, void* p_container);
  void Release();
  [[nodiscard]] DS_GCProxy* Get() const { return m_proxy; }

 private:
  DS_GCProxy* m_proxy = nullptr;
};

// Pushes a container's proxy (or null) on the collector's context stack for a store. Given the
// one value stored, it pushes only when copying that value runs the write barrier (an array or
// a struct): other copies never read the stack.
class StoreScope {
 public:
  explicit StoreScope(const ProxyHolder& p_proxy);
  StoreScope(const ProxyHolder& p_proxy, const RValue& p_value);
  // A key and a value stored together: pushes when either runs the barrier. Maps of numbers and
  // strings, which other threads build for their events, thus never touch the main thread's stack.
  StoreScope(const ProxyHolder& p_proxy, const RValue& p_key, const RValue& p_value);
  ~StoreScope();
  StoreScope(const StoreScope&) = delete;
  StoreScope& operator=(const StoreScope&) = delete;

 private:
  bool m_pushed = true;
};

// --- Lists -------------------------------------------------------------------------------------

class CDS_List {
 public:
  CDS_List() = default;
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  void Add(const RValue& p_value);
  void Insert(int32_t p_index, const RValue& p_value);
  // Grows the list to p_index + 1 when needed; a negative index is a runtime error. When
  // out_previous is given it receives a copy of the old element.
  void Set(int32_t p_index, const RValue& p_value, RValue* out_previous = nullptr);
  void Replace(int32_t p_index, const RValue& p_value);
  void Delete(int32_t p_index);
  [[nodiscard]] int32_t FindIndex(const RValue& p_value) const;
  [[nodiscard]] RValue* GetItem(int32_t p_index);
  [[nodiscard]] int32_t GetSize() const { return m_count; }
  [[nodiscard]] bool IsEmpty() const { return m_count == 0; }
  void Clear();
  void Assign(const CDS_List* p_source);
  void Sort(bool p_ascending);
  void Shuffle();
  // Empties the list and makes room for exactly p_count elements (the text reader fills them);
  // null when the storage is refused.
  RValue* ResetForRead(int32_t p_count);

  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::List, this); }
  [[nodiscard]] const RValue* Elements() const { return m_elements; }

  uint32_t m_destroy_stamp = 0;
  bool m_busy = false;  // being cleared: nested destruction leaves it alone

 private:
  // False when the storage could not grow (the failure is reported); the list is unchanged.
  bool Reserve(int64_t p_capacity);

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_elements = nullptr;
  ProxyHolder m_proxy;
};

// --- Maps --------------------------------------------------------------------------------------

struct DsMapEntry {
  RValue key;
  RValue value;
};

struct DsMapNode {
  DsMapNode* previous;
  DsMapNode* next;
  uint32_t hash;
  DsMapEntry* entry;
};

// The map's bucket table: a fixed number of chains that never grows or rehashes.
struct ChainedHash {
  struct Bucket {
    DsMapNode* first;
    DsMapNode* last;
  };
  Bucket* buckets = nullptr;
  int32_t mask = 0;
  int32_t count = 0;
};

// The hash of a key by its kind (strings and numbers by CRC-32 of their bytes).
[[nodiscard]] uint32_t DsKeyHash(const RValue& p_key);
// True for the kinds ds_map_set refuses as keys.
[[nodiscard]] bool IsIllegalMapKey(const RValue& p_key);

class CDS_Map {
 public:
  static constexpr int32_t kDefaultBuckets = 256;
  explicit CDS_Map(int32_t p_bucket_count = kDefaultBuckets);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  [[nodiscard]] DsMapEntry* Find(const RValue& p_key) const;
  [[nodiscard]] bool Exists(const RValue& p_key) const { return Find(p_key) != nullptr; }
  bool Add(const RValue& p_key, const RValue& p_value);
  bool AddRealOrString(const char* p_key, double p_real, const char* p_text);
  // Refuses the illegal key kinds with a runtime error (and stores anyway when errors are not
  // thrown). out_previous receives the old value, or the new one for a new key.
  void Set(const RValue& p_key, const RValue& p_value, RValue* out_previous = nullptr);
  bool Replace(const RValue& p_key, const RValue& p_value);
  // Stores the value of the entry at p_place of the walk order, keeping its key (one that
  // compares unequal to itself, such as NaN, included); false when there is no such entry.
  bool ReplaceAtPlace(int32_t p_place, const RValue& p_value);
  void Delete(const RValue& p_key);
  [[nodiscard]] int32_t GetSize() const { return m_table.count; }
  [[nodiscard]] bool IsEmpty() const { return m_table.count == 0; }
  [[nodiscard]] const RValue* FindFirst() const;
  [[nodiscard]] const RValue* FindLast() const;
  [[nodiscard]] const RValue* FindNext(const RValue& p_key) const;
  [[nodiscard]] const RValue* FindPrevious(const RValue& p_key) const;
  void Clear();
  void Assign(const CDS_Map& p_source);
  // Clear, then the bucket table and the proxy go; the caller deletes the map.
  void Free();
  // Appends an entry without looking for the key (the text readers of older forms).
  void AppendUnchecked(const RValue& p_key, const RValue& p_value);

  // Walks the entries in walk order: bucket index, then insertion order within a bucket.
  template <typename Visit>
  void ForEach(Visit&& p_visit) const {
    if (!m_table.buckets) return;
    for (int32_t b = 0; b <= m_table.mask; ++b)
      for (DsMapNode* node = m_table.buckets[b].first; node; node = node->next) p_visit(*node->entry);
  }

  [[nodiscard]] const ProxyHolder& Proxy() const { return m_proxy; }
  void NoteValue(const RValue& p_value) { m_proxy.NoteValue(p_value, DsKind::Map, this); }
  [[nodiscard]] int32_t BucketCount() const { return m_table.mask + 1; }

  uint32_t m_destroy_stamp = 0;
  bool m_busy = false;

 private:
  void Append(uint32_t p_hash, const RValue& p_key, const RValue& p_value);
  // Frees every node and entry without nested destruction.
  void FreeEntries(bool p_release_values);

  ChainedHash m_table;
  ProxyHolder m_proxy;
};

}  // namespace data
