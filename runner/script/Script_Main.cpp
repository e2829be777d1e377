/*
 * Owns the table of scripts: loads it from a data chunk, links each script to compiled code or
 * bytecode, runs the global scripts, and finds and calls scripts by number, name, function or code
 * index. ScriptTableLoad must come before Script_Prepare, which gives the scripts their code;
 * Script_Free undoes both. A script's function number is its table index plus
 * kFirstScriptFunction, and lower numbers are built-ins. The lookup maps are built on first use
 * and dropped with the scripts they describe. The table also holds the current arguments and the
 * last code error text.
 */
#include "runner/script/Script_Main.h"

#include <cstring>
#include <string>

#include "runner/platform/Platform.h"
#include "runner/script/Array_Record.h"
#include "runner/script/Code_Bytecode.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

constexpr const char kScriptPrefix[] = "tsl_Script_";
// sizeof counts the closing NUL, so this is 12 - 1 = 11 characters.
constexpr size_t kScriptPrefixLength = sizeof(kScriptPrefix) - 1;

using detail::CodeScriptMap;
using detail::FunctionScriptMap;
using detail::ScriptTable;

ScriptTable& ScriptScripts() {
  return ScriptSystem::State().scripts;
}

// The maps hold script pointers and table indices, so they must go whenever the scripts do. Each
// is built again by the next lookup that needs it.
void ForgetLookups(ScriptTable& p_table) {
  delete p_table.by_function;
  delete p_table.by_code_index;
  delete p_table.by_name;
  p_table.by_function = nullptr;
  p_table.by_code_index = nullptr;
  p_table.by_name = nullptr;
}

// Each script under its name and, when prefixed, under the name without the prefix; a later
// script takes a name over from an earlier one, so that a name finds the last script it names
// (the link looks up every name of the compiled code, most of them built-ins, at each start).
NameIndexMap& ScriptNameIndex(ScriptTable& p_table) {
  // With "tsl_Script_move" at index 2 and "move" at index 5, "move" first maps to 2 and then to 5,
  // while the full name stays at 2.
  if (p_table.by_name) return *p_table.by_name;
  p_table.by_name = new NameIndexMap();
  for (int32_t i = 0; i < p_table.count; ++i) {
    const char* name = p_table.names[i];
    if (!name) continue;
    p_table.by_name->Insert(name, i);
    if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0)
      p_table.by_name->Insert(name + kScriptPrefixLength, i);
  }
  return *p_table.by_name;
}

void DestroyScripts(ScriptTable& p_table) {
  for (int32_t i = 0; i < p_table.count; ++i) {
    delete p_table.scripts[i];
    RuntimeFree(p_table.names[i]);
  }
  MemFree(p_table.scripts);
  MemFree(p_table.names);
  p_table.scripts = nullptr;
  p_table.names = nullptr;
  p_table.count = 0;
  // The counter moves on so that whoever remembers a generation can tell that the scripts it knew
  // are gone.
  ++p_table.generation;
  ForgetLookups(p_table);
}

bool ReadU32(const uint8_t* p_bytes, size_t p_size, size_t p_offset, uint32_t* out_value) {
  // The first test keeps the subtraction from wrapping: with 10 bytes and offset 7, 3 are left and
  // the read fails. On failure out_value stays untouched.
  if (p_offset > p_size || p_size - p_offset < 4) return false;
  // Copied bytewise because the offset need not be aligned for a 32-bit read.
  std::memcpy(out_value, p_bytes + p_offset, 4);
  return true;
}

// The NUL-terminated text at p_offset of the file, or null when it does not end inside it.
const char* TextAt(const uint8_t* p_file, size_t p_file_size, uint32_t p_offset) {
  if (p_offset >= p_file_size) return nullptr;
  const void* end = std::memchr(p_file + p_offset, 0, p_file_size - p_offset);
  return end ? reinterpret_cast<const char*>(p_file + p_offset) : nullptr;
}

const char* WithoutPrefix(const char* p_name) {
  return std::strncmp(p_name, kScriptPrefix, kScriptPrefixLength) == 0 ? p_name + kScriptPrefixLength
                                                                       : p_name;
}

// The "toString" of method values: "function" and the method's name.
void MethodToString(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  // A self that is not a method is passed on as null instead of being cast.
  MethodTextForm(&r_result, IsMethodObject(p_self) ? static_cast<CScriptRef*>(p_self) : nullptr);
}

// Restores the current arguments on every way out.
class ArgumentsScope {
 public:
  // The previous arguments are saved before the body replaces them, so nested calls restore them
  // level by level, also when a script exception passes through.
  ArgumentsScope(RValue* p_values, int32_t p_count) : m_saved(ScriptScripts().arguments) {
    ScriptScripts().arguments = CurrentArguments{p_values, p_count};
  }
  ~ArgumentsScope() { ScriptScripts().arguments = m_saved; }
  ArgumentsScope(const ArgumentsScope&) = delete;
  ArgumentsScope& operator=(const ArgumentsScope&) = delete;

 private:
  CurrentArguments m_saved;
};

}  // namespace

// Only the code block is deleted. The call site and the static struct are merely forgotten, as the
// script does not own them.
CScript::~CScript() {
  delete m_code;
  m_code = nullptr;
  m_compiled = nullptr;
  m_static_struct = nullptr;
  m_code_index = 0;
}

bool CScript::Prepare() {
  // The top bit is masked off for the lookups, so 0x80000005 looks up entry 5. The code block
  // below is still created with the unmasked index.
  const int32_t code_index = m_code_index & 0x7FFFFFFF;
  const CallSite* site = CallSiteAt(code_index);
  // A native function wins over bytecode; bytecode is used only when the call site is absent or
  // has neither kind of function.
  if (!(site && (site->function || site->event_function)) && BytecodeEntryAt(code_index)) {
    // A script of bytecode runs its own code block through the interpreter.
    if (!m_code) m_code = new CCode(m_code_index, 0);
    return true;
  }
  if (!LinkRecord()) return false;
  m_compiled = site;
  return true;
}

void Script_Init() {
  ScriptTable& table = ScriptScripts();
  if (table.scripts)
    platform::DebugConsole().Output("Script_Init called with Script_Main_number %d\n", table.count);
  DestroyScripts(table);
}

// The payload is a count followed by that many file offsets. Each offset leads to a record of two
// 32-bit values: the file offset of the name, then the code index.
bool ScriptTableLoad(const uint8_t* p_payload, size_t p_payload_size, const uint8_t* p_file,
                     size_t p_file_size) {
  uint32_t count = 0;
  // A successful read proves at least 4 bytes, so the subtraction cannot wrap. A payload of 16
  // bytes has room for (16 - 4) / 4 = 3 entries, and a larger count is refused.
  if (!ReadU32(p_payload, p_payload_size, 0, &count) || count > (p_payload_size - 4) / 4) return false;
  // Read every entry before anything changes, so a malformed chunk leaves the table as it was.
  struct Entry {
    const char* name;
    int32_t code_index;
    bool present;
  };
  // Entries skipped below are not written, so their present flag relies on the memory arriving
  // cleared. A count of zero still allocates one element.
  auto* entries = static_cast<Entry*>(MemAlloc(sizeof(Entry) * (count ? count : 1), true));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    // The result needs no test, since the count check above already proved that every offset lies
    // inside the payload.
    ReadU32(p_payload, p_payload_size, 4 + size_t(i) * 4, &offset);
    // A zero offset marks an empty slot. It keeps its index, so the scripts after it do not move
    // down.
    if (offset == 0) continue;
    uint32_t name_offset = 0, code_index = 0;
    const char* name = nullptr;
    // The name offset has to be read before TextAt uses it, which the left-to-right order of the
    // tests ensures.
    if (!ReadU32(p_file, p_file_size, offset, &name_offset) ||
        !ReadU32(p_file, p_file_size, size_t(offset) + 4, &code_index) ||
        !(name = TextAt(p_file, p_file_size, name_offset))) {
      MemFree(entries);
      return false;
    }
    entries[i] = Entry{name, int32_t(code_index), true};
  }
  ScriptTable& table = ScriptScripts();
  DestroyScripts(table);
  table.scripts = static_cast<CScript**>(MemAlloc(sizeof(CScript*) * (count ? count : 1), true));
  table.names = static_cast<char**>(MemAlloc(sizeof(char*) * (count ? count : 1), true));
  table.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!entries[i].present) continue;
    auto* script = new CScript();
    // The script's name points into the file's bytes, while the table keeps a copy of its own. The
    // file must therefore stay in memory for as long as m_name is used.
    script->m_name = entries[i].name;
    script->m_code_index = entries[i].code_index;
    table.scripts[i] = script;
    table.names[i] = DuplicateCString(entries[i].name);
  }
  MemFree(entries);
  return true;
}

// Created on first use and then shared. The object container keeps it alive, as the pointer in the
// table is no reference the collector follows by itself.
VVObjectBase* MethodPrototype() {
  ScriptTable& table = ScriptScripts();
  if (table.method_prototype) return table.method_prototype;
  VVObjectBase* prototype =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::SharedPrototype, false);
  prototype->SetClassName("[[Method]]");
  prototype->m_flags |= kObjectExtensible;
  AddToObjectContainer(prototype);
  table.method_prototype = prototype;
  // Stored first: the "toString" function object takes this prototype as its own.
  RValue to_string;
  RValueInitObject(&to_string, CreateNativeFunctionObject(MethodToString, 0, false));
  StoreOwnMember(prototype, VariableSlotFromName("toString"), &to_string, kMemberHidden);
  return prototype;
}

void ForgetMethodPrototype() {
  // Only the pointer is dropped; the next call of MethodPrototype builds a new object.
  ScriptScripts().method_prototype = nullptr;
}

// Every script is prepared before any global script runs, because global code may call scripts.
// The first script that cannot be prepared ends the work, and then no global script runs.
bool Script_Prepare(const int32_t* p_global_scripts, int32_t p_global_count) {
  ScriptTable& table = ScriptScripts();
  MethodPrototype();
  for (int32_t i = 0; i < table.count; ++i) {
    CScript* script = table.scripts[i];
    if (!script || script->Prepare()) continue;
    ReportRuntimeError("COMPILATION ERROR in Script: %s\n%s", script->m_name ? script->m_name : "",
                       CodeErrorText());
    return false;
  }
  ++table.generation;  // scripts now have their code
  table.global_code =
      static_cast<CCode**>(MemAlloc(sizeof(CCode*) * size_t(p_global_count > 0 ? p_global_count : 1), true));
  table.global_count = p_global_count;
  VVObjectBase* global = GCGlobalStruct();
  for (int32_t j = 0; j < p_global_count; ++j) {
    // A global script may ask for the game to end. The remaining ones are then not run, and their
    // places in the array stay unfilled.
    if (GetRunState().pending_room_change == kRoomChangeEndGame) break;
    // The table owns the block from before it runs until Script_Free or ReleaseScriptTable deletes
    // it.
    table.global_code[j] = new CCode(p_global_scripts[j], 0);
    RValue result;
    RValueInitUndefined(&result);
    ExecuteCodeReportingError(global, global, table.global_code[j], &result, 0);
    RValueFree(&result);
  }
  return true;
}

void Script_Free() {
  ScriptTable& table = ScriptScripts();
  platform::DebugConsole().Output("Script_Free called with %d and global %d\n", table.count,
                                  table.global_count);
  DestroyScripts(table);
  for (int32_t j = 0; j < table.global_count; ++j) delete table.global_code[j];
  MemFree(table.global_code);
  // The pointer and count are reset so that a later ReleaseScriptTable does not delete the same
  // blocks again.
  table.global_code = nullptr;
  table.global_count = 0;
}

namespace detail {

// The scripts, the global scripts' code and the values the table holds.
void ReleaseScriptTable(ScriptTable& p_table) {
  // Works on the table it is handed rather than fetching the shared one, and leaves it empty with
  // an undefined error text.
  DestroyScripts(p_table);
  for (int32_t j = 0; j < p_table.global_count; ++j) delete p_table.global_code[j];
  MemFree(p_table.global_code);
  p_table.global_code = nullptr;
  p_table.global_count = 0;
  RValueFree(&p_table.code_error);
  RValueInitUndefined(&p_table.code_error);
}

}  // namespace detail

const uint64_t& ScriptTableGeneration() {
  return ScriptScripts().generation;
}

int32_t GetScriptCount() {
  return ScriptScripts().count;
}

CScript* GetScriptByIndex(int32_t p_index) {
  const ScriptTable& table = ScriptScripts();
  // Null stands both for an index out of range and for an empty slot inside the table.
  return p_index >= 0 && p_index < table.count ? table.scripts[p_index] : nullptr;
}

bool ScriptExists(int32_t p_index) {
  // Both forms are accepted: kFirstScriptFunction + 3 is brought down to index 3, and a number
  // below the base is taken as an index already.
  if (p_index >= kFirstScriptFunction) p_index -= kFirstScriptFunction;
  return GetScriptByIndex(p_index) != nullptr;
}

// Compares the whole name, prefix included, and returns the plain table index without the function
// base. Walking backwards makes the last of several equal names win, as in the name index.
int32_t FindScriptIndexByFullName(const char* p_name) {
  const ScriptTable& table = ScriptScripts();
  for (int32_t i = table.count - 1; i >= 0; --i)
    if (table.names[i] && std::strcmp(table.names[i], p_name) == 0) return i;
  return -1;
}

int32_t FindScriptIndexByName(const char* p_name) {
  const int32_t* index = ScriptNameIndex(ScriptScripts()).Find(p_name);
  // The result is a function number ready for CallFunctionByIndex: a script at index 3 gives
  // kFirstScriptFunction + 3.
  return index ? kFirstScriptFunction + *index : -1;
}

const char* GetScriptName(int32_t p_index) {
  if (p_index >= kFirstScriptFunction) p_index -= kFirstScriptFunction;
  const ScriptTable& table = ScriptScripts();
  if (p_index < 0 || p_index >= table.count || !table.names[p_index]) return "<undefined>";
  // The text returned points into the table's own copy of the name, so it lasts only until the
  // scripts are destroyed.
  return WithoutPrefix(table.names[p_index]);
}

uint32_t ScriptByFunctionHash(const void* p_entry_point) {
  // Drops the low 8 bits and adds 1: an entry point at 0x140001200 gives 0x1400012 + 1 =
  // 0x1400013. Functions within the same 256 bytes share a hash.
  return uint32_t(uint64_t((int64_t(reinterpret_cast<intptr_t>(p_entry_point)) >> 8) + 1));
}

CScript* FindScriptByFunction(CompiledFunction p_function) {
  ScriptTable& table = ScriptScripts();
  if (!table.by_function) table.by_function = new FunctionScriptMap();
  const void* key = reinterpret_cast<const void*>(p_function);
  // Find returns the place of the stored pointer, so a remembered miss (a null stored there)
  // differs from a function not looked up yet.
  if (CScript** cached = table.by_function->Find(key)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < table.count && !found; ++i) {
    CScript* script = table.scripts[i];
    if (script && script->m_compiled && script->m_compiled->function == p_function) found = script;
  }
  // A miss is stored too, so the table is walked once for each function until the lookups are
  // forgotten.
  table.by_function->Insert(key, found);
  return found;
}

CScript* FindScriptByCodeIndex(int32_t p_code_index) {
  ScriptTable& table = ScriptScripts();
  if (!table.by_code_index) table.by_code_index = new CodeScriptMap();
  if (CScript** cached = table.by_code_index->Find(p_code_index)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < table.count && !found; ++i) {
    CScript* script = table.scripts[i];
    // The index is compared as the code block holds it, without masking the top bit. Scripts
    // without a block are passed over.
    if (script && script->m_code && script->m_code->m_code_index == p_code_index) found = script;
  }
  table.by_code_index->Insert(p_code_index, found);
  return found;
}

int32_t ListScriptIndices(int32_t* p_out, int32_t p_capacity) {
  int32_t count = ScriptScripts().count < p_capacity ? ScriptScripts().count : p_capacity;
  // Numbers are given by position, empty slots included. With 5 scripts and room for 3, the first
  // 3 are written and 3 is returned.
  for (int32_t i = 0; i < count; ++i) p_out[i] = kFirstScriptFunction + i;
  return count;
}

// Tries a script's code block first, then its compiled function; numbers below the script base go
// to the built-ins. False means that nothing callable was found or that the code block failed.
bool CallFunctionByIndex(int32_t p_function, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                         RValue* r_result, RValue* p_args) {
  ArgumentsScope arguments(p_args, p_argc);
  if (p_function >= kFirstScriptFunction) {
    CScript* script = GetScriptByIndex(p_function - kFirstScriptFunction);
    if (!script) return false;
    if (script->m_code) {
      bool ran = ExecuteCode(p_self, p_other, script->m_code, r_result, p_argc);
      if (!ran) {
        // The new text is joined completely before it is stored, because CodeErrorText reads the
        // value that SetCodeErrorText replaces. Nested failures thus gather one "In script" line
        // per level, the outermost first.
        const std::string text = std::string("In script ") +
                                 (script->m_name ? script->m_name : "<undefined>") + ":\n" + CodeErrorText();
        SetCodeErrorText(text.c_str());
      }
      // On this path the arguments are used up, whether the code ran or failed. Resetting them to
      // undefined lets the caller free them again without harm.
      for (int i = 0; i < p_argc; ++i) {
        RValueFree(&p_args[i]);
        RValueInitUndefined(&p_args[i]);
      }
      return ran;
    }
    if (!script->m_compiled || !script->m_compiled->function) return false;
    // Compiled functions take an array of pointers to the arguments, not the values in a row. At
    // least one place is requested even without arguments.
    RValue** pointers =
        static_cast<RValue**>(NurseryAlloc(sizeof(RValue*) * size_t(p_argc > 0 ? p_argc : 1), 8));
    for (int i = 0; i < p_argc; ++i) pointers[i] = &p_args[i];
    script->m_compiled->function(p_self, p_other, *r_result, p_argc, pointers);
    return true;
  }
  const BuiltinFunction* entry = BuiltinFunctionAt(p_function);
  if (!entry) return false;
  // Both scopes last until the routine returns or throws, so the running built-in and its stack
  // frame are taken back on either way out.
  CurrentBuiltinScope running(entry);
  FrameScope frame(entry->name, -1);
  CallBuiltinRoutine(entry->function, entry->argument_count, *r_result, p_self, p_other, p_argc, p_args);
  return true;
}

bool CallFunctionByIndexWithArgs(int32_t p_function, VVObjectBase* p_self, VVObjectBase* p_other,
                                 RValue* r_result, ArrayRecord* p_args) {
  // A null array means no arguments. The array's own elements are passed, not copies, so a script
  // run from a code block leaves them undefined.
  return CallFunctionByIndex(p_function, p_self, p_other, p_args ? p_args->m_length : 0, r_result,
                             p_args ? p_args->m_elements : nullptr);
}

const char* CodeErrorText() {
  return StringText(ScriptScripts().code_error);
}
void SetCodeErrorText(const char* p_text) {
  RValueSetStringCopy(&ScriptScripts().code_error, p_text);
}

CurrentArguments& GetCurrentArguments() {
  // Returned by reference, so the caller sees the live record, which changes as calls begin and
  // end.
  return ScriptScripts().arguments;
}

}  // namespace script
