// Collision queries against tilemaps: every shape query and the list forms meet a tilemap where
// one of its non-empty cells meets the shape, and give the tilemap's reference; empty cells, an
// element that is not a tilemap and a tilemap out of reach meet nothing.

#include "runner/world/Tilemap_Collision.h"

#include <gtest/gtest.h>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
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

}  // namespace
}  // namespace layer
