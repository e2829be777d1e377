// `callv`: the call of a callable value, with self and other chosen from the method's binding
// and from the value below the callee.

#include "runner/vm/Vm_Calls.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr int32_t kCalleeAndChooser = 2;

bool IsFunctionNumber(const RValue& p_value) {
  return script::IsNumberKind(p_value) || (script::IsKind(p_value, script::ValueKind::Ref) &&
                                           script::RefTag(p_value) == script::kRefTagScript);
}

bool NamesFunction(int32_t p_index) {
  if (p_index < 0) return false;
  if (p_index < script::BuiltinFunctionCount()) return true;
  return p_index >= script::kFirstScriptFunction && p_index < script::kFirstExtensionFunction &&
         script::ScriptExists(p_index - script::kFirstScriptFunction);
}

// Drops the arguments (releasing them) and pushes undefined in the call's place.
uint8_t* NoCall(uint8_t* p_arguments, int32_t p_argc) {
  StackArguments dropped(p_arguments, p_argc);
  script::ScopedRValue undefined;
  script::RValueInitUndefined(undefined.Get());
  return PushResult(p_arguments, dropped, p_argc, *undefined.Get());
}

// Self chosen by the value below the callee: a number keeps the caller's self, a struct is self,
// a reference names an instance. False for any other kind (self stays).
bool ChooseSelf(VMFrame* p_frame, const RValue& p_chooser, VVObjectBase** r_self) {
  if (script::IsNumberKind(p_chooser)) {
    *r_self = p_frame->self;
    return true;
  }
  if (script::IsKind(p_chooser, script::ValueKind::Object)) {
    *r_self = p_chooser.pObj;
    return true;
  }
  if (script::IsKind(p_chooser, script::ValueKind::Ref)) {
    VVObjectBase* instance = script::FindFirstInstance(p_frame->self, p_frame->other, p_chooser.v32);
    if (!instance) {
      script::ReportRuntimeError("Unable to get object for index %d\n", p_chooser.v32);
      return false;
    }
    *r_self = instance;
    return true;
  }
  return false;
}

uint8_t* CallNativeOnStack(VMFrame* p_frame, script::CScriptRef* p_method, VVObjectBase* p_self,
                           VVObjectBase* p_other, int32_t p_argc, uint8_t* p_arguments) {
  SaveStack(p_frame, p_arguments);
  StackArguments arguments(p_arguments, p_argc);
  script::ScopedRValue result;
  {
    script::FrameScope trace(p_method->m_name ? p_method->m_name : "<method>", -1);
    BuiltinTraceScope calling(p_frame, &trace.Frame());
    script::GcContextScope context(nullptr);
    p_method->m_native(*result.Get(), p_self, p_other, arguments.Count(), arguments.Values());
  }
  SetCurrentFrame(p_frame);
  return PushResult(p_arguments, arguments, p_argc, *result.Get());
}

uint8_t* CallScriptMethod(VMFrame* p_frame, script::CScriptRef* p_method, const RValue& p_chooser,
                          int32_t p_argc, uint8_t* p_arguments) {
  const bool bound =
      script::IsKind(p_method->m_bound_self, script::ValueKind::Object) && p_method->m_bound_self.pObj;
  const bool other_is_self = script::GetRunState().method_call_other_is_self;
  VVObjectBase* self = p_frame->self;
  VVObjectBase* other = p_frame->other;
  if (bound) {
    self = p_method->m_bound_self.pObj;
    VVObjectBase* chosen = p_frame->self;
    if (other_is_self && ChooseSelf(p_frame, p_chooser, &chosen)) other = chosen;
  } else {
    (void)ChooseSelf(p_frame, p_chooser, &self);
    if (other_is_self) other = p_frame->self;
  }
  CCode* code = p_method->m_script;
  VVObjectBase* locals = nullptr;
  const bool scoped = script::IsKind(p_method->m_value, script::ValueKind::Object) && p_method->m_value.pObj;
  if (!(code->m_code_flags & script::kCodeWithoutLocals)) {
    locals = CreateLocalsObject(code->m_locals > 0 ? code->m_locals : (scoped ? 1 : 0));
    if (locals && scoped) {
      // The method's captured scope is the locals' outer scope.
      locals->m_prototype = p_method->m_value.pObj;
      script::GCWriteBarrier(locals, locals->m_prototype);
    }
  }
  const bool owned = !(code->m_code_flags & script::kCodeKeepsLocals);
  uint8_t* sp = VMCallScript(code, p_argc, p_arguments, p_frame, locals, owned);
  p_frame->self = self;
  p_frame->other = other;
  return sp;
}

// A method of bytecode called with a chooser that holds nothing to give back (a number, a
// reference, a struct): the commonest call of a value. The callee, a method value, holds no count
// either, so both leave the stack with no guard.
bool IsPlainMethodCall(const RValue& p_callee, const RValue& p_chooser) {
  if (!script::IsKind(p_callee, script::ValueKind::Object) || !p_callee.pObj ||
      p_callee.pObj->m_kind != script::ObjectKind::ScriptRef)
    return false;
  const CCode* code = static_cast<const script::CScriptRef*>(p_callee.pObj)->m_script;
  return code && code->m_bytecode &&
         (!script::IsCounted(p_chooser) || script::IsKind(p_chooser, script::ValueKind::Object));
}

}  // namespace

uint8_t* CallValueOnStack(VMFrame* p_frame, int32_t p_argc, uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
  if (const RValue callee = PeekValue(p_sp), chooser = PeekValue(p_sp + kValueSize);
      IsPlainMethodCall(callee, chooser)) [[likely]] {
    uint8_t* arguments = p_sp + kCalleeAndChooser * kValueSize;
    SaveStack(p_frame, arguments);
    return CallScriptMethod(p_frame, static_cast<script::CScriptRef*>(callee.pObj), chooser, p_argc,
                            arguments);
  }
  // The callee and the chooser leave the stack here; the guards release them on every way out.
  script::ScopedRValue callee;
  *callee.Get() = PeekValue(p_sp);
  script::ScopedRValue chooser;
  *chooser.Get() = PeekValue(p_sp + kValueSize);
  uint8_t* arguments = p_sp + kCalleeAndChooser * kValueSize;
  SaveStack(p_frame, arguments);

  script::ScopedRValue made;
  const RValue* target = callee.Get();
  if (IsFunctionNumber(*target)) {
    const int32_t index =
        script::IsKind(*target, script::ValueKind::Ref) ? target->v32 : script::RValueToInt32(*target);
    if (!NamesFunction(index)) {
      script::ReportRuntimeError("attempting to call invalid function with script index %d", index);
      return NoCall(arguments, p_argc);
    }
    script::RValueInitFunctionMethod(made.Get(), index, nullptr);
    target = made.Get();
  }
  if (!script::IsMethodValue(*target)) {
    if (script::IsUnset(*target))
      script::ThrowReferenceError("Invalid callv target");
    else if (!script::GetInterpreterSwitches().ignore_bad_references)
      script::ReportRuntimeError("Invalid callv target #2");
    return NoCall(arguments, p_argc);
  }
  auto* method = static_cast<script::CScriptRef*>(target->pObj);
  if (method->m_script && method->m_script->m_bytecode)
    return CallScriptMethod(p_frame, method, chooser.Value(), p_argc, arguments);
  if (!method->m_native && !method->m_compiled) {
    script::ReportRuntimeError("Invalid callv target #1");
    return NoCall(arguments, p_argc);
  }
  VVObjectBase* self = p_frame->self;
  VVObjectBase* other = p_frame->other;
  if (script::IsKind(method->m_bound_self, script::ValueKind::Object) && method->m_bound_self.pObj) {
    self = method->m_bound_self.pObj;
    other = p_frame->self;
  } else if (ChooseSelf(p_frame, chooser.Value(), &self)) {
    other = p_frame->self;
  }
  if (method->m_native) return CallNativeOnStack(p_frame, method, self, other, p_argc, arguments);
  return CallCompiledOnStack(p_frame, method->m_compiled, self, other, p_argc, arguments, p_argc);
}

}  // namespace vm
