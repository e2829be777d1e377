#include "runner/script/Object_Builtins.h"

#include <iterator>
#include <string_view>

#include "runner/platform/Platform.h"
#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Main.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception_Builtins.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Variable_Access.h"

namespace script {

namespace {

void BuiltinThis(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  RValueSetObject(&r_result, p_self);
}

void BuiltinOther(RValue& r_result, VVObjectBase*, VVObjectBase* p_other, int, RValue*) {
  RValueSetObject(&r_result, p_other);
}

// "@@Global@@" and "@@GlobalScope@@": both name the global struct.
void BuiltinGlobal(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetObject(&r_result, GCGlobalStruct());
}

void BuiltinNull(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetUndefined(&r_result);
  r_result.kind = uint32_t(ValueKind::Null);
}

void BuiltinNullObject(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetObject(&r_result, nullptr);
}

void BuiltinGetInstance(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                        RValue* p_args) {
  int32_t target = p_argc > 0 ? ArgumentToInt32(p_args, 0) : kTargetNone;
  RValueSetObject(&r_result, FindFirstInstance(p_self, p_other, target));
}

// The arguments of a call from compiled code are borrowed copies of the caller's values:
// releasing one would drop a reference the caller still holds. The argument is only made
// undefined; an interpreter that owns its argument slots releases them itself.
void BuiltinDelete(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (p_argc > 0) RValueInitUndefined(&p_args[0]);
  RValueSetUndefined(&r_result);
}

void BuiltinPrint(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  platform::DebugConsole().Output("%s\n", p_argc > 0 ? ArgumentToString(p_args, 0) : "");
}

// The static struct of the running code block, made when missing (the script of that code
// index takes it too). Null while no interpreter frame runs.
VVObjectBase* RunningCodeStatics() {
  CCode* code = InterpreterFrameRunning() ? Interpreter().RunningCode() : nullptr;
  if (!code) return nullptr;
  if (!code->m_static_struct) {
    code->m_static_struct = CreateFunctionStaticStruct(code->m_name);
    if (CScript* script = FindScriptByCodeIndex(code->m_code_index))
      script->m_static_struct = code->m_static_struct;
  }
  return code->m_static_struct;
}

// "@@CopyStatic@@" (function number): the running constructor's statics inherit its parent's.
void BuiltinCopyStatic(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  VVObjectBase* statics = RunningCodeStatics();
  if (!statics || p_argc < 1) return;
  int32_t function = ArgumentToInt32(p_args, 0);
  if (function >= 0 && function < kFirstScriptFunction) function += kFirstScriptFunction;
  VVObjectBase* parent = GetScriptStaticStruct(function);
  if (!parent || parent == statics) return;
  statics->m_prototype = parent;
  GCWriteBarrier(statics, parent);
}

// "@@SetStatic@@": self's prototype becomes the running code block's statics.
void BuiltinSetStatic(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  VVObjectBase* statics = RunningCodeStatics();
  if (!statics || !p_self || p_self == statics) return;
  p_self->m_prototype = statics;
  GCWriteBarrier(p_self, statics);
}

// The first instance of an object's lists: its own list, then the instances changed to it or
// reactivated during this step.
VVObjectBase* FirstOfObject(IInstanceDirectory& p_directory, int32_t p_object_index) {
  if (!p_directory.ObjectExists(p_object_index)) return nullptr;
  if (VVObjectBase* first = p_directory.First(InstanceList::Object, p_object_index)) return first;
  for (InstanceList list : {InstanceList::PendingObjectChange, InstanceList::ActivationChange}) {
    for (VVObjectBase* instance = p_directory.First(list, p_object_index); instance;
         instance = p_directory.Next(list, p_object_index, instance)) {
      if (!p_directory.BelongsTo(instance, p_object_index)) continue;
      // Of the activation changes only those reactivated (live again) belong to the walk.
      if (list == InstanceList::ActivationChange && !p_directory.IsLive(instance)) continue;
      return instance;
    }
  }
  return nullptr;
}

struct BuiltinRow {
  const char* name;
  int32_t argument_count;  // the table's record; -1 any
  BuiltinRoutine function;
};

// The internal built-ins, in their fixed registration order.
constexpr BuiltinRow kScriptObjectBuiltins[] = {
    {"@@NewTSLObject@@", 0, BuiltinNewTSLObject},
    {"@@NewTSLArray@@", 0, BuiltinNewTSLArray},
    {"@@This@@", 0, BuiltinThis},
    {"@@Global@@", 0, BuiltinGlobal},
    {"@@try_hook@@", 2, BuiltinTryHook},
    {"@@try_unhook@@", 0, BuiltinTryUnhook},
    {"@@throw@@", 1, BuiltinThrow},
    {"@@finish_catch@@", 0, BuiltinFinishCatch},
    {"@@finish_finally@@", 0, BuiltinFinishFinally},
    {"$PRINT", 1, BuiltinPrint},
    {"$FAIL", 1, BuiltinFail},
    {"$ERROR", 1, BuiltinFail},
    {"ERROR", 1, BuiltinFail},
    {"testFailed", 1, BuiltinFail},
    {"@@typeof@@", 1, BuiltinTypeOf},
    {"@@new@@", 1, BuiltinNew},
    {"@@delete@@", 1, BuiltinDelete},
    {"exception_unhandled_handler", 1, BuiltinExceptionUnhandledHandler},
    {"@@instanceof@@", 2, BuiltinInstanceOf},
    {"@@Null@@", 0, BuiltinNull},
    {"@@NullObject@@", 0, BuiltinNullObject},
    {"@@Other@@", 0, BuiltinOther},
    {"@@GetInstance@@", 1, BuiltinGetInstance},
    {"@@GlobalScope@@", 0, BuiltinGlobal},
    {"@@NewObject@@", 0, BuiltinNewObject},
    {"@@NewProperty@@", 0, BuiltinNewProperty},
    {"@@CopyStatic@@", 1, BuiltinCopyStatic},
    {"@@SetStatic@@", 1, BuiltinSetStatic},
};
static_assert(std::size(kScriptObjectBuiltins) == 28, "the internal built-ins are 28 entries");
static_assert(std::string_view(kScriptObjectBuiltins[0].name) == "@@NewTSLObject@@" &&
                  std::string_view(kScriptObjectBuiltins[1].name) == "@@NewTSLArray@@" &&
                  std::string_view(kScriptObjectBuiltins[17].name) == "exception_unhandled_handler" &&
                  std::string_view(kScriptObjectBuiltins[27].name) == "@@SetStatic@@",
              "the registration order is fixed");

}  // namespace

void RegisterScriptObjectBuiltins() {
  for (const BuiltinRow& row : kScriptObjectBuiltins)
    RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

VVObjectBase* FindFirstInstance(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_target) {
  if (p_target == kTargetSelf) return p_self;
  if (p_target == kTargetOther) return p_other;
  if (p_target == kTargetGlobal) return GCGlobalStruct();
  IInstanceDirectory& directory = InstanceDirectory();
  if (p_target == kTargetAll)
    return directory.HasCurrentRoom() ? directory.First(InstanceList::Room, 0) : nullptr;
  if (p_target >= kFirstInstanceId) return directory.FindInstanceById(p_target);
  if (p_target >= 0) return FirstOfObject(directory, p_target);
  return nullptr;
}

}  // namespace script
