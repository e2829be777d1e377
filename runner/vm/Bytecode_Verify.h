#pragma once
// The verifier: what a code block must satisfy before its first instruction runs, because the
// interpreter decodes each block once and then trusts its bytes.
//
// From an entry offset it follows every path of the block with the types of the values on the
// stack, and refuses the block when:
//   - an instruction or its operand runs past the block, or its opcode byte, types or
//     sub-operation name no defined instruction;
//   - a branch leaves the block or lands inside an operand (the block's end is a valid target);
//   - a constant string, function or variable index lies outside its table;
//   - an instruction takes values the stack does not hold, or of other types than it reads
//     (so that no instruction ever reads a raw number as a reference);
//   - paths meet with different stacks;
//   - the stack would grow past kMaxStackDepth, or one instruction would push more than
//     kStackHeadroom - 16 bytes.
// Because paths meet only with equal stacks, each instruction has one stack depth from the
// entry; the deepest (`max_depth`, before or after any instruction) bounds every path, so the
// interpreter makes that room once when a level starts rather than before each instruction.
// Code that no path reaches is not looked at and never runs: the dispatch only reaches it
// through a checked branch or through the try handlers the verifier found.
//
// Try handlers: a call of the try-hook built-in whose two arguments are constants names the
// offsets of a catch and a finally block; each becomes an entry of the block, reached with the
// stack as it stood below the call's arguments plus the thrown value. The interpreter accepts
// only these offsets when the hook runs.
//
// No state; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// Bytes that the interpreter keeps free below the stack pointer before every instruction.
inline constexpr int32_t kStackHeadroom = 1024;
// The deepest stack a verified block may build, in bytes.
inline constexpr int32_t kMaxStackDepth = 1 << 20;
// The record a `with` loop keeps on the stack.
inline constexpr int32_t kEnvRecordSize = 48;

// What the verifier needs to know of the tables the code refers to.
struct VerifyLimits {
  int32_t string_count = 0;       // constant strings: indices 0 to count - 1
  int32_t builtin_count = 0;      // built-ins: 0 to count - 1
  int32_t script_count = 0;       // scripts: 100000 to 100000 + count - 1 (extension functions,
                                  // above 500000, are checked when called)
  int32_t variable_slot_end = 0;  // script variables: 100000 to end - 1; 0: not checked
  int32_t try_hook_index = -1;    // the try-hook built-in, -1 when none is registered
};

// How the pre-decoding must dispatch an instruction the verifier classified.
enum class Variant : uint8_t {
  Plain = 0,
  EnvValueTarget = 1,  // a `pushenv` whose target is the value below the number (-9)
};

struct HandlerEntry {
  int32_t offset;
  int32_t depth;  // bytes on the stack below the thrown value
};

struct VerifyResult {
  bool ok = false;
  int32_t error_offset = -1;
  std::string error;      // what is wrong at error_offset
  int32_t max_depth = 0;  // bytes: the deepest stack of any path from the entry
  int32_t instruction_count = 0;
  std::vector<Variant> variants;  // by instruction number
  std::vector<HandlerEntry> handlers;
};

enum class Op : uint8_t;
enum class DataType : uint8_t;

// The result type of a two-operand arithmetic instruction (not `set`) whose operands have the
// static types given: a variable when either is one; false when the pair has no result.
bool TypedResultOf(Op p_op, DataType p_left, DataType p_right, DataType* out_result);

// Verifies p_code (p_size bytes) from p_entry with an empty stack.
[[nodiscard]] VerifyResult VerifyCode(const uint8_t* p_code, int32_t p_size, int32_t p_entry,
                                      const VerifyLimits& p_limits);

}  // namespace vm
