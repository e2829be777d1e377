#pragma once
// A runtime set up the way the game loader leaves it: the data subsystem's owner, and a global
// struct in the oldest generation holding the object container, rooted in the collector.
// Tear-down releases the roots, collects everything and checks that no collected object is left;
// the data owner goes with the fixture, after the final collection.

#include <gtest/gtest.h>

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace script::testing_support {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackedAllocInit();
    SetMainThread();
    bool stress = GetGCSettings().stress;  // set for the whole run by RUNNER_GC_STRESS
    GetGCSettings() = GCSettings{};
    GetGCSettings().stress = stress;
    GetGCSettings().multithreaded = false;
    GCSetLoadingGame(true);
    m_global = CreateGlobalStructWithContainer(0);
    GCSetLoadingGame(false);
  }

  void TearDown() override {
    GCReleaseRoots();
    GCCollectAll();
    GCClearGenerations();
    EXPECT_EQ(GCObjectTableUsed(), 0) << "collected objects left after the final collection";
  }

  // A new struct stored in the global struct under p_name, so that it stays reachable.
  VVObjectBase* KeptStruct(const char* p_name) {
    RValue value;
    CreateStructValue(&value);
    m_global->SetMemberRValue(p_name, &value);
    return value.pObj;
  }

  data::DataSystem m_data;
  VVObjectBase* m_global = nullptr;
};

}  // namespace script::testing_support
