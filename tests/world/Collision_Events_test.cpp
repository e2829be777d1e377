#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Step_Phases.h"
#include "tests/support/Link_Record.h"
#include "tests/world/Collision_Fixture.h"

namespace world {
namespace {

// Collision events seen: (self id, other id) per call.
std::vector<std::pair<int32_t, int32_t>> g_collisions;
// When set, the events bring the queued boxes up to date, as a collision query in them does.
bool g_events_refresh_boxes = false;

void RecordCollision(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  g_collisions.emplace_back(static_cast<CInstance*>(p_self)->id, static_cast<CInstance*>(p_other)->id);
  if (g_events_refresh_boxes) FlushBBoxRefreshList();
}

// Objects: 0 o_a and 1 o_b have collision events with each other; 2 o_c has one with o_a only;
// 3 o_wall is solid and has one with o_a.
class CollisionEventTest : public testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    g_collisions.clear();
    g_events_refresh_boxes = false;
    m_sites[0] = script::CallSite{"tsl_Object_o_any_Collision", nullptr, RecordCollision, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc a = Named("o_a");
    a.events = {{EventKind::Collision, 1, 0}, {EventKind::Collision, 3, 0}};
    wad::ObjectDesc b = Named("o_b");
    b.events = {{EventKind::Collision, 0, 0}};
    wad::ObjectDesc c = Named("o_c");
    c.events = {{EventKind::Collision, 0, 0}};
    wad::ObjectDesc wall = Named("o_wall");
    wall.solid = true;
    ASSERT_TRUE(LoadObjects({a, b, c, wall, Named("o_bystander")}));
    CreateColPairs();
    m_sprite = AddSprite({});
  }
  void TearDown() override { CollisionTest::TearDown(); }

  CInstance* Place(int32_t p_object, float p_x, float p_y) {
    CInstance* instance = Spawn(p_object, p_x, p_y);
    instance->SetSpriteIndex(m_sprite);
    return instance;
  }
  // The pairs of the last pass as (first id, second id).
  static std::vector<std::pair<int32_t, int32_t>> Pairs() {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const CollisionPair& pair : LastCollisionPairs()) pairs.emplace_back(pair.first_id, pair.second_id);
    return pairs;
  }

  script::CallSite m_sites[1];
  ::testing_support::TestLinkRecord m_link;
  int32_t m_sprite = -1;
};

TEST_F(CollisionEventTest, ARestingPairRunsOncePerStepAlternatingWhichComesFirst) {
  CInstance* a = Place(0, 10, 10);
  CInstance* b = Place(1, 20, 20);
  using Pairs_ = std::vector<std::pair<int32_t, int32_t>>;
  HandleCollisionEvents();
  EXPECT_EQ(Pairs(), (Pairs_{{b->id, a->id}})) << "the newest queued instance is examined first";
  EXPECT_EQ(g_collisions, (Pairs_{{b->id, a->id}, {a->id, b->id}}));
  for (int step = 0; step < 4; ++step) {
    g_collisions.clear();
    HandleCollisionEvents();
    const CInstance* first = step % 2 == 0 ? a : b;
    const CInstance* second = step % 2 == 0 ? b : a;
    EXPECT_EQ(Pairs(), (Pairs_{{first->id, second->id}})) << "step " << step;
    EXPECT_EQ(g_collisions.size(), 2u);
  }
  b->SetPosition(100, 100);
  HandleCollisionEvents();
  EXPECT_TRUE(Pairs().empty()) << "apart: no pair";
  HandleCollisionEvents();
  EXPECT_EQ(CollisionListCount(), 0) << "nothing moved: nothing is examined";
}

TEST_F(CollisionEventTest, AOneSidedEventStillFormsThePair) {
  CInstance* a = Place(0, 10, 10);
  CInstance* c = Place(2, 20, 20);  // o_a has no event for o_c; o_c has one for o_a
  HandleCollisionEvents();
  using Pairs_ = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(Pairs(), (Pairs_{{c->id, a->id}}));
  EXPECT_EQ(g_collisions, (Pairs_{{c->id, a->id}})) << "o_a's missing event does nothing";
  Place(4, 15, 15);  // a bystander with no collision events is never paired
  HandleCollisionEvents();
  EXPECT_EQ(Pairs().size(), 1u);
}

TEST_F(CollisionEventTest, EveryOverlappingPairIsFormedOncePerStep) {
  std::vector<CInstance*> crowd;
  for (int i = 0; i < 12; ++i) crowd.push_back(Place(i % 2, 10 + float(i), 10 + float(i % 3)));
  for (int step = 0; step < 3; ++step) {
    HandleCollisionEvents();
    std::set<std::pair<int32_t, int32_t>> unordered;
    for (auto [first, second] : Pairs()) {
      EXPECT_NE(first, second);
      EXPECT_TRUE(unordered.insert({std::min(first, second), std::max(first, second)}).second)
          << first << " and " << second << " paired twice";
    }
    // o_a with o_b only (no event between two o_a or two o_b): 6 x 6 pairs on the first step; later
    // steps see the queued seconds.
    if (step == 0) {
      EXPECT_EQ(unordered.size(), 36u);
    }
  }
}

TEST_F(CollisionEventTest, ASolidPairGoesBackToItsPreviousPlaces) {
  CInstance* a = Place(0, 10, 10);
  CInstance* wall = Place(3, 20, 10);
  a->xprevious = 0;
  a->yprevious = 10;
  wall->xprevious = 30;
  HandleCollisionEvents();
  EXPECT_EQ(g_collisions.size(), 1u) << "o_a's event with the wall";
  EXPECT_EQ(a->x, 0.0f);
  EXPECT_EQ(wall->x, 30.0f);
  g_collisions.clear();
  HandleCollisionEvents();
  EXPECT_TRUE(g_collisions.empty()) << "back apart, they stay there";
  EXPECT_EQ(a->x, 0.0f);
}

// With whole-pixel boxes a solid pair, once put back, takes its step again along its path and
// by its speed, and is put back a second time only when that step still meets the other (by the
// boxes as they stand: here an event has brought them up to date at the places put back to).
TEST_F(CollisionEventTest, WithWholePixelBoxesASolidPairStepsAgainAlongItsPath) {
  SetInclusive(true);
  g_events_refresh_boxes = true;
  const int32_t path = PathAdd();
  PathGet(path)->SetClosed(false);
  PathGet(path)->AddPoint(0, 0, 100);
  PathGet(path)->AddPoint(0, 100, 100);  // straight down, 100 long
  CInstance* a = Place(0, 0, 10);
  a->StartPath(path, 10, 1, 0, true, 0);  // relative: the path starts at (0, 10)
  a->SetPosition(10, 10);                 // where this step's motion took it: into the wall
  a->xprevious = 0;
  a->yprevious = 10;
  CInstance* wall = Place(3, 20, 10);
  wall->xprevious = 30;
  HandleCollisionEvents();
  ASSERT_EQ(g_collisions.size(), 1u) << "o_a's event with the wall";
  EXPECT_EQ(a->x, 0.0f);
  EXPECT_EQ(a->y, 20.0f) << "back at its previous place, then one path step down, clear of the wall";
  EXPECT_NEAR(a->path_state->path_position, 0.1f, 1e-6f);
  EXPECT_EQ(wall->x, 30.0f);
}

// The pair is put back to where the step began along its path, however many steps it has taken:
// each step's first phase records the path position with the place.
TEST_F(CollisionEventTest, WithWholePixelBoxesASolidPairIsPutBackToThisStepsPathPosition) {
  SetInclusive(true);
  g_events_refresh_boxes = true;
  const int32_t path = PathAdd();
  PathGet(path)->SetClosed(false);
  PathGet(path)->AddPoint(0, 0, 100);
  PathGet(path)->AddPoint(0, 100, 100);  // straight down, 100 long
  for (const int32_t steps : {1, 2, 6}) {
    SCOPED_TRACE(steps);
    CInstance* a = Place(0, 0, 10);
    a->StartPath(path, 10, 1, 0, true, 0);  // relative: the path starts at (0, 10)
    for (int32_t i = 0; i < steps; ++i) {
      ASSERT_EQ(StepInstanceImages(), StepStatus::Continue);
      MoveInstances();
    }
    const float y = 10.0f + 10.0f * float(steps);
    ASSERT_NEAR(a->y, y, 1e-3f);
    a->SetPosition(10, a->y);  // pushed into the wall this step
    CInstance* wall = Place(3, 20, y);
    wall->xprevious = 30;
    HandleCollisionEvents();
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_NEAR(a->y, y, 1e-3f) << "back at this step's start, then the same path step again";
    EXPECT_NEAR(a->path_state->path_position, 0.1f * float(steps), 1e-5f);
    DestroyAndFree(a);
    DestroyAndFree(wall);
    g_collisions.clear();
  }
}

// In a rollback game managed instances stay out of the index; the pass then tests the object pairs
// with a collision event, at least one of them managed, instance by instance.
TEST_F(CollisionEventTest, InARollbackGameManagedInstancesCollideByTheirObjectPairs) {
  using Pairs_ = std::vector<std::pair<int32_t, int32_t>>;
  FindObjectByIndex(0)->flags |= kObjectManaged;
  GetSpatialIndexSwitches().rollback_running = true;
  CInstance* a = Place(0, 10, 10);
  a->flags |= kInstanceManaged;
  CInstance* b = Place(1, 20, 20);
  Place(1, 200, 200);  // another o_b, apart from a
  for (int step = 0; step < 2; ++step) {
    g_collisions.clear();
    HandleCollisionEvents();
    EXPECT_FALSE(a->flags & kInstanceInSpatialIndex) << "step " << step;
    EXPECT_TRUE(Pairs().empty()) << "the index pairs nothing with a managed instance";
    EXPECT_EQ(g_collisions, (Pairs_{{a->id, b->id}, {b->id, a->id}})) << "step " << step;
  }
  // A managed instance that moves is queued for the pass, but its pairs still run only once.
  a->SetPosition(11, 10);
  g_collisions.clear();
  HandleCollisionEvents();
  EXPECT_TRUE(Pairs().empty()) << "moved: the index pairs nothing with a managed instance";
  EXPECT_EQ(g_collisions, (Pairs_{{a->id, b->id}, {b->id, a->id}})) << "moved";
  b->SetPosition(100, 100);
  g_collisions.clear();
  HandleCollisionEvents();
  EXPECT_TRUE(g_collisions.empty()) << "apart";
  GetSpatialIndexSwitches().rollback_running = false;
}

TEST_F(CollisionEventTest, InstancesOfDifferentPartitionsNeverPair) {
  Place(0, 10, 10);
  CInstance* b = Place(1, 15, 15);
  b->flags |= kInstanceOnGuiLayer;  // on a kind-4 layer
  HandleCollisionEvents();
  EXPECT_TRUE(Pairs().empty());
  EXPECT_TRUE(g_collisions.empty());
}

}  // namespace
}  // namespace world
