#pragma once
// The gamepad system events posted so far, run through the asynchronous dispatch: each as its
// "event_type" text and "pad_index" number.

#include <string>
#include <utility>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"

namespace input::testing_support {

using PadEvent = std::pair<std::string, int>;

inline std::vector<PadEvent>& SeenPadEvents() {
  static std::vector<PadEvent> seen;
  return seen;
}

inline void RecordPadEvent(int32_t p_subtype) {
  data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
  if (p_subtype != 75 || !map) return;
  auto find = [map](const char* p_key) {
    script::RValue key;
    script::RValueInitStringCopy(&key, p_key);
    data::DsMapEntry* entry = map->Find(key);
    script::RValueFree(&key);
    return entry;
  };
  data::DsMapEntry* type = find("event_type");
  data::DsMapEntry* index = find("pad_index");
  if (!type || !index || !script::IsKind(type->value, script::ValueKind::String)) return;
  SeenPadEvents().emplace_back(type->value.pString->Text(), int(index->value.val));
}

// Runs every posted event and returns the gamepad events among them, oldest first.
inline std::vector<PadEvent> DrainPadEvents() {
  SeenPadEvents().clear();
  data::DispatchAsyncEvents(RecordPadEvent);
  return SeenPadEvents();
}

}  // namespace input::testing_support
