#pragma once
// A test of sprites made from files through the built-ins: the renderer with its fixture page,
// the game's folder ("bundle/") and the save area ("save/") in a temporary folder of the test's
// own, the drawing and sprite built-ins registered, an empty sprite table, and the asynchronous
// events it dispatches recorded as "<subtype> <id> <status> <filename>".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"

namespace sprite_test {

class SpriteFileTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    data::SetSandboxRoots((m_folder.Root() + "/bundle/").c_str(), (m_folder.Root() + "/save/").c_str());
    std::filesystem::create_directories(m_folder.Path("bundle"));
    std::filesystem::create_directories(m_folder.Path("save"));
    graphics::RegisterGraphicsBuiltins(sprite::RegisterSpriteDrawBuiltins);
    sprite::RegisterSpriteBuiltins();
    data::DiscardAsyncEvents();
    Events().clear();
  }
  void TearDown() override {
    data::DiscardAsyncEvents();
    data::DestroyAllDataStructures();
    f.reset();
    data::SetSandboxRoots("", "");
    BuiltinCallTest::TearDown();
  }

  // The events recorded by RecordEvent since the last clear.
  static std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
  }
  // The value under p_key in the event's map as text ("?" when missing).
  static std::string MapValue(data::CDS_Map* p_map, const char* p_key) {
    script::RValue name;
    script::RValueInitStringCopy(&name, p_key);
    const data::DsMapEntry* entry = p_map ? p_map->Find(name) : nullptr;
    script::RValueFree(&name);
    if (!entry) return "?";
    if (script::IsKind(entry->value, script::ValueKind::String)) return entry->value.pString->Text();
    return std::to_string(int(entry->value.val));
  }
  static void RecordEvent(int32_t p_subtype) {
    data::CDS_Map* map = data::FindDsMapByIndex(data::AsyncLoadMap());
    Events().push_back(std::to_string(p_subtype) + " " + MapValue(map, "id") + " " + MapValue(map, "status") +
                       " " + MapValue(map, "filename"));
  }

  std::unique_ptr<DrawFixture> f;
  testing_support::TempFolder m_folder;
  sprite::SpriteSystem m_sprites;  // an empty table for each test
};

}  // namespace sprite_test
