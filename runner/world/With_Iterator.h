#pragma once
// The with statement: runs a body once for each instance or struct a target names, with it as
// self and the former self as other, and puts self and other back afterwards.
//
// Compiled code calls Begin (which gathers every member before the first pass, so instances the
// body creates or destroys do not change the passes planned), Next after each pass, and End.
// The members are visited from the last gathered to the first; the interpreter runs one or two
// members in the order they were first gathered. Eligible instances: Create has started and they
// are live.
//
// The with-list: the members a with over an object gathers, each once in gathering order (one
// gathered again moves to the end), threaded through the instances' with links. It is empty
// between two gatherings, however a gathering ends, and an instance leaving the world leaves it
// too, so it never holds a freed instance. Main thread only.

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

// The order of the passes: compiled code's, from the last member gathered to the first; or the
// interpreter's, in which one or two members run in the order they were first gathered (an
// instance gathered twice counts where it was first seen) and three or more as compiled code's.
enum class WithPassOrder { LastToFirst, FirstTwoAsGathered };

// The number of passes planned; 0 or -1 when there are none (the body is skipped).
int32_t WithIteratorBegin(WithIterator* p_iterator, script::VVObjectBase** r_self,
                          script::VVObjectBase** r_other, const script::RValue& p_target,
                          WithPassOrder p_order = WithPassOrder::LastToFirst);
// False when the block is done; else true with self set to the next member.
bool WithIteratorNext(WithIterator* p_iterator, script::VVObjectBase** r_self);
void WithIteratorEnd(WithIterator* p_iterator, script::VVObjectBase** r_self, script::VVObjectBase** r_other);
int32_t WithIteratorCollectObject(WithIterator* p_iterator, script::VVObjectBase** r_self,
                                  script::VVObjectBase** r_other, int32_t p_object_index,
                                  WithPassOrder p_order = WithPassOrder::LastToFirst);

// Puts p_instance at the end of the with-list; one already in it moves there.
void WithListAppend(CInstance* p_instance);
// As WithListAppend; true when p_instance was in the list before.
bool WithListAppendCheck(CInstance* p_instance);
// Takes p_instance out of the with-list if it is there.
void WithListRemove(CInstance* p_instance);

}  // namespace world
