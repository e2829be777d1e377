// Vertex formats and vertex buffers: format layout and ids, the checking builder, freezing,
// drawing (copied into the batch or from the device buffer), and the fills and updates.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Vertex_Buffer.h"
#include "runner/script/Script_Host.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace graphics_test {
namespace {

// Runs the vertex builtins by name, as a script would, and checks both what they return and the
// format and buffer objects that G() holds. A format is begun, given its elements and ended; a
// buffer is then begun with that format, filled vertex by vertex and ended, after which it can be
// submitted, frozen or copied. Format and Vertex wrap the two filling steps for the tests. Error
// paths go through Raised, which yields the message, or an empty text when the call succeeds.
class VertexTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    data::RegisterBufferBuiltins();
  }
  void TearDown() override {
    // Script buffers made by a test are released here, before the base class tears down the rest.
    data::FreeAllBuffers();
    GraphicsBuiltinTest::TearDown();
  }
  // A format of the named adders, in order.
  RValue Format(std::initializer_list<const char*> p_adders) {
    // The format under construction is shared state rather than a handle, so the adders take no
    // buffer or format argument and two formats cannot be built at once.
    Call("vertex_format_begin");
    for (const char* adder : p_adders) Call(adder);
    return Call("vertex_format_end");
  }
  RValue PositionColour() { return Format({"vertex_format_add_position", "vertex_format_add_colour"}); }
  // One vertex of position and colour.
  void Vertex(const RValue& p_buffer, double p_x, double p_y, double p_colour) {
    // This is the element order of PositionColour, so the colour call completes the vertex and no
    // out of order warning is logged.
    Call("vertex_position", {p_buffer, Num(p_x), Num(p_y)});
    Call("vertex_colour", {p_buffer, Num(p_colour), Num(1)});
  }
  // Use it only with a live buffer reference, because the table's answer is dereferenced directly.
  graphics::VertexBuffer& Buffer(const RValue& p_ref) { return *G().vertex_buffers.Find(Id(p_ref)); }
};

TEST_F(VertexTest, FormatsLayOutElementsInOrderAndNeverReuseIds) {
  EXPECT_EQ(Real(Call("vertex_format_begin")), -1);
  const RValue empty = Call("vertex_format_end");
  // A reference carries its kind in the upper 32 bits and its index in the lower ones. A format
  // without elements is legal and has a size of 0 bytes.
  EXPECT_EQ(empty.v64 >> 32, 0x8000003);
  EXPECT_EQ(Id(empty), 16777216);
  EXPECT_EQ(G().vertex_formats.Find(uint32_t(Id(empty)))->ByteSize(), 0u);

  const RValue format =
      Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const RValue info = Call("vertex_format_get_info", {format});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_EQ(script::RValueToReal(*info.pObj->FindVariableByName("stride")), 24);
  const RValue* elements = info.pObj->FindVariableByName("elements");
  ASSERT_EQ(script::ArrayLength(*elements), 3);
  // Each offset is the sum of the sizes before it: three floats take 12 bytes and the colour 4, so
  // the texture coordinate starts at 16, and its 8 bytes bring the stride to 24.
  const double offsets[3] = {0, 12, 16};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(script::RValueToReal(*elements->pArray->m_elements[i].pObj->FindVariableByName("offset")),
              offsets[i]);

  Call("vertex_format_delete", {empty});
  EXPECT_TRUE(script::IsUndefined(Call("vertex_format_get_info", {empty})));
  // No format has id 5. The two formats above took 16777216 and 16777217, so the next is 16777218,
  // whatever has been deleted in between.
  Call("vertex_format_delete", {Num(5)});
  EXPECT_EQ(Id(Format({})), 16777218);

  Call("vertex_format_begin");
  // The custom element ends up as a texture coordinate with index 0, so the ordinary texcoord
  // added after it must move on to semantic index 1.
  Call("vertex_format_add_custom", {Num(2), Num(5)});
  Call("vertex_format_add_texcoord");
  const RValue custom = Call("vertex_format_end");
  const graphics::VertexFormat* two = G().vertex_formats.Find(uint32_t(Id(custom)));
  EXPECT_EQ(two->Elements()[0].usage, graphics::kUsageTexCoord);
  EXPECT_EQ(two->Descs()[1].semantic_index, 1u);
}

// Every usage a custom element may take names its own input semantic, both ways.
// Vertex buffer references are live while their index lies inside the table's slots, surface
// references while it lies below the next surface id (handle_parse and the handle texts of JSON
// ask).
TEST_F(VertexTest, HandleChecksOfVertexBuffersAndSurfaces) {
  const int32_t buffer = Id(Call("vertex_create_buffer"));
  const int32_t surface = Id(Call("surface_create", {Num(4), Num(4)}));
  int32_t live = 0, highest = -1, slots = 0;
  graphics::VertexBufferCounts(&live, &highest, &slots);
  constexpr uint32_t kVertexBufferTag = 0x8000002, kSurfaceTag = 0x8000004;
  // The cases sit on the edges of each range: slots is the first index outside the table, and
  // surface + 1 is the next surface id, not handed out yet. The index -1 is invalid for both
  // kinds.
  const struct {
    uint32_t tag;
    int32_t index;
    bool live;
  } cases[] = {{kVertexBufferTag, buffer, true},  {kVertexBufferTag, slots, false},
               {kVertexBufferTag, -1, false},     {kSurfaceTag, surface, true},
               {kSurfaceTag, surface + 1, false}, {kSurfaceTag, surface + 1000, false},
               {kSurfaceTag, -1, false}};
  for (const auto& test : cases)
    EXPECT_EQ(script::IsHandleValid(test.tag, test.index), test.live) << test.tag << " " << test.index;
}

TEST_F(VertexTest, EveryCustomUsageHasItsSemantic) {
  // Ordered by usage number, which starts at 1: usage 4 is found at index 3, TEXCOORD.
  const char* const kNames[] = {"POSITION",     "COLOR", "NORMAL",  "TEXCOORD", "BLENDWEIGHT",
                                "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL", "TESSFACTOR",
                                "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
  for (uint32_t usage = 1; usage <= 14; ++usage) {
    EXPECT_STREQ(graphics::VertexUsageSemantic(usage), kNames[usage - 1]) << usage;
    EXPECT_EQ(graphics::VertexUsageOfSemantic(kNames[usage - 1]), usage) << kNames[usage - 1];
  }
  Call("vertex_format_begin");
  // 14 is the highest usage accepted; FormatConstructionErrors shows 15 being refused.
  ASSERT_EQ(Raised([&] { Call("vertex_format_add_custom", {Num(1), Num(14)}); }), "");
  const RValue format = Call("vertex_format_end");
  const graphics::VertexFormat* made = G().vertex_formats.Find(uint32_t(Id(format)));
  ASSERT_EQ(made->Descs().size(), 1u);
  EXPECT_STREQ(made->Descs()[0].semantic_name, "SAMPLE");
}

TEST_F(VertexTest, TheEndOfARunFreesEveryFormatAndIdsKeepCounting) {
  const RValue first = PositionColour();
  const RValue deleted = PositionColour();
  // One format is deleted by hand first, so the release of all formats also meets an id that is
  // already gone.
  Call("vertex_format_delete", {deleted});
  const RValue last = PositionColour();
  G().FreeAllVertexFormats();
  for (const RValue* format : {&first, &deleted, &last})
    EXPECT_EQ(G().vertex_formats.Find(uint32_t(Id(*format))), nullptr);
  G().FreeAllVertexFormats();  // a second release finds nothing to do
  EXPECT_EQ(Id(PositionColour()), Id(last) + 1) << "a later run's formats take new ids";
}

TEST_F(VertexTest, FormatConstructionErrors) {
  // Nothing has been begun at this point, so both the end and an adder must refuse.
  EXPECT_EQ(Raised([&] { Call("vertex_format_end"); }),
            "vertex_format_end(): Can't end format, you haven't started one yet.");
  EXPECT_EQ(Raised([&] { Call("vertex_format_add_normal"); }),
            "vertex_format_add_normal(): haven't started a new format.");
  Call("vertex_format_begin");
  EXPECT_EQ(Raised([&] { Call("vertex_format_begin"); }),
            "vertex_format_begin(): Can't start a new format, still creating another one.");
  // A format holds at most 32 elements; the 33rd is refused and the format stays open.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Raised([&] { Call("vertex_format_add_position"); }), "") << i;
  EXPECT_EQ(Raised([&] { Call("vertex_format_add_position"); }),
            "vertex_format_add_position(): Too many elements");
  // The format is already full here, yet the messages are about type and usage, so those arguments
  // are checked before the element count.
  EXPECT_EQ(Raised([&] {
              Call("vertex_format_add_custom", {Num(7), Num(1)});
            }),
            "vertex_format_add_custom(): illegal types");
  EXPECT_EQ(Raised([&] {
              Call("vertex_format_add_custom", {Num(1), Num(15)});
            }),
            "vertex_format_add_custom(): illegal usage");
  // None of the refused calls added anything, and the format can still be ended normally.
  const RValue full = Call("vertex_format_end");
  EXPECT_EQ(G().vertex_formats.Find(uint32_t(Id(full)))->Elements().size(), 32u);
}

TEST_F(VertexTest, TheBuilderTakesElementsInAnyOrderAndWholeVertices) {
  const RValue format =
      Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const RValue buffer = Call("vertex_create_buffer");
  Call("vertex_begin", {buffer, format});
  host::testing_support::LogCapture log;
  // One warning is logged for each earlier element of the vertex that is still unwritten. The
  // texture coordinate skips position and colour and gives two, the colour skips only the position
  // and gives one, and the position, being first, gives none.
  Call("vertex_texcoord", {buffer, Num(0.25), Num(0.5)});
  Call("vertex_colour", {buffer, Num(0x102030), Num(0.5)});
  Call("vertex_position_3d", {buffer, Num(1), Num(2), Num(3)});
  EXPECT_EQ(log.CountOf("warning - vertex_texcoord - vertex buffer is being filled out of order"), 2u);
  EXPECT_EQ(log.CountOf("warning - vertex_colour - vertex buffer is being filled out of order"), 1u);
  EXPECT_EQ(log.CountOf("vertex_position_3d - vertex buffer"), 0u);
  graphics::VertexBuffer& vertices = Buffer(buffer);
  // The vertex counts only once all three of its elements are in, and each lands at its format
  // offset regardless of the order of the calls.
  EXPECT_EQ(vertices.vertex_count, 1);
  const float expected_floats[3] = {1, 2, 3};
  EXPECT_EQ(std::memcmp(vertices.data.data(), expected_floats, 12), 0);
  uint32_t colour = 0;
  std::memcpy(&colour, vertices.data.data() + 12, 4);
  // Alpha goes into the top byte: 0.5 * 255 is 127.5, which is cut to 127, or 0x7F.
  EXPECT_EQ(colour, 0x7F102030u);

  const struct {
    // Alpha is clamped to the range 0 to 1 before it is scaled, so 1.5 gives 255 and -0.2 gives 0.
    double alpha;
    uint32_t byte;
  } alphas[] = {{1.5, 255}, {-0.2, 0}, {0.5, 127}};
  const RValue colours = Format({"vertex_format_add_colour"});
  const RValue small = Call("vertex_create_buffer");
  Call("vertex_begin", {small, colours});
  for (const auto& a : alphas) {
    // The colour passed in has its own top byte of 0xFF, which the alpha argument must replace and
    // not merge with. With a single element in the format, each call completes a vertex of 4
    // bytes, so the last vertex is the one just written.
    Call("vertex_colour", {small, Num(0xFF00FF00u), Num(a.alpha)});
    std::memcpy(&colour, Buffer(small).data.data() + 4 * (Buffer(small).vertex_count - 1), 4);
    EXPECT_EQ(colour >> 24, a.byte) << a.alpha;
  }

  Call("vertex_begin", {buffer, format});
  Call("vertex_position_3d", {buffer, Num(1), Num(2), Num(3)});
  EXPECT_EQ(Raised([&] {
              Call("vertex_position_3d", {buffer, Num(1), Num(2), Num(3)});
            }),
            "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
  // The vertex is still half written, and a normal is not in this format, so the missing element
  // is reported.
  EXPECT_EQ(Raised([&] {
              Call("vertex_normal", {buffer, Num(1), Num(2), Num(3)});
            }),
            "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  // A refused end leaves the builder open, so the script could still complete the vertex.
  EXPECT_EQ(Raised([&] { Call("vertex_end", {buffer}); }), "Must finish writing vertex before end.");
  EXPECT_TRUE(Buffer(buffer).BuilderOpen());
  // The new buffer has never been begun or ended, and that alone is enough for submit to refuse
  // it.
  EXPECT_EQ(Raised([&] {
              Call("vertex_submit", {Call("vertex_create_buffer"), Num(4), Num(-1)});
            }),
            "vertex_submit: Must finish with vertex_end() before submitting.");
}

TEST_F(VertexTest, ReleaseModeAppendsInFormatOrderAndLeavesBadBuffersAlone) {
  const RValue format = PositionColour();
  const RValue buffer = Call("vertex_create_buffer_ext", {Num(256)});
  // The mode belongs to the builtins as a whole and not to one buffer, so it has to be switched
  // back on before the last check below.
  graphics::SetVertexBuiltinCheckingMode(false);
  Call("vertex_position", {buffer, Num(1), Num(2)});  // the builder is closed: nothing written
  EXPECT_EQ(Buffer(buffer).used_bytes, 0u);
  Call("vertex_begin", {buffer, format});
  // 40 vertices of 12 bytes need 480 bytes, more than the 256 the buffer was created with, so it
  // must grow while being filled.
  for (int i = 0; i < 40; ++i) Vertex(buffer, i, 2 * i, 0x00FF00);
  // With checking off, a handle that names no buffer is ignored: the open buffer still ends with
  // 40 vertices.
  Call("vertex_position", {Num(77), Num(1), Num(2)});
  Call("vertex_end", {buffer});
  graphics::SetVertexBuiltinCheckingMode(true);
  EXPECT_EQ(Real(Call("vertex_get_number", {buffer})), 40);
  EXPECT_GE(Real(Call("vertex_get_buffer_size", {buffer})), 40 * 12);
  float y = 0;
  // Vertex 39 starts at byte 468 and its y lies 4 bytes further on; it was written as 2 * 39 = 78.
  std::memcpy(&y, Buffer(buffer).data.data() + 39 * 12 + 4, 4);
  EXPECT_EQ(y, 78);
  EXPECT_EQ(Raised([&] {
              Call("vertex_position", {buffer, Num(1), Num(2)});
            }),
            "VERTEX BUILDER: Must use vertex_begin() before writing to buffer")
      << "checking again";
}

TEST_F(VertexTest, BuffersDrawFromTheBatchAndFrozenFromTheDevice) {
  const RValue format = PositionColour();
  const RValue buffer = Call("vertex_create_buffer");
  Call("vertex_begin", {buffer, format});
  // The corners (0, 0), (20, 0) and (0, 20) put pixel (3, 3) inside the triangle and (18, 18)
  // beyond its slanted edge, where the background shows.
  Vertex(buffer, 0, 0, 0x0000FF);
  Vertex(buffer, 20, 0, 0x0000FF);
  Vertex(buffer, 0, 20, 0x0000FF);
  Call("vertex_end", {buffer});
  EXPECT_EQ(Real(Call("vertex_get_number", {buffer})), 3);
  Call("vertex_submit", {buffer, Num(4), Num(-1)});
  EXPECT_EQ(Pixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(Pixel(18, 18), 0xFF000000u);

  // Without this clear the pixel from the first submit would still be there, and the frozen draw
  // would pass without drawing anything.
  Call("draw_clear", {Num(0)});
  EXPECT_EQ(Real(Call("vertex_freeze", {buffer})), 0);
  EXPECT_TRUE(Buffer(buffer).frozen);
  // Primitive type 6 is refused for a frozen buffer, while type 4 still draws.
  EXPECT_EQ(Raised([&] {
              Call("vertex_submit", {buffer, Num(6), Num(-1)});
            }),
            "vertex_submit: Primitive type error.");
  Call("vertex_submit", {buffer, Num(4), Num(-1)});
  EXPECT_EQ(Pixel(3, 3), 0xFF0000FFu);
  // Freezing happens once; the vertex count is still known afterwards.
  EXPECT_EQ(Raised([&] { Call("vertex_freeze", {buffer}); }),
            "vertex_freeze: Illegal vertex buffer specified.");
  EXPECT_EQ(Real(Call("vertex_get_number", {buffer})), 3);
}

TEST_F(VertexTest, SubmitsClipTheirRangeAndSplitOnlyLists) {
  const RValue format = PositionColour();
  // Gives an ended buffer of the wanted length. The positions repeat within a 7 by 5 area, since
  // these tests count vertices and do not look at pixels.
  const auto filled = [&](int p_vertices) {
    const RValue buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < p_vertices; ++i) Vertex(buffer, i % 7, i % 5, 0x00FF00);
    Call("vertex_end", {buffer});
    return buffer;
  };
  const RValue fifty = filled(50);
  // The batch must be empty first, so that its count comes from the next submit alone.
  G().FlushBatch();
  // 100 vertices are asked for from offset 10 of 50, so the range is cut to the 40 that exist. A
  // negative offset is an error instead.
  Call("vertex_submit_ext", {fifty, Num(4), Num(-1), Num(10), Num(100)});
  EXPECT_EQ(G().batch.Count(), 40u);
  EXPECT_EQ(Raised([&] {
              Call("vertex_submit_ext", {fifty, Num(4), Num(-1), Num(-1), Num(3)});
            }),
            "vertex_submit_ext: offset cannot be a negative number!");

  const RValue large = filled(30000);
  G().FlushBatch();
  // The statistic keeps adding up, so only the difference across the submit is meaningful.
  const uint64_t before = G().batch.Statistics().reservations;
  // The first part, 16383 vertices, is a multiple of 3, so no triangle is divided between the two
  // reservations.
  Call("vertex_submit", {large, Num(4), Num(-1)});
  EXPECT_EQ(G().batch.Statistics().reservations - before, 2u) << "16383 and 13617 vertices";
  host::testing_support::LogCapture log;
  // The same buffer as primitive type 5 cannot be split, and being too large is logged, not
  // raised.
  Call("vertex_submit", {large, Num(5), Num(-1)});
  EXPECT_EQ(log.CountOf("vertex_submit()::size exceeds maximum allowable size"), 1u);
  // A texture of -1 is accepted by the submits above, while 99 must name an existing texture.
  EXPECT_EQ(Raised([&] {
              Call("vertex_submit", {fifty, Num(4), Num(99)});
            }),
            "vertex_submit: trying to use a texture that does not exist");
}

// The count of a buffer being rebuilt with another format counts vertices of that format, while
// drawing and copying read the stored format's stride: they stop at the end of the data.
TEST_F(VertexTest, ARebuildWithAShorterFormatReadsNoFurtherThanItsData) {
  const RValue wide =
      Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const RValue narrow = PositionColour();
  // Stores one complete 24-byte vertex, then begins again with the 12-byte format and deliberately
  // does not end it, so the count and the stored format disagree.
  const auto rebuilt = [&](int p_vertices) {
    const RValue buffer = Call("vertex_create_buffer_ext", {Num(256)});
    Call("vertex_begin", {buffer, wide});
    Call("vertex_position_3d", {buffer, Num(0), Num(0), Num(0)});
    Call("vertex_colour", {buffer, Num(0xFF), Num(1)});
    Call("vertex_texcoord", {buffer, Num(0), Num(0)});
    Call("vertex_end", {buffer});
    Call("vertex_begin", {buffer, narrow});
    for (int i = 0; i < p_vertices; ++i) Vertex(buffer, i % 7, i % 5, 0x00FF00);
    return buffer;
  };
  // At 12 bytes each, 60 vertices need 720 bytes and 300 need 3600, so both outgrow the initial
  // 256 bytes.
  for (const int vertices : {60, 300}) {
    const RValue buffer = rebuilt(vertices);
    // The limit is the allocated data, counted in whole vertices of the stored 24-byte stride.
    const size_t stored = Buffer(buffer).data.size() / 24;
    ASSERT_LT(stored, size_t(vertices)) << "the fixture needs a count past the data";
    G().FlushBatch();
    Call("vertex_submit", {buffer, Num(1), Num(-1)});
    EXPECT_EQ(G().batch.Count(), stored) << vertices;
    // Copying to a script buffer and to another vertex buffer must stop at the same limit as
    // drawing.
    const RValue copied = Call("buffer_create_from_vertex_buffer", {buffer, Num(0), Num(1)});
    const data::IBuffer* bytes = data::FindBufferByIndex(Id(copied));
    ASSERT_NE(bytes, nullptr) << vertices;
    EXPECT_EQ(size_t(bytes->Size()), stored * 24) << vertices;
    const RValue target = Call("vertex_create_buffer");
    Call("vertex_update_buffer_from_vertex", {target, Num(0), buffer});
    EXPECT_EQ(Real(Call("vertex_get_number", {target})), double(stored)) << vertices;
  }
}

TEST_F(VertexTest, SlotsSizesFillsAndUpdates) {
  std::vector<RValue> buffers;
  for (int i = 0; i < 5; ++i) buffers.push_back(Call("vertex_create_buffer"));
  Call("vertex_delete_buffer", {buffers[3]});
  // Unlike format ids, buffer indices are reused: the new buffer takes the slot just freed.
  EXPECT_EQ(Id(Call("vertex_create_buffer")), 3);
  // A request for 10 bytes is raised to 256.
  EXPECT_EQ(Real(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {Num(10)})})), 256);
  EXPECT_EQ(Raised([&] { Call("vertex_delete_buffer", {Num(99)}); }),
            "vertex_delete_buffer: Invalid vertex buffer specified");

  const RValue format =
      Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const RValue bytes = Call("buffer_create", {Num(48), Num(0), Num(1)});
  data::IBuffer* block = data::FindBufferByIndex(Id(bytes));
  // Each byte holds its own offset, so a copied byte shows where it came from. The 48 bytes make
  // two vertices of 24.
  for (int i = 0; i < 48; ++i) block->Data()[i] = uint8_t(i);
  // Writing through Data() bypasses the buffer's own write calls, so the used size is set by hand.
  block->SetUsedSize(48);
  const RValue filled = Call("vertex_create_buffer_from_buffer", {bytes, format});
  EXPECT_EQ(Real(Call("vertex_get_number", {filled})), 2);
  EXPECT_EQ(Buffer(filled).data[47], 47);
  const RValue copied = Call("buffer_create_from_vertex_buffer", {filled, Num(0), Num(1)});
  data::IBuffer* back = data::FindBufferByIndex(Id(copied));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Size(), 48);
  EXPECT_EQ(back->Data()[30], 30);

  // The source offset is in bytes and the length in vertices: one vertex from byte 24, so the
  // first byte copied is 24.
  const RValue part = Call("vertex_create_buffer_from_buffer_ext", {bytes, format, Num(24), Num(1)});
  EXPECT_EQ(Real(Call("vertex_get_number", {part})), 1);
  EXPECT_EQ(Buffer(part).data[0], 24);

  // The destination offset is also in bytes, and 2 does not fall on a boundary.
  EXPECT_EQ(Raised([&] {
              Call("vertex_update_buffer_from_buffer", {part, Num(2), bytes});
            }),
            "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
  // Writing 24 bytes at the end of the only vertex extends the buffer to two; the new one starts
  // with source byte 0.
  Call("vertex_update_buffer_from_buffer", {part, Num(24), bytes, Num(0), Num(24)});
  EXPECT_EQ(Real(Call("vertex_get_number", {part})), 2);
  EXPECT_EQ(Buffer(part).data[24], 0);

  // Here both offsets count vertices. Vertex 1 of the source goes to vertex 1 of an empty buffer,
  // which then counts two vertices, and byte 24 holds 24 again.
  Call("vertex_update_buffer_from_vertex", {buffers[0], Num(1), filled, Num(1)});
  EXPECT_EQ(Real(Call("vertex_get_number", {buffers[0]})), 2);
  EXPECT_EQ(Buffer(buffers[0]).data[24], 24);
  EXPECT_EQ(Raised([&] {
              Call("vertex_update_buffer_from_vertex", {filled, Num(0), filled});
            }),
            "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
  const RValue other = Call("vertex_create_buffer");
  // This destination already has a 12-byte format that differs from the source's. The empty buffer
  // above had none, and was accepted.
  Call("vertex_begin", {other, PositionColour()});
  Vertex(other, 1, 1, 0);
  Call("vertex_end", {other});
  EXPECT_EQ(Raised([&] {
              Call("vertex_update_buffer_from_vertex", {other, Num(0), filled});
            }),
            "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same "
            "vertex format");
}

}  // namespace
}  // namespace graphics_test
