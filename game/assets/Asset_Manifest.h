#pragma once
// The asset manifest of the demo game: every asset the game's code names, by kind and index.
//
// The manifest is the text file Assets.manifest beside this header; Asset_Generate.cmake turns it
// at build time into the constants game code uses (game/assets/Asset_Names.h, one
// `game::assets::<name>` per named asset) and into the tables below, which the tools that write
// the demo game's data read.
//
// Invariants: within a kind, an asset's position in its table is its index in the game data;
// every index below the kind's count (the highest index the manifest gives plus one, or its
// count line when larger) holds an asset, the ones the manifest leaves out being placeholders
// named <prefix>placeholder_<index>, which have no constant; names are unique over all kinds; an
// object's parent is -1 or the index of a named object, its sprite -1 or the index of a named
// sprite; a sprite has at least one frame.

#include <cstdint>
#include <span>

namespace game::assets {

struct ObjectAsset {
  const char* name;
  int32_t parent;  // -1: none
  bool persistent;
  bool solid;
  bool visible;
  bool placeholder;
  int32_t sprite = -1;  // its instances' sprite; -1: none
};

// A room, sprite, sound, font, shader, tile set, particle system or audio group.
struct Asset {
  const char* name;
  bool placeholder;
  int32_t frames = 1;  // a sprite's frame count (1 for the other kinds)
};

// A layer of a room, in the room's layer order.
enum class RoomLayerType { kInstances, kBackground, kTilemap, kParticles };
struct RoomLayerAsset {
  int32_t room;
  const char* name;
  int32_t id;  // unique over all rooms, counting from 1
  int32_t depth;
  RoomLayerType type;
  int32_t asset;    // background: the sprite drawn (-1 none); tilemap: its tile set; particles: the system
  uint32_t colour;  // background: the blend colour (red in the low byte)
  bool htiled;
  bool vtiled;
  bool stretch;
  bool hidden;  // the layer starts invisible
  bool floor;   // tilemap: the still sea floor from the room's ground line down
  bool weeds;   // tilemap: the animated weeds standing on the ground line
};

[[nodiscard]] std::span<const ObjectAsset> Objects();
[[nodiscard]] std::span<const Asset> Rooms();
[[nodiscard]] std::span<const Asset> Sprites();
[[nodiscard]] std::span<const Asset> Sounds();
[[nodiscard]] std::span<const Asset> Fonts();
[[nodiscard]] std::span<const Asset> Shaders();
[[nodiscard]] std::span<const Asset> Tilesets();
[[nodiscard]] std::span<const Asset> ParticleSystems();
[[nodiscard]] std::span<const Asset> AudioGroups();
[[nodiscard]] std::span<const RoomLayerAsset> RoomLayers();
// The audio group of each sound, by sound index: 0 (data in the game data file) unless the
// manifest gives the sound group=N (data in the audio group file of group N).
[[nodiscard]] std::span<const int32_t> SoundGroups();
// The room the game starts in (first in the room order).
[[nodiscard]] int32_t StartRoom();

}  // namespace game::assets
