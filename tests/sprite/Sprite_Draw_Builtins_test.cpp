// The sprite drawing built-ins through the built-in table on llvmpipe: where each draws the
// fixture's 4 x 4 sprites, their colours and alphas, the tiled ones over the room, the texts of
// missing and refused sprites, and their place in the graphics group's order.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Room_Drawing.h"

namespace {

using namespace sprite_test;
using script::RValue;

int32_t g_room_width = 0;  // what the fixture's room service answers; 0: no room

class SpriteDrawBuiltins : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    graphics::RegisterGraphicsBuiltins(sprite::RegisterSpriteDrawBuiltins);
    g_room_width = 0;
    room.emplace(*f->r.graphics);
    room->room_size = [](int32_t* out_width, int32_t* out_height) {
      *out_width = g_room_width;
      *out_height = 32;
      return g_room_width > 0;
    };
    plain = f->Sprite().index;
    centred = f->Sprite(2, 2).index;
  }
  void TearDown() override {
    room.reset();
    f.reset();
    BuiltinCallTest::TearDown();
  }
  RValue SpriteRef(int32_t p_index) {
    RValue value;
    script::RValueInitRef(&value, kSpriteTag, p_index);
    return value;
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return f->Pixel(p_x, p_y); }
  void Clear() { f->r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour); }

  std::unique_ptr<DrawFixture> f;
  std::optional<::testing_support::RoomDrawingStandIn> room;  // the room size g_room_width gives
  int32_t plain = -1;
  int32_t centred = -1;
  sprite::SpriteSystem m_sprites;  // an empty table for each test
};

struct Probe {
  int32_t x, y;
  uint32_t expected;
};

// Each built-in draws frame 1 (red, green / blue, white quadrants) or frame 0 (yellow) where its
// arguments put it.
TEST_F(SpriteDrawBuiltins, EachBuiltinDrawsWhereItsArgumentsSay) {
  const struct {
    const char* name;
    std::function<void()> draw;
    std::vector<Probe> probes;
  } cases[] = {
      {"draw_sprite (origin 2, 2; frame 5 wraps to 1)",
       [&] {
         Call("draw_sprite", {SpriteRef(centred), Num(5), Num(12), Num(6)});
       },
       {{10, 4, kRed}, {13, 4, kGreen}, {10, 7, kBlue}, {13, 7, kWhite}, {14, 4, kClear}}},
      {"draw_sprite_ext (scale 2, tinted green)",
       [&] {
         Call("draw_sprite_ext",
              {Num(plain), Num(0), Num(20), Num(2), Num(2), Num(2), Num(0), Num(0x00FF00), Num(1)});
       },
       {{21, 3, kGreen}, {27, 9, kGreen}, {28, 3, kClear}}},
      {"draw_sprite_stretched (8 x 2, the origin ignored)",
       [&] {
         Call("draw_sprite_stretched", {Num(centred), Num(1), Num(40), Num(0), Num(8), Num(2)});
       },
       {{41, 0, kRed}, {46, 0, kGreen}, {41, 1, kBlue}, {46, 1, kWhite}, {41, 2, kClear}}},
      {"draw_sprite_part (the right half of frame 1)",
       [&] {
         Call("draw_sprite_part", {Num(plain), Num(1), Num(2), Num(0), Num(2), Num(4), Num(0), Num(20)});
       },
       {{0, 20, kGreen}, {1, 23, kWhite}, {2, 20, kClear}}},
      {"draw_sprite_pos (a 4 x 8 quad)",
       [&] {
         Call("draw_sprite_pos", {Num(plain), Num(1), Num(8), Num(16), Num(12), Num(16), Num(12), Num(24),
                                  Num(8), Num(24), Num(1)});
       },
       {{8, 16, kRed}, {11, 16, kGreen}, {8, 23, kBlue}, {11, 23, kWhite}, {13, 16, kClear}}},
      {"draw_sprite_general (frame 1's bottom row, tinted green)",
       [&] {
         Call("draw_sprite_general",
              {Num(plain), Num(1), Num(0), Num(2), Num(4), Num(2), Num(16), Num(16), Num(1), Num(1), Num(0),
               Num(0x00FF00), Num(0x00FF00), Num(0x00FF00), Num(0x00FF00), Num(1)});
       },
       {{16, 16, 0xFF000000}, {19, 17, kGreen}, {16, 18, kClear}, {20, 16, kClear}}},
  };
  for (const auto& c : cases) {
    Clear();
    c.draw();
    for (const Probe& probe : c.probes)
      EXPECT_EQ(Pixel(probe.x, probe.y), probe.expected) << c.name << " at " << probe.x << "," << probe.y;
  }
}

// The plain built-ins take the draw alpha, the _ext ones the given alpha and colour.
TEST_F(SpriteDrawBuiltins, PlainFormsTakeTheDrawAlpha) {
  Call("draw_set_alpha", {Num(0.5)});
  Call("draw_sprite_stretched", {Num(plain), Num(0), Num(0), Num(0), Num(4), Num(4)});
  Call("draw_sprite_stretched_ext",
       {Num(plain), Num(0), Num(8), Num(0), Num(4), Num(4), Num(0xFFFFFF), Num(1)});
  Call("draw_sprite_part_ext", {Num(plain), Num(0), Num(0), Num(0), Num(4), Num(4), Num(16), Num(0), Num(1),
                                Num(1), Num(0x00FF00), Num(1)});
  // Half of yellow over the grey clear colour; the given alpha draws it whole.
  EXPECT_TRUE(gal_test::Near(Pixel(1, 1) & 0xFFFFFF, 0x10908F, 3)) << std::hex << Pixel(1, 1);
  EXPECT_EQ(Pixel(9, 1), kYellow);
  EXPECT_EQ(Pixel(17, 1), kGreen) << "yellow tinted green";
}

// The tiled built-ins cover the room both ways from where the sprite stands, and draw nothing
// while there is no room.
TEST_F(SpriteDrawBuiltins, TiledBuiltinsCoverTheRoom) {
  Call("draw_sprite_tiled", {Num(plain), Num(1), Num(1), Num(1)});
  EXPECT_EQ(Pixel(1, 1), kClear) << "no room";
  g_room_width = 64;
  Call("draw_sprite_tiled", {Num(plain), Num(1), Num(1), Num(1)});
  for (const Probe& probe : {Probe{1, 1, kRed}, Probe{0, 0, kWhite}, Probe{63, 31, kWhite},
                             Probe{61, 29, kRed}, Probe{3, 30, kGreen}})
    EXPECT_EQ(Pixel(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
  Clear();
  Call("draw_sprite_tiled_ext", {Num(plain), Num(0), Num(0), Num(0), Num(2), Num(2), Num(0x00FF00), Num(1)});
  EXPECT_EQ(Pixel(63, 31), kGreen);
  EXPECT_EQ(Pixel(0, 0), kGreen);
}

// Outside an instance's code a negative sub-image is a frame like any other (-1: the last).
TEST_F(SpriteDrawBuiltins, NegativeSubImageOutsideAnInstanceWraps) {
  Call("draw_sprite", {Num(plain), Num(-1), Num(0), Num(0)});
  EXPECT_EQ(Pixel(0, 0), kRed) << "frame 1, not the image index's frame 0";
}

// Missing sprites and refused kinds raise each built-in's own text and draw nothing.
TEST_F(SpriteDrawBuiltins, MissingAndRefusedSpritesRaiseTheirTexts) {
  ASSERT_TRUE(sprite::Sprite_Delete(centred));
  sprite::CSprite& skeleton = f->Sprite();
  skeleton.kind = sprite::SpriteKind::Skeleton;
  sprite::CSprite& vector = f->Sprite();
  vector.kind = sprite::SpriteKind::Svg;
  const auto args = [](int32_t p_sprite, int p_count) {
    std::vector<RValue> values(static_cast<size_t>(p_count));
    for (RValue& value : values) script::RValueInitReal(&value, 1);
    values[0].val = p_sprite;
    return values;
  };
  const struct {
    const char* name;
    int count;
    int32_t sprite;
    std::string text;
  } cases[] = {
      {"draw_sprite", 4, centred, "Unable to render sprite " + std::to_string(centred) + "\n"},
      {"draw_sprite_ext", 9, centred, "Unable to render sprite " + std::to_string(centred) + "\n"},
      {"draw_sprite_stretched", 6, centred, "Unable to render sprite " + std::to_string(centred) + "\n"},
      {"draw_sprite_tiled_ext", 8, centred, "Unable to render sprite " + std::to_string(centred) + "\n"},
      {"draw_sprite_pos", 11, centred, "Trying to draw non-existing sprite."},
      {"draw_sprite_part", 8, centred, ""},
      {"draw_sprite_general", 16, centred, ""},
      {"draw_sprite_general", 16, vector.index, "draw_sprite_general: not supported for vector sprites"},
      {"draw_sprite_part_ext", 12, vector.index, "draw_sprite_part_ext: not supported for vector sprites"},
      {"draw_sprite_pos", 11, skeleton.index, "draw_sprite_pos: not supported for skeleton based sprites"},
      {"draw_sprite_stretched_ext", 8, skeleton.index,
       "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
      {"draw_sprite_tiled", 4, skeleton.index, "draw_sprite_tiled: not supported for skeleton based sprites"},
      {"draw_sprite_stretched", 6, vector.index, ""},  // vector sprites are not refused here
  };
  for (const auto& c : cases) {
    const std::vector<RValue> values = args(c.sprite, c.count);
    EXPECT_EQ(Raised([&] { CallWith(nullptr, nullptr, c.name, values); }), c.text) << c.name;
  }
  EXPECT_NE(Raised([&] {
              Call("draw_sprite", {Num(99), Num(0), Num(0), Num(0)});
            }).find("invalid reference"),
            std::string::npos)
      << "past the table: the reference error";
  EXPECT_EQ(Pixel(1, 1), kClear);
}

// Registered in the drawing group between the vertex built-ins and shader_enable_corner_id, in
// the group's order, with their argument counts.
TEST_F(SpriteDrawBuiltins, RegisteredAtTheirPlaceInTheGroup) {
  const struct {
    const char* name;
    int32_t count;
  } order[] = {{"draw_vertex_texture_colour", 6},
               {"draw_self", 0},
               {"draw_sprite", 4},
               {"draw_sprite_ext", 9},
               {"draw_sprite_pos", 11},
               {"draw_sprite_stretched", 6},
               {"draw_sprite_stretched_ext", 8},
               {"draw_sprite_part", 8},
               {"draw_sprite_part_ext", 12},
               {"draw_sprite_general", 16},
               {"draw_sprite_tiled", 4},
               {"draw_sprite_tiled_ext", 8},
               {"shader_enable_corner_id", 1}};
  int32_t previous = -1;
  for (const auto& entry : order) {
    int32_t index = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName(entry.name, &index)) << entry.name;
    EXPECT_EQ(index, previous < 0 ? index : previous + 1) << entry.name;
    EXPECT_EQ(script::BuiltinFunctionAt(index)->argument_count, entry.count) << entry.name;
    previous = index;
  }
}

}  // namespace
