/*
 * Drives the script functions that deactivate and reactivate instances, calling them by name as a
 * script would. The calls change a flag on the instance at once, while the room's active and
 * deactivated lists follow only when the deferred changes are applied. The tests therefore check
 * the flag straight after a call and look at the lists or their counts only after settling.
 */
#include <gtest/gtest.h>

#include "runner/world/Instance_Commands.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using testing_support::kChild;
using testing_support::kMover;
using testing_support::kPlain;

class ActivationBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
  }
  // Reads the flag alone, so it is right even between a call and the next Settle, when the lists
  // still show the earlier state.
  static bool Active(const CInstance* p_instance) { return !(p_instance->flags & kInstanceDeactivated); }
  // The deferred changes of a phase: the lists follow the flags.
  static void Settle() { ASSERT_EQ(ApplyDeferredInstanceChanges(), StepStatus::Continue); }
  script::RValue Yes() { return script::testing_support::Bool(true); }
  script::RValue No() { return script::testing_support::Bool(false); }
};

TEST_F(ActivationBuiltinsTest, DeactivatingAllSparesTheCallerWithNotMe) {
  CInstance* self = Spawn(kPlain);
  CInstance* other = Spawn(kChild);
  CallAs(self, nullptr, "instance_deactivate_all", {Yes()});
  EXPECT_TRUE(Active(self));
  EXPECT_FALSE(Active(other));
  EXPECT_EQ(Real(Call("instance_number", {Num(kPlain)})), 1) << "counted at once, before the lists move";
  Settle();
  EXPECT_TRUE(m_room.deactivated.Contains(other));
  EXPECT_FALSE(m_room.deactivated.Contains(self));
  // Without not-me the caller is deactivated too, though it is the one running the call. Only the
  // flag is checked, so no Settle is needed.
  CallAs(self, nullptr, "instance_deactivate_all", {No()});
  EXPECT_FALSE(Active(self));
}

TEST_F(ActivationBuiltinsTest, ObjectsComeBackByObjectFamilyIdSelfOrAll) {
  CInstance* parent = Spawn(kPlain);
  CInstance* child = Spawn(kChild);
  CInstance* mover = Spawn(kMover);
  Call("instance_deactivate_object", {Num(kPlain)});
  EXPECT_FALSE(Active(parent));
  EXPECT_FALSE(Active(child)) << "children belong to their parent's family";
  EXPECT_TRUE(Active(mover));
  Settle();
  // The child comes back first, while its parent is still off; the other order would hide whether
  // activating a child also wakes its parent.
  Call("instance_activate_object", {Num(kChild)});
  EXPECT_TRUE(Active(child));
  EXPECT_FALSE(Active(parent)) << "a parent is not one of its child's family";
  Call("instance_activate_object", {Num(parent->id)});
  EXPECT_TRUE(Active(parent));
  Settle();
  EXPECT_EQ(m_room.deactivated.count, 0);

  // No Settle lies between this call and the next, so the flag is set and cleared again while the
  // mover is still in the active list.
  Call("instance_deactivate_object", {Num(mover->id)});
  CallAs(mover, nullptr, "instance_activate_object", {Num(-1)});
  EXPECT_TRUE(Active(mover)) << "self";
  Call("instance_deactivate_object", {Num(kTargetAllInstances)});
  Settle();
  Call("instance_activate_all");
  Settle();
  EXPECT_EQ(m_room.deactivated.count, 0);
  EXPECT_EQ(m_room.active.count, 3);
  EXPECT_EQ(Real(Call("instance_number", {Num(kTargetAllInstances)})), 3);
}

TEST_F(ActivationBuiltinsTest, RegionsTestBoxesOrPositionsWithEdgesInside) {
  // Movers have 16 x 16 boxes; plain instances no sprite, so their position counts.
  CInstance* inside = Spawn(kMover, 10, 10);    // box 10..25
  CInstance* touching = Spawn(kMover, 100, 0);  // box 100..115: touches x = 100
  // Lies outside the region but makes the call, so only not-me can keep it active.
  CInstance* outside = Spawn(kMover, 200, 200);
  CInstance* point_in = Spawn(kPlain, 50, 50);
  CInstance* point_out = Spawn(kPlain, 150, 50);
  // Deactivate what lies outside (0, 0)-(100, 100), keeping self.
  CallAs(outside, nullptr, "instance_deactivate_region", {Num(0), Num(0), Num(100), Num(100), No(), Yes()});
  EXPECT_TRUE(Active(inside));
  EXPECT_TRUE(Active(touching)) << "an edge counts as inside";
  EXPECT_TRUE(Active(outside)) << "not-me";
  EXPECT_TRUE(Active(point_in));
  EXPECT_FALSE(Active(point_out));
  Settle();
  // Switches all five off, so that whatever is active after the next call was woken by the region
  // test itself.
  Call("instance_deactivate_all", {No()});
  Settle();
  Call("instance_activate_region", {Num(0), Num(0), Num(100), Num(100), Yes()});
  EXPECT_TRUE(Active(inside));
  EXPECT_TRUE(Active(touching));
  EXPECT_TRUE(Active(point_in));
  EXPECT_FALSE(Active(outside));
  EXPECT_FALSE(Active(point_out));
  // The three instances inside are already active, so this call can only add the two outside.
  Call("instance_activate_region", {Num(0), Num(0), Num(100), Num(100), No()});
  EXPECT_TRUE(Active(outside)) << "inside off: what lies outside comes back";
  EXPECT_TRUE(Active(point_out));
}

TEST_F(ActivationBuiltinsTest, ADeletedInstanceIsNeverActivated) {
  CInstance* gone = Spawn(kPlain);
  Call("instance_deactivate_object", {Num(gone->id)});
  // The flag is set by hand, which keeps the instance in memory to be looked at. Activation by id
  // and activation of all must both pass it over.
  gone->flags |= kInstanceDeleted;
  Call("instance_activate_object", {Num(gone->id)});
  Call("instance_activate_all");
  EXPECT_FALSE(Active(gone));
}

}  // namespace
}  // namespace world
