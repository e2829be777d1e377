/*
 * Checks how object definitions come out of a loaded chunk: slot numbering, lookups, inherited
 * events, record fields and the refusal of bad data. A test builds descriptions in a list whose
 * positions become the object indices, hands them to LoadObjects, and then queries the loaded
 * objects by index or name. Parents and collision partners are given as those same indices, so the
 * order of each list matters. The truncation test passes its own byte readers to ObjectChunkLoad
 * instead.
 */
#include "runner/world/Object_Class.h"

#include <gtest/gtest.h>

#include "runner/world/Event_Class.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using ObjectTest = testing_support::WorldTest;

TEST_F(ObjectTest, EmptySlotsStayEmptyAndTheInternalObjectComesLast) {
  // Slots 1 to 3 stay nullopt, so o_last keeps index 4 and the internal object lands at 5, right
  // after the five described slots.
  std::vector<std::optional<wad::ObjectDesc>> objects(5);
  objects[0] = Named("o_first");
  objects[4] = Named("o_last");
  ASSERT_TRUE(LoadObjects(objects));
  EXPECT_FALSE(ObjectExists(3));
  EXPECT_STREQ(ObjectGetName(3), "<undefined>");
  EXPECT_EQ(InternalObjectIndex(), 5);
  EXPECT_STREQ(ObjectGetName(5), "__VVInternalObject__5");
  EXPECT_EQ(ObjectCount(), 6);
  EXPECT_EQ(ObjectFindByName("o_last"), 4);
  int32_t ids[8];
  // The buffer holds eight, so the 2 counts the filled slots 0 and 4 and is not the effect of the
  // limit.
  EXPECT_EQ(ObjectCollectIds(ids, 8), 2) << "the internal object is not listed";
}

TEST_F(ObjectTest, EventsAreInheritedFromTheNearestAncestor) {
  wad::ObjectDesc grandparent = Named("o_grand");
  grandparent.events = {{EventKind::Create, 0, -1}, {EventKind::Step, 0, -1}};
  wad::ObjectDesc parent = Named("o_parent", 0);
  // Both ancestors declare Step, so the search from the child must stop here, while Create has to
  // go on up to index 0.
  parent.events = {{EventKind::Step, 0, -1}};
  wad::ObjectDesc child = Named("o_child", 1);
  child.events = {{EventKind::Draw, 0, -1}};
  ASSERT_TRUE(LoadObjects({grandparent, parent, child}));
  CObjectDef* c = FindObjectByIndex(2);
  // The pointers are compared: the child hands out the ancestor's own CEvent, not a copy of it.
  EXPECT_EQ(c->FindEvent(EventKind::Create, 0), FindObjectByIndex(0)->FindEvent(EventKind::Create, 0))
      << "Create from the grandparent";
  EXPECT_EQ(c->FindEvent(EventKind::Step, 0), FindObjectByIndex(1)->FindEvent(EventKind::Step, 0))
      << "Step from the parent, the nearest";
  EXPECT_NE(c->FindEvent(EventKind::Draw, 0), nullptr);
  EXPECT_EQ(c->FindEvent(EventKind::Draw, 0)->Owner(), 2);
  EXPECT_TRUE(c->IsDescendantOf(0));
  EXPECT_FALSE(c->IsDescendantOf(2)) << "an object is not its own descendant";
}

// A collision event with X also fires against X's descendants, unless a more specific one is
// declared; a child without collision events takes its parent's.
TEST_F(ObjectTest, CollisionEventsReachTheDescendantsOfTheOtherObject) {
  // The indices are a 0, x 1, y 2, z 3, w 4 and a_child 5; w reaches y in one step up and x in
  // two.
  wad::ObjectDesc a = Named("o_a");
  a.events = {{EventKind::Collision, 1, -1}, {EventKind::Collision, 2, -1}};
  wad::ObjectDesc x = Named("o_x");
  wad::ObjectDesc y = Named("o_y", 1);
  wad::ObjectDesc z = Named("o_z", 1);
  wad::ObjectDesc w = Named("o_w", 2);
  wad::ObjectDesc a_child = Named("o_a_child", 0);
  ASSERT_TRUE(LoadObjects({a, x, y, z, w, a_child}));
  CObjectDef* object_a = FindObjectByIndex(0);
  CEvent* with_x = object_a->FindEvent(EventKind::Collision, 1);
  CEvent* with_y = object_a->FindEvent(EventKind::Collision, 2);
  EXPECT_EQ(object_a->FindEvent(EventKind::Collision, 3), with_x) << "z takes the event with x";
  EXPECT_EQ(object_a->FindEvent(EventKind::Collision, 4), with_y)
      << "w, below y, takes the more specific event with y";
  CObjectDef* child = FindObjectByIndex(5);
  for (int32_t other : {1, 2, 3, 4})
    EXPECT_NE(child->FindEvent(EventKind::Collision, other), nullptr) << other;
}

TEST_F(ObjectTest, RecordFieldsByFormatVersion) {
  wad::ObjectDesc object = Named("o_body");
  object.sprite = int32_t(0x80000005u);
  object.solid = true;
  object.uses_physics = true;
  object.points = {{1, 2}, {3, 4}};
  wad::ObjectDesc plain = Named("o_plain");
  ASSERT_TRUE(LoadObjects({object, plain}, 8));
  CObjectDef* body = FindObjectByIndex(0);
  EXPECT_EQ(body->sprite_index, 5) << "bit 31 is a marker when bits 28 to 30 are clear";
  // An unset sprite reads back as -1. Its bits 28 to 30 are set too, so bit 31 belongs to the
  // number and must not be stripped.
  EXPECT_EQ(FindObjectByIndex(1)->sprite_index, -1);
  EXPECT_TRUE(body->flags & kObjectSolid);
  EXPECT_FLOAT_EQ(body->friction, 0.2f);
  EXPECT_TRUE(body->awake);
  EXPECT_FALSE(body->kinematic);
  ASSERT_EQ(body->physics_vertex_count, 2);
  EXPECT_EQ(body->physics_vertices[1].y, 4.0f);
}

TEST_F(ObjectTest, AParentChainThatLoopsIsRefused) {
  std::string output = script::testing_support::CapturedOutput([&] {
    // Index 0 has parent 2, 2 has 1 and 1 has 0, so a walk upward never meets a root.
    EXPECT_FALSE(LoadObjects({Named("o_a", 2), Named("o_b", 0), Named("o_c", 1)}));
  });
  EXPECT_NE(output.find("parent chain loops"), std::string::npos) << output;
  EXPECT_FALSE(ObjectExists(0)) << "nothing of the chunk is kept";
}

TEST_F(ObjectTest, ATruncatedChunkIsRefused) {
  wad::WadWriter writer;
  wad::AddObjects(writer, {Named("o_a")});
  wad::WadFile file = writer.Finish();
  const wad::ChunkPlace& chunk = file.chunks.front();
  // Cut the file inside the object's event table.
  platform::ByteReader whole(file.bytes.data(), chunk.offset + 8 + 20);
  // Both readers end at the same byte, 20 past the 8-byte chunk header, so neither can reach the
  // part of the record behind the cut.
  platform::ByteReader payload(file.bytes.data() + chunk.offset + 8, 20);
  std::string output =
      script::testing_support::CapturedOutput([&] { EXPECT_FALSE(ObjectChunkLoad(payload, whole, 17)); });
  EXPECT_NE(output.find("OBJT chunk is malformed"), std::string::npos);
  EXPECT_FALSE(ObjectExists(0));
}

}  // namespace
}  // namespace world
