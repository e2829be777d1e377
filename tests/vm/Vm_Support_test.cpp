// The routines the interpreter's levels share: the locals object a level or an evaluation gets.

#include <gtest/gtest.h>

#include "runner/vm/Vm_Frame.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

class SupportTest : public testing_support::VmTest {};

TEST_F(SupportTest, ALocalsObjectIsMadeOnlyForDeclaredLocalsAndHasNoPrototype) {
  EXPECT_EQ(CreateLocalsObject(0), nullptr) << "no locals declared";
  EXPECT_EQ(CreateLocalsObject(-2), nullptr);
  VVObjectBase* locals = CreateLocalsObject(3);
  ASSERT_NE(locals, nullptr);
  EXPECT_STREQ(locals->ClassName(), "Locals");
  EXPECT_EQ(locals->m_prototype, nullptr);
  FreeLocalsObject(locals);
}

}  // namespace
}  // namespace vm
