/*
 * Carries script values as C++ exceptions and ends the run when one goes unhandled. A thrown value
 * travels inside an exception object that owns its own reference. Runtime errors are first packed
 * into a struct with message, script, line and stack trace, and the final report recognises that
 * struct by its class name and reads the members back by name. The handler lives in the script
 * system's state, so it must be stored there before the report runs.
 */
#include "runner/script/Script_Exception.h"

#include <cstdlib>
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Array_Record.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

constexpr const char kReportRule[] =
    "############################################################################################";
static_assert(sizeof(kReportRule) - 1 == 92, "the report's rule is 92 characters");

detail::ExceptionRecords& ScriptExceptions() {
  return ScriptSystem::State().exceptions;
}

RValue& HandlerStorage() {
  return ScriptExceptions().handler;
}

// Any other value, such as an unset one or a plain number, counts as no handler and leads to the
// console report.
bool IsHandlerScriptRef(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj && p_value.pObj->m_kind == ObjectKind::ScriptRef;
}

bool IsExceptionStruct(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj && p_value.pObj->ClassName() &&
         std::strcmp(p_value.pObj->ClassName(), "VVTSLException") == 0;
}

// The text of a member that is a string, else "".
const char* MemberText(VVObjectBase* p_object, const char* p_name) {
  RValue* member = p_object->FindVariableByName(p_name);
  return member && IsKind(*member, ValueKind::String) ? StringText(*member) : "";
}

void EndProcess(int32_t p_exit_code) {
  ErrorOutletService().Get().EndProcess(p_exit_code);
}

}  // namespace

VVTSLException::VVTSLException(const RValue& p_value) {
  RValueCopyConstruct(&m_value, &p_value);
}
// Each copy takes its own reference, because the destructor of every copy frees one.
VVTSLException::VVTSLException(const VVTSLException& p_other) : std::exception(p_other) {
  RValueCopyConstruct(&m_value, &p_other.m_value);
}
VVTSLException::~VVTSLException() {
  RValueFree(&m_value);
}

void ThrowValue(const RValue& p_value) {
  throw VVTSLException(p_value);
}

// Takes over the texts in p_stack: each is freed and its entry nulled, while the pointer array
// itself stays with the caller. r_result must be initialised, since its old value is freed.
void MakeScriptExceptionStruct(RValue* r_result, const char* p_message, const char* p_long_message,
                               const char* p_script, int32_t p_line, char** p_stack, int32_t p_count) {
  ScopedRValue made;
  CreateStructValue(made.Get());
  VVObjectBase* object = made.Get()->pObj;
  VVObjectBase* prototype = CreateClassPrototype("[[VVTSLException]]");
  object->m_prototype = prototype;
  // The prototype is written straight into the field, so the collector has to be told of the new
  // reference here.
  GCWriteBarrier(object, prototype);
  object->SetClassName("VVTSLException");
  object->SetMemberString("message", p_message ? p_message : "");
  object->SetMemberString("longMessage", p_long_message ? p_long_message : "");
  object->SetMemberString("script", p_script ? p_script : "");
  object->SetMemberReal("line", double(p_line));
  ScopedRValue stack;
  RValueInitNewArray(stack.Get(), 0);
  {
    // Names the array as the container for the write barriers of the stores below.
    GcContextScope context(stack.Get()->pArray->m_holder);
    // Runs downwards so that the first store already reaches the final length: with p_count 3 the
    // indices are 2, 1, 0.
    for (int32_t i = p_count - 1; i >= 0; --i) {
      ScopedRValue text;
      RValueInitStringCopy(text.Get(), p_stack[i] ? p_stack[i] : "");
      ArraySetElement(stack.Get(), text.Get(), nullptr, i);
      RuntimeFree(p_stack[i]);
      p_stack[i] = nullptr;
    }
  }
  object->SetMemberRValue("stacktrace", stack.Get());
  RValueFree(r_result);
  *r_result = made.Release();
}

RValue& UnhandledExceptionHandler() {
  return HandlerStorage();
}

// With a script handler, its result becomes the exit code, so returning 3 ends with 3; the console
// report ends with 1.
void ReportUnhandledException(const RValue& p_exception) {
  const RValue& handler = HandlerStorage();
  VVObjectBase* global = GCGlobalStruct();
  int32_t exit_code = 1;
  if (IsHandlerScriptRef(handler)) {
    RValue result;
    RValueInitReal(&result, 1.0);
    RValue argument;
    RValueCopyConstruct(&argument, &p_exception);
    RValue* arguments[] = {&argument};
    CallMethodOrFunction(global, global, result, 1, handler, arguments);
    // Set only once the handler has returned, so it runs under the previous error settings.
    GetErrorState().suppressed = true;
    GetErrorState().quiet = true;
    exit_code = RValueToInt32(result);
    RValueFree(&argument);
    RValueFree(&result);
  } else {
    platform::TErrStreamConsole report;
    if (IsExceptionStruct(p_exception)) {
      VVObjectBase* object = p_exception.pObj;
      report.Output("%s\n", kReportRule);
      // No line break is added here, so longMessage has to bring its own before the closing rule.
      report.Output("%s", MemberText(object, "longMessage"));
      report.Output("%s\n", kReportRule);
      RValue* stack = object->FindVariableByName("stacktrace");
      // A missing stacktrace member skips the loop, and an entry that is not a string prints as an
      // empty line.
      for (int32_t i = 0; stack && i < ArrayLength(*stack); ++i) {
        const RValue& entry = stack->pArray->m_elements[i];
        report.Output("%s\n", IsKind(entry, ValueKind::String) ? StringText(entry) : "");
      }
    } else {
      TextBuffer text;
      text.AppendValue(p_exception);
      report.Output("%s\n", text.Text());
    }
    ShowErrorMessage(report.GetText(), true);
  }
  EndProcess(exit_code);
}

}  // namespace script
