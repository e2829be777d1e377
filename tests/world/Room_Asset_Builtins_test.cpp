// The room built-ins of the resource group: room definitions read and changed, new and copied
// rooms, instance records, views and cameras, and the room described as a struct.
#include "runner/world/Room_Asset_Builtins.h"

#include <string>

#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using script::testing_support::Ref;
using testing_support::kPlain;

using testing_support::kRoomTag;

// Calls the room built-ins by name on the rooms that the room fixture sets up, and adds small
// helpers for taking apart the nested structs and arrays that room_get_info returns.
class RoomAssetBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    // The base set-up comes first; the room group is then registered on top of it, before a test
    // makes its first Call.
    BuiltinCallTestOn::SetUp();
    RegisterRoomAssetBuiltins();
  }
  // p_struct must hold an object. A name that is not found yields a shared empty value instead of
  // a null pointer, so a missing member shows up as a failed comparison and not as a crash.
  static const RValue& Member(const RValue& p_struct, const char* p_name) {
    const RValue* member = p_struct.pObj->FindVariableByName(p_name);
    static RValue missing = {};
    return member ? *member : missing;
  }
  // Member cannot tell an absent name from an empty value, so the tests for parts that are left
  // out ask here.
  static bool Has(const RValue& p_struct, const char* p_name) {
    return p_struct.pObj->FindVariableByName(p_name) != nullptr;
  }
  // The index is used as it is, without a bounds check, so the caller has to know that the array
  // is long enough.
  static const RValue& At(const RValue& p_array, int32_t p_index) {
    return p_array.pArray->m_elements[p_index];
  }
};

TEST_F(RoomAssetBuiltinsTest, DefinitionsAreReadAndChanged) {
  EXPECT_EQ(Real(Call("room_exists", {Ref(kRoomTag, 1)})), 1);
  EXPECT_EQ(Real(Call("room_exists", {Undefined()})), 0);
  // Index 1 is a valid room, but the reference carries the tag for paths, and the tag decides: the
  // answer is 0.
  EXPECT_EQ(Real(Call("room_exists", {Ref(script::AssetTag(script::AssetKind::Path), 1)})), 0);
  EXPECT_EQ(Text(Call("room_get_name", {Num(2)})), "rm_persist");
  EXPECT_EQ(Text(Call("room_get_name", {Num(50)})), "<undefined>");
  Call("room_set_width", {Num(1), Num(640)});
  Call("room_set_height", {Num(1), Num(480)});
  Call("room_set_persistent", {Num(1), Num(1)});
  Call("room_set_view_enabled", {Num(1), Num(1)});
  // The results are read from the room definition itself, so a setter and a getter that were wrong
  // in the same way could not hide each other.
  EXPECT_EQ(RoomGet(1)->width, 640);
  EXPECT_EQ(RoomGet(1)->height, 480);
  EXPECT_TRUE(RoomGet(1)->persistent);
  EXPECT_TRUE(RoomGet(1)->views_enabled);
  EXPECT_EQ(Real(Call("room_set_background_colour", {Num(1), Num(0), Num(1)})), 0);

  // After the room and the view number come the visible flag, x, y, width and height, and the
  // getter returns those five in the same order.
  Call("room_set_viewport", {Num(1), Num(3), Num(1), Num(10), Num(20), Num(300), Num(200)});
  const RValue& port = Call("room_get_viewport", {Num(1), Num(3)});
  EXPECT_EQ(Contents(port), (std::vector<double>{1, 10, 20, 300, 200}));
  // A room has eight views, 0 to 7, so 8 is the first number past the end. It yields five zeros
  // and no error, and an unknown camera below yields -1.
  EXPECT_EQ(Contents(Call("room_get_viewport", {Num(1), Num(8)})), (std::vector<double>{0, 0, 0, 0, 0}));
  Call("room_set_camera", {Num(1), Num(3), Num(12)});
  EXPECT_EQ(Real(Call("room_get_camera", {Num(1), Num(3)})), 12);
  EXPECT_EQ(Real(Call("room_get_camera", {Num(1), Num(9)})), -1);
  // An unknown view is answered quietly, but an unknown room is a reference error.
  EXPECT_NE(Raised([&] {
              Call("room_set_width", {Num(50), Num(1)});
            }).find("invalid reference to (room)"),
            std::string::npos);
}

TEST_F(RoomAssetBuiltinsTest, NewRoomsCopiesAndInstanceRecords) {
  const RValue& added = Call("room_add");
  EXPECT_EQ(script::RefTag(added), kRoomTag);
  const int32_t index = script::RefIndex(added);
  // The name is made from the new room's own index, so the test builds the expected text from the
  // reference it was given.
  EXPECT_EQ(Text(Call("room_get_name", {added})), "__newroom" + std::to_string(index));
  const RValue& first = Call("room_instance_add", {added, Num(10.7), Num(-3.7), Num(kPlain)});
  const RValue& second = Call("room_instance_add", {added, Num(0), Num(0), Num(kPlain)});
  EXPECT_EQ(script::RefTag(first), script::kRefTagInstance);
  // Instance ids are handed out one after another, so two additions in a row differ by exactly 1.
  EXPECT_EQ(script::RefIndex(second), script::RefIndex(first) + 1);
  ASSERT_EQ(RoomGet(index)->instance_table->size(), 2u);
  EXPECT_EQ((*RoomGet(index)->instance_table)[0].x, 10) << "truncated toward zero";
  // -3.7 becomes -3; rounding down would give -4.
  EXPECT_EQ((*RoomGet(index)->instance_table)[0].y, -3);

  const int32_t copy = script::RefIndex(Call("room_duplicate", {added}));
  EXPECT_EQ(RoomGet(copy)->instance_table->size(), 2u);
  Call("room_instance_clear", {added});
  // Clearing drops the whole table, so the pointer is tested here and not a size of 0.
  EXPECT_FALSE(RoomGet(index)->instance_table);
  EXPECT_EQ(RoomGet(copy)->instance_table->size(), 2u) << "the copy keeps its own records";
  EXPECT_NE(Raised([&] {
              // The failed call still has a result, an instance reference with index -1, which is
              // checked inside the call that catches the error.
              EXPECT_EQ(script::RefIndex(Call("room_instance_add", {Num(-1), Num(0), Num(0), Num(0)})), -1);
            }).find("invalid reference to (room)"),
            std::string::npos);

  // The source is the copy, because the records of the added room were cleared above; its two
  // records must arrive in room 1.
  Call("room_assign", {Num(1), Num(copy)});
  EXPECT_EQ(RoomGet(1)->instance_table->size(), 2u);
  EXPECT_EQ(Text(Call("room_get_name", {Num(1)})), "rm_second") << "the slot keeps its name";
  EXPECT_EQ(Raised([&] { Call("room_assign", {Num(1), Num(60)}); }), "Error assigning a room.");
}

// A sequence element's alpha, position and head position are whole numbers; its speed, speed
// type, scales and angle are given as they are.
TEST_F(RoomAssetBuiltinsTest, InfoTruncatesASequencesAlphaPositionAndHeadOnly) {
  CRoom* room = RoomGet(1);
  // Each value has a fraction where truncation would show. Alpha 0.5 becomes 0, x 10.75 becomes
  // 10, y -3.75 becomes -3 and the head position 2.5 becomes 2, while a speed of 1.5 must come
  // through whole.
  auto* sequence = TakeElement<CSequenceElement>();
  sequence->speed_scale = 1.5f;
  sequence->speed_type = 1;
  sequence->xscale = 2.5f;
  sequence->yscale = 0.75f;
  sequence->angle = 45.5f;
  sequence->alpha = 0.5f;
  sequence->x = 10.75f;
  sequence->y = -3.75f;
  sequence->head_position = 2.5f;
  // The element is described as part of its layer, so it has to be attached to one before the room
  // is asked for its info.
  CRoom::AddElementToLayer(room, CRoom::CreateLayer(room, 0, "scene", LayerKind::kRoom), sequence, false);
  const RValue& layers = Member(Call("room_get_info", {Num(1)}), "layers");
  // The lengths are asserted before the elements are indexed, since At does not check.
  ASSERT_EQ(script::ArrayLength(layers), 1);
  const RValue& elements = Member(At(layers, 0), "elements");
  ASSERT_EQ(script::ArrayLength(elements), 1);
  const RValue& described = At(elements, 0);
  const struct {
    const char* key;
    double value;
  } fields[] = {{"image_speed", 1.5},
                {"speedType", 1},
                {"image_xscale", 2.5},
                {"image_yscale", 0.75},
                {"image_angle", 45.5},
                {"image_alpha", 0},
                {"x", 10},
                {"y", -3},
                {"head_position", 2}};
  for (const auto& field : fields) EXPECT_EQ(Real(Member(described, field.key)), field.value) << field.key;
}

TEST_F(RoomAssetBuiltinsTest, InfoDescribesViewsLayersElementsAndInstances) {
  CRoom* room = RoomGet(0);
  // View 1 follows object 5 and view 0 is left as it was, which gives one set and one unset object
  // to compare below.
  room->views[1].object_followed = 5;
  auto* tilemap = TakeElement<CTilemapElement>();
  tilemap->width = 2;
  tilemap->height = 2;
  // Four cells match the 2 by 2 size. The last one has its top bit set, to show how a cell is
  // widened to 64 bits.
  tilemap->cells = {7, 7, 7, 0x80000003u};
  CLayer* layer = CRoom::CreateLayer(room, 10, "tiles", LayerKind::kRoom);
  CRoom::AddElementToLayer(room, layer, tilemap, false);

  const RValue& info = Call("room_get_info", {Num(0)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_TRUE(script::IsKind(Member(info, "persistent"), script::ValueKind::Bool));
  const RValue& views = Member(info, "views");
  ASSERT_EQ(script::ArrayLength(views), 8);
  const RValue& followed = Member(At(views, 1), "object");
  ASSERT_TRUE(script::IsKind(followed, script::ValueKind::Int64));
  // The upper 32 bits hold 0x1000000 and the lower 32 the object's index. For a view that follows
  // nothing the index -1 fills the lower half as 0xFFFFFFFF and must not spill into the upper one.
  EXPECT_EQ(uint64_t(followed.v64), (uint64_t(0x1000000) << 32) | 5u);
  EXPECT_EQ(uint64_t(Member(At(views, 0), "object").v64), (uint64_t(0x1000000) << 32) | 0xFFFFFFFFu);

  const RValue& layers = Member(info, "layers");
  ASSERT_EQ(script::ArrayLength(layers), 1);
  EXPECT_EQ(Text(Member(At(layers, 0), "name")), "tiles");
  EXPECT_EQ(Real(Member(At(layers, 0), "beginScript")), -1);
  const RValue& elements = Member(At(layers, 0), "elements");
  ASSERT_EQ(script::ArrayLength(elements), 1);
  // A tilemap element is reported with type 5, and that element is the one that has a tiles
  // member.
  EXPECT_EQ(Real(Member(At(elements, 0), "type")), 5);
  const RValue& tiles = Member(At(elements, 0), "tiles");
  ASSERT_EQ(script::ArrayLength(tiles), 4);
  // The cell must come out as the positive number 2147483651; sign extension would make it
  // negative.
  EXPECT_EQ(At(tiles, 3).v64, int64_t(0x80000003u)) << "zero-extended";

  const RValue& instances = Member(info, "instances");
  // The two instances belong to room 0 as the fixture sets it up, since this test adds none.
  ASSERT_EQ(script::ArrayLength(instances), 2);
  EXPECT_EQ(Text(Member(At(instances, 0), "object_index")), "o_plain");
  EXPECT_EQ(script::RefIndex(Member(At(instances, 0), "id")), 100001);

  // Each part is left out when its flag is off; tiles and elements go with theirs.
  const RValue& bare = Call("room_get_info", {Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)});
  // The zeros right after the room number switch off views and instances, and the last zero the
  // tiles. Layers and elements stay on.
  EXPECT_FALSE(Has(bare, "views"));
  EXPECT_FALSE(Has(bare, "instances"));
  // The tilemap element itself is still listed; just its tiles member is gone.
  EXPECT_FALSE(Has(At(Member(At(Member(bare, "layers"), 0), "elements"), 0), "tiles"));
  EXPECT_NE(Raised([&] { Call("room_get_info", {Num(40)}); }).find("invalid reference to (room)"),
            std::string::npos);
}

}  // namespace
}  // namespace world
