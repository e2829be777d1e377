#pragma once
// The with statement of the facade (included by Tsl.h).

#include "runner/world/With_Iterator.h"

namespace tsl {

template <typename Body>
void With(const Value& p_target, VVObjectBase*& r_self, VVObjectBase*& r_other, Body&& p_body) {
  world::WithIterator iterator;
  // Self and other come back on every way out, a thrown script exception included.
  struct Restore {
    world::WithIterator& iterator;
    VVObjectBase*& self;
    VVObjectBase*& other;
    ~Restore() { world::WithIteratorEnd(&iterator, &self, &other); }
  } restore{iterator, r_self, r_other};
  if (world::WithIteratorBegin(&iterator, &r_self, &r_other, p_target) <= 0) return;
  do {
    p_body(r_self);
  } while (world::WithIteratorNext(&iterator, &r_self));
}

}  // namespace tsl
