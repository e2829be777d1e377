// The instance an extension file's init or final function runs as: the runner's services make it
// with the world's objects loaded, hold it through collections while the function runs and let it go
// afterwards.

#include <gtest/gtest.h>

#include "runner/app/App_Services.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

class ExtensionSelfTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_first"), Named("o_second")}));
    ASSERT_NE(InternalObjectIndex(), 0) << "the internal object must differ from object 0";
    ASSERT_NE(script::GlobalObjectContainer(), nullptr);
  }

  app::HostRunnerServices m_services;
};

TEST_F(ExtensionSelfTest, InitAndFinalFunctionsRunAsAHeldInstanceAtTheOrigin) {
  struct Case {
    bool initialise;
    int32_t object;
  };
  for (const Case& c : {Case{true, InternalObjectIndex()}, Case{false, 0}}) {
    SCOPED_TRACE(c.initialise ? "init" : "final");
    script::VVObjectBase* self = m_services.ExtensionFileSelfBegin(c.initialise);
    ASSERT_NE(self, nullptr);
    // A weak reference, itself held, tells whether the collector has freed the instance.
    auto* weak = new script::CWeakRef();
    weak->SetTarget(self);
    self->AddKeepAlive(weak);
    script::AddToObjectContainer(weak);
    script::GCCollectAll();
    ASSERT_EQ(weak->Target(), self) << "the collector keeps the instance while it is held";
    const auto* instance = static_cast<const CInstance*>(self);
    EXPECT_EQ(instance->object_index, c.object);
    EXPECT_EQ(instance->x, 0.0f);
    EXPECT_EQ(instance->y, 0.0f);
    EXPECT_EQ(instance->id, 0);
    m_services.ExtensionFileSelfEnd(self);
    script::GCCollectAll();
    EXPECT_EQ(weak->Target(), nullptr) << "let go, the collector frees it";
    script::RemoveFromObjectContainer(weak);
  }
}

}  // namespace
}  // namespace world
