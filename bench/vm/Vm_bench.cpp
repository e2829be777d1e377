// The bytecode interpreter beside Lua 5.4's interpreter in the same run, and the compiled path
// (C++ over the runtime's values, as the game's compiled code computes) beside both, on six
// workloads: fib(27), a loop sum, string building, struct field reads and writes, array fill and
// method calls. Each workload is written once in the interpreter's assembly and once in Lua, in
// the same shape (while loops, the same operations in the same order). The loop sum also runs
// under the debugger link, with no breakpoint and with ten armed in another block (the fast
// loop), and in the debug-aware loop, beside Lua with a line hook set.
//
// The interpreter's programs are assembled into a game data file that the loader reads, as a game
// carrying bytecode is; each benchmark makes that runtime for its run and ends it when it returns.

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/audio/Audio.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/script/Value_Operators.h"
#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm.h"
#include "tests/support/Loader_Runtime.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace {

using script::RValue;
using script::VVObjectBase;

// The sizes below are both the argument given to a workload and, for strings, fields, arrays and
// method calls, the result its check expects. The fib size is tied to kFibResult, a literal, so
// the two must change together.
constexpr int kFib = 27;
// The sum of 0 to 999999 is 499999500000, past the int32 range but well below 2^53, so a double
// holds it exactly and the checks can compare with ==.
constexpr int kLoop = 1000000;
constexpr int kStringAppends = 20000;
constexpr int kFieldUpdates = 1000000;
constexpr int kArrayLength = 100000;
constexpr int kMethodCalls = 100000;

// --- The workloads in the interpreter's assembly ---------------------------------------------------

// Each loop counts i from 0 while i < argument0; "STEP" stands for the loop's body.
std::string CountedLoop(const std::string& p_name, const std::string& p_first, const std::string& p_body,
                        const std::string& p_last, int p_locals) {
  // The jump to test before the first pass puts the comparison at the bottom: a count of 0 runs
  // the body no times, and a pass takes one conditional branch. p_first runs once before i is set,
  // and p_last runs when bt falls through. p_locals has to count i together with the workload's
  // own locals, so loop_sum passes 2 (sum and i) and fields passes 1.
  return ".code " + p_name + " script args=2 locals=" + std::to_string(p_locals) + "\n" + p_first +
         "  push.e 0\n  conv.i.v\n  pop.v.v $i$ local\n  b test\nbody:\n" + p_body +
         "  push.l.v $i$\n  push.e 1\n  conv.i.v\n  add.v.v\n  pop.v.v $i$ local\ntest:\n"
         "  push.l.v $i$\n  push.v $argument0$ arg\n  set.v.v lt\n  bt body\n" +
         p_last + ".end\n";
}

// The order of the blocks in this text becomes their code index and script index in VmScene. The
// fib block recurses by name and inc is called through a method value, so renaming either means
// changing the lookups in the benchmarks too.
std::string Program() {
  std::string text = R"asm(
.code fib script args=1
  push.v $argument0$ arg
  push.e 2
  conv.i.v
  set.v.v lt
  bf recurse
  push.v $argument0$ arg
  ret.v
recurse:
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  sub.v.v
  call.i fib 1
  push.v $argument0$ arg
  push.e 2
  conv.i.v
  sub.v.v
  call.i fib 1
  add.v.v
  ret.v
.end
.code inc script args=1
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  add.v.v
  ret.v
.end
)asm";
  // The sum starts from a double (push.d), as Lua's 0.0 does, because the total outgrows an int32.
  // The counter i starts as an integer.
  text += CountedLoop("loop_sum", "  push.d 0\n  conv.d.v\n  pop.v.v $sum$ local\n",
                      "  push.l.v $sum$\n  push.l.v $i$\n  add.v.v\n  pop.v.v $sum$ local\n",
                      "  push.l.v $sum$\n  ret.v\n", 2);
  // A pass appends one character, so the length of the result equals the count, which is what
  // IsText compares.
  text += CountedLoop("build_string", "  push.s \"\"\n  conv.s.v\n  pop.v.v $s$ local\n",
                      "  push.l.v $s$\n  push.s \"x\"\n  conv.s.v\n  add.v.v\n  pop.v.v $s$ local\n",
                      "  push.l.v $s$\n  ret.v\n", 2);
  // Self is the struct.
  text += CountedLoop("fields", "  push.e 0\n  conv.i.v\n  pop.v.v $x$ self\n",
                      "  push.v $x$ self\n  push.e 1\n  conv.i.v\n  add.v.v\n  pop.v.v $x$ self\n",
                      "  push.v $x$ self\n  ret.v\n", 1);
  // No code runs before the loop, so the first indexed store has to bring the array into being. Of
  // the two copies of i, the second is converted to an integer to serve as the index, and the
  // first is the value stored.
  text += CountedLoop("fill", "", "  push.l.v $i$\n  push.l.v $i$\n  conv.v.i\n  pop.v.v $a$ local index\n",
                      "  push.l.v $a$\n  ret.v\n", 2);
  // argument1 is a method value of inc.
  text += CountedLoop("methods", "  push.e 0\n  conv.i.v\n  pop.v.v $sum$ local\n",
                      "  push.l.v $sum$\n  push.e 0\n  conv.i.v\n  push.v $argument1$ arg\n  call.v 1\n"
                      "  pop.v.v $sum$ local\n",
                      "  push.l.v $sum$\n  ret.v\n", 2);
  return text;
}

// The runtime around the program's game data file: the loader's runtime, the host and audio
// owners the loader reaches, and the interpreter's owner; the code blocks by name.
class VmScene {
 public:
  // The constructor builds the runtime in dependency order: the owners, then the built-in variable
  // table, then the data file, and at last the code table entries, which need the loaded file. A
  // failure at any checked step ends the process, so a finished scene has its blocks ready to run.
  VmScene() {
    testing_support::StartLoaderRuntime();
    m_host.emplace();
    m_audio.emplace();
    m_vm.emplace();
    // The running script's argument variables, as the runner registers them at start-up.
    script::ResetBuiltinVariableTable();
    script::MarkBuiltinInstanceVariablesEnd();
    script::RegisterBuiltinVariableRows(script::ScriptVariableRows());
    wad::AssembledProgram program = wad::Assemble(Program());
    // An assembly error is reported with its line within Program()'s text, counted over the fixed
    // blocks and the generated loops together.
    if (!program.Ok())
      Fail("the benchmark's program does not assemble: line " + std::to_string(program.error_line));
    wad::WadWriter writer;
    wad::AddGeneralSettings(writer, wad::Gen8Desc{});
    wad::AddOptions(writer, wad::OptionsDesc{});
    std::vector<std::optional<wad::ScriptDesc>> scripts;
    for (size_t i = 0; i < program.blocks.size(); ++i)
      scripts.emplace_back(wad::ScriptDesc{program.blocks[i].name, uint32_t(i)});
    // Script i names block i, so a script's index and its code index are the same number. The
    // CodeTableAdd loop below relies on that numbering.
    wad::AddScripts(writer, scripts);
    wad::AddProgram(writer, program.blocks);
    writer.AddStringTable();
    wad::WadFile file = writer.Finish();
    if (!file.Ok()) Fail("the benchmark's game data file: " + file.error);
    // The bytes move into the member before loading, since the loader's pointers must stay valid
    // until the destructor has ended the runtime. Resizing or reassigning m_data after this would
    // leave them dangling.
    m_data = std::move(file.bytes);
    if (!host::PreloadGameChunks(m_data) || !host::ProcessGameChunks(m_data))
      Fail("the game data file does not load");
    if (!script::Script_Prepare(nullptr, 0)) Fail("the scripts do not prepare");
    // With this flag set, runtime errors are thrown as script exceptions, which is what the catch
    // in Run needs to print the script's own message.
    script::GetErrorState().game_code_loaded = true;
    // m_names and m_code are filled in step: the entry at one position in both belongs to the same
    // block, and Code() searches by that.
    for (size_t i = 0; i < program.blocks.size(); ++i) {
      m_names.push_back(program.blocks[i].name);
      m_code.push_back(script::CodeTableGet(script::CodeTableAdd(int32_t(i), 0)));
    }
  }
  // The resets are written out because the members' own order would not do: they are destroyed in
  // reverse, which would free m_data while the interpreter and the loader's runtime were still up.
  // Here the interpreter goes first, then the runtime, then the audio and host owners, and m_data
  // is released only after this body.
  ~VmScene() {
    m_vm.reset();
    testing_support::EndLoaderRuntime();
    script::ClearBuiltinVariables();
    m_audio.reset();
    m_host.reset();
  }
  VmScene(const VmScene&) = delete;
  VmScene& operator=(const VmScene&) = delete;

  // The addresses of the first p_count instruction words of block p_name (the debugger's
  // breakpoint addresses).
  std::vector<uint64_t> InstructionAddresses(const char* p_name, size_t p_count) {
    // The walk goes from one instruction to the next by decoded length, so an operand word is not
    // taken for an instruction. A block with fewer than p_count instructions gives a shorter list,
    // which the caller has to check for.
    const script::VMBuffer* buffer = Code(p_name)->m_bytecode;
    std::vector<uint64_t> addresses;
    // The bound offset + 4 <= m_size makes sure that a whole 4-byte word is left before ReadWord
    // looks at it.
    for (int32_t offset = 0; offset + 4 <= buffer->m_size && addresses.size() < p_count;
         offset += vm::InstructionLength(vm::ReadWord(buffer->m_code + offset)))
      addresses.push_back(uint64_t(uintptr_t(buffer->m_code + offset)));
    return addresses;
  }

  // Runs the block p_name with self and other p_self (the global struct when null); the result is
  // left in r_result (initialised).
  void Run(const char* p_name, RValue* r_result, std::vector<RValue> p_args, VVObjectBase* p_self = nullptr) {
    // One object serves as both self and other, so a block's self variables land in the given
    // struct, or in the global struct when there is none.
    VVObjectBase* self = p_self ? p_self : script::GCGlobalStruct();
    try {
      // p_args is this call's own vector, so the argument array stays in place until ExecuteCode
      // returns.
      script::Interpreter().ExecuteCode(Code(p_name), self, self, r_result, nullptr, int32_t(p_args.size()),
                                        p_args.data());
    } catch (const script::VVTSLException& p_error) {
      // The thrown value may be of any kind. The message is read only from a non-null object whose
      // "message" member is a string, and anything else is reported as "?". The process then
      // aborts, as a failed run has no meaningful time.
      const RValue& value = p_error.Value();
      const RValue* message = script::IsKind(value, script::ValueKind::Object) && value.pObj
                                  ? value.pObj->FindVariableByName("message")
                                  : nullptr;
      Fail(std::string(p_name) + ": " +
           (message && script::IsKind(*message, script::ValueKind::String) ? script::StringText(*message)
                                                                           : "?"));
    }
  }

 private:
  // Being noreturn lets Code() end in a call to it without returning a value.
  [[noreturn]] static void Fail(const std::string& p_why) {
    std::fprintf(stderr, "runner_vm_bench: %s\n", p_why.c_str());
    std::abort();
  }
  // Run calls this on every iteration, so the search is part of the measured time. With seven
  // blocks it is a handful of string comparisons per run, not per loop pass.
  script::CCode* Code(const char* p_name) {
    for (size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == p_name) return m_code[i];
    Fail(std::string("no block ") + p_name);
  }

  // The three owners are optionals so that the constructor can start them after the loader's
  // runtime and the destructor can end them at chosen points.
  std::optional<host::HostSystem> m_host;
  std::optional<audio::AudioLibrary> m_audio;
  std::optional<vm::VmSystem> m_vm;
  std::vector<uint8_t> m_data;  // the loader keeps pointers into it
  std::vector<std::string> m_names;
  std::vector<script::CCode*> m_code;
};

// The value is a real, even for whole numbers, so the loops compare an integer i with a real
// limit.
RValue Number(double p_value) {
  RValue value;
  script::RValueInitReal(&value, p_value);
  return value;
}

// Runs one workload per iteration and checks its result once.
template <typename Check>
void RunBytecode(benchmark::State& state, const char* p_name, int p_count, Check p_check,
                 bool p_on_struct = false, bool p_with_method = false) {
  // The scene is built before the timed loop and outlives the RValueFree calls at the end, which
  // need a live runtime.
  VmScene scene;
  RValue holder;  // the struct of the field workload, kept by the global struct
  script::RValueInitUndefined(&holder);
  VVObjectBase* self = nullptr;
  if (p_on_struct) {
    script::RValueInitNewStruct(&holder);
    self = holder.pObj;
    // The global struct's reference makes the struct reachable for the collector while only the
    // raw pointer self is passed to the runs.
    script::GCGlobalStruct()->SetMemberRValue("bench_holder", &holder);
  }
  RValue method;
  script::RValueInitUndefined(&method);
  if (p_with_method) {
    int32_t index = -1;
    // The index exists only once the scene has loaded the scripts, so this lookup must come after
    // it.
    if (!script::FindFunctionIndexByName("inc", &index)) std::abort();
    script::RValueInitFunctionMethod(&method, index, script::GCGlobalStruct());
    script::GCGlobalStruct()->SetMemberRValue("bench_method", &method);
  }
  RValue result;
  script::RValueInitUndefined(&result);
  for (auto _ : state) {
    // The method goes along as argument1 for all workloads and is undefined unless p_with_method
    // is set; only the "methods" block reads it. A null self makes Run use the global struct.
    scene.Run(p_name, &result, {Number(p_count), method}, self);
    benchmark::DoNotOptimize(result);
  }
  // Only the last iteration's result is checked, outside the timed loop. The values are freed
  // whether or not it is right.
  if (!p_check(result)) state.SkipWithError("the bytecode computed another result");
  script::RValueFree(&result);
  script::RValueFree(&method);
  script::RValueFree(&holder);
}

// --- The same workloads in Lua -------------------------------------------------------------------

constexpr char kLuaProgram[] = R"lua(
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function loop_sum(n)
  local sum = 0.0
  local i = 0
  while i < n do sum = sum + i; i = i + 1 end
  return sum
end
function build_string(n)
  local s = ""
  local i = 0
  while i < n do s = s .. "x"; i = i + 1 end
  return s
end
holder = {}
function fields(n)
  local t = holder
  t.x = 0
  local i = 0
  while i < n do t.x = t.x + 1; i = i + 1 end
  return t.x
end
function fill(n)
  local a = {}
  local i = 0
  while i < n do a[i + 1] = i; i = i + 1 end
  return a
end
object = {}
function object:inc(x) return x + 1 end
function methods(n)
  local sum = 0
  local i = 0
  while i < n do sum = object:inc(sum); i = i + 1 end
  return sum
end
)lua";

// The member initialiser opens the state before the constructor's body runs the program, which
// defines the workload functions and the global tables holder and object. They live as long as
// this struct, so a table such as holder is reused across iterations.
struct LuaState {
  lua_State* state = luaL_newstate();
  LuaState() {
    luaL_openlibs(state);
    if (luaL_dostring(state, kLuaProgram) != LUA_OK) std::abort();
  }
  ~LuaState() { lua_close(state); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;
};

template <typename Check>
void RunLua(benchmark::State& state, const char* p_name, int p_count, Check p_check) {
  // Opening the state and compiling the program stay outside the timing. The lookup of the
  // function by name is inside it, as the block lookup is on the bytecode side.
  LuaState lua;
  bool right = true;
  for (auto _ : state) {
    lua_getglobal(lua.state, p_name);
    lua_pushinteger(lua.state, p_count);
    if (lua_pcall(lua.state, 1, 1, 0) != LUA_OK) std::abort();
    // The check reads the result at the top of the stack, so it has to come before the pop, and it
    // is part of the timed loop. The flag keeps the outcome of the last iteration only.
    right = p_check(lua.state);
    // Removing the one result brings the stack back to its height before the call; otherwise it
    // would grow by a slot per iteration.
    lua_pop(lua.state, 1);
  }
  if (!right) state.SkipWithError("Lua computed another result");
}

// The loop sum with a Lua line hook set, as a debugger's would be.
void EmptyLineHook(lua_State*, lua_Debug*) {}

// The loop sum under the debugger link: started on the loopback (its token file in the scratch
// folder), with p_breakpoints breakpoints armed in another block (fib's first instructions): the
// runs stay in the fast loop. With p_debug_aware they go through the debug-aware loop, as a block
// holding a breakpoint or a step in progress takes them (here an instruction limit far past the
// run, which that loop also counts, takes them there without stopping them).
void RunLoopSumUnderLink(benchmark::State& state, size_t p_breakpoints, bool p_debug_aware = false) {
  VmScene scene;
  std::optional<net::NetSystem> net;
  net.emplace();
  // mkdtemp overwrites the trailing XXXXXX in place, so the string must be writable, and
  // afterwards it holds the folder's real name, from which the token path is built.
  std::string folder = (std::filesystem::temp_directory_path() / "runner_vm_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) std::abort();
  const std::string token_file = folder + "/token";
  if (!vm::StartDebuggerLink(0, token_file)) std::abort();
  // The set-breakpoints packet, as a debugger sends it.
  std::vector<uint8_t> packet;
  // Appends the low p_bytes bytes of a value, lowest byte first: word(44, 4) adds 2C 00 00 00.
  auto word = [&](uint64_t p_value, int p_bytes) {
    for (int i = 0; i < p_bytes; ++i) packet.push_back(uint8_t(p_value >> (8 * i)));
  };
  const std::vector<uint64_t> addresses = scene.InstructionAddresses("fib", p_breakpoints);
  // Fewer addresses than asked for would measure another case than the benchmark's name says. The
  // fib block has 19 instructions, so ten fit.
  if (addresses.size() != p_breakpoints) std::abort();
  word(0xBE11C0DEu, 4);
  word(44, 4);
  // This is the size of the whole packet: 16 bytes for the four words up to the next one, 4 for
  // the count, and 16 per breakpoint. Ten breakpoints make 16 + 4 + 160 = 180 bytes, and none
  // makes 20.
  word(16 + 4 + addresses.size() * 16, 4);
  word(9, 4);
  word(addresses.size(), 4);
  // An entry is 8 + 4 + 4 = 16 bytes, which must stay equal to the factor in the size above.
  for (uint64_t address : addresses) {
    word(address, 8);
    word(1, 4);
    word(0, 4);
  }
  if (!vm::ServeDetachedDebuggerPacket(packet)) std::abort();
  constexpr int64_t kFarLimit = int64_t(1) << 62;
  if (p_debug_aware) vm::LimitInstructions(kFarLimit);
  RValue result;
  script::RValueInitUndefined(&result);
  for (auto _ : state) {
    scene.Run("loop_sum", &result, {Number(kLoop)});
    benchmark::DoNotOptimize(result);
  }
  // A limit of -1 takes the instruction limit off again once the timed runs are over.
  if (p_debug_aware) vm::LimitInstructions(-1);
  if (!script::IsNumberKind(result) || script::RValueToReal(result) != double(kLoop) * (kLoop - 1) / 2)
    state.SkipWithError("the bytecode computed another result");
  script::RValueFree(&result);
  // The link is stopped before the network owner it runs on is reset, and both go before the scene
  // does. The token file is removed ahead of its folder because rmdir takes only an empty
  // directory.
  vm::StopDebuggerLink();
  net.reset();
  unlink(token_file.c_str());
  rmdir(folder.c_str());
}

// --- The compiled path: C++ over the runtime's values ----------------------------------------------

void CompiledFib(RValue* r_result, const RValue& p_n) {
  // The result goes to the caller's r_result, which must not be the same value as p_n. For n = 3,
  // left becomes fib(2) = 1 and right fib(1) = 1, giving 2.
  const RValue two = Number(2);
  if (script::RValueLessThan(p_n, two)) {
    *r_result = p_n;  // a number: nothing to count
    return;
  }
  RValue left = Number(0);
  RValue right = Number(0);
  RValue n = Number(0);
  script::RValueMinusInt(&n, p_n, 1);
  CompiledFib(&left, n);
  // n can be reused here because the first call has finished with it and p_n itself is never
  // changed.
  script::RValueMinusInt(&n, p_n, 2);
  CompiledFib(&right, n);
  script::RValuePlus(r_result, left, right);
}

// The sum is a real and the counter an int32, the same mix as in the bytecode. The old r_result is
// overwritten without a free, which holds only because it is undefined or a number.
void CompiledLoopSum(RValue* r_result, const RValue& p_n) {
  RValue sum = Number(0);
  RValue i;
  script::RValueInitInt32(&i, 0);
  while (script::RValueLessThan(i, p_n)) {
    script::RValueAddAssign(&sum, i);
    script::RValueAddAssignInt(&i, 1);
  }
  *r_result = sum;
}

void CompiledBuildString(RValue* r_result, const RValue& p_n) {
  RValue s;
  script::RValueInitStringCopy(&s, "");
  RValue x;
  script::RValueInitStringCopy(&x, "x");
  RValue i;
  script::RValueInitInt32(&i, 0);
  while (script::RValueLessThan(i, p_n)) {
    script::RValueAddAssign(&s, x);
    script::RValueAddAssignInt(&i, 1);
  }
  script::RValueFree(&x);
  // From the second iteration on, r_result still holds the previous string, which would leak if it
  // were not freed here. The assignment then hands over s's reference, so s is not freed. r_result
  // has to be initialised before the first call.
  script::RValueFree(r_result);
  *r_result = s;
}

// p_slot is the field's variable slot, resolved once by the caller, so the loop does no lookup by
// name. The local x ends up equal to the field, which is why it can be returned without another
// read.
void CompiledFields(RValue* r_result, const RValue& p_n, VVObjectBase* p_self, int32_t p_slot) {
  RValue x;
  script::RValueInitInt32(&x, 0);
  (void)script::SetObjectVariable(p_self, p_slot, script::kArrayWholeValue, &x);
  RValue i;
  script::RValueInitInt32(&i, 0);
  // The field is read back on each pass though x already holds its value, so a pass costs one read
  // and one write, as in the bytecode and Lua versions.
  while (script::RValueLessThan(i, p_n)) {
    (void)script::GetObjectVariable(p_self, p_slot, script::kArrayWholeValue, &x, false, false);
    script::RValueAddAssignInt(&x, 1);
    (void)script::SetObjectVariable(p_self, p_slot, script::kArrayWholeValue, &x);
    script::RValueAddAssignInt(&i, 1);
  }
  *r_result = x;
}

// The array starts at length 0 and grows with the stores, ending with elements 0 to n - 1 each
// holding its own index.
void CompiledFill(RValue* r_result, const RValue& p_n) {
  RValue a;
  script::RValueInitNewArray(&a, 0);
  RValue i;
  script::RValueInitInt32(&i, 0);
  while (script::RValueLessThan(i, p_n)) {
    // i.v32 reads the integer field directly, which is right only while i remains an int32 value;
    // it is initialised as one and stepped by an integer.
    script::ArraySetElement(&a, &i, nullptr, i.v32);
    script::RValueAddAssignInt(&i, 1);
  }
  // Frees the array of the previous iteration before a's reference is handed over in its place.
  script::RValueFree(r_result);
  *r_result = a;
}

RValue& CompiledInc(VVObjectBase*, VVObjectBase*, RValue& r_result, int p_argc, RValue** p_args) {
  // A call without arguments counts as an argument of 0 and gives 1. Self and other play no part
  // in the result.
  script::RValuePlusInt(&r_result, p_argc > 0 ? *p_args[0] : Number(0), 1);
  return r_result;
}

void CompiledMethods(RValue* r_result, const RValue& p_n, const RValue& p_method) {
  VVObjectBase* global = script::GCGlobalStruct();
  RValue sum;
  script::RValueInitInt32(&sum, 0);
  RValue i;
  script::RValueInitInt32(&i, 0);
  while (script::RValueLessThan(i, p_n)) {
    // The argument is a copy because sum is also the call's result: the callee can write the
    // result without disturbing the value it is still reading.
    RValue argument = sum;
    RValue* arguments[1] = {&argument};
    script::CallMethodOrFunction(global, global, sum, 1, p_method, arguments);
    script::RValueAddAssignInt(&i, 1);
  }
  *r_result = sum;
}

// The compiled path runs on the same loaded runtime as the bytecode.
template <typename Body, typename Check>
void RunCompiled(benchmark::State& state, Body p_body, Check p_check) {
  // The scene exists only from here on, so a body that needs runtime objects must make them inside
  // its first call. The result starts undefined and then carries the last iteration's value into
  // the next, so a body must free it or know that it is a plain number.
  VmScene scene;
  RValue result;
  script::RValueInitUndefined(&result);
  for (auto _ : state) {
    p_body(&result);
    benchmark::DoNotOptimize(result);
  }
  if (!p_check(result)) state.SkipWithError("the compiled path computed another result");
  script::RValueFree(&result);
}

// --- Checks ---------------------------------------------------------------------------------------

constexpr double kFibResult = 196418;  // fib(27)
// The conversion to double comes first because the product, 999999000000, does not fit an int.
constexpr double kLoopResult = double(kLoop) * (kLoop - 1) / 2;

// Any number kind passes if its value matches, so an int32 result and a real one are treated
// alike.
bool IsNumber(const RValue& p_value, double p_expected) {
  return script::IsNumberKind(p_value) && script::RValueToReal(p_value) == p_expected;
}
// Compares the kind and the length only; the characters are not looked at.
bool IsText(const RValue& p_value, uint32_t p_length) {
  return script::IsKind(p_value, script::ValueKind::String) && script::StringLength(p_value) == p_length;
}
// The null test on pArray must precede ArrayLength, and && stops there when it fails.
bool IsArray(const RValue& p_value, int32_t p_length) {
  return script::IsKind(p_value, script::ValueKind::Array) && p_value.pArray &&
         script::ArrayLength(p_value) == p_length;
}
bool LuaNumber(lua_State* p_state, double p_expected) {
  return lua_isnumber(p_state, -1) && lua_tonumber(p_state, -1) == p_expected;
}

// --- The benchmarks -------------------------------------------------------------------------------

void BM_Fib_Bytecode(benchmark::State& state) {
  RunBytecode(state, "fib", kFib, [](const RValue& p_r) { return IsNumber(p_r, kFibResult); });
}
void BM_Fib_Lua(benchmark::State& state) {
  RunLua(state, "fib", kFib, [](lua_State* p_l) { return LuaNumber(p_l, kFibResult); });
}
void BM_Fib_Compiled(benchmark::State& state) {
  RunCompiled(
      state, [](RValue* r) { CompiledFib(r, Number(kFib)); },
      [](const RValue& p_r) { return IsNumber(p_r, kFibResult); });
}

void BM_LoopSum_Bytecode(benchmark::State& state) {
  RunBytecode(state, "loop_sum", kLoop, [](const RValue& p_r) { return IsNumber(p_r, kLoopResult); });
}
void BM_LoopSum_Lua(benchmark::State& state) {
  RunLua(state, "loop_sum", kLoop, [](lua_State* p_l) { return LuaNumber(p_l, kLoopResult); });
}
// Set beside BM_LoopSum_Bytecode, this shows what a started link costs when nothing is armed.
void BM_LoopSum_Bytecode_LinkNoBreakpoints(benchmark::State& state) {
  RunLoopSumUnderLink(state, 0);
}
// The ten breakpoints sit in fib, which loop_sum never calls, so none is reached.
void BM_LoopSum_Bytecode_LinkTenBreakpoints(benchmark::State& state) {
  RunLoopSumUnderLink(state, 10);
}
void BM_LoopSum_Bytecode_LinkDebugAwareLoop(benchmark::State& state) {
  RunLoopSumUnderLink(state, 0, true);
}
void BM_LoopSum_LuaLineHook(benchmark::State& state) {
  LuaState lua;
  // The hook is set after the program has been loaded, so only the workload runs under it. Lua
  // calls a line hook on backward jumps too, even within one line, so the one-line while loop
  // triggers it on each pass. The count of 0 has no effect without LUA_MASKCOUNT.
  lua_sethook(lua.state, EmptyLineHook, LUA_MASKLINE, 0);
  bool right = true;
  for (auto _ : state) {
    lua_getglobal(lua.state, "loop_sum");
    lua_pushinteger(lua.state, kLoop);
    if (lua_pcall(lua.state, 1, 1, 0) != LUA_OK) std::abort();
    right = LuaNumber(lua.state, kLoopResult);
    lua_pop(lua.state, 1);
  }
  if (!right) state.SkipWithError("Lua computed another result");
}
void BM_LoopSum_Compiled(benchmark::State& state) {
  RunCompiled(
      state, [](RValue* r) { CompiledLoopSum(r, Number(kLoop)); },
      [](const RValue& p_r) { return IsNumber(p_r, kLoopResult); });
}

void BM_StringBuild_Bytecode(benchmark::State& state) {
  RunBytecode(state, "build_string", kStringAppends,
              [](const RValue& p_r) { return IsText(p_r, kStringAppends); });
}
void BM_StringBuild_Lua(benchmark::State& state) {
  RunLua(state, "build_string", kStringAppends,
         [](lua_State* p_l) { return lua_isstring(p_l, -1) && luaL_len(p_l, -1) == kStringAppends; });
}
void BM_StringBuild_Compiled(benchmark::State& state) {
  RunCompiled(
      state, [](RValue* r) { CompiledBuildString(r, Number(kStringAppends)); },
      [](const RValue& p_r) { return IsText(p_r, kStringAppends); });
}

void BM_StructFields_Bytecode(benchmark::State& state) {
  // The trailing true is p_on_struct: the block runs with a fresh struct as self. The field starts
  // at 0 and gains 1 per pass, so the result equals the count.
  RunBytecode(
      state, "fields", kFieldUpdates, [](const RValue& p_r) { return IsNumber(p_r, kFieldUpdates); }, true);
}
void BM_StructFields_Lua(benchmark::State& state) {
  RunLua(state, "fields", kFieldUpdates, [](lua_State* p_l) { return LuaNumber(p_l, kFieldUpdates); });
}
void BM_StructFields_Compiled(benchmark::State& state) {
  VVObjectBase* self = nullptr;
  int32_t slot = -1;
  RunCompiled(
      state,
      [&](RValue* r) {
        // Set up on the first iteration because the global struct and the slots need the scene
        // that RunCompiled builds. The library may call this function several times with different
        // iteration counts, each time with a new scene, so self and slot are locals and must not
        // become static.
        if (!self) {
          RValue holder;
          script::RValueInitNewStruct(&holder);
          script::GCGlobalStruct()->SetMemberRValue("bench_holder", &holder);
          self = holder.pObj;
          // After this free the struct lives on through the global struct's member, which keeps
          // self valid for the later iterations.
          script::RValueFree(&holder);
          slot = script::VariableSlotFromName("x");
        }
        CompiledFields(r, Number(kFieldUpdates), self, slot);
      },
      [](const RValue& p_r) { return IsNumber(p_r, kFieldUpdates); });
}

void BM_ArrayFill_Bytecode(benchmark::State& state) {
  RunBytecode(state, "fill", kArrayLength, [](const RValue& p_r) { return IsArray(p_r, kArrayLength); });
}
void BM_ArrayFill_Lua(benchmark::State& state) {
  // Lua's fill writes keys 1 to n without a hole, so the length operator gives exactly n.
  RunLua(state, "fill", kArrayLength,
         [](lua_State* p_l) { return lua_istable(p_l, -1) && luaL_len(p_l, -1) == kArrayLength; });
}
void BM_ArrayFill_Compiled(benchmark::State& state) {
  RunCompiled(
      state, [](RValue* r) { CompiledFill(r, Number(kArrayLength)); },
      [](const RValue& p_r) { return IsArray(p_r, kArrayLength); });
}

void BM_MethodCalls_Bytecode(benchmark::State& state) {
  // The flags are p_on_struct = false and p_with_method = true, so argument1 is a method value of
  // inc bound to the global struct.
  RunBytecode(
      state, "methods", kMethodCalls, [](const RValue& p_r) { return IsNumber(p_r, kMethodCalls); }, false,
      true);
}
void BM_MethodCalls_Lua(benchmark::State& state) {
  RunLua(state, "methods", kMethodCalls, [](lua_State* p_l) { return LuaNumber(p_l, kMethodCalls); });
}
void BM_MethodCalls_Compiled(benchmark::State& state) {
  RValue method;
  script::RValueInitUndefined(&method);
  RunCompiled(
      state,
      [&](RValue* r) {
        // An undefined method marks the first iteration; it is created there, once the scene is
        // up, and then reused. Storing it in the global struct keeps it reachable for the
        // collector.
        if (script::IsUndefined(method)) {
          script::RValueInitMethod(&method, CompiledInc, script::GCGlobalStruct());
          script::GCGlobalStruct()->SetMemberRValue("bench_method", &method);
        }
        CompiledMethods(r, Number(kMethodCalls), method);
      },
      [](const RValue& p_r) { return IsNumber(p_r, kMethodCalls); });
}

// The benchmarks run and print in the order of registration, which keeps the variants of a
// workload next to each other, in one unit for easy comparison.
BENCHMARK(BM_Fib_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib_Compiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Compiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Bytecode_LinkNoBreakpoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Bytecode_LinkTenBreakpoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_Bytecode_LinkDebugAwareLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSum_LuaLineHook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuild_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuild_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuild_Compiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructFields_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructFields_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructFields_Compiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFill_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFill_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFill_Compiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCalls_Bytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCalls_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCalls_Compiled)->Unit(benchmark::kMillisecond);

}  // namespace
