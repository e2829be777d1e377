#pragma once
// The data file of a bytecode test game for the runner that carries its compiled half
// (vm/Vm_Game_Main.cpp): the general settings, the options (the caller's, else the defaults), the scripts
// chunk with that runner's two compiled scripts (code indices 0 and 1) and the assembled program's scripts
// after them; the caller adds its objects and rooms, then Finish writes the program's code and the strings.
//
// Threads: the test's own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app::testing_support {

class BytecodeGame {
 public:
  static constexpr int32_t kCompiledScripts = 2;  // native_double, native_pass

  // p_message_log turns the debugger's message log on (the game's debug-off setting cleared);
  // p_window_flags are the general settings' window and game flags.
  BytecodeGame(const char* p_program, const char* p_name, const wad::OptionsDesc& p_options = {},
               bool p_message_log = false, uint32_t p_window_flags = 0)
      : m_program(wad::Assemble(p_program)) {
    EXPECT_TRUE(m_program.Ok()) << m_program.error_line << ": " << m_program.error;
    wad::Gen8Desc general;
    general.project_name = p_name;
    general.display_name = p_name;
    general.room_order = {0};
    general.game_speed = kFramesPerSecond;
    if (p_message_log) general.debug_off = 0;
    general.flags = p_window_flags;
    wad::AddGeneralSettings(writer, general);
    wad::AddOptions(writer, p_options);
    m_code = {{"tsl_Script_native_double", {}, std::nullopt}, {"tsl_Script_native_pass", {}, std::nullopt}};
    std::vector<std::optional<wad::ScriptDesc>> scripts = {wad::ScriptDesc{"native_double", 0},
                                                           wad::ScriptDesc{"native_pass", 1}};
    for (const wad::CodeDesc& block : m_program.blocks) {
      m_code.push_back(block);
      if (block.is_script) scripts.emplace_back(wad::ScriptDesc{block.name, uint32_t(IndexOf(block.name))});
    }
    wad::AddScripts(writer, scripts);
  }

  // The code index of a block of the program.
  [[nodiscard]] int32_t IndexOf(const std::string& p_name) const {
    for (size_t i = 0; i < m_program.blocks.size(); ++i)
      if (m_program.blocks[i].name == p_name) return int32_t(kCompiledScripts + i);
    ADD_FAILURE() << "no block " << p_name;
    return -1;
  }

  // The code after the scripts, which its function references name; then the strings.
  [[nodiscard]] wad::WadFile Finish() {
    wad::AddProgram(writer, m_code);
    writer.AddStringTable();
    return writer.Finish();
  }

  wad::WadWriter writer;

 private:
  wad::AssembledProgram m_program;
  std::vector<wad::CodeDesc> m_code;
};

}  // namespace app::testing_support
