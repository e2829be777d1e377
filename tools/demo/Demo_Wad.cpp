#include "tools/demo/Demo_Wad.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Name_Table.h"
#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Art.h"
#include "tools/demo/Demo_Dive.h"
#include "tools/demo/Demo_Extensions.h"
#include "tools/demo/Demo_Fonts.h"
#include "tools/demo/Demo_Ground.h"
#include "tools/demo/Demo_Hub.h"
#include "tools/demo/Demo_Hud.h"
#include "tools/demo/Demo_Island.h"
#include "tools/demo/Demo_Menus.h"
#include "tools/demo/Demo_Particles.h"
#include "tools/demo/Demo_Props.h"
#include "tools/demo/Demo_Ramps.h"
#include "tools/demo/Demo_Scene.h"
#include "tools/demo/Demo_Shaders.h"
#include "tools/demo/Demo_Showcase.h"
#include "tools/demo/Demo_Skeleton.h"
#include "tools/demo/Demo_Skill_Tree.h"
#include "tools/demo/Demo_Skills.h"
#include "tools/demo/Demo_Sounds.h"
#include "tools/demo/Demo_Submarine.h"
#include "tools/demo/Demo_Tools.h"
#include "tools/demo/Demo_Views.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Effects.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace demo {

namespace {

// Instance ids of the rooms' placed instances count up from here: the start room's two, the
// camera's one (shared by the rooms that place it), then the other rooms' own.
constexpr int32_t kFirstInstanceId = 100001;
static_assert(kCameraInstanceId == kFirstInstanceId + 2);
// The bit of a script record's code index that marks a constructor.
constexpr uint32_t kConstructorFlag = 0x80000000u;

// The index of the asset named p_name, or -1.
template <typename Table>
int32_t IndexOf(const Table& p_table, std::string_view p_name) {
  for (size_t i = 0; i < p_table.size(); ++i)
    if (!p_table[i].placeholder && p_table[i].name == p_name) return static_cast<int32_t>(i);
  return -1;
}

// Every entry of the name table names something the manifest holds; the first that does not,
// as an error text, or an empty text.
std::string Disagreement() {
  for (const game::CodeEntry& entry : game::CodeTable()) {
    if (entry.kind == game::CodeKind::ObjectEvent && IndexOf(game::assets::Objects(), entry.owner) < 0)
      return std::string(entry.name) + " is an event of " + entry.owner + ", which the asset manifest lacks";
    if (entry.kind == game::CodeKind::RoomCreation && IndexOf(game::assets::Rooms(), entry.owner) < 0)
      return std::string(entry.name) + " is the creation code of " + entry.owner +
             ", which the asset manifest lacks";
    if (entry.kind == game::CodeKind::InstancePreCreate && IndexOf(game::assets::Rooms(), entry.owner) < 0)
      return std::string(entry.name) + " is an instance code of " + entry.owner +
             ", which the asset manifest lacks";
  }
  return {};
}

void AddHeader(wad::WadWriter& p_writer) {
  wad::Gen8Desc general;
  general.project_name = "Tessarine";
  general.display_name = "Tessarine";
  // The start room's two instances, the camera, the menus' rooms' own, the island's, the dive
  // rooms', the skill tree's, the props' and the showcase's.
  general.last_instance_id = kCameraInstanceId + MenuInstanceCount() + IslandInstanceCount() +
                             DiveInstanceCount() + SkillTreeInstanceCount() + PropInstanceCount() +
                             ShowcaseInstanceCount() + ShowcaseSkeletonInstanceCount();
  general.room_order.push_back(static_cast<uint32_t>(game::assets::StartRoom()));
  for (size_t room = 0; room < game::assets::Rooms().size(); ++room)
    if (static_cast<int32_t>(room) != game::assets::StartRoom())
      general.room_order.push_back(static_cast<uint32_t>(room));
  wad::AddGeneralSettings(p_writer, general);
  // The game's collision boxes are whole inclusive pixel ranges.
  wad::OptionsDesc options;
  options.flags |= uint64_t{1} << wad::kOptnIntegerCollisions;
  wad::AddOptions(p_writer, options);
}

// CODE, SCPT and GLOB, all in code-index order.
void AddCodeAndScripts(wad::WadWriter& p_writer) {
  std::vector<wad::CodeDesc> code;
  std::vector<std::optional<wad::ScriptDesc>> scripts;
  wad::GlobalScriptsDesc global_scripts;
  std::span<const game::CodeEntry> entries = game::CodeTable();
  for (size_t index = 0; index < entries.size(); ++index) {
    const game::CodeEntry& entry = entries[index];
    code.push_back({entry.name, {}, std::nullopt});
    if (entry.kind == game::CodeKind::Script)
      scripts.emplace_back(wad::ScriptDesc{entry.name, static_cast<uint32_t>(index)});
    // A constructor's script record carries the constructor flag in its code index.
    if (entry.kind == game::CodeKind::Constructor)
      scripts.emplace_back(wad::ScriptDesc{entry.name, static_cast<uint32_t>(index) | kConstructorFlag});
    if (entry.kind == game::CodeKind::GlobalScript)
      global_scripts.code_indices.push_back(static_cast<int32_t>(index));
  }
  wad::AddCode(p_writer, code);
  wad::AddScripts(p_writer, scripts);
  wad::AddGlobalScripts(p_writer, global_scripts);
}

// The object's events from the name table, by type and then subtype.
std::vector<wad::EventDesc> EventsOf(std::string_view p_object) {
  std::vector<wad::EventDesc> events;
  std::span<const game::CodeEntry> entries = game::CodeTable();
  for (size_t index = 0; index < entries.size(); ++index) {
    const game::CodeEntry& entry = entries[index];
    if (entry.kind != game::CodeKind::ObjectEvent || entry.owner != p_object) continue;
    events.push_back({static_cast<world::EventKind>(entry.event_type),
                      static_cast<uint32_t>(entry.event_subtype), static_cast<int32_t>(index)});
  }
  std::sort(events.begin(), events.end(), [](const wad::EventDesc& p_a, const wad::EventDesc& p_b) {
    return p_a.type != p_b.type ? p_a.type < p_b.type : p_a.subtype < p_b.subtype;
  });
  return events;
}

void AddObjects(wad::WadWriter& p_writer) {
  std::vector<std::optional<wad::ObjectDesc>> objects;
  for (const game::assets::ObjectAsset& asset : game::assets::Objects()) {
    wad::ObjectDesc object;
    object.name = asset.name;
    object.parent = asset.parent;
    object.persistent = asset.persistent;
    object.solid = asset.solid;
    object.visible = asset.visible;
    object.events = EventsOf(asset.name);
    object.sprite =
        asset.sprite >= 0 ? asset.sprite : IslandObjectSprite(static_cast<int32_t>(objects.size()));
    if (object.sprite < 0) object.sprite = ToolObjectSprite(static_cast<int32_t>(objects.size()));
    if (object.sprite < 0) object.sprite = DiveObjectSprite(static_cast<int32_t>(objects.size()));
    ShapeShowcaseObject(static_cast<int32_t>(objects.size()), object);
    objects.emplace_back(std::move(object));
  }
  wad::AddObjects(p_writer, objects);
}

// The tag chunk: every object whose parent is the island inhabitants' carries "NPC", the tag by
// which the hub finds the inhabitants it places.
void AddTags(wad::WadWriter& p_writer) {
  std::vector<wad::TaggedAssetDesc> tagged;
  std::span<const game::assets::ObjectAsset> objects = game::assets::Objects();
  for (size_t index = 0; index < objects.size(); ++index)
    if (objects[index].parent == game::assets::par_npc)
      tagged.push_back({static_cast<uint32_t>(index), {"NPC"}});  // objects are asset kind 0
  wad::AddTags(p_writer, {"NPC"}, tagged);
}

int32_t RoomCreationCode(std::string_view p_room) {
  std::span<const game::CodeEntry> entries = game::CodeTable();
  for (size_t index = 0; index < entries.size(); ++index)
    if (entries[index].kind == game::CodeKind::RoomCreation && entries[index].owner == p_room)
      return static_cast<int32_t>(index);
  return -1;
}

// A tilemap over the whole room: the still sea floor from the ground line down (p_floor), the
// animated weeds standing on the ground line every sixth column (p_weeds). A room's collision
// layers take the floor only, so that the weeds never block a walker.
wad::LayerTilemapDesc FloorTilemap(int32_t p_tileset, int32_t p_room, const wad::RoomDesc& p_desc,
                                   bool p_floor, bool p_weeds) {
  // A room whose ground the island does not set has three rows of floor.
  constexpr int32_t kFloorRows = 3;
  constexpr int32_t kStillTiles = kTileCount - kAnimatedTiles - 1;  // tiles 1 to kStillTiles
  constexpr int32_t kWeedEvery = 6, kWeedColumn = 2;
  // The ground tile set lays sand over rock; another tile set its tiles in turn.
  const bool sand_over_rock =
      std::string_view(game::assets::Tilesets()[size_t(p_tileset)].name) == kGroundTileset;
  wad::LayerTilemapDesc tilemap;
  tilemap.tileset_index = p_tileset;
  tilemap.width = p_desc.width / kTileSize;
  tilemap.height = p_desc.height / kTileSize;
  tilemap.cells.assign(static_cast<size_t>(tilemap.width) * static_cast<size_t>(tilemap.height), 0);
  const int32_t ground = IslandGroundLine(p_room).value_or(p_desc.height - kFloorRows * kTileSize);
  const int32_t ground_row = std::clamp(ground / kTileSize, 0, tilemap.height);
  const int32_t weed_row = ground_row - 1;
  for (int32_t y = std::max(0, weed_row); y < tilemap.height; ++y) {
    for (int32_t x = 0; x < tilemap.width; ++x) {
      uint32_t& cell = tilemap.cells[static_cast<size_t>(y) * static_cast<size_t>(tilemap.width) + size_t(x)];
      if (y >= ground_row && p_floor)
        cell = sand_over_rock ? GroundCell(x, y - ground_row, IslandSurface(p_room, x))
                              : static_cast<uint32_t>(1 + (x + 3 * y) % kStillTiles);
      else if (y == weed_row && p_weeds && x % kWeedEvery == kWeedColumn)
        cell = static_cast<uint32_t>(kTileCount - kAnimatedTiles + (x / kWeedEvery) % kAnimatedTiles);
    }
  }
  return tilemap;
}

// The manifest's layers of the room; its placed instances join the instances layer they name,
// else its first instances layer.
std::vector<wad::LayerDesc> LayersOf(int32_t p_room, const wad::RoomDesc& p_desc,
                                     const std::vector<LayerPlacement>& p_placements) {
  std::vector<wad::LayerDesc> layers;
  bool instances_placed = false;
  for (const game::assets::RoomLayerAsset& asset : game::assets::RoomLayers()) {
    if (asset.room != p_room) continue;
    wad::LayerDesc layer;
    layer.name = asset.name;
    layer.id = asset.id;
    layer.depth = asset.depth;
    layer.visible = !asset.hidden;
    if (asset.type == game::assets::RoomLayerType::kBackground) {
      layer.type = static_cast<int32_t>(wad::LayerDescType::kBackground);
      layer.background.sprite_index = asset.asset;
      layer.background.blend = asset.colour;
      layer.background.alpha = 1.0f;
      layer.background.htiled = asset.htiled;
      layer.background.vtiled = asset.vtiled;
      layer.background.stretch = asset.stretch;
    } else if (asset.type == game::assets::RoomLayerType::kTilemap) {
      layer.type = static_cast<int32_t>(wad::LayerDescType::kTilemap);
      layer.tilemap = FloorTilemap(asset.asset, p_room, p_desc, asset.floor, asset.weeds);
    } else if (asset.type == game::assets::RoomLayerType::kParticles) {
      layer.type = static_cast<int32_t>(wad::LayerDescType::kAssets);
      wad::LayerParticleSystemDesc system;
      system.system_asset = asset.asset;
      system.x = p_desc.width / 2;
      system.y = p_desc.height;
      layer.particle_systems = std::vector<wad::LayerParticleSystemDesc>{system};
    } else {
      // An instance joins the layer named for it, else the first instances layer.
      for (const wad::RoomInstanceDesc& instance : p_desc.instances) {
        const auto named =
            std::find_if(p_placements.begin(), p_placements.end(),
                         [&](const LayerPlacement& p_at) { return p_at.instance_id == instance.id; });
        if (named != p_placements.end() ? named->layer == asset.name : !instances_placed)
          layer.instances.push_back(instance.id);
      }
      instances_placed = true;
    }
    layers.push_back(std::move(layer));
  }
  return layers;
}

void AddRooms(wad::WadWriter& p_writer) {
  std::vector<std::optional<wad::RoomDesc>> rooms;
  int32_t next_id = kCameraInstanceId + 1;
  std::span<const game::assets::Asset> assets = game::assets::Rooms();
  for (size_t index = 0; index < assets.size(); ++index) {
    wad::RoomDesc room;
    room.name = assets[index].name;
    room.creation_code = RoomCreationCode(assets[index].name);
    if (static_cast<int32_t>(index) == game::assets::StartRoom()) {
      // The controller first: the input manager must exist when the controller's Create runs.
      int32_t id = kFirstInstanceId;
      for (int32_t object : {game::assets::o_control, game::assets::o_input}) {
        wad::RoomInstanceDesc instance;
        instance.object = object;
        instance.id = id++;
        room.instances.push_back(instance);
        room.creation_order.push_back(instance.id);
      }
    }
    PlaceMenuInstances(static_cast<int32_t>(index), room, next_id);
    PlaceSkillTree(static_cast<int32_t>(index), room, next_id);
    ShapeIslandRoom(static_cast<int32_t>(index), room, next_id);
    ShapeDiveRoom(static_cast<int32_t>(index), room, next_id);
    std::vector<LayerPlacement> placements;
    PlaceProps(static_cast<int32_t>(index), room, next_id, placements);
    PlaceShowcaseSkeleton(static_cast<int32_t>(index), room, next_id);
    PlaceShowcase(static_cast<int32_t>(index), room, next_id);
    room.layers = LayersOf(static_cast<int32_t>(index), room, placements);
    for (wad::LayerDesc& layer : ShowcaseLayers(static_cast<int32_t>(index)))
      room.layers.push_back(std::move(layer));
    rooms.emplace_back(std::move(room));
  }
  wad::AddRooms(p_writer, rooms);
}

// The size a sprite shows its cell at, when not the cell's own.
std::optional<ArtSize> ShownSize(std::string_view p_name) {
  if (const std::optional<ArtSize> large = LargeArtSize(p_name)) return large;
  if (const std::optional<int32_t> side = HudArtSide(p_name)) return ArtSize{*side, *side};
  if (const std::optional<int32_t> side = SubmarineArtSide(p_name)) return ArtSize{*side, *side};
  if (const std::optional<int32_t> height = SkillTreeSpriteHeight(p_name)) return ArtSize{kArtCell, *height};
  if (const int32_t width = ToolSpriteShapeOf(p_name).width; width > 0) return ArtSize{width, kArtCell};
  return SceneArtSize(p_name);
}

// One sprite a manifest sprite, its frames the placeholder art's entries of its frames.
void AddSprites(wad::WadWriter& p_writer, PlaceholderArt& r_art) {
  std::span<const game::assets::Asset> assets = game::assets::Sprites();
  std::vector<std::optional<wad::SpriteDesc>> sprites;
  for (size_t index = 0; index < assets.size() && index < r_art.first_entry.size(); ++index) {
    wad::SpriteDesc sprite;
    sprite.name = assets[index].name;
    ShapeSkeletonSprite(static_cast<int32_t>(index), sprite);
    sprite.width = sprite.height = kArtCell;
    sprite.bbox_right = sprite.bbox_bottom = kArtCell - 1;
    sprite.x_origin = sprite.y_origin = kArtCell / 2;
    const ToolSpriteShape shape = ToolSpriteShapeOf(sprite.name);
    if (shape.origin_at_left || SkillTreeOriginAtLeft(sprite.name) || ArtOriginAtLeft(sprite.name) ||
        HudOriginAtLeft(sprite.name))
      sprite.x_origin = 0;
    if (SubmarineOriginAtTopLeft(sprite.name) || ArtOriginAtTopLeft(sprite.name) ||
        SkillTreeOriginAtTopLeft(sprite.name) || SceneArtOriginAtTopLeft(sprite.name) ||
        PropOriginAtTopLeft(sprite.name))
      sprite.x_origin = sprite.y_origin = 0;
    if (ArtOriginAtFeet(sprite.name)) sprite.y_origin = kArtCell;
    if (const std::optional<int32_t> y = SkillTreeYOrigin(sprite.name)) sprite.y_origin = *y;
    if (const std::optional<HubOrigin> worker = HubWorkerOrigin(sprite.name)) {
      sprite.x_origin = worker->x;
      sprite.y_origin = worker->y;
    }
    if (const std::optional<ArtSize> large = LargeArtSize(sprite.name)) {
      sprite.x_origin = large->width / 2;
      sprite.y_origin = large->height / 2;
    }
    if (const std::optional<int32_t> side = HudArtSide(sprite.name))
      sprite.x_origin = sprite.y_origin = *side / 2;
    if (const std::optional<int32_t> side = SubmarineArtSide(sprite.name))
      sprite.x_origin = sprite.y_origin = *side / 2;
    sprite.bbox_top = shape.box_top;
    if (shape.box_bottom >= 0) sprite.bbox_bottom = shape.box_bottom;
    const std::optional<ArtSize> shown = ShownSize(sprite.name);
    if (shown) {
      sprite.width = shown->width;
      sprite.height = shown->height;
      sprite.bbox_right = shown->width - 1;
      sprite.bbox_bottom = shown->height - 1;
    }
    for (int32_t frame = 0; frame < assets[index].frames; ++frame) {
      wad::TexturePageEntryDesc& entry = r_art.entries[size_t(r_art.first_entry[index] + frame)];
      entry.at = p_writer.NewLabel();
      // A frame of another size draws its cell stretched to it.
      if (shown) {
        entry.crop_width = entry.full_width = int16_t(shown->width);
        entry.crop_height = entry.full_height = int16_t(shown->height);
      }
      sprite.frames.push_back(entry.at);
    }
    // A mask for each frame, over the whole cell (the sprite's box), where the frames have shapes.
    for (int32_t frame = 0; frame < assets[index].frames; ++frame)
      if (const std::vector<std::string> rows = ArtMaskRows(sprite.name, frame); !rows.empty())
        sprite.masks.push_back(wad::MaskFromRows(rows));
    ShapeShowcaseSprite(static_cast<int32_t>(index), sprite);
    sprites.emplace_back(std::move(sprite));
  }
  wad::AddSprites(p_writer, sprites);
}

// Each ramp's sprite frame made the whole of its own page, appended to p_pages.
void PutRampsOnTheirPages(PlaceholderArt& r_art, std::vector<RampPage>& r_ramps,
                          std::vector<wad::TexturePageDesc>& r_pages) {
  std::span<const game::assets::Asset> assets = game::assets::Sprites();
  for (RampPage& ramp : r_ramps) {
    for (size_t index = 0; index < assets.size() && index < r_art.first_entry.size(); ++index) {
      if (assets[index].name != ramp.sprite) continue;
      r_art.entries[size_t(r_art.first_entry[index])] =
          wad::WholePageEntry(ramp.page, int16_t(r_pages.size()));
      r_pages.push_back(std::move(ramp.page));
      break;
    }
  }
}

// One background a tile set, each image on its own page from p_first_page on, with the entries
// of those pages appended to p_entries.
void AddTilesets(wad::WadWriter& p_writer, std::vector<TilesetArt>& r_sets, int16_t p_first_page,
                 std::vector<wad::TexturePageDesc>& r_pages,
                 std::vector<wad::TexturePageEntryDesc>& r_entries) {
  std::vector<std::optional<wad::BackgroundDesc>> backgrounds;
  for (size_t index = 0; index < r_sets.size(); ++index) {
    wad::TexturePageEntryDesc entry = wad::WholePageEntry(r_sets[index].page, int16_t(p_first_page + index));
    entry.at = p_writer.NewLabel();
    r_sets[index].tileset.entry = entry.at;
    r_entries.push_back(entry);
    r_pages.push_back(std::move(r_sets[index].page));
    backgrounds.emplace_back(std::move(r_sets[index].tileset));
  }
  wad::AddBackgrounds(p_writer, backgrounds);
}

}  // namespace

wad::WadFile BuildDemoFile(std::vector<AudioGroupFile>* out_groups) {
  if (std::string error = Disagreement(); !error.empty()) {
    wad::WadFile failed;
    failed.error = error;
    return failed;
  }
  wad::WadWriter writer;
  AddHeader(writer);
  AddServiceExtensions(writer);
  AddCodeAndScripts(writer);
  AddObjects(writer);
  AddTags(writer);
  AddRooms(writer);
  AddParticleSystems(writer);
  AddShowcaseAssets(writer);
  std::string error;
  PlaceholderArt art = DrawPlaceholderArt(&error);
  if (!error.empty()) {
    wad::WadFile failed;
    failed.error = "the placeholder art cannot be encoded: " + error;
    return failed;
  }
  std::optional<DemoFonts> fonts = RenderDemoFonts(writer, 1, &error);
  if (!fonts) {
    wad::WadFile failed;
    failed.error = "the placeholder fonts cannot be made: " + error;
    return failed;
  }
  std::vector<TilesetArt> tilesets = DrawTilesetArt(&error);
  if (!error.empty()) {
    wad::WadFile failed;
    failed.error = "the tile sets cannot be encoded: " + error;
    return failed;
  }
  std::vector<RampPage> ramps = DrawRampPages(&error);
  if (!error.empty()) {
    wad::WadFile failed;
    failed.error = "the colour ramps cannot be encoded: " + error;
    return failed;
  }
  std::vector<wad::TexturePageDesc> pages{art.page, fonts->page};
  PutRampsOnTheirPages(art, ramps, pages);
  AddSprites(writer, art);
  art.entries.push_back(fonts->entry);
  AddTilesets(writer, tilesets, int16_t(pages.size()), pages, art.entries);
  wad::AddTexturePages(writer, pages);
  wad::AddTexturePageEntries(writer, art.entries);
  writer.AddChunk("FONT", wad::BuildFontChunk(writer, fonts->fonts));
  // The manifest's shaders (Demo_Shaders.h), then the placeholder filters' (a tint and a blur),
  // for layers and fx_create.
  writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, DemoShaderSpecs()));
  wad::AddEffects(writer, wad::PlaceholderEffects());
  if (!AddDemoSounds(writer, out_groups, &error)) {
    wad::WadFile failed;
    failed.error = "the sounds cannot be made: " + error;
    return failed;
  }
  writer.AddStringTable();
  return writer.Finish();
}

}  // namespace demo
