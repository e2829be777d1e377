// Drawing particle systems: each enabled emitter's particles, oldest or newest first, as their
// type's sprite, the embedded image that replaces its shape, or a quad of the built-in shape
// texture, tinted by the particle, the system and the caller, additive where the type says.
//
// Shape quads are written straight into the vertex batch: one reservation serves a run of
// particles drawn with the same texture and blend (what is left of it is handed back when the run
// ends), so a system of one shape costs one batch however many particles it draws.
#include <algorithm>
#include <climits>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/layer/Particle_Sim.h"
#include "runner/layer/Particle_State.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;
using graphics::Matrix44;

constexpr float kDrawDegreesToRadians = 0.017453292f;
constexpr float kHalfShape = float(kParticleShapeSize) / 2;
constexpr float kAngleThreshold = 0.0001f;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kWigglePeriod = 16;
constexpr int32_t kNoLookYet = INT32_MIN;  // no particle type has this index
// As many quads as one of the batch's ring buffers takes, so that large systems need few batches.
constexpr uint32_t kQuadsPerReservation = graphics::kMaxBatchBytes / (6 * sizeof(graphics::Vertex24));
constexpr int kBlendStates[4] = {graphics::kRsSrcBlend, graphics::kRsDestBlend, graphics::kRsSrcBlendAlpha,
                                 graphics::kRsDestBlendAlpha};

Matrix44 Translation(float p_x, float p_y) {
  Matrix44 matrix = Matrix44::Identity();
  matrix.m[12] = p_x;
  matrix.m[13] = p_y;
  return matrix;
}

// The frame a particle's image shows: a skeleton sprite's image counts seconds of animation, which
// its pose counts in the sprite's frames.
float SpriteFrame(const sprite::CSprite& p_sprite, float p_image) {
  if (p_sprite.kind != sprite::SpriteKind::Skeleton) return p_image;
  return sprite::SkeletonFrameAtSeconds(&p_sprite, p_image);
}

Matrix44 Scaling(float p_x, float p_y) {
  Matrix44 matrix = Matrix44::Identity();
  matrix.m[0] = p_x;
  matrix.m[5] = p_y;
  return matrix;
}

// The particles of one emitter as the draw walks them, with the blend it switches and the run
// of reserved quads it fills.
class EmitterDraw {
 public:
  EmitterDraw(Graphics& p_graphics, const CParticleSystem& p_system, uint32_t p_colour, float p_alpha)
      : m_graphics(p_graphics), m_system(p_system), m_colour(p_colour), m_alpha(p_alpha) {
    for (int i = 0; i < 4; ++i) m_kept[i] = p_graphics.render_states.GetRenderState(kBlendStates[i]);
    m_offset_x = p_system.global_space ? 0 : p_system.x;
    m_offset_y = p_system.global_space ? 0 : p_system.y;
    m_tinted = (p_colour & kWhite) != kWhite || (p_system.colour & kWhite) != kWhite;
  }
  ~EmitterDraw() {
    EndRun();
    if (m_additive) RestoreBlend();
  }
  EmitterDraw(const EmitterDraw&) = delete;
  EmitterDraw& operator=(const EmitterDraw&) = delete;

  void Draw(const CParticle& p_particle);

 private:
  void SetBlend(bool p_additive);
  void RestoreBlend() {
    for (int i = 0; i < 4; ++i) m_graphics.render_states.SetRenderState(kBlendStates[i], m_kept[i]);
  }
  void EndRun() {
    if (m_run_left > 0) m_graphics.batch.ReturnVerts(m_run_left * 6);
    m_run_left = 0;
    m_run_texture = nullptr;
  }
  graphics::Vertex24* NextQuad(graphics::GPUTexture* p_texture);
  void DrawShape(graphics::GPUTexture* p_texture, float p_x, float p_y, float p_x_scale, float p_y_scale,
                 float p_angle, uint32_t p_colour, float p_alpha);

  Graphics& m_graphics;
  const CParticleSystem& m_system;
  uint32_t m_colour;
  float m_alpha;
  float m_offset_x = 0, m_offset_y = 0;
  bool m_tinted = false;
  uint32_t m_kept[4] = {};
  bool m_additive = false;
  // How particles of one type are drawn: looked up once per run of that type (no script runs
  // while an emitter draws, so the type and its sprite stay as they are).
  struct Look {
    const CParticleType* type = nullptr;
    const sprite::CSprite* sprite = nullptr;
    graphics::TPageEntry* replacement = nullptr;
    graphics::GPUTexture* texture = nullptr;
    bool drawable = false;
  };
  static Look LookOf(int32_t p_type);
  Look m_look;
  int32_t m_look_type = kNoLookYet;
  graphics::GPUTexture* m_run_texture = nullptr;
  graphics::Vertex24* m_run_next = nullptr;
  uint32_t m_run_left = 0;
  uint32_t m_run_remaining_hint = 0;

 public:
  // How many particles are left to draw, so that a run reserves no more than they need.
  void SetRemaining(uint32_t p_remaining) { m_run_remaining_hint = p_remaining; }
};

void EmitterDraw::SetBlend(bool p_additive) {
  if (p_additive == m_additive) return;
  EndRun();  // a blend change starts a new batch
  if (p_additive)
    m_graphics.render_states.SetBlendMode(1);
  else
    RestoreBlend();
  m_additive = p_additive;
}

graphics::Vertex24* EmitterDraw::NextQuad(graphics::GPUTexture* p_texture) {
  if (m_run_left == 0 || p_texture != m_run_texture) {
    EndRun();
    const uint32_t quads = std::clamp<uint32_t>(m_run_remaining_hint, 1, kQuadsPerReservation);
    m_run_next = static_cast<graphics::Vertex24*>(m_graphics.batch.AllocVerts(
        graphics::kPrimitiveTriangleList, p_texture, sizeof(graphics::Vertex24), quads * 6));
    m_run_texture = p_texture;
    m_run_left = quads;
  }
  graphics::Vertex24* quad = m_run_next;
  m_run_next += 6;
  --m_run_left;
  return quad;
}

void EmitterDraw::DrawShape(graphics::GPUTexture* p_texture, float p_x, float p_y, float p_x_scale,
                            float p_y_scale, float p_angle, uint32_t p_colour, float p_alpha) {
  const float centre_x = std::trunc(p_x), centre_y = std::trunc(p_y);
  float dx[4] = {-kHalfShape * p_x_scale, kHalfShape * p_x_scale, kHalfShape * p_x_scale,
                 -kHalfShape * p_x_scale};
  float dy[4] = {-kHalfShape * p_y_scale, -kHalfShape * p_y_scale, kHalfShape * p_y_scale,
                 kHalfShape * p_y_scale};
  if (std::fabs(p_angle) >= kAngleThreshold) {
    const float a = p_angle * kDrawDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
      const float x = dx[i] * c + dy[i] * s;
      dy[i] = -dx[i] * s + dy[i] * c;
      dx[i] = x;
    }
  }
  const uint32_t* colours = m_graphics.draw.PrepareVertexColours(p_colour, p_alpha);
  const float z = m_graphics.CurrentDrawDepth();
  constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  graphics::Vertex24* quad = NextQuad(p_texture);
  for (int i = 0; i < 6; ++i) {
    const int corner = kOrder[i];
    quad[i] = {kU[corner], kV[corner], colours[corner], centre_x + dx[corner], centre_y + dy[corner], z};
  }
}

EmitterDraw::Look EmitterDraw::LookOf(int32_t p_type) {
  Look look;
  look.type = ParticleTypeGet(p_type);
  if (!look.type) return look;
  look.sprite = sprite::FindSpriteByIndex(look.type->sprite);
  if (look.sprite) {
    look.drawable = look.sprite->frame_count >= 1;
    return look;
  }
  const int32_t shape = look.type->shape;
  if (shape < 0 || shape >= kParticleShapeCount) return look;
  const ShapeTextures& shapes = Particles::State().shapes;
  look.replacement = shapes.replacements[size_t(shape)];
  look.texture = look.replacement ? nullptr : shapes.textures[size_t(shape)];
  look.drawable = look.replacement || look.texture;  // none: no renderer made the shapes
  return look;
}

void EmitterDraw::Draw(const CParticle& p_particle) {
  if (p_particle.type != m_look_type) {  // runs of one type look it up once
    m_look = LookOf(p_particle.type);
    m_look_type = p_particle.type;
  }
  if (p_particle.life <= 0 || !m_look.drawable) return;
  const CParticleType* type = m_look.type;
  const sprite::CSprite* sprite = m_look.sprite;
  graphics::TPageEntry* replacement = m_look.replacement;
  graphics::GPUTexture* texture = m_look.texture;

  float angle = p_particle.angle + (type->angle_relative ? p_particle.direction : 0);
  if (type->angle_wiggle != 0)
    angle += TriangleWaveOf(p_particle.age + 2 * p_particle.seed, kWigglePeriod) * type->angle_wiggle;
  float x_size = p_particle.x_size, y_size = p_particle.y_size;
  if (type->size_x_wiggle != 0 || type->size_y_wiggle != 0) {  // the wave divides: skipped when unused
    const float wz = TriangleWaveOf(p_particle.seed + p_particle.age, kWigglePeriod);
    x_size += wz * type->size_x_wiggle;
    y_size += wz * type->size_y_wiggle;
  }
  const float x_scale = x_size * type->x_scale, y_scale = y_size * type->y_scale;
  SetBlend(type->additive);
  uint32_t colour = p_particle.colour;
  if (m_tinted)
    colour = graphics::MultiplyColour(m_system.colour, graphics::MultiplyColour(colour, m_colour));
  const float alpha = m_system.alpha * p_particle.alpha * m_alpha;
  const float x = m_offset_x + p_particle.x, y = m_offset_y + p_particle.y;
  if (texture) {
    DrawShape(texture, x, y, x_scale, y_scale, angle, colour, alpha);
    return;
  }
  EndRun();  // the general draws reserve on their own
  if (replacement)
    m_graphics.texture_pages.EntryDraw(replacement, kHalfShape, kHalfShape, x, y, x_scale, y_scale,
                                       angle * kDrawDegreesToRadians, colour, alpha);
  else
    sprite->DrawExt(SpriteFrame(*sprite, p_particle.image), x, y, x_scale, y_scale, angle, colour, alpha);
}

void DrawEmitter(Graphics& p_graphics, const CParticleSystem& p_system, const CParticleEmitter& p_emitter,
                 uint32_t p_colour, float p_alpha) {
  EmitterDraw draw(p_graphics, p_system, p_colour, p_alpha);
  const int32_t count = p_emitter.count;
  for (int32_t n = 0; n < count; ++n) {
    draw.SetRemaining(uint32_t(count - n));
    draw.Draw(p_emitter.particles[size_t(p_system.old_to_new ? n : count - 1 - n)]);
  }
}

}  // namespace

void ParticleSystemDraw(int32_t p_system, uint32_t p_colour, float p_alpha) {
  const CParticleSystem* system = ParticleSystemGet(p_system);
  Graphics* graphics = Graphics::Get();
  if (!system || !graphics) return;
  ParticleShapesInit();  // made on the first draw when the runner has not made them yet
  auto draw_all = [&] {
    for (const auto& emitter : system->emitters)
      if (emitter->enabled && emitter->count > 0)
        DrawEmitter(*graphics, *system, *emitter, p_colour, p_alpha);
  };
  if (!system->global_space) {
    draw_all();
    return;
  }
  // Particles of a global-space system were spawned where they are in the world.
  const WorldMatrixScope identity(*graphics, Matrix44::Identity());
  draw_all();
}

void ParticleSystemDrawIt(int32_t p_system) {
  const CParticleSystem* system = ParticleSystemGet(p_system);
  Graphics* graphics = Graphics::Get();
  if (!system || !graphics) return;
  const Matrix44 about_position = Translation(-system->x, -system->y) *
                                  graphics::BuildRotationZ(system->angle) * Translation(system->x, system->y);
  const Matrix44 world = about_position * graphics->targets.GetMatrix(graphics::kMatrixWorld);
  const WorldMatrixScope scope(*graphics, world);
  ParticleSystemSetMatrix(p_system, world);
  ParticleSystemDraw(p_system, kWhite, 1);
}

void DrawParticleSystemElement(const world::CLayer& p_layer, const world::CParticleSystemElement& p_element) {
  if (!Particles::Exists()) return;
  const CParticleSystem* system = ParticleSystemGet(p_element.system_instance);
  Graphics* graphics = Graphics::Get();
  if (!system || !system->automatic_draw || !graphics) return;
  const Matrix44 placed =
      Translation(-system->x, -system->y) * graphics::BuildRotationZ(system->angle + p_element.angle) *
      Scaling(p_element.xscale, p_element.yscale) *
      Translation(p_element.x + p_layer.x_offset + system->x, p_element.y + p_layer.y_offset + system->y);
  const Matrix44 world = placed * graphics->targets.GetMatrix(graphics::kMatrixWorld);
  const WorldMatrixScope scope(*graphics, world);
  ParticleSystemSetMatrix(p_element.system_instance, world);
  ParticleSystemDraw(p_element.system_instance, p_element.blend, p_element.alpha);
}

}  // namespace layer
