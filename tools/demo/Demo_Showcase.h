#pragma once
// The showcase room (rm_showcase): what the runner plays beside the game's own rooms, in one place
// a game developer can open with -room rm_showcase. A physics world in which crates and coins fall
// onto a static floor; a sequence on an asset layer (a jellyfish swimming to and fro, its sway an
// animation curve); and the UI layer "ShowcaseUI", a flex panel of a sprite and two texts across
// the top of the screen, which the room's creation code shows (it starts hidden, so the game's
// other rooms never see it); and a vector sprite of a gradient and a solid shape.

#include <cstdint>
#include <vector>

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Layers.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Writer.h"

namespace demo {

// The UI layer's name, as the room's creation code finds it.
inline constexpr const char* kShowcaseUiLayer = "ShowcaseUI";

// The physics settings of a showcase body's object (nothing for any other object).
void ShapeShowcaseObject(int32_t p_object, wad::ObjectDesc& r_object);
// The showcase's vector sprite (kind 3: a radial gradient's disc and a solid star) in place of
// its placeholder art (nothing for any other sprite).
void ShapeShowcaseSprite(int32_t p_sprite, wad::SpriteDesc& r_sprite);
// The showcase room's physics world and bodies (nothing for any other room), ids from r_next_id.
void PlaceShowcase(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);
// How many instances PlaceShowcase adds.
[[nodiscard]] int32_t ShowcaseInstanceCount();
// The showcase room's sequence layer (none for any other room), to follow its manifest layers.
[[nodiscard]] std::vector<wad::LayerDesc> ShowcaseLayers(int32_t p_room);
// The animation curve and sequence chunks (ACRV, SEQN) and the UI layers' chunk (UILR).
void AddShowcaseAssets(wad::WadWriter& p_writer);

}  // namespace demo
