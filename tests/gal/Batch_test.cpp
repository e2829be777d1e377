// The vertex batch: when reservations merge into one draw and when they split; fans; giving
// vertices back; the ring of device buffers; vertex formats; indexed triangle draws.
#include <algorithm>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace {

using gal_test::kWidth;
using gal_test::PlainVertex;
using gal_test::Renderer;
using namespace graphics;

void* Reserve(Renderer& r, int32_t p_type, GPUTexture* p_texture, uint32_t p_count) {
  return r.graphics->batch.AllocVerts(p_type, p_texture, 16, p_count);
}

// Batches submitted by p_steps, counted after a final flush.
template <class Steps>
uint64_t BatchesOf(Renderer& r, Steps p_steps) {
  r.graphics->FlushBatch();
  const uint64_t before = r.graphics->batch.Statistics().batches;
  p_steps();
  r.graphics->FlushBatch();
  return r.graphics->batch.Statistics().batches - before;
}

TEST(Batch, ReservationsMergeOrSplitAsTheirKeysDiffer) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  GPUTexture* texture = r.graphics->textures.CreateTexture(4, 4, 0, 0, kFormatRgba8);
  (void)Reserve(r, kPrimitivePointList, nullptr, 1024);  // the block grows once, to a size that holds both
  r.graphics->batch.ReturnVerts(1024);
  const struct {
    const char* what;
    int32_t first_type;
    GPUTexture* second_texture;
    int32_t second_type;
    uint64_t batches;
  } cases[] = {
      {"same list twice", kPrimitiveTriangleList, nullptr, kPrimitiveTriangleList, 1},
      {"lines then triangles", kPrimitiveLineList, nullptr, kPrimitiveTriangleList, 2},
      {"another texture", kPrimitiveTriangleList, texture, kPrimitiveTriangleList, 2},
      {"strip after strip", kPrimitiveTriangleStrip, nullptr, kPrimitiveTriangleStrip, 2},
      {"line strip after line strip", kPrimitiveLineStrip, nullptr, kPrimitiveLineStrip, 2},
      {"points twice", kPrimitivePointList, nullptr, kPrimitivePointList, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BatchesOf(r,
                        [&] {
                          (void)Reserve(r, c.first_type, nullptr, 6);
                          (void)Reserve(r, c.second_type, c.second_texture, 6);
                        }),
              c.batches)
        << c.what;
  }
  // Another format word splits too.
  EXPECT_EQ(BatchesOf(r,
                      [&] {
                        (void)Reserve(r, kPrimitiveTriangleList, nullptr, 3);
                        (void)r.graphics->batch.AllocVerts(kPrimitiveTriangleList, nullptr, 24, 3);
                      }),
            2u);
}

// A state change between two reservations splits them, and the first keeps the old state.
TEST(Batch, StateChangeSplitsAndTheFirstDrawKeepsTheOldState) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
  const uint64_t batches = BatchesOf(r, [&] {
    r.Rectangle(0, 0, 8, 8, 0x800000FF);  // blended: half red
    r.graphics->render_states.SetRenderState(kRsBlendEnable, 0);
    r.Rectangle(8, 0, 16, 8, 0x800000FF);  // not blended
  });
  EXPECT_EQ(batches, 2u);
  EXPECT_TRUE(gal_test::Near(r.Pixel(4, 4), 0xBF000080, 2)) << std::hex << r.Pixel(4, 4);
  EXPECT_EQ(r.Pixel(12, 4), 0x800000FFu);
  // Setting a state back to its applied value before the draw costs no split.
  r.graphics->render_states.SetRenderState(kRsBlendEnable, 1);
  EXPECT_EQ(BatchesOf(r,
                      [&] {
                        r.Rectangle(0, 8, 8, 16, 0xFF0000FF);
                        r.graphics->render_states.SetRenderState(kRsCullMode, 1);
                        r.graphics->render_states.SetRenderState(kRsCullMode, 0);
                        r.Rectangle(8, 8, 16, 16, 0xFF0000FF);
                      }),
            1u);
}

// A fan of 5 vertices draws as 9 list vertices; a fan of 2 has no triangle and is dropped.
TEST(Batch, FansBecomeTriangleListsAndShortFansAreDropped) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
  const BatchStatistics& statistics = r.graphics->batch.Statistics();
  const uint32_t vertices_before = statistics.frame_vertices;
  auto* fan = static_cast<PlainVertex*>(Reserve(r, kPrimitiveTriangleFan, nullptr, 5));
  fan[0] = {0, 0, 0, 0xFF0000FF};
  fan[1] = {16, 0, 0, 0xFF0000FF};
  fan[2] = {16, 16, 0, 0xFF0000FF};
  fan[3] = {0, 16, 0, 0xFF0000FF};
  fan[4] = {0, 8, 0, 0xFF0000FF};
  r.graphics->FlushBatch();
  EXPECT_EQ(statistics.frame_vertices - vertices_before, 9u);
  EXPECT_EQ(r.Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(r.Pixel(13, 13), 0xFF0000FFu);
  EXPECT_EQ(r.Pixel(20, 4), 0xFF000000u);
  for (const uint32_t count : {0u, 1u, 2u}) {
    const uint64_t batches = statistics.batches;
    const uint64_t dropped = statistics.dropped_fans;
    auto* short_fan = static_cast<PlainVertex*>(Reserve(r, kPrimitiveTriangleFan, nullptr, count));
    for (uint32_t i = 0; i < count; ++i) short_fan[i] = {40.0f + i, 20, 0, 0xFF00FF00};
    r.graphics->FlushBatch();
    EXPECT_EQ(statistics.batches, batches) << count;
    EXPECT_EQ(statistics.dropped_fans, dropped + (count > 0 ? 1 : 0)) << count;
  }
  // A fan is never extended by the next reservation.
  EXPECT_EQ(BatchesOf(r,
                      [&] {
                        (void)Reserve(r, kPrimitiveTriangleFan, nullptr, 3);
                        (void)Reserve(r, kPrimitiveTriangleFan, nullptr, 3);
                      }),
            2u);
}

TEST(Batch, GivingBackMoreThanReservedEmptiesTheBatch) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  (void)Reserve(r, kPrimitiveTriangleList, nullptr, 6);
  r.graphics->batch.ReturnVerts(2);
  EXPECT_EQ(r.graphics->batch.Count(), 4u);
  r.graphics->batch.ReturnVerts(100);
  EXPECT_EQ(r.graphics->batch.Count(), 0u);
  EXPECT_EQ(BatchesOf(r, [] {}), 0u);
}

// Within a frame a full ring buffer is left alone and a new one is made; the next frame reuses
// the ring.
TEST(Batch, RingBuffersAreRewrittenOnlyInALaterFrame) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  const BatchStatistics& statistics = r.graphics->batch.Statistics();
  const uint32_t per_batch = kMaxBatchVertices / 2;  // 8192 vertices of 16 bytes
  for (int frame = 0; frame < 2; ++frame) {
    if (frame == 1) {
      ASSERT_TRUE(r.graphics->PresentFrame(true));
      ASSERT_TRUE(r.graphics->BeginFrame());
    }
    for (int batch = 0; batch < 6; ++batch) {  // 786432 bytes: more than one ring buffer holds
      auto* v = static_cast<PlainVertex*>(Reserve(r, kPrimitiveTriangleList, nullptr, per_batch));
      for (uint32_t i = 0; i < per_batch; ++i) v[i] = {0, 0, 0, 0};
      r.graphics->FlushBatch();
    }
    // Four batches fill the first buffer; the rest cannot go back into it in the same frame.
    EXPECT_EQ(statistics.ring_buffers, 2u) << "frame " << frame;
  }
}

TEST(Batch, VertexFormatsGiveSizesMasksAndSemanticIndices) {
  VertexFormat format;
  format.AddElement(3, kUsagePosition, 1);
  format.AddElement(5, kUsageColour, 2);
  format.AddElement(2, kUsageTexCoord, 4);
  format.AddElement(2, kUsageTexCoord, 8);
  format.Finish();
  EXPECT_EQ(format.ByteSize(), 32u);
  EXPECT_EQ(format.UsageMask(), 22u);
  EXPECT_EQ(format.ElementBits(), 15u);
  const auto descs = format.Descs();
  ASSERT_EQ(descs.size(), 4u);
  EXPECT_EQ(descs[1].byte_offset, 12u);
  EXPECT_EQ(descs[1].format, gal::Format::R8G8B8A8Unorm);
  EXPECT_EQ(descs[2].semantic_index, 0u);
  EXPECT_EQ(descs[3].semantic_index, 1u);
  EXPECT_STREQ(descs[3].semantic_name, "TEXCOORD");
  VertexFormat same = format;
  EXPECT_TRUE(format.Equals(same));
  same.AddElement(1, kUsageNormal, 16);
  EXPECT_FALSE(format.Equals(same));

  VertexFormatTable table;
  const uint32_t id = table.Add(format);
  EXPECT_NE(id & kFormatIdBit, 0u);
  EXPECT_EQ(StrideOfFormatWord(table, id), 32u);
  EXPECT_EQ(StrideOfFormatWord(table, 24), 24u);
  host::testing_support::LogCapture log;
  EXPECT_EQ(StrideOfFormatWord(table, kFormatIdBit | 77), 1u);
  EXPECT_EQ(log.CountOf("Invalid vertex format: 0x100004d\n"), 1u);
}

// The questions the vertex-buffer built-ins ask: every primitive but the fan can be frozen, and
// a format can be drawn by the built-in shaders only with both position and colour.
TEST(Batch, FreezingAndFormatQuestions) {
  for (int32_t type :
       std::initializer_list<int32_t>{kPrimitivePointList, kPrimitiveLineList, kPrimitiveLineStrip,
                                      kPrimitiveTriangleList, kPrimitiveTriangleStrip, 0, 7})
    EXPECT_TRUE(VertexBatch::CanFreezePrimitive(type)) << type;
  EXPECT_FALSE(VertexBatch::CanFreezePrimitive(kPrimitiveTriangleFan));
  EXPECT_TRUE(VertexBatch::DeviceBuffersValid());

  const struct {
    std::vector<uint32_t> usages;
    bool drawable;
  } formats[] = {
      {{kUsagePosition, kUsageColour}, true},
      {{kUsageColour, kUsagePosition, kUsageTexCoord}, true},
      {{kUsagePosition, kUsageColour, kUsageNormal, kUsageTexCoord}, true},
      {{kUsagePosition, kUsageTexCoord}, false},
      {{kUsageColour, kUsageTexCoord}, false},
      {{kUsageNormal}, false},
  };
  for (const auto& f : formats) {
    VertexFormat format;
    uint32_t bit = 1;
    for (uint32_t usage : f.usages) {
      format.AddElement(usage == kUsageColour ? 5 : 3, usage, bit);
      bit <<= 1;
    }
    format.Finish();
    EXPECT_EQ(VertexBatch::FormatHasPositionAndColour(format.UsageMask()), f.drawable) << format.UsageMask();
  }
}

// A script format of position, colour and texture coordinates draws with the textured pair and
// a layout from its own offsets.
TEST(Batch, ScriptFormatDrawsThroughItsOwnLayout) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  VertexFormat format;
  format.AddElement(3, kUsagePosition, 1);
  format.AddElement(5, kUsageColour, 2);
  format.AddElement(2, kUsageTexCoord, 4);
  format.Finish();
  ASSERT_EQ(format.ByteSize(), 24u);
  const uint32_t id = r.graphics->vertex_formats.Add(format);
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
  struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  auto* v = static_cast<Vertex*>(r.graphics->batch.AllocVerts(kPrimitiveTriangleStrip, nullptr, id, 4));
  v[0] = {0, 0, 0, 0xFF00FF00, 0, 0};
  v[1] = {16, 0, 0, 0xFF00FF00, 1, 0};
  v[2] = {0, 16, 0, 0xFF00FF00, 0, 1};
  v[3] = {16, 16, 0, 0xFF00FF00, 1, 1};
  EXPECT_EQ(r.Pixel(8, 8), 0xFF00FF00u);  // the white texture times green
  EXPECT_EQ(r.Pixel(20, 8), 0xFF000000u);
}

// Quads of varied shapes and corner colours: a rectangle, a rotated quad, a gradient.
struct TestQuad {
  float corners[8];
  uint32_t colours[4];
};
const TestQuad kTestQuads[] = {
    {{2, 2, 14, 2, 14, 12, 2, 12}, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}},
    {{24, 2, 34, 8, 28, 18, 18, 12}, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}},
    {{40, 4, 60, 4, 60, 28, 40, 28}, {0x80FF00FF, 0xFF00FFFF, 0x40FFFF00, 0xFF808080}},
};

std::vector<uint32_t> FrameOf(Renderer& r, bool p_as_quads) {
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
  GPUTexture* white = r.graphics->textures.WhiteTexture();
  for (const TestQuad& q : kTestQuads) {
    if (p_as_quads) {
      r.graphics->AddTexturedQuad(white, q.corners, 0, 0, 1, 1, q.colours);
      continue;
    }
    auto* v = static_cast<gal_test::TexturedVertex*>(
        r.graphics->batch.AllocVerts(kPrimitiveTriangleList, white, 24, 6));
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
      v[i] = {0, 0, q.colours[order[i]], q.corners[2 * order[i]], q.corners[2 * order[i] + 1], 0};
  }
  return r.Frame();
}

// A quad is 4 vertices drawn through the shared indices: the pixels are those of the same quad
// written as 6 list vertices.
TEST(Batch, QuadsDrawTheTrianglesOfTheirSixVertexList) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  const std::vector<uint32_t> listed = FrameOf(r, false);
  const std::vector<uint32_t> quads = FrameOf(r, true);
  ASSERT_EQ(quads.size(), size_t{kWidth} * gal_test::kHeight);
  EXPECT_EQ(quads, listed);
  EXPECT_EQ(quads[size_t{6} * kWidth + 8], 0xFF0000FFu);  // inside the first quad
}

// Quads join one batch until the 16-bit indices run out; a triangle list between them splits.
TEST(Batch, QuadsShareABatchUpToTheIndexRange) {
  for (const char* backend : {"sdl", "null"}) {
    Renderer r(backend);
    ASSERT_TRUE(r.Ready()) << backend;
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    GPUTexture* white = r.graphics->textures.WhiteTexture();
    const uint32_t colours[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    const auto quad_at = [&](float p_x, float p_y) {
      const float corners[8] = {p_x, p_y, p_x + 4, p_y, p_x + 4, p_y + 4, p_x, p_y + 4};
      r.graphics->AddTexturedQuad(white, corners, 0, 0, 1, 1, colours);
    };
    EXPECT_EQ(BatchesOf(r,
                        [&] {
                          for (int i = 0; i < 3; ++i) quad_at(-10, -10);
                        }),
              1u)
        << backend;
    EXPECT_EQ(BatchesOf(r,
                        [&] {
                          quad_at(-10, -10);
                          (void)r.graphics->batch.AllocVerts(kPrimitiveTriangleList, white, 24, 6);
                          quad_at(-10, -10);
                        }),
              3u)
        << backend;
    // The last quad of a full batch and the one past it, which starts the next batch.
    EXPECT_EQ(BatchesOf(r,
                        [&] {
                          for (uint32_t i = 0; i + 1 < kMaxQuadBatch; ++i) quad_at(-10, -10);
                          quad_at(8, 8);
                          EXPECT_EQ(r.graphics->batch.Count(), kMaxQuadBatch * kQuadVertices);
                          quad_at(20, 8);
                        }),
              2u)
        << backend;
    if (std::string_view(backend) == "sdl") {
      EXPECT_EQ(r.Pixel(10, 10), 0xFF00FF00u);
      EXPECT_EQ(r.Pixel(22, 10), 0xFF00FF00u);
      EXPECT_EQ(r.Pixel(16, 10), 0xFF000000u);
    }
  }
}

}  // namespace

// Each frame draws what it wrote, although its batches go into ring buffers that the frame
// before drew from: a full quad batch and the small batches after it take the regions that no
// draw of the same frame reads.
TEST(Batch, RewrittenRingBuffersDrawEachFramesOwnVertices) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  GPUTexture* white = r.graphics->textures.WhiteTexture();
  const uint32_t kFrameColours[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    const uint32_t colour = kFrameColours[frame];
    const uint32_t other = kFrameColours[(frame + 1) % 3];
    const uint32_t colours[4] = {colour, colour, colour, colour};
    for (uint32_t i = 0; i < kMaxQuadBatch; ++i) {
      const float x = i + 1 == kMaxQuadBatch ? 4.0f : -10.0f;  // only the last one is seen
      const float corners[8] = {x, 4, x + 8, 4, x + 8, 12, x, 12};
      r.graphics->AddTexturedQuad(white, corners, 0, 0, 1, 1, colours);
    }
    r.graphics->FlushBatch();
    r.Rectangle(20, 4, 28, 12, other);
    r.graphics->FlushBatch();
    r.Rectangle(36, 4, 44, 12, colour);
    r.graphics->FlushBatch();
    EXPECT_EQ(r.Pixel(8, 8), colour) << "frame " << frame;
    EXPECT_EQ(r.Pixel(24, 8), other) << "frame " << frame;
    EXPECT_EQ(r.Pixel(40, 8), colour) << "frame " << frame;
    EXPECT_EQ(r.Pixel(50, 8), 0xFF000000u) << "frame " << frame;
    ASSERT_TRUE(r.graphics->PresentFrame(true));
  }
  EXPECT_EQ(r.graphics->batch.Statistics().ring_buffers, 2u);
}

// Indexed triangles draw after the batch that was open, each through its own indices: two in a
// frame share the index buffer behind each other, and the next frame rewrites it.
TEST(Batch, IndexedTrianglesDrawAfterTheBatchThroughTheirOwnIndices) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  GPUTexture* white = r.graphics->textures.WhiteTexture();
  // A square after p_skip vertices off the frame, its corners named in another order than stored.
  auto square = [&](float p_x, uint32_t p_colour, uint16_t p_skip) {
    std::vector<Vertex24> vertices(p_skip, Vertex24{0, 0, p_colour, -100, -100, 0});
    for (auto [dx, y] : {std::pair{0.0f, 4.0f}, {8.0f, 4.0f}, {8.0f, 12.0f}, {0.0f, 12.0f}})
      vertices.push_back({0, 0, p_colour, p_x + dx, y, 0});
    std::vector<uint16_t> indices;
    for (uint16_t corner : {3, 0, 1, 3, 1, 2}) indices.push_back(uint16_t(p_skip + corner));
    r.graphics->batch.DrawIndexedTriangles(white, vertices.data(), uint32_t(vertices.size()), indices.data(),
                                           uint32_t(indices.size()));
  };
  const uint32_t kColours[2][2] = {{0xFF00FF00, 0xFFFF0000}, {0xFF00FFFF, 0xFFFF00FF}};
  for (const auto& colours : kColours) {
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    const uint64_t batches = BatchesOf(r, [&] {
      r.Rectangle(0, 4, 8, 12, 0xFF0000FF);  // left open in the batch
      square(12, colours[0], 0);
      square(24, colours[1], 4);  // its indices behind the first's
      r.graphics->batch.DrawIndexedTriangles(white, nullptr, 0, nullptr, 0);  // nothing
    });
    EXPECT_EQ(batches, 3u);
    EXPECT_EQ(r.Pixel(4, 8), 0xFF0000FFu);
    EXPECT_EQ(r.Pixel(16, 8), colours[0]);
    EXPECT_EQ(r.Pixel(28, 8), colours[1]);
    EXPECT_EQ(r.Pixel(16, 14), 0xFF000000u);
    EXPECT_EQ(r.Pixel(36, 8), 0xFF000000u);
    ASSERT_TRUE(r.graphics->PresentFrame(true));
  }
}

namespace {

void QuadAt(Renderer& r, GPUTexture* p_texture, float p_x, float p_y, uint32_t p_colour) {
  const float corners[8] = {p_x, p_y, p_x + 4, p_y, p_x + 4, p_y + 4, p_x, p_y + 4};
  const uint32_t colours[4] = {p_colour, p_colour, p_colour, p_colour};
  r.graphics->AddTexturedQuad(p_texture, corners, 0, 0, 1, 1, colours);
}

}  // namespace

// Quads go straight into a ring buffer that holds a full quad batch: many small quad batches a
// frame (each texture change starts one) share a buffer instead of taking one each, frame after
// frame, and each draws what was written for it.
TEST(Batch, SmallQuadBatchesShareTheRing) {
  for (const char* backend : {"sdl", "null"}) {
    Renderer r(backend);
    ASSERT_TRUE(r.Ready()) << backend;
    const uint32_t texel = 0xFFFFFFFF;
    TextureInfo info;
    GPUTexture* other = r.graphics->textures.CreateTextureFromPixels(&texel, sizeof(texel), 1, 1, &info, 6);
    GPUTexture* white = r.graphics->textures.WhiteTexture();
    constexpr int kQuadBatchesAFrame = 40;
    uint32_t first_frame_rings = 0;
    for (int frame = 0; frame < 4; ++frame) {
      ASSERT_TRUE(r.graphics->BeginFrame());
      r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
      const uint64_t batches = r.graphics->batch.Statistics().batches;
      for (int i = 0; i < kQuadBatchesAFrame; ++i) {
        const uint32_t colour = (i + frame) % 2 == 0 ? 0xFF0000FF : 0xFF00FF00;
        QuadAt(r, i % 2 == 0 ? white : other, float(4 * (i % 16)), float(4 * (i / 16)), colour);
      }
      r.graphics->FlushBatch();
      EXPECT_EQ(r.graphics->batch.Statistics().batches - batches, uint64_t{kQuadBatchesAFrame}) << backend;
      if (std::string_view(backend) == "sdl") {
        EXPECT_EQ(r.Pixel(2, 2), frame % 2 == 0 ? 0xFF0000FFu : 0xFF00FF00u) << "frame " << frame;
        EXPECT_EQ(r.Pixel(6, 2), frame % 2 == 0 ? 0xFF00FF00u : 0xFF0000FFu) << "frame " << frame;
      }
      ASSERT_TRUE(r.graphics->PresentFrame(true));
      if (frame == 0) first_frame_rings = r.graphics->batch.Statistics().ring_buffers;
    }
    // One buffer for the frame's quads, beside the one any earlier draw made.
    EXPECT_LE(first_frame_rings, 2u) << backend;
    EXPECT_EQ(r.graphics->batch.Statistics().ring_buffers, first_frame_rings) << backend;
  }
}

// A quad batch still open when the device objects are made again, or when the next frame
// begins, goes with its ring buffer: the quads after it start a batch of their own and draw.
TEST(Batch, AnOpenQuadBatchIsDroppedWithItsRing) {
  for (const char* backend : {"sdl", "null"}) {
    Renderer r(backend);
    ASSERT_TRUE(r.Ready()) << backend;
    GPUTexture* white = r.graphics->textures.WhiteTexture();
    ASSERT_TRUE(r.graphics->BeginFrame());
    QuadAt(r, white, 0, 0, 0xFF0000FF);
    r.graphics->batch.FreeVertexResources();
    EXPECT_EQ(r.graphics->batch.Count(), 0u) << backend;
    r.graphics->batch.CreateVertexResources();
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    QuadAt(r, white, 8, 0, 0xFF00FF00);
    QuadAt(r, white, 16, 0, 0xFF00FF00);
    EXPECT_EQ(r.graphics->batch.Count(), 2 * kQuadVertices) << backend;
    if (std::string_view(backend) == "sdl") {
      EXPECT_EQ(r.Pixel(18, 2), 0xFF00FF00u);
    }
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    QuadAt(r, white, 0, 8, 0xFFFF0000);
    r.graphics->batch.BeginFrameBatch();  // the frame's quads so far are dropped, not drawn
    QuadAt(r, white, 8, 8, 0xFFFF0000);
    if (std::string_view(backend) == "sdl") {
      EXPECT_EQ(r.Pixel(10, 10), 0xFFFF0000u);
      EXPECT_EQ(r.Pixel(2, 10), 0xFF000000u);
    }
  }
}

namespace {

// Textured quads of opaque white at fractional places over a half-transparent texture of
// varied texels, linearly sampled and blended over a coloured frame; with p_tinted one quad of
// the same batch (the same texture) is tinted and lies outside the window, so only the choice of
// pixel shader differs between the two frames.
std::vector<uint32_t> WhiteQuadsFrame(Renderer& r, GPUTexture* p_texture, bool p_tinted) {
  Graphics& g = *r.graphics;
  g.targets.Clear(0xFF406080, 1.0f, 0, kClearColour);
  g.render_states.SetStagePreset(true);
  const float places[][2] = {{1.25f, 0.5f}, {17.6f, 3.3f}, {30.1f, 9.75f}, {44.5f, 14.2f}};
  for (const auto& place : places) {
    g.AddTexturedRect(p_texture, place[0], place[1], place[0] + 13.5f, place[1] + 11.25f, 0, 0, 1, 1,
                      0xFFFFFFFF);
  }
  if (p_tinted) g.AddTexturedRect(p_texture, -40, -40, -20, -20, 0, 0, 1, 1, 0xFF8040FF);
  g.FlushBatch();
  return r.Frame();
}

}  // namespace

// A batch of opaque white vertices is drawn by the texel-only pixel shader, with the pixels the
// colour-multiplying one draws; one tinted vertex keeps the multiplying shader.
TEST(Batch, AllWhiteQuadsDrawTheSamePixelsWithTheTexelAlone) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  Graphics& g = *r.graphics;
  std::vector<uint32_t> texels(8 * 8);
  for (uint32_t i = 0; i < texels.size(); ++i)
    texels[i] = (i * 37 % 256) | (i * 91 % 256) << 8 | (i * 53 % 256) << 16 | (64 + i * 3) << 24;
  TextureInfo info;
  GPUTexture* texture =
      g.textures.CreateTextureFromPixels(texels.data(), texels.size() * 4, 8, 8, &info, kFormatRgba8);
  ASSERT_TRUE(g.BeginFrame());
  const uint64_t before = g.batch.Statistics().white_batches;
  const std::vector<uint32_t> white = WhiteQuadsFrame(r, texture, false);
  EXPECT_EQ(g.batch.Statistics().white_batches, before + 1);
  const std::vector<uint32_t> tinted = WhiteQuadsFrame(r, texture, true);
  EXPECT_EQ(g.batch.Statistics().white_batches, before + 1);
  ASSERT_EQ(white.size(), size_t{kWidth} * gal_test::kHeight);
  EXPECT_EQ(white, tinted);
  EXPECT_NE(white[size_t{5} * kWidth + 6], 0xFF406080u);  // a quad was drawn there
}

// A batch longer than one device draw is drawn in runs: every rectangle is drawn once, in the
// batch's order across the runs' boundaries, and nothing past the batch's last one. Rectangle i
// is a 2 x 2 cell of its own colour, written as a quad or as 6 triangle-list vertices; those
// past kCells draw over the first cells again, so a later run's rectangle must cover an earlier
// run's.
TEST(Batch, BatchesLongerThanOneDrawDrawEveryRectangleInOrder) {
  constexpr int32_t kSide = 2;
  constexpr int32_t kColumns = kWidth / kSide;
  constexpr uint32_t kCells = 300;
  static_assert(kCells < kColumns * (gal_test::kHeight / kSide) && kCells > kQuadsPerDraw);
  constexpr uint32_t kListRectangles = kListVerticesPerDraw / 6;  // rectangles one list draw holds
  // Each rectangle's own colour, never the clear's.
  const auto colour_of = [](uint32_t p_rectangle) {
    return 0xFF000000u | (((p_rectangle + 1) * 0x9E3779B1u) >> 8);
  };
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  GPUTexture* white = r.graphics->textures.WhiteTexture();
  // The block grows once to hold the longest list, so that each list below is one batch.
  constexpr uint32_t kLongestList = (2 * kListRectangles + 5) * 6;
  (void)r.graphics->batch.AllocVerts(kPrimitiveTriangleList, white, 24, kLongestList);
  r.graphics->batch.ReturnVerts(kLongestList);
  const struct {
    const char* what;
    bool quads;
    uint32_t count;
  } cases[] = {
      {"quads, one draw's worth", true, kQuadsPerDraw},
      {"quads, one past a draw", true, kQuadsPerDraw + 1},
      {"quads, a whole grid", true, kCells},
      {"quads, three runs over the grid again", true, 2 * kQuadsPerDraw + 3},
      {"list, one draw's worth", false, kListRectangles},
      {"list, one past a draw", false, kListRectangles + 1},
      {"list, three runs", false, kLongestList / 6},
  };
  for (const auto& c : cases) {
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    for (uint32_t rectangle = 0; rectangle < c.count; ++rectangle) {
      const auto x = float((rectangle % kCells) % kColumns * kSide);
      const auto y = float((rectangle % kCells) / kColumns * kSide);
      const float corners[8] = {x, y, x + kSide, y, x + kSide, y + kSide, x, y + kSide};
      const uint32_t colour = colour_of(rectangle);
      const uint32_t colours[4] = {colour, colour, colour, colour};
      if (c.quads) {
        r.graphics->AddTexturedQuad(white, corners, 0, 0, 1, 1, colours);
        continue;
      }
      void* memory = r.graphics->batch.AllocVerts(kPrimitiveTriangleList, white, 24, 6);
      auto* v = static_cast<gal_test::TexturedVertex*>(memory);
      const int order[6] = {0, 1, 2, 2, 3, 0};
      for (int i = 0; i < 6; ++i) v[i] = {0, 0, colour, corners[2 * order[i]], corners[2 * order[i] + 1], 0};
    }
    const std::vector<uint32_t> frame = r.Frame();
    ASSERT_EQ(frame.size(), size_t{kWidth} * gal_test::kHeight);
    int wrong = 0;
    for (uint32_t cell = 0; cell < kCells + kColumns; ++cell) {
      uint32_t expected = 0xFF000000u;  // the clear, where no rectangle is
      if (cell < kCells)
        for (uint32_t i = cell; i < c.count; i += kCells) expected = colour_of(i);  // the last one drawn
      const size_t pixel = size_t{cell / kColumns * kSide} * kWidth + cell % kColumns * kSide;
      if (frame[pixel] != expected && ++wrong <= 3)
        ADD_FAILURE() << c.what << ": cell " << cell << " reads " << std::hex << frame[pixel] << ", not "
                      << expected;
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

namespace {

struct PlacedRect {
  float left, top, right, bottom;
};

}  // namespace

// A quad batch whose every quad lies past one side of the view (each past its own side or all
// past one) is bound but not drawn; a batch with any quad reaching into the view, or touching
// its edge from outside by less than the margin, is drawn. A rotated quad goes the same way.
TEST(Batch, QuadBatchesBeyondTheClipVolumeAreLeftOut) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  Graphics& g = *r.graphics;
  GPUTexture* white = g.textures.WhiteTexture();
  ASSERT_TRUE(g.BeginFrame());
  constexpr float kW = kWidth, kH = gal_test::kHeight;
  constexpr uint32_t kClear = 0xFF406080, kRed = 0xFF0000FF;
  const struct {
    const char* name;
    std::vector<PlacedRect> rects;
    bool unseen;   // left out
    bool in_view;  // some pixel drawn
  } cases[] = {
      {"left", {{-20, 0, -4, 8}}, true, false},
      {"right", {{kW + 4, 0, kW + 20, 8}}, true, false},
      {"above", {{0, -20, 8, -2}}, true, false},
      {"below", {{0, kH + 2, 8, kH + 20}}, true, false},
      {"each past its own side",
       {{-20, 0, -4, 8}, {kW + 4, 0, kW + 20, 8}, {0, kH + 2, 8, kH + 20}},
       true,
       false},
      {"straddling the left edge", {{-4, 0, 4, 8}}, false, true},
      {"touching the right edge from outside", {{kW, 0, kW + 16, 8}}, false, false},
      {"one in view among others past the sides", {{-20, 0, -4, 8}, {2, 2, 6, 6}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g.targets.Clear(kClear, 1.0f, 0, kClearColour);
    const uint64_t batches = g.batch.Statistics().batches, unseen = g.batch.Statistics().unseen_batches;
    for (const PlacedRect& rect : c.rects)
      g.AddTexturedRect(white, rect.left, rect.top, rect.right, rect.bottom, 0, 0, 1, 1, kRed);
    g.FlushBatch();
    EXPECT_EQ(g.batch.Statistics().batches, batches + 1);
    EXPECT_EQ(g.batch.Statistics().unseen_batches, unseen + (c.unseen ? 1 : 0));
    const std::vector<uint32_t> frame = r.Frame();
    EXPECT_EQ(std::find(frame.begin(), frame.end(), kRed) != frame.end(), c.in_view);
  }
  // A diamond turned about the view's corner: past the top edge only at all four corners.
  const uint64_t unseen = g.batch.Statistics().unseen_batches;
  const float above[8] = {10, -30, 20, -20, 10, -2, 0, -20};
  const float reaching[8] = {10, -30, 20, -20, 10, 2, 0, -20};
  const uint32_t colours[4] = {kRed, kRed, kRed, kRed};
  g.AddTexturedQuad(white, above, 0, 0, 1, 1, colours);
  g.FlushBatch();
  EXPECT_EQ(g.batch.Statistics().unseen_batches, unseen + 1);
  g.AddTexturedQuad(white, reaching, 0, 0, 1, 1, colours);
  g.FlushBatch();
  EXPECT_EQ(g.batch.Statistics().unseen_batches, unseen + 1);
  EXPECT_EQ(r.Pixel(10, 0), kRed);
}
