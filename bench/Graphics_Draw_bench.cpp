// Shapes and script vertex buffers through the renderer on Mesa's software rasteriser: filled
// rectangles and circles, outlines and lines per frame beside plain batch quads of the same count
// (the same-run baseline), on llvmpipe and on the headless device (what writing them into the
// batch costs, without rasterising), and a vertex buffer of 100,000 triangles drawn each frame
// frozen on the device beside the same buffer copied into the batch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/Bench_Renderer.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Vertex_Buffer.h"

namespace {

constexpr int32_t kSide = 256;

struct Scene : bench::RendererScene {
  explicit Scene(const char* p_backend = "sdl") : RendererScene(kSide, kSide, p_backend) {}
};

// Quad goes straight to the batch as the baseline; the others go through the draw state.
enum class Shape { Rectangle, Circle, Quad, RectangleOutline, Line };

// The switch sits inside the timed loop for each shape, the baseline included, so its cost is
// shared and the rates stay comparable.
void RunShapes(benchmark::State& p_state, Shape p_shape, const char* p_backend = "sdl") {
  Scene scene(p_backend);
  // SkipWithError records the failure but does not leave the function, so the return is needed to
  // keep the code below from using a scene without a device.
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  graphics::DrawState& draw = scene.graphics->draw;
  // Set once for all frames. The Quad case passes its own white corner colours instead.
  draw.SetColour(0x4080C0);
  const int64_t count = p_state.range(0);
  const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (auto _ : p_state) {
    scene.graphics->BeginFrame();
    for (int64_t i = 0; i < count; ++i) {
      // One shape per 8 x 8 cell, row by row, wrapping to the top after 1024 cells. Shape 33 lands
      // at (8, 8), and 10000 shapes make almost ten layers.
      const float x = float((i * 8) % kSide), y = float((i * 8 / kSide * 8) % kSide);
      switch (p_shape) {
        case Shape::Rectangle:
          // The far corner is 7 away rather than 8, so its coordinates stay inside the cell and do
          // not coincide with the next cell's origin.
          draw.Rectangle(x, y, x + 7, y + 7, false);
          break;
        case Shape::Circle:
          // The centre is the middle of the cell and the radius half its side: for x = 8 the
          // circle runs from 8 to 16.
          draw.Circle(x + 4, y + 4, 4, false);
          break;
        case Shape::RectangleOutline:
          draw.Rectangle(x, y, x + 7, y + 7, true);
          break;
        case Shape::Line:
          draw.Line(x, y, x + 7, y + 7);
          break;
        case Shape::Quad: {
          const float corners[8] = {x, y, x + 8, y, x + 8, y + 8, x, y + 8};
          // The texture is asked for per quad, so that call is part of the baseline's cost.
          scene.graphics->AddTexturedQuad(scene.graphics->textures.WhiteTexture(), corners, 0, 0, 1, 1,
                                          white);
          break;
        }
      }
    }
    scene.EndFrame();
  }
  p_state.counters["shapes/s"] =
      benchmark::Counter(double(p_state.iterations() * count), benchmark::Counter::kIsRate);
}

void BM_DrawRectangle(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Rectangle);
}
void BM_DrawCircle(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Circle);
}
void BM_BatchQuadBaseline(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Quad);
}
BENCHMARK(BM_DrawRectangle)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawCircle)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchQuadBaseline)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same on the headless device: the processor time of writing each shape into the batch.
void BM_DrawRectangleHeadless(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Rectangle, "null");
}
void BM_DrawCircleHeadless(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Circle, "null");
}
void BM_DrawRectangleOutlineHeadless(benchmark::State& p_state) {
  RunShapes(p_state, Shape::RectangleOutline, "null");
}
void BM_DrawLineHeadless(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Line, "null");
}
void BM_BatchQuadBaselineHeadless(benchmark::State& p_state) {
  RunShapes(p_state, Shape::Quad, "null");
}
BENCHMARK(BM_DrawRectangleHeadless)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCircleHeadless)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRectangleOutlineHeadless)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawLineHeadless)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchQuadBaselineHeadless)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 100,000 small triangles of position and colour in one script vertex buffer.
void RunVertexBuffer(benchmark::State& p_state, bool p_frozen) {
  // Building, filling and freezing the buffer happen before the timed loop; an iteration covers
  // just the frame and its Submit.
  Scene scene;
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  graphics::Graphics& g = *scene.graphics;
  graphics::VertexFormat format;
  // The type and usage given here recur in the Write calls below: type 2 goes with two floats, 8
  // bytes, and type 5 with one packed colour, 4 bytes. Each vertex is written in the same order,
  // position and then colour.
  format.AddElement(2, graphics::kUsagePosition, 1);
  format.AddElement(5, graphics::kUsageColour, 2);
  format.Finish();
  // The format is moved from here, so later code refers to it by the returned id.
  const uint32_t format_id = g.vertex_formats.Add(std::move(format));
  constexpr int32_t kTriangles = 100000;
  const int32_t index = g.vertex_buffers.Create(graphics::kVertexBufferDefaultSize);
  // Filling and freezing work on this reference, while Submit takes the index, so both are kept.
  graphics::VertexBuffer& buffer = *g.vertex_buffers.Find(index);
  g.vertex_buffers.Begin(buffer, format_id);
  for (int32_t i = 0; i < kTriangles; ++i) {
    // Triangle 300 starts at (44, 1). Rows wrap after 256 * 256 = 65536 triangles, so the
    // remaining 34464 start again from the top, over the first ones.
    const float x = float(i % kSide), y = float((i / kSide) % kSide);
    const float corners[3][2] = {{x, y}, {x + 2, y}, {x, y + 2}};
    // The largest i, 99999, is 0x1869F and fits in the low 24 bits, so the top byte stays 0xFF and
    // each triangle gets a colour of its own.
    const uint32_t colour = 0xFF000000u | uint32_t(i);
    for (const auto& corner : corners) {
      (void)g.vertex_buffers.Write(buffer, {"vertex_position", graphics::kUsagePosition, 2, corner, 8});
      (void)g.vertex_buffers.Write(buffer, {"vertex_colour", graphics::kUsageColour, 5, &colour, 4});
    }
  }
  (void)g.vertex_buffers.End(buffer);
  // Freezing comes after End, once the contents are complete. A non-zero result skips the
  // benchmark, so a buffer that failed to freeze is not timed under the frozen name.
  if (p_frozen && g.vertex_buffers.Freeze(buffer) != 0) return p_state.SkipWithError("freeze failed");
  for (auto _ : p_state) {
    g.BeginFrame();
    (void)g.vertex_buffers.Submit(index, graphics::kPrimitiveTriangleList, -1, false, 0, -1);
    scene.EndFrame();
  }
  // Counts triangles rather than buffers: each iteration adds 100,000.
  p_state.counters["triangles/s"] =
      benchmark::Counter(double(p_state.iterations() * kTriangles), benchmark::Counter::kIsRate);
}

void BM_FrozenVertexBuffer100kTriangles(benchmark::State& p_state) {
  RunVertexBuffer(p_state, true);
}
void BM_BatchedVertexBuffer100kTriangles(benchmark::State& p_state) {
  RunVertexBuffer(p_state, false);
}
BENCHMARK(BM_FrozenVertexBuffer100kTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchedVertexBuffer100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
