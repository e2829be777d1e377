// The tile-set built-ins: a tile set's name and its description with the animated tiles.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;

class TilesetBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    script::RegisterBuiltinFunction("tileset_get_name", TilesetGetName, 1);
    script::RegisterBuiltinFunction("tileset_get_info", TilesetGetInfo, 1);
    // Eight tiles of three frames each: tile 3 animates through 3, 4 and 5; tile 1 shows 7, 7;
    // tile 2 and tile 7 only themselves; the others have empty rows.
    m_frames.assign(8 * 3, 0);
    const int32_t rows[][3] = {{1, 7, 7}, {2, 2, 0}, {3, 4, 5}};
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t f = 0; f < 3; ++f) m_frames[size_t((i + 1) * 3 + f)] = rows[i][f];
    m_frames[7 * 3] = m_frames[7 * 3 + 1] = 7;  // tile 7: 7, 7, 0
    auto set = std::make_unique<CBackground>();
    set->width = 64;
    set->height = 32;
    set->tile_width = set->tile_height = 16;
    set->border_x = 2;
    set->columns = 4;
    set->tile_count = 8;
    set->frames_per_tile = 3;
    set->frame_time = 250000;
    set->frame_table = reinterpret_cast<const uint8_t*>(m_frames.data());
    m_index = BackgroundAdd(std::move(set), "ts_reef");
  }
  void TearDown() override {
    BackgroundModuleFree();
    BuiltinCallTestOn::TearDown();
  }
  static const RValue* Member(const RValue& p_struct, const char* p_name) {
    return p_struct.pObj->FindVariableByName(p_name);
  }
  std::vector<int32_t> m_frames;
  int32_t m_index = -1;
};

TEST_F(TilesetBuiltinsTest, InfoListsTheTilesThatAnimate) {
  EXPECT_EQ(Text(Call("tileset_get_name", {Num(m_index)})), "ts_reef");
  EXPECT_EQ(Text(Call("tileset_get_name", {Num(m_index + 1)})), "<undefined>");
  const RValue& info = Call("tileset_get_info", {Num(m_index)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_EQ(Member(info, "tile_columns")->val, 4);
  EXPECT_EQ(Member(info, "tile_horizontal_separator")->val, 2);
  EXPECT_EQ(Member(info, "frame_count")->val, 3);
  EXPECT_EQ(Member(info, "frame_length_ms")->val, 250);
  const RValue* frames = Member(info, "frames");
  ASSERT_NE(frames, nullptr);
  const RValue* animated = Member(*frames, "3");
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(Contents(*animated), (std::vector<double>{3, 4, 5}));
  EXPECT_NE(Member(*frames, "1"), nullptr) << "tile 1 shows tile 7";
  EXPECT_EQ(Contents(*Member(*frames, "1")), (std::vector<double>{1, 7, 7}));
  EXPECT_EQ(Member(*frames, "2"), nullptr) << "a tile that only shows itself";
  EXPECT_EQ(Member(*frames, "7"), nullptr) << "7, 7, 0 shows only itself";
  EXPECT_EQ(Member(*frames, "0"), nullptr) << "an empty row";
  EXPECT_TRUE(script::IsKind(Call("tileset_get_info", {Num(m_index + 1)}), script::ValueKind::Undefined));
}

}  // namespace
}  // namespace world
