// The demo game's data file: written by the real demo_wad, listed by wadtool, its art on texture
// pages, read by the game loader with the world's readers, its objects' events bound to the compiled
// game and run (its rooms: Demo_Rooms_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/Game_Names.h"
#include "game/Name_Table.h"
#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "runner/app/App.h"
#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/world/Event_Class.h"
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Demo_Data_Fixture.h"
#include "tests/game/Game_Tools.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Test_Paths.h"

namespace game {
namespace {

using testing_support::RunProcess;
using tsl::Value;

// The frames drawn as rings, clear at their centre: the skill nodes' rim, which the tree tints over
// the node's icon, and the player's air bubble, through which the player shows.
bool IsRingByDesign(int32_t p_sprite, int32_t p_frame) {
  constexpr int32_t kRimFrame = 2;
  return (p_sprite == assets::s_skill_base_shape && p_frame == kRimFrame) ||
         p_sprite == assets::s_player_bubble;
}

TEST_F(DemoData, WadtoolListsItsChunks) {
  testing_support::ProcessResult listed = RunProcess({test_paths::kWadtool, "list", m_path});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  std::vector<std::string> tags;
  std::istringstream lines(listed.output);
  for (std::string tag, offset, size; lines >> tag >> offset >> size;) tags.push_back(tag);
  EXPECT_EQ(tags,
            (std::vector<std::string>{"GEN8", "OPTN", "EXTN", "CODE", "SCPT", "GLOB", "OBJT", "TAGS", "ROOM",
                                      "PSEM", "PSYS", "ACRV", "SEQN", "UILR", "SPRT", "BGND", "TXTR", "TPAG",
                                      "FONT", "SHDR", "FEDS", "SOND", "AGRP", "AUDO", "STRG"}));
}

// The ocean scene's overlays, drawn over the room or the screen, the magma jellyfish's shock,
// drawn over its bell, and the effects that are rings, bursts, glints and sweeps, drawn over what
// they cover: see-through in the middle.
constexpr std::string_view kSeeThroughArt[] = {"s_ocean_foreground",
                                               "s_ocean_border",
                                               "s_vignette",
                                               "s_godray",
                                               "s_godray_wide",
                                               "s_jellyfish_magma_blue_shock",
                                               "s_jellyfish_magma_red_shock",
                                               "s_jellyfish_magma_yellow_shock",
                                               "s_bubble_pop",
                                               "s_bubble_chain_pop",
                                               "s_friendly_bubble_pop",
                                               "s_bubble_explosion",
                                               "s_bubble_explosion_overlay",
                                               "s_plasma_explosion_overlay",
                                               "s_plasma_beam_end_glow",
                                               "s_block_break_burst",
                                               "s_player_bubble_overlay",
                                               "s_skill_light_overlay",
                                               "s_icon_swamp",
                                               "s_touch_stick_base"};
// The least opacity an overlay's strongest pixel has, so that it shows at all.
constexpr uint32_t kShowingAlpha = 0x80;

// The placeholder art's page becomes a page of the renderer (after one made at run time, so the
// entries' page numbers must be rewritten), and every frame's entry names it and shows its art.
// A rarity's colour ramp: the whole of a page of its own, from p_first_page up to p_end_page,
// opaque, and lighter from its left edge to its right along every row.
void ExpectRampPage(graphics::Graphics* p_graphics, const graphics::TPageEntry& p_entry, int16_t p_first_page,
                    int16_t p_end_page) {
  SCOPED_TRACE("a ramp on page " + std::to_string(p_entry.texture_page));
  EXPECT_GE(p_entry.texture_page, p_first_page);
  EXPECT_LT(p_entry.texture_page, p_end_page);
  graphics::TexturePage* page = p_graphics->texture_pages.Find(p_entry.texture_page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Ready());
  EXPECT_EQ(p_entry.x, 0);
  EXPECT_EQ(p_entry.y, 0);
  EXPECT_EQ(uint32_t(p_entry.width), page->width);
  EXPECT_EQ(uint32_t(p_entry.height), page->height);
  auto decoded = graphics::DecodeImage(std::span<const uint8_t>(page->texture->image_data));
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  const auto brightness = [&](int32_t p_x, int32_t p_y) {
    const uint8_t* pixel =
        &decoded.value->pixels[(size_t(p_y) * size_t(decoded.value->width) + size_t(p_x)) * 4];
    EXPECT_EQ(pixel[3], 0xFF) << p_x << ", " << p_y;
    return int(pixel[0]) + int(pixel[1]) + int(pixel[2]);
  };
  for (int32_t y = 0; y < decoded.value->height; y += decoded.value->height / 4)
    EXPECT_GT(brightness(decoded.value->width - 1, y), brightness(0, y) + 200) << "row " << y;
}

TEST_F(DemoData, PlaceholderArtBecomesATexturePageWithAnEntryPerSpriteFrame) {
  gal_test::Renderer r("null");
  ASSERT_TRUE(r.Ready());
  const std::vector<uint32_t> white(4, 0xFFFFFFFF);
  ASSERT_EQ(r.graphics->texture_pages.CreateFromPixels(2, 2, white.data(), 16, graphics::kFormatRgba8), 0);
  app::RegisterTexturePageSteps();
  Load();
  const size_t tilesets = assets::Tilesets().size();
  const std::string_view ramps[] = {"s_jellyfish_ramp_silver", "s_jellyfish_ramp_golden"};
  ASSERT_EQ(host::TexturePages().size(), 2u + tilesets + std::size(ramps))
      << "the sprites', the fonts', a page a colour ramp and one a tile set";
  graphics::TexturePage* page = r.graphics->texture_pages.Find(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->page_number, 0);
  ASSERT_TRUE(page->Ready());
  const std::span<const uint8_t> image(page->texture->image_data);
  auto decoded = graphics::DecodeImage(image);
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  EXPECT_EQ(decoded.value->width, page->width);
  std::span<const uint32_t> entries = host::TexturePageEntryOffsets();
  size_t frames = 0;
  for (const assets::Asset& sprite : assets::Sprites()) frames += size_t(sprite.frames);
  ASSERT_EQ(entries.size(), frames + 1 + tilesets) << "then the font sheet's and the tile sets'";
  std::span<uint8_t> file = host::GameData();
  graphics::TPageEntry sheet;
  std::memcpy(&sheet, file.data() + entries[frames], sizeof(sheet));
  EXPECT_EQ(sheet.texture_page, 2);
  // Each tile set draws from the whole of its own page, after the ramps'.
  ASSERT_EQ(world::BackgroundCount(), int32_t(tilesets));
  for (size_t i = 0; i < tilesets; ++i) {
    const world::CBackground* tileset = world::FindBackgroundByIndex(int32_t(i));
    ASSERT_NE(tileset, nullptr) << i;
    EXPECT_STREQ(world::BackgroundGetName(int32_t(i)), assets::Tilesets()[i].name);
    ASSERT_NE(tileset->entry, nullptr) << i;
    EXPECT_EQ(tileset->entry->texture_page, int16_t(3 + std::size(ramps) + i));
    EXPECT_EQ(tileset->GetWidth(), tileset->columns * (tileset->tile_width + 2 * tileset->border_x));
  }
  size_t at = 0;
  for (size_t i = 0; i < assets::Sprites().size(); ++i) {
    for (int32_t frame = 0; frame < assets::Sprites()[i].frames; ++frame, ++at) {
      graphics::TPageEntry entry;
      std::memcpy(&entry, file.data() + entries[at], sizeof(entry));
      if (std::find(std::begin(ramps), std::end(ramps), std::string_view(assets::Sprites()[i].name)) !=
          std::end(ramps)) {
        ExpectRampPage(r.graphics, entry, 3, int16_t(3 + std::size(ramps)));
        continue;
      }
      ASSERT_EQ(entry.texture_page, 1) << i;
      // The cell's centre: opaque art for a named sprite, the grey checker for a placeholder. A
      // ring is clear there by design: its middle row must then cross it on both sides. The ocean
      // scene's overlays are clear or faint there and show towards their edges instead.
      const auto pixel_at = [&](int32_t p_x, int32_t p_y) {
        return reinterpret_cast<const uint32_t*>(
            decoded.value->pixels
                .data())[size_t(entry.y + p_y) * size_t(decoded.value->width) + size_t(entry.x + p_x)];
      };
      const uint32_t centre = pixel_at(entry.width / 2, entry.height / 2);
      // The square transition's tile grows from the middle: empty in its first frame, the whole
      // cell in its last, so that a grid of them covers the screen.
      if (int32_t(i) == assets::s_transition_square) {
        const uint32_t corner = pixel_at(0, 0) >> 24;
        EXPECT_EQ(centre >> 24, frame == 0 ? 0u : 0xFFu) << "frame " << frame;
        EXPECT_EQ(corner, frame + 1 == assets::Sprites()[i].frames ? 0xFFu : 0u) << "frame " << frame;
        continue;
      }
      if (IsRingByDesign(int32_t(i), frame)) {
        EXPECT_EQ(centre >> 24, 0u) << i << " frame " << frame;
        const auto opaque_in = [&](int32_t p_from, int32_t p_to) {
          for (int32_t x = p_from; x < p_to; ++x)
            if (pixel_at(x, entry.height / 2) >> 24 == 0xFFu) return true;
          return false;
        };
        EXPECT_TRUE(opaque_in(0, entry.width / 2)) << i << " frame " << frame << ": the ring's left side";
        EXPECT_TRUE(opaque_in(entry.width / 2 + 1, entry.width))
            << i << " frame " << frame << ": its right side";
        continue;
      }
      if (std::find(std::begin(kSeeThroughArt), std::end(kSeeThroughArt),
                    std::string_view(assets::Sprites()[i].name)) != std::end(kSeeThroughArt)) {
        EXPECT_LT(centre >> 24, 0xFFu) << assets::Sprites()[i].name;
        uint32_t most = 0;
        for (int32_t y = 0; y < entry.height; ++y)
          for (int32_t x = 0; x < entry.width; ++x) most = std::max(most, pixel_at(x, y) >> 24);
        EXPECT_GE(most, kShowingAlpha) << assets::Sprites()[i].name;
        continue;
      }
      EXPECT_EQ(centre >> 24, 0xFFu) << i << " frame " << frame;
      if (assets::Sprites()[i].placeholder) {
        EXPECT_EQ(centre & 0xFF, (centre >> 8) & 0xFF) << i;
      }
    }
  }
  // A sprite keeps its frame count, and an object the sprite the manifest gives it.
  const sprite::CSprite* stroke = sprite::FindSpriteByIndex(assets::s_jellyfish_shallows_green_move);
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->frame_count, 6);
  const sprite::CSprite* tile = sprite::FindSpriteByIndex(assets::s_transition_square);
  ASSERT_NE(tile, nullptr);
  EXPECT_GT(tile->frame_count, 2) << "frames from empty to full";
  const world::CObjectDef* jellyfish = world::FindObjectByIndex(assets::o_jellyfish_shallows_green);
  ASSERT_NE(jellyfish, nullptr);
  EXPECT_EQ(jellyfish->sprite_index, assets::s_jellyfish_shallows_green_idle);
}

// The light (shared by every glowing thing, some of which draw it at a tenth of its size, some over
// half the screen) and the rarer jellyfish's rays are drawn at their own large size, from their
// centre, and are soft: opaque at the centre, clear at the edge, and fading in many small steps in
// between; the rays are spokes, the light a disc.
TEST_F(DemoData, TheLightAndTheRaysAreLargeSoftShapesDrawnFromTheirCentre) {
  gal_test::Renderer r("null");
  ASSERT_TRUE(r.Ready());
  app::RegisterTexturePageSteps();
  Load();
  graphics::TexturePage* page = r.graphics->texture_pages.Find(0);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Ready());
  auto decoded = graphics::DecodeImage(std::span<const uint8_t>(page->texture->image_data));
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  const std::span<const uint32_t> entries = host::TexturePageEntryOffsets();
  constexpr int32_t kSmallest = 256, kLargest = 512;
  // Alpha levels met on the way from the centre to the edge, at the least.
  constexpr size_t kSoftSteps = 64;
  for (const int32_t index : {assets::s_light, assets::s_jellyfish_rays}) {
    const std::string name = assets::Sprites()[size_t(index)].name;
    SCOPED_TRACE(name);
    const sprite::CSprite* sprite = sprite::FindSpriteByIndex(index);
    ASSERT_NE(sprite, nullptr);
    EXPECT_GE(sprite->width, kSmallest);
    EXPECT_LE(sprite->width, kLargest);
    EXPECT_EQ(sprite->height, sprite->width);
    EXPECT_EQ(sprite->x_origin, sprite->width / 2);
    EXPECT_EQ(sprite->y_origin, sprite->height / 2);
    size_t first_frame = 0;
    for (int32_t i = 0; i < index; ++i) first_frame += size_t(assets::Sprites()[size_t(i)].frames);
    graphics::TPageEntry entry;
    std::memcpy(&entry, host::GameData().data() + entries[first_frame], sizeof(entry));
    ASSERT_EQ(entry.width, sprite->width) << "its image at its own size, not a cell stretched";
    ASSERT_EQ(entry.height, sprite->height);
    const auto alpha = [&](int32_t p_x, int32_t p_y) {
      const size_t at =
          (size_t(entry.y + p_y) * size_t(decoded.value->width) + size_t(entry.x + p_x)) * 4 + 3;
      return decoded.value->pixels[at];
    };
    const int32_t half = entry.width / 2;
    EXPECT_EQ(alpha(half, half), 0xFF) << "opaque at the centre";
    for (const auto& [x, y] :
         {std::pair{0, 0}, {entry.width - 1, 0}, {0, entry.height - 1}, {entry.width - 1, half}, {half, 0}})
      EXPECT_EQ(alpha(x, y), 0) << "clear at the edge, at " << x << ", " << y;
    // Rightwards from the centre: along a spoke of the rays, across the disc of the light.
    std::set<uint8_t> levels;
    bool fading = true;
    for (int32_t x = half + 1; x < entry.width; ++x) {
      fading &= alpha(x, half) <= alpha(x - 1, half);
      levels.insert(alpha(x, half));
    }
    EXPECT_TRUE(fading) << "fading outwards";
    EXPECT_GE(levels.size(), kSoftSteps) << "in soft steps";
    // Halfway out, a sixteenth of a turn from that line: between two spokes of the rays, still
    // inside the light's disc.
    const double eighth = std::acos(-1.0) / 8;
    const int32_t between_x = half + int32_t(std::lround(std::cos(eighth) * half / 2));
    const int32_t between_y = half + int32_t(std::lround(std::sin(eighth) * half / 2));
    if (index == assets::s_jellyfish_rays) {
      EXPECT_LT(alpha(between_x, between_y), 0x08) << "clear between the spokes";
    } else {
      EXPECT_GT(alpha(between_x, between_y), 0x20) << "the disc is whole";
    }
  }
}

// The diver's body sprites have their origin at the middle of their bottom edge, so the player
// stands by its feet; the sea layers' silhouettes (magma, swamp), which their layers stretch down
// from their anchor, have theirs at the top-left corner, as the parallax layers place them.
TEST_F(DemoData, TheDiverStandsByItsFeetAndTheSeaLayersHangFromTheirCorners) {
  Load();
  for (int32_t index :
       {assets::s_player_idle_ground, assets::s_player_move_ground, assets::s_player_swim_front_water}) {
    const sprite::CSprite* body = sprite::FindSpriteByIndex(index);
    ASSERT_NE(body, nullptr) << index;
    EXPECT_EQ(body->x_origin, body->width / 2) << index;
    EXPECT_EQ(body->y_origin, body->height) << index;
  }
  for (int32_t index : {assets::s_bg_magma, assets::s_bg_swamp}) {
    const sprite::CSprite* layer = sprite::FindSpriteByIndex(index);
    ASSERT_NE(layer, nullptr) << index;
    EXPECT_EQ(layer->x_origin, 0) << index;
    EXPECT_EQ(layer->y_origin, 0) << index;
  }
}

// Bars drawn from the left end of their row have their origin at their left edge, halfway down:
// the skill tree's row bar and the reload bar.
TEST_F(DemoData, TheRowBarsStartAtTheirOriginHalfwayDown) {
  Load();
  for (int32_t index : {assets::s_skill_collectable_bar, assets::s_reload_bar}) {
    const sprite::CSprite* bar = sprite::FindSpriteByIndex(index);
    ASSERT_NE(bar, nullptr) << index;
    EXPECT_EQ(bar->x_origin, 0) << index;
    EXPECT_EQ(bar->y_origin, bar->height / 2) << index;
  }
}

TEST_F(DemoData, LoadsWithEveryAssetAtItsIndexAndEveryEventBoundToItsFunction) {
  Load();
  std::span<const assets::ObjectAsset> objects = assets::Objects();
  ASSERT_EQ(world::ObjectCount(), int32_t(objects.size()) + 1) << "the objects and the internal one";
  for (size_t i = 0; i < objects.size(); ++i) {
    const world::CObjectDef* object = world::FindObjectByIndex(int32_t(i));
    ASSERT_NE(object, nullptr) << objects[i].name;
    EXPECT_STREQ(object->name, objects[i].name);
    EXPECT_EQ(object->parent ? object->parent->index : -1, objects[i].parent) << objects[i].name;
  }
  std::span<const assets::Asset> rooms = assets::Rooms();
  ASSERT_EQ(world::RoomCount(), int32_t(rooms.size()));
  for (size_t i = 0; i < rooms.size(); ++i) EXPECT_STREQ(world::RoomGetName(int32_t(i)), rooms[i].name);

  int32_t bound = 0;
  for (const CodeEntry& entry : CodeTable()) {
    if (entry.kind != CodeKind::ObjectEvent) continue;
    world::CObjectDef* object = world::FindObjectByIndex(world::ObjectFindByName(entry.owner));
    ASSERT_NE(object, nullptr) << entry.name;
    world::CEvent* event =
        object->FindEvent(static_cast<world::EventKind>(entry.event_type), entry.event_subtype);
    ASSERT_NE(event, nullptr) << entry.name;
    ASSERT_NE(event->Code(), nullptr) << entry.name;
    EXPECT_STREQ(event->Code()->m_name, entry.name);
    ASSERT_NE(event->Code()->m_compiled, nullptr) << entry.name;
    EXPECT_EQ(event->Code()->m_compiled->event_function, entry.event_function) << entry.name;
    ++bound;
  }
  EXPECT_GE(bound, 2) << "at least the controller's and the input manager's Create";

  // The game starts in the room that holds the controller and then the input manager.
  EXPECT_EQ(world::RoomOrderFirst(), assets::StartRoom());
  const world::CRoom* start = world::RoomGet(assets::StartRoom());
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->instance_table, nullptr);
  std::vector<int32_t> placed;
  for (const world::RoomInstanceRecord& record : *start->instance_table)
    placed.push_back(record.object_index);
  EXPECT_EQ(placed, (std::vector<int32_t>{assets::o_control, assets::o_input}));

  // Its layers come from the manifest, front to back, its placed instances on the instances layer.
  std::vector<std::string> layers;
  for (const world::CLayer* layer = start->layer_state.layers.first; layer; layer = layer->next) {
    layers.push_back(layer->name);
    for (const world::CLayerElement* element = layer->elements.first; element; element = element->next) {
      if (element->kind == world::LayerElementKind::kTilemap) {
        const auto* tilemap = static_cast<const world::CTilemapElement*>(element);
        EXPECT_EQ(tilemap->tileset_index, assets::ts_blocks);
        EXPECT_EQ(tilemap->cells.size(), size_t(tilemap->width) * size_t(tilemap->height));
        EXPECT_GT(std::count_if(tilemap->cells.begin(), tilemap->cells.end(),
                                [](uint32_t p_cell) { return p_cell; }),
                  0);
      }
    }
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"Instances", "Bubbles", "Ground", "Background"}));
  EXPECT_EQ(start->layer_state.layers.first->elements.count, 2);
}

// Every particle system of the manifest is an asset of its index whose emitters a system plays;
// the first room's bubbles stream from an element of its "Bubbles" layer.
TEST_F(DemoData, ParticleSystemsAreAssetsThatSystemsPlay) {
  const layer::Particles particle_owner;
  app::RegisterParticleChunkReaders();
  Load();
  std::span<const assets::Asset> systems = assets::ParticleSystems();
  ASSERT_EQ(layer::ParticleSystemAssetCount(), int32_t(systems.size()));
  for (size_t i = 0; i < systems.size(); ++i) {
    const int32_t system = layer::ParticleSystemCreateFromAsset(int32_t(i), -1, true, nullptr);
    ASSERT_GE(system, 0) << systems[i].name;
    EXPECT_FALSE(layer::ParticleSystemGet(system)->emitters.empty()) << systems[i].name;
  }
  const layer::CParticleSystem& bubbles = *layer::ParticleSystemGet(assets::ps_demo_bubbles);
  EXPECT_EQ(bubbles.emitters[0]->mode, int32_t(layer::EmitterMode::kStream));
  for (int step = 0; step < 60; ++step) layer::ParticleSystemUpdate(assets::ps_demo_bubbles);
  EXPECT_GT(layer::ParticleSystemCountParticles(assets::ps_demo_bubbles), 0);
  const world::CRoom* start = world::RoomGet(assets::StartRoom());
  const world::CLayer* layer = world::CRoom::FindLayerByName(const_cast<world::CRoom*>(start), "Bubbles");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->elements.count, 1);
  EXPECT_EQ(static_cast<const world::CParticleSystemElement*>(layer->elements.first)->system_asset,
            assets::ps_demo_bubbles);
}

TEST_F(DemoData, TheCreateEventsRunThroughTheEventDispatch) {
  // The window built-ins of the start-up ask the renderer, and some script assets' top levels
  // draw sprites at start.
  gal_test::Renderer renderer("null");
  const builtins::BuiltinsSystem general_builtins;
  // The runner's built-ins, so that the link binds the ones the game calls; the save area a
  // folder of the test's own; the script assets' top levels run, as before the first room.
  ASSERT_TRUE(renderer.Ready());
  script::ResetBuiltinVariableTable();
  script::MarkBuiltinInstanceVariablesEnd();
  data::RegisterDataVariables();
  app::RegisterAllBuiltins();
  sprite::InstallSpriteSource();
  data::SetSandboxRoots((m_folder + "/").c_str(), (m_folder + "/save_area/").c_str());
  Load();
  world::SetCurrentRoom(&m_room);
  world::InstallWorldServices();
  for (const CodeEntry& entry : CodeTable())
    if (entry.kind == CodeKind::GlobalScript) tsl::Call(entry.function);
  world::CInstance* control = Spawn(assets::o_control);
  world::CInstance* input = Spawn(assets::o_input);
  tsl::global[v_game_initialized] = true;

  ASSERT_TRUE(world::PerformEventSafe(control, control, world::EventKind::Create, 0));
  EXPECT_TRUE(script::IsKind(Value(tsl::global[v_game_initialized]), script::ValueKind::Bool));
  EXPECT_FALSE(bool(Value(tsl::global[v_game_initialized])));
  EXPECT_EQ(Value(tsl::Holder(control)[v_delay_browser_view_first_update]).Real(), 180.0);

  ASSERT_TRUE(world::PerformEventSafe(input, input, world::EventKind::Create, 0));
  EXPECT_EQ(Value(tsl::Holder(input)[v_gamepad_deadzone]).Real(), 0.25);
  EXPECT_TRUE(bool(Value(tsl::Holder(input)[v_mouse_selecting])));
  EXPECT_FALSE(bool(Value(tsl::Holder(input)[v_jr_right_pressed])));
  EXPECT_NE(Value(tsl::Holder(input)[v_keyboard_and_mouse_map]).Object(), nullptr);
  EXPECT_EQ(world::EventNestingDepth(), 0);
  data::ResetBufferAsyncGroups();
  data::DiscardAsyncEvents();
  script::ClearBuiltinFunctions();
  sprite::Sprites_Free();
}

}  // namespace
}  // namespace game
