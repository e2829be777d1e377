#pragma once
// Sprites: the sprite table and the `CSprite` record, as far as collision and instances read it.
//
// A sprite is an ordered list of frames that share one size, one origin, one bounding box (the
// mask box, inclusive pixel edges in frame pixels) and one set of collision masks. A mask holds
// one bit per pixel of the mask box: trunc(bottom - top + 1) rows of
// (trunc(right - left + 1) + 7) >> 3 bytes, bit 7 of a byte being the leftmost of its eight
// pixels. Masks come either from the game data (`mask_data`, `mask_count` of them back to back,
// not owned) or are made at run time (`runtime_masks`, owned), the run-time ones winning. With
// `separate_masks` off one mask serves every frame.
//
// The table owns its sprites; slot i holds a sprite whose `index` is i and whose `name` points
// at the table's copy of its name. A slot may be empty.
//
// The precise tests answer "does a set mask pixel meet this shape" for a sprite placed at a
// position, scale and angle (degrees, anticlockwise). They come in two families chosen by the
// game's inclusive-collision-bounds option: the inclusive one (integer positions, inclusive
// integer boxes) and the exclusive one (real positions, half-open boxes sampled at pixel
// centres). They allocate nothing; a box edge that is not finite gives no collision, and sample
// ranges are clipped to +-2^24, where single precision stops telling pixels apart.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sequence {
class CSequence;
}

namespace sprite {

enum class SpriteKind : int32_t {
  Bitmap = 0,    // frames from texture pages or own bitmaps
  Swf = 1,       // vector shapes and a timeline
  Skeleton = 2,  // skeleton data drawn by the skeleton wrapper
  Svg = 3,       // one list of vector shapes
};

// How instances using the sprite collide. Values outside the list collide as `BoundingBox`.
enum class CollisionKind : int32_t {
  BoundingBox = 0,       // the axis-aligned box alone
  Precise = 1,           // per-pixel masks
  RotatedRectangle = 2,  // the mask box, rotated with the instance
  Skeleton = 3,          // skeleton attachment polygons
};

// Four floats; for boxes and rectangles, inclusive or half-open as the caller says.
struct RectF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// The nine-slice borders (frame pixels) and whether nine-slice drawing is on.
struct NineSliceSettings {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool enabled = false;
};

// Where a precise test finds the sprite: its frame (the instance's image index truncated), the
// instance's bounding box, position, scales and angle. The inclusive tests take the position
// already rounded to whole pixels; the exclusive point test takes it truncated.
struct Placement {
  int32_t frame = 0;
  RectF box;
  float x = 0;
  float y = 0;
  float xscale = 1;
  float yscale = 1;
  float angle = 0;
};

// Game options the collision code reads.
struct CollisionSettings {
  bool inclusive_bounds = false;  // boxes are inclusive integer pixel ranges
};
CollisionSettings& GetCollisionSettings();

class CSprite {
 public:
  CSprite() = default;
  virtual ~CSprite() = default;
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // --- Masks -----------------------------------------------------------------------------------
  [[nodiscard]] int32_t MaskStride() const;
  [[nodiscard]] int32_t MaskRows() const;
  [[nodiscard]] size_t MaskSize() const { return size_t(MaskStride()) * size_t(MaskRows()); }
  // The frame's mask (frame wrapped into range), or an empty span when the sprite has none.
  [[nodiscard]] std::span<const uint8_t> GetMaskData(int32_t p_frame) const;
  // The bit of frame pixel (x, y): false outside the mask box, true for a missing mask.
  [[nodiscard]] bool MaskPixelSet(int64_t p_x, int64_t p_y, std::span<const uint8_t> p_mask) const;
  // Replaces the run-time masks by `frame_count` clear masks sized from the current box.
  void AllocateRuntimeMasks();
  // Sets or clears frame pixel (x, y) of a run-time mask; nothing outside the box or the masks.
  void SetMaskPixel(int32_t p_frame, int32_t p_x, int32_t p_y, bool p_set);

  // The local box for the scales, origin at 0, remapped through the nine-slice borders when
  // nine-slice is on; right and bottom one less with the inclusive option.
  [[nodiscard]] RectF GetScaledBBox(float p_xscale, float p_yscale) const;

  // --- Precise tests (Sprite_Collision.cpp) ------------------------------------------------------
  [[nodiscard]] bool CollidePoint(const Placement& p_at, float p_px, float p_py) const;
  [[nodiscard]] bool CollidePointInteger(const Placement& p_at, float p_px, float p_py) const;
  [[nodiscard]] bool CollideRectangle(const Placement& p_at, const RectF& p_rect) const;
  [[nodiscard]] bool CollideRectangleInteger(const Placement& p_at, const RectF& p_rect) const;
  // The integer form wants x1 <= x2.
  [[nodiscard]] bool CollideLine(const Placement& p_at, float p_x1, float p_y1, float p_x2, float p_y2) const;
  [[nodiscard]] bool CollideLineInteger(const Placement& p_at, float p_x1, float p_y1, float p_x2,
                                        float p_y2) const;
  // The ellipse inscribed in p_rect; position and rectangle rounded by the caller.
  [[nodiscard]] bool CollideEllipse(const Placement& p_at, const RectF& p_rect) const;
  [[nodiscard]] bool CollideMasks(const Placement& p_at, const CSprite* p_other,
                                  const Placement& p_other_at) const;
  [[nodiscard]] bool CollideMasksInteger(const Placement& p_at, const CSprite* p_other,
                                         const Placement& p_other_at) const;

  [[nodiscard]] RectF MaskBox() const { return {bbox_left, bbox_top, bbox_right, bbox_bottom}; }
  [[nodiscard]] bool IsPrecise() const { return collision_kind == CollisionKind::Precise; }
  [[nodiscard]] bool IsRotatedRectangle() const { return collision_kind == CollisionKind::RotatedRectangle; }

  const char* name = nullptr;
  const sequence::CSequence* sequence = nullptr;  // the sprite's own frame sequence; not owned
  NineSliceSettings nine_slice;
  const uint8_t* mask_data = nullptr;  // masks of the game data; not owned
  size_t mask_data_size = 0;           // bytes readable at `mask_data`
  std::vector<std::vector<uint8_t>> runtime_masks;
  float bbox_left = 0;
  float bbox_top = 0;
  float bbox_right = 0;
  float bbox_bottom = 0;
  int32_t frame_count = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  int32_t index = 0;
  int32_t mask_count = 0;
  float playback_speed = 30;
  int32_t playback_speed_type = 0;
  SpriteKind kind = SpriteKind::Bitmap;
  CollisionKind collision_kind = CollisionKind::Precise;
  bool separate_masks = true;
};

// --- The sprite table --------------------------------------------------------------------------
// The sprite in that slot, or null (negative, too large, or empty).
CSprite* FindSpriteByIndex(int32_t p_index);
bool SpriteExists(int32_t p_index);
int32_t SpriteCount();
// Appends a sprite under p_name (copied) and returns its index.
int32_t SpriteAdd(std::unique_ptr<CSprite> p_sprite, const char* p_name);
// Empties the table before loading.
void Sprite_Init();
// Frees every sprite and the table.
void Sprites_Free();

}  // namespace sprite
