/*
 * Checks that the arrays kept beside two linked instance lists, a room's active list and an
 * object's InstanceList, agree with the links after the lists change. The room test changes the
 * list from inside a walk, then compares the visits with an expected sequence and the array with
 * the links. The object list test appends and removes nodes directly and reads the array again
 * after the changes. The fixture's instances are used by both tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runner/world/Object_Class.h"
#include "runner/world/Room_Instance_Walk.h"
#include "runner/world/Room_Main.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using testing_support::kPlain;

class RoomInstanceListTest : public testing_support::RoomTest {
 protected:
  // The base set-up comes first, since it loads the objects and makes m_room the current room.
  void SetUp() override {
    RoomTest::SetUp();
    for (int i = 0; i < kCount; ++i) m_made.push_back(Spawn(kPlain, float(i), 0));
  }

  static constexpr int kCount = 12;  // more than the instances fetched ahead
  std::vector<CInstance*> m_made;
};

// The walk over the array gives what the walk along the links gives, whatever a visit does to
// the list: the next instance is the one linked before the visit, and a change is followed.
TEST_F(RoomInstanceListTest, AWalkVisitsWhatTheLinkedWalkVisitsWhenVisitsChangeTheList) {
  struct Case {
    const char* what;
    bool stop_at_last;                       // the image pass's walk; else the motion pass's
    std::function<void(CInstance*)> change;  // run at the visit of the instance at index 1
    // This is a function because it is evaluated after the walk: in the joining case m_made has
    // grown to 13 by then.
    std::function<std::vector<CInstance*>()> expected;
  };
  RoomInstanceList& list = m_room.active;
  const Case cases[] = {
      {"nothing changes", false, [](CInstance*) {}, [&] { return m_made; }},
      {"a later instance leaves: it is not visited", false, [&](CInstance*) { list.Remove(m_made[5]); },
       [&] {
         std::vector<CInstance*> rest = m_made;
         rest.erase(rest.begin() + 5);
         return rest;
       }},
      {"the next instance leaves: it is visited, its cut link ends the walk", false,
       [&](CInstance*) { list.Remove(m_made[2]); },
       [&] {
         return std::vector<CInstance*>{m_made[0], m_made[1], m_made[2]};
       }},
      {"an instance joins: visited at the end", false,
       [&](CInstance*) { m_made.push_back(Spawn(kPlain, 99, 0)); }, [&] { return m_made; }},
      {"an instance joins a walk that ends at the last one: not visited", true,
       [&](CInstance*) { Spawn(kPlain, 99, 0); }, [&] { return m_made; }},
      {"a walk inside the visit", false, [&](CInstance*) { list.Walk(nullptr, [](CInstance*) {}); },
       [&] { return m_made; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from twelve fresh instances, as the one before may have changed the list.
    // The pointers in m_made go together with the deleted instances.
    m_room.DeleteInstances();
    m_made.clear();
    for (int i = 0; i < kCount; ++i) m_made.push_back(Spawn(kPlain, float(i), 0));
    (void)list.Order();  // the array is made before the walk, as by an earlier pass
    std::vector<CInstance*> visited;
    // The end is taken before the walk starts, so an instance that joins behind it is left out;
    // with null the walk goes on until the links end.
    list.Walk(c.stop_at_last ? list.last : nullptr, [&](CInstance* p_instance) {
      visited.push_back(p_instance);
      // The size is 2 at one visit only, that of m_made[1], so the change is made once.
      if (visited.size() == 2) c.change(p_instance);
    });
    EXPECT_EQ(visited, c.expected());
    std::vector<CInstance*> linked;
    for (CInstance* instance = list.first; instance; instance = instance->room_list_next)
      linked.push_back(instance);
    EXPECT_EQ(std::vector<CInstance*>(list.Order().begin(), list.Order().end()), linked)
        << "the array follows the changed list";
  }
}

TEST_F(RoomInstanceListTest, AnObjectsListArrayFollowsItsNodesAndEndsAtANodeWithoutInstance) {
  InstanceList list;
  for (CInstance* instance : {m_made[0], m_made[1], m_made[2]}) list.Append(instance);
  // Order() is asked for anew at each call, so every check sees the list as it stands then.
  auto instances = [&] {
    std::vector<CInstance*> out;
    for (const InstanceList::Entry& entry : list.Order()) out.push_back(entry.instance);
    return out;
  };
  EXPECT_EQ(instances(), (std::vector<CInstance*>{m_made[0], m_made[1], m_made[2]}));
  ASSERT_TRUE(list.Remove(m_made[1]));
  EXPECT_EQ(instances(), (std::vector<CInstance*>{m_made[0], m_made[2]}));
  EXPECT_FALSE(list.Remove(m_made[1])) << "no longer in the list";
  // The list goes from 0, 2 to 0, 2, 1; taking out the middle and then the tail leaves 0 alone.
  // The next append lands behind it only if the removals moved the tail back.
  list.Append(m_made[1]);
  ASSERT_TRUE(list.Remove(m_made[2]));
  ASSERT_TRUE(list.Remove(m_made[1]));
  list.Append(m_made[2]);
  EXPECT_EQ(instances(), (std::vector<CInstance*>{m_made[0], m_made[2]})) << "the tail and the head kept";
  EXPECT_EQ(list.Order()[0].next, list.head->next) << "each entry carries its node's link";
  // m_made[3] is linked behind the empty node, so it is in the list but does not appear in the
  // array.
  list.Append(nullptr);
  list.Append(m_made[3]);
  EXPECT_EQ(instances(), (std::vector<CInstance*>{m_made[0], m_made[2]}))
      << "the walk stops at the empty node";
  list.Clear();
  EXPECT_TRUE(list.Order().empty());
}

}  // namespace
}  // namespace world
