// The dispose method of an unreachable object, whatever form its function takes.
#include <gtest/gtest.h>

#include "runner/script/Code_Main.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Interpreter.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

// The dispose calls seen, and the self of the last one.
struct DisposeLog {
  int calls = 0;
  VVObjectBase* self = nullptr;
};
DisposeLog& Log() {
  static DisposeLog log;
  return log;
}

// An interpreter that records the bytecode methods it is asked to run.
class RecordingInterpreter final : public NoBytecodeInterpreter {
 public:
  ObjectCallStatus CallScriptMethod(VVObjectBase* p_self, VVObjectBase*, RValue&, CScriptRef*, int32_t,
                                    RValue*) override {
    ++Log().calls;
    Log().self = p_self;
    return ObjectCallStatus::Done;
  }
};

class CollectorDisposeTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    GetRunState().game_running = true;  // dispose methods are called while the game runs
  }
  void TearDown() override {
    InterpreterService().Remove();
    RuntimeTest::TearDown();
  }

  RecordingInterpreter m_interpreter;
};

// A native, a compiled and a bytecode dispose method are each called once, with the object as
// self, by the collection that finds the object unreachable.
TEST_F(CollectorDisposeTest, EveryFormOfDisposeMethodIsCalledWithTheObjectAsSelf) {
  InterpreterService().Install(m_interpreter);
  CCode code(-1, 0);
  code.m_name = "Dispose";
  struct Case {
    const char* name;
    void (*fill)(CScriptRef*, CCode*);
  };
  const Case cases[] = {
      {"native",
       [](CScriptRef* p_method, CCode*) {
         p_method->m_native = [](RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
           ++Log().calls;
           Log().self = p_self;
         };
       }},
      {"compiled",
       [](CScriptRef* p_method, CCode*) {
         p_method->m_compiled = [](VVObjectBase* p_self, VVObjectBase*, RValue& r_result, int,
                                   RValue**) -> RValue& {
           ++Log().calls;
           Log().self = p_self;
           return r_result;
         };
       }},
      {"bytecode", [](CScriptRef* p_method, CCode* p_code) { p_method->m_script = p_code; }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Log() = {};
    auto* method = new CScriptRef();
    each.fill(method, &code);
    RValue doomed;
    CreateStructValue(&doomed);
    RValue method_value;
    RValueInitObject(&method_value, method);
    doomed.pObj->SetMemberRValue("@@Dispose@@", &method_value);

    GCRunCollection(4);
    EXPECT_EQ(Log().calls, 1);
    EXPECT_EQ(Log().self, doomed.pObj);
    GCRunCollection(4);
    EXPECT_EQ(Log().calls, 1) << "called once";
  }
}

}  // namespace
}  // namespace script
