// Collision queries against tilemaps: every shape query and the list forms meet a tilemap where
// one of its non-empty cells meets the shape, and give the tilemap's reference; empty cells, an
// element that is not a tilemap and a tilemap out of reach meet nothing. A tile set with a precise
// sprite collides by the tile's pixels, mirrored, flipped and turned as each cell says.

#include "runner/world/Tilemap_Collision.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Builtins.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Tilemap_Fixture.h"

namespace layer {
namespace {

using script::RValue;

constexpr double kNoone = -4;

class TilemapCollisionTest : public testing_support::TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    world::RegisterGameFunctions();
    // A 4 x 4 map of 16-pixel cells at (32, 32); one solid tile in cell (1, 1), which covers
    // 48 <= x < 64 and 48 <= y < 64.
    m_tilemap = AddTilemap(AddTileset(), 4, 4, 32, 32);
    Tilemap(m_tilemap).cells[1 * 4 + 1] = 1;
  }
  RValue TilemapRef() { return script::testing_support::Ref(testing_support::kTilemapTag, m_tilemap); }
  // Whether a single query's result is the tilemap's reference (else it must be noone).
  bool Met(const RValue& p_result) {
    if (script::IsKind(p_result, script::ValueKind::Ref) &&
        script::RefTag(p_result) == testing_support::kTilemapTag) {
      EXPECT_EQ(script::RefIndex(p_result), m_tilemap);
      return true;
    }
    const double value = script::IsKind(p_result, script::ValueKind::Ref) ? script::RefIndex(p_result)
                                                                          : script::RValueToReal(p_result);
    EXPECT_EQ(value, kNoone);
    return false;
  }

  int32_t m_tilemap = -1;
};

TEST_F(TilemapCollisionTest, EveryShapeMeetsOnlyTheSolidCell) {
  struct Case {
    const char* name;
    std::vector<double> coordinates;
    bool met;
  };
  const Case cases[] = {
      {"collision_point", {50, 50}, true},
      {"collision_point", {63.5, 63.5}, true},
      {"collision_point", {40, 40}, false},  // an empty cell
      {"collision_point", {10, 10}, false},  // outside the map
      {"collision_rectangle", {60, 60, 80, 80}, true},
      {"collision_rectangle", {65, 65, 80, 80}, false},
      {"collision_circle", {70, 56, 8}, true},
      {"collision_circle", {80, 56, 8}, false},
      {"collision_ellipse", {40, 40, 52, 52}, true},
      {"collision_ellipse", {20, 20, 30, 30}, false},
      {"collision_line", {0, 56, 100, 56}, true},
      {"collision_line", {0, 40, 100, 40}, false},
      {"collision_line", {0, 0, 100, 100}, true},  // across the cell's diagonal
  };
  for (const Case& c : cases) {
    std::vector<RValue> arguments;
    for (double coordinate : c.coordinates) arguments.push_back(Num(coordinate));
    arguments.push_back(TilemapRef());
    arguments.push_back(Num(0));  // not precise
    arguments.push_back(Num(0));  // self not excluded
    EXPECT_EQ(Met(CallWith(nullptr, nullptr, c.name, arguments)), c.met)
        << c.name << " at " << c.coordinates[0];
  }
}

TEST_F(TilemapCollisionTest, AnArrayOfTargetsAndTheListFormsTakeTilemaps) {
  const RValue targets = Array({Num(kNoone), TilemapRef()});
  EXPECT_TRUE(Met(Call("collision_point", {Num(50), Num(50), targets, Num(0), Num(0)})));
  const int32_t list = data::DsListCreate();
  const RValue count = Call("collision_rectangle_list", {Num(40), Num(40), Num(70), Num(70), TilemapRef(),
                                                         Num(0), Num(0), Num(list), Num(0)});
  EXPECT_EQ(script::RValueToReal(count), 1);
  const data::CDS_List* hits = data::FindDsListByIndex(list);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(hits->GetSize(), 1);
  data::DestroyAllDataStructures();
}

TEST_F(TilemapCollisionTest, CellsOutsideTheMasksAndOtherElementsMeetNothing) {
  // A tile whose index the run-wide mask removes is empty.
  world::SetGlobalTilemapMask(0);
  EXPECT_FALSE(world::TilemapPointPlace(50, 50, m_tilemap));
  world::SetGlobalTilemapMask(world::kTilemapDefaultMask);
  EXPECT_TRUE(world::TilemapPointPlace(50, 50, m_tilemap));
  EXPECT_FALSE(world::TilemapPointPlace(50, 50, m_tilemap + 40)) << "no such element";
  float x = 0, y = 0;
  ASSERT_TRUE(world::TilemapPosition(m_tilemap, &x, &y));
  EXPECT_EQ(x, 32);
  EXPECT_EQ(y, 32);
}

// One tile whose pixels are a strip: a tile set of 16-pixel tiles whose sprite (32 x 16, two
// tiles to a row) is precise, its tile image 1 (the right half) set only over the 8 x 4 pixels
// at its top-left. Cell (1, 1) of a 4 x 4 map at (32, 32) shows tile 1, so the cell covers
// 48 <= x < 64 and 48 <= y < 64.
class TilemapPreciseTest : public TilemapCollisionTest {
 protected:
  void SetUp() override {
    TilemapCollisionTest::SetUp();
    sprite::Sprite_Init();
    auto tiles = std::make_unique<sprite::CSprite>();
    tiles->width = 32;
    tiles->height = 16;
    tiles->frame_count = 1;
    tiles->collision_kind = sprite::CollisionKind::Precise;
    tiles->bbox_right = 31;
    tiles->bbox_bottom = 15;
    tiles->AllocateRuntimeMasks();
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 16; x < 24; ++x) tiles->SetMaskPixel(0, x, y, true);
    m_tiles = tiles.get();
    world::FindBackgroundByIndex(Tilemap(m_tilemap).tileset_index)->sprite_index =
        sprite::SpriteAdd(std::move(tiles), "spr_tiles");
  }
  void TearDown() override {
    TilemapCollisionTest::TearDown();
    sprite::Sprites_Free();
  }
  void SetCell(uint32_t p_bits) { Tilemap(m_tilemap).cells[1 * 4 + 1] = 1 | p_bits; }
  // Every shape query, at the pixel (48 + a, 48 + b) of the cell.
  bool Query(const char* p_name, float p_a, float p_b, bool p_precise) {
    const double x = 48 + p_a, y = 48 + p_b;
    std::vector<double> coordinates;
    if (std::string(p_name) == "collision_point") coordinates = {x + 0.5, y + 0.5};
    if (std::string(p_name) == "collision_rectangle") coordinates = {x, y, x + 1, y + 1};
    if (std::string(p_name) == "collision_ellipse") coordinates = {x, y, x + 1, y + 1};
    if (std::string(p_name) == "collision_line") coordinates = {x, y + 0.5, x + 1, y + 0.5};
    std::vector<RValue> arguments;
    for (double coordinate : coordinates) arguments.push_back(Num(coordinate));
    arguments.push_back(TilemapRef());
    arguments.push_back(Num(p_precise ? 1 : 0));
    arguments.push_back(Num(0));
    return Met(CallWith(nullptr, nullptr, p_name, arguments));
  }

  sprite::CSprite* m_tiles = nullptr;
};

// The cell's bits, a pixel of the cell its tile covers and one it leaves clear (where another
// transform, or none, would put the strip).
struct CellTransformCase {
  const char* name;
  uint32_t bits;
  float solid_a, solid_b, hole_a, hole_b;
};
const CellTransformCase kCellTransforms[] = {
    {"plain", 0, 3, 1, 12, 1},                // the strip at the top-left
    {"mirrored", kTileMirror, 12, 1, 14, 5},  // top-right, lying
    {"flipped", kTileFlip, 3, 14, 3, 1},      // bottom-left
    {"mirrored and flipped", kTileMirror | kTileFlip, 12, 14, 3, 1},
    {"turned", kTileRotate, 14, 3, 9, 1},  // standing at the right edge, at the top
    {"mirrored and turned", kTileMirror | kTileRotate, 14, 12, 14, 3},
    {"flipped and turned", kTileFlip | kTileRotate, 1, 3, 14, 3},
};
const char* const kShapes[] = {"collision_point", "collision_rectangle", "collision_ellipse",
                               "collision_line"};

TEST_F(TilemapPreciseTest, EveryShapeMeetsOnlyTheTilesPixelsAsTheCellTurnsThem) {
  for (const CellTransformCase& c : kCellTransforms) {
    SetCell(c.bits);
    for (const char* shape : kShapes) {
      EXPECT_TRUE(Query(shape, c.solid_a, c.solid_b, true)) << shape << ", " << c.name << ": on the strip";
      EXPECT_FALSE(Query(shape, c.hole_a, c.hole_b, true))
          << shape << ", " << c.name << ": in the cell, off it";
    }
  }
}

TEST_F(TilemapPreciseTest, WithoutPrecisionTheShapesMeetTheWholeCellAndThePointDoesNot) {
  SetCell(0);
  for (const char* shape : kShapes) {
    const bool point = std::string(shape) == "collision_point";
    EXPECT_EQ(Query(shape, 12, 10, false), !point) << shape << ": the point test is precise regardless";
  }
  // A tile set sprite that is not precise makes the cells whole again.
  m_tiles->collision_kind = sprite::CollisionKind::BoundingBox;
  for (const char* shape : kShapes) EXPECT_TRUE(Query(shape, 12, 10, true)) << shape;
}

// The point test takes the tile pixel nearest the point's place in the tile: a point a fraction
// short of an edge of the strip meets it, a fraction past misses, on each of its four sides.
TEST_F(TilemapPreciseTest, ThePointTestTakesTheNearestTilePixel) {
  struct Case {
    const char* name;
    uint32_t bits;
    float a, b;
    bool met;
  };
  const Case cases[] = {
      {"plain, right side", 0, 7.4f, 1.25f, true},
      {"plain, right side", 0, 7.6f, 1.25f, false},
      {"plain, bottom side", 0, 3.25f, 3.4f, true},
      {"plain, bottom side", 0, 3.25f, 3.6f, false},
      {"mirrored, left side", kTileMirror, 8.6f, 1.25f, true},
      {"mirrored, left side", kTileMirror, 8.4f, 1.25f, false},
      {"flipped, top side", kTileFlip, 3.25f, 12.6f, true},
      {"flipped, top side", kTileFlip, 3.25f, 12.4f, false},
  };
  for (const Case& c : cases) {
    SetCell(c.bits);
    const RValue met = Call("collision_point", {Num(48 + c.a), Num(48 + c.b), TilemapRef(), Num(1), Num(0)});
    EXPECT_EQ(Met(met), c.met) << c.name << " at " << c.a << ", " << c.b;
  }
}

// A tile whose last column alone is set. Where a cell shows the tile's far edge, on the cell's
// own edge, the point test's pixel is held inside the tile and the line test's sample on that
// edge takes the last column (and row), so both read the set column.
TEST_F(TilemapPreciseTest, OnTheTilesFarEdgeThePointAndLineTestsReadItsLastColumn) {
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 16; x < 32; ++x) m_tiles->SetMaskPixel(0, x, y, x == 31);
  struct Case {
    const char* what;
    uint32_t bits;
    const char* name;
    std::vector<double> coordinates;
    bool met;
  };
  const Case cases[] = {
      {"mirrored, a point on its left edge", kTileMirror, "collision_point", {48, 55.25}, true},
      {"flipped, a point on its top edge", kTileFlip, "collision_point", {63.25, 48}, true},
      {"plain, a point on its left edge", 0, "collision_point", {48, 55.25}, false},
      // Lines from above that meet the cell only at its top-right corner.
      {"plain, a line", 0, "collision_line", {56, 40, 64, 48}, true},
      {"plain, a steep line", 0, "collision_line", {60, 36, 64, 48}, true},
      {"flipped, a line", kTileFlip, "collision_line", {56, 40, 64, 48}, true},
      {"mirrored, a line", kTileMirror, "collision_line", {56, 40, 64, 48}, false},
  };
  for (const Case& c : cases) {
    SetCell(c.bits);
    std::vector<RValue> arguments;
    for (double coordinate : c.coordinates) arguments.push_back(Num(coordinate));
    arguments.push_back(TilemapRef());
    arguments.push_back(Num(1));
    arguments.push_back(Num(0));
    EXPECT_EQ(Met(CallWith(nullptr, nullptr, c.name, arguments)), c.met) << c.what;
  }
}

// A steep line over a cell whose bottom lies at 2^24, where adding 1 to a float no longer
// moves it: the walk down the cell's rows still ends.
TEST_F(TilemapPreciseTest, ASteepLineEndsOverACellAtTheEdgeOfTheSampleRange) {
  // Cell (1, 1) now covers 16777200 <= y < 16777216.
  Tilemap(m_tilemap).y = 16777184;
  SetCell(0);
  struct Case {
    double x;
    bool met;
  };
  const Case cases[] = {
      {50.5, true},   // down the strip
      {60.5, false},  // down the tile's clear columns, past the cell
  };
  for (const Case& c : cases) {
    const RValue met = Call("collision_line",
                            {Num(c.x), Num(16777200), Num(c.x), Num(16777284), TilemapRef(), Num(1), Num(0)});
    EXPECT_EQ(Met(met), c.met) << c.x;
  }
}

TEST_F(TilemapPreciseTest, AnInstanceMeetsTheTileWhereItsBoxCoversTheTilesPixels) {
  ASSERT_TRUE(LoadObjects({Named("o_probe")}));
  auto probe = std::make_unique<sprite::CSprite>();
  probe->width = probe->height = 1;
  probe->frame_count = 1;
  world::CInstance* instance = Spawn(0, 0, 0);
  instance->SetSpriteIndex(sprite::SpriteAdd(std::move(probe), "spr_probe"));
  auto place_meeting = [&](float p_a, float p_b) {
    const RValue met =
        CallAs(instance, nullptr, "place_meeting", {Num(48 + p_a), Num(48 + p_b), TilemapRef()});
    EXPECT_EQ(instance->x, 0) << "the instance stays where it was";
    return script::RValueToReal(met) != 0;
  };
  for (const CellTransformCase& c : kCellTransforms) {
    SetCell(c.bits);
    EXPECT_TRUE(place_meeting(c.solid_a, c.solid_b)) << c.name;
    EXPECT_FALSE(place_meeting(c.hole_a, c.hole_b)) << c.name;
  }
  // A tile set whose sprite is gone meets nothing.
  world::FindBackgroundByIndex(Tilemap(m_tilemap).tileset_index)->sprite_index = 40;
  SetCell(0);
  EXPECT_FALSE(place_meeting(3, 1));
}

TEST_F(TilemapPreciseTest, AnInstancesOwnMaskMeetsTheTilesPixelsTurnedWithTheInstance) {
  // A precise 4 x 4 probe centred on its origin whose only set pixel is its top-left one: turned
  // half round, that pixel lies at the bottom-right of its box.
  ASSERT_TRUE(LoadObjects({Named("o_probe")}));
  auto probe = std::make_unique<sprite::CSprite>();
  probe->width = probe->height = 4;
  probe->x_origin = probe->y_origin = 2;
  probe->frame_count = 1;
  probe->collision_kind = sprite::CollisionKind::Precise;
  probe->bbox_right = probe->bbox_bottom = 3;
  probe->AllocateRuntimeMasks();
  probe->SetMaskPixel(0, 0, 0, true);
  world::CInstance* instance = Spawn(0, 0, 0);
  instance->SetSpriteIndex(sprite::SpriteAdd(std::move(probe), "spr_probe"));
  SetCell(0);
  struct Case {
    float x, y, angle;
    bool met;
  };
  const Case cases[] = {
      {52, 53, 0, true},     // the set pixel on the strip's last row
      {52, 53, 180, false},  // turned, it lies below the strip, which the box still covers
      {52, 50, 180, true},
  };
  for (const Case& c : cases) {
    instance->SetImageAngle(c.angle);
    const RValue met = CallAs(instance, nullptr, "place_meeting", {Num(c.x), Num(c.y), TilemapRef()});
    EXPECT_EQ(script::RValueToReal(met) != 0, c.met) << c.x << ", " << c.y << " turned " << c.angle;
  }
}

// A side without a mask is solid only inside its sample range, turned or not: a 4 x 4 probe
// without a mask meets no tile pixel above its box, where its box's fractional top leaves the
// strip's last row a half pixel, and a probe meets a tile set without masks only where its pixel
// centres lie in the cell. The tilemap stands at x = 32.3, so cell (1, 1) covers
// 48.3 <= x < 64.3, and the probe at x = 64.2 covers no pixel centre of it.
TEST_F(TilemapPreciseTest, ASideWithoutAMaskCollidesOnlyInsideItsRange) {
  ASSERT_TRUE(LoadObjects({Named("o_probe")}));
  // Two 4 x 4 probes: one without a mask, one whose mask is set all over.
  auto probe = [](bool p_masked) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = 4;
    sprite->frame_count = 1;
    sprite->bbox_right = sprite->bbox_bottom = 3;
    if (p_masked) {
      sprite->AllocateRuntimeMasks();
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) sprite->SetMaskPixel(0, x, y, true);
    }
    return sprite;
  };
  const int32_t plain_probe = sprite::SpriteAdd(probe(false), "spr_plain_probe");
  const int32_t masked_probe = sprite::SpriteAdd(probe(true), "spr_masked_probe");
  // A tile set sprite without masks beside the fixture's.
  auto plain_tiles = std::make_unique<sprite::CSprite>();
  plain_tiles->width = 32;
  plain_tiles->height = 16;
  plain_tiles->frame_count = 1;
  plain_tiles->collision_kind = sprite::CollisionKind::BoundingBox;
  world::CBackground* tileset = world::FindBackgroundByIndex(Tilemap(m_tilemap).tileset_index);
  const int32_t masked_tiles = tileset->sprite_index;
  const int32_t plain_tiles_index = sprite::SpriteAdd(std::move(plain_tiles), "spr_plain_tiles");
  world::CInstance* instance = Spawn(0, 0, 0);
  SetCell(0);
  struct Case {
    const char* what;
    bool probe_masked, tiles_masked;
    float x, y;
    bool met;
  };
  const Case cases[] = {
      {"no probe mask, top at 51.7: the strip's last row lies above the box", false, true, 50, 51.7f, false},
      {"no probe mask, top at 51.2: the box takes the strip's last row", false, true, 50, 51.2f, true},
      {"no tile mask, the probe past the cell's last pixel centre", true, false, 64.2f, 50, false},
      {"no tile mask, the probe over the cell's last pixel centre", true, false, 63.2f, 50, true},
  };
  for (const Case& c : cases) {
    instance->SetSpriteIndex(c.probe_masked ? masked_probe : plain_probe);
    Tilemap(m_tilemap).x = c.tiles_masked ? 32 : 32.3f;
    tileset->sprite_index = c.tiles_masked ? masked_tiles : plain_tiles_index;
    for (float angle : {0.0f, 0.001f}) {
      instance->SetImageAngle(angle);
      const RValue met = CallAs(instance, nullptr, "place_meeting", {Num(c.x), Num(c.y), TilemapRef()});
      EXPECT_EQ(script::RValueToReal(met) != 0, c.met) << c.what << ", turned " << angle;
    }
  }
}

}  // namespace
}  // namespace layer
