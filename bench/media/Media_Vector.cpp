// The vector sprite benchmark: a shape list of 5,000 triangles with a colour at each point, drawn
// eight times a frame through the sprite's drawing (the batch, the colour arithmetic), presented
// and read back on llvmpipe.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "bench/media/Media_Bench.h"
#include "runner/sprite/Sprite_Vector.h"

namespace media_bench {

namespace {

constexpr int32_t kWindowWidth = 1280;
constexpr int32_t kWindowHeight = 720;
constexpr int32_t kWarmFrames = 5;
constexpr int32_t kColumns = 4;
constexpr float kCopyPitchX = 320.0f;
constexpr float kCopyPitchY = 360.0f;
constexpr uint32_t kBackground = 0xFF302010;

// The colour of grid point (i, j), red lowest: red across, green down, blue along the diagonal.
uint32_t GridColour(int32_t p_i, int32_t p_j) {
  const uint32_t red = uint32_t(p_i * 5), green = uint32_t(p_j * 5), blue = uint32_t((p_i + p_j) * 5 / 2);
  return 0xFF000000u | blue << 16 | green << 8 | red;
}

// The grid as one subshape of a gradient fill coloured at its points (kind 3, origin 0, 0).
std::unique_ptr<sprite::CSprite> GridSprite() {
  sprite::VectorSubshape shape;
  shape.fill_style = 0;
  for (int32_t j = 0; j <= kGridSide; ++j)
    for (int32_t i = 0; i <= kGridSide; ++i) {
      shape.fill.points.push_back(float(i) * kGridStep);
      shape.fill.points.push_back(float(j) * kGridStep);
      shape.colours.push_back(GridColour(i, j));
    }
  const int32_t row = kGridSide + 1;
  for (int32_t j = 0; j < kGridSide; ++j)
    for (int32_t i = 0; i < kGridSide; ++i) {
      const uint16_t a = uint16_t(j * row + i), b = uint16_t(a + 1), c = uint16_t(a + row + 1),
                     d = uint16_t(a + row);
      for (uint16_t index : {a, b, c, a, c, d}) shape.fill.triangles.push_back(index);
    }
  sprite::VectorStyleGroup group;
  group.fills.resize(1);
  group.fills[0].type = sprite::kVectorFillGradient;
  group.subshapes.push_back(std::move(shape));
  auto made = std::make_unique<sprite::CSprite>();
  made->kind = sprite::SpriteKind::Svg;
  made->width = made->height = int32_t(float(kGridSide) * kGridStep);
  made->bbox_right = made->bbox_bottom = float(made->width - 1);
  made->frame_count = 1;
  made->cull_radius = made->width * 2;
  made->vector = std::make_unique<sprite::VectorData>();
  made->vector->groups.push_back(std::move(group));
  return made;
}

// A closed outline of p_corners points about (p_x, p_y) alternating between the two radii, as a
// fan of triangles from its centre, with a fringe p_fringe outside each outer edge.
sprite::VectorSubshape Fan(float p_x, float p_y, float p_outer, float p_inner, int32_t p_corners,
                           float p_fringe) {
  constexpr float kTurn = 6.2831853f;
  sprite::VectorSubshape shape;
  shape.fill_style = 0;
  shape.fill.points = {p_x, p_y};
  for (int32_t i = 0; i < p_corners; ++i) {
    const float angle = kTurn * float(i) / float(p_corners), reach = i % 2 == 0 ? p_outer : p_inner;
    shape.fill.points.push_back(p_x + reach * std::sin(angle));
    shape.fill.points.push_back(p_y - reach * std::cos(angle));
    const float out = reach + p_fringe;
    shape.fill.fringe_points.push_back(p_x + out * std::sin(angle));
    shape.fill.fringe_points.push_back(p_y - out * std::cos(angle));
  }
  for (int32_t i = 0; i < p_corners; ++i) {
    const uint16_t a = uint16_t(1 + i), b = uint16_t(1 + (i + 1) % p_corners);
    for (uint16_t index : {uint16_t(0), a, b}) shape.fill.triangles.push_back(index);
    // Each edge's two (inner point, outer point) pairs.
    for (uint16_t index : {a, uint16_t(a - 1), b, uint16_t(b - 1)}) shape.fill.fringe_edges.push_back(index);
  }
  return shape;
}

std::unique_ptr<sprite::CSprite> ShapeList(std::vector<sprite::VectorStyleGroup> p_groups, int32_t p_side) {
  auto made = std::make_unique<sprite::CSprite>();
  made->kind = sprite::SpriteKind::Svg;
  made->width = made->height = p_side;
  made->bbox_right = made->bbox_bottom = float(p_side - 1);
  made->frame_count = 1;
  made->cull_radius = p_side * 2;
  made->vector = std::make_unique<sprite::VectorData>();
  made->vector->groups = std::move(p_groups);
  return made;
}

// The showcase's sprites: a star of solid colour with its fringes, a disc of a radial gradient
// through its ramp, and a badge filled with a repeated bitmap.
std::vector<std::unique_ptr<sprite::CSprite>> Showcase() {
  std::vector<std::unique_ptr<sprite::CSprite>> sprites;
  sprite::VectorStyleGroup star;
  star.fills.resize(1);
  star.fills[0].colour = 0xFF30C8FF;  // amber, red lowest
  star.subshapes.push_back(Fan(80, 80, 78, 34, 10, 1));
  sprites.push_back(ShapeList({star}, 160));
  sprite::VectorStyleGroup disc;
  disc.fills.resize(1);
  sprite::VectorFill& gradient = disc.fills[0];
  gradient.type = sprite::kVectorFillGradient;
  gradient.gradient_kind = 1;
  gradient.stops = {{0, 0xFFFFFFFF}, {90, 0xFFFF9030}, {255, 0xFF501000}};
  const float scale = 80.0f / 16384.0f;  // the gradient's square onto the disc
  const float matrix[6] = {scale, 0, 80, 0, scale, 80};
  std::copy(matrix, matrix + 6, gradient.matrix);
  disc.subshapes.push_back(Fan(80, 80, 78, 78, 48, 1));
  sprites.push_back(ShapeList({disc}, 160));
  // A kind-1 badge (in twentieths of a pixel) filled with an embedded 8 x 8 checkerboard of two
  // blues (stored blue first), each texel 6 pixels, repeated and hard.
  auto badge = std::make_unique<sprite::CSprite>();
  badge->kind = sprite::SpriteKind::Swf;
  badge->width = badge->height = 160;
  badge->frame_count = 1;
  badge->cull_radius = 320;
  badge->vector = std::make_unique<sprite::VectorData>();
  sprite::VectorItem bitmap;
  bitmap.type = sprite::kVectorItemBitmap;
  bitmap.bitmap_kind = 6;
  bitmap.width = bitmap.height = 8;
  constexpr uint8_t kLight[4] = {0xF0, 0xE0, 0x60, 0xFF}, kDark[4] = {0x70, 0x30, 0x10, 0xFF};
  for (int32_t i = 0; i < 64; ++i) {
    const uint8_t* texel = (i / 8 + i % 8) % 2 == 0 ? kLight : kDark;
    bitmap.image.insert(bitmap.image.end(), texel, texel + 4);
  }
  badge->vector->items.push_back(std::move(bitmap));
  sprite::VectorItem shape;
  shape.type = sprite::kVectorItemShape;
  shape.groups.resize(1);
  sprite::VectorFill& fill = shape.groups[0].fills.emplace_back();
  fill.type = sprite::kVectorFillBitmap;
  fill.bitmap_kind = sprite::kVectorBitmapHard;
  fill.bitmap_item = 0;
  const float texel = 6 * 20;
  const float placed[6] = {texel, 0, 0, 0, texel, 0};
  std::copy(placed, placed + 6, fill.matrix);
  shape.groups[0].subshapes.push_back(Fan(80 * 20, 80 * 20, 78 * 20, 64 * 20, 16, 1));
  badge->vector->items.push_back(std::move(shape));
  sprite::VectorObject object;
  object.visible = true;
  object.item = 1;
  for (int32_t& m : object.multiplier) m = 255;
  badge->vector->frames.resize(1);
  badge->vector->frames[0].objects.push_back(object);
  sprites.push_back(std::move(badge));
  return sprites;
}

}  // namespace

bool RunVectorShowcase(const std::string& p_shot) {
  constexpr int32_t kShotWidth = 640, kShotHeight = 360;
  bench::RendererScene scene(kShotWidth, kShotHeight);
  if (!scene.Ready()) {
    std::fprintf(stderr, "vector: no device\n");
    return false;
  }
  std::unique_ptr<sprite::CSprite> grid = GridSprite();
  std::vector<std::unique_ptr<sprite::CSprite>> shapes = Showcase();
  std::vector<const sprite::CSprite*> drawn = {grid.get()};
  (void)sprite::SpriteAdd(std::move(grid), "grid");
  for (std::unique_ptr<sprite::CSprite>& shape : shapes) {
    drawn.push_back(shape.get());
    (void)sprite::SpriteAdd(std::move(shape), "shape");
  }
  scene.graphics->draw.svg_aa = true;
  scene.graphics->BeginFrame();
  scene.graphics->targets.Clear(kBackground, 1.0f, 0, graphics::kClearColour);
  drawn[0]->DrawExt(0, 20, 30, 0.55f, 0.55f, 0, 0xFFFFFF, 1);
  drawn[1]->DrawExt(0, 340, 20, 1, 1, 12, 0xFFFFFF, 1);
  drawn[1]->DrawExt(0, 500, 40, 0.6f, 0.6f, -20, 0x80FF80, 0.8f);
  drawn[2]->DrawExt(0, 360, 190, 1, 1, 0, 0xFFFFFF, 1);
  drawn[2]->DrawExt(0, 520, 200, 0.7f, 0.4f, 30, 0xFFFFFF, 0.7f);
  scene.graphics->draw.swf_aa = true;
  drawn[3]->DrawExt(0, 200, 190, 0.9f, 0.9f, 15, 0xFFFFFF, 1);
  const bool shot = WriteShot(*scene.graphics, p_shot, kShotWidth, kShotHeight);
  scene.EndFrame();
  sprite::Sprites_Free();
  return shot;
}

bool RunVector(int32_t p_frames, const std::string& p_shot) {
  bench::RendererScene scene(kWindowWidth, kWindowHeight);
  if (!scene.Ready()) {
    std::fprintf(stderr, "vector: no device\n");
    return false;
  }
  std::unique_ptr<sprite::CSprite> owned = GridSprite();
  const sprite::CSprite& grid = *owned;
  (void)sprite::SpriteAdd(std::move(owned), "grid");
  auto frame = [&](int32_t p_copies) {
    scene.graphics->BeginFrame();
    scene.graphics->targets.Clear(kBackground, 1.0f, 0, graphics::kClearColour);
    for (int32_t copy = 0; copy < p_copies; ++copy)
      grid.DrawExt(0, 10.0f + float(copy % kColumns) * kCopyPitchX,
                   20.0f + float(copy / kColumns) * kCopyPitchY, 1, 1, 0, 0xFFFFFF, 1);
  };
  // Presented as LÖVE presents, the frames queued as the driver allows; the last one read back,
  // so that every frame measured was drawn. The batch's filling is timed on this thread alone.
  struct Figures {
    double wall, cpu, fill;
  };
  auto measure = [&](int32_t p_copies) {
    for (int32_t i = 0; i < kWarmFrames; ++i) {
      frame(p_copies);
      scene.EndFrame();
    }
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = ProcessSeconds();
    double fill = 0;
    for (int32_t i = 0; i < p_frames; ++i) {
      const double fill_start = ThreadSeconds();
      frame(p_copies);
      fill += ThreadSeconds() - fill_start;
      scene.graphics->PresentFrame(true);
    }
    uint32_t pixel = 0;
    (void)scene.graphics->ReadPixel(0, 0, &pixel);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return Figures{wall * 1e3 / p_frames, (ProcessSeconds() - cpu_start) * 1e3 / p_frames,
                   fill * 1e3 / p_frames};
  };
  const Figures empty = measure(0), full = measure(kVectorCopies);
  std::printf(
      "vector runner frame %.3f ms cpu %.3f ms, batch filled in %.3f ms of this thread; empty frame %.3f ms "
      "cpu "
      "%.3f ms (%d sprites of %d triangles, %d x %d, %d frames)\n",
      full.wall, full.cpu, full.fill, empty.wall, empty.cpu, kVectorCopies, 2 * kGridSide * kGridSide,
      kWindowWidth, kWindowHeight, p_frames);
  bool shot = true;
  if (!p_shot.empty()) {
    frame(kVectorCopies);
    shot = WriteShot(*scene.graphics, p_shot, kWindowWidth, kWindowHeight);
    scene.EndFrame();
  }
  sprite::Sprites_Free();
  return shot;
}

}  // namespace media_bench
