#pragma once
// The bytecode interpreter as the script runtime sees it, and the interpreter's exception state.
//
// Compiled code throws script values as native `VVTSLException`s (Script_Exception.h). Code the
// bytecode interpreter runs keeps explicit try-handler records instead and unwinds its own
// frames: a throw stores the value as the pending exception and moves the interpreter to the
// nearest handler (`UnwindToHandler`). The interpreter plugs into the runtime as the service
// `BytecodeInterpreter` (the form: runner/platform/Service_Slot.h); until one is installed no
// interpreter frame runs and bytecode does not run, so the interpreter-only built-ins then do
// nothing. The bytecode side's owner installs it (runner/vm/Vm_Owner.h).
//
// Invariant: while no interpreter frame runs, no exception is left pending. A value that no
// handler takes leaves the state cleared before it is raised natively or reported, so the
// pending value never holds an object the collector cannot see. While frames run, the
// interpreter marks the pending value with its own roots.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "runner/platform/Service_Slot.h"
#include "runner/script/Value.h"
#include "runner/script/Value_Hooks.h"

namespace script {

class CCode;
class CScriptRef;

// Where running bytecode stands, for error reports.
struct BytecodeLocation {
  const char* code_name = "";
  int32_t line = -1;        // -1 without debug information
  std::string source_line;  // the text of that line, or empty
};

// The bytecode interpreter, as the runtime calls it. The frame-bound calls (the handlers, the
// running code, the arguments) come only while FrameRunning answers true.
class BytecodeInterpreter {
 public:
  virtual ~BytecodeInterpreter() = default;
  // True while an interpreter frame runs anywhere on the call chain. Neutral: false.
  virtual bool FrameRunning() = 0;
  // Runs a code block's bytecode with self and other, the arguments given, and an existing
  // locals object or none; r_result may be null. Neutral: nothing runs.
  virtual void ExecuteCode(CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                           VVObjectBase* p_locals, int32_t p_argc, RValue* p_args) = 0;
  // Pushes a try handler for the running frame (code offsets; -1 when there is no block).
  virtual void PushTryHandler(int32_t p_catch_address, int32_t p_finally_address) = 0;
  // Pops the running frame's innermost handler, restoring the frame's self and other.
  virtual void PopTryHandler() = 0;
  // Moves the interpreter to the nearest handler of the running frames; false, with the
  // interpreter's state restored, when no frame has one.
  virtual bool UnwindToHandler() = 0;
  // The code block the running frame executes.
  virtual CCode* RunningCode() = 0;
  // Runs a method whose code is bytecode (a "Locals" object, padded arguments, the "Arguments"
  // object when the code uses it). p_argc counts the arguments padded to the method's "length",
  // p_passed the ones the caller gave (the first of p_args). Neutral: nothing runs (Exception
  // while an unwind is on).
  virtual ObjectCallStatus CallScriptMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                            CScriptRef* p_method, int32_t p_argc, RValue* p_args,
                                            int32_t p_passed) = 0;
  // The arguments of the script the running frame executes (`argument`, `argument0`, ...): the
  // first and their count in out_count; null (and 0) when none.
  virtual RValue* ScriptArguments(int32_t* out_count) = 0;
  // When bytecode is the innermost code running (directly or through a built-in it called):
  // true with where it stands, and the lines of the call chain's bytecode frames brought up to
  // date for the stack text. Neutral: false.
  virtual bool RunningLocation(BytecodeLocation* out_location) = 0;
};

class NoBytecodeInterpreter : public BytecodeInterpreter {
 public:
  bool FrameRunning() override { return false; }
  void ExecuteCode(CCode*, VVObjectBase*, VVObjectBase*, RValue*, VVObjectBase*, int32_t, RValue*) override {}
  void PushTryHandler(int32_t, int32_t) override {}
  void PopTryHandler() override {}
  bool UnwindToHandler() override { return false; }
  CCode* RunningCode() override { return nullptr; }
  ObjectCallStatus CallScriptMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                    CScriptRef* p_method, int32_t p_argc, RValue* p_args,
                                    int32_t p_passed) override;
  RValue* ScriptArguments(int32_t* out_count) override {
    *out_count = 0;
    return nullptr;
  }
  bool RunningLocation(BytecodeLocation*) override { return false; }
};

using InterpreterSlot = platform::ServiceSlot<BytecodeInterpreter, NoBytecodeInterpreter>;
[[nodiscard]] InterpreterSlot& InterpreterService();
[[nodiscard]] inline BytecodeInterpreter& Interpreter() {
  return InterpreterService().Get();
}
[[nodiscard]] inline bool InterpreterFrameRunning() {
  return Interpreter().FrameRunning();
}

struct InterpreterExceptionState {
  RValue pending_value;                  // the value being thrown; undefined when none
  bool pending = false;                  // from a throw until a catch block finishes
  const void* handling_frame = nullptr;  // the interpreter frame that caught it
  bool unwinding = false;                // while the unwinder walks the frames
};
InterpreterExceptionState& GetInterpreterExceptionState();
// Releases the pending value and clears the state.
void ClearInterpreterException();

// An interpreted throw: the value (a counted copy) becomes the pending exception, then
// UnwindToHandler.
void InterpreterThrow(const RValue& p_value);
// Hands the pending exception to the nearest interpreter handler. Without one: an exception
// struct (class "VVTSLException") is raised natively; any other value is reported as "Unable to
// find a handler for exception %s\n" (with its "callstack" member when it has one), unless it
// has no text form.
void UnwindToHandler();

// The interpreter's switches, set from the command line and by debug commands.
struct InterpreterSwitches {
  bool trace = false;                  // -vmtrace, "VMTraceOn" ... "VMTraceOff"; nothing reads it
  bool option_trace = false;           // -trace, or the "Trace" key of options.ini: the trace lines
  bool listing = false;                // -vmlisting: every block is listed as it starts
  bool ignore_bad_references = false;  // "VMBadRefsIgnore" ... "VMBadRefsCrash"
};
InterpreterSwitches& GetInterpreterSwitches();

}  // namespace script
