/*
 * Checks the collision queries through both their C++ functions and the script builtins, against
 * instances placed in a room. The fixture spawns a box, a masked and a rotated instance before
 * each test, and the tests build on their positions, so moving one changes the expected hits in
 * many places. Some tests compare the returned instance, others the id in a script reference, the
 * contents of a ds_list or the reported error text. One test compares the spatial index, which is
 * filled lazily by queries, with a plain scan over the movers as they move and get deactivated.
 */
#include "runner/world/Collision_Query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"
#include "tests/world/Shape_Query.h"

namespace world {
namespace {

using script::RValue;
using testing_support::kChild;
using testing_support::kMover;
using testing_support::kPlain;
using testing_support::kWall;

// Three instances of o_mover, each with a different collision shape:
//   box      16x16 box sprite at (0, 0);
//   masked   16x16 precise sprite at (100, 0) whose mask is only the pixels (0, 0)-(3, 3);
//   rotated  16x16 rotated-rectangle sprite, origin at its centre, at (200, 100), turned 45 degrees.
class CollisionQueryTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
    box = Spawn(kMover, 0, 0);
    const int32_t precise = AddSprite({.kind = sprite::CollisionKind::Precise});
    FillMask(precise, 0, 0, 3, 3);
    masked = Spawn(kMover, 100, 0);
    masked->SetSpriteIndex(precise);
    rotated = Spawn(kMover, 200, 100);
    rotated->SetSpriteIndex(
        AddSprite({.x_origin = 8, .y_origin = 8, .kind = sprite::CollisionKind::RotatedRectangle}));
    // Turned by 45 degrees, the square becomes a diamond reaching about 8 * 1.414 = 11.3 from
    // (200, 100) along each axis. A point is inside when its x and y offsets, added as absolute
    // values, stay within 11.3: (203, 97) gives 6 and is in, (208, 92) gives 16 and is out, though
    // it is inside the bounding box.
    rotated->SetImageAngle(45);
  }
  void TearDown() override {
    data::DestroyAllDataStructures();
    BuiltinCallTestOn::TearDown();
  }

  // The tag check is an EXPECT, so the index is still returned after a mismatch. A builtin that
  // hits nothing also returns an instance reference, with index -4, which is why the tests compare
  // with -4.
  static int32_t IdOf(const RValue& p_value) {
    EXPECT_EQ(script::RefTag(p_value), script::kRefTagInstance);
    return script::RefIndex(p_value);
  }
  static RValue InstanceRef(const CInstance* p_instance) {
    return script::testing_support::Ref(script::kRefTagInstance, p_instance->id);
  }
  // The ids a ds_list holds, in order.
  static std::vector<int32_t> ListIds(int32_t p_list) {
    std::vector<int32_t> ids;
    data::CDS_List* list = data::FindDsListByIndex(p_list);
    for (int32_t i = 0; list && i < list->GetSize(); ++i) ids.push_back(script::RefIndex(*list->GetItem(i)));
    return ids;
  }

  CInstance* box = nullptr;
  CInstance* masked = nullptr;
  CInstance* rotated = nullptr;
};

using testing_support::Shape;
using testing_support::ShapeCase;

// Expected: 0 none, 1 box, 2 masked, 3 rotated.

TEST_F(CollisionQueryTest, EachShapeMeetsBoxesMasksAndRotatedSprites) {
  // The last two columns are the precise switch and the expected instance. (110, 10) is 10 pixels
  // into the masked instance's box but past its mask's last pixel 3, so it hits only when
  // imprecise. The grazing ellipse has centre (29, 29) and radius 15, while the box's corner (16,
  // 16) is 13 * 1.414 = 18.4 away.
  const ShapeCase cases[] = {
      {"point in the box", Shape::Point, 8, 8, 0, 0, false, 1},
      {"point beyond the box", Shape::Point, 20, 8, 0, 0, false, 0},
      {"point in the masked box, off the mask, imprecise", Shape::Point, 110, 10, 0, 0, false, 2},
      {"point in the masked box, off the mask, precise", Shape::Point, 110, 10, 0, 0, true, 0},
      {"point on the mask, precise", Shape::Point, 101, 1, 0, 0, true, 2},
      {"point in the rotated box's corner", Shape::Point, 208, 92, 0, 0, false, 0},
      {"point in the rotated rectangle", Shape::Point, 203, 97, 0, 0, false, 3},
      {"rectangle over the box's corner", Shape::Rectangle, 12, 12, 40, 40, false, 1},
      {"rectangle between the shapes", Shape::Rectangle, 30, 30, 80, 80, false, 0},
      {"rectangle off the mask, precise", Shape::Rectangle, 108, 8, 114, 14, true, 0},
      {"rectangle off the mask, imprecise", Shape::Rectangle, 108, 8, 114, 14, false, 2},
      {"rectangle over the mask, reversed corners", Shape::Rectangle, 103, 3, 90, -5, true, 2},
      {"rectangle in the rotated box's corner", Shape::Rectangle, 207, 88, 212, 93, false, 0},
      {"ellipse round the box", Shape::Ellipse, -10, -10, 26, 26, false, 1},
      {"ellipse whose box only grazes the box's corner", Shape::Ellipse, 14, 14, 44, 44, false, 0},
      {"ellipse over the mask, precise", Shape::Ellipse, 96, -4, 104, 4, true, 2},
      {"ellipse off the mask, precise", Shape::Ellipse, 108, 8, 116, 16, true, 0},
      {"line across the box", Shape::Line, -10, 8, 30, 8, false, 1},
      {"vertical line through the box", Shape::Line, 5, -20, 5, 40, false, 1},
      {"line passing the box", Shape::Line, -10, 30, 30, 20, false, 0},
      {"line across the masked box below the mask, precise", Shape::Line, 90, 12, 120, 12, true, 0},
      {"line across the mask, precise", Shape::Line, 120, 2, 90, 2, true, 2},
      {"line through the rotated rectangle's centre", Shape::Line, 180, 100, 220, 100, false, 3},
      {"line cutting only the rotated box's corner", Shape::Line, 205, 88, 212, 95, false, 0},
  };
  const CInstance* instances[] = {nullptr, box, masked, rotated};
  for (int32_t target : {int32_t(kTargetAllInstances), int32_t(kMover)}) {
    for (const ShapeCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", target " + std::to_string(target));
      EXPECT_EQ(testing_support::QueryShape(c, target), instances[c.expected]);
    }
  }
}

// A precise instance whose box reaches past 2^24, where adding 1 to a float no longer moves it:
// a line over its clear pixels still ends, in either walk.
TEST_F(CollisionQueryTest, ALineOverAPreciseInstanceAtTheEdgeOfTheSampleRangeEnds) {
  // 16777208 is 2^24 - 8; the mask is the box's top-left 4 x 4 pixels.
  const int32_t precise = AddSprite({.kind = sprite::CollisionKind::Precise});
  FillMask(precise, 0, 0, 3, 3);
  CInstance* far = Spawn(kMover, 16777208, 16777208);
  far->SetSpriteIndex(precise);
  // The box runs from 16777208 to 16777224 and the mask covers 16777208 to 16777211. A line from
  // 16777212 starts one pixel past the mask, so it finds no set pixel before 2^24 = 16777216,
  // where 16777216 + 1 rounds back to 16777216.
  const ShapeCase cases[] = {
      {"line along a masked row", Shape::Line, 16777200, 16777210, 16777256, 16777210, true, 1},
      {"line along a masked row, from past the mask", Shape::Line, 16777212, 16777210, 16777256, 16777210,
       true, 0},
      {"vertical line down a masked column", Shape::Line, 16777210, 16777200, 16777210, 16777256, true, 1},
      {"vertical line from past the mask", Shape::Line, 16777210, 16777212, 16777210, 16777256, true, 0},
  };
  const CInstance* instances[] = {nullptr, far};
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing_support::QueryShape(c, kTargetAllInstances), instances[c.expected]);
  }
}

// The walk down a line takes the samples that adding 1 to a float gives: from 358.1 that reaches
// 858.099976 (its 501st sample), the bottom row of a mask whose only set pixels lie there.
TEST_F(CollisionQueryTest, ALineWalkTakesTheSamplesTheFloatAddsGive) {
  const int32_t tall = AddSprite({.width = 16, .height = 512, .kind = sprite::CollisionKind::Precise});
  FillMask(tall, 0, 511, 15, 511);
  CInstance* post = Spawn(kMover, 0, 347);  // its bottom row is y 858 to 859
  post->SetSpriteIndex(tall);
  // Samples start at 358.1, inside the box. The second line's last sample is 358.1 + 499 = 857.1,
  // since 858.1 lies past its end at 857.9, so it never reads row 858. Both lines meet the
  // instance's bounding box, so the samples alone decide.
  const ShapeCase cases[] = {
      {"down to its bottom row", Shape::Line, 5, 358.1f, 5, 858.1f, true, 1},
      {"short of its bottom row", Shape::Line, 5, 358.1f, 5, 857.9f, true, 0},
  };
  const CInstance* instances[] = {nullptr, post};
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing_support::QueryShape(c, kTargetAllInstances), instances[c.expected]);
  }
}

TEST_F(CollisionQueryTest, TheLazyIndexAnswersAsABruteForceScanWhileInstancesMove) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(0, 600);
  std::vector<CInstance*> movers = {box, masked, rotated};
  for (int i = 0; i < 60; ++i) movers.push_back(Spawn(kMover, place(random), place(random)));
  EXPECT_FALSE(SpatialTreeGet(0)->Count()) << "nothing is indexed before a query asks";
  for (int round = 0; round < 4; ++round) {
    for (int query = 0; query < 30; ++query) {
      const float x = place(random), y = place(random), w = place(random) / 4;
      std::set<CInstance*> expected;
      // The scan asks each live mover directly, without the index, and gives the reference answer.
      // It uses the same imprecise test as the query.
      for (CInstance* mover : movers)
        if (mover->IsLive() && mover->CollisionRectangle(x, y, x + w, y + w, false)) expected.insert(mover);
      QueryHits hits;
      CollisionRectangleQuery(nullptr, x, y, x + w, y + w, 0, kMover, false, false, &hits);
      ASSERT_EQ(std::set<CInstance*>(hits.begin(), hits.end()), expected) << "round " << round;
      // The set above hides duplicates, so the raw count is what shows an instance reported twice.
      ASSERT_EQ(hits.size(), expected.size()) << "no instance met twice";
    }
    EXPECT_TRUE(FindObjectByIndex(kMover)->flags & kObjectKeptInSpatialIndex);
    // This covers the movers deactivated in earlier rounds too: they keep their index flag, and
    // the reference scan leaves them out by IsLive. Moving everything here makes the next round's
    // queries work from positions the index has not seen.
    for (CInstance* mover : movers) {
      EXPECT_TRUE(mover->flags & kInstanceInSpatialIndex);
      mover->SetPosition(place(random), place(random));
    }
    // Takes out masked after round 0, rotated after round 1, then the first two random movers, so
    // later rounds query an index holding instances that must no longer be returned.
    movers[size_t(round) + 1]->flags |= kInstanceDeactivated;  // never matches again
  }
  EXPECT_TRUE(SpatialTreeGet(0)->CheckInvariants());
}

TEST_F(CollisionQueryTest, TargetsThatNameNothingMatchNothingAndLeaveTheTreesAlone) {
  Spawn(kPlain, 5, 5);
  // The box at (0, 0) lies inside the rectangle and across the line, so a target wrongly taken for
  // every instance would show up as a hit. The queries take -1 and -2 as they are; the builtins
  // turn them into self and other.
  for (int32_t target : {int32_t(kChild), int32_t(kWall), -1, -2, 99, 100999}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(CollisionRectangleQuery(nullptr, -50, -50, 50, 50, 0, target, false, false, nullptr), nullptr);
    EXPECT_EQ(CollisionLineQuery(nullptr, -50, 8, 50, 8, 0, target, false, false, nullptr), nullptr);
  }
  EXPECT_EQ(SpatialTreeGet(0)->Count(), 0);
  EXPECT_EQ(EnsureObjectInSpatialIndex(kWall, nullptr), IndexPlan::Nothing);
  EXPECT_EQ(EnsureObjectInSpatialIndex(box->id, nullptr), IndexPlan::ScanLinearly);
  // A child's instance is found through its parent's object index.
  CInstance* child = Spawn(kChild, 300, 300);
  EXPECT_EQ(CollisionPointQuery(nullptr, 300, 300, kPlain, false, false, nullptr), nullptr)
      << "no sprite, no shape";
  child->SetSpriteIndex(m_box_sprite);
  EXPECT_EQ(CollisionRectangleQuery(nullptr, 290, 290, 310, 310, 0, kPlain, false, false, nullptr), child);
  // Other collision spaces are not searched.
  child->flags |= kInstanceOnNonRoomLayer;
  // The flag is set directly, so the box is marked stale by hand as well. The two queries then
  // differ only in the space searched, 0 or 1, and the child is found in space 1.
  child->InvalidateBBox();
  EXPECT_EQ(CollisionRectangleQuery(nullptr, 290, 290, 310, 310, 0, kPlain, false, false, nullptr), nullptr);
  EXPECT_EQ(CollisionRectangleQuery(nullptr, 290, 290, 310, 310, 1, kPlain, false, false, nullptr), child);
}

TEST_F(CollisionQueryTest, NotMeExcludesAnInstanceCallerOnly) {
  // The last two arguments of these calls are the precise switch and then not-me.
  const RValue yes = script::testing_support::Bool(true);
  const RValue no = script::testing_support::Bool(false);
  const RValue all = Num(kTargetAllInstances);
  EXPECT_EQ(IdOf(CallAs(box, nullptr, "collision_rectangle", {Num(0), Num(0), Num(8), Num(8), all, no, no})),
            box->id);
  EXPECT_EQ(IdOf(CallAs(box, nullptr, "collision_rectangle", {Num(0), Num(0), Num(8), Num(8), all, no, yes})),
            -4);
  // The rectangle covers all three instances, but the target is the caller's id alone; with not-me
  // that leaves no candidate, and the others are not returned in its place.
  EXPECT_EQ(IdOf(CallAs(box, nullptr, "collision_rectangle",
                        {Num(-500), Num(-500), Num(500), Num(500), InstanceRef(box), no, yes})),
            -4)
      << "the caller's own id with not-me";
  // A struct as self: not-me excludes nothing.
  EXPECT_EQ(IdOf(CallAs(m_global, nullptr, "collision_point", {Num(8), Num(8), all, no, yes})), box->id);
  EXPECT_EQ(IdOf(CallAs(box, nullptr, "collision_circle", {Num(8), Num(8), Num(4), all, no, yes})), -4);
  EXPECT_EQ(IdOf(CallAs(box, nullptr, "collision_line", {Num(-10), Num(8), Num(30), Num(8), all, no, no})),
            box->id);
}

TEST_F(CollisionQueryTest, TargetArraysAreTriedInOrderAndOddHandlesReported) {
  const RValue no = script::testing_support::Bool(false);
  const RValue targets = Array({InstanceRef(masked), InstanceRef(box)});
  EXPECT_EQ(IdOf(Call("collision_rectangle", {Num(-10), Num(-10), Num(500), Num(500), targets, no, no})),
            masked->id);
  const RValue tilemap = script::testing_support::Ref(script::AssetTag(script::AssetKind::Tilemap), 3);
  EXPECT_EQ(IdOf(Call("collision_point", {Num(8), Num(8), tilemap, no, no})), -4) << "no tilemap to hit";
  // The reference carries o_mover's object index under a sprite tag, so the builtin must go by the
  // tag and not take it for the object, which would hit the box at (8, 8).
  const RValue sprite_ref = script::testing_support::Ref(script::AssetTag(script::AssetKind::Sprite), kMover);
  std::string error = LastError([&] { Call("collision_point", {Num(8), Num(8), sprite_ref, no, no}); });
  EXPECT_NE(error.find(
                "collision_point being called with handle that isn't a tilemap, instance or object 16777217"),
            std::string::npos)
      << error;
  error = LastError([&] { Call("collision_circle", {Num(8), Num(8), Num(2), sprite_ref, no, no}); });
  EXPECT_NE(error.find("Collision test being called with handle"), std::string::npos) << error;
}

TEST_F(CollisionQueryTest, ListFormsCountAppendAndOrderByDistanceFromTheirReferencePoint) {
  CInstance* far = Spawn(kMover, 60, 0);
  const RValue no = script::testing_support::Bool(false);
  const RValue yes = script::testing_support::Bool(true);
  const int32_t list = data::DsListCreate();
  const RValue all = Num(kTargetAllInstances);
  // A line from the right: ordered by distance from its first point.
  EXPECT_EQ(
      Real(Call("collision_line_list", {Num(120), Num(2), Num(-5), Num(2), all, no, no, Num(list), yes})), 3);
  // Distances from x 120 to the instances' x: masked 20, far 60, box 120.
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{masked->id, far->id, box->id}));
  data::DsListClear(list);
  // A rectangle, unordered: the room's list order.
  EXPECT_EQ(
      Real(Call("collision_rectangle_list", {Num(0), Num(0), Num(70), Num(10), all, no, no, Num(list), no})),
      2);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{box->id, far->id}));
  data::DsListClear(list);
  // Moved to x 50, the box covers 50 to 66 and meets far at 60 but not masked at 100. The caller
  // itself is not counted.
  EXPECT_EQ(Real(CallAs(box, nullptr, "instance_place_list", {Num(50), Num(0), all, Num(list), yes})), 1);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{far->id}));
  // A missing list: the error, and no result.
  RValue result;
  // No list has this index. The builtin must leave the result undefined rather than give a count
  // of 0.
  const std::string error = LastError([&] {
    result = Call("collision_point_list", {Num(8), Num(8), all, no, no, Num(list + 5), no});
  });
  EXPECT_NE(error.find("Data structure with index does not exist."), std::string::npos) << error;
  EXPECT_TRUE(script::IsUndefined(result));
}

// instance_position_list is registered with four arguments: the ordering switch is a fifth,
// optional one, read only when it is given.
TEST_F(CollisionQueryTest, InstancePositionListOrdersOnlyWhenAskedByAFifthArgument) {
  // The ordering goes by the instances' positions, not their centres: from (8, 8) near's (4, 4) is
  // 5.7 away and the box's (0, 0) is 11.3, so near comes first. By centres the box, centred on (8,
  // 8), would.
  CInstance* near = Spawn(kMover, 4, 4);  // after the box in the room's list, nearer to (8, 8)
  const int32_t list = data::DsListCreate();
  const RValue all = Num(kTargetAllInstances);
  // Four arguments given, from storage whose next value would ask for order: it is not read.
  int32_t index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("instance_position_list", &index));
  RValue args[5] = {Num(8), Num(8), all, Num(list), script::testing_support::Bool(true)};
  RValue count = Undefined();
  script::BuiltinFunctionAt(index)->function(count, nullptr, nullptr, 4, args);
  EXPECT_EQ(Real(count), 2);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{box->id, near->id})) << "four arguments: list order";
  data::DsListClear(list);
  EXPECT_EQ(Real(Call("instance_position_list",
                      {Num(8), Num(8), all, Num(list), script::testing_support::Bool(true)})),
            2);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{near->id, box->id})) << "ordered: nearest first";
}

TEST_F(CollisionQueryTest, PlaceTestsMoveTheCallerAndPutItBackExactly) {
  CInstance* wall = Spawn(kWall, 40, 0);
  CInstance* other = Spawn(kMover, 0, 40);
  // Brings the box up to date and clears its dirty flag, so the comparison below starts from a
  // known state and a flag found set later came from the place tests.
  box->RefreshBoundingBox(true);
  const BBox before = box->Box();
  // At x 30 the caller covers 30 to 46 and overlaps the wall from 40. At y 30 it overlaps other in
  // the same way.
  EXPECT_EQ(InstancePlaceQuery(box, 30, 0, kTargetAllInstances, nullptr), wall);
  EXPECT_EQ(InstancePlaceQuery(box, 0, 30, kTargetAllInstances, nullptr), other);
  EXPECT_EQ(InstancePlaceQuery(box, 0, 0, kMover, nullptr), nullptr) << "never the caller";
  EXPECT_FALSE(PlaceFree(box, 30, 0));
  EXPECT_TRUE(PlaceFree(box, 0, 30)) << "not solid";
  EXPECT_FALSE(PlaceEmpty(box, 0, 30, kTargetAllInstances));
  EXPECT_TRUE(PlaceEmpty(box, 0, 30, kWall));
  EXPECT_TRUE(PlaceEmpty(box, 0, 30, 99)) << "no such object";
  EXPECT_TRUE(PlaceMeeting(box, wall->id, 30, 0));
  // The tests above tried the caller at other places, and afterwards position, box and clean flag
  // must all be as before; code reading the box next would otherwise work from a tried place.
  EXPECT_EQ(box->x, 0);
  EXPECT_EQ(box->y, 0);
  EXPECT_EQ(box->Box().left, before.left);
  EXPECT_EQ(box->Box().right, before.right);
  EXPECT_FALSE(box->flags & kInstanceBBoxDirty);
  // -1 and -2 as plain numbers: self and other.
  EXPECT_TRUE(Real(CallAs(wall, box, "place_meeting", {Num(10), Num(0), Num(-2)})));
  EXPECT_FALSE(Real(CallAs(wall, box, "place_meeting", {Num(10), Num(0), Num(-1)})));
  EXPECT_TRUE(Real(CallAs(box, nullptr, "place_empty", {Num(0), Num(200)})));
  wall->flags |= kInstanceDeleted;
  EXPECT_TRUE(PlaceFree(box, 30, 0)) << "deleted instances never match";
  // A caller that is not an instance.
  bool free = false;
  const std::string error = LastError([&] { free = PlaceFree(m_global, 0, 0); });
  EXPECT_TRUE(free);
  EXPECT_NE(error.find("current self is not an instance"), std::string::npos) << error;
  EXPECT_FALSE(PlaceMeeting(m_global, kTargetAllInstances, 0, 0));
}

TEST_F(CollisionQueryTest, PositionsSnapsAndDistances) {
  EXPECT_EQ(InstancePositionQuery(110, 10, 0, kTargetAllInstances, nullptr), nullptr)
      << "positions are precise";
  EXPECT_EQ(InstancePositionQuery(101, 1, 0, kMover, nullptr), masked);
  EXPECT_FALSE(PositionEmpty(8, 8, 0));
  EXPECT_TRUE(PositionEmpty(8, 8, 1));
  EXPECT_TRUE(Real(CallAs(masked, box, "position_meeting", {Num(8), Num(8), Num(-2)})));
  struct SnapCase {
    float x, hsnap, vsnap;
    bool snapped;
  };
  // A remainder of 0.0005 still counts as on the grid of 16 and 0.002 does not. A snap of 0 leaves
  // that axis unchecked, so x 33 passes with 0 and fails with 16, where it is 1 off.
  for (const SnapCase& c : {SnapCase{32.0005f, 16, 0, true}, SnapCase{32.002f, 16, 0, false},
                            SnapCase{33, 0, 0, true}, SnapCase{33, 16, 16, false}}) {
    box->SetPosition(c.x, 0);
    EXPECT_EQ(Real(CallAs(box, nullptr, "place_snapped", {Num(c.hsnap), Num(c.vsnap)})), c.snapped) << c.x;
  }
  box->SetPosition(0, 0);
  CInstance* near = Spawn(kMover, 10, 10);
  EXPECT_EQ(Real(CallAs(box, nullptr, "distance_to_object", {Num(kMover)})), 0) << "overlapping";
  // Edges are measured at the full width: 46 - 16 = 30, not from the last pixel 15.
  near->SetPosition(46, 0);  // 30 pixels right of the box's right edge
  EXPECT_EQ(Real(CallAs(box, nullptr, "distance_to_object", {InstanceRef(near)})), 30);
  // No wall exists here, and 1000000 is the answer for a target without instances.
  EXPECT_EQ(Real(CallAs(box, nullptr, "distance_to_object", {Num(kWall)})), 1000000);
  EXPECT_EQ(Real(CallAs(box, nullptr, "distance_to_point", {Num(8), Num(8)})), 0);
  EXPECT_EQ(Real(CallAs(box, nullptr, "distance_to_point", {Num(16 + 3), Num(16 + 4)})), 5);
}

}  // namespace
}  // namespace world
