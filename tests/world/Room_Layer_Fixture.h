/*
 * Supplies the layer-reading tests with input and a way to run it. EveryKindRoom fills a room
 * description purely in memory; StoredRoom turns any description into file bytes with the wadtool
 * writer, finds the record again through the chunk's offset list and hands it to ReadRoomRecord. A
 * test can therefore compare what went in with what the reader got back. Errors of the writer and
 * of the reader arrive through the same out_error string.
 */
#pragma once
// Rooms with layers for the layer-reading tests: one room holding a layer of every stored type
// with every field set apart from its default, and the reader run on a wadtool-built file.

#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/world/Room_Main.h"
#include "tools/wad/Wad_Assets.h"

namespace world::testing_support {

// Layers, in order: background (id 7), instances (8), assets with all five lists (9), a 4 x 3
// tilemap (10), a tilemap with tileset -1 (11), an effect layer (12).
inline wad::RoomDesc EveryKindRoom() {
  wad::RoomDesc room;
  room.name = "rm_layers";

  wad::LayerDesc background;
  background.name = "Backdrop";
  background.id = 7;
  background.type = int32_t(wad::LayerDescType::kBackground);
  background.depth = 400;
  background.x_offset = 1.5f;
  background.y_offset = -2.0f;
  background.hspeed = 0.25f;
  background.vspeed = 3.0f;
  background.visible = false;
  background.effect_enabled = false;
  background.background.visible = false;
  background.background.foreground = true;
  background.background.sprite_index = 3;
  background.background.htiled = true;
  background.background.stretch = true;
  // One packed word fills two fields here, so blend and alpha must both be compared to cover it.
  world::SplitColourWord(0x80123456u, &background.background.blend, &background.background.alpha);
  background.background.image_index = 2.0f;
  background.background.image_speed = 0.5f;
  background.background.speed_type = 1;

  // The type is not assigned, so this layer is stored with the default type of LayerDesc.
  wad::LayerDesc instances;
  instances.name = "Instances";
  instances.id = 8;
  instances.depth = 0;
  instances.instances = {100001, 100002};

  wad::LayerDesc assets;
  assets.name = "Assets";
  assets.id = 9;
  assets.type = int32_t(wad::LayerDescType::kAssets);
  assets.depth = -100;
  wad::LayerTileDesc tile;
  tile.x = 16;
  tile.y = -8;
  tile.sprite_index = 4;
  tile.left = 1;
  tile.top = 2;
  tile.width = 30;
  tile.height = 40;
  tile.xscale = 2.0f;
  tile.yscale = 0.5f;
  world::SplitColourWord(0x40FF0000u, &tile.blend, &tile.alpha);
  assets.tiles = std::vector<wad::LayerTileDesc>{tile};
  wad::LayerSpriteDesc sprite;
  sprite.name = "torch";
  sprite.sprite_index = 5;
  sprite.x = 100;
  sprite.y = 200;
  sprite.xscale = -1.0f;
  sprite.yscale = 3.0f;
  world::SplitColourWord(0xFF00FF00u, &sprite.blend, &sprite.alpha);
  sprite.image_speed = 0.75f;
  sprite.speed_type = 1;
  sprite.image_index = 2.0f;
  sprite.angle = 45.0f;
  assets.sprites = std::vector<wad::LayerSpriteDesc>{sprite};
  wad::LayerSequenceDesc sequence;
  sequence.name = "intro";
  sequence.sequence_index = 2;
  sequence.x = 1;
  sequence.y = 2;
  world::SplitColourWord(0xFFFFFFFFu, &sequence.blend, &sequence.alpha);
  sequence.speed_scale = 1.25f;
  sequence.speed_type = 1;
  sequence.head_position = 12.0f;
  assets.sequences = std::vector<wad::LayerSequenceDesc>{sequence};
  wad::LayerParticleSystemDesc system;
  system.name = "bubbles";
  system.system_asset = 1;
  system.x = 10;
  system.y = 20;
  system.xscale = 1.5f;
  system.yscale = 2.5f;
  world::SplitColourWord(0x7F0000FFu, &system.blend, &system.alpha);
  system.angle = 90.0f;
  assets.particle_systems = std::vector<wad::LayerParticleSystemDesc>{system};
  wad::LayerTextItemDesc text;
  text.name = "sign";
  text.x = 32;
  text.y = 48;
  text.font_index = 0;
  text.xscale = text.yscale = 2.0f;
  text.angle = 10.0f;
  world::SplitColourWord(0xFFABCDEFu, &text.blend, &text.alpha);
  text.origin_x = 4.0f;
  text.origin_y = 6.0f;
  text.text = "Welcome below";
  // The two low bytes differ, so a reader that swapped them would return 0x0102 and be noticed.
  text.alignment = 0x0201;
  text.char_spacing = 1.0f;
  text.line_spacing = 2.0f;
  text.frame_width = 120.0f;
  text.frame_height = 60.0f;
  text.wrap = true;
  assets.text_items = std::vector<wad::LayerTextItemDesc>{text};

  wad::LayerDesc tilemap;
  tilemap.name = "Ground";
  tilemap.id = 10;
  tilemap.type = int32_t(wad::LayerDescType::kTilemap);
  tilemap.depth = 100;
  tilemap.tilemap.tileset_index = 0;
  tilemap.tilemap.width = 4;
  tilemap.tilemap.height = 3;
  // The cell count must match the size above: 4 * 3 = 12 entries. The eighth has a high bit set
  // besides its low value 4, so reading cells as 16-bit numbers would lose it.
  tilemap.tilemap.cells = {0, 0, 0, 0, 1, 2, 3, 0x20000004u, 5, 5, 5, 0};

  // Copied only after tilemap is complete, so it shares type, depth 100, size and all twelve
  // cells; name, id and tileset are what differ.
  wad::LayerDesc empty_map = tilemap;
  empty_map.name = "NoTiles";
  empty_map.id = 11;
  empty_map.tilemap.tileset_index = -1;

  wad::LayerDesc effect;
  effect.name = "Tint";
  effect.id = 12;
  effect.type = int32_t(wad::LayerDescType::kEffect);
  effect.depth = -200;
  effect.effect_type = "_filter_tintfilter";
  effect.properties = {{1, "g_TintCol", "#FF8040FF"}};

  // The depths run 400, 0, -100, 100, 100, -200, so the list is not sorted and a reader that
  // reordered layers by depth would show.
  room.layers = {background, instances, assets, tilemap, empty_map, effect};
  return room;
}

// The room record the reader makes of p_room written alone in a file, after the string table: the
// room's last layer ends the file but for the empty sequence list.
inline std::optional<RoomRecord> StoredRoom(const wad::RoomDesc& p_room, std::string* out_error) {
  wad::WadWriter writer;
  // The string table has to go in before the rooms: the lookup below takes the last chunk to be
  // the room chunk.
  writer.AddStringTable();
  wad::AddRooms(writer, {p_room});
  wad::WadFile file = writer.Finish();
  // A failed write passes its message on and gives no record. out_error is written without a test,
  // so it must point to a string.
  if (!file.Ok()) {
    *out_error = file.error;
    return std::nullopt;
  }
  platform::ByteReader reader(file.bytes.data(), file.bytes.size());
  // The chunk header takes 8 bytes and the room count 4, so offset + 12 is the first entry of the
  // record offset list, which belongs to the only room.
  const uint32_t record = reader.U32At(file.chunks.back().offset + 12);
  return ReadRoomRecord(reader, record, wad::kDefaultFormatVersion, out_error);
}

}  // namespace world::testing_support
