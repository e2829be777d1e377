#pragma once
// The fast paths of a reference's read and write (VariableRef::Get and Set, Tsl_Ref.h): a number
// in the holder's own cell read or overwritten in place; and the stores of a number or a truth.
//
// Where they are compiled: without TSL_REF_CALLS this header is included at the end of
// Tsl_Ref.h and they are inlined, always, into every read and write of the game's code, where on
// a reference just made the way, index and slot checks fold away (the release build). With it (the
// sanitizer build, game/CMakeLists.txt) only Tsl_Ref.cpp includes it, and every place calls its one
// optimised copy: inlined there, each read's and write's checks and instrumented temporaries were
// more than half of the game's compile. It reads VariableRef's definition from Tsl_Ref.h, which
// its two includers have included before it.
//
// Threads: main thread only.

#include "runner/script/Script.h"

#if TSL_REF_CALLS
#define TSL_REF_FAST_PATH
#else
#define TSL_REF_FAST_PATH [[gnu::always_inline]] inline
#endif

namespace tsl {

TSL_REF_FAST_PATH Value VariableRef::Get() const {
  Value value;
  VVObjectBase* holder = OwnHolder();
  RValue* cell = OwnCell(holder);
  if (cell && script::IsNumberKind(*cell)) {
    static_cast<RValue&>(value) = *cell;
    return value;
  }
  GetThrough(&value, holder, cell);
  return value;
}

TSL_REF_FAST_PATH void VariableRef::Set(const Value& p_value) const {
  // The store's checks pass a number over a number unless the rollback checks are on; a holder
  // with a fixed slot array keeps its variables there.
  VVObjectBase* holder = OwnHolder();
  if (script::IsNumberKind(p_value) && holder && !holder->m_slots) {
    RValue* cell = OwnNumberCell(holder);
    if (cell && !script::GetRollbackChecks().enabled) {
      *cell = p_value;
      return;
    }
  }
  SetThrough(p_value);
}

template <StoredNumber Number>
TSL_REF_FAST_PATH VariableRef& VariableRef::operator=(Number p_number) {
  Set(Value(p_number));
  return *this;
}

}  // namespace tsl

#undef TSL_REF_FAST_PATH
