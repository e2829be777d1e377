#pragma once
// A runtime ready for the game loader: no global struct (the loader makes it), the loader's
// switches, services, registry and records emptied, and a folder of its own for the game files.
// Tear-down releases the game data, stops the collector thread, releases the roots, collects
// everything and checks that no collected object is left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Game_Chunks.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Host_Services.h"
#include "runner/script/Script.h"
#include "tests/support/Loader_Runtime.h"
#include "tests/support/Temp_Folder.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Writer.h"

namespace host::testing_support {

// The runner as the loader meets it in these tests: the compiled game, the built-ins, the
// instruction sizes and the extension files' instance each test gives it, the neutral answers
// otherwise.
class LoaderRunner final : public NoRunnerServices {
 public:
  bool FillLinkRecord(script::CompiledCodeLinkRecord* r_record) override {
    if (fill_link_record == nullptr) return false;
    fill_link_record(r_record);
    return true;
  }
  void RegisterAllBuiltins() override {
    if (register_all_builtins != nullptr) register_all_builtins();
  }
  int32_t InstructionExtraSize(uint32_t p_argument_type) override {
    return instruction_extra_size != nullptr ? instruction_extra_size(p_argument_type) : -1;
  }
  script::VVObjectBase* ExtensionFileSelfBegin(bool p_initialise) override {
    return file_self_begin != nullptr ? file_self_begin(p_initialise) : nullptr;
  }
  void ExtensionFileSelfEnd(script::VVObjectBase* p_self) override {
    if (file_self_end != nullptr) file_self_end(p_self);
  }

  void (*fill_link_record)(script::CompiledCodeLinkRecord* r_record) = nullptr;
  void (*register_all_builtins)() = nullptr;
  int32_t (*instruction_extra_size)(uint32_t p_argument_type) = nullptr;
  script::VVObjectBase* (*file_self_begin)(bool p_initialise) = nullptr;
  void (*file_self_end)(script::VVObjectBase* p_self) = nullptr;
};

class GameLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing_support::StartLoaderRuntime();
    RunnerServicesService().Install(m_runner);
  }

  void TearDown() override {
    RunnerServicesService().Remove();
    ::testing_support::EndLoaderRuntime();
    EXPECT_EQ(script::GCObjectTableUsed(), 0) << "collected objects left after the final collection";
  }

  // Writes the finished file as p_name in the test's folder and returns its path.
  std::string Write(const wad::WadWriter& p_writer, const std::string& p_name = "data.win") {
    wad::WadFile file = p_writer.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    std::string path = m_folder + "/" + p_name;
    EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
    return path;
  }
  void WriteText(const std::string& p_name, const std::string& p_text) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(p_text.data()), p_text.size());
    EXPECT_TRUE(wad::WriteFileBytes(m_folder + "/" + p_name, bytes));
  }

  // Names the game file, finds and reads it, and runs both passes. False at the first failure.
  bool LoadGame(const std::string& p_path) {
    GetGameLoadSwitches().game_file = p_path;
    GameFileResult found = RunnerLoadGame();
    if (!found.loaded) return false;
    if (!PreloadGameChunks(GameData())) return false;
    return LoadGameData();
  }

  data::DataSystem m_data;  // made before SetUp, freed after TearDown
  LoaderRunner m_runner;
  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
};

// The file offset of a chunk's payload in a finished file (0 when the tag is absent).
inline size_t PayloadOf(const wad::WadFile& p_file, const std::string& p_tag) {
  for (const wad::ChunkPlace& chunk : p_file.chunks)
    if (chunk.tag == p_tag) return chunk.offset + 8;
  return 0;
}

inline void PutU32(std::vector<uint8_t>& r_bytes, size_t p_at, uint32_t p_value) {
  for (size_t i = 0; i < 4; ++i) r_bytes.at(p_at + i) = static_cast<uint8_t>(p_value >> (8 * i));
}

inline uint32_t GetU32(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(p_bytes.at(p_at + i)) << (8 * i);
  return value;
}

// A built-in that does nothing, and the registry's two test built-ins made of it: "noop" (index 0,
// no arguments) and "test_twice" (index 1, one argument).
inline void NoBuiltin(script::RValue&, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {}
inline void RegisterTestBuiltins() {
  script::RegisterBuiltinFunction("noop", NoBuiltin, 0);        // index 0
  script::RegisterBuiltinFunction("test_twice", NoBuiltin, 1);  // index 1
}

}  // namespace host::testing_support
