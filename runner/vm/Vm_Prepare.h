#pragma once
// Pre-decoding: code bytes are decoded once into an array of handler entries, one for each
// instruction (plus a spare one for the end), an index map from each code word to the instruction
// that starts there (-1 inside an operand), the fast loop's fused steps (Vm_Fused.h) and its
// decoded instructions (the handler, the step, the word and the offsets in one entry). Buffers over the
// same bytes share one prepared form (`PreparedCodeTable`, keyed by the bytes' address); the form
// counts the buffers that use it and goes with the last.
//
// A form is made only for bytes the verifier accepts, and each entry offset a code block starts at
// is verified before it first runs; the try handlers the verifier found are the only offsets the
// try hook accepts.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/vm/Bytecode_Verify.h"
#include "runner/vm/Vm_Frame.h"
#include "runner/vm/Vm_Fused.h"

namespace vm {

// A direct call's script resolved (at pre-decoding, again at a call once the table has changed):
// the code of a script of bytecode as of the script table's generation, 0 when none is held, and
// whether the code itself allows the call a plain level (CodeTakesPlainLevel).
struct ScriptCallCache {
  uint64_t generation = 0;
  CCode* code = nullptr;
  bool plain = false;
};

// What the fast loop reads of an instruction: its handler, the fused step that starts there (or
// null), its word, its offset and the offset of the instruction after it; for a verified entry,
// the stack room a level that starts there needs; for a direct call of a script, its resolved
// script. The entry past the last one stands for the end
// of the code. The entries stay where they are from pre-decoding to the form's end: frames and
// steps point at them.
//
// The fast loop does not test the stack's headroom before each instruction: a level is given
// `entry_room` bytes below its stack pointer when it starts, kStackHeadroom past the deepest
// stack the verifier found from its entry. Each instruction has one depth on every path, so
// kStackHeadroom stays free before each; a call gives its caller the stack back as it left it
// (a moved block only has more room), and a try handler's stack is the one the verifier followed.
struct DecodedInstruction {
  VMInstructionHandler handler = DoEnd;
  const FusedStep* step = nullptr;
  uint32_t word = 0;
  int32_t offset = 0;
  int32_t next_offset = 0;
  int32_t entry_room = 0;           // 0: not a verified entry
  ScriptCallCache* call = nullptr;  // the handler VMCallScriptDirect's own (PreparedCode::script_calls)
  bool keeps_cells = false;         // HandlerKeepsCells: the fast loop begins no cell epoch before it
};

// Whether the handler p_handler of instruction p_word leaves the fused steps' cells (Vm_Fused.h)
// as they are, or begins a new cell epoch itself wherever it may change them, so that the fast
// loop need not begin one before it: the pushes of constants and of arguments, the conversion
// of an int32 to a value, the local push and store, the sum, difference and product of two
// values, the calls of scripts and methods and the return of a value. Each of these begins one itself on
// every way but its common case, which shares, frees and makes nothing, calls nothing out and throws nothing
// (a plain call level and its return keep their own rule, Vm_State.h's BeginLevelEpoch).
[[nodiscard]] bool HandlerKeepsCells(VMInstructionHandler p_handler, uint32_t p_word);

// Whether the instruction p_word, its operand at p_operand, calls a script by its number (the
// handler VMCallScriptDirect, which resolves it once and keeps it in the entry's `call`).
[[nodiscard]] bool CallsScriptDirectly(uint32_t p_word, const uint8_t* p_operand);

// Makes the instruction at p_offset of the running code (an instruction start, or the code's end)
// the frame's next one: its offset and its entry.
inline void GoToOffset(VMFrame* p_frame, int32_t p_offset) {
  p_frame->pc = p_offset;
  p_frame->next = p_frame->decoded + p_frame->index_map[uint32_t(p_offset) / 4];
}

class PreparedCode final : public script::IPreparedCode {
 public:
  PreparedCode(const uint8_t* p_key, int32_t p_size) : key(p_key), size(p_size) {}
  void AddUser() override { ++users; }
  // The last user removes the form from the table and frees it.
  void DropUser() override;

  // Whether p_offset was found as a try handler of a verified entry.
  [[nodiscard]] bool IsHandler(int32_t p_offset) const;
  // The stack room a level that starts at p_entry, a verified entry, needs (DecodedInstruction);
  // the first verified entry's, the one nearly every call takes, without a look-up.
  [[nodiscard]] int32_t EntryRoom(int32_t p_entry) const {
    if (p_entry == first_entry) [[likely]]
      return first_entry_room;
    return decoded[size_t(index_map[uint32_t(p_entry) / 4])].entry_room;
  }

  const uint8_t* key;
  int32_t size;
  int32_t users = 0;
  std::vector<VMInstructionHandler> handlers;  // instruction count + 1
  std::vector<int32_t> index_map;              // size / 4 + 1
  std::vector<DecodedInstruction> decoded;     // instruction count + 1
  std::vector<FusedStep> fused_steps;
  bool steps_keep = false;  // a step keeps what it found (StepKeepsFound): a level needs an epoch of its own
  std::vector<ScriptCallCache> script_calls;  // one for each direct call of a script
  std::vector<Variant> variants;
  std::vector<int32_t> verified_entries;
  int32_t first_entry = -1;  // verified_entries' first, its room and its entry
  int32_t first_entry_room = 0;
  const DecodedInstruction* first_entry_at = nullptr;
  std::vector<HandlerEntry> try_handlers;
  // Whether the breakpoint table arms a word in these bytes, as of its epoch (Vm_Debug.h).
  uint64_t breakpoint_epoch = 0;
  bool holds_breakpoints = false;
};

// Makes p_entry, a verified entry of p_prepared (the frame's running form), the frame's next
// instruction; the first verified entry's, the one nearly every call takes, without a look-up.
inline void GoToEntry(VMFrame* p_frame, const PreparedCode& p_prepared, int32_t p_entry) {
  p_frame->pc = p_entry;
  p_frame->next = p_entry == p_prepared.first_entry
                      ? p_prepared.first_entry_at
                      : p_frame->decoded + p_frame->index_map[uint32_t(p_entry) / 4];
}

// The offset of the caller's instruction a called level's record returns to.
inline int32_t ReturnOffset(const VMCallRecord& p_record) {
  return p_record.return_next ? p_record.return_next->offset : 0;
}

// The prepared form of p_buffer, made or shared, with p_entry verified. Null, with the
// verifier's text and offset, when the verifier refuses the bytes from that entry.
PreparedCode* PrepareBuffer(VMBuffer* p_buffer, int32_t p_entry, std::string* out_error, int32_t* out_offset);
// Resolves the script of a direct call of function number p_function into r_cache when it is a
// script of bytecode; false, with the cache emptied, for any other.
// p_argc: the call's argument count.
bool ResolveScriptCall(int32_t p_function, int32_t p_argc, ScriptCallCache* r_cache);
// Whether a call of p_code with p_argc arguments can take a plain level as far as the code alone
// decides: no constructor, no locals object, no more arguments declared than passed.
inline bool CodeTakesPlainLevel(const CCode* p_code, int32_t p_argc) {
  const uint32_t flags = p_code->m_code_flags;
  return !(flags & script::kCodeConstructor) &&
         ((flags & script::kCodeWithoutLocals) || p_code->m_locals <= 0) &&
         p_argc >= int32_t(p_code->m_arguments);
}
// The verifier's view of the runtime's tables now.
VerifyLimits CurrentVerifyLimits();

}  // namespace vm
