#include "runner/world/World_Owner.h"

#include <gtest/gtest.h>

#include "runner/world/Object_Lists.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

class WorldOwnerTest : public testing_support::RoomTest {};

// Everything a run leaves in the world: rooms read and made live, instances (one deleted but
// not purged), the per-event lists, the game state and the room switches.
TEST_F(WorldOwnerTest, ASecondWorldHasNoneOfTheFirstOnesLeftovers) {
  ObjectListsBuild();
  ASSERT_EQ(StartRoom(2, true), StepStatus::Continue);
  CInstance* kept = FindInstanceById(100004);
  ASSERT_NE(kept, nullptr);
  DestroyWithEvents(kept);
  GetGameState().score = 12;
  SetLives(3);
  ASSERT_EQ(DeletedInstanceCount(), 1);
  ASSERT_TRUE(CurrentRoomPersistent());
  ASSERT_TRUE(RoomMadeLive());
  int32_t listed = 0;
  ASSERT_NE(EventObjectList(EventKind::Create, 0, &listed), nullptr);
  ASSERT_GT(listed, 0);

  Renew();

  EXPECT_EQ(RoomCount(), 0);
  EXPECT_FALSE(RoomExists(2));
  EXPECT_EQ(LiveRoom(2), nullptr);
  EXPECT_FALSE(RoomStarted());
  EXPECT_EQ(CurrentRoom(), &m_room) << "the fixture's room, empty";
  EXPECT_EQ(m_room.active.count, 0);
  EXPECT_EQ(FindInstanceById(100004), nullptr);
  EXPECT_EQ(DeletedInstanceCount(), 0);
  EXPECT_FALSE(CurrentRoomPersistent());
  EXPECT_FALSE(RoomMadeLive());
  EXPECT_EQ(ObjectCount(), 0);
  EXPECT_EQ(EventObjectList(EventKind::Create, 0, &listed), nullptr);
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(GetGameState().score, 0);
  EXPECT_EQ(GetGameState().lives, -1);
  EXPECT_EQ(InstanceIdCounter(), 100000);
  EXPECT_EQ(EventNestingDepth(), 0);
}

}  // namespace
}  // namespace world
