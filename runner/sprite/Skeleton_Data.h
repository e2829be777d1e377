#pragma once
// The skeleton layer's read-only data: a texture atlas (pages and the regions cut from them) and
// the skeleton data read from the 4.0 skeleton JSON text over it (bones, slots, constraints,
// skins with their attachments, events and animations).
//
// Invariants, checked by the readers before anything is kept:
// - Every index is in range: a bone's parent comes before it (so bones are in update order), a
//   slot's bone, a constraint's bones and target, a skin entry's slot, a weighted vertex's bone, a
//   mesh's triangle indices and every timeline's target.
// - Timelines hold their frames in ascending time; each frame has the timeline's stride of floats
//   (time first); curves are kept per frame as `Curve` with pre-sampled bezier points.
// - A mesh holds 2 floats per vertex in `uvs`; a vertex attachment's `world_length` is twice its
//   vertex count; a weighted one holds, per vertex, the bone count then (bone, x, y, weight).
// - Attachments are shared: the data's skins and the run-time skins made from them hold
//   `shared_ptr`s, the posed skeletons plain pointers that the data outlives.
//
// Threads: built on any one thread, then read-only and shared by every posed skeleton.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sprite::skel {

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
};

// ---- Atlas ----------------------------------------------------------------------------------------

struct AtlasPage {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  bool pma = false;
  // What the page's texture is to its owner (an index into the owner's records); -1 for none.
  int32_t texture = -1;
};

struct AtlasRegion {
  std::string name;
  int32_t page = 0;  // index into Atlas::pages
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t offset_x = 0, offset_y = 0;  // from the original image's bottom left
  int32_t original_width = 0, original_height = 0;
  int32_t degrees = 0;  // 0 or 90 as packed
  int32_t index = -1;
  float u = 0, v = 0, u2 = 0, v2 = 0;
  int32_t page_width = 0, page_height = 0;  // the page's size when the coordinates were set
};

struct Atlas {
  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
  [[nodiscard]] const AtlasRegion* FindRegion(std::string_view p_name) const;
  // Sets a page's size and the texture coordinates of its regions from it.
  void SetPageSize(int32_t p_page, int32_t p_width, int32_t p_height);
};

// ---- Setup pose ---------------------------------------------------------------------------------

// How a bone takes its parent's world transform.
enum class Inherit : uint8_t {
  Normal,                  // all of it
  OnlyTranslation,         // the position alone
  NoRotationOrReflection,  // scale and shear, no rotation
  NoScale,                 // rotation and reflection, no scale
  NoScaleOrReflection,     // rotation, no scale or reflection
};

enum class BlendMode : uint8_t { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

struct BoneData {
  std::string name;
  int32_t index = 0;
  int32_t parent = -1;  // before this bone; -1 for a root
  float length = 0, x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, shear_x = 0, shear_y = 0;
  Inherit inherit = Inherit::Normal;
  bool skin_required = false;
};

struct SlotData {
  std::string name;
  int32_t index = 0;
  int32_t bone = 0;
  Colour colour;
  Colour dark{0, 0, 0, 1};
  bool has_dark = false;
  std::string attachment;  // setup attachment name; empty for none
  BlendMode blend = BlendMode::Normal;
};

// The values a constraint poses with: its definition holds their set-up values, and a constraint
// is put back to its set-up pose by copying this part of its definition whole.
struct IkValues {
  float mix = 1, softness = 0;
  int32_t bend = 1;
  bool compress = false, stretch = false;
};
struct TransformValues {
  float mix_rotate = 1, mix_x = 1, mix_y = 1, mix_scale_x = 1, mix_scale_y = 1, mix_shear_y = 1;
};
struct PathValues {
  float position = 0, spacing = 0, mix_rotate = 1, mix_x = 1, mix_y = 1;
};

struct IkData : IkValues {
  std::string name;
  int32_t order = 0;
  bool skin_required = false;
  std::vector<int32_t> bones;  // one or two, the second the child of the first
  int32_t target = 0;
  bool uniform = false;
};

struct TransformData : TransformValues {
  std::string name;
  int32_t order = 0;
  bool skin_required = false;
  std::vector<int32_t> bones;
  int32_t target = 0;
  float offset_rotation = 0, offset_x = 0, offset_y = 0, offset_scale_x = 0, offset_scale_y = 0,
        offset_shear_y = 0;
  bool relative = false, local = false;
};

enum class PositionMode : uint8_t { Fixed, Percent };
enum class SpacingMode : uint8_t { Length, Fixed, Percent, Proportional };
enum class RotateMode : uint8_t { Tangent, Chain, ChainScale };

struct PathData : PathValues {
  std::string name;
  int32_t order = 0;
  bool skin_required = false;
  std::vector<int32_t> bones;
  int32_t target = 0;  // a slot
  PositionMode position_mode = PositionMode::Percent;
  SpacingMode spacing_mode = SpacingMode::Length;
  RotateMode rotate_mode = RotateMode::Tangent;
  float offset_rotation = 0;
};

// ---- Attachments --------------------------------------------------------------------------------

enum class AttachmentKind : uint8_t { Region, Mesh, BoundingBox, Clipping, Path, Point };

struct Attachment {
  explicit Attachment(AttachmentKind p_kind) : kind(p_kind) {}
  virtual ~Attachment() = default;
  AttachmentKind kind;
  std::string name;
  std::string path;  // the atlas region's name
};

struct RegionAttachment final : Attachment {
  RegionAttachment() : Attachment(AttachmentKind::Region) {}
  float x = 0, y = 0, scale_x = 1, scale_y = 1, rotation = 0, width = 32, height = 32;
  Colour colour;
  std::array<float, 8> offset{};  // the corners in bone space: bottom left, top left, top right, bottom right
  std::array<float, 8> uvs{};     // texture coordinates in the same order
  int32_t page = -1;              // atlas page index; -1 when no region was found
  int32_t texture_page = -1;      // a run-time attachment's texture page (its uvs lie on it); -1: none
  // Fills offset and uvs from a region (its size, offsets and packing turn).
  void Update(const AtlasRegion& p_region);
};

// Vertices in bone space, weighted or not.
struct VertexAttachment : Attachment {
  using Attachment::Attachment;
  std::vector<int32_t> bones;   // empty: unweighted; else per vertex: count, then bone indices
  std::vector<float> vertices;  // unweighted: x, y pairs; weighted: x, y, weight per bone
  int32_t world_length = 0;     // 2 per vertex
  const VertexAttachment* timeline_owner = this;  // whose deform keys apply (a linked mesh's parent)
};

struct MeshAttachment final : VertexAttachment {
  MeshAttachment() : VertexAttachment(AttachmentKind::Mesh) {}
  std::vector<float> region_uvs;  // as read, 0..1 within the region
  std::vector<float> uvs;         // on the page
  std::vector<uint16_t> triangles;
  Colour colour;
  int32_t hull_length = 0;
  float width = 0, height = 0;
  int32_t page = -1;
  void UpdateUvs(const AtlasRegion& p_region);
};

struct BoundingBoxAttachment final : VertexAttachment {
  BoundingBoxAttachment() : VertexAttachment(AttachmentKind::BoundingBox) {}
  Colour colour;
};

struct ClippingAttachment final : VertexAttachment {
  ClippingAttachment() : VertexAttachment(AttachmentKind::Clipping) {}
  int32_t end_slot = -1;  // clipping ends after this slot; -1: at the skeleton's end
};

struct PathAttachment final : VertexAttachment {
  PathAttachment() : VertexAttachment(AttachmentKind::Path) {}
  std::vector<float> lengths;
  bool closed = false, constant_speed = true;
};

struct PointAttachment final : Attachment {
  PointAttachment() : Attachment(AttachmentKind::Point) {}
  float x = 0, y = 0, rotation = 0;
};

// ---- Skins --------------------------------------------------------------------------------------

struct SkinKey {
  int32_t slot;
  std::string name;
};
struct SkinKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& p_a, const B& p_b) const {
    if (p_a.slot != p_b.slot) return p_a.slot < p_b.slot;
    return std::string_view(p_a.name) < std::string_view(p_b.name);
  }
};
struct SkinKeyView {
  int32_t slot;
  std::string_view name;
};

struct Skin {
  std::string name;
  std::map<SkinKey, std::shared_ptr<Attachment>, SkinKeyLess> attachments;
  std::vector<int32_t> bones;  // skin-required bones and constraints this skin brings
  std::vector<int32_t> iks, transforms, paths;
  [[nodiscard]] const Attachment* Find(int32_t p_slot, std::string_view p_name) const;
  // Every attachment and constraint of p_other joins this skin (existing keys are replaced).
  void AddSkin(const Skin& p_other);
};

// ---- Events and animations ----------------------------------------------------------------------

struct EventData {
  std::string name;
  int32_t int_value = 0;
  float float_value = 0;
  std::string string_value;
  float volume = 1, balance = 0;
};

struct Event {
  int32_t data = 0;  // index into SkeletonData::events
  float time = 0;
  int32_t int_value = 0;
  float float_value = 0;
  std::string string_value;
  bool has_string = false;
  float volume = 1, balance = 0;
};

// How a key's value eases to the next key.
enum class CurveKind : uint8_t { Linear, Stepped, Bezier };
constexpr int kBezierSamples = 9;  // (x, y) points sampled inside each bezier segment

struct Curve {
  CurveKind kind = CurveKind::Linear;
  int32_t samples = -1;  // index into Timeline::bezier of this frame's first value's samples
};

enum class TimelineKind : uint8_t {
  Rotate,
  Translate,
  TranslateX,
  TranslateY,
  Scale,
  ScaleX,
  ScaleY,
  Shear,
  ShearX,
  ShearY,
  Rgba,
  Rgb,
  Alpha,
  Rgba2,
  Rgb2,
  Attachment,
  Deform,
  DrawOrder,
  Event,
  Ik,
  Transform,
  PathPosition,
  PathSpacing,
  PathMix,
};

struct Timeline {
  TimelineKind kind = TimelineKind::Rotate;
  int32_t target = 0;  // bone, slot or constraint index (unused for draw order and events)
  int32_t stride = 2;  // floats per frame: the time, then the values
  std::vector<float> frames;
  std::vector<Curve> curves;  // one per frame
  std::vector<float> bezier;  // per bezier frame and value: kBezierSamples (x, y) points
  // Attachment keys: the name per frame (empty: none). Deform keys: per frame the full vertex
  // offsets; `deform_attachment` names whose vertices they move. Draw order: per frame a slot
  // order (empty: the setup order). Events: one per frame.
  std::vector<std::string> names;
  std::vector<std::vector<float>> deforms;
  const VertexAttachment* deform_attachment = nullptr;
  std::vector<std::vector<int32_t>> draw_orders;
  std::vector<Event> events;
  // Ik keys: bend direction, compress and stretch per frame.
  std::vector<int8_t> ik_bend;
  std::vector<uint8_t> ik_compress, ik_stretch;

  [[nodiscard]] int32_t FrameCount() const { return int32_t(frames.size()) / stride; }
  // The property this timeline keys (kind and target), for mixing.
  [[nodiscard]] uint64_t Property() const { return uint64_t(kind) << 32 | uint32_t(target); }
  // The value `p_value` (0-based) at p_time, eased by the curves; p_time within the keys.
  [[nodiscard]] float ValueAt(float p_time, int32_t p_value) const;
  // Index of the last frame whose time is p_time or earlier; -1 before the first.
  [[nodiscard]] int32_t FrameAt(float p_time) const;
  // Eased 0..1 fraction between frame p_frame and the next (for the deform keys).
  [[nodiscard]] float CurvePercent(float p_time, int32_t p_frame) const;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

struct SkeletonData {
  std::string name;
  float x = 0, y = 0, width = 0, height = 0;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<IkData> iks;
  std::vector<TransformData> transforms;
  std::vector<PathData> paths;
  std::vector<std::unique_ptr<Skin>> skins;
  const Skin* default_skin = nullptr;  // the skin named "default", or null
  std::vector<EventData> events;
  std::vector<Animation> animations;

  [[nodiscard]] int32_t FindBone(std::string_view p_name) const;
  [[nodiscard]] int32_t FindSlot(std::string_view p_name) const;
  [[nodiscard]] const Skin* FindSkin(std::string_view p_name) const;
  [[nodiscard]] const Animation* FindAnimation(std::string_view p_name) const;
  [[nodiscard]] int32_t FindEvent(std::string_view p_name) const;
};

// ---- Readers (Skeleton_Atlas.cpp, Skeleton_Json.cpp) ---------------------------------------------

// Reads atlas text. False with the reason in out_error, leaving r_atlas empty, on anything
// malformed: a region before any page, a bad number, a field past its range.
[[nodiscard]] bool ReadAtlas(std::string_view p_text, Atlas& r_atlas, std::string* out_error);

// Reads skeleton JSON text over p_atlas (regions are looked up by attachment path; a missing
// region leaves an attachment without a page). False with the reason in out_error, leaving
// r_data empty, on malformed JSON, nesting past the reader's limit, or any index or count out
// of range. The text may continue past the top-level object.
[[nodiscard]] bool ReadSkeletonJson(std::string_view p_text, const Atlas& p_atlas, SkeletonData& r_data,
                                    std::string* out_error);

}  // namespace sprite::skel
