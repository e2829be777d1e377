#pragma once
// The script subsystem's state, held by its owner (Script_Owner.h): the instances' record pool,
// the collector and its thread, the scratch arena, the tables of built-in functions and
// variables, compiled code, scripts, variable names and globals, the error records, the
// interpreter's link and pending exception, the value, text and array settings, and the services
// other subsystems install (instance directory, hooks, asset lookups, handle checks). Script code
// only; other subsystems use the functions of the modules that keep each part.
//
// Invariants: nothing of the subsystem lives outside this struct except the memory manager, the
// variable cells' pool and the interned object classes, which serve before the owner is made and
// after it is freed; the values held here are released by the owner before the collector's
// tables go; the instances' record pool is freed last, with every chunk it made.
//
// Threads: the main thread, except the collector thread's record (its own lock), the scratch
// arena and the record pool (their own locks) and the collector's batch, which the collector
// thread works on while the main thread waits for it.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Code_Bytecode.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Link.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_State.h"
#include "runner/script/Handle_Checks.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Memory_RecordPool_Parts.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Object_Class_Records.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Value_Compare.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Hooks.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Access.h"

namespace script::detail {

// The collector thread and the batch handed to it (GC_Thread.cpp).
struct CollectorThread {
  std::mutex lock;  // guards the fields below and the batch
  std::condition_variable wake;
  std::condition_variable finished;
  uint32_t requested = 0;
  uint32_t done = 0;
  bool exit = false;
  std::thread thread;
  VVObjectBase** batch = nullptr;
  int32_t batch_count = 0;
  int32_t batch_capacity = 0;
  GCArrayThing** stale_arrays = nullptr;  // holders of the previous batch, deleted by this one
  int32_t stale_count = 0;
  int32_t stale_capacity = 0;
  std::atomic<int64_t> work_time_us{0};
};

// The built-in function table and the call being run (Builtin_Functions.cpp).
struct BuiltinFunctionTable {
  BuiltinFunction* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  uint32_t generation = 1;          // see BuiltinTableGeneration
  NameIndexMap* by_name = nullptr;  // the first entry of each name; current while the generation
  uint32_t by_name_generation = 0;  // is this one
  const BuiltinFunction* current = nullptr;
  bool checking = true;
};

// The built-in variable table (Builtin_Variables.cpp).
struct BuiltinVariableTable {
  BuiltinVariable entries[kBuiltinVariableCapacity] = {};
  int32_t used = 0;
  int32_t instance_count = 0;
  NameIndexMap* names = nullptr;
};

// Calls from compiled code (Code_Calls.cpp).
using StaticStructCache = RobinHoodMap<int32_t, VVObjectBase*, Int32KeyTraits>;
struct CallState {
  int32_t pending_constructions = 0;
  StaticStructCache* static_structs = nullptr;
  ExtensionFunctionsSlot extensions;
};

// The compiled code table and the data file's bytecode entries (Code_Main.cpp,
// Code_Bytecode.cpp).
struct CodeTable {
  std::vector<BytecodeEntry> bytecode;  // by code index; code_index -1 where there is none
  std::vector<const char*> strings;     // the bytecode's constant strings
  CCode** entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  CCode* list_head = nullptr;
  int32_t list_count = 0;
  bool execution_off = false;
  CompiledCodeLinkRecord* link = nullptr;
};

// The error records (Error_Report.cpp).
struct ErrorRecords {
  ErrorState state;
  ErrorContext context;
  ErrorOutletSlot outlet;
  RValue last_error;  // a string, or undefined
  // The error form: the text the dialog shows and whether it offers "Ignore".
  char* form_text = nullptr;
  bool form_allows_ignore = false;

  ErrorRecords() { RValueInitUndefined(&last_error); }
};

// The script table and its lookups (Script_Main.cpp).
struct ScriptByFunctionKeyTraits {
  static uint32_t Hash(const void* p_key) { return ScriptByFunctionHash(p_key); }
  static bool Equal(const void* p_a, const void* p_b) { return p_a == p_b; }
};
using FunctionScriptMap = RobinHoodMap<const void*, CScript*, ScriptByFunctionKeyTraits>;
using CodeScriptMap = RobinHoodMap<int32_t, CScript*, Int32KeyTraits>;
struct ScriptTable {
  CScript** scripts = nullptr;
  char** names = nullptr;
  int32_t count = 0;
  CCode** global_code = nullptr;
  int32_t global_count = 0;
  FunctionScriptMap* by_function = nullptr;
  CodeScriptMap* by_code_index = nullptr;
  NameIndexMap* by_name = nullptr;  // keys point into `names`
  RValue code_error;
  VVObjectBase* method_prototype = nullptr;
  CurrentArguments arguments;
  // Changes whenever the scripts or their code may have (ScriptTableGeneration).
  uint64_t generation = 1;

  ScriptTable() { RValueInitUndefined(&code_error); }
};

// A growable list of owned name copies (Variable_Names.cpp).
struct NameList {
  char** names = nullptr;
  int32_t used = 0;
  int32_t capacity = 0;

  // Empties the list and reserves p_capacity entries; a capacity that cannot be had (or one
  // below 1) reserves none, and the list grows as names arrive.
  void Reset(int32_t p_capacity);
  // Appends a copy; grows to (capacity * 3 + 2) / 2 when full.
  int32_t Append(const char* p_name);
  // Stores a copy at p_position, growing the list to cover it; new entries in between are empty.
  void PlaceAt(int32_t p_position, const char* p_name);
};

// The variable name tables (Variable_Names.cpp).
struct VariableNameTables {
  NameList script_names;
  NameList global_names;
  NameList load_time_names;
  NameIndexMap* name_map = nullptr;  // keys are copies owned by `map_keys`
  NameList map_keys;
  bool old_layout = false;
  int32_t dispose_slot = -1;  // the slot the map gives "@@Dispose@@", -1 while it gives none

  VariableNameTables();
};

// The global variables' flags (Variable_Global.cpp).
struct GlobalTables {
  uint8_t* flags = nullptr;
  int32_t flag_count = 0;
  int32_t global_count = 0;
};

// The objects' prototypes, container and member hooks (Object_Kinds.cpp, Object_Runtime.cpp),
// the recycled objects and the weak-reference lists of the objects flagged kObjectWeakRefs, by
// object (Object_Base.cpp; their lock covers an object freed on the collector thread).
struct ObjectRecords {
  VVObjectBase* struct_prototype = nullptr;
  VVObjectBase* object_prototype = nullptr;
  GCObjectContainer* container = nullptr;
  DefaultMemberHooks default_hooks;
  RecycledLists recycled;
  std::unordered_map<const VVObjectBase*, WeakRefList*> weak_refs;
  std::mutex weak_refs_lock;
  ClassRecords classes;  // the interned object classes
};

// The interpreter's link, its switches and its pending exception (Script_Interpreter.cpp), the
// exception handler (Script_Exception.cpp).
struct ExceptionRecords {
  InterpreterSlot link;
  InterpreterSwitches switches;
  InterpreterExceptionState interpreter;
  RValue handler;

  ExceptionRecords() {
    RValueInitUndefined(&interpreter.pending_value);
    RValueInitUndefined(&handler);
  }
};

// Variable access (Variable_Access.cpp).
struct VariableRecords {
  InstanceDirectorySlot directory;
  RollbackChecks rollback;
  bool instance_not_found = false;
};

// The value settings: conversions, comparison, text forms, and whether the object runtime that
// conversions of structs go through is started (Value_*.cpp).
struct ValueRecords {
  ConversionSettings conversion;
  double compare_epsilon = kDefaultCompareEpsilon;
  bool object_runtime = false;
  TextFormState text;
};

// What other subsystems install: the asset lookups (Asset_Kinds.cpp) and handle checks
// (Handle_Checks.cpp).
struct AssetLookups {
  AssetNameOf name_of = nullptr;
  AssetIndexOf index_of = nullptr;
};
struct HandleChecks {
  std::vector<std::pair<uint32_t, HandleCheck>> by_tag;
  std::vector<std::pair<uint32_t, HandleCheck>> by_category;
};

}  // namespace script::detail

namespace script {

// In the order the owner makes them; it frees them in the documented order of ~ScriptSystem.
// The record pool comes first, so that it goes last: every instance in it is gone by then.
struct ScriptState {
  detail::RecordPool records;
  ScratchArena nursery{"NurseryMutex"};
  detail::VariableRecords variables;
  Collector gc;
  detail::CollectorThread collector_thread;
  detail::ObjectRecords objects;
  detail::BuiltinFunctionTable builtin_functions;
  detail::BuiltinVariableTable builtin_variables;
  detail::CallState calls;
  detail::CodeTable code;
  detail::ScriptTable scripts;
  detail::VariableNameTables names;
  detail::GlobalTables globals;
  detail::ErrorRecords errors;
  detail::ExceptionRecords exceptions;
  detail::ValueRecords values;
  ArrayRuntime arrays;
  ArrayIndexError index_error{};
  std::array<detail::AssetLookups, kAssetKindCount> asset_lookups;
  detail::HandleChecks handle_checks;
  RunState run;
  StackTraceFrame* innermost_frame = nullptr;  // the stack trace's innermost frame
  bool main_thread_set = false;
};

}  // namespace script

namespace script::detail {

// Set-up and release of the parts that hold memory of their own, for the owner (each in the
// module that keeps the part).
void InitCollector(Collector& p_gc);
void ReleaseCollector(Collector& p_gc);
void ReleaseCollectorThread(CollectorThread& p_worker);
void ReleaseScriptTable(ScriptTable& p_table);
void ReleaseVariableNames(VariableNameTables& p_tables);

}  // namespace script::detail
