// The fuzz entry of the debugger link's packets: each input is one whole packet (header included)
// as a debugger would send it, served by a link without a connection over a small game: a
// bytecode script (breakpoints land in it, watches run beside it) and a list, a map and a grid.
// The interpreter's and the object runtime's built-ins are registered, none of which reaches
// files, processes or the network, and evaluations run under their instruction limit.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Vm.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace fuzz {

namespace {

constexpr char kDebuggedScript[] = R"asm(
.code debugged script args=1
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $count$ global
  push.s "text"
  conv.s.v
  ret.v
.end
)asm";

std::optional<std::vector<uint8_t>> DebuggedGame() {
  wad::AssembledProgram program = wad::Assemble(kDebuggedScript);
  if (!program.Ok()) return std::nullopt;
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddScripts(writer, {wad::ScriptDesc{"debugged", 0}});
  wad::AddProgram(writer, program.blocks);
  writer.AddStringTable();
  wad::WadFile file = writer.Finish();
  if (!file.Ok()) return std::nullopt;
  return std::move(file.bytes);
}

}  // namespace

Outcome DebuggerPackets(std::span<const uint8_t> p_input) {
  std::optional<std::vector<uint8_t>> data = DebuggedGame();
  if (!data) std::abort();  // the game is ours: it always writes
  LoaderRuntime runtime;
  WorldScope world;
  vm::VmSystem interpreter;
  if (!host::PreloadGameChunks(*data) || !host::ProcessGameChunks(*data) ||
      !script::Script_Prepare(nullptr, 0))
    std::abort();
  script::RegisterScriptObjectBuiltins();
  vm::RegisterVmBuiltins();
  script::GetErrorState().game_code_loaded = true;
  (void)script::CodeTableAdd(0, 0);
  const int32_t list = data::DsListCreate();
  data::DsListAddInt64(list, 7);
  const int32_t map = data::AllocDsMapIndex();
  (void)data::DsMapAddString(map, "key", "value");
  (void)data::DsMapAddReal(map, "n", 2.5);
  const bool taken = vm::ServeDetachedDebuggerPacket(p_input);
  script::ClearInterpreterException();
  return taken ? Outcome::Accepted : Outcome::Refused;
}

}  // namespace fuzz
