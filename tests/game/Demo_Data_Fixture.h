#pragma once
// The demo game's data file loaded by the game loader with the world's and the UI's chunk readers
// and the compiled game's functions: the fixture of the tests that read it (the file the build's
// demo_data step wrote), with a room to make instances in and the pixels of any sprite's frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/Name_Table.h"
#include "game/assets/Asset_Manifest.h"
#include "runner/app/App.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/world/World_Host.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Test_Paths.h"

namespace game {

// A sprite frame's pixels: rows of red, green, blue and alpha bytes.
struct SpriteFrameArt {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
  [[nodiscard]] const uint8_t* At(int32_t p_x, int32_t p_y) const {
    return &rgba[(size_t(p_y) * size_t(width) + size_t(p_x)) * 4];
  }
  [[nodiscard]] uint8_t Alpha(int32_t p_x, int32_t p_y) const { return At(p_x, p_y)[3]; }
};

class DemoData : public host::testing_support::GameLoadTest {
 protected:
  // The file the build's demo_data step wrote with this build's demo_wad (beside it, its audio
  // groups and languages): writing it again took most of the suite's time under the sanitizers,
  // and every test only reads it.
  void SetUp() override {
    GameLoadTest::SetUp();
    m_path = test_paths::kDemoData;
    m_world_owner.emplace();
    m_ui_owner.emplace();
    app::RegisterWorldChunkReaders();
    app::RegisterUiChunkReaders();
    m_runner.fill_link_record = FillLinkRecord;
  }
  void TearDown() override {
    world::SetCurrentRoom(nullptr);
    world::CRoom::ClearLayers(&m_room);  // its records go back to the world's pools
    world::RoomModuleFree();             // its rooms first, as the runner's shut-down frees them
    world::DeleteAllInstances();
    world::ForgetInstancePrototype();
    world::BackgroundModuleFree();
    m_ui_owner.reset();
    m_world_owner.reset();
    GameLoadTest::TearDown();
  }

  void Load() {
    host::testing_support::LogCapture log;
    ASSERT_TRUE(LoadGame(m_path)) << log.Captured();
  }

  // Frame p_frame of sprite p_sprite as its texture page holds it, from a file loaded with a
  // renderer and the texture pages' steps (empty when the page or the frame is not there).
  static SpriteFrameArt FrameArt(graphics::Graphics* p_graphics, int32_t p_sprite, int32_t p_frame) {
    size_t at = size_t(p_frame);
    for (int32_t i = 0; i < p_sprite; ++i) at += size_t(assets::Sprites()[size_t(i)].frames);
    const std::span<const uint32_t> entries = host::TexturePageEntryOffsets();
    if (at >= entries.size()) return {};
    graphics::TPageEntry entry;
    std::memcpy(&entry, host::GameData().data() + entries[at], sizeof(entry));
    graphics::TexturePage* page = p_graphics->texture_pages.Find(entry.texture_page);
    if (page == nullptr || !page->Ready()) return {};
    auto decoded = graphics::DecodeImage(std::span<const uint8_t>(page->texture->image_data));
    if (!decoded.Ok()) return {};
    SpriteFrameArt art;
    art.width = entry.width;
    art.height = entry.height;
    for (int32_t y = 0; y < entry.height; ++y) {
      const uint8_t* row =
          &decoded.value->pixels[(size_t(entry.y + y) * size_t(decoded.value->width) + size_t(entry.x)) * 4];
      art.rgba.insert(art.rgba.end(), row, row + size_t(entry.width) * 4);
    }
    return art;
  }

  // A new instance of p_object in the test's room, as a room start makes it.
  world::CInstance* Spawn(int32_t p_object) {
    auto* instance = new world::CInstance(0, 0, m_next_id++, p_object, true);
    instance->flags |= world::kInstanceCreateStarted;
    m_room.AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
    return instance;
  }

  std::string m_path;
  world::CRoom m_room;
  int32_t m_next_id = 200001;
  sprite::SpriteSystem m_sprites;             // the demo file's sprites load into it
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
  std::optional<ui::UiSystem> m_ui_owner;     // the showcase's UI layer is read into it
};

}  // namespace game
