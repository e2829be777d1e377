#pragma once
// Surfaces: off-screen render targets that scripts create, draw into, draw from, read back and
// free, and the surface stack through which drawing is redirected to a surface and back.
//
// A surface owns a colour texture page (a render target) and, while depth buffers are enabled
// at its creation, a depth texture page. Ids come from a counter that never goes back, so an id
// is never reused within a run. The application surface is an ordinary surface whose id is
// kept here (kNoApplicationSurface when there is none); it is freed only when forced.
//
// The surface stack (17 entries) records, for each stage-0 `SetTargetStage`, the viewport, the
// view rectangle, the view and projection matrices, the sprite-culling flag and the five
// current target ids that the push replaces; `ResetTarget` restores them. Only pushes that
// change the bound target also push the device's render-target stack (8 levels), so a call on
// the surface already bound records state without using a device level.
//
// Invariant: a refused target change leaves the current targets as they were.
//
// Threads: main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runner/graphics/Matrix44.h"
#include "runner/graphics/Surface_Stand_In.h"

namespace graphics {

class Graphics;

inline constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEADu);
inline constexpr int kSurfaceStackEntries = 17;
inline constexpr int kSurfaceStages = 4;

// Surface format codes scripts pass (the texture format codes of their colour textures).
enum SurfaceFormat : uint32_t {
  kSurfaceRgba8 = 6,
  kSurfaceR16Float = 9,
  kSurfaceR32Float = 10,
  kSurfaceRgba4 = 11,
  kSurfaceR8 = 12,
  kSurfaceRg8 = 13,
  kSurfaceRgba16Float = 14,
  kSurfaceRgba32Float = 15,
};

// "surface_rgba8unorm" and the others; "surface_unknown" for any other code.
[[nodiscard]] const char* SurfaceFormatName(uint32_t p_format);
[[nodiscard]] bool IsSurfaceFormat(uint32_t p_format);

struct SurfaceRecord {
  int32_t id = -1;
  int32_t texture = -1;        // texture page of the colour target; -1 while being re-made
  int32_t depth_texture = -1;  // texture page of the depth buffer; -1 without one
  int32_t width = 0;
  int32_t height = 0;
};

struct SurfaceStackEntry {
  int32_t viewport[4] = {};
  float view[5] = {};  // x, y, width, height, angle
  Matrix44 projection;
  Matrix44 view_matrix;
  bool sprite_cull_off = false;
  int32_t targets[kSurfaceStages + 1] = {-1, -1, -1, -1, -1};  // stages 0..3, then depth
};

class SurfaceTable {
 public:
  explicit SurfaceTable(Graphics& p_graphics) : stand_in(p_graphics), m_graphics(p_graphics) {}

  // Creates a surface (p_id < 0) or re-makes the textures of surface p_id; the id or -1. A
  // failure leaves no table entry.
  int32_t Create(int32_t p_width, int32_t p_height, int32_t p_id, uint32_t p_format);
  // The application surface only when p_force.
  void Free(int32_t p_id, bool p_force);
  void FreeAll();
  // False (with the error raised) when the surface is a target or on the stack.
  bool Resize(int32_t p_id, int32_t p_width, int32_t p_height);

  [[nodiscard]] const SurfaceRecord* Find(int32_t p_id) const;
  [[nodiscard]] bool Exists(int32_t p_id) const { return Find(p_id) != nullptr; }
  // The id the next surface made without a chosen id would get: every id given lies below it.
  [[nodiscard]] int32_t NextId() const { return m_next_id; }
  [[nodiscard]] int32_t GetWidth(int32_t p_id) const;
  [[nodiscard]] int32_t GetHeight(int32_t p_id) const;
  // 0 when absent or without a GPU texture.
  [[nodiscard]] uint32_t GetFormat(int32_t p_id) const;
  [[nodiscard]] int32_t GetTexture(int32_t p_id) const;
  [[nodiscard]] int32_t GetDepthTexture(int32_t p_id) const;
  [[nodiscard]] bool HasDepth(int32_t p_id) const;
  [[nodiscard]] bool IsInUse(int32_t p_id) const;
  [[nodiscard]] int32_t Count() const { return int32_t(m_records.size()); }
  // Every surface, in ascending id order.
  [[nodiscard]] std::vector<SurfaceRecord> Records() const;

  // ---- Target stack -----------------------------------------------------------------------
  // Stage 0 pushes the surface stack; a depth id of -1 then means the surface itself.
  bool SetTargetStage(int32_t p_stage, int32_t p_id, int32_t p_depth_id);
  // The application surface pushed as stage 0 with the window target standing in for it
  // (Surface_Stand_In.h); the window owes a clear to p_clear_colour.
  bool SetApplicationTargetInWindow(uint32_t p_clear_colour);
  bool ResetTarget();
  [[nodiscard]] int32_t GetTarget() const { return m_targets[0]; }
  [[nodiscard]] int32_t GetTargetDepth() const { return m_targets[kSurfaceStages]; }
  [[nodiscard]] int32_t GetTargetStage(int32_t p_stage) const;
  [[nodiscard]] int32_t StackDepth() const { return m_depth; }

  // ---- Drawing by id (angles in degrees; nothing drawn for an absent id) ----------------
  void Draw(int32_t p_id, float p_x, float p_y);
  void DrawExt(int32_t p_id, float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle,
               uint32_t p_colour, float p_alpha);
  void DrawStretchedExt(int32_t p_id, float p_x, float p_y, float p_width, float p_height, uint32_t p_colour,
                        float p_alpha);
  // False, after "Trying to use non-existing surface.", for an absent id.
  bool DrawPartExt(int32_t p_id, float p_left, float p_top, float p_width, float p_height, float p_x,
                   float p_y, float p_x_scale, float p_y_scale, uint32_t p_colour, float p_alpha);
  void DrawGeneral(int32_t p_id, float p_left, float p_top, float p_width, float p_height, float p_x,
                   float p_y, float p_x_scale, float p_y_scale, float p_angle, const uint32_t p_colours[4],
                   float p_alpha);
  // p_area: left, top, width, height of the region the tiles cover.
  void DrawTiledExt(int32_t p_id, float p_x, float p_y, float p_x_scale, float p_y_scale, bool p_tile_x,
                    bool p_tile_y, const float p_area[4], uint32_t p_colour, float p_alpha);

  // A p_width x p_height grab of a surface_rgba8unorm surface as colour words (red lowest);
  // pixels outside the surface are 0. Empty when it cannot be read.
  [[nodiscard]] std::vector<uint32_t> Grab(int32_t p_id, int32_t p_x, int32_t p_y, int32_t p_width,
                                           int32_t p_height);

  // Depth buffers for surfaces created from now on (on at start).
  bool depth_enabled = true;
  bool sprite_cull_off = false;
  // The application surface, its size and a requested new size.
  int32_t application_surface = kNoApplicationSurface;
  int32_t application_width = 0;
  int32_t application_height = 0;
  int32_t requested_width = 0;
  int32_t requested_height = 0;
  bool resize_requested = false;
  SurfaceStandIn stand_in;

 private:
  SurfaceRecord* FindMutable(int32_t p_id);
  // Pops the stack once if the surface is bound, unloads its textures; its record or null.
  SurfaceRecord* ReleaseTextures(int32_t p_id);
  void RecordEntry();
  void RestoreView(const SurfaceStackEntry& p_entry);

  Graphics& m_graphics;
  std::unordered_map<int32_t, SurfaceRecord> m_records;
  int32_t m_next_id = 0;
  int32_t m_targets[kSurfaceStages + 1] = {-1, -1, -1, -1, -1};
  SurfaceStackEntry m_stack[kSurfaceStackEntries];
  int32_t m_depth = 0;
  bool m_push_in_window = false;  // the next push of the application surface binds the window
  uint32_t m_window_clear = 0;
};

}  // namespace graphics
