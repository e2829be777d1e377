// The 14 built-in particle shapes: 64 x 64 images, white on transparent, drawn here from small
// functions of the position (each pixel averaged over 4 x 4 samples), made into textures once per
// renderer, and the embedded images of the game data that replace them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"

namespace layer {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kSamples = 4;  // per pixel and axis
constexpr uint32_t kShapeWhite = 0x00FFFFFF;

// Each coverage function takes a point of the image as (x, y) from -1 to 1 (y downwards) and
// gives its opacity from 0 to 1.

float Clamp01(float p_value) {
  return std::clamp(p_value, 0.0f, 1.0f);
}
float Radius(float p_x, float p_y) {
  return std::sqrt(p_x * p_x + p_y * p_y);
}

// Value noise of period 1 over a lattice: a smooth, repeatable lumpiness for the clouds.
float LatticeValue(int32_t p_x, int32_t p_y, uint32_t p_salt) {
  uint32_t h = uint32_t(p_x) * 0x8DA6B343u ^ uint32_t(p_y) * 0xD8163841u ^ p_salt * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return float(h & 0xFFFF) / 65535.0f;
}
float Noise(float p_x, float p_y, uint32_t p_salt) {
  const float fx = std::floor(p_x), fy = std::floor(p_y);
  const float tx = p_x - fx, ty = p_y - fy;
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const auto ix = int32_t(fx), iy = int32_t(fy);
  const float top = LatticeValue(ix, iy, p_salt) * (1 - sx) + LatticeValue(ix + 1, iy, p_salt) * sx;
  const float bottom =
      LatticeValue(ix, iy + 1, p_salt) * (1 - sx) + LatticeValue(ix + 1, iy + 1, p_salt) * sx;
  return top * (1 - sy) + bottom * sy;
}
// Three octaves of noise, 0 to 1.
float Fractal(float p_x, float p_y, uint32_t p_salt) {
  return (Noise(p_x * 3, p_y * 3, p_salt) * 4 + Noise(p_x * 6, p_y * 6, p_salt + 1) * 2 +
          Noise(p_x * 12, p_y * 12, p_salt + 2)) /
         7;
}

float Pixel(float p_x, float p_y) {
  return std::fabs(p_x) < 1.0f / 32 && std::fabs(p_y) < 1.0f / 32 ? 1.0f : 0.0f;
}
float Disk(float p_x, float p_y) {
  return Radius(p_x, p_y) <= 0.97f ? 1.0f : 0.0f;
}
float Square(float p_x, float p_y) {
  return std::fabs(p_x) <= 0.97f && std::fabs(p_y) <= 0.97f ? 1.0f : 0.0f;
}
float Line(float p_x, float p_y) {
  return std::fabs(p_y) <= 0.06f ? Clamp01((0.97f - std::fabs(p_x)) * 8) : 0.0f;
}
// A five-pointed star: inside when the radius is below the outline at that angle.
float Star(float p_x, float p_y) {
  const float angle = std::atan2(p_x, -p_y);  // 0 at the top point
  const float sector = 2 * kPi / 5;
  const float within = std::fabs(std::fmod(angle + 2 * kPi + sector / 2, sector) - sector / 2) / (sector / 2);
  const float outline = 0.97f - within * (0.97f - 0.4f);
  return Radius(p_x, p_y) <= outline ? 1.0f : 0.0f;
}
float Circle(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  return r <= 0.97f && r >= 0.85f ? 1.0f : 0.0f;
}
float RingShape(float p_x, float p_y) {
  const float d = (Radius(p_x, p_y) - 0.75f) / 0.18f;
  return Clamp01(std::exp(-d * d) * 1.1f - 0.05f);
}
float Sphere(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  return r >= 0.97f ? 0.0f : Clamp01(std::sqrt(1 - r * r / (0.97f * 0.97f)));
}
float Flare(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  const float glow = Clamp01(1 - r) * Clamp01(1 - r);
  const float rays = Clamp01(1 - r) * (std::exp(-p_x * p_x * 400) + std::exp(-p_y * p_y * 400)) * 0.6f;
  return Clamp01(glow + rays);
}
float Spark(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  const float arms = std::exp(-std::fabs(p_x * p_y) * 60) * Clamp01(1 - r);
  return Clamp01(arms * arms + Clamp01(1 - r * 5));
}
float ExplosionShape(float p_x, float p_y) {
  const float r = Radius(p_x, p_y) + (Fractal(p_x, p_y, 11) - 0.5f) * 0.5f;
  return Clamp01((0.85f - r) * 4) * (0.55f + 0.45f * Fractal(p_x + 5, p_y, 12));
}
float CloudShape(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  return Clamp01((1 - r) * 2) * Clamp01(Fractal(p_x, p_y, 21) * 1.6f - 0.2f);
}
float SmokeShape(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  return 0.7f * Clamp01(1 - r) * Clamp01(Fractal(p_x, p_y, 31) * 1.4f - 0.1f);
}
// Six arms, each with two pairs of side branches.
float Snow(float p_x, float p_y) {
  const float r = Radius(p_x, p_y);
  if (r > 0.95f) return 0.0f;
  const float sector = kPi / 3;
  float angle = std::fmod(std::atan2(p_y, p_x) + 2 * kPi, sector);
  if (angle > sector / 2) angle -= sector;  // the nearest arm at angle 0
  const float along = r * std::cos(angle), across = std::fabs(r * std::sin(angle));
  if (across <= 0.05f) return 1.0f;
  for (const float at : {0.45f, 0.7f}) {
    const float branch_along = along - at, branch_across = across;
    // A branch leaves the arm at 60 degrees.
    const float distance = std::fabs(branch_across * 0.5f - branch_along * 0.866f);
    if (branch_along >= 0 && distance <= 0.045f && branch_across <= 0.22f) return 1.0f;
  }
  return r <= 0.12f ? 1.0f : 0.0f;
}

using Coverage = float (*)(float p_x, float p_y);
constexpr Coverage kShapes[kParticleShapeCount] = {Pixel,          Disk,       Square,     Line,  Star,
                                                   Circle,         RingShape,  Sphere,     Flare, Spark,
                                                   ExplosionShape, CloudShape, SmokeShape, Snow};

}  // namespace

void ParticleShapeImage(int32_t p_shape, uint32_t* out_pixels) {
  const Coverage coverage = kShapes[std::clamp(p_shape, 0, kParticleShapeCount - 1)];
  constexpr float kStep = 2.0f / float(kParticleShapeSize * kSamples);
  for (int32_t y = 0; y < kParticleShapeSize; ++y)
    for (int32_t x = 0; x < kParticleShapeSize; ++x) {
      float sum = 0;
      for (int32_t sy = 0; sy < kSamples; ++sy)
        for (int32_t sx = 0; sx < kSamples; ++sx)
          sum += coverage(-1 + (float(x * kSamples + sx) + 0.5f) * kStep,
                          -1 + (float(y * kSamples + sy) + 0.5f) * kStep);
      const auto alpha = uint32_t(std::lround(Clamp01(sum / (kSamples * kSamples)) * 255));
      out_pixels[y * kParticleShapeSize + x] = alpha << 24 | kShapeWhite;
    }
}

void ParticleShapesInit() {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  ShapeTextures& shapes = Particles::State().shapes;
  if (!renderer || shapes.renderer == renderer) return;
  // Textures of an earlier renderer went with it; the replacements bound from the game data stay.
  shapes.textures = {};
  shapes.renderer = renderer;
  std::vector<uint32_t> pixels(size_t(kParticleShapeSize) * kParticleShapeSize);
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    ParticleShapeImage(shape, pixels.data());
    graphics::TextureInfo info;
    shapes.textures[size_t(shape)] = renderer->textures.CreateTextureFromPixels(
        pixels.data(), pixels.size() * sizeof(uint32_t), kParticleShapeSize, kParticleShapeSize, &info,
        graphics::kFormatRgba8);
  }
}

void ParticleShapesBindImages() {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  ShapeTextures& shapes = Particles::State().shapes;
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    const graphics::EmbeddedImage* image =
        renderer ? renderer->embedded_images.Find(ParticleShapeName(shape), true) : nullptr;
    shapes.replacements[size_t(shape)] = image ? image->entry : nullptr;
  }
}

void ParticleShapesRelease(ShapeTextures& p_shapes) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  // Textures of a renderer that is gone went with it.
  if (renderer && renderer == p_shapes.renderer)
    for (graphics::GPUTexture* texture : p_shapes.textures)
      if (texture) renderer->textures.FreeTexture(texture);
  p_shapes = ShapeTextures{};
}

}  // namespace layer
