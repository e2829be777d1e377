#include "runner/world/Step_Phases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Code_Link.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Object_Lists.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

std::vector<std::string> g_events;
CRoom* g_room = nullptr;
int32_t g_spawn_object = -1;

std::string Tag(script::VVObjectBase* p_self) {
  return std::to_string(static_cast<CInstance*>(p_self)->id - 100000);
}

class StepTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_events.clear();
    g_room = &m_room;
    m_room.width = 100;
    m_room.height = 100;
    m_sites[0] = {"step", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("step" + Tag(p_self));
                    if (g_spawn_object >= 0) {
                      auto* made = new CInstance(0, 0, 100050, g_spawn_object, true);
                      made->flags |= kInstanceCreateStarted;
                      g_room->AddInstance(made);
                      script::AddGCRoot(made->m_generation, made);
                      g_spawn_object = -1;
                    }
                  }, nullptr};
    m_sites[1] = {"end_step", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("end" + Tag(p_self));
                  }, nullptr};
    m_sites[2] = {"alarm", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("alarm" + Tag(p_self));
                  }, nullptr};
    m_sites[3] = {"outside", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("outside" + Tag(p_self));
                  }, nullptr};
    m_sites[4] = {"boundary", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("boundary" + Tag(p_self));
                  }, nullptr};
    m_sites[5] = {"async", nullptr, [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("async" + Tag(p_self));
                  }, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc walker = Named("o_walker");
    walker.events = {{EventKind::Step, 0, 0}, {EventKind::Step, 2, 1}, {EventKind::Alarm, 0, 2},
                     {EventKind::Other, 0, 3},  {EventKind::Other, 1, 4}, {EventKind::Other, 62, 5},
                     {EventKind::Other, 65, 5}};
    ASSERT_TRUE(LoadObjects({walker}));
    ObjectListsBuild();
  }
  void TearDown() override {
    ObjectListsFree();
    WorldTest::TearDown();
  }
  script::CallSite m_sites[6];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(StepTest, AnInstanceMadeDuringStepWaitsForTheNextPhase) {
  Spawn(0);
  g_spawn_object = 0;
  StepEvents(0);
  StepEvents(2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"step1", "end1", "end50"}));
}

TEST_F(StepTest, AlarmsFireWhenTheyCountDownToZero) {
  CInstance* one = Spawn(0);
  CInstance* zero = Spawn(0);
  one->alarm[0] = 1;
  zero->alarm[0] = 0;
  AlarmEvents();
  AlarmEvents();
  EXPECT_EQ(g_events, (std::vector<std::string>{"alarm1"}));
  EXPECT_EQ(one->alarm[0], -1);
  EXPECT_EQ(zero->alarm[0], -1) << "an alarm set to 0 becomes -1 without firing";
}

TEST_F(StepTest, OutsideRoomFiresOnceAndBoundaryEveryStep) {
  CInstance* instance = Spawn(0, -1, 50);
  OutsideAndBoundaryEvents();
  OutsideAndBoundaryEvents();
  EXPECT_EQ(g_events, (std::vector<std::string>{"outside1", "boundary1", "boundary1"}));
  instance->x = 50;
  OutsideAndBoundaryEvents();
  instance->x = 150;
  OutsideAndBoundaryEvents();
  EXPECT_EQ(g_events.back(), "boundary1");
  EXPECT_EQ(g_events[g_events.size() - 2], "outside1") << "fires again after coming back inside";
}

TEST_F(StepTest, OnlyAcceptedAsynchronousSubtypesDispatch) {
  Spawn(0);
  AsyncEvents(65);
  EXPECT_TRUE(g_events.empty());
  AsyncEvents(62);
  EXPECT_EQ(g_events, (std::vector<std::string>{"async1"}));
}

TEST_F(StepTest, ListsHoldInheritedEventsAndCodelessAlarmsOnly) {
  int32_t count = 0;
  const int32_t* list = EventObjectList(EventKind::Step, 0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], 0);
  EventObjectList(EventKind::Keyboard, 200, &count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace world
