// `callv`: the call of a callable value, with self and other chosen from the method's binding
// and from the value below the callee, and the arguments the method's members add.

#include <algorithm>
#include <cstring>

#include "runner/vm/Vm_Calls.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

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

// The list a method's bound arguments are the elements of: member 1 of the struct its
// "[[BoundArgs]]" member holds, or null.
VVObjectBase* BoundArgumentList(script::CScriptRef* p_method) {
  constexpr int32_t kBoundListMember = 1;
  const RValue* bound = p_method->FindVariableByName("[[BoundArgs]]");
  if (!bound || !script::IsKind(*bound, script::ValueKind::Object) || !bound->pObj) return nullptr;
  return ObjectMember(bound->pObj, kBoundListMember);
}

// Adds the arguments the method value p_method gives a call of p_argc arguments at p_arguments:
// its bound arguments in front and, with p_pad_to_length, undefined ones after them up to its
// "length" member. The arguments keep their end, so the added ones go below them. Returns where
// the arguments start now and r_argc their count; a method without members of its own adds none.
uint8_t* AddMethodArguments(VMFrame* p_frame, script::CScriptRef* p_method, bool p_pad_to_length,
                            int32_t* r_argc, uint8_t* p_arguments) {
  if (!p_method->Variables()) [[likely]]
    return p_arguments;
  VVObjectBase* bound = BoundArgumentList(p_method);
  const int32_t bound_count = bound ? int32_t(bound->SlotCount()) : 0;
  const int32_t argc = *r_argc;
  int32_t count = argc + bound_count;
  if (p_pad_to_length) count = std::max(count, script::MethodLengthMember(p_method));
  const int32_t added = count - argc;
  if (added <= 0) return p_arguments;
  p_arguments = VMStackEnsure(p_arguments, p_frame, added * kValueSize);
  uint8_t* start = p_arguments - size_t(added) * kValueSize;
  std::memmove(start + size_t(bound_count) * kValueSize, p_arguments, size_t(argc) * kValueSize);
  for (int32_t i = 0; i < bound_count; ++i) {
    RValue copy;
    if (script::IsUnset(bound->m_slots[i]))
      script::RValueInitUndefined(&copy);
    else
      script::RValueCopyConstruct(&copy, &bound->m_slots[i]);
    Poke(start + size_t(i) * kValueSize, copy);
  }
  for (int32_t i = argc + bound_count; i < count; ++i) {
    RValue undefined;
    script::RValueInitUndefined(&undefined);
    Poke(start + size_t(i) * kValueSize, undefined);
  }
  *r_argc = count;
  SaveStack(p_frame, start);
  return start;
}

}  // namespace

bool ChooseSelfByReference(VMFrame* p_frame, const RValue& p_chooser, VVObjectBase** r_self) {
  if (script::IsKind(p_chooser, script::ValueKind::Ref)) {
    VVObjectBase* instance =
        script::FindFirstInstance(p_frame->Level().self, p_frame->Level().other, p_chooser.v32);
    if (!instance) {
      script::ReportRuntimeError("Unable to get object for index %d\n", p_chooser.v32);
      return false;
    }
    *r_self = instance;
    return true;
  }
  return false;
}

namespace {

uint8_t* CallNativeOnStack(VMFrame* p_frame, script::CScriptRef* p_method, VVObjectBase* p_self,
                           VVObjectBase* p_other, int32_t p_argc, uint8_t* p_arguments) {
  SaveStack(p_frame, p_arguments);
  StackArguments arguments(p_arguments, p_argc);
  script::ScopedRValue result;
  {
    script::FrameScope trace(p_method->m_name ? p_method->m_name : "<method>", -1);
    BuiltinTraceScope calling(p_frame, &trace.Frame());
    script::GcContextScope context(nullptr);
    script::CallBuiltinRoutine(p_method->m_native, p_method->m_native_arguments, *result.Get(), p_self,
                               p_other, arguments.Count(), arguments.Values());
  }
  SetCurrentFrame(p_frame);
  return PushResult(p_arguments, arguments, p_argc, *result.Get());
}

}  // namespace

uint8_t* CallValueOnStack(VMFrame* p_frame, int32_t p_argc, uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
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
  const bool bytecode = method->m_script && method->m_script->m_bytecode;
  if (!bytecode && !method->m_native && !method->m_compiled) {
    script::ReportRuntimeError("Invalid callv target #1");
    return NoCall(arguments, p_argc);
  }
  arguments = AddMethodArguments(p_frame, method, bytecode, &p_argc, arguments);
  if (bytecode) return VMCallMethod(p_frame, method, chooser.Value(), p_argc, arguments);
  VVObjectBase* self = p_frame->Level().self;
  VVObjectBase* other = p_frame->Level().other;
  if (script::IsKind(method->m_bound_self, script::ValueKind::Object) && method->m_bound_self.pObj) {
    self = method->m_bound_self.pObj;
    other = p_frame->Level().self;
  } else if (ChooseCallSelf(p_frame, chooser.Value(), &self)) {
    other = p_frame->Level().self;
  }
  if (method->m_native) return CallNativeOnStack(p_frame, method, self, other, p_argc, arguments);
  return CallCompiledOnStack(p_frame, method->m_compiled, self, other, p_argc, arguments, p_argc);
}

}  // namespace vm
