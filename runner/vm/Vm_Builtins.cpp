// The interpreter's built-in: debug_get_callstack, the script call stack as texts.

#include <algorithm>
#include <string>

#include "runner/vm/Vm.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr int32_t kDefaultCallstackDepth = 100;

// ([max depth]): an array of "name:line" texts (the bare name for a frame without a line),
// innermost first, with the number 0 after the last.
void DebugGetCallstack(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  int32_t maximum = p_argc > 0 ? script::ArgumentToInt32(p_args, 0) : kDefaultCallstackDepth;
  maximum = std::max(maximum, 0);
  script::BytecodeLocation location;
  (void)script::Interpreter().RunningLocation(&location);  // brings the bytecode lines up to date
  int32_t count = 0;
  for (StackTraceFrame* trace = script::StackTraceInnermost(); trace; trace = trace->previous) ++count;
  const int32_t shown = std::min(count, maximum);
  script::ScopedRValue array;
  script::RValueInitNewArray(array.Get(), shown + 1);
  {
    script::GcContextScope context(array.Value().pArray->m_holder);
    StackTraceFrame* trace = script::StackTraceInnermost();
    for (int32_t i = 0; i < shown; ++i, trace = trace->previous) {
      std::string text = trace->name ? trace->name : "";
      if (trace->line >= 0) text += ":" + std::to_string(int64_t(trace->line) + 1);
      script::ScopedRValue element;
      script::RValueInitStringCopy(element.Get(), text.c_str());
      script::ArraySetElement(array.Get(), element.Get(), nullptr, i);
    }
  }
  script::RValueFree(&r_result);
  r_result = array.Release();
}

}  // namespace

void RegisterVmBuiltins() {
  script::RegisterBuiltinFunction("debug_get_callstack", DebugGetCallstack, -1);
}

}  // namespace vm
