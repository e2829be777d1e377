#pragma once
// The compiled code's link record: what the compiled game hands the runner at load so that
// names in its code can be bound to slots and indices, and code indices to entry points.
//
// The generated name table fills it: a variable table and a function table of {name, id}
// (ids replaced by the bound slot or function index at link time), and one call-site entry per
// code index with the code's name, its entry point and an optional target record through which
// compiled code calls the function by number.

#include <cstdint>

namespace script {

class VVObjectBase;
struct RValue;
struct StackTraceFrame;

// A compiled script function: (self, other, result, argument count, argument pointers).
using CompiledFunction = RValue& (*)(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                     int p_argc, RValue** p_args);
// A compiled event function: (self, other).
using CompiledEventFunction = void (*)(VVObjectBase* p_self, VVObjectBase* p_other);

struct LinkName {
  const char* name;
  int32_t id;
};

struct CallSiteTarget {
  const char* name;
  int32_t index;
};

struct CallSite {
  const char* name;
  CompiledFunction function;             // scripts, global scripts and other functions
  CompiledEventFunction event_function;  // object events and room creation code
  CallSiteTarget* target;                // may be null
};

struct CompiledCodeLinkRecord {
  const void* embedded_data;
  uint32_t embedded_size;
  int32_t global_slot_count;
  int32_t instance_slot_count;
  int32_t code_count;
  LinkName** variable_table;  // null-terminated
  LinkName** function_table;  // null-terminated
  CallSite* call_sites;       // code_count entries, indexed by code index
  StackTraceFrame** stack_frame_head;
};

// The link record of the running game (null when none was linked).
CompiledCodeLinkRecord* LinkRecord();
void SetLinkRecord(CompiledCodeLinkRecord* p_record);
// The call site of a code index, or null.
const CallSite* CallSiteAt(int32_t p_code_index);

}  // namespace script
