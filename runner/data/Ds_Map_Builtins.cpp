// The ds_map built-ins. Each holds "DsMutex" for its whole run: other threads fill maps too.
#include <algorithm>
#include <cstring>

#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Ds_Text.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

// Resolves the map under the lock the caller holds.
CDS_Map* Map(RValue* p_args) {
  return ArgumentToMap(p_args, 0);
}

DS_BUILTIN(ds_map_create) {
  platform::MutexLock lock(DsMutex());
  int32_t buckets = p_argc > 0 ? script::ArgumentToInt32(p_args, 0) : CDS_Map::kDefaultBuckets;
  int32_t index = Ds().maps.AllocateSlot();
  Ds().maps.slots[index] = new CDS_Map(buckets);
  script::RValueFree(&r_result);
  InitDsHandle(&r_result, kTagDsMap, index);
}

DS_BUILTIN(ds_map_destroy) {
  platform::MutexLock lock(DsMutex());
  int32_t index = ResolveHandle(p_args, 0, kTagDsMap, Ds().maps.length, nullptr);
  if (index >= 0) DsMapDestroyIfExists(index);
}

DS_BUILTIN(ds_map_clear) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) map->Clear();
}

DS_BUILTIN(ds_map_copy) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* target = Map(p_args);
  CDS_Map* source = target ? ArgumentToMap(p_args, 1) : nullptr;
  if (source) target->Assign(*source);
}

DS_BUILTIN(ds_map_size) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) script::RValueSetReal(&r_result, map->GetSize());
}

DS_BUILTIN(ds_map_empty) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) script::RValueSetReal(&r_result, map->IsEmpty() ? 1 : 0);
}

DS_BUILTIN(ds_map_add) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) script::RValueSetReal(&r_result, map->Add(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_set) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) map->Set(p_args[1], p_args[2]);
}

DS_BUILTIN(ds_map_set_pre) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map) return;
  script::RValueAssign(&r_result, &p_args[2]);
  map->Set(p_args[1], p_args[2]);
}

DS_BUILTIN(ds_map_set_post) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) map->Set(p_args[1], p_args[2], &r_result);
}

// Rewrites the value argument's kind word to carry exactly one mark.
void MarkArgument(RValue* p_value, uint32_t p_mark) {
  p_value->kind = (p_value->kind & 0x0FFFFFFFu) | p_mark;
}

DS_BUILTIN(ds_map_add_list) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map || !ArgumentToList(p_args, 2)) return;
  MarkArgument(&p_args[2], kMarkList);
  script::RValueSetReal(&r_result, map->Add(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_add_map) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map || !ArgumentToMap(p_args, 2)) return;
  MarkArgument(&p_args[2], kMarkMap);
  script::RValueSetReal(&r_result, map->Add(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_replace) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args))
    script::RValueSetReal(&r_result, map->Replace(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_replace_list) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map) return;
  if (!Ds().lists.At(script::RValueToInt32(p_args[2]))) {
    script::ReportRuntimeError("Invalid list index for value");
    return;
  }
  MarkArgument(&p_args[2], kMarkList);
  script::RValueSetReal(&r_result, map->Replace(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_replace_map) {
  platform::MutexLock lock(DsMutex());
  int32_t own = -1;
  CDS_Map* map = Map(p_args);
  if (!map) return;
  for (int32_t i = 0; i < Ds().maps.length; ++i)
    if (Ds().maps.slots[i] == map) own = i;
  int32_t nested = script::RValueToInt32(p_args[2]);
  if (nested == own) {
    script::ReportRuntimeError("Unable to use same map for replace");
    return;
  }
  if (!Ds().maps.At(nested)) {
    script::ReportRuntimeError("Invalid map index for value");
    return;
  }
  MarkArgument(&p_args[2], kMarkMap);
  script::RValueSetReal(&r_result, map->Replace(p_args[1], p_args[2]) ? 1 : 0);
}

DS_BUILTIN(ds_map_delete) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) map->Delete(p_args[1]);
}

DS_BUILTIN(ds_map_exists) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) script::RValueSetReal(&r_result, map->Exists(p_args[1]) ? 1 : 0);
}

DS_BUILTIN(ds_map_find_value) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map) return;
  if (DsMapEntry* entry = map->Find(p_args[1]))
    ReturnStoredValue(&r_result, entry->value);
  else
    script::RValueSetUndefined(&r_result);
}

void ReadMapMark(RValue& r_result, RValue* p_args, uint32_t p_mark) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map) return;
  if (DsMapEntry* entry = map->Find(p_args[1]))
    script::RValueSetBool(&r_result, (entry->value.kind & p_mark) != 0);
  else
    script::RValueSetUndefined(&r_result);
}

DS_BUILTIN(ds_map_is_list) {
  ReadMapMark(r_result, p_args, kMarkList);
}
DS_BUILTIN(ds_map_is_map) {
  ReadMapMark(r_result, p_args, kMarkMap);
}

// Hands back a found key without its flags, or undefined.
void ReturnKey(RValue& r_result, const RValue* p_key) {
  if (!p_key) {
    script::RValueSetUndefined(&r_result);
    return;
  }
  ReturnStoredValue(&r_result, *p_key);
  r_result.flags = 0;
}

DS_BUILTIN(ds_map_find_first) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) ReturnKey(r_result, map->FindFirst());
}

DS_BUILTIN(ds_map_find_last) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) ReturnKey(r_result, map->FindLast());
}

DS_BUILTIN(ds_map_find_next) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) ReturnKey(r_result, map->FindNext(p_args[1]));
}

DS_BUILTIN(ds_map_find_previous) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) ReturnKey(r_result, map->FindPrevious(p_args[1]));
}

// Fills the result array from index 0 with the keys (or values) in walk order. A given array
// keeps its record (so other holders see the change) and is cut to the map's size.
void ToArray(RValue& r_result, int p_argc, RValue* p_args, bool p_keys) {
  platform::MutexLock lock(DsMutex());
  script::RValueSetUndefined(&r_result);
  CDS_Map* map = Map(p_args);
  if (!map) return;
  if (p_argc >= 2) {
    if (!script::IsKind(p_args[1], script::ValueKind::Array)) {
      script::ReportRuntimeError("expected array got %s\n", script::KindName(p_args[1]));
      return;
    }
    script::RValueAssign(&r_result, &p_args[1]);
  } else {
    script::RValueInitNewArray(&r_result, 0);
  }
  int32_t size = map->GetSize();
  if (size > 0) (void)script::ArrayGetElementForWrite(&r_result, size - 1);
  if (script::ArrayRecord* array = r_result.pArray; array && array->m_length > size) {
    // Elements past the map's size go; the block past the length stays zeroed.
    for (int32_t i = size; i < array->m_length; ++i) {
      script::RValueFree(&array->m_elements[i]);
      std::memset(static_cast<void*>(&array->m_elements[i]), 0, sizeof(RValue));
    }
    array->m_length = size;
  }
  int32_t next = 0;
  map->ForEach([&](const DsMapEntry& p_entry) {
    RValue plain = p_keys ? p_entry.key : p_entry.value;
    plain.kind &= kReturnedKindMask;
    script::ArraySetElementNoCopy(&r_result, &plain, nullptr, next++);
  });
}

DS_BUILTIN(ds_map_keys_to_array) {
  ToArray(r_result, p_argc, p_args, true);
}
DS_BUILTIN(ds_map_values_to_array) {
  ToArray(r_result, p_argc, p_args, false);
}

DS_BUILTIN(ds_map_write) {
  platform::MutexLock lock(DsMutex());
  if (CDS_Map* map = Map(p_args)) ReturnOwnedText(r_result, WriteMap(*map));
}

DS_BUILTIN(ds_map_read) {
  platform::MutexLock lock(DsMutex());
  CDS_Map* map = Map(p_args);
  if (!map) return;
  if (p_argc > 2) (void)script::ArgumentToInt32(p_args, 2);  // maps have no legacy form
  (void)ReadMap(map, script::IsKind(p_args[1], script::ValueKind::String)
                         ? script::ArgumentToString(p_args, 1)
                         : nullptr);
}

constexpr DsBuiltinRow kMap[] = {
    {"ds_map_create", -1, ds_map_create},
    {"ds_map_destroy", 1, ds_map_destroy},
    {"ds_map_clear", 1, ds_map_clear},
    {"ds_map_copy", 2, ds_map_copy},
    {"ds_map_size", 1, ds_map_size},
    {"ds_map_empty", 1, ds_map_empty},
    {"ds_map_add", 3, ds_map_add},
    {"ds_map_set", 3, ds_map_set},
    {"ds_map_set_pre", 3, ds_map_set_pre},
    {"ds_map_set_post", 3, ds_map_set_post},
    {"ds_map_add_list", 3, ds_map_add_list},
    {"ds_map_add_map", 3, ds_map_add_map},
    {"ds_map_replace", 3, ds_map_replace},
    {"ds_map_replace_list", 3, ds_map_replace_list},
    {"ds_map_replace_map", 3, ds_map_replace_map},
    {"ds_map_delete", 2, ds_map_delete},
    {"ds_map_exists", 2, ds_map_exists},
    {"ds_map_find_value", 2, ds_map_find_value},
    {"ds_map_is_list", 2, ds_map_is_list},
    {"ds_map_is_map", 2, ds_map_is_map},
    {"ds_map_find_first", 1, ds_map_find_first},
    {"ds_map_find_last", 1, ds_map_find_last},
    {"ds_map_find_next", 2, ds_map_find_next},
    {"ds_map_find_previous", 2, ds_map_find_previous},
    {"ds_map_keys_to_array", -1, ds_map_keys_to_array},
    {"ds_map_values_to_array", -1, ds_map_values_to_array},
    {"ds_map_write", 1, ds_map_write},
    {"ds_map_read", -1, ds_map_read},
};
static_assert(std::size(kMap) == 28, "the ordinary map group is 28 built-ins");

}  // namespace

std::span<const DsBuiltinRow> DsMapBuiltins() {
  return kMap;
}

}  // namespace data
