// The dispose method of an unreachable object, whatever form its function takes.
#include <gtest/gtest.h>

#include "runner/script/Code_Main.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Variable_Names.h"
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
                                    RValue*, int32_t) override {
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

  // An unreachable struct marked "doomed", with a native dispose method that counts into Log().
  static VVObjectBase* NewDoomedStruct() {
    Log() = {};
    RValue doomed;
    CreateStructValue(&doomed);
    doomed.pObj->SetMemberReal("doomed", 1);
    auto* method = new CScriptRef();
    method->m_native = [](RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) { ++Log().calls; };
    RValue method_value;
    RValueInitObject(&method_value, method);
    doomed.pObj->SetMemberRValue("@@Dispose@@", &method_value);
    return doomed.pObj;
  }

  // Whether a struct marked "doomed" is still in the object table.
  static bool DoomedLive() {
    const int32_t doomed_slot = VariableSlotFromName("doomed");
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot)
      if (VVObjectBase* object = GCObjectAt(slot);
          object && object->m_kind == ObjectKind::Struct && object->FindVariable(doomed_slot) != nullptr)
        return true;
    return false;
  }

  RecordingInterpreter m_interpreter;
};

TEST_F(CollectorDisposeTest, DisposeRunsOnceAndTheObjectGoesAtTheNextCollection) {
  NewDoomedStruct();

  GCRunCollection(4);
  EXPECT_EQ(Log().calls, 1);
  EXPECT_TRUE(DoomedLive()) << "not freed by the collection that disposed it";
  GCRunCollection(4);
  EXPECT_EQ(Log().calls, 1);
  EXPECT_FALSE(DoomedLive());
}

// Before the game runs and once it is ending, an unreachable object's dispose method is not
// called: the collection frees it at once.
TEST_F(CollectorDisposeTest, NoDisposeIsCalledWhileTheGameDoesNotRun) {
  VVObjectBase* doomed = NewDoomedStruct();
  ASSERT_NE(doomed->GetDisposeMember(), nullptr);

  GetRunState().game_running = false;
  EXPECT_EQ(doomed->GetDisposeMember(), nullptr);
  GCRunCollection(4);
  EXPECT_EQ(Log().calls, 0);
  EXPECT_FALSE(DoomedLive()) << "freed by the first collection";
}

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
