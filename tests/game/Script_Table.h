#pragma once
// The game's scripts and constructors loaded as the data file lists them (a constructor's record
// marked as one), so that `new` of the game's code finds its constructors in-process.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "game/Name_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"

namespace game::testing_support {

// The script table's names point into r_file, which the test keeps while it runs.
inline void LoadScriptTable(wad::WadFile& r_file) {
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
  r_file = writer.Finish();
  ASSERT_TRUE(r_file.Ok()) << r_file.error;
  const wad::ChunkPlace& chunk = r_file.chunks.front();
  ASSERT_TRUE(script::ScriptTableLoad(r_file.bytes.data() + chunk.offset + 8, chunk.size, r_file.bytes.data(),
                                      r_file.bytes.size()));
  ASSERT_TRUE(script::Script_Prepare(nullptr, 0));
}

}  // namespace game::testing_support
