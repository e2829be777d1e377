#include "runner/world/Instance_Commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Collision_Query.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using Log = std::vector<std::string>;
using testing_support::kChild;
using testing_support::kKeeper;
using testing_support::kMover;
using testing_support::kPlain;
using testing_support::kWall;

class InstanceCommandsTest : public testing_support::RoomTest {
 protected:
  CInstance* Create(int32_t p_object, float p_x = 0, float p_y = 0) {
    CInstance* instance = InstanceCreateDepth(p_object, p_x, p_y, 0, nullptr, nullptr);
    EXPECT_NE(instance, nullptr);
    return instance;
  }
  static std::string Id(const CInstance* p_instance) { return std::to_string(p_instance->id); }
};

script::RValue& Speak(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                      script::RValue**) {
  return r_result;
}

TEST_F(InstanceCommandsTest, CreationAtADepthRunsPreCreateThenCreate) {
  CInstance* instance = InstanceCreateDepth(kPlain, 3, 4, -20, nullptr, nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->id, 100101) << "the next id of the counter";
  EXPECT_EQ(instance->depth, -20.0f);
  EXPECT_TRUE(instance->flags & kInstanceCreateStarted);
  EXPECT_EQ(m_room.active.last, instance);
  EXPECT_EQ(TakeLog(), (Log{"E14.0#100101", "E0.0#100101"}));
}

TEST_F(InstanceCommandsTest, CreatingWithAnUnknownObjectOrLayerRaisesAndCreatesNothing) {
  CInstance* made = nullptr;
  std::string output = script::testing_support::CapturedOutput([&] {
    made = InstanceCreateDepth(99, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(InstanceCreateLayer(kPlain, 0, 0, 3, nullptr, nullptr), nullptr);
    EXPECT_EQ(InstanceCreateLayer(kPlain, 0, 0, "bg", nullptr, nullptr), nullptr);
    EXPECT_EQ(InstanceCreateLayer(99, 0, 0, "bg", nullptr, nullptr), nullptr);
  });
  using script::testing_support::ErrorLine;
  EXPECT_EQ(output, ErrorLine("Creating instance for non-existing object: 99") +
                        ErrorLine("instance_create_layer :: specified layer (3) does not exist") +
                        ErrorLine("instance_create_layer :: specified layer \"bg\" does not exist") +
                        ErrorLine("Creating instance for non-existing object: 99"));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(m_room.active.count, 0);
  EXPECT_EQ(InstanceIdCounter(), 100100) << "no id taken";
  SetCurrentRoom(nullptr);
  EXPECT_EQ(InstanceCreateDepth(kPlain, 0, 0, 0, nullptr, nullptr), nullptr) << "no room";
}

TEST_F(InstanceCommandsTest, AMethodBoundToTheVariableStructEndsUpBoundToTheInstance) {
  script::VVObjectBase* vars = KeptStruct("vars");
  script::RValue hp, speak;
  script::RValueInitReal(&hp, 5);
  vars->SetMemberRValue("hp", &hp);
  script::RValueInitMethod(&speak, Speak, vars);
  vars->SetMemberRValue("speak", &speak);
  script::RValueFree(&speak);

  CInstance* instance = InstanceCreateDepth(kPlain, 0, 0, 0, nullptr, vars);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->FindVariableByName("hp")->val, 5.0);
  const script::RValue* copied = instance->FindVariableByName("speak");
  const script::RValue* original = vars->FindVariableByName("speak");
  ASSERT_TRUE(script::IsKind(*copied, script::ValueKind::Object));
  EXPECT_NE(copied->pObj, original->pObj) << "the instance holds a method object of its own";
  auto* copy = static_cast<script::CScriptRef*>(copied->pObj);
  auto* method = static_cast<script::CScriptRef*>(original->pObj);
  EXPECT_EQ(copy->m_compiled, &Speak);
  EXPECT_EQ(copy->m_bound_self.pObj, instance);
  EXPECT_EQ(method->m_bound_self.pObj, instance) << "the struct's method is rebound too";
}

TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnce) {
  CInstance* instance = Create(kPlain);
  TakeLog();
  DestroyWithEvents(instance);
  DestroyWithEvents(instance);
  EXPECT_EQ(TakeLog(), (Log{"E1.0#" + Id(instance), "E12.0#" + Id(instance)}));
  EXPECT_TRUE(instance->flags & kInstanceDeleted);
  EXPECT_EQ(DeletedInstanceCount(), 1);
  std::string output = script::testing_support::CapturedOutput([] { DestroyWithEvents(nullptr); });
  EXPECT_EQ(output, script::testing_support::ErrorLine("not an instance"));
}

TEST_F(InstanceCommandsTest, ChangingAnInstanceRunsTheEventsItsGuardAllows) {
  CInstance* instance = Create(kPlain);
  TakeLog();
  InstanceChange(instance, kPlain, true);
  EXPECT_TRUE(TakeLog().empty()) << "already that object";
  InstanceChange(instance, kKeeper, true);
  const std::string id = Id(instance);
  EXPECT_EQ(TakeLog(), (Log{"E1.0#" + id, "E12.0#" + id, "E14.0#" + id, "E0.0#" + id}));
  instance->flags |= kInstanceDestroyed;
  InstanceChange(instance, kPlain, true);
  EXPECT_EQ(TakeLog(), (Log{"E14.0#" + id, "E0.0#" + id})) << "Destroy and Clean Up ran already";
  std::string output = script::testing_support::CapturedOutput([&] { InstanceChange(instance, 99, false); });
  EXPECT_EQ(output, script::testing_support::ErrorLine("Asking to change into non-existing object: 99"));
}

TEST_F(InstanceCommandsTest, InstanceNumberCountsAChangedInstanceUnderItsNewObject) {
  CInstance* changed = Create(kPlain);
  Create(kPlain);
  CInstance* gone = Create(kKeeper);
  DestroyWithEvents(gone);
  InstanceChange(changed, kChild, false);
  struct Case {
    int32_t target;
    int32_t count;
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "change pending" : "change applied");
    for (const Case& c : {Case{kPlain, 2}, Case{kChild, 1}, Case{kKeeper, 0}, Case{kTargetAllInstances, 2},
                          Case{changed->id, 1}, Case{gone->id, 0}, Case{99, 0}}) {
      EXPECT_EQ(InstanceNumber(c.target), c.count) << c.target;
    }
    (void)ApplyDeferredInstanceChanges();
  }
  InstanceChange(changed, kKeeper, false);
  EXPECT_EQ(InstanceNumber(kPlain), 1);
  EXPECT_EQ(InstanceNumber(kKeeper), 1);
}

TEST_F(InstanceCommandsTest, NearestAndFurthestKeepTheEarliestOnATie) {
  CInstance* left = Create(kPlain, -10, 0);
  CInstance* right = Create(kPlain, 10, 0);
  CInstance* below = Create(kChild, 0, 20);
  CInstance* above = Create(kKeeper, 0, -20);
  EXPECT_EQ(InstanceNearest(0, 0, kTargetAllInstances), left);
  EXPECT_EQ(InstanceFurthest(0, 0, kTargetAllInstances), below);
  EXPECT_EQ(InstanceFurthest(0, 0, kPlain), below) << "descendants count";
  EXPECT_EQ(InstanceNearest(0, 0, kKeeper), above);
  EXPECT_EQ(InstanceNearest(0, 0, right->id), nullptr) << "an id names no candidates";
  left->flags |= kInstanceDeactivated;
  EXPECT_EQ(InstanceNearest(0, 0, kTargetAllInstances), right);
  EXPECT_EQ(InstanceNearest(0, 0, 99), nullptr);
}

TEST_F(InstanceCommandsTest, ContactAndOutsideStepUntilThePlaceChanges) {
  Create(kWall, 100, 0);
  CInstance* mover = Create(kMover, 0, 0);
  MoveContact(mover, 0, 0, false);
  EXPECT_TRUE(PlaceFree(mover, mover->x, mover->y));
  EXPECT_FALSE(PlaceFree(mover, mover->x + 1, mover->y));
  EXPECT_EQ(mover->y, 0.0f);
  const float touching = mover->x;
  EXPECT_GT(touching, 50.0f);

  mover->SetPosition(90, 0);
  MoveContact(mover, 0, 0, false);
  EXPECT_EQ(mover->x, 90.0f) << "starting inside a solid it does not move";
  MoveOutside(mover, 180, 0, false);
  EXPECT_EQ(mover->x, touching);

  mover->SetPosition(200, 0);
  MoveContact(mover, 0, 0, false);
  EXPECT_EQ(mover->x, 1200.0f) << "at most 1000 steps";
  mover->SetPosition(200, 0);
  MoveContact(mover, 0, 30.4f, false);
  EXPECT_EQ(mover->x, 230.0f);
}

// A positive maximum distance is rounded (ties to even); one that rounds to 0 moves nothing.
TEST_F(InstanceCommandsTest, ContactAndOutsideRoundASmallMaximumDistance) {
  Create(kWall, 100, 0);
  CInstance* mover = Create(kMover, 0, 0);
  struct Case {
    float distance;
    float steps;
  };
  for (const Case& c : {Case{0.5f, 0}, Case{0.25f, 0}, Case{0.6f, 1}, Case{1.5f, 2}, Case{2.5f, 2}}) {
    SCOPED_TRACE(c.distance);
    mover->SetPosition(200, 0);
    MoveContact(mover, 0, c.distance, false);
    EXPECT_EQ(mover->x, 200.0f + c.steps);
    mover->SetPosition(90, 0);  // inside the wall, still inside after two steps back
    MoveOutside(mover, 180, c.distance, false);
    EXPECT_EQ(mover->x, 90.0f - c.steps);
  }
}

TEST_F(InstanceCommandsTest, PlacementTestsSeeOnlyWhatTheyAskFor) {
  CInstance* wall = Create(kWall, 100, 0);
  CInstance* other = Create(kMover, 0, 100);
  CInstance* mover = Create(kMover, 0, 0);
  EXPECT_TRUE(PlaceFree(mover, 0, 100)) << "the other mover is not solid";
  EXPECT_FALSE(PlaceEmpty(mover, 0, 100, kTargetAllInstances));
  EXPECT_TRUE(PlaceEmpty(mover, 0, 100, kWall));
  EXPECT_FALSE(PlaceEmpty(mover, 100, 0, wall->id));
  EXPECT_FALSE(PlaceFree(mover, 100, 0));
  EXPECT_EQ(mover->x, 0.0f) << "the trial place is undone";
  EXPECT_TRUE(PlaceEmpty(other, 0, 100, kMover)) << "itself excluded";
  wall->flags |= kInstanceDeleted;
  EXPECT_TRUE(PlaceFree(mover, 100, 0)) << "deleted instances are skipped";
  bool free = false;
  std::string output = script::testing_support::CapturedOutput([&] { free = PlaceFree(m_global, 0, 0); });
  EXPECT_TRUE(free);
  EXPECT_EQ(output, script::testing_support::ErrorLine("current self is not an instance"));
}

TEST_F(InstanceCommandsTest, BouncesTurnTheBlockedComponentsAndLeaveAFreeDirection) {
  Create(kWall, 18, 0);
  CInstance* mover = Create(kMover, 0, 0);
  mover->SetHSpeed(4);
  mover->SetVSpeed(3);
  MoveBounce(mover, false, false);
  EXPECT_EQ(mover->hspeed, -4.0f);
  EXPECT_EQ(mover->vspeed, 3.0f);

  mover->SetPosition(0, 200);
  mover->SetSpeed(2);
  mover->SetDirection(45);
  MoveBounce(mover, true, false);
  EXPECT_EQ(mover->direction, 45.0f) << "free on both sides";
}

TEST_F(InstanceCommandsTest, SnapAndMoveTowardsAPoint) {
  CInstance* mover = Create(kMover, 15, 25);
  MoveSnap(mover, 10, 0);
  EXPECT_EQ(mover->x, 20.0f);
  EXPECT_EQ(mover->y, 25.0f) << "a snap of 0 leaves the axis";
  mover->SetPosition(25, 13);
  MoveSnap(mover, 10, 10);
  EXPECT_EQ(mover->x, 20.0f) << "ties to even";
  EXPECT_EQ(mover->y, 10.0f);
  MoveTowardsPoint(mover, 23, 14, 10);
  EXPECT_NEAR(mover->hspeed, 6.0f, 1e-4f);
  EXPECT_NEAR(mover->vspeed, 8.0f, 1e-4f);
}

}  // namespace
}  // namespace world
