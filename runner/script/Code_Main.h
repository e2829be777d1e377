#pragma once
// Code blocks and the code executor.
//
// Every event handler, script, global script and room creation code runs through a `CCode`:
// one block per entry of the game's code table, pointing at the compiled function of that code
// index, or holding the bytecode of the data file's code entry for the interpreter). Blocks live
// in the code table (by table index) and in the code list (by code index). Main thread only.

#include <cstdint>

#include "runner/script/Code_Link.h"
#include "runner/script/Value.h"

namespace script {

class VMBuffer;
struct BytecodeEntry;

class CCode {
 public:
  CCode(int32_t p_code_index, int32_t p_code_kind);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  uint8_t m_kind = 0;  // 1 or 2 run code; 3 holds a constant value
  const char* m_display_text = "";
  RValue m_value;                         // the result of a kind-3 block
  VMBuffer* m_bytecode = nullptr;         // owned; null for compiled code
  const uint8_t* m_line_table = nullptr;  // pairs {u32 code offset, u32 source position}
  int32_t m_line_table_size = 0;          // in bytes
  const char* m_source = nullptr;         // the bytecode's source text, or none
  int32_t m_start_offset = 0;             // where the bytecode begins to run
  const char* m_name = "";
  int32_t m_code_index = -1;
  const CallSite* m_compiled = nullptr;
  bool m_unlisted = false;
  bool m_outside_table = false;  // its code index names no entry of the compiled code
  bool m_is_script = false;
  uint16_t m_locals = 0;
  uint16_t m_arguments = 0;
  uint8_t m_code_flags = 0;
  VVObjectBase* m_static_struct = nullptr;
  CCode* m_next = nullptr;

 private:
  void TakeBytecode(const BytecodeEntry& p_entry, bool p_constructor);
};

// Appends a block for p_code_index (none for -1) and returns its table index.
int32_t CodeTableAdd(int32_t p_code_index, int32_t p_code_kind);
CCode* CodeTableGet(int32_t p_table_index);
int32_t CodeTableCount();
void CodeTableFree();
// The first block of the code list, and the list's length.
CCode* CodeListHead();
int32_t CodeListCount();

// Runs a block with self and other; always true for a compiled game.
bool ExecuteCode(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result, int p_argc);
// As ExecuteCode; a failed run reports the code error text.
bool ExecuteCodeReportingError(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result,
                               int p_argc);
// As ExecuteCode; a failed run makes the result the string "ERROR".
bool ExecuteCodeOrErrorText(VVObjectBase* p_self, VVObjectBase* p_other, CCode* p_code, RValue* r_result,
                            int p_argc);

// The compiled event function a run of p_code comes down to (ExecuteCode then only clears the
// pending error and calls it), or null when the run takes another road.
CompiledEventFunction DirectEventFunction(const CCode* p_code);

// The -oldexec switch: when set no code runs and every run reports success.
void SetCodeExecutionOff(bool p_off);

}  // namespace script
