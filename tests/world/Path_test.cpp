/*
 * Checks the path geometry on CPath objects alone, and then the global table that holds paths by
 * index. The geometry tests build a path from control points with MakePath and look at its
 * computed points, length and interpolated positions. The edit test changes one path step by step,
 * so each expected value depends on the steps before it. The table tests fill the slots from a
 * chunk written in memory or through the calls that scripts use, and they check that a refused
 * chunk leaves the table as it was.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/world/Path_Class.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/World_Fixture.h"
#include "tools/wad/Wad_Assets.h"

namespace world {
namespace {

using testing_support::WorldTest;

// The entries are x, y and speed. Each side is 100 long, so the outline measures 400 closed and
// 300 open.
const std::vector<PathPoint> kSquare = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};

// Load is given the whole description at once, so the path returned is already computed and can be
// measured directly.
CPath MakePath(const std::vector<PathPoint>& p_points, bool p_closed, PathKind p_kind = PathKind::Straight,
               uint32_t p_precision = 4) {
  CPath path;
  path.Load(uint32_t(p_kind), p_closed, p_precision, p_points);
  return path;
}

TEST(PathTest, StraightPathsMeasureAndPlacePositionsAlongTheirLength) {
  struct Case {
    bool closed;
    float t;
    float x, y;
  };
  // Positions are fractions of the length. At 0.875 the closed square is 350 along, halfway down
  // the last side from (0, 100) to (0, 0), hence (0, 50). Values below 0 or above 1 stop at the
  // nearer end.
  const CPath closed = MakePath(kSquare, true);
  EXPECT_EQ(closed.Computed().size(), 5u) << "the first point repeated";
  EXPECT_EQ(closed.GetLength(), 400);
  const CPath open = MakePath(kSquare, false);
  EXPECT_EQ(open.GetLength(), 300);
  for (const Case& c :
       {Case{true, 0.5f, 100, 100}, Case{true, 0.25f, 100, 0}, Case{true, 0.875f, 0, 50}, Case{true, 1, 0, 0},
        Case{true, 7, 0, 0}, Case{false, 0.25f, 75, 0}, Case{false, -1, 0, 0}, Case{false, 1, 0, 100}}) {
    const PathPoint at = (c.closed ? closed : open).GetPosition(c.t);
    EXPECT_FLOAT_EQ(at.x, c.x) << c.closed << " " << c.t;
    EXPECT_FLOAT_EQ(at.y, c.y) << c.closed << " " << c.t;
  }
  // Speeds interpolate like the coordinates.
  const CPath ramp = MakePath({{0, 0, 0}, {10, 0, 200}}, false);
  // A quarter of the way from speed 0 to speed 200 is 50.
  EXPECT_FLOAT_EQ(ramp.GetPosition(0.25f).speed, 50);
  const CPath empty;
  // The two fallbacks differ: a position on an empty path has speed 100, while a point that does
  // not exist has speed 1.
  EXPECT_EQ(empty.GetPosition(0.5f).speed, 100);
  const PathPoint none = empty.GetPoint(-1);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.speed, 1);
}

TEST(PathTest, SmoothPathsSubdivideTheirPiecesToThePrecision) {
  const std::vector<PathPoint> points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
  const CPath flat = MakePath(points, false, PathKind::Smooth, 0);
  // Precision 0 does not subdivide at all, which leaves the two ends of the open path, the second
  // at (100, 100).
  ASSERT_EQ(flat.Computed().size(), 2u);
  EXPECT_EQ(flat.Computed()[1].x, 100);
  EXPECT_EQ(flat.Computed()[1].y, 100);
  // Precision 1: the one piece adds its middle (A + 2B + C) / 4 with A, C the midpoints.
  const CPath one = MakePath(points, false, PathKind::Smooth, 1);
  ASSERT_EQ(one.Computed().size(), 3u);
  // A is (50, 0), B is (100, 0) and C is (100, 50), which gives the middle (87.5, 12.5).
  EXPECT_FLOAT_EQ(one.Computed()[1].x, (50 + 200 + 100) / 4.0f);
  EXPECT_FLOAT_EQ(one.Computed()[1].y, (0 + 0 + 50) / 4.0f);
  // Deeper precision adds points only where the control points lie more than 4 pixels apart.
  const CPath deep = MakePath(points, false, PathKind::Smooth, 8);
  EXPECT_GT(deep.Computed().size(), one.Computed().size());
  // Halving a piece fully to depth 8 would add 255 inner points to the two ends. Staying below 257
  // shows that short pieces stop early.
  EXPECT_LT(deep.Computed().size(), 2u + 255u);
  const CPath tiny = MakePath({{0, 0, 100}, {1, 0, 100}, {1, 1, 100}}, false, PathKind::Smooth, 8);
  // With control points one pixel apart the first middle point is still added, but no deeper ones,
  // so the size is the same as with precision 1.
  EXPECT_EQ(tiny.Computed().size(), 3u);
  // A closed curve ends where it began.
  const CPath loop = MakePath(kSquare, true, PathKind::Smooth, 2);
  EXPECT_EQ(loop.Computed().front().x, loop.Computed().back().x);
  EXPECT_EQ(loop.Computed().front().y, loop.Computed().back().y);
}

TEST(PathTest, EditsAndTransformationsRebuildThePath) {
  CPath path = MakePath(kSquare, false);
  path.SetPrecision(12);
  EXPECT_EQ(path.GetPrecision(), 8u);
  path.SetKind(5);
  EXPECT_EQ(path.GetKind(), 0u);
  path.InsertPoint(9, 1, 1, 1);  // out of range
  EXPECT_EQ(path.GetNumber(), 4);
  path.DeletePoint(3);
  // Without the last corner two sides of 100 remain, which also shows that the length is computed
  // anew after an edit.
  EXPECT_EQ(path.GetLength(), 200);
  path.Shift(10, 0);
  EXPECT_EQ(path.GetPoint(0).x, 10);
  path.Mirror();  // about x = 60
  EXPECT_EQ(path.GetPoint(0).x, 110);
  path.Reverse();
  // Before the reversal the last point was (100, 100), shifted to x = 110 and mirrored to x = 10;
  // it now comes first.
  EXPECT_EQ(path.GetPoint(0).y, 100);
  path.Rotate(90);  // about (60, 50): (10, 100) -> (110, 100)
  EXPECT_NEAR(path.GetPoint(0).x, 110, 1e-4);
  EXPECT_NEAR(path.GetPoint(0).y, 100, 1e-4);
  // The path reads from the list it is extending. It must add its three points once and end with
  // six, not run on after its own growth.
  path.Append(&path);
  EXPECT_EQ(path.GetNumber(), 6);
  path.Clear();
  EXPECT_EQ(path.GetLength(), 0);
  EXPECT_EQ(path.GetKind(), 0u);
}

class PathTableTest : public WorldTest {
 protected:
  // The written file is kept in m_file so that a test can damage its bytes and load them again.
  // One reader spans the whole file, the other starts 8 bytes into the chunk, behind its header.
  bool LoadPaths(const std::vector<std::optional<wad::PathDesc>>& p_paths) {
    wad::WadWriter writer;
    wad::AddPaths(writer, p_paths);
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    platform::ByteReader file(m_file.bytes.data(), m_file.bytes.size());
    platform::ByteReader payload(m_file.bytes.data() + chunk.offset + 8, chunk.size);
    return PathChunkLoad(payload, file);
  }
};

TEST_F(PathTableTest, TheChunkFillsTheTableAndAMalformedOneChangesNothing) {
  wad::PathDesc square{"pth_square", 0, true, 4, kSquare};
  wad::PathDesc curve{"pth_curve", 1, false, 3, {{0, 0, 50}, {10, 0, 100}}};
  // The empty entry takes up index 1, so the curve is found at 2; the total counts that slot and
  // the number of existing paths does not.
  ASSERT_TRUE(LoadPaths({square, std::nullopt, curve}));
  EXPECT_EQ(PathCount(), 3);
  EXPECT_EQ(PathCountExisting(), 2);
  EXPECT_EQ(PathFindByName("pth_curve"), 2);
  EXPECT_STREQ(PathGetName(1), "<undefined>");
  EXPECT_EQ(PathGet(0)->GetLength(), 400);
  EXPECT_EQ(PathGet(2)->GetKind(), 1u);
  EXPECT_EQ(PathGet(2)->GetPrecision(), 3u);
  EXPECT_EQ(PathGet(2)->GetPoint(0).speed, 50);
  // Points running past the end of the file: refused, the table as it was.
  const size_t record = platform::ByteReader(m_file.bytes.data(), m_file.bytes.size())
                            .U32At(m_file.chunks.front().offset + 8 + 4);
  // This byte makes the first record claim far more points than the file holds, while the rest of
  // the chunk stays as it was written.
  m_file.bytes[record + 19] = 0x7F;
  const wad::ChunkPlace& chunk = m_file.chunks.front();
  platform::ByteReader file(m_file.bytes.data(), m_file.bytes.size());
  EXPECT_FALSE(PathChunkLoad(platform::ByteReader(m_file.bytes.data() + chunk.offset + 8, chunk.size), file));
  EXPECT_EQ(PathCount(), 3);
  EXPECT_EQ(PathFindByName("pth_square"), 0);
}

TEST_F(PathTableTest, ScriptsAddDuplicateAssignAndDeletePaths) {
  EXPECT_EQ(PathAdd(), 0);
  EXPECT_STREQ(PathGetName(0), "__newpath0");
  EXPECT_EQ(PathCapacity(), 11);
  PathGet(0)->AddPoint(0, 0, 100);
  PathGet(0)->AddPoint(30, 40, 100);
  EXPECT_EQ(PathDuplicate(0), 1);
  // From (0, 0) to (30, 40) is 50, and the closing line back makes it 100.
  EXPECT_EQ(PathGet(1)->GetLength(), 100) << "new paths are closed: there and back";
  EXPECT_EQ(PathDuplicate(7), -1);
  EXPECT_TRUE(PathDelete(1));
  EXPECT_FALSE(PathExists(1));
  EXPECT_TRUE(PathAssign(1, 0)) << "an empty target slot gets a new path";
  EXPECT_EQ(PathGet(1)->GetLength(), 100);
  bool assigned = true;
  const std::string output = script::testing_support::CapturedOutput([&] { assigned = PathAssign(0, 0); });
  EXPECT_FALSE(assigned);
  EXPECT_NE(output.find("ERROR: Can not assign a path to itself!"), std::string::npos);
  std::vector<int32_t> ids;
  PathCollectIds(ids);
  // The assignment filled the deleted slot 1 again, so both indices are listed.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1}));
  PathFreeAll();
  EXPECT_EQ(PathCount(), 0);
}

}  // namespace
}  // namespace world
