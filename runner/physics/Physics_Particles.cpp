// Particle data into buffers, and particles drawn with a sprite straight into the vertex batch.
#include "runner/physics/Physics_Particles.h"

#include <algorithm>
#include <cmath>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace physics {

namespace {

// Buffer types of the export's fields.
constexpr int32_t kBufferU32 = 5;
constexpr int32_t kBufferS32 = 6;
constexpr int32_t kBufferF32 = 8;
// The batch's vertex limit rounded down to whole quads of two triangles.
constexpr uint32_t kMaxDrawVertices = graphics::kMaxBatchVertices / 6 * 6;
constexpr float kTurnThreshold = 0.001f;

// Every field passes through a real, whatever its buffer type. A double holds any 32-bit integer
// exactly, so flags and colour words lose no bits on the way.
void Write(data::IBuffer& r_buffer, int32_t p_type, double p_value) {
  script::RValue value;
  script::RValueInitReal(&value, p_value);
  (void)r_buffer.Write(p_type, value);
}

// Packs the colour with red in the lowest byte, the order the vertices take. The export in
// WriteParticleData has red and blue the other way round.
uint32_t ColourWord(const ParticleColour& p_colour) {
  return uint32_t(p_colour.a) << 24 | uint32_t(p_colour.b) << 16 | uint32_t(p_colour.g) << 8 | p_colour.r;
}

// Particles with no flags pass any type mask, even 0; others need a bit in common with it.
// Category 0 accepts every category. DrawParticles counts and draws with this same test, and its
// loops rely on both passes agreeing.
bool Selected(const Particle& p_particle, uint32_t p_type_mask, int32_t p_category) {
  return (p_particle.flags == 0 || (p_particle.flags & p_type_mask) != 0) &&
         (p_category == 0 || p_particle.category == p_category);
}

// The six vertices of one particle's quad from its four corners (top-left, top-right,
// bottom-right, bottom-left) and their colours.
void WriteQuad(graphics::Vertex24* out_vertices, const b2Vec2 p_corners[4], const uint32_t p_colours[4],
               const graphics::EntryQuad& p_quad, float p_depth) {
  const float u[4] = {p_quad.u0, p_quad.u1, p_quad.u1, p_quad.u0};
  const float v[4] = {p_quad.v0, p_quad.v0, p_quad.v1, p_quad.v1};
  // Two triangles sharing the diagonal from top-left to bottom-right, so corners 0 and 2 are
  // written twice.
  constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t c = kOrder[i];
    out_vertices[i] = {u[c], v[c], p_colours[c], p_corners[c].x, p_corners[c].y, p_depth};
  }
}

}  // namespace

ParticleColour ParticleColourOf(uint32_t p_colour, float p_alpha) {
  // A NaN or infinite alpha becomes 0, and the clamp below keeps the product within int32 range
  // before the cast. Alpha is not limited to 0 to 1: the low byte is kept, so 0.5 gives 127, 1
  // gives 255 and 2 gives 510, which wraps to 254.
  const float alpha = std::isfinite(p_alpha) ? p_alpha : 0.0f;
  return {uint8_t(p_colour & 0xFF), uint8_t((p_colour >> 8) & 0xFF), uint8_t((p_colour >> 16) & 0xFF),
          uint8_t(int32_t(std::clamp(alpha, -1e6f, 1e6f) * 255.0f) & 0xFF)};
}

void WriteParticleData(const PhysicsWorld& p_world, data::IBuffer& r_buffer, uint32_t p_data_flags,
                       int32_t p_first, int32_t p_end) {
  const ParticleSystem& particles = p_world.particles;
  // The end is exclusive: of 10 particles, 9 to 10 is the last one alone. An equal first and end
  // writes nothing, and an empty system refuses every range.
  if (p_first < 0 || p_first >= particles.Count() || p_end < p_first || p_end > particles.Count()) return;
  // Remembered so that the final seek can put the buffer back where the data starts, ready to be
  // read.
  const size_t mark = r_buffer.Tell();
  const float s = p_world.Scale();
  for (int32_t i = p_first; i < p_end; ++i) {
    const Particle& particle = particles.At(i);
    if (p_data_flags & kParticleDataFlags) Write(r_buffer, kBufferU32, particle.flags);
    if (p_data_flags & kParticleDataPosition) {
      Write(r_buffer, kBufferF32, particle.position.x / s);
      Write(r_buffer, kBufferF32, particle.position.y / s);
    }
    if (p_data_flags & kParticleDataVelocity) {
      Write(r_buffer, kBufferF32, particle.velocity.x / s);
      Write(r_buffer, kBufferF32, particle.velocity.y / s);
    }
    if (p_data_flags & kParticleDataColour) {
      const ParticleColour& c = particle.colour;
      // Alpha, red, green, blue from the top byte down: red 0x11, green 0x22, blue 0x33 and alpha
      // 0xFF give 0xFF112233, where ColourWord gives 0xFF332211.
      Write(r_buffer, kBufferU32, uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
    if (p_data_flags & kParticleDataCategory) Write(r_buffer, kBufferS32, particle.category);
  }
  (void)r_buffer.Seek(int32_t(data::BufferSeek::Start), int32_t(mark));
}

void DrawParticles(const PhysicsWorld& p_world, uint32_t p_type_mask, int32_t p_category, int32_t p_sprite,
                   int32_t p_frame, const ParticleLook* p_ext) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  const sprite::CSprite* image = sprite::FindSpriteByIndex(p_sprite);
  if (!renderer || !image || image->frame_count <= 0) return;
  // Wraps negative frames too, as C++ keeps the sign in a remainder: with 4 frames, -1 becomes 3
  // and 5 becomes 1.
  const int32_t frame = ((p_frame % image->frame_count) + image->frame_count) % image->frame_count;
  graphics::EntryQuad quad;
  if (!renderer->texture_pages.EntryQuadAt(image->GetTexture(frame), &quad) || !quad.texture) return;
  const ParticleSystem& particles = p_world.particles;
  // Counted first, because each batch allocation asks for the exact number of vertices it will
  // fill.
  uint32_t selected = 0;
  for (int32_t i = 0; i < particles.Count(); ++i)
    selected += Selected(particles.At(i), p_type_mask, p_category);
  if (selected == 0) return;
  const float s = p_world.Scale();
  const float depth = renderer->CurrentDrawDepth();
  const bool corner_ids = renderer->draw.corner_id;
  // The quad's corners about the particle, and the fixed colours of an ext draw.
  const float xs = p_ext ? p_ext->xscale : 1.0f;
  const float ys = p_ext ? p_ext->yscale : 1.0f;
  // Offsets are taken from the sprite's origin and then scaled. A quad from 0 to 32 with origin 16
  // and scale 2 spans -32 to 32; a scale of -1 swaps the sides to 16 and -16, which mirrors the
  // image.
  const float left = (quad.left - float(image->x_origin)) * xs;
  const float top = (quad.top - float(image->y_origin)) * ys;
  const float right = left + (quad.right - quad.left) * xs;
  const float bottom = top + (quad.bottom - quad.top) * ys;
  const b2Vec2 offsets[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const float angle = p_ext ? p_ext->angle : 0.0f;
  const bool turned = std::fabs(angle) >= kTurnThreshold;
  const float c = std::cos(angle);
  const float sn = std::sin(angle);
  uint32_t fixed_colours[4] = {};
  if (p_ext) std::copy_n(renderer->draw.PrepareVertexColours(p_ext->colour, p_ext->alpha), 4, fixed_colours);
  // Kept across batches, so each allocation carries on at the particle after the last one drawn.
  int32_t next = 0;
  while (selected > 0) {
    const uint32_t vertices = std::min(selected * 6, kMaxDrawVertices);
    auto* out = static_cast<graphics::Vertex24*>(renderer->batch.AllocVerts(
        graphics::kPrimitiveTriangleList, quad.texture, sizeof(graphics::Vertex24), vertices));
    // Quads written to earlier batches stay; only the remaining particles go undrawn.
    if (!out) return;
    // Advances next for skipped particles too, but written only for drawn ones. The count above
    // guarantees enough selected particles to fill the allocation before next runs past the end.
    for (uint32_t written = 0; written < vertices; ++next) {
      const Particle& particle = particles.At(next);
      if (!Selected(particle, p_type_mask, p_category)) continue;
      const b2Vec2 at = (1.0f / s) * particle.position;
      b2Vec2 corners[4];
      for (int32_t k = 0; k < 4; ++k) {
        const b2Vec2 o = offsets[k];
        // Screen y points down, so this turns counter-clockwise: at a quarter turn the offset (10,
        // 0) becomes (0, -10), straight up.
        corners[k] = turned ? b2Vec2(at.x + o.x * c + o.y * sn, at.y - o.x * sn + o.y * c) : at + o;
      }
      uint32_t colours[4];
      if (p_ext) {
        std::copy_n(fixed_colours, 4, colours);
      } else {
        // Refilled for each particle, because the corner ids are put into this array.
        std::fill_n(colours, 4, ColourWord(particle.colour));
        if (corner_ids) graphics::ApplyCornerIds(colours);
      }
      WriteQuad(out + written, corners, colours, quad, depth);
      written += 6;
    }
    // From here selected counts the particles still to draw, six vertices each.
    selected -= vertices / 6;
  }
}

}  // namespace physics
