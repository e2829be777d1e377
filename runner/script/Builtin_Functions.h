#pragma once
// The built-in function table: every function scripts can call by name that the runner
// implements natively. An entry's index is its position and never changes; compiled code calls
// built-ins by index. Registration grows the table by 500 entries at a time.
//
// Function index spaces: -1 none; 0 to count - 1 built-ins; 100000 + n script n;
// 500000 + n extension function n.
//
// Threads: main thread only; no lock.

#include <cstdint>

#include "runner/script/Builtin_Types.h"

namespace script {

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

}  // namespace script
