#pragma once
// The facade's short read of an array element (Value::At, and an element of a holder's array
// variable in VariableRef's read): what the runtime's element read does for an element that is
// no property, without its layers. Included by the facade's own units only.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Script.h"

namespace tsl {

// The element p_index (in range) of the array record p_array holds, when that element is no
// property: the runtime's element read copies such an element as an assignment copies a value
// (its reference taken, the write barrier told against the top of the collector's context
// stack), and the caller copies it so. The record takes the current owner stamp if it has none,
// as every element read stamps it. Null, with nothing done, for any other element (out of
// range, a property, no array): the caller reads through the runtime, which words the errors.
[[nodiscard]] inline const script::RValue* PlainElement(const script::RValue& p_array, int32_t p_index) {
  if (!script::IsKind(p_array, script::ValueKind::Array) || !p_array.pArray) return nullptr;
  script::ArrayRecord* record = p_array.pArray;
  if (p_index < 0 || p_index >= record->m_length) return nullptr;
  const script::RValue& element = record->m_elements[p_index];
  if (script::IsPropertyValue(element)) return nullptr;
  script::StampIfUnowned(record);
  return &element;
}

}  // namespace tsl
