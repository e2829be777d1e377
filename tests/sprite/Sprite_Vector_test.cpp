// Vector sprites' blocks: the shape list and the timeline read into records, the refusals of
// indices and counts that do not hold together and of gradient stops outside their range, the
// point cap, gradient colours and masks; both kinds written by the wad library and loaded through
// the sprite chunk.
#include "runner/sprite/Sprite_Vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "tests/host/Log_Capture.h"
#include "tools/wad/Wad_Sprites.h"

namespace sprite {
namespace {

// A block of little-endian words.
struct Words {
  std::vector<uint32_t> words;
  // Takes 64 bits so that a test can pass -1 and 0xFF0000FF alike; the low 32 bits are kept, so -1
  // is stored as 0xFFFFFFFF. Like F and Append, it returns the object itself, so a chain of calls
  // reads in the order of the block.
  Words& I(int64_t p_value) {
    words.push_back(uint32_t(p_value));
    return *this;
  }
  // Stores the float's bit pattern, not its value converted to an integer: 1.0f becomes the word
  // 0x3F800000.
  Words& F(float p_value) {
    uint32_t word;
    std::memcpy(&word, &p_value, 4);
    words.push_back(word);
    return *this;
  }
  Words& Append(const Words& p_other) {
    words.insert(words.end(), p_other.words.begin(), p_other.words.end());
    return *this;
  }
};

// The pieces of a subshape a test changes.
struct SubshapeDef {
  int32_t points = 3;
  // Held as 64-bit values and written one word each, although the reader keeps them as uint16_t.
  // Group derives the triangle count as size / 3, so the length has to be a multiple of three or
  // the words after the indices shift.
  std::vector<int64_t> triangles = {0, 1, 2};
  int32_t colours = 0;
  // The inner value indexes the subshape's own points, the outer one its fringe points, so each is
  // checked against a different count.
  std::vector<int64_t> fringe_edges;  // inner, outer pairs
  int32_t fringe_points = 0;
};

// A subshape changed from the default by p_change.
template <typename Change>
SubshapeDef With(Change&& p_change) {
  SubshapeDef def;
  p_change(def);
  return def;
}

// A solid fill.
Words Solid(uint32_t p_colour) {
  return Words{}.I(kVectorFillSolid).I(p_colour);
}

// A linear gradient fill of a shape list (which always carries the focal value) with its stops as
// position, colour pairs.
Words Gradient(const std::vector<std::pair<int64_t, uint32_t>>& p_stops) {
  Words fill;
  fill.I(kVectorFillGradient).I(0).F(-1);
  // Nine floats with 1 at places 0 and 4 and 0 elsewhere, the same pattern as the bitmap fill of
  // the timeline test.
  for (int i = 0; i < 9; ++i) fill.F(i == 0 || i == 4 ? 1.0f : 0.0f);
  fill.I(int64_t(p_stops.size()));
  for (const auto& [position, colour] : p_stops) fill.I(position).I(colour);
  return fill;
}

// One style group of one fill and one subshape (the counts of version 6 and later).
Words Group(const SubshapeDef& p_def, const Words& p_fill = Solid(0xFF0000FF)) {
  Words group;
  group.I(1).I(0).I(1);  // fills, lines, subshapes
  group.Append(p_fill);
  group.I(0).I(-1).I(-1);  // fill 0, no line, third index
  // Both lines of counts come before any of the arrays, and the arrays follow in a fixed order:
  // points, colours, triangle indices, fringe edges, fringe points. Triangles and edges are
  // counted whole, not by index: {0, 1, 2} is written as 1 and the edges {0, 0, 1, 1} as 2.
  group.I(p_def.points).I(p_def.colours).I(0).I(int64_t(p_def.triangles.size() / 3)).I(0).I(0);
  group.I(int64_t(p_def.fringe_edges.size() / 2)).I(p_def.fringe_points).I(0).I(0);
  // Integer division and remainder lay the points out in two columns 10 apart: the default three
  // are (0, 0), (10, 0) and (0, 10), a triangle with some area.
  for (int32_t i = 0; i < p_def.points; ++i) group.F(float(i % 2 * 10)).F(float(i / 2 * 10));
  for (int32_t i = 0; i < p_def.colours; ++i) group.I(0xFF00FF00);
  for (int64_t index : p_def.triangles) group.I(index);
  for (int64_t index : p_def.fringe_edges) group.I(index);
  for (int32_t i = 0; i < p_def.fringe_points; ++i) group.F(-1).F(-1);
  return group;
}

// A shape list: the skipped word, bounds, the groups, then the masks.
Words SvgBlock(const Words& p_group, const std::vector<std::vector<uint8_t>>& p_masks = {}) {
  Words block;
  // The bounds go left, right, top, bottom, so bounds[1] is the right edge. The 1 after them is
  // the count of style groups.
  block.I(0).F(0).F(20).F(0).F(20).I(1).Append(p_group);
  block.I(int64_t(p_masks.size())).I(16).I(2);
  for (const std::vector<uint8_t>& mask : p_masks) {
    // The length written is the unpadded one, while the bytes are filled up with zeros to a whole
    // word. The runs {0x83, 0x7F, 0x9A} give the length 3 and then the word 0x009A7F83, and the
    // reader has to step over the fourth byte to find what follows.
    block.I(int64_t(mask.size()));
    std::vector<uint8_t> padded = mask;
    padded.resize((mask.size() + 3) / 4 * 4);
    for (size_t at = 0; at < padded.size(); at += 4) {
      uint32_t word;
      std::memcpy(&word, padded.data() + at, 4);
      block.I(word);
    }
  }
  return block;
}

bool Read(const Words& p_block, bool p_svg, VectorData& r_data, std::string& r_error) {
  // The words are viewed as bytes in the host's own order, so the block is little-endian only on a
  // little-endian host.
  platform::ByteReader view(reinterpret_cast<const uint8_t*>(p_block.words.data()), p_block.words.size() * 4);
  return ReadVectorBlock(view, p_svg, r_data, r_error);
}

TEST(VectorBlockTest, AShapeListReadsItsStylesTrianglesAndMasks) {
  VectorData data;
  std::string error;
  ASSERT_TRUE(Read(SvgBlock(Group(With([](SubshapeDef& d) {
                              d.fringe_edges = {0, 0, 1, 1}, d.fringe_points = 2;
                            })),
                            {{0x83, 0x7F, 0x9A}}),
                   true, data, error))
      << error;
  ASSERT_EQ(data.groups.size(), 1u);
  const VectorStyleGroup& group = data.groups[0];
  EXPECT_EQ(group.fills[0].colour, 0xFF0000FFu);
  const VectorSubshape& shape = group.subshapes[0];
  EXPECT_EQ(shape.fill.PointCount(), 3u);
  EXPECT_EQ(shape.fill.triangles, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(shape.fill.fringe_edges, (std::vector<uint16_t>{0, 0, 1, 1}));
  EXPECT_FALSE(shape.fill.skipped);
  EXPECT_EQ(data.bounds[1], 20.0f);
  EXPECT_EQ(data.width, 16);
  ASSERT_EQ(data.masks.size(), 1u);
  // 4 ones, 128 zeros, 27 ones: two rows of two bytes hold the first 32 bits.
  std::vector<uint8_t> mask(4);
  // A run byte holds the bit value in its top bit and the length less one in the other seven: 0x83
  // is four ones, 0x7F 128 zeros, 0x9A 27 ones. That makes 159 bits for a mask of 32; the surplus
  // is ignored and the result is still true, since the mask was covered.
  EXPECT_TRUE(ExpandVectorMask(data.masks[0], mask));
  EXPECT_EQ(mask, (std::vector<uint8_t>{0xF0, 0, 0, 0}));
}

TEST(VectorBlockTest, RunsFillBitsMostSignificantFirstAndMustCoverTheMask) {
  struct Case {
    std::vector<uint8_t> runs;
    size_t bytes;
    bool whole;
    std::vector<uint8_t> mask;
  };
  const Case cases[] = {
      {{0x83, 0x00, 0x82}, 1, true, {0xF7}},                     // four 1-bits, one 0-bit, three 1-bits
      {{0x00, 0x86}, 1, true, {0x7F}},                           // one 0-bit, seven 1-bits
      {{0xFF, 0x8F}, 18, true, std::vector<uint8_t>(18, 0xFF)},  // runs of 128 and 16 bits
      {{0x83}, 1, false, {0xF0}},                                // the runs end after four bits
  };
  for (const Case& c : cases) {
    // The 0xAA filling shows that old contents do not survive, even where the runs end early:
    // {0x83} has to leave 0xF0, where merely setting its four bits would leave 0xFA.
    std::vector<uint8_t> mask(c.bytes, 0xAA);
    EXPECT_EQ(ExpandVectorMask(c.runs, mask), c.whole);
    EXPECT_EQ(mask, c.mask);
  }
}

TEST(VectorBlockTest, IndicesAndCountsThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char* what;
    SubshapeDef def;
    const char* message;
  };
  // Each case breaks one rule of an otherwise valid subshape. An index equal to its count is
  // already out of range: three points allow 0 to 2. In the two fringe cases {0, 2} fails on its
  // outer index against the 2 fringe points, {5, 0} on its inner index against the 3 vertices.
  const Case cases[] = {
      {"a triangle past the vertices", With([](SubshapeDef& d) {
         d.triangles = {0, 1, 3};
       }),
       "a fill triangle names point 3 of 3"},
      {"colours for fewer vertices", With([](SubshapeDef& d) { d.colours = 2; }),
       "a subshape has 2 colours for 3 vertices"},
      {"a fringe past its outer points", With([](SubshapeDef& d) {
         d.fringe_edges = {0, 2}, d.fringe_points = 2;
       }),
       "a fill fringe names point 2 of 2"},
      {"a fringe past the vertices", With([](SubshapeDef& d) {
         d.fringe_edges = {5, 0}, d.fringe_points = 1;
       }),
       "a fill fringe names point 5 of 3"},
  };
  for (const Case& c : cases) {
    VectorData data;
    // A marker no block here contains: if it is still 99 after the refusal, the caller's data was
    // not overwritten by a partial read.
    data.width = 99;
    std::string error;
    EXPECT_FALSE(Read(SvgBlock(Group(c.def)), true, data, error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_EQ(data.width, 99) << "nothing is committed: " << c.what;
  }
  Words cut = SvgBlock(Group({}));
  // Without masks the block ends in three words of mask count, width and height, preceded by the
  // three triangle indices. Dropping six words ends it right after the points, though the counts
  // still promise a triangle.
  cut.words.resize(cut.words.size() - 6);
  VectorData data;
  std::string error;
  EXPECT_FALSE(Read(cut, true, data, error));
  Words huge;
  // Nothing follows the count, so it has to be refused by comparing it with the bytes left, not by
  // first making room for that many groups.
  huge.I(0).F(0).F(1).F(0).F(1).I(0x7FFFFFFF);
  // The cut block above may have left its own message, and the comparison below must see only this
  // read's.
  error.clear();
  EXPECT_FALSE(Read(huge, true, data, error));
  EXPECT_EQ(error, "the style group count 2147483647 does not fit the block");
}

TEST(VectorBlockTest, GradientStopsOutsideTheirRangeAreRefused) {
  struct Case {
    int64_t position;
    const char* message;  // empty: taken
  };
  const Case cases[] = {
      {0, ""},
      {255, ""},
      {-1, "a gradient stop at -1 is outside 0..255"},
      {256, "a gradient stop at 256 is outside 0..255"},
      {-2147483647 - 1, "a gradient stop at -2147483648 is outside 0..255"},
  };
  // The tested position is always the first of two stops, the second being at 255. The case 255
  // therefore also shows that two stops at one position are accepted.
  for (const Case& c : cases) {
    VectorData data;
    std::string error;
    const bool taken =
        Read(SvgBlock(Group({}, Gradient({{c.position, 0xFF0000FF}, {255, 0xFFFFFFFF}}))), true, data, error);
    EXPECT_EQ(taken, c.message[0] == '\0') << c.position;
    EXPECT_EQ(error, c.message) << c.position;
    if (taken) {
      EXPECT_EQ(data.groups[0].fills[0].stops[0].position, c.position);
    }
  }
}

TEST(VectorBlockTest, ASubshapeOverTheCapIsKeptButSkippedWithItsMessage) {
  host::testing_support::LogCapture log;
  VectorData data;
  std::string error;
  // Too many points is not an error as a bad index is: the read succeeds and only the fill is
  // marked as skipped. Indices are kept in 16 bits, which reach 65535, so 70000 points could not
  // all be named.
  ASSERT_TRUE(Read(SvgBlock(Group(With([](SubshapeDef& d) { d.points = 70000; }))), true, data, error))
      << error;
  EXPECT_TRUE(data.groups[0].subshapes[0].fill.skipped);
  EXPECT_EQ(log.CountOf("SWF/Vector subshape has too many verts!!"), 1u);
}

TEST(VectorBlockTest, ATimelineNamesItsItemsAndLinksBitmapFills) {
  Words block;
  block.I(0x80000004).I(8).I(0x11223344);      // shared block of 4 bytes, version 8
  block.I(2);                                  // items
  block.I(2).I(7).I(5).I(4).I(4).I(-1);        // bitmap item 7 (kind 5, 4 x 4, texture -1)
  block.I(1).I(9).F(0).F(20).F(0).F(20).I(1);  // shape item 9, one group
  block.I(1).I(0).I(1);                        // one fill, no lines, one subshape
  block.I(3).I(0).I(7);                        // bitmap fill of kind 0 naming item 7
  for (int i = 0; i < 9; ++i) block.F(i == 0 || i == 4 ? 1.0f : 0.0f);
  block.I(0).I(-1).I(-1).I(3).I(0).I(0).I(1).I(0).I(0).I(0).I(0).I(0).I(0);
  block.F(0).F(0).F(10).F(0).F(0).F(10).I(0).I(1).I(2);
  block.I(0).I(1).F(0).F(400).F(0).F(200).I(0).I(20).I(10);  // timeline: 1 frame, bounds in twips
  block.I(1).F(0).F(400).F(0).F(200);                        // one object
  block.I(1).I(1).I(1).I(0);                                 // visible, item 1, depth 1, no clip
  block.I(255).I(128).I(64).I(255).I(1).I(2).I(3).I(4);      // multiplier and adder, blue first
  for (int i = 0; i < 4; ++i) block.I(0);
  block.F(1).F(0).F(0).F(0).F(1).F(0).I(0).I(0).I(0);
  VectorData data;
  std::string error;
  ASSERT_TRUE(Read(block, false, data, error)) << error;
  EXPECT_EQ(data.version, 8);
  EXPECT_EQ(data.shared.size(), 4u);
  ASSERT_EQ(data.items.size(), 2u);
  // The fill names its bitmap by the item's id, 7, and the reader turns that into the item's place
  // in the list, 0. A display object's item is already such a place: 1 means the shape with id 9.
  EXPECT_EQ(data.items[1].groups[0].fills[0].bitmap_item, 0);
  EXPECT_EQ(data.bounds[1], 20.0f) << "twips to pixels";
  ASSERT_EQ(data.frames.size(), 1u);
  const VectorObject& object = data.frames[0].objects[0];
  EXPECT_EQ(object.item, 1);
  // The first and third words change places, so 255, 128, 64, 255 in the block is read as 64, 128,
  // 255, 255.
  EXPECT_EQ((std::vector<int32_t>(object.multiplier, object.multiplier + 4)),
            (std::vector<int32_t>{64, 128, 255, 255}));
  EXPECT_EQ((std::vector<int32_t>(object.second_adder, object.second_adder + 4)),
            (std::vector<int32_t>{0, 2, 1, 4}));

  Words bad = block;
  // The object's record is the last 25 words: 4 from visible to clip, 8 of multiplier and adder, 4
  // zeros, then 6 floats and 3 zeros. Its item is the second of them, hence the + 1. Any word
  // added to the end of the block changes this offset.
  bad.words[bad.words.size() - 25 + 1] = 5;  // the object names item 5 of 2
  EXPECT_FALSE(Read(bad, false, data, error));
  EXPECT_EQ(error, "a display object names item 5 of 2");
}

// Vector sprites written by the wad library into a sprite chunk and loaded into the table.
class VectorSpriteLoad : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the table is emptied while m_sprites and
  // the file's bytes still exist.
  void TearDown() override { sprite::Sprites_Free(); }

  // Kind 1 is written as a timeline with its shape in an item, kind 3 as a plain shape list. The
  // box is inclusive, 0..15 by 0..1, which makes each mask 32 bits.
  static wad::SpriteDesc Vector(const char* p_name, int32_t p_kind, int32_t p_frames) {
    wad::SpriteDesc desc;
    desc.name = p_name;
    desc.kind = p_kind;
    desc.width = 16, desc.height = 2;
    desc.bbox_left = 0, desc.bbox_top = 0, desc.bbox_right = 15, desc.bbox_bottom = 1;  // 2 rows of 2 bytes
    wad::VectorDesc vector;
    wad::VectorShapeDesc shape;
    shape.colour = 0xFF00FF00;
    shape.points = {0, 0, 16, 0, 0, 2};
    shape.triangles = {0, 1, 2};
    shape.fringe_edges = {0, 0};
    shape.fringe_points = {-1, -1};
    vector.shapes.push_back(shape);
    vector.bounds = {0, 16, 0, 2};
    vector.width = 16, vector.height = 2, vector.frames = p_frames;
    // Frame n starts with a run of n + 1 ones, so that masks of different frames can be told
    // apart; the 128 zeros of 0x7F more than fill the rest. Frame 2 has 0x82, three ones, and its
    // first byte expands to 0xE0.
    for (int32_t frame = 0; frame < p_frames; ++frame) vector.masks.push_back({uint8_t(0x80 | frame), 0x7F});
    desc.vector = vector;
    return desc;
  }
  bool Load(const std::vector<std::optional<wad::SpriteDesc>>& p_slots, std::string& r_error) {
    wad::WadWriter writer;
    wad::AddSprites(writer, p_slots);
    // Kept in the fixture and not in a local, so the bytes handed to the loader outlive this call.
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    for (const wad::ChunkPlace& chunk : m_file.chunks)
      if (chunk.tag == "SPRT")
        return sprite::Sprite_LoadChunk({m_file.bytes.data() + chunk.offset + 8, chunk.size}, m_file.bytes,
                                        &r_error);
    // Reached only when the file has no sprite chunk; r_error is then left as it was, so a failure
    // with an empty message points here.
    return false;
  }

  sprite::SpriteSystem m_sprites;
  wad::WadFile m_file;
};

TEST_F(VectorSpriteLoad, BothKindsReadTheirShapesFramesAndMasks) {
  std::string error;
  ASSERT_TRUE(Load({Vector("swf", 1, 3), Vector("svg", 3, 1)}, error)) << error;
  const struct {
    int32_t index;
    int32_t frames;
  } cases[] = {{0, 3}, {1, 1}};
  for (const auto& c : cases) {
    const sprite::CSprite* loaded = sprite::FindSpriteByIndex(c.index);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->vector, nullptr) << loaded->name;
    EXPECT_EQ(loaded->frame_count, c.frames) << loaded->name;
    const std::vector<sprite::VectorStyleGroup>& groups =
        c.index == 0 ? loaded->vector->items.at(0).groups : loaded->vector->groups;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].fills[0].colour, 0xFF00FF00u);
    EXPECT_EQ(groups[0].subshapes[0].fill.fringe_points, (std::vector<float>{-1, -1}));
    ASSERT_EQ(loaded->runtime_masks.size(), size_t(c.frames)) << loaded->name;
    for (int32_t frame = 0; frame < c.frames; ++frame)  // frame + 1 set bits, then clear ones
      EXPECT_EQ(loaded->runtime_masks[size_t(frame)][0], uint8_t(0xFF00 >> (frame + 1))) << loaded->name;
  }
  EXPECT_EQ(sprite::FindSpriteByIndex(0)->vector->bounds[1], 16.0f);
}

TEST_F(VectorSpriteLoad, TheSizeIsTheBlocksOrWithoutMasksItsBounds) {
  // The record says 16 x 2 each time; the block 30 x 5, its bounds 4..20.5 across, 1..7.9 down.
  const struct {
    int32_t kind;
    bool masks;
    int32_t width, height;
  } cases[] = {{1, true, 30, 5}, {3, true, 30, 5}, {1, false, 20, 7}, {3, false, 16, 6}};
  std::vector<std::optional<wad::SpriteDesc>> slots;
  for (const auto& c : cases) {
    wad::SpriteDesc desc = Vector("sized", c.kind, 1);
    desc.vector->width = 30, desc.vector->height = 5;
    desc.vector->bounds = {4, 20.5f, 1, 7.9f};
    if (!c.masks) desc.vector->masks.clear();
    slots.push_back(desc);
  }
  std::string error;
  ASSERT_TRUE(Load(slots, error)) << error;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const sprite::CSprite* loaded = sprite::FindSpriteByIndex(int32_t(i));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, cases[i].width) << i;
    EXPECT_EQ(loaded->height, cases[i].height) << i;
  }
}

TEST_F(VectorSpriteLoad, ATriangleNamingAVertexPastItsCountRefusesTheChunk) {
  wad::SpriteDesc bad = Vector("bad", 3, 1);
  bad.vector->shapes[0].triangles = {0, 1, 3};
  std::string error;
  // The valid sprite comes first, so it has been read by the time the bad one fails if slots are
  // taken in order; the count of 0 below shows that it is not left in the table.
  EXPECT_FALSE(Load({Vector("good", 3, 1), bad}, error));
  EXPECT_NE(error.find("a fill triangle names point 3 of 3"), std::string::npos) << error;
  EXPECT_EQ(sprite::SpriteCount(), 0) << "nothing of the chunk is kept";
}

TEST(VectorGradientTest, ColoursBlendBetweenStopsByteByByte) {
  VectorFill gradient;
  gradient.type = kVectorFillGradient;
  EXPECT_EQ(VectorGradientColour(gradient, 10), 0u) << "no stops";
  gradient.stops = {{0, 0x00000000}, {255, 0xFFFFFFFF}};
  struct Case {
    int32_t position;
    uint32_t colour;
  };
  // 0x7F and not 0x80 at 128 agrees with a weight out of 256, truncated twice: 128 * 256 / 255
  // gives 128, and 255 * 128 / 256 gives 127. Positions outside the stops, 300 and -5, take the
  // colour of the nearest end.
  for (const Case& c : {Case{128, 0x7F7F7F7F}, Case{300, 0xFFFFFFFF}, Case{-5, 0}, Case{0, 0}})
    EXPECT_EQ(VectorGradientColour(gradient, c.position), c.colour) << c.position;
  // Two stops at 100 make a hard edge: position 100 still belongs to the stretch from 10 and gives
  // the first one's colour, and the second one's shows only beyond it.
  gradient.stops = {{10, 0xFF0000FF}, {100, 0xFF00FF00}, {100, 0xFFFF0000}};
  EXPECT_EQ(VectorGradientColour(gradient, 5), 0xFF0000FFu) << "before the first stop";
  EXPECT_EQ(VectorGradientColour(gradient, 100), 0xFF00FF00u) << "at a stop: w is 256, its own colour";
  EXPECT_EQ(VectorGradientColour(gradient, 200), 0xFFFF0000u) << "past the last stop";
  // With no stretch leading up to them, the distance between the stops is zero, so a weight cannot
  // be had by dividing by it; the first stop's colour is expected.
  gradient.stops = {{100, 0xFF00FF00}, {100, 0xFFFF0000}};
  EXPECT_EQ(VectorGradientColour(gradient, 100), 0xFF00FF00u) << "two stops at one position: w is 0";
}

}  // namespace
}  // namespace sprite
