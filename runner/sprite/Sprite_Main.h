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
// Frames: `frames` holds one texture-page entry per frame, read in place from the loaded game
// data file (not owned; a null entry is a frame whose page is missing), or, for a sprite made or
// changed at run time (`frames_owned`), pointing into `own_entries`, which cover the texture
// pages in `own_textures` that the sprite made and frees. Such a sprite may keep its frames'
// pixels in `bitmaps` (one per frame). A frame index wraps into 0..frame_count-1 (remainder plus
// the count when negative).
//
// The table owns its sprites; slot i holds a sprite whose `index` is i and whose `name` points
// at the table's copy of its name. A slot may be empty; a name maps to its slot through the
// table's name map.
//
// The precise tests answer "does a set mask pixel meet this shape" for a sprite placed at a
// position, scale and angle (degrees, anticlockwise). They come in two families chosen by the
// game's inclusive-collision-bounds option: the inclusive one (integer positions, inclusive
// integer boxes) and the exclusive one (real positions, half-open boxes sampled at pixel
// centres). They allocate nothing; a box edge that is not finite gives no collision, and sample
// ranges are clipped to +-2^24, where single precision stops telling pixels apart.
//
// The tile tests answer the same of one tile of a tile map, through the tile set sprite's mask.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Overlay_Masks.h"
#include "runner/platform/Service_Slot.h"

namespace graphics {
struct TPageEntry;
struct ShaderRecord;
}  // namespace graphics
namespace script {
class VVObjectBase;
}
namespace sequence {
class CSequence;
}
namespace script {
class GCObjectContainer;
}
namespace sprite::skel {
struct Event;
struct EventData;
}  // namespace sprite::skel

namespace sprite {

struct VectorData;

class CNineSliceData;
class SkeletonSpriteData;

// The frame count a skeleton sprite reports: a marker, not a count.
constexpr int32_t kSkeletonFrameCount = 2147483647;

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

// How the bounding box is found.
enum class BBoxMode : int32_t {
  Automatic = 0,  // the opaque pixels of every frame
  FullImage = 1,  // 0, 0, width - 1, height - 1
  Manual = 2,     // as set
};

// Four floats; for boxes and rectangles, inclusive or half-open as the caller says.
struct RectF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// The corners of a tile: top-left, top-right, bottom-right, bottom-left. A tile test takes two,
// the cell's in the room and the tile's in the tile set sprite's image (already mirrored,
// flipped and turned as the cell says), and maps room points through them.
struct TileQuad {
  float x[4] = {};
  float y[4] = {};
};

enum class NineSliceTileMode : int32_t {
  Stretch = 0,
  Repeat = 1,  // whole tiles from the cell's top-left, the last one cut
  Mirror = 2,  // as Repeat, every second column and row flipped
  Once = 3,    // one tile at its own size, the rest empty
  Hide = 4,    // the cell is not drawn
};

// The nine-slice borders (frame pixels) and whether nine-slice drawing is on.
struct NineSliceSettings {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool enabled = false;
  // How the left, top, right and bottom edges and the centre fill their cells.
  std::array<NineSliceTileMode, 5> tile_modes{};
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

// What texture_debug_messages and texturegroup_set_mode set.
struct TextureDebugSettings {
  int32_t level = 0;         // 0: no texture messages; 2 and up: pages of no group too
  bool group_debug = false;  // the load manager's debug flag as last set
};
TextureDebugSettings& GetTextureDebugSettings();

class CSprite {
 public:
  CSprite();
  // Frees the texture pages the sprite made.
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Frees what the sprite owns and resets it; keeps the game data's masks, the mask count,
  // separate_masks, the playback speed and its type, the cull radius and from_game_data.
  void Clear();
  // --- Frames made at run time (Sprite_Runtime.cpp) ---------------------------------------------
  // Unloads every page the sprite made; the slots become -1.
  void FreeOwnTextures();
  // One page per bitmap, or one from the compressed image (preloaded with `preload`), replacing
  // the pages made before.
  void UploadOwnTextures();
  // One owned entry per bitmap (or for the compressed image) covering its page; `frames` points
  // at them.
  void RebuildOwnFrameEntries();
  // Per-pixel masks from the bitmaps, for a precise sprite with transparency; none otherwise.
  void BuildMasksFromBitmaps();
  // A one-frame bitmap sprite made from p_image (the name and index kept).
  void SetFromBitmap(const graphics::CBitmap32& p_image, CollisionKind p_collision, bool p_transparent,
                     bool p_smooth, bool p_preload, int32_t p_x_origin, int32_t p_y_origin);
  // Each frame's alpha from the source's frames (frame i from i modulo its count): the smaller of
  // its own and the mean of the source pixel's colour bytes; both must keep their own pixels (a
  // script error otherwise).
  void SetAlphaFromSprite(const CSprite& p_source);
  // One frame more, from p_image cut or padded to the sprite's size (its size when it had none).
  void AddFrameFromBitmap(graphics::CBitmap32 p_image);
  // This sprite becomes a copy of a bitmap sprite (its own name, index and speed kept); false
  // for another kind of source.
  bool Assign(const CSprite& p_source);
  // The source's frames appended; false (after a script error) when this sprite came from the
  // game data. A sprite with kept pixels takes the source's pixels cut to its size; one without
  // takes copies of the source's pages with the entries scaled to its size.
  bool AddFromSprite(const CSprite& p_source);
  // New masks: separate per frame or one for all, the box by p_mode (the given box when manual),
  // and each mask by p_shape (precise masks from the frames' pixels with alpha above
  // p_tolerance, which is the threshold in the top byte).
  void SetCollisionMask(bool p_separate, int32_t p_mode, const RectF& p_box, int32_t p_shape,
                        uint32_t p_tolerance);
  // The nine-slice settings in force: the linked struct's, else the sprite's own (inline: every
  // sprite draw asks).
  [[nodiscard]] const NineSliceSettings& NineSlice() const {
    return m_nine_slice_data ? LinkedNineSlice() : nine_slice;
  }
  // How many times the linked struct's grid changed (0 without one).
  [[nodiscard]] uint32_t NineSliceChanges() const;
  // Links p_data (null: unlinks) as the sprite's nine-slice settings.
  void SetNineSliceData(CNineSliceData* p_data);
  [[nodiscard]] CNineSliceData* NineSliceData() const { return m_nine_slice_data; }
  // Frame p_frame's pixels: the kept bitmap, else read back from its page (invalid when neither).
  [[nodiscard]] graphics::CBitmap32 FrameBitmap(int32_t p_frame) const;

  // The frame's texture-page entry (frame wrapped), or null: no frames, a vector sprite, or a
  // missing page.
  [[nodiscard]] graphics::TPageEntry* GetTexture(int32_t p_frame) const;
  // The largest distance from the origin to a corner of the frame, rounded up.
  void ComputeCullRadius();
  // The cull radius, then the box by the box mode: manual keeps it, full image (or frames
  // without transparency) covers the frame; automatic bitmap sprites take the union of every
  // frame's opaque pixels read back from the pages (a frame with none counts as 0, 0, 0, 0),
  // from the frames read before the first that cannot be read; none read keeps the box.
  void ComputeBoundingBox();
  // Modes 0 to 2 other than the current one are stored and the box recomputed.
  void SetBBoxMode(int32_t p_mode);
  // In manual mode only: the box as given (left, top, right, bottom).
  void SetManualBBox(const RectF& p_box);
  // A skeleton sprite's set-up pose box: the region and mesh attachments' world vertices with the
  // default skin, else with the first skin that shows any; false when none does.
  [[nodiscard]] bool ComputeSkeletonBounds(RectF* out_box) const;
  // p_frame wrapped into 0..frame_count-1; frame_count must be above 0.
  [[nodiscard]] int32_t WrapFrame(int32_t p_frame) const;

  // --- Masks -----------------------------------------------------------------------------------
  [[nodiscard]] int32_t MaskStride() const;
  [[nodiscard]] int32_t MaskRows() const;
  [[nodiscard]] size_t MaskSize() const { return size_t(MaskStride()) * size_t(MaskRows()); }
  // The frame's mask (frame wrapped into range), or an empty span when the sprite has none.
  [[nodiscard]] std::span<const uint8_t> GetMaskData(int32_t p_frame) const;
  // The bit of frame pixel (x, y): false outside the mask box, true for a missing mask.
  [[nodiscard]] bool MaskPixelSet(int64_t p_x, int64_t p_y, std::span<const uint8_t> p_mask) const;
  // Whether p_count masks of the current box fit: each no larger than the largest image's mask,
  // all of them together no more bytes than that image (a box from a script may be any size).
  [[nodiscard]] bool MasksFit(size_t p_count) const;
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

  // --- Tile tests (Sprite_Tile_Collision.cpp) ---------------------------------------------------
  // Called on the tile set's sprite with its frame-0 mask (a missing mask is solid), the cell's
  // room quad and the tile's image quad: whether a set pixel of the tile meets the rectangle, the
  // ellipse inscribed in it (both min x, min y, max x, max y), or the line (p_x1 <= p_x2).
  [[nodiscard]] bool TileCollideRectangle(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                                          const TileQuad& p_source, const RectF& p_rect) const;
  [[nodiscard]] bool TileCollideEllipse(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                                        const TileQuad& p_source, const RectF& p_rect) const;
  [[nodiscard]] bool TileCollideLine(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                                     const TileQuad& p_source, float p_x1, float p_y1, float p_x2,
                                     float p_y2) const;
  // The tile pixel nearest the point a fraction (p_fu, p_fv) across the cell, carried to the
  // same place of the tile and held inside it: whether it is set. False for a tile under one pixel
  // wide or high, or a fraction that is not finite.
  [[nodiscard]] bool TileCollidePoint(std::span<const uint8_t> p_mask, const TileQuad& p_source, float p_fu,
                                      float p_fv) const;
  // Called on an instance's sprite placed at p_at: whether its mask meets a set pixel of the tile
  // of p_tileset (p_tile_mask its frame-0 mask).
  [[nodiscard]] bool TileCollideInstance(const Placement& p_at, const TileQuad& p_cell,
                                         const TileQuad& p_source, std::span<const uint8_t> p_tile_mask,
                                         const CSprite& p_tileset) const;

  // --- Drawing (Sprite_Draw.cpp) ----------------------------------------------------------------
  // Sub-images pick floor(s) wrapped into the frames; a sprite with its own sequence draws
  // nothing for a negative sub-image (the instance entries excepted). Angles are degrees,
  // colours BGR words (-1 white), alpha 0..1. A missing page is reported on the debug console.
  // A vector sprite (kind 1 or 3) whose shapes were read.
  [[nodiscard]] bool IsVector() const {
    return vector != nullptr && (kind == SpriteKind::Swf || kind == SpriteKind::Svg);
  }
  void DrawExt(float p_subimage, float p_x, float p_y, float p_xscale, float p_yscale, float p_angle,
               uint32_t p_colour, float p_alpha) const;
  void Draw(float p_subimage, float p_x, float p_y) const;
  // An instance without a Draw event: its image index, position, scales, angle, blend and alpha.
  void DrawForInstance(float p_image_index, float p_x, float p_y, float p_xscale, float p_yscale,
                       float p_angle, uint32_t p_blend, float p_alpha) const;
  // The same for an instance drawn plain (scales 1, angle 0, white, alpha 1).
  void DrawForInstanceSimple(float p_image_index, float p_x, float p_y) const;
  void DrawStretched(float p_subimage, float p_x, float p_y, float p_width, float p_height, uint32_t p_colour,
                     float p_alpha) const;
  void DrawPart(float p_subimage, float p_left, float p_top, float p_width, float p_height, float p_x,
                float p_y, float p_xscale, float p_yscale, uint32_t p_colour, float p_alpha) const;
  // p_colours: top-left, top-right, bottom-right, bottom-left.
  void DrawGeneral(float p_subimage, float p_left, float p_top, float p_width, float p_height, float p_x,
                   float p_y, float p_xscale, float p_yscale, float p_angle, const uint32_t p_colours[4],
                   float p_alpha) const;
  // As DrawExt at scale 1 and angle 0, with the corners carried through p_space, an affine map
  // within the current world: (x, y) goes to (a x + c y + e, b x + d y + f) for p_space = {a, b,
  // c, d, e, f}. Culled where the map puts the sprite; nine-slice sprites are refused.
  void DrawExtInSpace(float p_subimage, float p_x, float p_y, const float p_space[6], uint32_t p_colour,
                      float p_alpha) const;
  // p_points: the corners top-left, top-right, bottom-right, bottom-left as (x, y) pairs.
  void DrawPos(float p_subimage, const float p_points[8], uint32_t p_colour, float p_alpha) const;
  // p_region: left, top, width, height of the area the tiles cover.
  void DrawTiled(float p_subimage, float p_x, float p_y, float p_xscale, float p_yscale, bool p_tile_x,
                 bool p_tile_y, const float p_region[4], uint32_t p_colour, float p_alpha) const;

  [[nodiscard]] RectF MaskBox() const { return {bbox_left, bbox_top, bbox_right, bbox_bottom}; }
  [[nodiscard]] bool IsPrecise() const { return collision_kind == CollisionKind::Precise; }
  [[nodiscard]] bool IsRotatedRectangle() const { return collision_kind == CollisionKind::RotatedRectangle; }

  const char* name = nullptr;
  std::vector<graphics::TPageEntry*> frames;      // entries of the game data, or into own_entries
  std::vector<graphics::TPageEntry> own_entries;  // the entries of a run-time sprite
  std::vector<int32_t> own_textures;              // pages the sprite made; -1 for none
  std::vector<graphics::CBitmap32> bitmaps;       // the frames' pixels, when kept
  // A compressed-texture sprite's one frame, the image file as it came (no bitmaps then): its
  // page is made from it, and again for a copy.
  std::vector<uint8_t> compressed_image;
  bool frames_owned = false;
  sequence::CSequence* sequence = nullptr;       // the sprite's own frame sequence; not owned
  std::unique_ptr<SkeletonSpriteData> skeleton;  // a skeleton sprite's data
  NineSliceSettings nine_slice;
  const uint8_t* mask_data = nullptr;  // masks of the game data; not owned
  size_t mask_data_size = 0;           // bytes readable at `mask_data`
  std::vector<std::vector<uint8_t>> runtime_masks;
  std::unique_ptr<VectorData> vector;  // kind 1 and kind 3 sprites: the shapes
  float bbox_left = 0;
  float bbox_top = 0;
  float bbox_right = 0;
  float bbox_bottom = 0;
  int32_t frame_count = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  int32_t cull_radius = 0;
  int32_t index = 0;
  int32_t mask_count = 0;
  float playback_speed = 30;
  int32_t playback_speed_type = 0;
  SpriteKind kind = SpriteKind::Bitmap;
  CollisionKind collision_kind = CollisionKind::Precise;
  BBoxMode bbox_mode = BBoxMode::Automatic;
  bool separate_masks = true;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool from_game_data = false;

 private:
  [[nodiscard]] const NineSliceSettings& LinkedNineSlice() const;     // m_nine_slice_data's
  CNineSliceData* m_nine_slice_data = nullptr;                        // linked struct, kept alive by the link
  const script::GCObjectContainer* m_nine_slice_container = nullptr;  // where the link keeps it
};

// What the drawing entries read besides the sprite (held by the sprites' owner).
struct DrawSettings {
  bool cull = true;  // whole sprites outside the view are skipped
  // Scratch of skeleton drawing (world vertices, clipped vertices with their texture coordinates),
  // kept between draws so that a steady draw allocates nothing.
  std::vector<float> skeleton_world;
  std::vector<float> skeleton_clip;
  std::vector<float> skeleton_clipped;
  std::vector<float> skeleton_clip_work;
  std::vector<float> skeleton_clip_out;
  // The tint-black uniform of the last shader a skeleton was drawn with, and what it was sent.
  const graphics::ShaderRecord* skeleton_shader = nullptr;
  int32_t skeleton_tint_handle = -1;
  std::array<float, 4> skeleton_tint{};
};
DrawSettings& GetDrawSettings();

struct SelfSprite;           // Sprite.h
class CSkeletonInstance;     // Sprite_Skeleton_Instance.h
class SkeletonInstanceHost;  // Sprite_Skeleton_Instance.h

// What the sprite built-ins ask of the instances that draw and collide with sprites, which the
// world above keeps (the form: runner/platform/Service_Slot.h).
class SpriteUsers {
 public:
  virtual ~SpriteUsers() = default;
  // Marks every instance of the room whose mask (or sprite) is p_sprite as needing a new box.
  // Neutral: nothing.
  virtual void InvalidateUsers(int32_t p_sprite) = 0;
  // The image index of the calling instance p_self. Neutral: 0.
  virtual float ImageIndex(const script::VVObjectBase* p_self) = 0;
  // What draw_self draws of the calling instance, whose pending image wrap offset it takes;
  // false for other callers. Neutral: false.
  virtual bool TakeSelfSprite(script::VVObjectBase* p_self, SelfSprite* out_sprite) = 0;
  // The sprite index the calling instance p_self shows; -1 for other callers. Neutral: -1.
  virtual int32_t SpriteIndexOf(const script::VVObjectBase* p_self) = 0;
  // Makes p_owner (an instance, or null for none) the current skeleton owner and returns the one
  // before. Neutral: keeps none, null.
  virtual script::VVObjectBase* SetSkeletonOwner(script::VVObjectBase* p_owner) = 0;
  // The own skeleton instance (made on first use) of the instance p_instance, or of the current
  // skeleton owner when it is null, when that instance shows p_sprite, with the instance as the
  // skeleton's host; null otherwise. Neutral: null.
  virtual CSkeletonInstance* InstanceSkeleton(script::VVObjectBase* p_instance, const CSprite& p_sprite,
                                              SkeletonInstanceHost** out_host) = 0;
  // An animation event that a posed skeleton fired, for the current skeleton owner. Neutral:
  // nothing.
  virtual void SkeletonEvent(int32_t p_track, const skel::EventData& p_data, const skel::Event& p_event) = 0;
};

class NoSpriteUsers : public SpriteUsers {
 public:
  void InvalidateUsers(int32_t) override {}
  float ImageIndex(const script::VVObjectBase*) override { return 0; }
  bool TakeSelfSprite(script::VVObjectBase*, SelfSprite*) override { return false; }
  int32_t SpriteIndexOf(const script::VVObjectBase*) override { return -1; }
  script::VVObjectBase* SetSkeletonOwner(script::VVObjectBase*) override { return nullptr; }
  CSkeletonInstance* InstanceSkeleton(script::VVObjectBase*, const CSprite&,
                                      SkeletonInstanceHost**) override {
    return nullptr;
  }
  void SkeletonEvent(int32_t, const skel::EventData&, const skel::Event&) override {}
};

using SpriteUsersSlot = platform::ServiceSlot<SpriteUsers, NoSpriteUsers>;
// The sprites' owner's slot, and the users through it.
[[nodiscard]] SpriteUsersSlot& SpriteUsersService();
[[nodiscard]] inline SpriteUsers& Users() {
  return SpriteUsersService().Get();
}
// The debug overlay's masks, as texturegroup_set_mode's debug argument switches them (the
// owner's slot).
[[nodiscard]] platform::DebugOverlayMasksSlot& OverlayMasksService();
// Registers the sprite kind's look-ups with the asset table and the sprite built-ins.
void RegisterSpriteBuiltins();
// The built-ins that add, replace, copy, merge and grow sprites (Sprite_Edit_Builtins.cpp).
void RegisterSpriteEditBuiltins();
// The skeleton sprites' drawing and listing built-ins (Sprite_Skeleton_Builtins.cpp).
void RegisterSkeletonBuiltins();
// The built-ins that prefetch, flush and save sprites' pages (Sprite_Page_Builtins.cpp).
void RegisterSpritePageBuiltins();
// The texture-page and texture-group built-ins (Texture_Group_Builtins.cpp).
void RegisterTextureGroupBuiltins();
// What graphics reads of the sprites (Sprite_Font.cpp): what sprite fonts read and how they draw
// their frames, the placeholder's page and the sprite of a name; the sprites' owner holds one.
class SpriteFrameSource final : public graphics::SpriteSource {
 public:
  bool Find(int32_t p_sprite, graphics::SpriteFontSprite* out_sprite) override;
  void FrameExtent(int32_t p_sprite, int32_t p_frame, float* out_left, float* out_right) override;
  void DrawFrame(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale, float p_yscale,
                 float p_angle, uint32_t p_colour, float p_alpha) override;
  void DrawFramePart(int32_t p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale, float p_yscale,
                     float p_angle, const uint32_t p_colours[4], float p_alpha) override;
  int32_t FirstFramePage(int32_t p_sprite) override;
  int32_t IndexOf(const char* p_name) override;
};
// Installs the sprites' owner's SpriteFrameSource into the graphics owner; done by the runner's
// start-up (app::InstallServices). The sprites' owner takes it out when it goes.
void InstallSpriteSource();

// --- The sprite table --------------------------------------------------------------------------
// The sprite in that slot, or null (negative, too large, or empty).
CSprite* FindSpriteByIndex(int32_t p_index);
// FindSpriteByIndex for a walk that asks for many instances' sprites in turn: the sprite is found
// once for each stretch of look-ups of the same index. Forget makes the next look-up find it
// again; a walk calls it after anything ran that may add, replace or delete sprites (an event).
class SpriteIndexMemo {
 public:
  [[nodiscard]] CSprite* Find(int32_t p_index) {
    if (!m_known || p_index != m_index) {
      m_sprite = FindSpriteByIndex(p_index);
      m_index = p_index;
      m_known = true;
    }
    return m_sprite;
  }
  void Forget() { m_known = false; }

 private:
  CSprite* m_sprite = nullptr;
  int32_t m_index = -1;
  bool m_known = false;
};
bool SpriteExists(int32_t p_index);
int32_t SpriteCount();
// Appends a sprite under p_name (copied) and returns its index; a null sprite is an empty slot.
int32_t SpriteAdd(std::unique_ptr<CSprite> p_sprite, const char* p_name);
// The slot of the sprite named exactly p_name, or -1.
[[nodiscard]] int32_t Sprite_Find(const char* p_name);
// The name of a filled slot, else "<undefined>".
[[nodiscard]] const char* Sprite_GetName(int32_t p_index);
// Puts p_sprite into slot p_index (in the table), destroying what was there. With p_name the
// slot takes that name (copied); without, the slot keeps its name and p_sprite must name it.
bool SpriteReplaceSlot(int32_t p_index, std::unique_ptr<CSprite> p_sprite, const char* p_name);
// Destroys the sprite of a filled slot and forgets its name; the slot stays. False for a slot
// out of range or empty.
bool Sprite_Delete(int32_t p_index);
[[nodiscard]] int32_t Sprite_CountUsed();
// Appends the index of every filled slot, ascending.
void Sprite_ListIndices(std::vector<int32_t>& r_indices);
// Empties the table before loading.
void Sprite_Init();
// Frees every sprite and the table.
void Sprites_Free();

// --- The sprite chunk (Sprite_Load.cpp) --------------------------------------------------------
// Fills the table from the chunk's payload; records, names, frame entries and masks are read
// in place from p_file, which must outlive the sprites. Every offset and count is checked
// against the file: a record that does not fit refuses the whole chunk (false, the reason in
// out_error) and leaves the table as it was.
[[nodiscard]] bool Sprite_LoadChunk(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file,
                                    std::string* out_error);

// The skeleton sprites of the chunk last read whose skeleton did not read (each kept without its
// data), and the last one's message ("Spine Error Detected: <sprite> - <why>\n").
struct SkeletonLoadErrors {
  int32_t count = 0;
  std::string last;
};
[[nodiscard]] const SkeletonLoadErrors& GetSkeletonLoadErrors();
void SetSkeletonLoadErrors(SkeletonLoadErrors p_errors);

}  // namespace sprite
