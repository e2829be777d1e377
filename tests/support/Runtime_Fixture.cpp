// The runtime fixture's set-up, tear-down and kept structs.
#include "tests/support/Runtime_Fixture.h"

namespace script::testing_support {

RuntimeTest::RuntimeTest() = default;
RuntimeTest::~RuntimeTest() = default;

void RuntimeTest::SetUp() {
  TrackedAllocInit();
  SetMainThread();
  bool stress = GetGCSettings().stress;  // set for the whole run by RUNNER_GC_STRESS
  // The assignment resets every collector setting, stress included, so the run-wide value is read
  // before it and put back after.
  GetGCSettings() = GCSettings{};
  GetGCSettings().stress = stress;
  GetGCSettings().multithreaded = false;
  GCSetLoadingGame(true);
  m_global = CreateGlobalStructWithContainer(0);
  GCSetLoadingGame(false);
}

void RuntimeTest::TearDown() {
  // Roots go first: while the global struct is still rooted, it and whatever its members reach
  // would survive the collection and fail the count below.
  GCReleaseRoots();
  GCCollectAll();
  GCClearGenerations();
  EXPECT_EQ(GCObjectTableUsed(), 0) << "collected objects left after the final collection";
}

VVObjectBase* RuntimeTest::KeptStruct(const char* p_name) {
  RValue value;
  CreateStructValue(&value);
  // This member keeps the struct reachable once the local value is gone, so the returned pointer
  // relies on p_name not being overwritten.
  m_global->SetMemberRValue(p_name, &value);
  return value.pObj;
}

}  // namespace script::testing_support
