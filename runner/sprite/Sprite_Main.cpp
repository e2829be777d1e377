/*
 * Holds the sprite table with its surrounding state, and works out the sprite geometry that
 * collision and drawing rely on. Everything shared sits in one `SpriteState`, reached through
 * `Globals()`. The table's two lists grow together and a sprite's index is its slot, so slots are
 * emptied or refilled but never shifted. Within a sprite, the bounding box decides the mask
 * layout: stride and rows are computed from the box at each call, so the box must be final before
 * masks are allocated or written.
 */
#include "runner/sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "runner/sprite/Sprite_Load_Queue.h"
#include "runner/sprite/Sprite_Math.h"
#include "runner/sprite/Sprite_NineSlice.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

// The sprite table's first room (it doubles after).
constexpr size_t kFirstSlots = 64;

// Each sprite and each name text is its own heap block, so growing the lists moves only the owning
// pointers. `CSprite::name`, the map's views and pointers from FindSpriteByIndex() survive an add.
struct SpriteTable {
  std::vector<std::unique_ptr<CSprite>> sprites;
  std::vector<std::unique_ptr<char[]>> names;  // parallel to `sprites`
  // Name to slot; the keys view the texts of `names`. A later slot of the same name wins.
  std::unordered_map<std::string_view, int32_t> by_name;
};

// What the owner holds.
struct SpriteState {
  SpriteTable table;
  SpriteLoadQueue loads;
  CollisionSettings collision;
  TextureDebugSettings texture_debug;
  DrawSettings draw;
  SpriteUsersSlot users;
  platform::DebugOverlayMasksSlot overlay_masks;  // texturegroup_set_mode's debug display
  SpriteFrameSource frames;  // what graphics reads of the sprites, installed into its owner
  std::vector<NineSliceCache> nine_slice_caches;  // by sprite index
  SkeletonLoadErrors skeleton_errors;             // of the sprite chunk last read
};

SpriteSystem::SpriteSystem() = default;

SpriteSystem::~SpriteSystem() {
  // The installed source is the `frames` member of this state, so it is taken out before the state
  // goes. Graphics may already be gone by then, hence the test.
  if (graphics::GraphicsSystem::Exists()) graphics::SpriteService().Remove();
  Sprites_Free();
}

namespace {

SpriteState& Globals() {
  return SpriteSystem::State();
}

}  // namespace

const SkeletonLoadErrors& GetSkeletonLoadErrors() {
  return Globals().skeleton_errors;
}

void SetSkeletonLoadErrors(SkeletonLoadErrors p_errors) {
  Globals().skeleton_errors = std::move(p_errors);
}

void InstallSpriteSource() {
  graphics::SpriteService().Install(Globals().frames);
}

namespace {

// p_frame mod p_count, made non-negative; p_count > 0.
size_t WrapIndex(int32_t p_frame, int32_t p_count) {
  // The remainder takes the sign of p_frame: with 4 frames, 5 gives 1, -1 gives -1 and then 3, and
  // -4 gives 0 with no correction.
  int32_t wrapped = p_frame % p_count;
  if (wrapped < 0) wrapped += p_count;
  return size_t(wrapped);
}

// One box coordinate remapped through the nine-slice borders: p_low and p_high are the borders
// on this axis, p_size the frame size, p_drawn the scaled size.
float RemapNineSlice(float p_value, int32_t p_low, int32_t p_high, int32_t p_size, float p_drawn) {
  // Borders keep their size and the centre takes up the rest. With size 32, borders 8 and 8 and
  // drawn size 64, the drawn centre is 48: 20 maps to (20 - 8) / 16 * 48 + 8 = 44, and 28 maps to
  // 28 - 24 + 48 + 8 = 60. The centre formula is reached only for values strictly between the
  // borders, so its divisor is above zero.
  float low = float(p_low);
  float high = float(p_high);
  float drawn_low = low > p_drawn ? p_drawn : low;
  float drawn_centre = (low > p_drawn || p_drawn < low + high) ? 0.0f : p_drawn - (low + high);
  float result;
  if (p_value <= low)
    result = p_value;
  else if (p_value >= float(p_size) - high)
    result = p_value - (float(p_size) - high) + drawn_centre + drawn_low;
  else
    result = (p_value - low) / (float(p_size) - high - low) * drawn_centre + drawn_low;
  // When the drawn size is less than both borders the centre is 0 and the far border can
  // overshoot: drawn at 12, the value 30 above gives 6 + 0 + 8 = 14, held to 12.
  return result > p_drawn ? p_drawn : result;
}

// The union of the frames' opaque pixels, read back from their pages, from width - 1,
// height - 1, 0, 0 (a frame with nothing opaque counts as 0, 0, 0, 0); only the frames before
// the first that cannot be read count, and none read gives nothing.
std::optional<RectF> OpaqueBox(const CSprite& p_sprite) {
  // Seeded inside out so that the first frame sets every side. For 16 by 16 the seed is 15, 15, 0,
  // 0; frames with 3, 4, 10, 12 and 5, 2, 9, 14 give 3, 2, 10, 14. A frame with nothing opaque
  // pulls left and top to 0.
  RectF box{float(p_sprite.width - 1), float(p_sprite.height - 1), 0, 0};
  int32_t read = 0;
  for (; read < p_sprite.frame_count; ++read) {
    // Kept pixels are measured where they are; a frame on a page is read back first.
    const graphics::CBitmap32* kept = KeptFrameBitmap(p_sprite, read);
    // Stays empty when the sprite kept its pixels, so neither a copy nor a read back is made;
    // `bitmap` then refers to whichever of the two holds the pixels.
    const graphics::CBitmap32 read_back =
        kept ? graphics::CBitmap32() : GenerateBitmapDataForFrame(p_sprite, read);
    const graphics::CBitmap32& bitmap = kept ? *kept : read_back;
    if (!bitmap.IsValid()) break;
    const graphics::OpaqueBounds opaque = bitmap.GetOpaqueBounds();
    box.left = std::min(box.left, opaque.left);
    box.top = std::min(box.top, opaque.top);
    box.right = std::max(box.right, opaque.right);
    box.bottom = std::max(box.bottom, opaque.bottom);
  }
  // Also the result for a sprite without frames; ComputeBoundingBox() then leaves the box as it
  // is.
  if (read == 0) return std::nullopt;
  return box;
}

}  // namespace

// Hands out the live settings, as the accessors below do: a write through the reference is seen by
// the next reader.
TextureDebugSettings& GetTextureDebugSettings() {
  return Globals().texture_debug;
}

CollisionSettings& GetCollisionSettings() {
  return Globals().collision;
}

DrawSettings& GetDrawSettings() {
  return Globals().draw;
}

SpriteUsersSlot& SpriteUsersService() {
  return Globals().users;
}

platform::DebugOverlayMasksSlot& OverlayMasksService() {
  return Globals().overlay_masks;
}

std::vector<NineSliceCache>& NineSliceCaches() {
  return Globals().nine_slice_caches;
}

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

void CSprite::Clear() {
  SetNineSliceData(nullptr);
  // Runs before the list is cleared, because the page numbers to unload are in `own_textures`.
  FreeOwnTextures();
  own_textures.clear();
  own_entries.clear();
  bitmaps.clear();
  compressed_image.clear();
  frames_owned = false;
  // For a run-time sprite these point into `own_entries`, so the two lists have to be emptied
  // together.
  frames.clear();
  sequence = nullptr;
  skeleton.reset();
  nine_slice = {};
  runtime_masks.clear();
  // The textures are found through the vector data, so they are freed while it still exists.
  if (vector) FreeVectorTextures(*vector);
  vector.reset();
  // Edges are inclusive, so four zeros still describe one pixel: MaskStride() and MaskRows() both
  // give 1.
  bbox_left = bbox_top = bbox_right = bbox_bottom = 0;
  width = height = 1;
  x_origin = y_origin = 0;
  bbox_mode = BBoxMode::Automatic;
  transparent = true;
  smooth = false;
  preload = true;
  collision_kind = CollisionKind::Precise;
  frame_count = 0;
  // The link to the table goes too. A sprite cleared while it sits in a slot needs its name and
  // index set again; SpriteAdd() and SpriteReplaceSlot() do that when they take a sprite in.
  name = nullptr;
  index = 0;
  kind = SpriteKind::Bitmap;
}

int32_t CSprite::WrapFrame(int32_t p_frame) const {
  return int32_t(WrapIndex(p_frame, frame_count));
}

graphics::TPageEntry* CSprite::GetTexture(int32_t p_frame) const {
  // The count is tested before WrapIndex(), which divides by it.
  if (frame_count <= 0 || (kind != SpriteKind::Bitmap && kind != SpriteKind::Skeleton)) return nullptr;
  size_t frame = WrapIndex(p_frame, frame_count);
  // A skeleton's frame count is the marker kSkeletonFrameCount, so wrapping does not bring the
  // frame within `frames`: frame 5 of a skeleton with two entries stays 5 and gives null.
  return frame < frames.size() ? frames[frame] : nullptr;
}

void CSprite::ComputeCullRadius() {
  // Doubles, so that `w - ox` cannot overflow for extreme origins. A 32 by 32 sprite with origin
  // 16, 16 has corners 22.63 away and gets 23; with origin 0, 0 the far corner is 45.25 away and
  // it gets 46.
  const double ox = x_origin;
  const double oy = y_origin;
  const double w = width;
  const double h = height;
  const double corners[4] = {std::hypot(ox, oy), std::hypot(w - ox, oy), std::hypot(ox, h - oy),
                             std::hypot(w - ox, h - oy)};
  double largest = 0;
  for (double corner : corners) largest = std::max(largest, std::ceil(corner));
  // Capped before the cast, since converting a double beyond the int32_t range is undefined.
  cull_radius = int32_t(std::min(largest, double(INT32_MAX)));
}

void CSprite::ComputeBoundingBox() {
  // Comes before the manual return because the radius depends on size and origin, not on the box.
  ComputeCullRadius();
  if (bbox_mode == BBoxMode::Manual) return;
  RectF setup;
  if ((!transparent || bbox_mode == BBoxMode::FullImage) && kind == SpriteKind::Skeleton) {
    // When no skin shows an attachment the previous box stays.
    if (ComputeSkeletonBounds(&setup)) {
      bbox_left = setup.left;
      bbox_top = setup.top;
      bbox_right = setup.right;
      bbox_bottom = setup.bottom;
    }
  } else if (!transparent || bbox_mode == BBoxMode::FullImage) {
    bbox_left = bbox_top = 0;
    bbox_right = float(width - 1);
    bbox_bottom = float(height - 1);
  }
  // Reached in the automatic and full-image modes only; a manual box survives having no frames.
  if (frame_count == 0) bbox_left = bbox_top = bbox_right = bbox_bottom = 0;
  // An automatic bitmap sprite without transparency has just been given the full frame; that box
  // stands only if no frame can be read below. The kind test also keeps OpaqueBox() from looping
  // up to a skeleton's marker count.
  if (bbox_mode != BBoxMode::Automatic || kind != SpriteKind::Bitmap) return;
  if (const std::optional<RectF> opaque = OpaqueBox(*this)) {
    bbox_left = opaque->left;
    bbox_top = opaque->top;
    bbox_right = opaque->right;
    bbox_bottom = opaque->bottom;
  }
}

void CSprite::SetBBoxMode(int32_t p_mode) {
  // Setting the current mode again costs nothing, which matters because an automatic box may read
  // every frame back from its page.
  if (p_mode < 0 || p_mode > 2 || BBoxMode(p_mode) == bbox_mode) return;
  bbox_mode = BBoxMode(p_mode);
  ComputeBoundingBox();
}

void CSprite::SetManualBBox(const RectF& p_box) {
  // The mode has to be set to manual first; SetBBoxMode() then keeps the old box until this
  // replaces it. The edges are stored without being ordered or clipped to the frame.
  if (bbox_mode != BBoxMode::Manual) return;
  bbox_left = p_box.left;
  bbox_top = p_box.top;
  bbox_right = p_box.right;
  bbox_bottom = p_box.bottom;
}

// ---------------------------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------------------------

int32_t CSprite::MaskStride() const {
  // Edges 3 to 12 make 10 columns and (10 + 7) >> 3 = 2 bytes. A box with right well below left,
  // such as 10 to 4, gives no columns and a stride of 0.
  int64_t columns = detail::Trunc(bbox_right - bbox_left + 1);
  return columns > 0 ? int32_t((columns + 7) >> 3) : 0;
}

int32_t CSprite::MaskRows() const {
  int64_t rows = detail::Trunc(bbox_bottom - bbox_top + 1);
  return rows > 0 ? int32_t(rows) : 0;
}

std::span<const uint8_t> CSprite::GetMaskData(int32_t p_frame) const {
  if (!runtime_masks.empty()) {
    // Wrapped by the number of masks held, which need not equal `frame_count` if frames were added
    // after the masks were made.
    size_t slot = separate_masks ? WrapIndex(p_frame, int32_t(runtime_masks.size())) : 0;
    return runtime_masks[slot];
  }
  if (!mask_data || mask_count <= 0) return {};
  size_t size = MaskSize();
  // The masks lie back to back: with 3 masks of 20 bytes, frame 7 uses mask 1 at offset 20.
  size_t offset = separate_masks ? WrapIndex(p_frame, mask_count) * size : 0;
  // Masks the data does not hold in full are cut short: their missing bytes read as clear.
  offset = std::min(offset, mask_data_size);
  // With 50 readable bytes in that example, frame 2 starts at 40 and gets a span of 10 bytes.
  return {mask_data + offset, std::min(size, mask_data_size - offset)};
}

bool CSprite::MaskPixelSet(int64_t p_x, int64_t p_y, std::span<const uint8_t> p_mask) const {
  // Tests the pointer, not the size. No mask at all counts as solid, whereas a game data mask
  // starting at the end of the data has a pointer but no bytes, and reads as clear further down.
  if (!p_mask.data()) return true;
  float x = float(p_x);
  float y = float(p_y);
  // Besides clipping, this keeps column and row from being negative before they are turned into an
  // unsigned offset.
  if (x < bbox_left || x > bbox_right || y < bbox_top || y > bbox_bottom) return false;
  int64_t column = detail::Trunc(x - bbox_left);
  int64_t row = detail::Trunc(y - bbox_top);
  size_t at = size_t(row) * size_t(MaskStride()) + size_t(column >> 3);
  if (at >= p_mask.size()) return false;
  // With the box's left edge at 3 and a stride of 2, x = 12 in row 2 is column 9: byte 2 * 2 + 1 =
  // 5, shifted right by 7 - 1 = 6.
  return (p_mask[at] >> (7 - (column & 7))) & 1;
}

bool CSprite::MasksFit(size_t p_count) const {
  // The mask of the largest image, and that image's bytes for all the masks.
  constexpr uint64_t kLargestMask = uint64_t(graphics::kImageMaxSide) * graphics::kImageMaxSide / 8;
  const uint64_t size = MaskSize();
  // A p_count of 0 counts as one mask, so an oversized box is refused even for a sprite without
  // frames.
  return size <= kLargestMask && size * std::max<uint64_t>(p_count, 1) <= graphics::kImageMaxBytes;
}

void CSprite::AllocateRuntimeMasks() {
  // Built aside and moved in at the end, so a failed allocation leaves the old masks in place. One
  // mask is made per frame even with `separate_masks` off. Without frames the list ends up empty
  // and GetMaskData() falls back to the game data's masks.
  std::vector<std::vector<uint8_t>> masks(size_t(std::max(frame_count, 0)));
  for (std::vector<uint8_t>& mask : masks) mask.assign(MaskSize(), 0);
  runtime_masks = std::move(masks);
}

// Writes the mask of the wrapped frame whatever `separate_masks` says. With it off GetMaskData()
// reads slot 0 only, so a shared mask has to be written through frame 0.
void CSprite::SetMaskPixel(int32_t p_frame, int32_t p_x, int32_t p_y, bool p_set) {
  if (runtime_masks.empty()) return;
  float x = float(p_x);
  float y = float(p_y);
  if (x < bbox_left || x > bbox_right || y < bbox_top || y > bbox_bottom) return;
  int64_t column = detail::Trunc(x - bbox_left);
  int64_t row = detail::Trunc(y - bbox_top);
  std::vector<uint8_t>& mask = runtime_masks[WrapIndex(p_frame, int32_t(runtime_masks.size()))];
  size_t at = size_t(row) * size_t(MaskStride()) + size_t(column >> 3);
  if (at >= mask.size()) return;
  // The same bit that MaskPixelSet() reads: column 9 gives 0x80 >> 1 = 0x40, which is bit 6.
  uint8_t bit = uint8_t(0x80u >> (column & 7));
  if (p_set)
    mask[at] |= bit;
  else
    mask[at] &= uint8_t(~bit);
}

// ---------------------------------------------------------------------------------------------
// The scaled box
// ---------------------------------------------------------------------------------------------

RectF CSprite::GetScaledBBox(float p_xscale, float p_yscale) const {
  const int32_t inclusive = GetCollisionSettings().inclusive_bounds ? 1 : 0;
  // Only magnitudes are used until the box is built; mirroring comes afterwards by negation.
  // RemapNineSlice() is thus never given a negative drawn size.
  const float ax = std::fabs(p_xscale);
  const float ay = std::fabs(p_yscale);
  const float l = bbox_left;
  const float t = bbox_top;
  // One past the last pixel, so that scaling covers whole pixels. Box 0 to 31 with origin 16 and
  // scale 2 becomes (0 - 16) * 2 = -32 to (32 - 16) * 2 = 32, or 31 once the inclusive option
  // takes one off.
  const float r = bbox_right + 1;
  const float b = bbox_bottom + 1;
  RectF box;
  if (const NineSliceSettings& borders = NineSlice(); borders.enabled) {
    bool full_image = detail::Trunc(l) == 0 && detail::Trunc(t) == 0 &&
                      detail::Trunc(r) == width - 1 + inclusive && detail::Trunc(b) == height - 1 + inclusive;
    if (!full_image) {
      float drawn_width = float(width) * ax;
      float drawn_height = float(height) * ay;
      box.left = RemapNineSlice(l, borders.left, borders.right, width, drawn_width);
      box.right = RemapNineSlice(r, borders.left, borders.right, width, drawn_width);
      box.top = RemapNineSlice(t, borders.top, borders.bottom, height, drawn_height);
      box.bottom = RemapNineSlice(b, borders.top, borders.bottom, height, drawn_height);
    } else {
      box = {0, 0, r * ax, b * ay};
    }
    // The remapped box is measured from the drawn sprite's top-left corner. The origin is scaled
    // plainly, not remapped through the borders, before it is subtracted.
    box.left -= float(x_origin) * ax;
    box.right -= float(x_origin) * ax;
    box.top -= float(y_origin) * ay;
    box.bottom -= float(y_origin) * ay;
  } else {
    box = {(l - float(x_origin)) * ax, (t - float(y_origin)) * ay, (r - float(x_origin)) * ax,
           (b - float(y_origin)) * ay};
  }
  if (p_xscale < 0) {
    box.left = -box.left;
    box.right = -box.right;
  }
  if (p_yscale < 0) {
    box.top = -box.top;
    box.bottom = -box.bottom;
  }
  // Negation reverses the edges: -4 to 28 at scale -1 becomes 4 to -28, and the swap makes it -28
  // to 4. The inclusive pixel comes off only after this, so that it is taken from the true right
  // and bottom edges.
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  box.right -= float(inclusive);
  box.bottom -= float(inclusive);
  return box;
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

CSprite* FindSpriteByIndex(int32_t p_index) {
  SpriteTable& table = Globals().table;
  // The sign is tested before the cast, which would turn a negative index into a huge one. The
  // pointer returned is borrowed: it holds until the slot is deleted or replaced, or the table is
  // freed.
  if (p_index < 0 || size_t(p_index) >= table.sprites.size()) return nullptr;
  return table.sprites[size_t(p_index)].get();
}

bool SpriteExists(int32_t p_index) {
  return FindSpriteByIndex(p_index) != nullptr;
}

// Counts slots, empty ones included, so it is the upper bound for walking the indices;
// Sprite_CountUsed() counts the filled ones.
int32_t SpriteCount() {
  return int32_t(Globals().table.sprites.size());
}

int32_t SpriteAdd(std::unique_ptr<CSprite> p_sprite, const char* p_name) {
  SpriteTable& table = Globals().table;
  // Room for one more slot in both lists before anything is made, so that the pushes below cannot
  // fail; the room doubles, since room for exactly one more moved the whole table at every add
  // (a thousand at the data file's load).
  if (table.sprites.size() == table.sprites.capacity() || table.names.size() == table.names.capacity()) {
    // From an empty table the first add makes room for 64 and the 65th for 128.
    const size_t room = std::max(kFirstSlots, 2 * table.sprites.size());
    table.sprites.reserve(room);
    table.names.reserve(room);
  }
  const auto index = int32_t(table.sprites.size());
  std::unique_ptr<char[]> name;
  if (p_sprite) {
    const size_t length = p_name ? std::strlen(p_name) : 0;
    // make_unique zeroes the array, so the text is terminated without writing the last byte; a
    // null p_name is stored as an empty text.
    name = std::make_unique<char[]>(length + 1);
    if (length) std::memcpy(name.get(), p_name, length);
    p_sprite->index = index;
    p_sprite->name = name.get();
    table.by_name[std::string_view(name.get(), length)] = index;
  }
  // Pushed even when null, for an empty slot, because both lists are read with the same index.
  table.names.push_back(std::move(name));
  table.sprites.push_back(std::move(p_sprite));
  return index;
}

int32_t Sprite_Find(const char* p_name) {
  if (!p_name) return -1;
  const SpriteTable& table = Globals().table;
  auto found = table.by_name.find(std::string_view(p_name));
  return found == table.by_name.end() ? -1 : found->second;
}

const char* Sprite_GetName(int32_t p_index) {
  const SpriteTable& table = Globals().table;
  // FindSpriteByIndex() also vouches for the index into `names`, which is as long as `sprites`. A
  // filled slot has no name text if it was added empty and later filled by SpriteReplaceSlot()
  // without a name.
  if (!FindSpriteByIndex(p_index) || !table.names[size_t(p_index)]) return "<undefined>";
  return table.names[size_t(p_index)].get();
}

bool SpriteReplaceSlot(int32_t p_index, std::unique_ptr<CSprite> p_sprite, const char* p_name) {
  SpriteTable& table = Globals().table;
  if (p_index < 0 || size_t(p_index) >= table.sprites.size() || !p_sprite) return false;
  const size_t slot = size_t(p_index);
  p_sprite->index = p_index;
  if (p_name) {
    if (const char* old = table.names[slot].get()) {
      auto found = table.by_name.find(std::string_view(old));
      if (found != table.by_name.end() && found->second == p_index) table.by_name.erase(found);
    }
    const size_t length = std::strlen(p_name);
    table.names[slot] = std::make_unique<char[]>(length + 1);
    std::memcpy(table.names[slot].get(), p_name, length + 1);
    table.by_name[std::string_view(table.names[slot].get(), length)] = p_index;
  }
  // Set from the slot's text in both cases, so whatever name pointer the sprite arrived with is
  // dropped.
  p_sprite->name = table.names[slot].get();
  // The previous sprite is destroyed here, and pointers to it obtained earlier, a
  // SpriteIndexMemo's included, are no longer valid.
  table.sprites[slot] = std::move(p_sprite);
  return true;
}

SpriteLoadQueue& LoadQueue() {
  return Globals().loads;
}

bool Sprite_Delete(int32_t p_index) {
  if (!FindSpriteByIndex(p_index)) return false;
  // Loads refer to the sprite by index, so they are cancelled before the slot is emptied.
  CancelSpriteLoads(p_index);
  SpriteTable& table = Globals().table;
  const size_t slot = size_t(p_index);
  // The sprite goes before its name text, which its `name` points at. The slot itself remains and
  // SpriteAdd() only appends, so other indices do not move and this one is not handed out again
  // until the table is freed.
  table.sprites[slot].reset();
  if (const char* name = table.names[slot].get()) {
    auto found = table.by_name.find(std::string_view(name));
    if (found != table.by_name.end() && found->second == p_index) table.by_name.erase(found);
  }
  table.names[slot].reset();
  return true;
}

int32_t Sprite_CountUsed() {
  const SpriteTable& table = Globals().table;
  return int32_t(
      std::count_if(table.sprites.begin(), table.sprites.end(), [](const auto& p) { return p != nullptr; }));
}

void Sprite_ListIndices(std::vector<int32_t>& r_indices) {
  const SpriteTable& table = Globals().table;
  for (size_t slot = 0; slot < table.sprites.size(); ++slot)
    if (table.sprites[slot]) r_indices.push_back(int32_t(slot));
}

void Sprite_Init() {
  Sprites_Free();
}

void Sprites_Free() {
  // Loads still decoding are forgotten: their results find no request and are dropped.
  Globals().loads.requests.clear();
  SpriteTable& table = Globals().table;
  // The map goes first because its keys view the name texts, then the sprites, whose `name` points
  // at them, and the texts last. Indices start from 0 again afterwards.
  table.by_name.clear();
  table.sprites.clear();
  table.names.clear();
}

}  // namespace sprite
