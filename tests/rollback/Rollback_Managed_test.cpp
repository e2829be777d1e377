// Managed instances while a rollback session is active: instance_destroy queues their destroy at
// the rollback frame and the room carries it out once the confirmed frame has passed it; the
// managed-object lock refuses new managed instances, writes to their variables, changing their
// object and destroying them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using testing_support::kPlain;

// Adds the game functions to a room test and starts each test with default rollback frames and no
// session. The frames and the lock are reached through global accessors, so whatever a test sets
// there would carry over into the next one without the resets here.
class RollbackManagedTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
    host::GetHostState().rollback = host::RollbackFrames{};
  }
  void TearDown() override {
    host::GetHostState().rollback = host::RollbackFrames{};
    // Tests release the lock by dropping its depth only, so enabled and the reason are still set
    // when they end; this clears them.
    script::GetRollbackChecks() = script::RollbackChecks{};
    BuiltinCallTestOn::TearDown();
  }
  // Flags the instance alone. Its object's kObjectManaged is a separate flag, which the lock tests
  // set on the object definition.
  CInstance* Managed() {
    CInstance* instance = Spawn(kPlain);
    instance->flags |= kInstanceManaged;
    return instance;
  }
};

TEST_F(RollbackManagedTest, DestroyWaitsForTheConfirmedFrame) {
  host::RollbackFrames& frames = host::GetHostState().rollback;
  frames.session_active = true;
  frames.frame = 10;
  frames.confirmed = 9;
  CInstance* ship = Managed();
  CInstance* plain = Spawn(kPlain);
  // Drops what spawning may have logged, so the next check sees only the events of the two
  // destroys.
  TakeLog();
  Call("instance_destroy", {Num(ship->id)});
  Call("instance_destroy", {Num(plain->id)});
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E1.0#" + std::to_string(plain->id),
                                                 "E12.0#" + std::to_string(plain->id)}))
      << "the managed one's events wait";
  EXPECT_TRUE(ship->flags & kInstanceManagedDestroyPending);
  // A queued instance stops being live at once, yet it stays undeleted until the room carries the
  // destroy out.
  EXPECT_FALSE(ship->IsLive());
  EXPECT_EQ(ship->managed_destroy_frame, 10);
  m_room.RemoveDeletedInstances(false);
  EXPECT_FALSE(ship->flags & kInstanceDeleted) << "frame 10 is not older than the confirmed frame 9";
  // The destroy was queued at frame 10: with 9 confirmed it had to wait, and with 11 confirmed 10
  // is older, so the same call now runs the events and purges the instance.
  frames.confirmed = 11;
  m_room.RemoveDeletedInstances(false);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E1.0#" + std::to_string(ship->id),
                                                 "E12.0#" + std::to_string(ship->id)}));
  EXPECT_FALSE(m_room.active.Contains(ship)) << "carried out and purged";
}

// A room that ends carries out every destroy queued up to the current frame, confirmed or not:
// the instance's Destroy event is not lost with the room.
TEST_F(RollbackManagedTest, TheRoomsEndCarriesOutDestroysQueuedUpToTheCurrentFrame) {
  host::RollbackFrames& frames = host::GetHostState().rollback;
  frames.session_active = true;
  frames.confirmed = 9;
  struct Case {
    int64_t frame;  // the frame the destroy is queued at, then the current frame
    bool at_room_end;
    bool carried_out;
  };
  // With frame 9 confirmed, a destroy queued at 8 goes in an ordinary pass, while one queued at 10
  // goes only at the room's end. The case that stays queued comes last: its instance remains in
  // the room, and a later room-end case would carry it out too and add its events to that case's
  // log.
  for (const Case& c : {Case{8, false, true}, Case{10, true, true}, Case{10, false, false}}) {
    // Set before the destroy, which records this frame as the one it is queued at.
    frames.frame = c.frame;
    CInstance* ship = Managed();
    TakeLog();
    Call("instance_destroy", {Num(ship->id)});
    const int32_t id = ship->id;
    m_room.RemoveDeletedInstances(c.at_room_end);
    const std::vector<std::string> events = {"E1.0#" + std::to_string(id), "E12.0#" + std::to_string(id)};
    EXPECT_EQ(TakeLog(), c.carried_out ? events : std::vector<std::string>{})
        << "queued at frame " << c.frame << ", at room end " << c.at_room_end;
    EXPECT_EQ(m_room.active.Contains(ship), !c.carried_out) << "purged once carried out";
  }
}

TEST_F(RollbackManagedTest, WithoutASessionDestroyIsAtOnce) {
  CInstance* ship = Managed();
  TakeLog();
  // The false argument leaves out the E1.0 event, so only E12.0 is logged. With no session active
  // the managed flag queues nothing, and the instance is marked deleted within the call.
  Call("instance_destroy", {Num(ship->id), script::testing_support::Bool(false)});
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E12.0#" + std::to_string(ship->id)}));
  EXPECT_TRUE(ship->flags & kInstanceDeleted);
}

TEST_F(RollbackManagedTest, TheLockRefusesNewInstancesAndWritesWithItsReason) {
  // Creation is refused by the object's flag, since there is no instance yet to carry one.
  FindObjectByIndex(kPlain)->flags |= kObjectManaged;
  CInstance* ship = Managed();
  script::RollbackChecks& lock = script::GetRollbackChecks();
  lock.enabled = true;
  lock.read_only_depth = 1;
  lock.reason = "Managed object can't be changed during the draw event";
  const int32_t slot = script::VariableSlotFromName("hp");
  script::RValue value;
  RValueInitReal(&value, 3);
  // The message is checked in two pieces because the text between them is not pinned down here;
  // the second piece shows that the lock's reason ends up in the error.
  const std::string raised =
      Raised([&] { (void)script::SetObjectVariable(ship, slot, script::kNoElementIndex, &value); });
  EXPECT_NE(raised.find("Writing to variable 'hp' in managed object"), std::string::npos) << raised;
  EXPECT_NE(raised.find("which is read-only. Managed object can't be changed during the draw event"),
            std::string::npos)
      << raised;
  EXPECT_EQ(
      Raised([&] {
        Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(kPlain)});
      }),
      "Unable to create managed object during draw or destroy event and before the rollback start event. "
      "Managed object can't be changed during the draw event");
  // Only the depth changes; enabled and the reason stay set, so a depth of zero is enough to allow
  // creation again.
  lock.read_only_depth = 0;
  EXPECT_EQ(Raised([&] { Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(kPlain)}); }), "");
}

// instance_change and instance_destroy of an instance whose object is managed are refused while
// the lock is held (the instance keeps its object, or stays); an unmanaged object's instance, or
// any once the lock is released, changes or goes.
TEST_F(RollbackManagedTest, TheLockRefusesChangingOrDestroyingAManagedObjectsInstance) {
  // An empty raised text means the call must go through. The refusal to change carries the lock's
  // reason after its own text, while the refusal to destroy is a fixed sentence without it.
  const struct {
    bool destroy;
    bool managed_object;
    int32_t lock_depth;
    const char* raised;
  } kCases[] = {
      {false, true, 1,
       "Unable to change managed object: Managed object can't be changed during the draw event"},
      {false, true, 0, ""},
      {false, false, 1, ""},
      {true, true, 1,
       "Unable to destroy managed object during draw or destroy event and before the rollback start event."},
      {true, true, 0, ""},
      {true, false, 1, ""},
  };
  script::RollbackChecks& lock = script::GetRollbackChecks();
  lock.enabled = true;
  lock.reason = "Managed object can't be changed during the draw event";
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.destroy ? "destroy" : "change") << ", managed " << c.managed_object
                                    << ", lock " << c.lock_depth);
    CObjectDef* plain = FindObjectByIndex(kPlain);
    // Every case works on the same object definition, so the flag has to be cleared as well as
    // set; otherwise the unmanaged cases would inherit it from the case before.
    plain->flags = c.managed_object ? (plain->flags | kObjectManaged) : (plain->flags & ~kObjectManaged);
    // Spawned while the depth is still zero, so the lock can affect only the call under test.
    CInstance* ship = Spawn(kPlain);
    lock.read_only_depth = c.lock_depth;
    const bool refused = *c.raised != 0;
    if (c.destroy) {
      EXPECT_EQ(Raised([&] { Call("instance_destroy", {Num(ship->id)}); }), c.raised);
      // No session is active, so a permitted destroy marks the instance deleted straight away
      // instead of queuing it.
      EXPECT_EQ(bool(ship->flags & kInstanceDeleted), !refused);
    } else {
      EXPECT_EQ(Raised([&] {
                  CallAs(ship, ship, "instance_change", {Num(testing_support::kChild), Num(0)});
                }),
                c.raised);
      EXPECT_EQ(ship->object_index, refused ? kPlain : testing_support::kChild);
    }
    lock.read_only_depth = 0;
  }
}

}  // namespace
}  // namespace world
