#pragma once
// The sprite subsystem as the runner's start-up, frame, world, layers and drawing call it.
// Declared here: the sprites' owner (`SpriteSystem`); the drawing group's built-ins and their
// typed forms for compiled code; the once-a-frame build of sprites whose images were decoded on
// job threads, and the download that an extension asks for a sprite. Included, as the record
// other subsystems read: the sprite table and the `CSprite` record with its collision masks as
// instances and collision read them, the precise tests of a mask against a shape and the
// renderer's frame source (Sprite_Main.h).
//
// Public beside this header, for the few callers that need them: the run of plain instance draws
// (Sprite_Instance_Run.h); the run-time skins, which are collected script objects
// (Sprite_Skeleton_Skin.h); the skeleton instances that instances show, with the skeleton data
// and animation state they hold (Sprite_Skeleton_Instance.h), a skeleton sprite's data
// (Sprite_Skeleton_Data.h) and its drawing (Sprite_Skeleton_Draw.h), for the world's skeleton
// built-ins and the layers' skeleton owner; the vector data a vector sprite holds
// (Sprite_Vector.h), for the tools that write and read vector files. The rest of runner/sprite/
// is the subsystem's own: run-time sprites (Sprite_Add.h), nine slices, shapes, the load queue,
// poses and the skeleton file reader.
//
// Of other subsystems it reaches the renderer's interface (Graphics.h) and platform's service
// slot, owner shape and overlay masks, not the script runtime (its objects are declared).
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Subsystem_Owner.h"
#include "runner/sprite/Sprite_Main.h"

namespace script {
class VVObjectBase;
}
namespace data {
class HTTP_REQ_CONTEXT;
}

namespace sprite {

struct SpriteState;

// The sprites' owner: the sprite table (sprites by slot and by name), the collision settings, the
// texture debugging switches, the drawing settings, the slot of the sprites' users (the world's
// instances) and the nine-slice grids kept per sprite. A new owner starts with no sprite, no users
// installed, no grid and the default settings.
//
// Order: start-up makes it before the game data is loaded and shut-down frees it after the final
// collection (instances and their masks point at sprites); tests make one per test that reaches
// sprites or collisions.
class SpriteSystem : public platform::SubsystemOwner<SpriteSystem, SpriteState> {
 public:
  static constexpr const char kOwnerName[] = "the sprite table";
  // Makes an empty table. There must be no other owner.
  SpriteSystem();
  // Frees every sprite left, then the table.
  ~SpriteSystem();
};

// ---- The drawing built-ins ----
// The graphics group's sprite drawing built-ins (`draw_sprite*`, `draw_self`) and their typed
// fast paths. Each converts its arguments, checks the sprite and its kind, and calls the sprite's
// drawing entry. Sprite arguments are sprite references or numbers checked against the sprite
// table (an index outside it is refused with the reference error); a negative sub-image given in
// an instance's code is that instance's image index. They run inside a draw pass.

// What draw_self draws of an instance.
struct SelfSprite {
  int32_t sprite = -1;
  float sub_image = 0;  // the image index plus the pending image wrap offset
  float x = 0;
  float y = 0;
  float xscale = 1;
  float yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
};

// `draw_sprite_ext` for compiled code: the colour masked to 24 bits.
void DrawSpriteExt(script::VVObjectBase* p_self, int32_t p_sprite, float p_sub_image, float p_x, float p_y,
                   float p_xscale, float p_yscale, float p_angle, uint32_t p_colour, float p_alpha);
// `draw_self` for compiled code: the instance's own sprite; nothing for other callers or when
// the instance's sprite index names no sprite.
void DrawSelf(script::VVObjectBase* p_self);
// Registers the eleven sprite drawing built-ins in the group's order (the graphics group calls
// it at their place in its order).
void RegisterSpriteDrawBuiltins();

// ---- Run-time images ----
// Once a frame: every decoded image is built into its sprite (each frame's entry trimmed to its
// opaque pixels, the box their union) and its event posted, in the order the loads were made.
void Sprite_UpdateLoads();
// An extension's download: a new empty sprite (its index in *out_sprite) and the record its
// request carries, {sprite, frames, x origin, y origin, flags} (flags: bit 0 removes the
// background, bit 1 smooths it); the reply fills the sprite and posts the "Image Loaded" event
// {"filename": the URL, "id", "http_status", "status": -1 for an empty download, else 0}; the
// release frees the record.
[[nodiscard]] void* Sprite_PrepareExtensionDownload(int32_t* out_sprite, int32_t p_x_origin,
                                                    int32_t p_y_origin, int32_t p_frames, int32_t p_flags);
int32_t Sprite_ExtensionDownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map);
void Sprite_ExtensionDownloadFree(data::HTTP_REQ_CONTEXT* p_record);

}  // namespace sprite
