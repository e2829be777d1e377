#pragma once
// The script runtime as the rest of the runner and the compiled game call it. Declared here: the
// built-in function table (compiled code calls an entry by its index, which never changes), the
// built-in variable table (a variable's position is its slot id) and the asset kinds with their
// lookups by index and by name, which every subsystem that owns assets registers at start-up.
// Included, as the value interface every caller uses: the value type `RValue` with its
// conversions, comparison and text forms; strings, arrays, structs and method values; the memory
// manager with its record pool and the garbage collector's write barrier; variables by slot;
// built-in arguments; calls and runtime errors; the code link record and the instance directory
// other subsystems fill in.
//
// Public beside this header, for the few callers that need them: the runtime's inner tables and
// its start-up, loading and per-frame controls (Script_Host.h); the UTF-8 text functions
// (Utf8_Text.h); the stack of code frames (Code_StackTrace.h); script exceptions from compiled
// code (Script_Exception.h); the arithmetic that compiled code calls (Value_Operators.h); the
// growable byte buffer (Buffer_Grow.h). The rest of runner/script/ is the runtime's own.
//
// Function index spaces: -1 none; 0 to count - 1 built-ins; 100000 + n script n; 500000 + n
// extension function n. The built-in function table grows by 500 entries at a time; the
// variable table is fixed at 500 entries, instance variables first, so the registration order
// fixes every slot id.
//
// Invariants: the value's reference rule lives in Value.h alone; every store of a reference into
// a collected object goes through the collector's write barrier; a script error leaves the
// runtime as it was before the failing operation. The tables are filled at start-up and read-only
// while the game runs. Asset-kind registrations are plain function pointers and outlive a run.
//
// Threads: script code, values (other than string counts), the collector's bookkeeping and the
// tables run on the main thread; the memory manager and string counts may be used from any
// thread. Each header below says more.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "runner/script/Array_Record.h"
#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Builtin_Types.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Link.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_RecordPool.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value.h"
#include "runner/script/Value_Compare.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Access.h"

namespace script {

// ---- The built-in function table ----

inline constexpr int32_t kFirstScriptFunction = 100000;
inline constexpr int32_t kFirstExtensionFunction = 500000;

struct BuiltinFunction {
  const char* name;  // the registrant's static text, never copied
  BuiltinRoutine function;
  int32_t argument_count;           // -1: variable
  NumberRoutine numbers = nullptr;  // or the routine's number form (Builtin_Types.h)
};

void RegisterBuiltinFunction(const char* p_name, BuiltinRoutine p_function, int32_t p_argument_count,
                             NumberRoutine p_numbers = nullptr);
// Replaces the function of the first entry named p_name (its number form goes with the old
// routine); nothing when none matches.
void ReplaceBuiltinFunction(const char* p_name, BuiltinRoutine p_function);
// Resolves a name: scripts first, then extension functions, then built-ins (first match).
bool FindFunctionIndexByName(const char* p_name, int32_t* out_index);
// Copies the entry's fields; outputs untouched for an index outside the table.
void GetBuiltinFunctionInfo(int32_t p_index, const char** out_name, BuiltinRoutine* out_function,
                            int32_t* out_argument_count);
const BuiltinFunction* BuiltinFunctionAt(int32_t p_index);
// A number that changes whenever an entry is added or replaced or the table is cleared: a caller
// that keeps an entry (or its address) across calls takes it again when the number moved.
[[nodiscard]] uint32_t BuiltinTableGeneration();
int32_t BuiltinFunctionCount();
int32_t BuiltinFunctionCapacity();
void ClearBuiltinFunctions();

// The checking flag of built-ins (on by default; release mode turns it off): extra warnings,
// such as a grid's mixed-kind comparisons, are printed only while it is on.
[[nodiscard]] bool BuiltinCheckingEnabled();
void SetBuiltinChecking(bool p_on);

// The running built-in's entry (null when none runs); argument errors name it.
const BuiltinFunction* CurrentBuiltin();
// The running built-in's name, or "" when none runs.
const char* CurrentBuiltinName();

// Makes an entry current for the scope of a call and restores the previous one on every exit.
class CurrentBuiltinScope {
 public:
  explicit CurrentBuiltinScope(const BuiltinFunction* p_entry);
  ~CurrentBuiltinScope();
  CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
  CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

 private:
  const BuiltinFunction* m_saved;
};

// ---- The built-in variable table ----

inline constexpr int32_t kBuiltinVariableCapacity = 500;
// Slot ids below this bound are treated as built-in by the access routines.
inline constexpr int32_t kBuiltinSlotBound = 10000;
// The element index of an access without index.
inline constexpr int32_t kNoElementIndex = INT32_MIN;

using BuiltinGetter = bool (*)(VVObjectBase* p_self, int32_t p_index, RValue* r_out);
using BuiltinSetter = bool (*)(VVObjectBase* p_self, int32_t p_index, const RValue* p_value);

struct BuiltinVariable {
  char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;
  bool settable;
};

// One variable as its owner offers it for registration.
struct BuiltinVariableRow {
  const char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;  // null: read-only
};

// Clears the table and makes an empty name map (the groups register afterwards).
void ResetBuiltinVariableTable();
// Records the used count as the instance-variable count (after the instance group).
void MarkBuiltinInstanceVariablesEnd();
void RegisterBuiltinVariable(const char* p_name, BuiltinGetter p_getter, BuiltinSetter p_setter);
void RegisterBuiltinVariableRows(std::span<const BuiltinVariableRow> p_rows);
// Registers the names of p_order in that order, each from the first of p_sources that offers
// it; a name none offers is left out.
void RegisterBuiltinVariablesInOrder(std::span<const char* const> p_order,
                                     std::initializer_list<std::span<const BuiltinVariableRow>> p_sources);
// The variables the script runtime owns: the running script's arguments and the last error.
std::span<const BuiltinVariableRow> ScriptVariableRows();
// The slot id of a built-in variable, or -1.
int32_t FindBuiltinVariable(const char* p_name);
// The name of a slot id; "<unknown built-in variable>" outside the table.
const char* GetBuiltinVariableName(int32_t p_slot);
// Sets r_out unset, then calls the getter; false for an id outside the table.
bool GetBuiltinVariable(VVObjectBase* p_self, int32_t p_slot, int32_t p_index, RValue* r_out);
const BuiltinVariable* BuiltinVariableAt(int32_t p_slot);
int32_t BuiltinVariableCount();
int32_t BuiltinInstanceVariableCount();
void ClearBuiltinVariables();

// ---- Asset kinds ----

enum class AssetKind : int32_t {
  Object = 0,
  Sprite = 1,
  Sound = 2,
  Room = 3,
  Path = 4,
  Script = 5,
  Font = 6,
  Timeline = 7,
  Shader = 8,
  Sequence = 9,
  AnimCurve = 10,
  ParticleSystem = 11,
  Tilemap = 12,  // a reference tag only: no table, no names
  Tileset = 13,
};
inline constexpr int32_t kAssetKindCount = 14;
inline constexpr uint32_t kAssetTagBase = 0x1000000;

[[nodiscard]] constexpr uint32_t AssetTag(AssetKind p_kind) {
  return kAssetTagBase | uint32_t(p_kind);
}
// The display name: "object", "sprite", ..., "animation curve", "tile set"; "unknown" otherwise.
[[nodiscard]] const char* AssetKindName(int32_t p_kind);

// The asset's name, or null when no asset of that kind has the index.
using AssetNameOf = const char* (*)(int32_t p_index);
// The index of the asset with exactly that name, or a negative number.
using AssetIndexOf = int32_t (*)(const char* p_name);
void RegisterAssetKind(AssetKind p_kind, AssetNameOf p_name_of, AssetIndexOf p_index_of);

// The asset's name, or null (a negative index, kind 12, an unknown kind, no such asset). For
// scripts: from 100000 a script's name, below the built-in count the built-in's name.
[[nodiscard]] const char* AssetGetName(int32_t p_index, int32_t p_kind);
// The first kind that knows the name wins, in the fixed order: object, sprite, sound, tile set,
// path, font, timeline, script (index with its 100000 offset), built-in function (reported as a
// script, with its table index), room, shader, sequence, animation curve, particle system.
// Returns the index and writes the kind; -1 (kind untouched) when nothing has that name.
[[nodiscard]] int32_t AssetFindByName(const char* p_name, int32_t* r_kind);

}  // namespace script
