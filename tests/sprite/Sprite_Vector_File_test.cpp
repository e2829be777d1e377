// Vector files (".vvs" in any case) added at run time on llvmpipe: sprite_add and sprite_add_ext
// make a kind-1 sprite of the file's shapes at once, its box the timeline's bounds, its origin as
// given, precise collision when the file has masks; files missing, short or damaged add nothing,
// and sprite_add_ext's "Image Loaded" event says which.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/sprite/Sprite_Add.h"
#include "tests/sprite/Sprite_File_Fixture.h"
#include "tools/wad/Wad_Sprites.h"

namespace {

using namespace sprite_test;

class VectorFileSprites : public SpriteFileTest {
 protected:
  // A red square of p_side pixels from (0, 0) that each of p_frames frames shows.
  static wad::VectorDesc Square(float p_side, int32_t p_frames) {
    const float side = p_side * wad::kVectorTwipsPerPixel;
    wad::VectorDesc vector;
    wad::VectorShapeDesc& shape = vector.shapes.emplace_back();
    shape.colour = kRed;
    shape.points = {0, 0, side, 0, side, side, 0, side};
    shape.triangles = {0, 1, 2, 0, 2, 3};
    vector.bounds = {0, p_side, 0, p_side};
    vector.width = vector.height = int32_t(p_side);
    vector.frames = p_frames;
    return vector;
  }
  void WriteSaved(const char* p_name, const std::vector<uint8_t>& p_bytes) {
    m_folder.Write(std::string("save/") + p_name, std::string(p_bytes.begin(), p_bytes.end()));
  }
  int32_t Add(const char* p_name, int32_t p_x_origin = 0, int32_t p_y_origin = 0) {
    return script::RefIndex(
        Call("sprite_add", {Str(p_name), Num(1), Num(0), Num(0), Num(p_x_origin), Num(p_y_origin)}));
  }
  int32_t AddExt(const char* p_name) {
    return script::RefIndex(Call("sprite_add_ext", {Str(p_name), Num(1), Num(0), Num(0), Num(0)}));
  }
};

TEST(VectorFileNameTest, TheLastExtensionIsVvsInAnyCase) {
  const struct {
    const char* name;
    bool vector;
  } cases[] = {{"shape.vvs", true},      {"art/Shape.VvS", true}, {"a.png.vvs", true}, {"a.vvs.png", false},
               {"dir.vvs/shape", false}, {"shape.vvsx", false},   {"vvs", false},      {"data:x.vvs", false}};
  for (const auto& c : cases) EXPECT_EQ(sprite::IsVectorFileName(c.name), c.vector) << c.name;
}

TEST_F(VectorFileSprites, SpriteAddMakesAKindOneSpriteOfTheFilesShapes) {
  WriteSaved("square.VVS", wad::VectorFileBytes(Square(10, 2)));
  const int32_t before = sprite::SpriteCount();
  const int32_t index = Add("square.VVS", 3, 4);
  ASSERT_GE(index, 0);
  EXPECT_EQ(sprite::SpriteCount(), before + 1);
  const sprite::CSprite& made = *sprite::FindSpriteByIndex(index);
  EXPECT_EQ(made.kind, sprite::SpriteKind::Swf);
  ASSERT_NE(made.vector, nullptr);
  EXPECT_EQ(made.frame_count, 2);
  EXPECT_EQ(made.width, 10);
  EXPECT_EQ(made.height, 10);
  const float box[4] = {made.bbox_left, made.bbox_top, made.bbox_right, made.bbox_bottom};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(box[i], i < 2 ? 0.0f : 10.0f) << i;
  EXPECT_EQ(made.x_origin, 3);
  EXPECT_EQ(made.y_origin, 4);
  EXPECT_EQ(made.collision_kind, sprite::CollisionKind::BoundingBox) << "no masks in the file";
  EXPECT_EQ(made.cull_radius, 9) << "to the far corner (10, 10) from the origin, truncated";
  EXPECT_EQ(Call("sprite_get_number", {Num(index)}).val, 2.0);

  // Drawn at (20, 20), the square covers 17..26 across and 16..25 down.
  Call("draw_sprite", {Num(index), Num(1), Num(20), Num(20)});
  f->r.graphics->batch.FlushBatch();
  constexpr int kTolerance = 6;  // the colour arithmetic scales an opaque 255 to 253
  for (auto [x, y] : {std::pair{17, 16}, {26, 25}, {22, 21}})
    EXPECT_TRUE(gal_test::Near(f->Pixel(x, y), kRed, kTolerance))
        << x << ", " << y << ": " << std::hex << f->Pixel(x, y);
  for (auto [x, y] : {std::pair{16, 21}, {27, 21}, {22, 15}, {22, 26}})
    EXPECT_EQ(f->Pixel(x, y), kClear) << x << ", " << y;
}

// A file with masks collides precisely, each frame's mask expanded over the box.
TEST_F(VectorFileSprites, AFileWithMasksCollidesByThem) {
  wad::VectorDesc masked = Square(10, 2);
  // The box is 11 x 11 pixels: two bytes a row, 176 bits; runs of 128 and 48 set bits.
  masked.masks = {{0xFF, 0xAF}, {0xFF, 0xAF}};
  WriteSaved("masked.vvs", wad::VectorFileBytes(masked));
  const int32_t index = Add("masked.vvs");
  ASSERT_GE(index, 0);
  const sprite::CSprite& made = *sprite::FindSpriteByIndex(index);
  EXPECT_EQ(made.collision_kind, sprite::CollisionKind::Precise);
  ASSERT_EQ(made.runtime_masks.size(), 2u);
  EXPECT_EQ(made.runtime_masks[1], std::vector<uint8_t>(22, 0xFF));
}

TEST_F(VectorFileSprites, SpriteAddExtMakesTheSpriteAtOnceAndReportsOnlyFailures) {
  WriteSaved("square.vvs", wad::VectorFileBytes(Square(8, 1)));
  const int32_t index = AddExt("square.vvs");
  ASSERT_GE(index, 0);
  EXPECT_EQ(sprite::Sprite_PendingLoads(), 0u);
  EXPECT_EQ(sprite::FindSpriteByIndex(index)->kind, sprite::SpriteKind::Swf);
  EXPECT_EQ(sprite::FindSpriteByIndex(index)->width, 8);
  EXPECT_EQ(AddExt("missing.vvs"), -1);
  data::DispatchAsyncEvents(RecordEvent);
  EXPECT_EQ(Events(), (std::vector<std::string>{"60 -1 -3 missing.vvs"}));
}

TEST_F(VectorFileSprites, ShortOrDamagedFilesAddNothing) {
  const std::vector<uint8_t> good = wad::VectorFileBytes(Square(10, 1));
  wad::VectorDesc past = Square(10, 1);
  past.shapes[0].triangles = {0, 1, 4};  // a corner past the square's four points
  wad::VectorDesc short_mask = Square(10, 1);
  short_mask.masks = {{0xFF}};  // 128 bits of the box's 176
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.vvs", {}},
      {"short.vvs", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"cut.vvs", std::vector<uint8_t>(good.begin(), good.end() - 4)},
      {"corner.vvs", wad::VectorFileBytes(past)},
      {"runs.vvs", wad::VectorFileBytes(short_mask)},
      {"image.vvs", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSaved(c.name, c.bytes);
    const int32_t before = sprite::SpriteCount();
    EXPECT_EQ(Add(c.name), -1);
    Events().clear();
    EXPECT_EQ(AddExt(c.name), -1);
    EXPECT_EQ(sprite::SpriteCount(), before);
    data::DispatchAsyncEvents(RecordEvent);
    EXPECT_EQ(Events(), (std::vector<std::string>{std::string("60 -1 -4 ") + c.name}));
  }
  EXPECT_EQ(Add("missing.vvs"), -1);
}

}  // namespace
