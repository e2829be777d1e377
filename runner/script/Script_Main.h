#pragma once
// Scripts: the named functions of the game.
//
// Every script the game data declares ("SCPT") becomes a `CScript` in the script table; a
// script is referred to by number as 100000 + its index, beside built-ins (from 0) and
// extension functions (from 500000). A script of a compiled game is bound to the call site of
// its code index; calling it calls that entry point. Main thread only.

#include <cstddef>
#include <cstdint>

#include "runner/script/Code_Link.h"
#include "runner/script/Value.h"

namespace script {

class CCode;

class CScript {
 public:
  CScript() = default;
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Binds the script to its code index's call site; false without a link record.
  bool Prepare();
  CCode* GetCode() const { return m_code; }

  CCode* m_code = nullptr;
  const CallSite* m_compiled = nullptr;
  VVObjectBase* m_static_struct = nullptr;
  int32_t m_code_index = 0;
  const char* m_name = nullptr;  // points into the game data image
};

void Script_Init();
// Builds the table from the "SCPT" payload; p_file/p_file_size bound every offset read.
// False (and nothing changed) for a malformed chunk.
bool ScriptTableLoad(const uint8_t* p_payload, size_t p_payload_size, const uint8_t* p_file,
                     size_t p_file_size);
// Binds every script and runs the global scripts (code indices from the "GLOB" list).
bool Script_Prepare(const int32_t* p_global_scripts, int32_t p_global_count);
void Script_Free();

int32_t GetScriptCount();
CScript* GetScriptByIndex(int32_t p_index);
// The script table's generation: it changes whenever the table's scripts or their code may have
// (a data file's table loaded, the table freed, its scripts bound), so that what was looked up in
// it under one generation holds while the generation does. Never 0. The counter stays at one
// address for the runtime's life, so a caller may keep a pointer to it for a run.
const uint64_t& ScriptTableGeneration();
bool ScriptExists(int32_t p_index);
int32_t FindScriptIndexByFullName(const char* p_name);
int32_t FindScriptIndexByName(const char* p_name);
const char* GetScriptName(int32_t p_index);
// The script whose compiled function p_function is (the lowest index when several share it), or
// null. Every answer, null included, is cached until the scripts are released, so the table is
// scanned once per entry point and an answer never names a script of an earlier run.
CScript* FindScriptByFunction(CompiledFunction p_function);
// The cache's hash of an entry point: the address as a signed 64-bit value shifted right by 8,
// plus 1, cut to 32 bits (the cache keeps 31 of them, a hash of 0 stored as 1).
[[nodiscard]] uint32_t ScriptByFunctionHash(const void* p_entry_point);
CScript* FindScriptByCodeIndex(int32_t p_code_index);
// Appends 100000 + i for every script slot to p_out (capacity p_capacity); returns the count.
int32_t ListScriptIndices(int32_t* p_out, int32_t p_capacity);

// Calls a function by number; false when the number names none.
bool CallFunctionByIndex(int32_t p_function, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                         RValue* r_result, RValue* p_args);
bool CallFunctionByIndexWithArgs(int32_t p_function, VVObjectBase* p_self, VVObjectBase* p_other,
                                 RValue* r_result, struct ArrayRecord* p_args);

// The text of the last failed code-block run.
const char* CodeErrorText();
void SetCodeErrorText(const char* p_text);

// The argument array and count that running code reads its arguments from.
struct CurrentArguments {
  RValue* values = nullptr;
  int32_t count = 0;
};
CurrentArguments& GetCurrentArguments();

// The shared function prototype ("[[Method]]"), made by Script_Prepare or on first use.
VVObjectBase* MethodPrototype();
void ForgetMethodPrototype();

}  // namespace script
