#pragma once
// A runtime with the object runtime installed and the internal built-ins registered: built-ins
// are called through the built-in table as compiled code calls them.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/script/Code_Calls.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Object_Builtins.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Main.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Link_Record.h"
#include "tests/support/Runtime_Fixture.h"

namespace script::testing_support {

// A world of one instance, id 100123, of object 3, in the current room.
class OneInstance final : public NoInstanceDirectory {
 public:
  VVObjectBase* instance = nullptr;
  bool HasCurrentRoom() override { return true; }
  VVObjectBase* First(InstanceList, int32_t) override { return instance; }
  VVObjectBase* Next(InstanceList, int32_t, VVObjectBase*) override { return nullptr; }
  VVObjectBase* FindInstanceById(int32_t p_id) override { return p_id == 100123 ? instance : nullptr; }
  bool IsLive(VVObjectBase*) override { return true; }
  bool IsPresent(VVObjectBase*) override { return true; }
  bool BelongsTo(VVObjectBase*, int32_t p_object) override { return p_object == 3; }
  int32_t InstanceId(VVObjectBase*) override { return 100123; }
  int32_t InstanceObjectIndex(VVObjectBase*) override { return 3; }
  bool ObjectExists(int32_t p_object) override { return p_object == 3; }
  const char* ObjectName(int32_t) override { return "o_thing"; }
  bool IsManaged(VVObjectBase*) override { return false; }
};

class ObjectRuntimeTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    InitScriptObjectRuntime();
    ClearBuiltinFunctions();
    RegisterScriptObjectBuiltins();
  }

  void TearDown() override {
    RValueSetUndefined(&UnhandledExceptionHandler());
    ClearInterpreterException();
    InterpreterService().Remove();
    ClearBuiltinFunctions();
    RuntimeTest::TearDown();
    ResetScriptObjectRuntime();
  }

  // Calls a built-in by name through the table, with m_global as self and other by default.
  OwnedValue Call(const char* p_name, std::initializer_list<OwnedValue> p_args,
                  VVObjectBase* p_self = nullptr) {
    int32_t index = -1;
    EXPECT_TRUE(FindFunctionIndexByName(p_name, &index)) << p_name;
    std::vector<OwnedValue> arguments(p_args);
    std::vector<RValue*> pointers;
    for (OwnedValue& argument : arguments) pointers.push_back(argument.Get());
    VVObjectBase* self = p_self ? p_self : m_global;
    RValue result;
    RValueInitUndefined(&result);
    CallBuiltinByIndex(self, m_global, result, int(pointers.size()), index, pointers.data());
    OwnedValue owned(result);
    RValueFree(&result);
    return owned;
  }

  // A new plain "Object" struct kept alive by the global struct under p_name.
  VVObjectBase* KeptPlain(const char* p_name) {
    RValue value;
    RValueInitUndefined(&value);
    CreatePlainObject(&value);
    m_global->SetMemberRValue(p_name, &value);
    return value.pObj;
  }

  // A "Function" object around p_function kept alive by the global struct under p_name.
  OwnedValue KeptFunction(const char* p_name, BuiltinRoutine p_function, bool p_constructor = false) {
    RValue value;
    RValueInitObject(&value, CreateNativeFunctionObject(p_function, 0, p_constructor));
    m_global->SetMemberRValue(p_name, &value);
    return OwnedValue(value);
  }

  static RValue ObjectValue(VVObjectBase* p_object) {
    RValue value;
    RValueInitObject(&value, p_object);
    return value;
  }

  // The member's own cell (map only), or null.
  static const RValue* Member(VVObjectBase* p_object, const char* p_name) {
    int32_t slot = VariableSlotLookup(p_name);
    return slot >= 0 ? p_object->FindVariable(slot) : nullptr;
  }

  static std::string TextOf(const RValue& p_value) {
    OwnedValue text;
    if (JS_ToString(text.Get(), p_value) != ObjectCallStatus::Done) return "<no text>";
    return StringText(*text);
  }
};

// The object runtime with a table of compiled scripts: script i is bound to code index i.
class ScriptedObjectTest : public ObjectRuntimeTest {
 protected:
  struct Script {
    const char* name;
    int32_t code_index;  // bit 31: a constructor
    CompiledFunction function;
  };

  void LoadScripts(std::initializer_list<Script> p_scripts) { LoadScripts(std::vector<Script>(p_scripts)); }
  void LoadScripts(const std::vector<Script>& p_scripts) {
    m_sites.clear();
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const Script& script : p_scripts) {
      m_sites.push_back(CallSite{script.name, script.function, nullptr, nullptr});
      entries.emplace_back(script.name, script.code_index);
    }
    m_link.Install(m_sites);
    // The chunk: a count, one offset per script, then {name offset, code index} and the names.
    m_chunk.assign(4 + 12 * entries.size(), 0);
    auto put = [&](size_t p_at, uint32_t p_value) { std::memcpy(&m_chunk[p_at], &p_value, 4); };
    size_t records = 4 + 4 * entries.size();
    put(0, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      put(4 + 4 * i, uint32_t(records + 8 * i));
      put(records + 8 * i, uint32_t(m_chunk.size()));
      put(records + 8 * i + 4, uint32_t(entries[i].second));
      m_chunk.insert(m_chunk.end(), entries[i].first.begin(), entries[i].first.end());
      m_chunk.push_back(0);
    }
    ASSERT_TRUE(ScriptTableLoad(m_chunk.data(), records, m_chunk.data(), m_chunk.size()));
    ASSERT_TRUE(Script_Prepare(nullptr, 0));
  }

  void TearDown() override {
    Script_Free();
    ForgetScriptStaticStructs();
    PendingConstructions() = 0;
    ObjectRuntimeTest::TearDown();
  }

 private:
  std::vector<CallSite> m_sites;
  ::testing_support::TestLinkRecord m_link;
  std::vector<uint8_t> m_chunk;
};

// The "message" of the script exception p_body throws, or "<nothing thrown>".
template <typename Body>
std::string ThrownMessage(Body&& p_body) {
  ErrorState saved = GetErrorState();
  GetErrorState().game_code_loaded = true;
  std::string message = "<nothing thrown>";
  try {
    p_body();
  } catch (const VVTSLException& p_exception) {
    const RValue& value = p_exception.Value();
    const RValue* member =
        IsKind(value, ValueKind::Object) && value.pObj ? value.pObj->FindVariableByName("message") : nullptr;
    message = member && IsKind(*member, ValueKind::String) ? StringText(*member) : "<not an error struct>";
  }
  GetErrorState() = saved;
  return message;
}

}  // namespace script::testing_support
