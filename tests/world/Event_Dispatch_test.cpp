/*
 * Checks event dispatch on a parent object and a child that inherits from it, whose handlers are
 * plain functions reached through script call sites. Most handlers record their name and the event
 * context they see, and the tests compare these records in order. They also check that the type,
 * object and nesting depth are back to the caller's afterwards, including when a handler throws or
 * the nesting limit is hit. The records are globals emptied by the fixture's SetUp.
 */
#include "runner/world/Event_Dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Run.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

// What the handlers saw: "name:type/number/object" per call.
std::vector<std::string> g_calls;
int g_recursions = 0;

// Reads the context at the moment of the call, so "child_step:3/0/1" means event type 3 (Step),
// number 0, handler defined by object 1. The suffix appears only when the relative flag is set.
void Record(const char* p_name) {
  g_calls.push_back(std::string(p_name) + ":" + std::to_string(EventType()) + "/" +
                    std::to_string(EventNumber()) + "/" + std::to_string(EventObject()) +
                    (ArgumentRelative() ? " relative" : ""));
}

void ParentStep(script::VVObjectBase*, script::VVObjectBase*) {
  Record("parent_step");
}
void ChildStep(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  // Recorded before the inherited event runs, so the child's entry comes ahead of the parent's.
  Record("child_step");
  EventInherited(p_self, p_other);
}
void UserEvent(script::VVObjectBase*, script::VVObjectBase*) {
  Record("user");
}
void Recurse(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  ++g_recursions;
  auto* instance = static_cast<CInstance*>(p_self);
  // Starts the same event on the same instance again, with no end of its own; the dispatcher's
  // nesting limit stops it.
  PerformEvent(p_self, p_other, instance->object_index, EventKind::Other, 11, false);
}

class DispatchTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_calls.clear();
    g_recursions = 0;
    // The third number of each event below is an index into this array. Tests swap a site's
    // event_function after Install and expect the next dispatch to use it, so the installed record
    // must keep referring to these sites.
    m_sites[0] = script::CallSite{"tsl_Object_o_parent_Step_0", nullptr, ParentStep, nullptr};
    m_sites[1] = script::CallSite{"tsl_Object_o_child_Step_0", nullptr, ChildStep, nullptr};
    m_sites[2] = script::CallSite{"tsl_Object_o_parent_Other_10", nullptr, UserEvent, nullptr};
    m_sites[3] = script::CallSite{"tsl_Object_o_parent_Other_11", nullptr, Recurse, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc parent = Named("o_parent");
    parent.events = {{EventKind::Step, 0, 0}, {EventKind::Other, 10, 2}, {EventKind::Other, 11, 3}};
    wad::ObjectDesc child = Named("o_child", 0);
    child.events = {{EventKind::Step, 0, 1}};
    ASSERT_TRUE(LoadObjects({parent, child}));
  }
  void TearDown() override {
    // The run state outlives a single test; a room change left pending would make later ones
    // refuse events.
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    WorldTest::TearDown();
  }
  script::CallSite m_sites[4];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(DispatchTest, AnInheritedHandlerRunsAsItsDefiningObject) {
  CInstance* child = Spawn(1);
  EXPECT_TRUE(PerformEventSafe(child, child, EventKind::Step, 0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"child_step:3/0/1", "parent_step:3/0/0"}));
  EXPECT_EQ(EventObject(), -1) << "the context is put back";
  EXPECT_EQ(EventType(), 0);
}

TEST_F(DispatchTest, EventsRunWithTheRelativeFlagClearedAndPutItBack) {
  CInstance* parent = Spawn(0);
  ArgumentRelative() = true;
  EXPECT_TRUE(PerformEventSafe(parent, parent, EventKind::Other, 10));
  EventRun run(EventKind::Step, 0);
  // The run is still alive when the flag is checked, so the flag must come back after the handler
  // and not when the run ends.
  EXPECT_TRUE(run.Perform(parent));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"user:7/10/0", "parent_step:3/0/0"}));
  EXPECT_TRUE(ArgumentRelative()) << "the caller's flag is back";
  ArgumentRelative() = false;
}

// A run that puts the caller's context back after each handler holds it again for the next
// instance, also one of the same object: each handler still counts its level and the caller's
// context is seen after each.
TEST_F(DispatchTest, ARunThatPutsTheContextBackHoldsItAgainForEachInstanceOfTheSameObject) {
  CInstance* first = Spawn(0);
  CInstance* second = Spawn(0);
  m_sites[0].event_function = [](script::VVObjectBase*, script::VVObjectBase*) {
    Record("parent_step");
    g_calls.back() += " depth " + std::to_string(EventNestingDepth());
  };
  EventRun run(EventKind::Step, 0);
  for (CInstance* instance : {first, second}) {
    EXPECT_TRUE(run.Perform(instance));
    EXPECT_EQ(EventType(), 0) << "instance " << instance->id;
    EXPECT_EQ(EventObject(), -1) << "instance " << instance->id;
    EXPECT_EQ(EventNestingDepth(), 0) << "instance " << instance->id;
  }
  // Depth 1 for both shows that the second instance does not nest in the first.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"parent_step:3/0/0 depth 1", "parent_step:3/0/0 depth 1"}));
}

TEST_F(DispatchTest, AMissingEventSucceedsWithoutRunningAnything) {
  CInstance* parent = Spawn(0);
  EXPECT_TRUE(PerformEventSafe(parent, parent, EventKind::Draw, 0));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(DispatchTest, APendingRoomChangeLetsOnlyPersistentInstancesTakeSomeEvents) {
  CInstance* plain = Spawn(0);
  CInstance* kept = Spawn(0);
  kept->flags |= kInstancePersistent;
  script::GetRunState().pending_room_change = 3;
  EXPECT_FALSE(PerformEventSafe(plain, plain, EventKind::Other, 10));
  EXPECT_TRUE(PerformEventSafe(kept, kept, EventKind::Other, 10));
  EXPECT_FALSE(PerformEventSafe(kept, kept, EventKind::Step, 0))
      << "Step is dropped even for persistent instances";
  EXPECT_EQ(g_calls, (std::vector<std::string>{"user:7/10/0"}));
  // The room change is still pending, but in a persistent room a plain instance takes the event as
  // well.
  SetCurrentRoomPersistent(true);
  EXPECT_TRUE(PerformEventSafe(plain, plain, EventKind::Other, 10));
}

TEST_F(DispatchTest, CleanUpIsRefusedBeforeCreateStarted) {
  CInstance* instance = Spawn(0);
  instance->flags &= ~kInstanceCreateStarted;
  // o_parent has no CleanUp handler, so only the return value tells the cases apart: false is the
  // refusal, true the success of a missing event.
  EXPECT_FALSE(PerformEventSafe(instance, instance, EventKind::CleanUp, 0));
  instance->flags |= kInstanceCreateStarted;
  EXPECT_TRUE(PerformEventSafe(instance, instance, EventKind::CleanUp, 0));
}

TEST_F(DispatchTest, NestingStopsAt32AndTheContextComesBack) {
  CInstance* instance = Spawn(0);
  std::string output = script::testing_support::CapturedOutput(
      [&] { EXPECT_TRUE(PerformEvent(instance, instance, 0, EventKind::Other, 11, false)); });
  // The call that would be the 33rd level prints the message and does not enter the handler, so
  // the count ends at 32.
  EXPECT_EQ(g_recursions, kMaxEventNesting);
  EXPECT_NE(output.find("PerformEvent recursion depth failure - check for infinite loops"),
            std::string::npos);
  EXPECT_EQ(EventNestingDepth(), 0);
  EXPECT_EQ(EventType(), 0);
  EXPECT_EQ(EventObject(), -1);
}

TEST_F(DispatchTest, AScriptErrorInAHandlerPutsTheContextBack) {
  m_sites[2].event_function = [](script::VVObjectBase*, script::VVObjectBase*) {
    script::ReportRuntimeError("inside a handler");
  };
  CInstance* instance = Spawn(0);
  script::GetErrorState().game_code_loaded = true;
  bool caught = false;
  try {
    PerformEvent(instance, instance, 0, EventKind::Other, 10, false);
  } catch (const script::VVTSLException& p_exception) {
    caught = true;
    script::RValue* text = p_exception.Value().pObj->FindVariableByName("longMessage");
    ASSERT_NE(text, nullptr);
    // Other event 10 is the first user event, hence User Defined 0.
    EXPECT_NE(
        std::string(script::StringText(*text)).find("of Other Event: User Defined 0 for object o_parent:"),
        std::string::npos);
  }
  // Without this check a handler that raised nothing would skip the text test unnoticed.
  EXPECT_TRUE(caught);
  EXPECT_EQ(EventNestingDepth(), 0);
  EXPECT_EQ(EventObject(), -1);
}

TEST_F(DispatchTest, AnErrorInAStepEventNamesTheStepInItsHeader) {
  m_sites[1].event_function = [](script::VVObjectBase*, script::VVObjectBase*) {
    script::ReportRuntimeError("inside a step");
  };
  CInstance* child = Spawn(1);
  script::GetErrorState().game_code_loaded = true;
  // Stays empty when nothing is thrown, which makes the search below fail, so no caught flag is
  // needed.
  std::string message;
  try {
    PerformEvent(child, child, 1, EventKind::Step, 0, false);
  } catch (const script::VVTSLException& p_exception) {
    script::RValue* text = p_exception.Value().pObj->FindVariableByName("longMessage");
    ASSERT_NE(text, nullptr);
    message = script::StringText(*text);
  }
  EXPECT_NE(message.find("ERROR in action number 1\nof  Step Event0 for object o_child:\ninside a step"),
            std::string::npos)
      << message;
}

}  // namespace
}  // namespace world
