// The sprite drawing built-ins: each converts its arguments, takes the sprite through the rules
// of its built-in (what a missing sprite raises, which sprite kinds it refuses) and calls the
// sprite's drawing entry.
#include <optional>

#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"

namespace sprite {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kDrawSpriteTag = script::AssetTag(script::AssetKind::Sprite);
constexpr uint32_t kWhite = 0xFFFFFF;

// Gives each body the signature that the registration table needs. The result, the second object
// and the argument count are left unnamed because no body uses them.
#define SPRITE_DRAW_BUILTIN(name) void name(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args)

float F(const RValue* p_args, int p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}
// Read as a signed number and reinterpreted, so the bits are kept as they are; no masking to 24
// bits happens here.
uint32_t Colour(const RValue* p_args, int p_index) {
  return uint32_t(script::ArgumentToInt32(p_args, p_index));
}

// For the built-ins that have no alpha argument of their own; opaque while there is no graphics
// host.
float DrawAlpha() {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics != nullptr ? graphics->draw.Alpha() : 1.0f;
}

// What a missing sprite raises.
enum class Missing {
  Quiet,           // nothing: nothing is drawn
  UnableToRender,  // "Unable to render sprite %d\n"
  NonExisting,     // "Trying to draw non-existing sprite."
};

// How one built-in takes its sprite.
struct SpriteRules {
  const char* name;  // the built-in's name in the refusal texts
  Missing missing;
  bool refuses_vector;  // SWF and SVG sprites
  bool refuses_skeleton;
};

constexpr SpriteRules kDrawSprite{"draw_sprite", Missing::UnableToRender, false, false};
constexpr SpriteRules kDrawSpriteExt{"draw_sprite_ext", Missing::UnableToRender, false, false};
// The entries behind the general and part built-ins draw bitmap frames and quietly skip other
// kinds. Refusing vector and skeleton sprites in the rules turns that silence into a script error.
constexpr SpriteRules kDrawSpriteGeneral{"draw_sprite_general", Missing::Quiet, true, true};
constexpr SpriteRules kDrawSpritePart{"draw_sprite_part", Missing::Quiet, true, true};
constexpr SpriteRules kDrawSpritePartExt{"draw_sprite_part_ext", Missing::Quiet, true, true};
constexpr SpriteRules kDrawSpritePos{"draw_sprite_pos", Missing::NonExisting, true, true};
constexpr SpriteRules kDrawSpriteStretched{"draw_sprite_stretched", Missing::UnableToRender, false, true};
constexpr SpriteRules kDrawSpriteStretchedExt{"draw_sprite_stretched_ext", Missing::UnableToRender, false,
                                              true};
constexpr SpriteRules kDrawSpriteTiled{"draw_sprite_tiled", Missing::UnableToRender, false, true};
constexpr SpriteRules kDrawSpriteTiledExt{"draw_sprite_tiled_ext", Missing::UnableToRender, false, true};

// The sprite at p_index as p_rules take it; null after the text they raise, if any.
const CSprite* RuledSprite(int32_t p_index, const SpriteRules& p_rules) {
  // The checks run in a fixed order and stop at the first that fails, so one call raises at most
  // one text. A vector sprite given to draw_sprite_part raises "draw_sprite_part: not supported
  // for vector sprites". Callers have to test for null, since that is how each refusal reaches
  // them.
  const CSprite* sprite = FindSpriteByIndex(p_index);
  if (sprite == nullptr) {
    if (p_rules.missing == Missing::UnableToRender)
      script::ReportRuntimeError("Unable to render sprite %d\n", p_index);
    if (p_rules.missing == Missing::NonExisting)
      script::ReportRuntimeError("Trying to draw non-existing sprite.");
    return nullptr;
  }
  const bool vector = sprite->kind == SpriteKind::Swf || sprite->kind == SpriteKind::Svg;
  if (p_rules.refuses_vector && vector) {
    script::ReportRuntimeError("%s: not supported for vector sprites", p_rules.name);
    return nullptr;
  }
  if (p_rules.refuses_skeleton && sprite->kind == SpriteKind::Skeleton) {
    script::ReportRuntimeError("%s: not supported for skeleton based sprites", p_rules.name);
    return nullptr;
  }
  return sprite;
}

// The sprite of argument 0, checked against the table: an index outside it is refused there,
// and nothing more is said of it.
const CSprite* SpriteArgument(const RValue* p_args, const SpriteRules& p_rules) {
  const int32_t count = SpriteCount();
  const int32_t index =
      script::ArgumentToRefIndexInRange(p_args, 0, kDrawSpriteTag, count, nullptr, false, false);
  // Tested again because the conversion still returns a value after refusing an index. The texts
  // for a missing sprite are therefore left to indices inside the table: with a count of 10, index
  // 12 is refused by the conversion, while an empty slot 4 gives "Unable to render sprite 4" under
  // draw_sprite's rules.
  return index >= 0 && index < count ? RuledSprite(index, p_rules) : nullptr;
}

// False for null and for objects of other kinds, whose code has no image index to fall back on.
bool IsInstance(const VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == script::ObjectKind::Instance;
}

// A negative sub-image in an instance's code is the instance's image index.
float InstanceSubImage(const VVObjectBase* p_self, float p_sub_image) {
  // Zero is a real sub-image and is kept; -1 in an instance's code becomes its image index.
  // Elsewhere -1 is passed on, and the sprite's entry either draws nothing, for a sprite with a
  // sequence, or wraps it into the frames.
  return p_sub_image < 0 && IsInstance(p_self) ? Users().ImageIndex(p_self) : p_sub_image;
}

float SubImage(const VVObjectBase* p_self, const RValue* p_args, int p_index) {
  return InstanceSubImage(p_self, F(p_args, p_index));
}

// The current room as the area the tiled built-ins cover (left, top, width, height); false
// without a room.
bool RoomArea(float out_area[4]) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  int32_t width = 0;
  int32_t height = 0;
  // The area is written only after the room's size is known, so on false the caller's array is
  // still unset and must not be read.
  if (graphics == nullptr || !graphics->room.Get().RoomSize(&width, &height)) return false;
  out_area[0] = out_area[1] = 0;
  out_area[2] = float(width);
  out_area[3] = float(height);
  return true;
}

// While an instance draws its own skeleton sprite, it is the current skeleton owner: the sprite
// draws the instance's own skeleton.
class OwnSkeletonDraw {
 public:
  // The owner is set only when the sprite is a skeleton and is the one the instance itself has;
  // otherwise m_owner stays empty and this object does nothing. The kind is tested first, so the
  // instance is not looked up for other sprites.
  OwnSkeletonDraw(VVObjectBase* p_self, const CSprite& p_sprite) {
    if (p_sprite.kind == SpriteKind::Skeleton && Users().SpriteIndexOf(p_self) == p_sprite.index)
      m_owner.emplace(p_self);
  }

 private:
  // Ends the ownership when this object is destroyed, so it has to be a named local that outlives
  // the draw call; a temporary would end it before anything is drawn.
  std::optional<SkeletonOwnerScope> m_owner;
};

SPRITE_DRAW_BUILTIN(DrawSelfBuiltin) {
  DrawSelf(p_self);
}

SPRITE_DRAW_BUILTIN(DrawSprite) {
  // The remaining arguments are converted only once the sprite is accepted, so a refused sprite
  // raises no further conversion errors.
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSprite))
    sprite->Draw(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3));
}

SPRITE_DRAW_BUILTIN(DrawSpriteExtBuiltin) {
  const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteExt);
  if (sprite == nullptr) return;
  // Unused by name, but it must stay in scope until DrawExt returns.
  const OwnSkeletonDraw owner(p_self, *sprite);
  sprite->DrawExt(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                  F(p_args, 6), Colour(p_args, 7), F(p_args, 8));
}

SPRITE_DRAW_BUILTIN(DrawSpritePos) {
  const CSprite* sprite = SpriteArgument(p_args, kDrawSpritePos);
  if (sprite == nullptr) return;
  float corners[8];
  // Arguments 2 to 9 are four x, y pairs in the order DrawPos takes its corners; argument 10 is
  // the alpha.
  for (int i = 0; i < 8; ++i) corners[i] = F(p_args, 2 + i);
  sprite->DrawPos(SubImage(p_self, p_args, 1), corners, kWhite, F(p_args, 10));
}

SPRITE_DRAW_BUILTIN(DrawSpriteStretched) {
  // Arguments 4 and 5 are the target width and height, not scales; DrawStretched draws nothing if
  // either is zero or less.
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteStretched))
    sprite->DrawStretched(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                          kWhite, DrawAlpha());
}

SPRITE_DRAW_BUILTIN(DrawSpriteStretchedExt) {
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteStretchedExt))
    sprite->DrawStretched(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                          Colour(p_args, 6), F(p_args, 7));
}

SPRITE_DRAW_BUILTIN(DrawSpritePart) {
  // Arguments 2 to 5 select the area of the frame and 6 and 7 place it, at scale 1.
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpritePart))
    sprite->DrawPart(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                     F(p_args, 6), F(p_args, 7), 1, 1, kWhite, DrawAlpha());
}

SPRITE_DRAW_BUILTIN(DrawSpritePartExt) {
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpritePartExt))
    sprite->DrawPart(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                     F(p_args, 6), F(p_args, 7), F(p_args, 8), F(p_args, 9), Colour(p_args, 10),
                     F(p_args, 11));
}

SPRITE_DRAW_BUILTIN(DrawSpriteGeneral) {
  const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteGeneral);
  if (sprite == nullptr) return;
  // One colour for each corner, in argument order; argument 10 before them is the angle and 15
  // after them the alpha.
  const uint32_t colours[4] = {Colour(p_args, 11), Colour(p_args, 12), Colour(p_args, 13),
                               Colour(p_args, 14)};
  sprite->DrawGeneral(SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                      F(p_args, 6), F(p_args, 7), F(p_args, 8), F(p_args, 9), F(p_args, 10), colours,
                      F(p_args, 15));
}

// Tiles both ways over the current room; nothing while there is none.
void DrawTiledOverRoom(const CSprite& p_sprite, float p_sub_image, float p_x, float p_y, float p_xscale,
                       float p_yscale, uint32_t p_colour, float p_alpha) {
  // The tiles cover the room from (0, 0) to its size and not the current view, so a room of 1366
  // by 768 gives {0, 0, 1366, 768}.
  float area[4];
  if (RoomArea(area))
    p_sprite.DrawTiled(p_sub_image, p_x, p_y, p_xscale, p_yscale, true, true, area, p_colour, p_alpha);
}

SPRITE_DRAW_BUILTIN(DrawSpriteTiled) {
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteTiled))
    DrawTiledOverRoom(*sprite, SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), 1, 1, kWhite,
                      DrawAlpha());
}

SPRITE_DRAW_BUILTIN(DrawSpriteTiledExt) {
  if (const CSprite* sprite = SpriteArgument(p_args, kDrawSpriteTiledExt))
    DrawTiledOverRoom(*sprite, SubImage(p_self, p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4),
                      F(p_args, 5), Colour(p_args, 6), F(p_args, 7));
}

struct DrawRow {
  const char* name;
  // The bodies read their arguments by fixed index without checking how many there are, so this
  // must be at least the highest index read plus one: draw_sprite_general reads up to 15 and has
  // 16. Change it together with the body.
  int32_t argument_count;
  script::BuiltinRoutine function;
};

// The group's order.
constexpr DrawRow kDrawRows[] = {
    {"draw_self", 0, DrawSelfBuiltin},
    {"draw_sprite", 4, DrawSprite},
    {"draw_sprite_ext", 9, DrawSpriteExtBuiltin},
    {"draw_sprite_pos", 11, DrawSpritePos},
    {"draw_sprite_stretched", 6, DrawSpriteStretched},
    {"draw_sprite_stretched_ext", 8, DrawSpriteStretchedExt},
    {"draw_sprite_part", 8, DrawSpritePart},
    {"draw_sprite_part_ext", 12, DrawSpritePartExt},
    {"draw_sprite_general", 16, DrawSpriteGeneral},
    {"draw_sprite_tiled", 4, DrawSpriteTiled},
    {"draw_sprite_tiled_ext", 8, DrawSpriteTiledExt},
};

}  // namespace

// Takes the index straight to RuledSprite, without the range check made for script arguments, so
// an index that names no sprite raises "Unable to render sprite" with its number.
void DrawSpriteExt(VVObjectBase* p_self, int32_t p_sprite, float p_sub_image, float p_x, float p_y,
                   float p_xscale, float p_yscale, float p_angle, uint32_t p_colour, float p_alpha) {
  const CSprite* sprite = RuledSprite(p_sprite, kDrawSpriteExt);
  if (sprite == nullptr) return;
  const OwnSkeletonDraw owner(p_self, *sprite);
  // The mask drops whatever lies above the 24 colour bits: 0xFF112233 becomes 0x112233.
  sprite->DrawExt(InstanceSubImage(p_self, p_sub_image), p_x, p_y, p_xscale, p_yscale, p_angle,
                  p_colour & kWhite, p_alpha);
}

// Also serves the draw_self built-in. An object that yields no self sprite, or an index that finds
// none, is skipped without an error, unlike in DrawSpriteExt.
void DrawSelf(VVObjectBase* p_self) {
  SelfSprite self;
  if (!Users().TakeSelfSprite(p_self, &self)) return;
  const CSprite* sprite = FindSpriteByIndex(self.sprite);
  if (sprite == nullptr) return;
  const OwnSkeletonDraw owner(p_self, *sprite);
  // The sub-image is used as it was taken: it already comes from the instance's image index, so a
  // negative one is not replaced again.
  sprite->DrawExt(self.sub_image, self.x, self.y, self.xscale, self.yscale, self.angle, self.blend,
                  self.alpha);
}

void RegisterSpriteDrawBuiltins() {
  // Registers in table order, so moving a row in kDrawRows changes the order of registration.
  for (const DrawRow& row : kDrawRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace sprite
