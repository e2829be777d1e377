// Skeleton drawing: a posed skeleton's region and mesh attachments as textured triangles slot by
// slot in draw order (clipped by clipping attachments, turned by the angle about the skeleton's
// position, blended by slot when skeleton blend modes are on), its bounding polygons as lines,
// and the drawing entries over temporary instances.
#include "runner/sprite/Sprite_Skeleton_Draw.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"

namespace sprite {

namespace {

using graphics::Graphics;

// Source and destination blend factors (render state values) per slot blend mode.
struct BlendFactors {
  uint32_t source, destination;
};
// Indexed by the slot's blend mode, so the rows must keep the order of that enumeration.
constexpr BlendFactors kBlendFactors[] = {
    {5, 6},  // normal: source alpha, inverse source alpha
    {5, 2},  // additive: source alpha, one
    {9, 6},  // multiply: destination colour, inverse source alpha
    {2, 4},  // screen: one, inverse source colour
};
constexpr int kBlendStates[] = {graphics::kRsSrcBlend, graphics::kRsDestBlend, graphics::kRsSrcBlendAlpha,
                                graphics::kRsDestBlendAlpha};
// A region's four corners as two triangles, 0-1-2 and 2-3-0, sharing the diagonal from 0 to 2.
constexpr uint16_t kQuadIndices[] = {0, 1, 2, 2, 3, 0};

// Truncates instead of rounding: 0.5 gives 127.5 and so 127. Negative values give 0. Values above
// 1 wrap, so 1.5 gives 382 and then 126; the mask keeps the excess out of the neighbouring channel
// when the bytes are packed.
uint32_t ChannelByte(float p_value) {
  const float scaled = p_value * 255.0f;
  return scaled <= 0 ? 0 : uint32_t(int32_t(scaled)) & 0xFF;
}

// The texture coordinates of page coordinates (u, v) on the page's texture.
struct PageMap {
  graphics::GPUTexture* texture = nullptr;
  // The defaults leave coordinates unchanged, which is what MapTexturePage relies on when it sets
  // the texture alone.
  float u0 = 0, v0 = 0, u_scale = 1, v_scale = 1;
  void Apply(float p_u, float p_v, float* out_u, float* out_v) const {
    *out_u = u0 + p_u * u_scale;
    *out_v = v0 + p_v * v_scale;
  }
};

// The page's texture and its mapping: a frame's entry places the page image inside a texture
// page; a page the data made is the image itself. False without a texture.
bool MapPage(Graphics& r_graphics, const SkeletonSpriteData& p_data, int32_t p_page, PageMap* out_map) {
  const AtlasTextureRef* ref = p_data.PageTexture(p_page);
  // PageTexture answers page 0 for an index out of range, so the range is tested here as well;
  // otherwise an attachment with page -1 would be drawn with page 0's image.
  if (!ref || p_page < 0 || p_page >= p_data.GetPageCount()) return false;
  graphics::TexturePage* page = r_graphics.texture_pages.Get(ref->TexturePage());
  if (!page || !page->texture) return false;
  out_map->texture = page->texture;
  // The entry's rectangle becomes an offset and a scale. With a texel_width of 1/256, an entry at
  // x 128 with width 64 gives u0 0.5 and u_scale 0.25, so a page coordinate of 0.5 lands at 0.625.
  if (ref->entry) {
    out_map->u0 = float(ref->entry->x) * page->texel_width;
    out_map->v0 = float(ref->entry->y) * page->texel_height;
    out_map->u_scale = float(ref->entry->width) * page->texel_width;
    out_map->v_scale = float(ref->entry->height) * page->texel_height;
  } else {
    // The scale is 1 only when the image fills its texture. An image 200 wide with a texel_width
    // of 1/256 gives about 0.78, which keeps coordinates off the unused part.
    out_map->u_scale = float(page->width) * page->texel_width;
    out_map->v_scale = float(page->height) * page->texel_height;
  }
  return true;
}

// A run-time attachment's texture page, whose texture coordinates its uvs are already.
bool MapTexturePage(Graphics& r_graphics, int32_t p_texture_page, PageMap* out_map) {
  graphics::TexturePage* page = r_graphics.texture_pages.Get(p_texture_page);
  if (!page || !page->texture) return false;
  out_map->texture = page->texture;
  return true;
}

// Sutherland-Hodgman clipping of one triangle (x, y, u, v per vertex) by a convex polygon;
// r_out gets the clipped polygon's vertices (4 floats each).
void ClipTriangle(const float* p_triangle, const std::vector<float>& p_clip, float p_winding,
                  std::vector<float>& r_work, std::vector<float>& r_out) {
  r_out.assign(p_triangle, p_triangle + 12);
  const size_t edges = p_clip.size() / 2;
  // The polygon is cut by one clip edge after another, each taken as an endless line; that is why
  // the clip has to be convex. The loop stops early once nothing is left.
  for (size_t e = 0; e < edges && !r_out.empty(); ++e) {
    const float ax = p_clip[e * 2], ay = p_clip[e * 2 + 1];
    const float bx = p_clip[(e + 1) % edges * 2], by = p_clip[(e + 1) % edges * 2 + 1];
    // The cross product tells which side of the edge a vertex lies on. Multiplying by the winding
    // makes inside 0 or more for both corner orders.
    const auto side = [&](const float* p_vertex) {
      return ((bx - ax) * (p_vertex[1] - ay) - (by - ay) * (p_vertex[0] - ax)) * p_winding;
    };
    // The last result becomes the input and its old storage is refilled. The two vectors must be
    // distinct, since `current` and `next` point into r_work while r_out grows.
    r_work.swap(r_out);
    r_out.clear();
    const size_t count = r_work.size() / 4;
    for (size_t i = 0; i < count; ++i) {
      const float* current = &r_work[i * 4];
      const float* next = &r_work[(i + 1) % count * 4];
      const float s0 = side(current), s1 = side(next);
      // A vertex exactly on the edge counts as inside and is kept.
      if (s0 >= 0) r_out.insert(r_out.end(), current, current + 4);
      if ((s0 >= 0) != (s1 >= 0)) {
        // The crossing's share of the way from current to next: sides 3 and -1 give 3 / 4 = 0.75.
        // The signs differ here, so the divisor cannot be 0. The texture coordinates are
        // interpolated with the position, so the image does not shift at the cut.
        const float t = s0 / (s0 - s1);
        for (int k = 0; k < 4; ++k) r_out.push_back(current[k] + (next[k] - current[k]) * t);
      }
    }
  }
}

// What the geometry writer keeps across the slots of one skeleton.
struct ClipState {
  // Points at the vector given to StartClip, not at a copy, so that vector must stay untouched
  // while the clip is on.
  std::vector<float>* polygon = nullptr;
  float winding = 1;
  int32_t end_slot = -1;
  bool active = false;
};

// Turns a clipping attachment into the current clip, overwriting any earlier one: clips do not
// nest. The polygon is in the same unturned coordinates as the attachment vertices it will cut.
void StartClip(ClipState& r_clip, const skel::ClippingAttachment& p_clip, const skel::Slot& p_slot,
               std::vector<float>& r_polygon) {
  r_polygon.resize(size_t(p_clip.world_length));
  skel::VertexWorldVertices(p_clip, p_slot, 0, p_clip.world_length, r_polygon.data());
  float area = 0;
  const size_t count = r_polygon.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    const size_t j = (i + 1) % count;
    // Sums twice the signed area, of which only the sign is used. The square (0,0), (1,0), (1,1),
    // (0,1) sums to 2, giving winding 1; the reverse order gives -2 and winding -1.
    area += r_polygon[i * 2] * r_polygon[j * 2 + 1] - r_polygon[j * 2] * r_polygon[i * 2 + 1];
  }
  // With fewer than three corners the clip stays off, and the slots after it are drawn whole.
  r_clip = {&r_polygon, area >= 0 ? 1.0f : -1.0f, p_clip.end_slot, count >= 3};
}

// The uniform a shader may declare to receive each slot's dark colour.
constexpr const char kTintBlackUniform[] = "ts_SpineTintBlackColour";

// Sends slots' dark colours to the current shader's tint-black uniform, flushing the batch before
// a new value: only when the value or the shader changes, not per slot.
class TintBlack {
 public:
  // Looks up the uniform only when the pending shader differs from the one remembered in the
  // settings. The handle and the last value sent live there too, so they outlast this object and
  // serve the next skeleton.
  TintBlack(Graphics& r_graphics, DrawSettings& r_settings) : m_graphics(r_graphics), m_settings(r_settings) {
    const graphics::ShaderRecord* shader = r_graphics.shaders.Pending();
    if (shader == r_settings.skeleton_shader) return;
    r_settings.skeleton_shader = shader;
    r_settings.skeleton_tint_handle =
        shader ? r_graphics.shaders.GetUniformIndex(shader, kTintBlackUniform) : -1;
    // The remembered value went to another shader, so the first Send must write even when the
    // colour is the same.
    m_shader_changed = true;
  }
  // The slot's dark colour (black without one) times the draw colour, with the draw alpha.
  void Send(const skel::Slot& p_slot, const float p_tint[4]) {
    // Without a shader, or with one that lacks the uniform, nothing is sent and the batch is not
    // broken.
    if (!m_settings.skeleton_shader || m_settings.skeleton_tint_handle < 0) return;
    const skel::Colour dark = p_slot.data->has_dark ? p_slot.dark : skel::Colour{0, 0, 0, 0};
    const std::array<float, 4> value = {dark.r * p_tint[0], dark.g * p_tint[1], dark.b * p_tint[2],
                                        p_tint[3]};
    // Runs of slots with the same dark colour stay in one batch, because the flush below is
    // reached only for a new value.
    if (!m_shader_changed && value == m_settings.skeleton_tint) return;
    m_shader_changed = false;
    // Vertices already batched belong to the earlier value, so they must be drawn before the
    // uniform changes.
    m_graphics.FlushBatch();
    m_settings.skeleton_tint = value;
    m_graphics.shaders.PrepareUniformWrite();
    (void)m_graphics.shaders.SetUniformFArray(m_settings.skeleton_tint_handle, 4, value.data());
  }

 private:
  Graphics& m_graphics;
  DrawSettings& m_settings;
  bool m_shader_changed = false;
};

}  // namespace

// Draws a skeleton that is already posed: its world transforms must be up to date, since nothing
// here updates them. For each slot it computes world vertices, cuts them by the current clip,
// turns them about (p_cx, p_cy) and writes them to the batch. The work vectors live in the shared
// draw settings, which saves allocations but means that one skeleton has to be finished before
// another begins.
void DrawSkeletonGeometry(const SkeletonSpriteData& p_data, const skel::Skeleton& p_skeleton,
                          uint32_t p_colour, float p_alpha, float p_angle, float p_cx, float p_cy) {
  Graphics* graphics = Graphics::Get();
  if (!graphics) return;
  DrawSettings& settings = GetDrawSettings();
  const bool blend_modes = graphics->draw.skeleton_blend_modes;
  uint32_t saved[4] = {};
  if (blend_modes)
    for (int i = 0; i < 4; ++i) saved[i] = graphics->render_states.GetRenderState(kBlendStates[i]);
  // Red is the lowest byte of the colour: 0x0000FF gives a tint of 1, 0, 0. The top byte is
  // ignored, as alpha comes separately.
  const float tint[4] = {float(p_colour & 0xFF) / 255.0f, float(p_colour >> 8 & 0xFF) / 255.0f,
                         float(p_colour >> 16 & 0xFF) / 255.0f, p_alpha};
  TintBlack tint_black(*graphics, settings);
  // The angle is negated because y grows downward on the screen. At 90 degrees the cosine is 0 and
  // the sine -1, so a point one unit right of the centre moves to one unit above it.
  const double theta = -double(p_angle) * 3.1415927 / 180.0;
  const float c = float(std::cos(theta)), s = float(std::sin(theta));
  const float z = graphics->CurrentDrawDepth();
  ClipState clip;
  std::vector<float>& world = settings.skeleton_world;
  std::vector<float>& work = settings.skeleton_clip_work;
  std::vector<float>& clipped = settings.skeleton_clip_out;
  for (const skel::Slot* slot : p_skeleton.draw_order) {
    const int32_t slot_index = slot->data->index;
    // A slot on an inactive bone is treated as showing nothing, but still goes through end_clip.
    const skel::Attachment* attachment = slot->bone->active ? slot->attachment : nullptr;
    // Run wherever a slot is finished, including slots that draw nothing; otherwise a clip whose
    // last slot is empty would run on. It comes after the slot's triangles, so the end slot itself
    // is still clipped.
    const auto end_clip = [&] {
      if (clip.active && clip.end_slot == slot_index) clip.active = false;
    };
    if (!attachment) {
      end_clip();
      continue;
    }
    // The clipping slot draws nothing itself. Its clip holds for the following slots until
    // end_clip meets its end slot, another clip replaces it, or the skeleton ends.
    if (attachment->kind == skel::AttachmentKind::Clipping) {
      StartClip(clip, static_cast<const skel::ClippingAttachment&>(*attachment), *slot,
                settings.skeleton_clip);
      continue;
    }
    const float* uvs = nullptr;
    const uint16_t* indices = nullptr;
    size_t index_count = 0;
    // A page of 0 or more is an atlas page index, while texture_page names a texture page directly
    // and takes precedence. Only regions set the latter here, so meshes go through the atlas.
    int32_t page = -1, texture_page = -1;
    skel::Colour own;
    if (attachment->kind == skel::AttachmentKind::Region) {
      const auto& region = static_cast<const skel::RegionAttachment&>(*attachment);
      world.resize(8);
      skel::RegionWorldVertices(region, *slot->bone, world.data());
      uvs = region.uvs.data();
      indices = kQuadIndices;
      index_count = 6;
      page = region.page;
      texture_page = region.texture_page;
      own = region.colour;
    } else if (attachment->kind == skel::AttachmentKind::Mesh) {
      const auto& mesh = static_cast<const skel::MeshAttachment&>(*attachment);
      world.resize(size_t(mesh.world_length));
      skel::VertexWorldVertices(mesh, *slot, 0, mesh.world_length, world.data());
      uvs = mesh.uvs.data();
      indices = mesh.triangles.data();
      index_count = mesh.triangles.size();
      page = mesh.page;
      own = mesh.colour;
    } else {
      end_clip();
      continue;
    }
    PageMap map;
    const bool mapped = texture_page >= 0 ? MapTexturePage(*graphics, texture_page, &map)
                                          : MapPage(*graphics, p_data, page, &map);
    // Leaving here, before any blend state or uniform is touched, means that a slot without a
    // texture costs no state change.
    if (index_count == 0 || !mapped) {
      end_clip();
      continue;
    }
    if (blend_modes) {
      const size_t mode = size_t(slot->data->blend);
      // A mode beyond the table falls back to normal blending.
      const BlendFactors factors = mode < std::size(kBlendFactors) ? kBlendFactors[mode] : kBlendFactors[0];
      graphics->render_states.SetRenderState(graphics::kRsSrcBlend, factors.source);
      // Alpha uses the same factors as colour, which is why four states are saved and restored.
      graphics->render_states.SetRenderState(graphics::kRsSrcBlendAlpha, factors.source);
      graphics->render_states.SetRenderState(graphics::kRsDestBlend, factors.destination);
      graphics->render_states.SetRenderState(graphics::kRsDestBlendAlpha, factors.destination);
    }
    // This may flush the batch, so it has to come before this slot's vertices are allocated.
    tint_black.Send(*slot, tint);
    const skel::Colour& sk = p_skeleton.colour;
    const skel::Colour& sl = slot->colour;
    // Skeleton, slot, attachment and draw colour are multiplied per channel and packed with red
    // lowest and alpha highest. With all of them at 1 but a slot alpha of 0.5, the alpha byte is
    // 127.
    const uint32_t colour =
        ChannelByte(sk.r * sl.r * own.r * tint[0]) | ChannelByte(sk.g * sl.g * own.g * tint[1]) << 8 |
        ChannelByte(sk.b * sl.b * own.b * tint[2]) << 16 | ChannelByte(sk.a * sl.a * own.a * tint[3]) << 24;
    // The triangles as (x, y, u, v) corners, clipped when a clip is on.
    std::vector<float>& corners = settings.skeleton_clipped;
    corners.clear();
    // Indices are taken three at a time, and one or two left over at the end are ignored.
    for (size_t i = 0; i + 2 < index_count; i += 3) {
      float triangle[12];
      for (int k = 0; k < 3; ++k) {
        const size_t v = indices[i + size_t(k)];
        if (v * 2 + 1 >= world.size()) break;  // the reader checked every index
        triangle[k * 4] = world[v * 2];
        triangle[k * 4 + 1] = world[v * 2 + 1];
        triangle[k * 4 + 2] = uvs[v * 2];
        triangle[k * 4 + 3] = uvs[v * 2 + 1];
      }
      if (!clip.active) {
        corners.insert(corners.end(), triangle, triangle + 12);
        continue;
      }
      // Cutting happens before turning, while triangle and clip share the same coordinates; the
      // cut result is then turned as a whole.
      ClipTriangle(triangle, *clip.polygon, clip.winding, work, clipped);
      const size_t count = clipped.size() / 4;
      // The clipped polygon is convex, so a fan from its first vertex covers it: five vertices
      // give 0-1-2, 0-2-3 and 0-3-4. When nothing was left, count is 0 and the loop does not run.
      for (size_t k = 1; k + 1 < count; ++k) {
        corners.insert(corners.end(), &clipped[0], &clipped[4]);
        // Two neighbouring vertices lie side by side, so eight floats copy both.
        corners.insert(corners.end(), &clipped[k * 4], &clipped[k * 4 + 8]);
      }
    }
    const size_t vertex_count = corners.size() / 4;
    // A slot cut away entirely asks for no vertices.
    if (vertex_count > 0) {
      auto* out = static_cast<graphics::Vertex24*>(graphics->batch.AllocVerts(
          graphics::kPrimitiveTriangleList, map.texture, sizeof(graphics::Vertex24), int32_t(vertex_count)));
      for (size_t i = 0; out && i < vertex_count; ++i) {
        // The corner is taken relative to the centre, turned, and moved back, so the centre itself
        // stays where it is.
        const float vx = corners[i * 4] - p_cx, vy = corners[i * 4 + 1] - p_cy;
        out[i].x = vx * c - vy * s + p_cx;
        out[i].y = vx * s + vy * c + p_cy;
        out[i].z = z;
        map.Apply(corners[i * 4 + 2], corners[i * 4 + 3], &out[i].u, &out[i].v);
        out[i].colour = colour;
      }
    }
    end_clip();
  }
  // Puts back the values found on entry, so the last slot's blend mode does not leak into later
  // drawing.
  if (blend_modes)
    for (int i = 0; i < 4; ++i) graphics->render_states.SetRenderState(kBlendStates[i], saved[i]);
}

// Without a pending shader the draw state's own line is enough; the textured path is for shaders
// only. When the white texture is absent, the plain line is used even with a shader.
void DrawSkeletonLine(float p_x1, float p_y1, float p_x2, float p_y2) {
  Graphics* graphics = Graphics::Get();
  if (!graphics) return;
  graphics::GPUTexture* white = graphics->textures.WhiteTexture();
  if (!graphics->shaders.Pending() || !white) {
    graphics->draw.Line(p_x1, p_y1, p_x2, p_y2);
    return;
  }
  // A game shader reads texture coordinates: the line in the textured format on the white
  // texture, where the draw state's line has none.
  const uint32_t colour = graphics->draw.ColourWord();
  const float z = graphics->CurrentDrawDepth();
  auto* out = static_cast<graphics::Vertex24*>(
      graphics->batch.AllocVerts(graphics::kPrimitiveLineList, white, sizeof(graphics::Vertex24), 2));
  // Both ends use texture coordinate 0, 0: the texture is white throughout, so the line shows just
  // the draw colour.
  out[0] = graphics::Vertex24{0, 0, colour, p_x1, p_y1, z};
  out[1] = graphics::Vertex24{0, 0, colour, p_x2, p_y2, z};
}

// Draws the enclosing box first and then the polygons over it. With no polygons, the box lines are
// still drawn.
void DrawSkeletonBounds(const skel::SkeletonBounds& p_bounds) {
  DrawSkeletonLine(p_bounds.min_x, p_bounds.min_y, p_bounds.min_x, p_bounds.max_y);
  DrawSkeletonLine(p_bounds.min_x, p_bounds.max_y, p_bounds.max_x, p_bounds.max_y);
  DrawSkeletonLine(p_bounds.max_x, p_bounds.max_y, p_bounds.max_x, p_bounds.min_y);
  DrawSkeletonLine(p_bounds.max_x, p_bounds.min_y, p_bounds.min_x, p_bounds.min_y);
  for (int32_t i = 0; i < p_bounds.Count(); ++i) {
    const std::vector<float>& polygon = p_bounds.Polygon(i);
    const size_t count = polygon.size() / 2;
    for (size_t k = 0; k < count; ++k) {
      // The remainder closes the outline: with four vertices, the last line runs from 3 back to 0.
      const size_t next = (k + 1) % count;
      DrawSkeletonLine(polygon[k * 2], polygon[k * 2 + 1], polygon[next * 2], polygon[next * 2 + 1]);
    }
  }
}

// Poses and draws in one call. With p_own the animation, skin and pose set here remain in the
// caller's instance; without it a temporary instance is built and dropped at the end.
void DrawSkeletonSprite(const SkeletonSpriteData& p_data, const char* p_animation, const char* p_skin,
                        float p_frame, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                        uint32_t p_colour, float p_alpha, CSkeletonInstance* p_own, const CSprite* p_sprite) {
  if (!p_data.IsValid()) return;
  // Held as an optional so that no instance is constructed when the caller brings one; it has to
  // outlive the drawing below, as `instance` points into it.
  std::optional<CSkeletonInstance> temporary;
  CSkeletonInstance* instance = p_own;
  if (!instance) instance = &temporary.emplace(p_data);
  if (!instance->Skeleton()) return;
  const skel::TrackEntry* before = instance->State()->Current(0);
  // Keeps the animation and not the track entry, as SetAnimation below may put another entry on
  // the track.
  const skel::Animation* remembered = before ? before->animation : nullptr;
  // An animation already on track 0 is not set again, so its track goes on undisturbed. A null
  // name is passed on each time.
  if (!p_animation || instance->GetAnimationName(0) != p_animation)
    (void)instance->SetAnimation(p_animation, true, nullptr);
  if (!p_skin || instance->GetSkinName() != p_skin) instance->SetSkinByName(p_skin);
  const skel::TrackEntry* after = instance->State()->Current(0);
  // Compares by pointer, so setting the same animation again does not mark the instance dirty.
  if ((after ? after->animation : nullptr) != remembered) instance->dirty = true;
  (void)instance->Update(p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, nullptr, p_sprite);
  // The turn is about the skeleton's position, read after Update, which was given p_x and p_y.
  DrawSkeletonGeometry(p_data, *instance->Skeleton(), p_colour, p_alpha, p_angle, instance->Skeleton()->x,
                       instance->Skeleton()->y);
}

void DrawSkeletonForOwner(const SkeletonSpriteData& p_data, float p_frame, float p_x, float p_y,
                          float p_xscale, float p_yscale, float p_angle, uint32_t p_colour, float p_alpha,
                          const CSprite& p_sprite) {
  SkeletonInstanceHost* host = nullptr;
  CSkeletonInstance* own = Users().InstanceSkeleton(nullptr, p_sprite, &host);
  // Without a usable instance of its own, the sprite is drawn through a temporary one with no
  // animation or skin named. That path draws no collision outlines.
  if (!own || !own->Skeleton()) {
    DrawSkeletonSprite(p_data, nullptr, nullptr, p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, p_colour,
                       p_alpha, nullptr, &p_sprite);
    return;
  }
  (void)own->Update(p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, host, &p_sprite);
  DrawSkeletonGeometry(p_data, *own->Skeleton(), p_colour, p_alpha, p_angle, own->Skeleton()->x,
                       own->Skeleton()->y);
  // Drawn after the geometry so that the outlines lie on top of it.
  if (own->draw_collision) DrawSkeletonBounds(own->Bounds());
}

void DrawSkeletonInstanceCopy(const CSkeletonInstance& p_source, const SkeletonSpriteData& p_data,
                              const char* p_animation, const char* p_skin, float p_frame, float p_x,
                              float p_y, float p_xscale, float p_yscale, float p_angle, uint32_t p_colour,
                              float p_alpha) {
  // Both must share the very same skeleton data, compared by address: the copy takes over the
  // source's state, and slot names are looked up in both.
  if (!p_data.IsValid() || p_source.Data() != p_data.Data()) return;
  CSkeletonInstance copy(p_data);
  if (!copy.Skeleton()) return;
  // The order matters: the source's state comes first, then the requested animation and skin
  // replace parts of it, then Update poses the result. The source is const and stays as it was.
  copy.CopyFrom(p_source);
  (void)copy.SetAnimation(p_animation, true, nullptr);
  copy.SetSkinByName(p_skin);
  (void)copy.Update(p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, nullptr, nullptr);
  // The slots show what the source's show again (the skin change put them to set-up).
  for (const skel::SlotData& slot : p_data.Data()->slots) {
    // An empty name means that the source's slot shows nothing, which is passed on as null. This
    // runs after Update, so that posing the animation cannot override the attachments restored
    // here.
    const std::string shown = p_source.GetSlotAttachmentName(slot.name.c_str());
    copy.SetSlotAttachment(slot.name.c_str(), shown.empty() ? nullptr : shown.c_str(), true);
  }
  DrawSkeletonGeometry(p_data, *copy.Skeleton(), p_colour, p_alpha, p_angle, copy.Skeleton()->x,
                       copy.Skeleton()->y);
}

void DrawSkeletonAtTime(const SkeletonSpriteData& p_data, const char* p_animation, const char* p_skin,
                        float p_time, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                        uint32_t p_colour, float p_alpha) {
  if (!p_data.IsValid()) return;
  CSkeletonInstance instance(p_data);
  if (!instance.Skeleton()) return;
  // A null name leaves the new instance with whatever it starts with, unlike DrawSkeletonSprite,
  // which passes the null on.
  if (p_animation) (void)instance.SetAnimation(p_animation, true, nullptr);
  // Another skin puts every slot to its set-up attachment in that skin.
  if (p_skin) instance.SetSkinByName(p_skin);
  const skel::TrackEntry* track = instance.State()->Current(0);
  const float duration = track && track->animation ? track->animation->duration : 0;
  // Time is turned into a frame number because Update takes frames. At 60 frames a second, a 2
  // second animation has 120 frames, and time 0.51 gives 0.255 * 120 = 30.6, rounded to frame 31.
  const float speed = float(host::GetFrameClock().GetFPS());
  const float frames = duration * speed;
  // A data without animations (or a zero-length one) is drawn in its set-up pose.
  const float frame = duration > 0 ? std::floor(p_time / duration * frames + 0.5f) : 0;
  CSprite game_speed;
  game_speed.playback_speed = speed;
  instance.dirty = true;
  (void)instance.Update(frame, p_x, p_y, p_xscale, p_yscale, p_angle, nullptr, &game_speed);
  DrawSkeletonGeometry(p_data, *instance.Skeleton(), p_colour, p_alpha, p_angle, instance.Skeleton()->x,
                       instance.Skeleton()->y);
}

// Poses a temporary instance like the drawing entries do, but draws only its bounding lines. The
// skin is left as the new instance has it, and p_sprite is merely handed to Update.
void DrawSkeletonCollision(const SkeletonSpriteData& p_data, const char* p_animation, float p_frame,
                           float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                           const CSprite* p_sprite) {
  if (!p_data.IsValid()) return;
  CSkeletonInstance instance(p_data);
  if (!instance.Skeleton()) return;
  if (p_animation) (void)instance.SetAnimation(p_animation, true, nullptr);
  // Set without comparing animations, since the instance is new and has not been posed by this
  // function yet.
  instance.dirty = true;
  (void)instance.Update(p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, nullptr, p_sprite);
  DrawSkeletonBounds(instance.Bounds());
}

}  // namespace sprite
