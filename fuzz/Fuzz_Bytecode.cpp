// The fuzz entry of the bytecode interpreter: the input's bytes become a code block of a game data
// file that the loader reads, and the block runs twice: in the fast loop with its fused steps
// under a branch limit, then in the debug-aware loop under an instruction limit. So the verifier
// sees every input and both loops every block the verifier lets through.
//
// Input: byte 0 holds the block's argument count (low 4 bits) and its local count (high 4 bits);
// the rest is the bytecode, with slot and function numbers as they stand (no use is bound by the
// loader). The game beside it has a second block that names three variables and two constant
// strings, so that those numbers have something to refer to, and the interpreter's and the
// object runtime's built-ins, none of which reaches files, processes or the network.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Vm.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace fuzz {

namespace {

// Instructions (the debug-aware run) and branches and calls (the fast run) every run of one input
// may take: enough for loops and recursion to go deep, few enough that an endless loop ends at
// once.
constexpr int64_t kInstructionBudget = 20000;
constexpr int64_t kBranchBudget = 4000;
constexpr uint8_t kCountMask = 0x0F;
constexpr int kLocalsShift = 4;

// The second block: it is never run; its uses give the game its variables and strings.
constexpr char kNames[] = R"asm(
.code names
  push.s "alpha"
  conv.s.v
  pop.v.v $a$ self
  push.s "beta"
  conv.s.v
  pop.v.v $b$ global
  push.v $c$ local
  popz.v
.end
)asm";

// The game data file around the block: the input's block as script "f" (code index 0, which it
// may call as script 100000), then the names block.
std::optional<std::vector<uint8_t>> GameOf(std::span<const uint8_t> p_input) {
  wad::AssembledProgram names = wad::Assemble(kNames);
  if (!names.Ok()) return std::nullopt;
  wad::CodeDesc block;
  block.name = "f";
  block.bytecode.assign(p_input.begin() + 1, p_input.end());
  block.arguments = p_input[0] & kCountMask;
  block.locals = uint16_t(p_input[0] >> kLocalsShift);
  block.is_script = true;
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddScripts(writer, {wad::ScriptDesc{"f", 0}});
  wad::AddProgram(writer, {block, names.blocks.front()});
  writer.AddStringTable();
  wad::WadFile file = writer.Finish();
  if (!file.Ok()) return std::nullopt;
  return std::move(file.bytes);
}

// Runs the block once, in the debug-aware loop or the fast one, each under its limit.
Outcome RunBlock(script::CCode* p_code, bool p_debug_loop) {
  script::VVObjectBase* global = script::GCGlobalStruct();
  script::RValue result;
  script::RValueInitUndefined(&result);
  Outcome outcome = Outcome::Accepted;
  if (p_debug_loop)
    vm::LimitInstructions(kInstructionBudget);
  else
    vm::LimitBranches(kBranchBudget);
  try {
    script::Interpreter().ExecuteCode(p_code, global, global, &result, nullptr, 0, nullptr);
  } catch (const script::VVTSLException& p_exception) {
    // A runtime error, or a refusal: the verifier's message names the code entry.
    const script::RValue& value = p_exception.Value();
    const script::RValue* message = script::IsKind(value, script::ValueKind::Object) && value.pObj
                                        ? value.pObj->FindVariableByName("message")
                                        : nullptr;
    if (message && script::IsKind(*message, script::ValueKind::String) &&
        std::string_view(script::StringText(*message)).starts_with("Bytecode of code entry f refused"))
      outcome = Outcome::Refused;
  }
  vm::LimitInstructions(-1);
  vm::LimitBranches(-1);
  script::RValueFree(&result);
  script::ClearInterpreterException();
  return outcome;
}

}  // namespace

Outcome Bytecode(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  std::optional<std::vector<uint8_t>> data = GameOf(p_input);
  if (!data) std::abort();  // the wrapper is ours: it always writes
  LoaderRuntime runtime;
  WorldScope world;
  vm::VmSystem interpreter;
  if (!host::PreloadGameChunks(*data) || !host::ProcessGameChunks(*data)) std::abort();
  // Binds script f to its code; an empty block is an entry of compiled code, which this game lacks.
  if (!script::Script_Prepare(nullptr, 0)) return Outcome::Refused;
  script::RegisterScriptObjectBuiltins();
  vm::RegisterVmBuiltins();
  // Errors are thrown as script exceptions, as in a game whose code is running.
  script::GetErrorState().game_code_loaded = true;
  const int32_t table_index = script::CodeTableAdd(0, 0);
  script::CCode* code = script::CodeTableGet(table_index);
  if (!code) std::abort();
  // The fast loop first: a refusal ends the input there.
  const Outcome outcome = RunBlock(code, false);
  if (outcome == Outcome::Refused) return outcome;
  (void)RunBlock(code, true);
  return outcome;
}

}  // namespace fuzz
