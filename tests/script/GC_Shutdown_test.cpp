// The collector at the end of a run: what the shut-down's collection and the clearing of the
// generations leave behind must not reach the next run, whose first step comes after the
// shut-down deleted the remaining objects outside the collector (as it deletes the instances).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

class CollectorShutdownTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    GetRunState().game_running = true;  // a dispose method may run while the game runs
  }
  static VVObjectBase* NewStruct() {
    RValue value;
    CreateStructValue(&value);
    return value.pObj;
  }

  static void Link(VVObjectBase* p_from, const char* p_field, VVObjectBase* p_to) {
    RValue value;
    RValueInitObject(&value, p_to);
    p_from->SetMemberRValue(p_field, &value);
  }

  static std::vector<VVObjectBase*> TableObjects() {
    std::vector<VVObjectBase*> objects;
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot)
      if (VVObjectBase* object = GCObjectAt(slot)) objects.push_back(object);
    return objects;
  }

  // The end of a run as the runner does it, then the direct deletion of every object left.
  static void ShutDownAndDeleteTheRest() {
    GCReleaseRoots();
    GCCollectAll();
    GCClearGenerations();
    EXPECT_FALSE(GCCollectionUnderWay()) << "a collection of the ended run is still under way";
    int queued = 0;
    for (VVObjectBase* object : TableObjects()) queued += (object->m_flags & kObjectQueued) != 0;
    EXPECT_EQ(queued, 0) << "objects of the ended run are still on the grey list";
    for (VVObjectBase* object : TableObjects()) {
      GCRemoveFromRememberedSets(object);
      delete object;
    }
  }
};

// A collection left marking when a headless run ends, and an object that a dispose call of the
// shut-down's full collection queued: the next run's first step reads neither.
TEST_F(CollectorShutdownTest, TheNextRunsFirstStepReadsNothingOfTheEndedRun) {
  struct Case {
    const char* name;
    bool headless;
    bool dispose_queues;
  };
  for (const Case& each :
       {Case{"headless run left marking", true, false}, Case{"dispose call queued an object", false, true}}) {
    SCOPED_TRACE(each.name);
    GetGCSettings().headless = each.headless;
    GetGCSettings().time_budget_us = 0;
    for (int i = 0; i < 300; ++i) Link(m_global, ("kept" + std::to_string(i)).c_str(), NewStruct());
    if (each.dispose_queues) {
      // The dispose method stores its object into a new struct (outside the collected range),
      // which queues it for marking after marking ended.
      auto* method = new CScriptRef();
      method->m_native = [](RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
        Link(NewStruct(), "disposed", p_self);
      };
      RValue method_value;
      RValueInitObject(&method_value, method);
      KeptStruct("doomed")->SetMemberRValue("@@Dispose@@", &method_value);
    } else {
      GCCollectGeneration(0, 0, false);
      ASSERT_TRUE(GCCollectionUnderWay()) << "a zero budget cannot mark 300 roots in one step";
    }
    ShutDownAndDeleteTheRest();
    ASSERT_EQ(GCObjectTableUsed(), 0);
    GetGCSettings().headless = false;
    GCRunCollection(-1);  // the next run's first frame
    EXPECT_FALSE(GCCollectionUnderWay());
    // The next case's run, as the loader makes it.
    GCSetLoadingGame(true);
    m_global = CreateGlobalStructWithContainer(0);
    GCSetLoadingGame(false);
  }
}

}  // namespace
}  // namespace script
