// The sprite built-ins and the asset look-ups by name: the three argument forms, queries and
// setters, deletion, and names found across asset kinds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "tests/sequence/Frame_Sequence_Builder.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace {

using testing_support::RValue;

using sprite_test::kSpriteTag;

class SpriteBuiltins : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    sprite::RegisterSpriteBuiltins();
    for (const char* name : {"s_one", "s_two"}) {
      auto made = std::make_unique<sprite::CSprite>();
      made->width = 16;
      made->height = 8;
      made->frame_count = 3;
      made->bbox_left = 2, made->bbox_top = 1, made->bbox_right = 9, made->bbox_bottom = 5;
      (void)sprite::SpriteAdd(std::move(made), name);
    }
  }
  void TearDown() override {
    sprite::Sprites_Free();
    BuiltinCallTest::TearDown();
  }
  RValue Ref(uint32_t p_tag, int32_t p_index) {
    RValue value;
    script::RValueInitRef(&value, p_tag, p_index);
    return value;
  }
  graphics::GraphicsSystem m_graphics;  // the sprite built-ins install their font services in it
  sprite::SpriteSystem m_sprites;       // an empty table for each test
};

TEST_F(SpriteBuiltins, QueriesByIndexOrReference) {
  const struct {
    const char* name;
    double expected;
  } cases[] = {{"sprite_get_width", 16},     {"sprite_get_height", 8},      {"sprite_get_number", 3},
               {"sprite_get_xoffset", 0},    {"sprite_get_bbox_left", 2},   {"sprite_get_bbox_top", 1},
               {"sprite_get_bbox_right", 9}, {"sprite_get_bbox_bottom", 5}, {"sprite_get_bbox_mode", 0},
               {"sprite_exists", 1},         {"sprite_get_speed", 30},      {"sprite_get_speed_type", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Real(Call(c.name, {Num(1)})), c.expected) << c.name;
    EXPECT_EQ(Real(Call(c.name, {Ref(kSpriteTag, 1)})), c.expected) << c.name << " by reference";
  }
  EXPECT_EQ(Text(Call("sprite_get_name", {Ref(kSpriteTag, 1)})), "s_two");
}

TEST_F(SpriteBuiltins, MissingSpritesByArgumentForm) {
  // Lenient: nothing that is not a sprite raises anything.
  for (RValue value : {Str("s_one"), Undefined(), Ref(0x1000002, 0), Num(7)})
    EXPECT_EQ(LastError([&] { EXPECT_EQ(Real(Call("sprite_exists", {value})), 0); }), "");
  // Range-lenient: past the table is a missing sprite.
  EXPECT_EQ(LastError([&] { EXPECT_EQ(Text(Call("sprite_get_name", {Num(9)})), "<undefined>"); }), "");
  EXPECT_EQ(LastError([&] { EXPECT_EQ(Real(Call("sprite_get_width", {Num(9)})), -1); }), "");
  // Strict: the reference error.
  EXPECT_NE(LastError([&] { (void)Call("sprite_get_height", {Num(9)}); }).find("invalid reference"),
            std::string::npos);
  EXPECT_NE(LastError([&] { (void)Call("sprite_get_xoffset", {Ref(0x1000002, 0)}); }), "");
}

TEST_F(SpriteBuiltins, SettersChangeOriginAndBox) {
  (void)Call("sprite_set_offset", {Num(0), Num(4), Num(2)});
  const sprite::CSprite& s = *sprite::FindSpriteByIndex(0);
  EXPECT_EQ(s.x_origin, 4);
  EXPECT_EQ(s.y_origin, 2);
  EXPECT_EQ(s.cull_radius, 14);  // to the far corner (12, 6), 13.4 away
  // Not manual: the box stays.
  (void)Call("sprite_set_bbox", {Num(0), Num(0), Num(0), Num(3), Num(3)});
  EXPECT_EQ(s.bbox_right, 9);
  (void)Call("sprite_set_bbox_mode", {Num(0), Num(3)});  // not a mode
  EXPECT_EQ(s.bbox_mode, sprite::BBoxMode::Automatic);
  (void)Call("sprite_set_bbox_mode", {Num(0), Num(1)});
  EXPECT_EQ(s.bbox_right, 15);
  EXPECT_EQ(s.bbox_bottom, 7);
  (void)Call("sprite_set_bbox_mode", {Num(0), Num(2)});
  (void)Call("sprite_set_bbox", {Num(0), Num(1), Num(2), Num(3), Num(4)});
  EXPECT_EQ(s.bbox_left, 1);
  EXPECT_EQ(s.bbox_bottom, 4);
}

// A sprite whose frames are a sequence animates at the sequence's speed: the speed built-ins
// read and write the sequence's, and a plain sprite keeps its own.
TEST_F(SpriteBuiltins, SpeedOfASpriteWithAFrameSequenceIsTheSequences) {
  sequence::SequenceSystem sequences;
  sequence::CSequence* frames = sequence::testing_support::BuildFrameSequence({{0, 1}, {1, 1}});
  frames->playbackSpeed = 12;
  frames->playbackSpeedType = 1;
  sprite::CSprite& sequenced = *sprite::FindSpriteByIndex(1);
  sequenced.sequence = frames;
  EXPECT_EQ(Real(Call("sprite_get_speed", {Num(1)})), 12);
  EXPECT_EQ(Real(Call("sprite_get_speed_type", {Num(1)})), 1);

  (void)Call("sprite_set_speed", {Num(1), Num(7.5), Num(0)});
  (void)Call("sprite_set_speed", {Num(0), Num(4), Num(1)});
  const struct {
    int32_t sprite;
    double speed, type;
  } cases[] = {{0, 4, 1}, {1, 7.5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Real(Call("sprite_get_speed", {Num(c.sprite)})), c.speed) << c.sprite;
    EXPECT_EQ(Real(Call("sprite_get_speed_type", {Num(c.sprite)})), c.type) << c.sprite;
  }
  EXPECT_EQ(frames->playbackSpeed, 7.5f);
  EXPECT_EQ(frames->playbackSpeedType, 0);
  sequenced.sequence = nullptr;
}

TEST_F(SpriteBuiltins, DeletionEmptiesTheSlot) {
  EXPECT_EQ(Real(Call("sprite_delete", {Num(0)})), 1);
  EXPECT_EQ(Real(Call("sprite_exists", {Num(0)})), 0);
  EXPECT_EQ(Real(Call("sprite_exists", {Num(1)})), 1);
  EXPECT_EQ(Real(Call("asset_get_index", {Str("s_one")})), -1);
}

// The table's room doubles: a thousand adds ask the memory manager for about two blocks each (the
// name and its place in the name index), not for a new copy of the whole table as well.
TEST_F(SpriteBuiltins, AThousandSpritesAddedAreFoundWithoutTheTableCopiedAtEveryAdd) {
  constexpr int32_t kAdded = 1000;
  std::vector<std::unique_ptr<sprite::CSprite>> made(kAdded);
  std::vector<std::string> names(kAdded);
  for (int32_t i = 0; i < kAdded; ++i) {
    made[size_t(i)] = std::make_unique<sprite::CSprite>();
    names[size_t(i)] = "s_many_" + std::to_string(i);
  }
  const uint64_t before = script::ThreadAllocationCount();
  std::vector<int32_t> indices(kAdded);
  for (int32_t i = 0; i < kAdded; ++i)
    indices[size_t(i)] = sprite::SpriteAdd(std::move(made[size_t(i)]), names[size_t(i)].c_str());
  const uint64_t blocks = script::ThreadAllocationCount() - before;
  EXPECT_LT(blocks, uint64_t{kAdded} * 5 / 2) << blocks << " blocks for " << kAdded << " adds";
  for (int32_t i = 0; i < kAdded; i += 111) {
    EXPECT_EQ(indices[size_t(i)], i + 2);  // after the fixture's two
    EXPECT_EQ(sprite::Sprite_Find(names[size_t(i)].c_str()), i + 2);
    EXPECT_STREQ(sprite::Sprite_GetName(i + 2), names[size_t(i)].c_str());
  }
}

TEST_F(SpriteBuiltins, AssetsFoundByName) {
  const RValue& found = Call("asset_get_index", {Str("s_two")});
  ASSERT_TRUE(script::IsKind(found, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(found), kSpriteTag);
  EXPECT_EQ(script::RefIndex(found), 1);
  EXPECT_EQ(Real(Call("asset_get_type", {Str("s_two")})), 1);
  EXPECT_EQ(Real(Call("asset_get_index", {Ref(kSpriteTag, 1)})), 1);
  EXPECT_EQ(Real(Call("asset_get_type", {Ref(kSpriteTag, 1)})), 1);
  EXPECT_EQ(Real(Call("asset_get_index", {Ref(0x4000001, 100001)})), -1);
  EXPECT_EQ(Real(Call("asset_get_type", {Ref(0x4000001, 100001)})), -1);
  EXPECT_EQ(Real(Call("asset_get_index", {Str("s_none")})), -1);
  EXPECT_EQ(Real(Call("asset_get_type", {Str("s_none")})), -1);
  // A built-in's name is a script reference to its index.
  const RValue& builtin = Call("asset_get_index", {Str("sprite_exists")});
  ASSERT_TRUE(script::IsKind(builtin, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(builtin), 0x1000005u);
  EXPECT_EQ(Real(Call("asset_get_type", {Str("sprite_exists")})), 5);
}

}  // namespace
