/*
 * Tests the spatial index at two levels: the R-tree alone, and the room's instances as they enter,
 * move within and leave its trees. Most checks compare a tree search with a plain scan over the
 * same boxes, so the expected sets need no fixed coordinates. The tree tests use fake pointers and
 * call the tree directly. The instance tests go through setters that leave a box pending, then
 * flush the refresh list before they search, because the tree follows a move only once the box is
 * computed again.
 */
#include "runner/world/Spatial_Index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "runner/world/Instance_Class.h"
#include "runner/world/Spatial_Tree.h"
#include "tests/world/Collision_Fixture.h"

namespace world {
namespace {

// --- The tree on its own -------------------------------------------------------------------------

// Stand-ins for instances: the tree only stores and compares the pointers.
class TreeTest : public ::testing::Test {
 protected:
  // The address is only an identity and must not be dereferenced as an instance. Distinct indexes
  // give distinct addresses that stay put because the vector is not resized, and at() throws for
  // an index of 1000 or more.
  CInstance* Entry(size_t p_index) { return reinterpret_cast<CInstance*>(&m_slots.at(p_index)); }
  // Edges are closed, so rectangles that merely touch count as overlapping: x ranges 0 to 5 and 5
  // to 10 meet at 5. The tree must treat edges the same way for the comparisons to hold.
  static bool Overlaps(const SpatialRect& p_a, const SpatialRect& p_b) {
    return !(p_a.min_x > p_b.max_x || p_b.min_x > p_a.max_x || p_a.min_y > p_b.max_y ||
             p_b.min_y > p_a.max_y);
  }
  // Collects a search into a set, which would hide repeats, so the callback checks that each
  // insertion is new and the returned count is compared with the set's size. The callback returns
  // true to keep the search going.
  static std::set<CInstance*> Found(RTree& p_tree, const SpatialRect& p_rect) {
    std::set<CInstance*> found;
    auto collect = [&](CInstance* p_instance) {
      EXPECT_TRUE(found.insert(p_instance).second) << "an entry met twice";
      return true;
    };
    int32_t count = p_tree.ForEachOverlap(p_rect, collect);
    EXPECT_EQ(size_t(count), found.size());
    return found;
  }
  // With an extent of 1000 the corner lies between -1000 and 1000 and each side is at most 100
  // long. Draws happen in a fixed order, since a braced list is evaluated left to right, so a seed
  // repeats its run. The distributions may give other values under another standard library, so
  // tests should not rely on particular boxes.
  static SpatialRect RandomRect(std::mt19937& p_random, float p_extent) {
    std::uniform_real_distribution<float> position(-p_extent, p_extent);
    std::uniform_real_distribution<float> size(0, p_extent / 10);
    float x = position(p_random), y = position(p_random);
    return {x, y, x + size(p_random), y + size(p_random)};
  }
  std::vector<std::array<char, 8>> m_slots = std::vector<std::array<char, 8>>(1000);
};

TEST_F(TreeTest, TheTreeAnswersAsABruteForceScan) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    RTree tree;
    std::vector<SpatialRect> boxes(400);
    // Marks which entries the tree should hold now; a removed entry keeps its last box in boxes,
    // so the scan must ask here first.
    std::vector<bool> present(boxes.size(), false);
    auto check_queries = [&]() {
      // A failed ASSERT inside a lambda returns from the lambda alone, so the test body carries on
      // after it.
      ASSERT_TRUE(tree.CheckInvariants());
      for (int query = 0; query < 50; ++query) {
        SpatialRect rect = RandomRect(random, 1000);
        rect.max_x += 200;  // some queries cover many entries
        std::set<CInstance*> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
          if (present[i] && Overlaps(boxes[i], rect)) expected.insert(Entry(i));
        ASSERT_EQ(Found(tree, rect), expected);
      }
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
      boxes[i] = RandomRect(random, 1000);
      ASSERT_TRUE(tree.Insert(boxes[i], Entry(i)));
      present[i] = true;
    }
    EXPECT_EQ(tree.Count(), 400);
    check_queries();
    // Move a third, remove a third.
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (i % 3 == 0) {
        // Remove returns false when it succeeds and true when it finds no such entry. It is given
        // the box the entry was inserted with, so boxes[i] may be overwritten only after this
        // call.
        EXPECT_FALSE(tree.Remove(boxes[i], Entry(i)));
        boxes[i] = RandomRect(random, 1000);
        EXPECT_TRUE(tree.Insert(boxes[i], Entry(i)));
      } else if (i % 3 == 1) {
        EXPECT_FALSE(tree.Remove(boxes[i], Entry(i)));
        present[i] = false;
      }
    }
    // The indexes from 0 to 399 that leave remainder 1 are 1, 4, up to 397, which makes 133
    // removals, and 400 - 133 = 267. Moved entries leave the count as it was.
    EXPECT_EQ(tree.Count(), 267);
    check_queries();
    EXPECT_TRUE(tree.Remove(boxes[1], Entry(1))) << "already removed";
  }
}

// Six entries fit in the root leaf and the seventh forces a split, so this test depends on the
// node capacity. The boxes are 5 wide and start 10 apart, so none overlap.
TEST_F(TreeTest, ASeventhEntrySplitsALeafAndRemovalsReinsertAndCollapse) {
  RTree tree;
  for (size_t i = 0; i < 6; ++i) tree.Insert({float(i) * 10, 0, float(i) * 10 + 5, 5}, Entry(i));
  EXPECT_EQ(tree.RootLevel(), 0);
  tree.Insert({60, 0, 65, 5}, Entry(6));
  // These two are ASSERTs because the lines below read both branches of the root and their child
  // nodes.
  ASSERT_EQ(tree.RootLevel(), 1);
  ASSERT_EQ(tree.Root()->count, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_GE(tree.Root()->branches[i].child->count, RTree::kMinBranches);
  EXPECT_TRUE(tree.CheckInvariants());
  // Remove from the smaller leaf until it would hold one entry: that entry moves to the other
  // leaf, and the root, left with a single branch, gives way to it.
  const RTree::Node* smaller = tree.Root()->branches[0].child;
  if (tree.Root()->branches[1].child->count < smaller->count) smaller = tree.Root()->branches[1].child;
  // The pointers are copied out before anything is removed, because removal rearranges the very
  // node being read and may dissolve it.
  std::vector<CInstance*> doomed;
  for (int32_t i = 0; i < smaller->count - 1; ++i) doomed.push_back(smaller->branches[i].instance);
  // The tree's whole cover serves as the search box, so an entry is found without knowing its own
  // box. If seven split as 3 and 4, two are removed here, the last one joins the four, and the
  // five left fit in one leaf again.
  for (CInstance* entry : doomed) EXPECT_FALSE(tree.Remove(tree.Cover(), entry));
  EXPECT_EQ(tree.RootLevel(), 0);
  EXPECT_EQ(tree.Count(), 7 - int32_t(doomed.size()));
  EXPECT_TRUE(tree.CheckInvariants());
}

TEST_F(TreeTest, ASearchCanStopAndEntriesRemovedDuringItAreSkipped) {
  RTree tree;
  for (size_t i = 0; i < 20; ++i) tree.Insert({float(i), 0, float(i) + 0.5f, 1}, Entry(i));
  int seen = 0;
  auto stop_at_three = [&](CInstance*) { return ++seen < 3; };
  // The count includes the entry whose callback returned false: the third call makes seen 3,
  // returns false, and the search reports 3.
  EXPECT_EQ(tree.ForEachOverlap({0, 0, 100, 1}, stop_at_three), 3);

  // The first entry met removes every even entry but itself; none of those is met afterwards.
  std::vector<CInstance*> met;
  std::set<CInstance*> removed;
  // Every entry overlaps the search box, so without the removals all 20 would be met. If the first
  // one met is even, nine others are removed and 11 are met; if it is odd, ten are removed and 10
  // are met.
  auto remove_evens = [&](CInstance* p_instance) {
    met.push_back(p_instance);
    if (met.size() == 1) {
      for (size_t i = 0; i < 20; i += 2)
        if (Entry(i) != p_instance) {
          EXPECT_FALSE(tree.Remove({float(i), 0, float(i) + 0.5f, 1}, Entry(i)));
          removed.insert(Entry(i));
        }
    }
    return true;
  };
  int32_t found = tree.ForEachOverlap({0, 0, 100, 1}, remove_evens);
  EXPECT_EQ(found, int32_t(met.size()));
  EXPECT_EQ(met.size(), 20 - removed.size());
  for (size_t i = 1; i < met.size(); ++i) EXPECT_EQ(removed.count(met[i]), 0u);
  EXPECT_FALSE(tree.IsSearching());
  EXPECT_EQ(tree.Count(), 20 - int32_t(removed.size()))
      << "detached entries are removed once the search ends";
  EXPECT_TRUE(tree.CheckInvariants());
}

// --- Instances in the index ------------------------------------------------------------------------

class IndexTest : public testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    // The tests rely on the load order: object 0 is solid and indexed from the start, object 1 is
    // not.
    wad::ObjectDesc solid = Named("o_solid");
    solid.solid = true;
    ASSERT_TRUE(LoadObjects({solid, Named("o_loose")}));
    m_sprite = AddSprite({});
  }

  // The instances whose entries meet p_rect, from the tree.
  static std::set<CInstance*> Search(int32_t p_tree, const SpatialRect& p_rect) {
    std::set<CInstance*> found;
    auto collect = [&](CInstance* p_instance) {
      found.insert(p_instance);
      return true;
    };
    SpatialTreeGet(p_tree)->ForEachOverlap(p_rect, collect);
    return found;
  }
  // The same answer from every instance's own box.
  std::set<CInstance*> Scan(const SpatialRect& p_rect, bool p_include_deactivated = true) const {
    std::set<CInstance*> found;
    auto add_from = [&](CInstance* p_first) {
      for (CInstance* instance = p_first; instance; instance = instance->room_list_next) {
        const BBox box = instance->Box();
        if (!(instance->flags & kInstanceInSpatialIndex) || (instance->flags & kInstanceBBoxDirty)) continue;
        if (!(box.left > p_rect.max_x || p_rect.min_x > box.right || box.top > p_rect.max_y ||
              p_rect.min_y > box.bottom))
          found.insert(instance);
      }
    };
    add_from(m_room.active.first);
    if (p_include_deactivated) add_from(m_room.deactivated.first);
    return found;
  }
  // Flush the refresh list before calling this: the scan leaves out instances with a pending box,
  // while the tree may still hold their old entries. Query corners run from -50 to 550, past the 0
  // to 500 where instances are placed, so the borders are covered too.
  void ExpectIndexMatchesScan(std::mt19937& p_random) {
    ASSERT_TRUE(SpatialTreeGet(0)->CheckInvariants());
    std::uniform_real_distribution<float> position(-50, 550);
    for (int query = 0; query < 40; ++query) {
      float x = position(p_random), y = position(p_random);
      SpatialRect rect{x, y, x + 60, y + 40};
      ASSERT_EQ(Search(0, rect), Scan(rect));
    }
  }

  int32_t m_sprite = -1;
};

TEST_F(IndexTest, TheIndexFollowsInstancesThatMoveDieAndSleep) {
  for (uint32_t seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(0, 500);
    std::uniform_real_distribution<float> scale(0.25f, 3);
    std::vector<CInstance*> instances;
    for (int i = 0; i < 150; ++i) {
      CInstance* instance = Spawn(i % 4 == 3 ? 1 : 0, position(random), position(random));
      instance->SetSpriteIndex(m_sprite);
      instance->SetImageXScale(scale(random));
      instances.push_back(instance);
    }
    FlushBBoxRefreshList();
    EXPECT_EQ(BBoxRefreshCount(), 0);
    for (CInstance* instance : instances)
      EXPECT_EQ(bool(instance->flags & kInstanceInSpatialIndex), instance->object_index == 0)
          << "only solid instances, of an object no query asked for, are indexed";
    ExpectIndexMatchesScan(random);

    // The remainder by 5 decides what happens to an instance: moved, turned, deleted, deactivated
    // or, for remainder 4, left alone. Instances of both objects fall into each group.
    for (size_t i = 0; i < instances.size(); ++i) {
      CInstance* instance = instances[i];
      if (i % 5 == 0) {
        instance->SetPosition(position(random), position(random));
      } else if (i % 5 == 1) {
        instance->SetImageAngle(float(i * 7 % 360));
      } else if (i % 5 == 2) {
        instance->flags |= kInstanceDeleted;
        m_room.active.Remove(instance);
        instance->Unlink();  // what the room does as it drops the instance
      } else if (i % 5 == 3) {
        instance->Deactivate();
      }
    }
    // The lists are synced before they are walked, so that an instance deactivated above is looked
    // for in the right one.
    m_room.SyncActiveLists();
    FlushBBoxRefreshList();
    ExpectIndexMatchesScan(random);
    for (CInstance* instance = m_room.active.first; instance; instance = instance->room_list_next)
      EXPECT_TRUE(instance->object_index != 0 || (instance->flags & kInstanceInSpatialIndex));

    // Deactivated instances keep their entries until a rebuild; then only active ones are in.
    RebuildSpatialIndex(true);
    for (CInstance* instance = m_room.deactivated.first; instance; instance = instance->room_list_next)
      EXPECT_FALSE(instance->flags & kInstanceInSpatialIndex);
    ExpectIndexMatchesScan(random);
    int32_t indexed = 0;
    for (CInstance* instance = m_room.active.first; instance; instance = instance->room_list_next)
      indexed += instance->object_index == 0;
    // The searches return sets, which would hide an entry stored twice; the exact count shows it.
    EXPECT_EQ(SpatialTreeGet(0)->Count(), indexed);

    // The loop reads room_list_next after Activate(), so it relies on the instance staying in its
    // list until SyncActiveLists() runs.
    for (CInstance* instance = m_room.deactivated.first; instance; instance = instance->room_list_next)
      instance->Activate();
    m_room.SyncActiveLists();
    FlushBBoxRefreshList();
    ExpectIndexMatchesScan(random);
    for (CInstance* instance = m_room.active.first; instance;) {
      // The next pointer is read first because Remove() takes the instance out of the list being
      // walked.
      CInstance* next = instance->room_list_next;
      instance->flags |= kInstanceDeleted;
      m_room.active.Remove(instance);
      instance->Unlink();
      instance = next;
    }
    // All deactivated instances were woken above, so the loop has dropped every one, and the next
    // seed starts with an empty room and tree.
    EXPECT_EQ(SpatialTreeGet(0)->Count(), 0);
  }
}

TEST_F(IndexTest, QueriesAndTheSwitchBringInObjectsThatWereLeftOut) {
  CInstance* loose = Spawn(1, 10, 10);
  loose->SetSpriteIndex(m_sprite);
  FlushBBoxRefreshList();
  EXPECT_FALSE(loose->flags & kInstanceInSpatialIndex);
  MarkObjectIndexed(FindObjectByIndex(1));
  EXPECT_TRUE(FindObjectByIndex(1)->flags & kObjectKeptInSpatialIndex);
  // The move makes the box pending, so the flush computes it again with the object now marked, and
  // the instance is entered.
  loose->SetPosition(20, 20);
  FlushBBoxRefreshList();
  EXPECT_TRUE(loose->flags & kInstanceInSpatialIndex);
  EXPECT_EQ(Search(0, {25, 25, 26, 26}), std::set<CInstance*>{loose});

  RebuildSpatialIndex(true);  // clears the query marks
  EXPECT_FALSE(FindObjectByIndex(1)->flags & kObjectKeptInSpatialIndex);
  EXPECT_FALSE(loose->flags & kInstanceInSpatialIndex);
  GetSpatialIndexSwitches().index_everything = true;
  // The box is made pending and computed directly here, so the instance enters the index without a
  // flush of the refresh list.
  loose->InvalidateBBox();
  loose->ComputeBoundingBox(true);
  EXPECT_TRUE(loose->flags & kInstanceInSpatialIndex);
}

// An instance built elsewhere and added to the room is kept alive by the object container, found
// by id, entered in the spatial index, and its object inherits the collisions of an ancestor.
TEST_F(IndexTest, AnAddedInstanceJoinsTheContainerTheIndexAndItsAncestorsCollisions) {
  wad::ObjectDesc solid = Named("o_solid");
  solid.solid = true;
  solid.sprite = m_sprite;
  wad::ObjectDesc child = Named("o_child", 1);
  child.sprite = m_sprite;
  // The table is made anew so that indexes start at 0 again: o_solid 0, o_parent 1, o_child 2 and
  // o_plain 3. The cases below name objects by these numbers.
  ObjectTableFree();
  ObjectTableCreate();
  ASSERT_TRUE(LoadObjects({solid, Named("o_parent"), child, Named("o_plain")}));
  FindObjectByIndex(1)->flags |= kObjectCollides;
  struct Case {
    int32_t object;
    float x;
    bool indexed;
    bool object_marked;
  };
  int32_t id = 100001;
  // Object 0 is indexed for being solid and its object stays unmarked; object 2 is indexed through
  // the flag set on object 1 and gets marked itself; object 3 has neither reason. The x positions
  // are 30 apart so that each small search meets its own instance only.
  for (const Case& c : {Case{0, 10, true, false}, Case{2, 40, true, true}, Case{3, 70, false, false}}) {
    SCOPED_TRACE(c.object);
    auto* instance = new CInstance(c.x, 10, id, c.object, true);
    m_room.AddInstance(instance);
    EXPECT_TRUE(script::GlobalObjectContainer()->m_set->Contains(instance));
    EXPECT_EQ(FindInstanceById(id++), instance);
    EXPECT_EQ(m_room.active.last, instance);
    EXPECT_EQ(bool(instance->flags & kInstanceInSpatialIndex), c.indexed);
    EXPECT_EQ(Search(0, {c.x + 1, 11, c.x + 2, 12}),
              c.indexed ? std::set<CInstance*>{instance} : std::set<CInstance*>{});
    EXPECT_EQ(bool(FindObjectByIndex(c.object)->flags & kObjectKeptInSpatialIndex), c.object_marked);
  }
}

TEST_F(IndexTest, PartitionsKeepTheirInstancesApart) {
  CInstance* room_layer = Spawn(0, 10, 10);
  CInstance* kind_four = Spawn(0, 10, 10);
  kind_four->flags |= kInstanceOnGuiLayer;
  for (CInstance* instance : {room_layer, kind_four}) instance->SetSpriteIndex(m_sprite);
  FlushBBoxRefreshList();
  EXPECT_EQ(Search(0, {0, 0, 30, 30}), std::set<CInstance*>{room_layer});
  EXPECT_EQ(Search(2, {0, 0, 30, 30}), std::set<CInstance*>{kind_four});
  EXPECT_EQ(SpatialTreeForInstance(kind_four), 2);
  EXPECT_EQ(SpatialTreeForInstance(m_global), 0);
  // Moving to another partition: the old tree's entry goes, found by the whole-index retry.
  room_layer->flags |= kInstanceOnNonRoomLayer;
  // Setting the layer flag is a plain write that asks for no refresh; the move does, and the flush
  // then files the instance under tree 1.
  room_layer->SetPosition(40, 40);
  FlushBBoxRefreshList();
  EXPECT_TRUE(Search(0, {0, 0, 100, 100}).empty());
  EXPECT_EQ(Search(1, {0, 0, 100, 100}), std::set<CInstance*>{room_layer});
}

TEST_F(IndexTest, AnEntryLeftAtAStaleBoxIsRemovedByTheWholeTreeRetry) {
  CInstance* instance = Spawn(0, 10, 10);
  instance->SetSpriteIndex(m_sprite);
  FlushBBoxRefreshList();
  // A move requested during a search is dropped: the entry stays at the old box.
  instance->SetPosition(200, 200);
  // Computing the box inside the callback updates the instance's own fields to 200, but the tree
  // is being searched and keeps the entry at 10. Box and entry now disagree, which is the state
  // this test needs.
  auto move_during_search = [&](CInstance* p_found) {
    p_found->ComputeBoundingBox(true);
    return true;
  };
  SpatialTreeGet(0)->ForEachOverlap({0, 0, 30, 30}, move_during_search);
  EXPECT_EQ(instance->bbox_left, 200.0f);
  EXPECT_EQ(Search(0, {0, 0, 30, 30}), std::set<CInstance*>{instance}) << "still at the old box";
  instance->SetPosition(300, 300);
  FlushBBoxRefreshList();  // removal under the box at 200 finds nothing, the retry does
  // A count of 1 shows that the stale entry at 10 was replaced; had it stayed beside the new one
  // at 300, the count would be 2.
  EXPECT_EQ(SpatialTreeGet(0)->Count(), 1);
  EXPECT_EQ(Search(0, {300, 300, 301, 301}), std::set<CInstance*>{instance});
}

}  // namespace
}  // namespace world
