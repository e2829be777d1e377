// The path_* and object_* built-ins: their argument rules, results for missing assets, edits
// and transformations of paths, and object definitions read and changed.
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;

// Runs the built-ins by name on top of the world fixture. Path indices are predictable in these
// tests because TearDown empties the path table: the first path a test adds gets index 0, the next
// 1.
class PathObjectBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    // The base set-up runs first, and the two groups of built-ins are registered on top of it,
    // before a test makes its first Call.
    BuiltinCallTestOn::SetUp();
    RegisterPathBuiltins();
    RegisterObjectBuiltins();
  }
  void TearDown() override {
    // Paths are freed before the base fixture is taken down, so that no path made by one test
    // shifts the indices or the __newpath names of the next.
    PathFreeAll();
    BuiltinCallTestOn::TearDown();
  }
  // A new path through the points (x, y) with speed 100.
  RValue PathThrough(std::initializer_list<std::pair<double, double>> p_points) {
    // The path keeps the closed state that path_add gives it. A test that needs an open one has to
    // call path_set_closed itself.
    const RValue path = Call("path_add");
    for (auto [x, y] : p_points) Call("path_add_point", {path, Num(x), Num(y), Num(100)});
    return path;
  }
  double PointX(const RValue& p_path, int p_n) { return Real(Call("path_get_point_x", {p_path, Num(p_n)})); }
  double PointY(const RValue& p_path, int p_n) { return Real(Call("path_get_point_y", {p_path, Num(p_n)})); }
};

TEST_F(PathObjectBuiltinsTest, PathsAreMadeEditedAndQueried) {
  const RValue path = PathThrough({{0, 0}, {100, 0}});
  ASSERT_TRUE(script::IsKind(path, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(path), script::AssetTag(script::AssetKind::Path));
  EXPECT_EQ(Text(Call("path_get_name", {path})), "__newpath0");
  EXPECT_EQ(Real(Call("path_get_number", {path})), 2);
  // A new path is closed and would measure 200, out to (100, 0) and back. Opened, it is 100 long,
  // and a quarter of the way along lies at x = 25.
  Call("path_set_closed", {path, Num(0)});
  EXPECT_EQ(Real(Call("path_get_length", {path})), 100);
  EXPECT_EQ(Real(Call("path_get_x", {path, Num(0.25)})), 25);
  // The new point goes in at index 1 and pushes (100, 0) up to index 2. The change and the
  // deletion below therefore act on the inserted point, and the count returns to 2.
  Call("path_insert_point", {path, Num(1), Num(50), Num(50), Num(20)});
  EXPECT_EQ(Real(Call("path_get_point_speed", {path, Num(1)})), 20);
  Call("path_change_point", {path, Num(1), Num(60), Num(40), Num(30)});
  EXPECT_EQ(PointX(path, 1), 60);
  Call("path_delete_point", {path, Num(1)});
  EXPECT_EQ(Real(Call("path_get_number", {path})), 2);
  Call("path_delete_point", {path, Num(7)});  // out of range: nothing
  EXPECT_EQ(Real(Call("path_get_number", {path})), 2);

  // Kind 2 stores 0; precision clamps to 0..8.
  struct Case {
    const char* setter;
    double value;
    const char* getter;
    double expected;
  };
  for (const Case& c :
       {Case{"path_set_kind", 1, "path_get_kind", 1}, Case{"path_set_kind", 2, "path_get_kind", 0},
        Case{"path_set_precision", 12, "path_get_precision", 8},
        Case{"path_set_precision", -3, "path_get_precision", 0}}) {
    Call(c.setter, {path, Num(c.value)});
    EXPECT_EQ(Real(Call(c.getter, {path})), c.expected) << c.setter << " " << c.value;
  }
}

TEST_F(PathObjectBuiltinsTest, TransformationsWorkAboutTheCentre) {
  // The box around the points spans x 0 to 100 and y 0 to 50, so the centre is (50, 25). Mirroring
  // takes x to 100 - x and flipping takes y to 50 - y, which puts point 0 at (100, 50).
  const RValue path = PathThrough({{0, 0}, {100, 0}, {100, 50}});
  Call("path_mirror", {path});
  EXPECT_EQ(PointX(path, 0), 100);
  Call("path_flip", {path});
  EXPECT_EQ(PointY(path, 0), 50);
  Call("path_shift", {path, Num(10), Num(-5)});
  EXPECT_EQ(PointX(path, 0), 110);
  EXPECT_EQ(PointY(path, 0), 45);
  // After the shift x runs from 10 to 110 with its centre at 60. Point 0 lies 50 to the right of
  // it, and doubling that distance gives 60 + 100 = 160.
  Call("path_rescale", {path, Num(2), Num(1)});
  EXPECT_EQ(PointX(path, 0), 160) << "the centre x 60 stays";
  Call("path_reverse", {path});
  // Reversing three points moves the first to index 2 with its coordinates unchanged.
  EXPECT_EQ(PointX(path, 2), 160);
  Call("path_clear_points", {path});
  EXPECT_EQ(Real(Call("path_get_number", {path})), 0);
}

TEST_F(PathObjectBuiltinsTest, CopiesAppendsAndDeletions) {
  // The three paths of this test get the indices 0, 1 and 2, and the plain numbers used further
  // down rely on that order.
  const RValue first = PathThrough({{0, 0}, {10, 0}});
  const RValue second = PathThrough({{20, 0}});
  const RValue& copy = Call("path_duplicate", {first});
  ASSERT_TRUE(script::IsKind(copy, script::ValueKind::Real)) << "a plain number";
  EXPECT_EQ(Real(copy), 2);
  // The two points of first and the one of second make 3. The assignment then replaces the single
  // point of second with all three.
  Call("path_append", {first, second});
  EXPECT_EQ(Real(Call("path_get_number", {first})), 3);
  Call("path_assign", {second, first});
  EXPECT_EQ(Real(Call("path_get_number", {second})), 3);

  EXPECT_EQ(Raised([&] { Call("path_assign", {first, first}); }), "Error assigning a path.");
  // From here on slot 2 is empty but still inside the table, which is a different case from an
  // index beyond its end.
  EXPECT_EQ(Real(Call("path_delete", {Num(2)})), 1);
  EXPECT_EQ(Real(Call("path_exists", {Num(2)})), 0);
  EXPECT_EQ(Raised([&] { Call("path_append", {first, Num(2)}); }), "Appending a non-existing path.");
  EXPECT_EQ(Real(Call("path_get_number", {first})), 3) << "unchanged";
  EXPECT_EQ(Raised([&] { Call("path_append", {Num(2), first}); }), "Appending to non-existing path.");
  // The inner check reads the result of the failed call: a second deletion both raises the error
  // and answers 0.
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("path_delete", {Num(2)})), 0); }),
            "Trying to delete non-existing path.");
  EXPECT_EQ(Raised([&] { Call("path_duplicate", {Num(2)}); }), "Trying to duplicate non-existing path.");

  // Missing paths answer their fixed values; indices past the table are reference errors.
  EXPECT_EQ(Real(Call("path_get_length", {Num(2)})), -1);
  EXPECT_EQ(Real(Call("path_get_closed", {Num(2)})), 0);
  // The name lookup answers with a fixed text even for 40, far past the table, whereas
  // path_get_number raises a reference error for the same index. The maximum of 3 in that message
  // is the number of slots, with the emptied one counted.
  EXPECT_EQ(Text(Call("path_get_name", {Num(40)})), "<undefined>");
  EXPECT_EQ(Real(Call("path_exists", {Undefined()})), 0);
  EXPECT_EQ(Raised([&] { Call("path_get_number", {Num(40)}); }),
            "path_get_number argument 1 invalid reference to (path) - requested 40 max is 3");
}

TEST_F(PathObjectBuiltinsTest, ObjectDefinitionsAreReadAndChanged) {
  // The second argument of Named is the parent's index, so this is a chain from o_leaf at 2
  // through o_mid at 1 to o_base at 0.
  ASSERT_TRUE(LoadObjects({Named("o_base"), Named("o_mid", 0), Named("o_leaf", 1)}));
  ASSERT_TRUE(ObjectsLink());
  const RValue& exists = Call("object_exists", {Num(2)});
  EXPECT_TRUE(script::IsKind(exists, script::ValueKind::Bool));
  EXPECT_EQ(Real(exists), 1);
  EXPECT_EQ(Real(Call("object_exists", {Num(9)})), 0);
  EXPECT_EQ(Text(Call("object_get_name", {Num(1)})), "o_mid");
  EXPECT_EQ(Text(Call("object_get_name", {Num(9)})), "<undefined>");

  const RValue& parent = Call("object_get_parent", {Num(0)});
  EXPECT_EQ(script::RefTag(parent), script::AssetTag(script::AssetKind::Object));
  // An object without a parent still answers with an object reference; it is the index inside that
  // is -1.
  EXPECT_EQ(script::RefIndex(parent), -1);
  // The object comes first and the supposed ancestor second. Index 0 is two steps above 2, so the
  // whole chain has to be walked, and swapping the arguments gives 0.
  EXPECT_EQ(Real(Call("object_is_ancestor", {Num(2), Num(0)})), 1);
  EXPECT_EQ(Real(Call("object_is_ancestor", {Num(0), Num(0)})), 0) << "an object is not its own ancestor";
  EXPECT_EQ(Real(Call("object_is_ancestor", {Num(0), Num(2)})), 0);

  Call("object_set_sprite", {Num(1), Num(7)});
  EXPECT_EQ(script::RefIndex(Call("object_get_sprite", {Num(1)})), 7);
  Call("object_set_mask", {Num(1), Num(3)});
  EXPECT_EQ(script::RefIndex(Call("object_get_mask", {Num(1)})), 3);
  // Each flag is switched on and then off again, so a setter that did nothing would fail one of
  // the two checks whatever the starting value.
  for (auto [setter, getter] : {std::pair{"object_set_solid", "object_get_solid"},
                                {"object_set_visible", "object_get_visible"},
                                {"object_set_persistent", "object_get_persistent"}}) {
    Call(setter, {Num(1), Num(1)});
    EXPECT_EQ(Real(Call(getter, {Num(1)})), 1) << setter;
    Call(setter, {Num(1), Num(0)});
    EXPECT_EQ(Real(Call(getter, {Num(1)})), 0) << setter;
  }
  EXPECT_EQ(Real(Call("object_get_physics", {Num(1)})), 0);
}

// Paths drawn on llvmpipe in red on black: the strip runs from the start to the end (round to the
// start when closed), moved so that its start lies at (x, y) unless absolute.
TEST_F(PathObjectBuiltinsTest, DrawPathDrawsTheWholePathWhereItIsAskedTo) {
  // Pixels are read as 32-bit values with alpha in the top byte and red in the lowest. The drawing
  // colour 0x0000FF therefore shows up as 0xFF0000FF once it is opaque.
  constexpr uint32_t kBlack = 0xFF000000, kOpaqueRed = 0xFF0000FF;
  gal_test::Renderer r{"sdl"};
  if (!r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::Graphics& g = *r.graphics;
  // An open corner, 36 across and 16 down, and a closed square with sides of 16.
  const RValue corner = PathThrough({{4.5, 4.5}, {40.5, 4.5}, {40.5, 20.5}});
  const RValue square = PathThrough({{4.5, 4.5}, {20.5, 4.5}, {20.5, 20.5}, {4.5, 20.5}});
  // Left closed, the corner would also get a slanting line from its end back to its start. The
  // square stays closed on purpose.
  Call("path_set_closed", {corner, Num(0)});
  // The rows point at the two path values above, which must outlive the loop. In the first row the
  // start moves from (4.5, 4.5) to (10.5, 8.5), so the end moves to (46.5, 24.5): pixel (46, 23)
  // is lit and (46, 26) is past it. The absolute rows must ignore their x and y.
  const struct {
    const RValue* path;
    double x, y;
    bool absolute;
    std::vector<std::pair<int, int>> lit, dark;
  } rows[] = {
      // Moved by (6, 4): the original place stays dark, the end of the down stroke is drawn.
      {&corner,
       10.5,
       8.5,
       false,
       {{12, 8}, {30, 8}, {46, 12}, {46, 22}, {46, 23}},
       {{4, 4}, {30, 4}, {46, 26}}},
      {&corner, 50, 50, true, {{5, 4}, {30, 4}, {40, 19}}, {{30, 8}, {46, 12}}},
      // The left side, the square's last, closes the loop up to its start.
      {&square, 0, 0, true, {{10, 4}, {20, 12}, {12, 20}, {4, 12}, {4, 6}}, {{12, 12}}},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(g.BeginFrame());
    // Each row starts from a cleared frame; otherwise the strip of the row before could light
    // pixels that must be dark.
    g.targets.Clear(kBlack, 1.0f, 0, graphics::kClearColour);
    g.draw.SetColour(0x0000FF);
    Call("draw_path", {*row.path, Num(row.x), Num(row.y), Num(row.absolute ? 1 : 0)});
    const std::vector<uint32_t> frame = r.Frame();
    const auto at = [&](std::pair<int, int> p_pixel) {
      // The frame is stored row by row, so y is multiplied by the width before x is added.
      return frame[size_t(p_pixel.second) * gal_test::kWidth + size_t(p_pixel.first)];
    };
    for (const auto& pixel : row.lit)
      EXPECT_EQ(at(pixel), kOpaqueRed)
          << row.x << "," << row.y << " at " << pixel.first << "," << pixel.second;
    for (const auto& pixel : row.dark)
      EXPECT_EQ(at(pixel), kBlack) << row.x << "," << row.y << " at " << pixel.first << "," << pixel.second;
  }
  // Index 99 lies beyond the two paths made here, and the last error must still contain the
  // drawing message.
  EXPECT_NE(LastError([&] {
              Call("draw_path", {Num(99), Num(0), Num(0), Num(0)});
            }).find("Trying to drawn non-existing path."),
            std::string::npos);
}

}  // namespace
}  // namespace world
