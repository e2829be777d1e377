// The sprite drawing entries: each checks the sprite, picks the frame, culls whole sprites
// against the view where it may, and hands bitmap frames to the texture-page entry routines.
// Nine-slice sprites go to the nine-slice drawing, skeleton sprites to the skeleton drawing, vector
// sprites to the vector drawing.
// The run of plain instance draws (Sprite_Instance_Run.h) is here beside the entry it stands for.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Instance_Run.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_NineSlice.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Draw.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// Passed as the argument of a "%s" format at each use, so the text itself is not read as a format.
constexpr char kNineSliceRefused[] =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";
// Shared by DrawForInstanceSimple and PlainInstanceRun::TakeFrame, so a failed draw reads the same
// whether the instance was drawn alone or in a run.
constexpr char kPlainDrawFailed[] = "Error attempting to draw sprite (9) %s\n";
// The quads a plain instance run reserves at a time (fewer where the batch ends).
constexpr uint32_t kRunQuads = 256;

// Null while there is no graphics host; callers test it together with the frame's entry before
// they draw.
graphics::TexturePageTable* Pages() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics ? &graphics->texture_pages : nullptr;
}

// floor(p_subimage) wrapped into the frames.
int32_t FrameOf(const CSprite& p_sprite, float p_subimage) {
  // The sprite must have at least one frame, because frame_count is the divisor below; callers
  // return on frame_count < 1 first. With 4 frames, 5.7 floors to 5 and gives frame 1, while -0.5
  // floors to -1 and is left for WrapFrame to bring into range.
  const float floored = std::floor(p_subimage);
  // The upper bound is the largest float below 2^31, so after the clamp a huge sub-image still
  // fits 32 bits.
  const auto frame = int64_t(std::clamp(floored, -2147483648.0f, 2147483520.0f));
  return p_sprite.WrapFrame(int32_t(frame % p_sprite.frame_count));
}

// True when the sphere (p_x, p_y, draw depth) of p_radius lies wholly outside the view; never
// while culling is off (the runner's own switch or gpu_set_sprite_cull).
inline bool Culled(graphics::Graphics& p_graphics, float p_x, float p_y, float p_radius) {
  if (!GetDrawSettings().cull || p_graphics.surfaces.sprite_cull_off) return false;
  // The planes are kept until a matrix or the draw depth changes.
  const graphics::CullPlanes& planes = p_graphics.GetCullPlanes();
  // The radius arrives in the caller's units and is scaled to the units in which the planes
  // measure distance.
  const float radius = p_radius * planes.world_scale;
  for (int32_t i = 0; i < planes.count; ++i) {
    const float* plane = planes.plane[i];
    // A plane holds the x and y factors and a constant. With plane (1, 0, 0) and radius 16, a
    // centre at x = -20 gives -20 < -16 and is culled, while x = -16 only touches and is kept. One
    // plane with the whole sphere behind it is enough; a sphere that straddles planes near a
    // corner is still drawn.
    if (p_x * plane[0] + p_y * plane[1] + plane[2] < -radius) return true;
  }
  return false;
}

// Without a graphics host nothing counts as culled, so the caller goes on to its own check for the
// missing host.
bool Culled(float p_x, float p_y, float p_radius) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics != nullptr && Culled(*graphics, p_x, p_y, p_radius);
}

// The kind is tested first, so the nine-slice settings are consulted for bitmap sprites alone.
bool NineSliceOn(const CSprite& p_sprite) {
  return p_sprite.kind == SpriteKind::Bitmap && p_sprite.NineSlice().enabled;
}

// The frame's entry, or null after reporting the missing page.
graphics::TPageEntry* EntryOrReport(const CSprite& p_sprite, int32_t p_frame) {
  // A negative frame turns into a huge size_t and fails the bound test, so any frame outside the
  // list is treated like one whose page is missing.
  graphics::TPageEntry* entry =
      size_t(p_frame) < p_sprite.frames.size() ? p_sprite.frames[size_t(p_frame)] : nullptr;
  if (!entry)
    platform::DebugConsole().OutputError("Error: Texture page for %s is not loaded\n", p_sprite.name);
  return entry;
}

// The frame's entry for the entries that cannot draw nine-slice sprites: null after refusing
// one (a script error) or reporting a missing page.
graphics::TPageEntry* UnslicedEntry(const CSprite& p_sprite, float p_subimage) {
  // Refused before the frame is looked up, so a nine-slice sprite gives the script error and no
  // message about a missing page.
  if (NineSliceOn(p_sprite)) {
    script::ReportRuntimeError("%s", kNineSliceRefused);
    return nullptr;
  }
  return EntryOrReport(p_sprite, FrameOf(p_sprite, p_subimage));
}

// p_format must hold exactly one %s, which takes the sprite's name.
void ReportFailure(const CSprite& p_sprite, const char* p_format) {
  platform::DebugConsole().Output(p_format, p_sprite.name);
}

// A frame scaled, rotated about the origin, tinted; nine-slice sprites through their grid.
void DrawFrameScaled(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                     float p_yscale, float p_angle, uint32_t p_colour, float p_alpha, const char* p_failure) {
  // The nine-slice grid is given a target size instead of scales: a sprite 64 wide at xscale 2 is
  // asked for at 128. The angle goes to it in degrees, whereas EntryDraw below takes radians.
  if (NineSliceOn(p_sprite)) {
    DrawNineSlice(p_sprite, p_frame, p_x, p_y, float(p_sprite.width) * p_xscale,
                  float(p_sprite.height) * p_yscale, p_angle, p_colour, p_alpha, true);
    return;
  }
  // Looked up before the host is checked, so a missing page is reported even when there is no host
  // to draw with.
  graphics::TPageEntry* entry = EntryOrReport(p_sprite, p_frame);
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  if (!pages->EntryDraw(entry, float(p_sprite.x_origin), float(p_sprite.y_origin), p_x, p_y, p_xscale,
                        p_yscale, p_angle * kDegreesToRadians, p_colour, p_alpha))
    ReportFailure(p_sprite, p_failure);
}

// What alpha a nine-slice sprite drawn plain takes: the draw alpha, or opaque.
enum class SliceAlpha { Draw, Opaque };

// A frame at its own size, white, at the current draw alpha (nine-slice sprites at p_slices).
inline void DrawFramePlain(const CSprite& p_sprite, graphics::Graphics* p_graphics, int32_t p_frame,
                           float p_x, float p_y, SliceAlpha p_slices, const char* p_failure) {
  // Takes the graphics host from the caller, which has already fetched it for culling, and may be
  // given null; the alpha is then 1 and a bitmap frame is not drawn.
  const float alpha = p_graphics ? p_graphics->draw.Alpha() : 1.0f;
  if (NineSliceOn(p_sprite)) {
    DrawNineSlice(p_sprite, p_frame, p_x, p_y, float(p_sprite.width), float(p_sprite.height), 0, 0xFFFFFF,
                  p_slices == SliceAlpha::Opaque ? 1.0f : alpha, true);
    return;
  }
  graphics::TPageEntry* entry = EntryOrReport(p_sprite, p_frame);
  if (!entry || !p_graphics) return;
  // EntryDrawAt takes a position and no origin, so the origin is subtracted here: x = 100 with an
  // x origin of 16 becomes 84. That is enough because the frame is neither scaled nor turned;
  // DrawFrameScaled has to pass the origin on as the pivot.
  if (!p_graphics->texture_pages.EntryDrawAt(entry, p_x - float(p_sprite.x_origin),
                                             p_y - float(p_sprite.y_origin), alpha))
    ReportFailure(p_sprite, p_failure);
}

}  // namespace

void CSprite::DrawExt(float p_subimage, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                      uint32_t p_colour, float p_alpha) const {
  // Skeleton sprites leave before the frame count, sequence and culling tests, since none of those
  // describe the pose that is drawn.
  if (kind == SpriteKind::Skeleton) {
    // Posed at the sub-image as a frame; its extent is the pose's, not the frame box's.
    if (skeleton)
      DrawSkeletonForOwner(*skeleton, p_subimage, p_x, p_y, p_xscale, p_yscale, p_angle, p_colour, p_alpha,
                           *this);
    return;
  }
  // Must come before FrameOf, which divides by the frame count. A sprite with a sequence draws
  // nothing for a negative sub-image; other sprites wrap it into their frames.
  if (frame_count < 1 || (sequence && p_subimage < 0)) return;
  // The larger scale by size sets the radius, so mirrored sprites are covered: a cull radius of 20
  // at scales -3 and 2 gives 60. The sphere is centred on the origin's position, about which the
  // frame turns, so the angle does not matter.
  const float radius =
      std::max(std::fabs(float(cull_radius) * p_xscale), std::fabs(float(cull_radius) * p_yscale));
  if (Culled(p_x, p_y, radius)) return;
  if (IsVector())
    return DrawVectorFrame(*this, FrameOf(*this, p_subimage), p_x, p_y, p_xscale, p_yscale, p_angle, p_colour,
                           p_alpha);
  if (kind != SpriteKind::Bitmap) return;
  DrawFrameScaled(*this, FrameOf(*this, p_subimage), p_x, p_y, p_xscale, p_yscale, p_angle, p_colour, p_alpha,
                  "Error attempting to draw sprite %s\n");
}

// Differs from DrawExt in taking a negative image index for a sprite with a sequence too: it is
// wrapped into the frames instead of drawing nothing. The failure text also has its own number.
void CSprite::DrawForInstance(float p_image_index, float p_x, float p_y, float p_xscale, float p_yscale,
                              float p_angle, uint32_t p_blend, float p_alpha) const {
  // Handed over whole, because DrawExt does the posing and applies no further test to a skeleton
  // sprite.
  if (kind == SpriteKind::Skeleton) {
    DrawExt(p_image_index, p_x, p_y, p_xscale, p_yscale, p_angle, p_blend, p_alpha);
    return;
  }
  if (frame_count < 1) return;
  const float radius =
      std::max(std::fabs(float(cull_radius) * p_xscale), std::fabs(float(cull_radius) * p_yscale));
  if (Culled(p_x, p_y, radius)) return;
  if (IsVector())
    return DrawVectorFrame(*this, FrameOf(*this, p_image_index), p_x, p_y, p_xscale, p_yscale, p_angle,
                           p_blend, p_alpha);
  if (kind != SpriteKind::Bitmap) return;
  DrawFrameScaled(*this, FrameOf(*this, p_image_index), p_x, p_y, p_xscale, p_yscale, p_angle, p_blend,
                  p_alpha, "Error attempting to draw sprite (3) %s\n");
}

// The unscaled, unrotated, white draw of one instance. PlainInstanceRun falls back on it through
// DrawAlone, so the two must agree on which sprites they accept, how they cull and what they
// report.
void CSprite::DrawForInstanceSimple(float p_image_index, float p_x, float p_y) const {
  if (frame_count < 1 || (kind != SpriteKind::Bitmap && !IsVector())) return;
  graphics::Graphics* graphics = graphics::Graphics::Get();
  // At scale 1 the sprite's own cull radius is used as it is.
  if (graphics != nullptr && Culled(*graphics, p_x, p_y, float(cull_radius))) return;
  if (IsVector())
    return DrawVectorFrame(*this, FrameOf(*this, p_image_index), p_x, p_y, 1, 1, 0, 0xFFFFFF,
                           graphics != nullptr ? graphics->draw.Alpha() : 1.0f);
  // Truncated, not floored: -0.5 is frame 0.
  const int32_t frame = WrapFrame(int32_t(std::clamp(p_image_index, -2147483648.0f, 2147483520.0f)));
  // Opaque applies to nine-slice sprites alone: they ignore the draw alpha here, while ordinary
  // bitmap frames still take it.
  DrawFramePlain(*this, graphics, frame, p_x, p_y, SliceAlpha::Opaque, kPlainDrawFailed);
}

// Decides once how the sprite's instances are drawn and copies the state a run needs: cull planes,
// origin, colour with alpha, and depth. Because these are copies, a change of matrix, draw depth,
// draw alpha or cull switch after construction is not seen by this run; a new one has to be made.
PlainInstanceRun::PlainInstanceRun(const CSprite& p_sprite)
    : m_sprite(p_sprite), m_graphics(graphics::Graphics::Get()) {
  // The same test as in DrawForInstanceSimple: what that entry would not draw gets no way of
  // drawing here either.
  if (p_sprite.frame_count < 1 || (p_sprite.kind != SpriteKind::Bitmap && !p_sprite.IsVector())) return;
  m_way = Way::kAlone;
  if (p_sprite.IsVector()) return;
  // These cases stay with kAlone, so each instance goes through the full single draw: no host to
  // batch into, a grid instead of one quad, or a corner_id set in the draw state.
  if (m_graphics == nullptr || NineSliceOn(p_sprite) || m_graphics->draw.corner_id) return;
  m_way = Way::kRun;
  // The same two switches that Culled reads, but read once for the whole run.
  if (GetDrawSettings().cull && !m_graphics->surfaces.sprite_cull_off) {
    const graphics::CullPlanes& planes = m_graphics->GetCullPlanes();
    // The loop below trusts planes.count to fit the member arrays. If CullPlanes gains a plane,
    // the build stops here instead of the copy running past their end.
    static_assert(std::extent_v<decltype(graphics::CullPlanes::plane)> == kMostPlanes,
                  "a run holds every plane");
    m_plane_count = planes.count;
    // Stored as separate lists of x factors, y factors and constants, so that one factor can be
    // read across all planes in a row.
    for (int32_t i = 0; i < planes.count; ++i) {
      m_plane_x[i] = planes.plane[i][0];
      m_plane_y[i] = planes.plane[i][1];
      m_plane_c[i] = planes.plane[i][2];
    }
    // Copied out of the lists just filled, so this has to follow that loop; the side planes are
    // the first kSidePlanes entries.
    for (int32_t i = 0; i < kSidePlanes; ++i) {
      m_side_x[i] = m_plane_x[i];
      m_side_y[i] = m_plane_y[i];
      m_side_c[i] = m_plane_c[i];
    }
    // Culled's limit worked out ahead: a cull radius of 20 with world scale 2 gives -40, and a
    // plane distance below that is outside. One value serves the whole run because plain instances
    // have no scale.
    m_least_distance = -(float(p_sprite.cull_radius) * planes.world_scale);
  }
  m_x_origin = float(p_sprite.x_origin);
  m_y_origin = float(p_sprite.y_origin);
  // One colour word serves all quads of the run; Reserve also compares it with opaque white.
  m_colour = graphics::TexturePageTable::PlainColourWord(m_graphics->draw.Alpha());
  m_depth = m_graphics->CurrentDrawDepth();
}

void PlainInstanceRun::DrawAlone(float p_image_index, float p_x, float p_y) {
  if (m_way == Way::kNothing) return;
  // Quads reserved but not yet written go back first, since the draw below puts its own geometry
  // into the same batch.
  GiveBack();
  m_sprite.DrawForInstanceSimple(p_image_index, p_x, p_y);
}

// A page that is not ready yet is asked for again by the next instance, as each draw asks.
bool PlainInstanceRun::TakeFrame(int32_t p_frame) {
  // Cleared first, so a failure below leaves no frame remembered and the next instance tries
  // again. True is returned once m_quad is usable, even if the page is not ready; in that case
  // m_frame stays at kNoFrame.
  m_frame = kNoFrame;
  graphics::TPageEntry* entry = EntryOrReport(m_sprite, m_sprite.WrapFrame(p_frame));
  if (entry == nullptr) return false;
  graphics::EntryQuad quad;
  // Filled into a local, so m_quad and any reservation made for it stay intact when the entry
  // gives no page.
  const graphics::TexturePage* page = m_graphics->texture_pages.EntryQuadAt(entry, &quad);
  if (page == nullptr) {
    ReportFailure(m_sprite, kPlainDrawFailed);
    return false;
  }
  // A reservation is made for one texture. It is returned before m_quad takes the new texture;
  // frames that share a texture keep the quads they have.
  if (quad.texture != m_quad.texture) GiveBack();
  m_quad = quad;
  // Remembers the number as it was asked for, before wrapping.
  if (page->Ready()) m_frame = p_frame;
  return true;
}

// Needs m_quad from a successful TakeFrame, for its texture. Call it when no quads are left: it
// overwrites m_out and m_quads_left, so quads still reserved would no longer be counted and could
// not be given back.
bool PlainInstanceRun::Reserve() {
  uint32_t quads = 0;
  void* memory = m_graphics->batch.AllocQuadRun(m_quad.texture, sizeof(graphics::Vertex24), kRunQuads,
                                                m_colour == graphics::kOpaqueWhiteVertex, &quads);
  m_out = static_cast<graphics::Vertex24*>(memory);
  // The batch may grant fewer than kRunQuads, so the granted number is what counts; a null block
  // counts as zero and makes the call return false.
  m_quads_left = memory != nullptr ? quads : 0;
  return m_quads_left > 0;
}

// May be called at any time, also twice in a row: with no quads left it does nothing. The batch
// counts in vertices, hence the multiplication. m_out is not cleared, so m_quads_left alone tells
// whether there is room to write.
void PlainInstanceRun::GiveBack() {
  if (m_quads_left == 0) return;
  m_graphics->batch.ReturnVerts(m_quads_left * graphics::kQuadVertices);
  m_quads_left = 0;
}

// Like DrawForInstanceSimple, but the sub-image is floored for bitmap frames as well, a sequence
// sprite skips negative sub-images, and nine-slice sprites follow the draw alpha.
void CSprite::Draw(float p_subimage, float p_x, float p_y) const {
  if (frame_count < 1 || (sequence && p_subimage < 0)) return;
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics != nullptr && Culled(*graphics, p_x, p_y, float(cull_radius))) return;
  if (IsVector())
    return DrawVectorFrame(*this, FrameOf(*this, p_subimage), p_x, p_y, 1, 1, 0, 0xFFFFFF,
                           graphics != nullptr ? graphics->draw.Alpha() : 1.0f);
  if (kind != SpriteKind::Bitmap) return;
  DrawFramePlain(*this, graphics, FrameOf(*this, p_subimage), p_x, p_y, SliceAlpha::Draw,
                 "Error attempting to draw sprite (7) %s\n");
}

void CSprite::DrawStretched(float p_subimage, float p_x, float p_y, float p_width, float p_height,
                            uint32_t p_colour, float p_alpha) const {
  // The sprite's own size is a divisor further down, so zero must stop here. A target size of zero
  // or less draws nothing, which means stretching cannot mirror a sprite.
  if (frame_count < 1 || p_width <= 0 || p_height <= 0 || width <= 0 || height <= 0) return;
  if (sequence && p_subimage < 0) return;
  // A vector frame is the truncated sub-image; its origin does not apply either.
  if (IsVector())
    return DrawVectorFrame(*this, int32_t(std::clamp(p_subimage, -2147483648.0f, 2147483520.0f)), p_x, p_y,
                           p_width / float(width), p_height / float(height), 0, p_colour, p_alpha, false);
  if (kind != SpriteKind::Bitmap) return;
  const int32_t frame = FrameOf(*this, p_subimage);
  if (NineSliceOn(*this)) {
    // The grid takes the target size directly, while the plain frame below needs it as a scale: 96
    // on a sprite 32 wide is 3.
    DrawNineSlice(*this, frame, p_x, p_y, p_width, p_height, 0, p_colour, p_alpha, false);
    return;
  }
  graphics::TPageEntry* entry = EntryOrReport(*this, frame);
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  // The origin never applies: the image's top-left corner lands on (x, y).
  if (!pages->EntryDraw(entry, 0, 0, p_x, p_y, p_width / float(width), p_height / float(height), 0, p_colour,
                        p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite (10) %s\n");
}

void CSprite::DrawPart(float p_subimage, float p_left, float p_top, float p_width, float p_height, float p_x,
                       float p_y, float p_xscale, float p_yscale, uint32_t p_colour, float p_alpha) const {
  // The left, top, width and height select an area of the frame, and (x, y) places it without
  // using the sprite's origin. Vector and skeleton sprites draw nothing here.
  if (frame_count < 1 || (sequence && p_subimage < 0) || kind != SpriteKind::Bitmap) return;
  graphics::TPageEntry* entry = UnslicedEntry(*this, p_subimage);
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  if (!pages->EntryDrawPart(entry, p_left, p_top, p_width, p_height, p_x, p_y, p_xscale, p_yscale, 0,
                            p_colour, p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite (12) %s\n");
}

void CSprite::DrawGeneral(float p_subimage, float p_left, float p_top, float p_width, float p_height,
                          float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
                          const uint32_t p_colours[4], float p_alpha) const {
  if (frame_count <= 0 || (sequence && p_subimage < 0) || kind != SpriteKind::Bitmap) return;
  // Finds the middle of the drawn rectangle for culling. Its corner is at (x, y), its width runs
  // along (cos, -sin) and its height along (sin, cos). For w = 100, h = 50 and 90 degrees at (0,
  // 0) the middle is (25, -50).
  const double w = double(p_xscale) * p_width;
  const double h = double(p_yscale) * p_height;
  const double radians = double(p_angle) * M_PI / 180.0;
  const double centre_x = p_x + (w * std::cos(radians) + h * std::sin(radians)) / 2;
  const double centre_y = p_y + (h * std::cos(radians) - w * std::sin(radians)) / 2;
  // Half the diagonal is the radius, about 55.9 for 100 by 50; squaring drops the sign of mirrored
  // scales. This runs before UnslicedEntry, so a nine-slice sprite outside the view is skipped
  // without raising the script error.
  if (Culled(float(centre_x), float(centre_y), float(std::sqrt(w * w + h * h) / 2))) return;
  graphics::TPageEntry* entry = UnslicedEntry(*this, p_subimage);
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  if (!pages->EntryDrawGeneral(entry, p_left, p_top, p_width, p_height, p_x, p_y, p_xscale, p_yscale,
                               p_angle * kDegreesToRadians, p_colours, p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite (14) %s\n");
}

// Draws the frame onto four free corners, given as x, y pairs. There is no culling, because the
// corners may lie anywhere relative to each other.
void CSprite::DrawPos(float p_subimage, const float p_points[8], uint32_t p_colour, float p_alpha) const {
  if (frame_count < 1 || (sequence && p_subimage < 0)) return;
  if (NineSliceOn(*this)) {
    script::ReportRuntimeError("%s", kNineSliceRefused);
    return;
  }
  // A sprite that holds no bitmap frames draws nothing quietly, instead of being reported as a
  // missing page.
  if (frames.empty()) return;
  graphics::TPageEntry* entry = EntryOrReport(*this, FrameOf(*this, p_subimage));
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  if (!pages->EntryDrawPos(entry, p_points, p_colour, p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite (5) %s\n");
}

// Draws at (x, y) and then maps the result by p_space: x' = x*a + y*c + e and y' = x*b + y*d + f.
// With {2, 0, 0, 2, 10, 20} the point (5, 5) lands on (20, 30).
void CSprite::DrawExtInSpace(float p_subimage, float p_x, float p_y, const float p_space[6],
                             uint32_t p_colour, float p_alpha) const {
  if (frame_count < 1 || (sequence && p_subimage < 0) || kind != SpriteKind::Bitmap) return;
  const auto [a, b, c, d, e, f] =
      std::array<float, 6>{p_space[0], p_space[1], p_space[2], p_space[3], p_space[4], p_space[5]};
  // The length of the longer mapped unit axis, used to scale the cull radius: a = 2 and d = 3 with
  // b = c = 0 gives 3.
  const float stretch = std::sqrt(std::max(a * a + b * b, c * c + d * d));
  if (Culled(p_x * a + p_y * c + e, p_x * b + p_y * d + f, float(cull_radius) * stretch)) return;
  if (NineSliceOn(*this)) {
    script::ReportRuntimeError("%s", kNineSliceRefused);
    return;
  }
  graphics::TPageEntry* entry = EntryOrReport(*this, FrameOf(*this, p_subimage));
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  // The cropped region as EntryDraw places it, then each corner through the map.
  const float left = p_x + float(entry->x_offset - x_origin);
  const float top = p_y + float(entry->y_offset - y_origin);
  // The crop size counts as at least 1, so an empty crop still gives a quad with some area before
  // mapping.
  const float right = left + float(std::max<int16_t>(entry->crop_width, 1));
  const float bottom = top + float(std::max<int16_t>(entry->crop_height, 1));
  // Top-left, top-right, bottom-right, bottom-left: the points keep this order through the map and
  // reach EntryDrawPos in it.
  const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
  float points[8];
  for (int i = 0; i < 4; ++i) {
    const float x = corners[2 * i], y = corners[2 * i + 1];
    points[2 * i] = x * a + y * c + e;
    points[2 * i + 1] = x * b + y * d + f;
  }
  if (!pages->EntryDrawPos(entry, points, p_colour, p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite %s\n");
}

// The position anchors a grid of tiles, so the sprite is not culled by its own radius; the region
// limits what is covered.
void CSprite::DrawTiled(float p_subimage, float p_x, float p_y, float p_xscale, float p_yscale, bool p_tile_x,
                        bool p_tile_y, const float p_region[4], uint32_t p_colour, float p_alpha) const {
  if (frame_count < 1 || (sequence && p_subimage < 0)) return;
  if (IsVector())
    return DrawVectorTiled(*this, FrameOf(*this, p_subimage), p_x, p_y, p_xscale, p_yscale, p_tile_x,
                           p_tile_y, p_region, p_colour, p_alpha);
  if (kind != SpriteKind::Bitmap) return;
  graphics::TPageEntry* entry = UnslicedEntry(*this, p_subimage);
  graphics::TexturePageTable* pages = Pages();
  if (!entry || !pages) return;
  // The region comes as left, top, width, height and is turned into edges: {10, 20, 300, 200}
  // becomes {10, 20, 310, 220}. The vector drawing above takes it unconverted.
  const float view[4] = {p_region[0], p_region[1], p_region[0] + p_region[2], p_region[1] + p_region[3]};
  if (!pages->EntryDrawTiled(entry, float(x_origin), float(y_origin), p_x, p_y, p_xscale, p_yscale, p_tile_x,
                             p_tile_y, view, p_colour, p_alpha))
    ReportFailure(*this, "Error attempting to draw sprite (16) %s\n");
}

}  // namespace sprite
