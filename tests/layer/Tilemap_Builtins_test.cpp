// The tile-word, tilemap and tile set built-ins, called through the built-in table.
#include <gtest/gtest.h>

#include "runner/graphics/Graphics_Host.h"
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/layer/Tilemap_Fixture.h"

namespace layer {
namespace {

using script::RValue;
using script::testing_support::CapturedOutput;
using script::testing_support::ErrorLine;
using script::testing_support::Ref;
using testing_support::TilemapTest;

// Bits 28, 29 and 30 of a tile word, kept as doubles because built-ins take and return numbers.
// The bits don't overlap an index, so adding works as OR: kFlipBit + 5 is the word 0x20000005,
// held exactly.
constexpr double kMirrorBit = 0x10000000, kFlipBit = 0x20000000, kRotateBit = 0x40000000;

// Runs a table of calls, each with its expected word or flag, then checks the report and the -1
// result for a wrong argument count.
TEST_F(TilemapTest, TileWordsKeepEveryBitTheyDoNotChange) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  // Going through int32_t makes this a negative number, -2147478988, which is how a word with bit
  // 31 set arrives as a signed value.
  const double high = double(int32_t(0x80000000u | 0x1234));  // bit 31 set, index 0x1234
  // A flag turns on only above one half, so 0.5 leaves 5 as it is and 0.51 sets the bit. Emptiness
  // depends on the index alone: a word with only mirror and flip set counts as empty, and
  // tile_set_empty keeps both bits.
  for (const Case& c : std::vector<Case>{
           {"tile_set_flip", {5, 0.5}, 5},
           {"tile_set_flip", {5, 0.51}, kFlipBit + 5},
           {"tile_set_flip", {kFlipBit + 5, 0}, 5},
           {"tile_set_mirror", {5, 1}, kMirrorBit + 5},
           {"tile_set_rotate", {5, 1}, kRotateBit + 5},
           {"tile_set_index", {kMirrorBit + 5, 7}, kMirrorBit + 7},
           {"tile_set_index", {0, 0x80000}, 0x80000},  // the new index is not masked
           {"tile_set_empty", {kMirrorBit + kFlipBit + 5}, kMirrorBit + kFlipBit},
           {"tile_get_empty", {kMirrorBit + kFlipBit}, 1},
           {"tile_get_empty", {kMirrorBit + kFlipBit + 5}, 0},
           {"tile_get_index", {high}, 0x1234},
           {"tile_get_mirror", {kMirrorBit + 5}, 1},
           {"tile_get_flip", {kMirrorBit + 5}, 0},
           {"tile_get_rotate", {kRotateBit}, 1},
           {"tile_set_mirror", {high, 1}, double(int32_t(0x90001234u))},  // results are signed
       }) {
    std::vector<RValue> args;
    for (double value : c.args) args.push_back(Num(value));
    // The row's argument count picks the call, so a row may hold one or two values; a third would
    // be dropped without notice.
    const RValue& result = c.args.size() == 1 ? Call(c.name, {args[0]}) : Call(c.name, {args[0], args[1]});
    EXPECT_EQ(Real(result), c.expected) << c.name << "(" << c.args[0] << ")";
  }
  // The two getters report under a name with a tilemap_ prefix that differs from the name they are
  // called by, so the texts are spelt out instead of being built from the name.
  for (auto [name, text] :
       {std::pair{"tile_get_index", "tilemap_tile_get_index() - wrong number of arguments"},
        std::pair{"tile_get_rotate", "tilemap_tile_get_rotate() - wrong number of arguments"},
        std::pair{"tile_set_flip", "tile_set_flip() - wrong number of arguments"}})
    EXPECT_EQ(CapturedOutput([&] {
                EXPECT_EQ(Real(Call(name, {Num(1), Num(1), Num(1)})), -1) << name;
              }),
              ErrorLine(text));
}

TEST_F(TilemapTest, CellsAreReadAndWrittenInsideTheMapOnly) {
  const int32_t id = AddTilemap(AddTileset(), 3, 2);
  // The map is passed both as a tagged reference and, in the first read below, as its bare id;
  // both must reach the same tilemap.
  const RValue map = Ref(testing_support::kTilemapTag, id);
  EXPECT_TRUE(Call("tilemap_set", {map, Num(kMirrorBit + 9), Num(2), Num(1)}).val);
  EXPECT_EQ(Real(Call("tilemap_get", {Num(id), Num(2), Num(1)})), kMirrorBit + 9);
  // One step past each edge of the 3 by 2 map: x = 3 and y = 2 are the first cells outside.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, 2}, std::pair{0, -1}}) {
    EXPECT_FALSE(Call("tilemap_set", {map, Num(1), Num(x), Num(y)}).val) << x << "," << y;
    EXPECT_EQ(Real(Call("tilemap_get", {map, Num(x), Num(y)})), -1) << x << "," << y;
  }
  // A word with bit 31 reads back unsigned.
  EXPECT_TRUE(Call("tilemap_set", {map, Num(double(int32_t(0x80000003u))), Num(0), Num(0)}).val);
  // The word was passed in as a negative number and comes back as 2147483651, unlike the tile_set_
  // built-ins, whose results are signed.
  EXPECT_EQ(Real(Call("tilemap_get", {map, Num(0), Num(0)})), double(0x80000003u));
  // Out of the tile set: refused. Within it after the tilemap's mask (300 & 0xFF = 44): written
  // as given.
  EXPECT_EQ(CapturedOutput([&] {
              EXPECT_FALSE(Call("tilemap_set", {map, Num(300), Num(1), Num(0)}).val);
            }),
            "tilemap_set() - tile index outside tile set size\n");
  (void)Call("tilemap_set_mask", {map, Num(0xFF)});
  EXPECT_EQ(Real(Call("tilemap_get_mask", {map})), 0xFF);
  EXPECT_TRUE(Call("tilemap_set", {map, Num(300), Num(1), Num(0)}).val);
  // The mask serves the range check only: the stored word is still 300, not 44.
  EXPECT_EQ(Real(Call("tilemap_get", {map, Num(1), Num(0)})), 300);
  // The run-wide mask takes part as well.
  (void)Call("tilemap_set_mask", {map, Num(double(world::kTilemapDefaultMask))});
  (void)Call("tilemap_set_global_mask", {Num(0x7F)});
  EXPECT_EQ(Real(Call("tilemap_get_global_mask")), 0x7F);
  // The tilemap's own mask is back at its default, so it is the run-wide one that lets this
  // through: 300 & 0x7F is 44, inside the tile set.
  EXPECT_TRUE(Call("tilemap_set", {map, Num(300), Num(1), Num(0)}).val);
  (void)Call("tilemap_clear", {map, Num(4)});
  // Six cells of value 4, one for each cell of the 3 by 2 map. The parentheses matter, as braces
  // would make a vector of the two values 6 and 4.
  EXPECT_EQ(Tilemap(id).cells, (std::vector<uint32_t>(6, 4)));
  // No tile set: the write goes ahead.
  (void)Call("tilemap_tileset", {map, Num(9)});
  // The getter gives back the number that was set, even though no tile set has it.
  EXPECT_EQ(Real(Call("tilemap_get_tileset", {map})), 9);
  EXPECT_TRUE(Call("tilemap_set", {map, Num(100000), Num(0), Num(1)}).val);
}

TEST_F(TilemapTest, MissingAndCorruptedTilemapsAreReportedAsEachBuiltinSays) {
  const int32_t id = AddTilemap(AddTileset(), 2, 2);
  // The whole captured text is compared, so the messages must come in call order, and a silent
  // call shows by having no line.
  EXPECT_EQ(CapturedOutput([&] {
              EXPECT_EQ(Real(Call("tilemap_get", {Num(id + 50), Num(0), Num(0)})), -1);
              EXPECT_FALSE(Call("tilemap_set", {Num(id + 50), Num(1), Num(0), Num(0)}).val);
              EXPECT_EQ(Real(Call("tilemap_get_width", {Num(id + 50)})), -1);  // silent
              EXPECT_EQ(Real(Call("tilemap_get_frame", {Num(id + 50)})), -1);
            }),
            "tilemap_get() - couldn't find specified tilemap\n"
            "tilemap_set() - couldn't find specified tilemap\n"
            "tilemap_get_frame() - couldn't find specified tilemap\n");
  // Emptying the cells behind the built-ins' back leaves a tilemap that is found but has nothing
  // to index, which takes a different path from a missing id.
  Tilemap(id).cells.clear();
  EXPECT_EQ(CapturedOutput([&] {
              (void)Call("tilemap_get", {Num(id), Num(0), Num(0)});
              // tilemap_set words this case in its own way and as plain output, where the other
              // three give an error report. The last call below lacks its y, and the argument
              // count is reported ahead of the empty cells.
              EXPECT_FALSE(Call("tilemap_set", {Num(id), Num(1), Num(0), Num(0)}).val);
              (void)Call("tilemap_get_at_pixel", {Num(id), Num(0), Num(0)});
              (void)Call("tilemap_set_at_pixel", {Num(id), Num(1), Num(0), Num(0)});
              (void)Call("tilemap_set", {Num(id), Num(1), Num(0)});
            }),
            ErrorLine("tilemap_get() - tilemap element corrupted") + "\n" +  // the report's blank line
                "tilemap_set() - tilemap is 0 by 0, not setting anything\n" +
                ErrorLine("tilemap_get_at_pixel() - tilemap element corrupted") +
                ErrorLine("tilemap_set_at_pixel() - tilemap element corrupted\n") +
                ErrorLine("tilemap_set() - wrong number of arguments\n"));
}

// The layer sits at (100, 50) and the map at (4, 6) within it: cells of 16 x 16 from (104, 56).
TEST_F(TilemapTest, PixelsMapToCellsAtTheLayerAndMapOffsets) {
  m_layer->x_offset = 100;
  m_layer->y_offset = 50;
  const int32_t id = AddTilemap(AddTileset(), 4, 3, 4, 6);
  const RValue map = Num(id);
  struct Case {
    float x, y;
    double cell_x, cell_y;
  };
  // The far edges are exclusive: x = 168 is 64 pixels in, one past column 3. A point just left of
  // the map, at -0.01, must not round towards zero into column 0. When either coordinate is
  // outside, both built-ins give -1, as for (168, 60), whose y alone would be row 0.
  for (const Case& c : {Case{104, 56, 0, 0}, Case{119.99f, 71.99f, 0, 0}, Case{120, 72, 1, 1},
                        Case{104 + 64 - 0.001f, 56 + 48 - 0.001f, 3, 2}, Case{104 + 64, 60, -1, -1},
                        Case{103.99f, 60, -1, -1}, Case{110, 56 + 48, -1, -1}, Case{110, 55.9f, -1, -1}}) {
    EXPECT_EQ(Real(Call("tilemap_get_cell_x_at_pixel", {map, Num(c.x), Num(c.y)})), c.cell_x)
        << c.x << "," << c.y;
    EXPECT_EQ(Real(Call("tilemap_get_cell_y_at_pixel", {map, Num(c.x), Num(c.y)})), c.cell_y)
        << c.x << "," << c.y;
  }
  // x is 63.999 pixels into the map, and 63.999 / 16 falls in column 3; y is 1 pixel in, row 0.
  // The reads below find the word by cell and by another pixel of that cell.
  EXPECT_TRUE(Call("tilemap_set_at_pixel", {map, Num(7), Num(104 + 63.999), Num(57)}).val);
  EXPECT_EQ(Real(Call("tilemap_get", {map, Num(3), Num(0)})), 7);
  EXPECT_EQ(Real(Call("tilemap_get_at_pixel", {map, Num(104 + 60), Num(57)})), 7);
  EXPECT_EQ(Real(Call("tilemap_get_at_pixel", {map, Num(104 + 64), Num(57)})), -1);
  EXPECT_FALSE(Call("tilemap_set_at_pixel", {map, Num(7), Num(0), Num(0)}).val);
  EXPECT_EQ(CapturedOutput([&] {
              // The point (110, 60) lies in cell (0, 0), so only the index can be the reason for
              // the refusal.
              EXPECT_FALSE(Call("tilemap_set_at_pixel", {map, Num(256), Num(110), Num(60)}).val);
            }),
            "tilemap_set_at_pixel() - tile index outside tile set count\n");
  // Without its tile set a pixel call cannot map the point, while tilemap_set still writes.
  (void)Call("tilemap_tileset", {map, Num(5)});
  EXPECT_EQ(CapturedOutput([&] {
              EXPECT_EQ(Real(Call("tilemap_get_at_pixel", {map, Num(110), Num(60)})), -1);
              (void)Call("tilemap_get_cell_y_at_pixel", {map, Num(110), Num(60)});
              (void)Call("tilemap_get_tile_width", {map});
            }),
            ErrorLine("tilemap_get_at_pixel() - could not find tileset for this map") +
                ErrorLine("tilemap_get_cell_y_at_pixel() - could not find tileset for this map") +
                ErrorLine("tilemap_get_tile_width() - could not find tileset for this map"));
  EXPECT_TRUE(Call("tilemap_set", {map, Num(9999), Num(0), Num(0)}).val);
}

TEST_F(TilemapTest, ResizingKeepsWordsAtTheirCellsAndEmptiesNewOnes) {
  const int32_t tileset = AddTileset({.tile_width = 8, .tile_height = 4});
  const int32_t id = AddTilemap(tileset, 2, 2);
  const RValue map = Num(id);
  // Cells are stored row by row: 1, 2 is the top row and 3, 4 the one below.
  Tilemap(id).cells = {1, 2, 3, 4};
  (void)Call("tilemap_set_width", {map, Num(3)});
  (void)Call("tilemap_set_height", {map, Num(3)});
  // Widening must move the second row from position 2 to position 3 and put a 0 at the end of each
  // row; the added height then appends a row of zeros.
  EXPECT_EQ(Tilemap(id).cells, (std::vector<uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
  (void)Call("tilemap_set_width", {map, Num(0)});
  // A width of 0 is raised to 1, so column 0 survives: 1, 3 and 0 from the three rows.
  EXPECT_EQ(Real(Call("tilemap_get_width", {map})), 1);
  EXPECT_EQ(Real(Call("tilemap_get_height", {map})), 3);
  EXPECT_EQ(Tilemap(id).cells, (std::vector<uint32_t>{1, 3, 0}));
  EXPECT_EQ(CapturedOutput([&] { (void)Call("tilemap_set_width", {map}); }),
            ErrorLine("tilemap_set_width() - wrong number of arguments"));
  // Position, frame and tile size read back as set.
  (void)Call("tilemap_x", {map, Num(12.5)});
  (void)Call("tilemap_y", {map, Num(-3)});
  // Set directly on the tilemap. 2.75 is exact as a float, so the comparison after widening to
  // double can be exact too.
  Tilemap(id).frame = 2.75f;
  EXPECT_EQ(Real(Call("tilemap_get_x", {map})), 12.5);
  EXPECT_EQ(Real(Call("tilemap_get_y", {map})), -3);
  EXPECT_EQ(Real(Call("tilemap_get_frame", {map})), 2.75);
  EXPECT_EQ(Real(Call("tilemap_get_tile_width", {map})), 8);
  EXPECT_EQ(Real(Call("tilemap_get_tile_height", {map})), 4);
}

// A tile set's texture is a pointer to its page entry, or its page index when it has none, and
// its texture coordinates are texture_get_uvs of that texture; an index without a tile set is a
// script error for both.
TEST_F(TilemapTest, TilesetTexturesAndTheirCoordinates) {
  // Needed for texture_get_uvs, which is compared with tileset_get_uvs below.
  graphics::RegisterGraphicsBuiltins();
  gal_test::Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  std::vector<uint32_t> pixels(256 * 128, 0xFFFFFFFF);
  const int32_t page = r.graphics->texture_pages.CreateFromPixels(256, 128, pixels.data(), pixels.size() * 4,
                                                                  graphics::kFormatRgba8);
  // A 32 by 16 area at (64, 32) on the page, offset by (4, 2) within a 40 by 20 whole. The tile
  // set gets the address of this local, so the entry has to stay alive for every call that uses
  // it.
  graphics::TPageEntry entry{64, 32, 32, 16, 4, 2, 32, 16, 40, 20, int16_t(page)};
  const int32_t on_page = AddTileset();
  world::FindBackgroundByIndex(on_page)->entry = &entry;
  const int32_t without_entry = AddTileset();

  const RValue& texture = Call("tileset_get_texture", {Num(on_page)});
  ASSERT_TRUE(script::IsKind(texture, script::ValueKind::Ptr));
  EXPECT_EQ(texture.ptr, &entry);
  // On the 256 by 128 page, 64 / 256 and 32 / 128 give 0.25, while 96 / 256 and 48 / 128 give
  // 0.375. Then come the offset and the shares 32 / 40 and 16 / 20. Those are written 0.8f because
  // a float widened to double is not equal to 0.8.
  EXPECT_EQ(Contents(Call("tileset_get_uvs", {Num(on_page)})),
            (std::vector<double>{0.25, 0.25, 0.375, 0.375, 4, 2, 0.8f, 0.8f}));
  EXPECT_EQ(Contents(Call("texture_get_uvs", {texture})), Contents(Call("tileset_get_uvs", {Num(on_page)})));

  const RValue& plain = Call("tileset_get_texture", {Num(without_entry)});
  EXPECT_TRUE(script::IsKind(plain, script::ValueKind::Real)) << "a page index stays a number";
  EXPECT_EQ(Real(plain), -1);
  // With no entry the coordinates span the whole texture, with no offset and full shares.
  EXPECT_EQ(Contents(Call("tileset_get_uvs", {Num(without_entry)})),
            (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));

  for (const char* name : {"tileset_get_texture", "tileset_get_uvs"}) {
    // One index just past the last tile set made and one negative; both must raise the same text
    // from either built-in.
    for (double index : {double(without_entry + 1), -1.0})
      EXPECT_EQ(Raised([&] { Call(name, {Num(index)}); }), "Trying to get texture from non-existing tileset.")
          << name << " " << index;
  }
}

}  // namespace
}  // namespace layer
