// The interpreter as the script runtime calls it: runs of code blocks, try handlers, method calls
// of bytecode, the running arguments and the position errors report.

#include "runner/script/Script_Exception.h"
#include "runner/vm/Vm_Lines.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// The line of an offset of a code block, with the text of that line; -1 without debug information.
int32_t LineOf(const CCode* p_code, int32_t p_offset, std::string* out_text) {
  LinePair pair;
  if (!FindLineEntry(p_code->m_line_table, p_code->m_line_table_size, p_offset, &pair) || !p_code->m_source)
    return -1;
  if (out_text) *out_text = SourceLineText(&pair, p_code->m_source);
  return LineOfPosition(&pair, p_code->m_source);
}

// Brings every bytecode level's stack-trace line up to date: the running level at its current
// instruction, each caller at the call it waits in.
void RefreshTraceLines(VMFrame* p_innermost) {
  for (VMFrame* frame = p_innermost; frame; frame = frame->parent) {
    const uint8_t* at = frame->call_record;
    int32_t offset = frame->current_offset;
    while (at) {
      const VMCallRecord record = Peek<VMCallRecord>(at);
      if (record.trace) record.trace->line = LineOf(record.code, offset, nullptr);
      offset = ReturnOffset(record) - 4;
      at = CallerRecordAt(at, record);
    }
  }
}

bool HasLiveTryRecord(const VMFrame* p_frame) {
  for (const uint8_t* at = p_frame->call_record; at;) {
    const VMCallRecord record = Peek<VMCallRecord>(at);
    for (const VMTryRecord* handler = record.try_record; handler; handler = handler->previous)
      if (handler->catch_offset != -1 || handler->finally_offset != -1) return true;
    at = CallerRecordAt(at, record);
  }
  return false;
}

class VmInterpreter final : public script::BytecodeInterpreter {
 public:
  bool FrameRunning() override { return CurrentFrame() != nullptr; }

  void ExecuteCode(CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                   VVObjectBase* p_locals, int32_t p_argc, RValue* p_args) override {
    VMExecuteCode(p_code, p_self, p_other, r_result, p_locals, p_argc, p_args);
  }

  void PushTryHandler(int32_t p_catch_address, int32_t p_finally_address) override {
    VMFrame* frame = CurrentFrame();
    if (!frame) return;
    for (int32_t offset : {p_catch_address, p_finally_address}) {
      if (offset != -1 && !frame->prepared->IsHandler(offset)) {
        VMError(frame, "a try block's handler at %d is not one the code declares", offset);
        return;
      }
    }
    VMCallRecord& record = frame->Level();
    auto* handler = new VMTryRecord{};
    handler->previous = record.try_record;
    handler->stack_position = frame->PositionOf(frame->sp + size_t(frame->call_argc) * kValueSize);
    handler->catch_offset = p_catch_address;
    handler->finally_offset = p_finally_address;
    handler->with_top = frame->with_top;
    handler->self = frame->Level().self;
    handler->other = frame->Level().other;
    record.try_record = handler;
  }

  void PopTryHandler() override {
    VMFrame* frame = CurrentFrame();
    if (!frame) return;
    VMCallRecord& record = frame->Level();
    if (VMTryRecord* handler = record.try_record) {
      record.try_record = handler->previous;
      delete handler;
    }
  }

  bool UnwindToHandler() override {
    for (VMFrame* frame = CurrentFrame(); frame; frame = frame->parent) {
      if (!HasLiveTryRecord(frame)) continue;
      // Thrown natively: the frames' loops catch it, the nearest with a handler takes it.
      script::InterpreterExceptionState& state = script::GetInterpreterExceptionState();
      script::VVTSLException thrown(state.pending_value);
      throw thrown;
    }
    return false;
  }

  CCode* RunningCode() override {
    VMFrame* frame = CurrentFrame();
    return frame ? frame->Level().code : nullptr;
  }

  script::ObjectCallStatus CallScriptMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                            script::CScriptRef* p_method, int32_t p_argc, RValue* p_args,
                                            int32_t p_passed) override {
    CCode* code = p_method->m_script;
    if (!code || !code->m_bytecode) return script::ObjectCallStatus::Done;
    VVObjectBase* locals = nullptr;
    const bool scoped =
        script::IsKind(p_method->m_value, script::ValueKind::Object) && p_method->m_value.pObj;
    const bool uses_arguments = (code->m_code_flags & script::kCodeUsesArguments) != 0;
    if (!(code->m_code_flags & script::kCodeWithoutLocals))
      locals = CreateLocalsObject(code->m_locals > 0 ? code->m_locals : (scoped || uses_arguments ? 1 : 0));
    if (locals && scoped) {
      locals->m_prototype = p_method->m_value.pObj;
      script::GCWriteBarrier(locals, locals->m_prototype);
    }
    // The "Arguments" object is the locals' first member, where an inner function's argument
    // scope finds the arguments it captured.
    if (locals && uses_arguments) {
      RValue arguments;
      script::RValueInitUndefined(&arguments);
      script::CreateArgumentsObject(&arguments, p_method, p_passed, p_args, false);
      script::GcContextScope context(locals);
      script::RValueAssign(locals->GetOrCreateVariable(0), &arguments);
      script::RValueFree(&arguments);
    }
    // The locals object goes with the call unless the code keeps it or its "Arguments" object
    // (the collector frees it then).
    struct LocalsRelease {
      VVObjectBase* locals;
      bool keep;
      ~LocalsRelease() {
        if (locals && !keep) FreeLocalsObject(locals);
      }
    } release{locals, (code->m_code_flags & (script::kCodeKeepsLocals | script::kCodeUsesArguments)) != 0};
    VMExecuteCode(code, p_self, p_other, &r_result, locals, p_argc, p_args);
    return script::ObjectCallStatus::Done;
  }

  RValue* ScriptArguments(int32_t* out_count) override {
    VMFrame* frame = CurrentFrame();
    *out_count = frame ? frame->Level().argument_count : 0;
    return frame ? frame->Arguments() : nullptr;
  }

  bool RunningLocation(script::BytecodeLocation* out_location) override {
    VMFrame* frame = CurrentFrame();
    if (!frame) return false;
    const StackTraceFrame* innermost = script::StackTraceInnermost();
    const VMCallRecord record = Peek<VMCallRecord>(frame->call_record);
    const bool calling_builtin = frame->builtin_trace && innermost == frame->builtin_trace;
    if (innermost != record.trace && !calling_builtin) return false;
    RefreshTraceLines(frame);
    out_location->code_name = frame->Level().code->m_name;
    out_location->line = LineOf(frame->Level().code, frame->current_offset, &out_location->source_line);
    return true;
  }
};

}  // namespace

std::unique_ptr<script::BytecodeInterpreter> MakeInterpreter() {
  return std::make_unique<VmInterpreter>();
}

}  // namespace vm
