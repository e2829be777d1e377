#pragma once
// The with statement: runs a body once for each instance or struct a target names, with it as
// self and the former self as other, and puts self and other back afterwards.
//
// Compiled code calls Begin (which gathers every member before the first pass, so instances the
// body creates or destroys do not change the passes planned), Next after each pass, and End.
// The members are visited from the last gathered to the first. Eligible instances: Create has
// started and they are live.

#include <cstdint>

#include "runner/script/Script.h"

namespace world {

class CInstance;

struct WithIterator {
  script::VVObjectBase* saved_self = nullptr;
  script::VVObjectBase* saved_other = nullptr;
  script::VVObjectBase** list = nullptr;    // slot 0 is null; the first member visited is not listed
  script::VVObjectBase** cursor = nullptr;  // one past the next slot to visit

  WithIterator() = default;
  ~WithIterator();
  WithIterator(const WithIterator&) = delete;
  WithIterator& operator=(const WithIterator&) = delete;
};

// The number of passes planned; 0 or -1 when there are none (the body is skipped).
int32_t WithIteratorBegin(WithIterator* p_iterator, script::VVObjectBase** r_self,
                          script::VVObjectBase** r_other, const script::RValue& p_target);
// False when the block is done; else true with self set to the next member.
bool WithIteratorNext(WithIterator* p_iterator, script::VVObjectBase** r_self);
void WithIteratorEnd(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other);
int32_t WithIteratorCollectObject(WithIterator* p_iterator, script::VVObjectBase** r_self,
                                  script::VVObjectBase** r_other, int32_t p_object_index);

}  // namespace world
