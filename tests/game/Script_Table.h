#pragma once
// The game's scripts and constructors loaded as the data file lists them (a constructor's record
// marked as one), so that `new` of the game's code finds its constructors in-process.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/Name_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"

namespace game::testing_support {

// The script table's names point into the file's bytes, and the table stays loaded after the
// test (to the next load), so the bytes are kept here until then.
inline void LoadScriptTable() {
  static wad::WadFile* s_loaded = nullptr;  // the bytes the loaded table reads
  constexpr uint32_t kConstructorFlag = 0x80000000u;
  std::vector<std::optional<wad::ScriptDesc>> scripts;
  std::span<const CodeEntry> entries = CodeTable();
  for (size_t index = 0; index < entries.size(); ++index) {
    if (entries[index].kind == CodeKind::Script)
      scripts.emplace_back(wad::ScriptDesc{entries[index].name, uint32_t(index)});
    if (entries[index].kind == CodeKind::Constructor)
      scripts.emplace_back(wad::ScriptDesc{entries[index].name, uint32_t(index) | kConstructorFlag});
  }
  wad::WadWriter writer;
  wad::AddScripts(writer, scripts);
  auto loaded = std::make_unique<wad::WadFile>(writer.Finish());
  ASSERT_TRUE(loaded->Ok()) << loaded->error;
  const wad::ChunkPlace& chunk = loaded->chunks.front();
  ASSERT_TRUE(script::ScriptTableLoad(loaded->bytes.data() + chunk.offset + 8, chunk.size,
                                      loaded->bytes.data(), loaded->bytes.size()));
  delete s_loaded;
  s_loaded = loaded.release();
  ASSERT_TRUE(script::Script_Prepare(nullptr, 0));
}

}  // namespace game::testing_support
