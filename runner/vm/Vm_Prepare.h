#pragma once
// Pre-decoding: code bytes are decoded once into an array of handler entries, one for each
// instruction (plus a spare one for the end), an index map from each code word to the instruction
// that starts there (-1 inside an operand), and the fast loop's operation codes. Buffers over the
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

namespace vm {

// The fast loop's operations: 0 calls the instruction's handler; the others run inline.
enum class FastOp : uint8_t {
  Handler = 0,
  End,
  PushLocal,
  PushImmediate,
  StoreLocal,
  ConvIntToVar,
  Branch,
  BranchTrue,
  BranchFalse,
  AddVariables,
  SubVariables,
  MulVariables,
  CompareVariables,
  PopVariable,
  AddIntToVariable,
};

class PreparedCode final : public script::IPreparedCode {
 public:
  PreparedCode(const uint8_t* p_key, int32_t p_size) : key(p_key), size(p_size) {}
  void AddUser() override { ++users; }
  // The last user removes the form from the table and frees it.
  void DropUser() override;

  // Whether p_offset was found as a try handler of a verified entry.
  [[nodiscard]] bool IsHandler(int32_t p_offset) const;

  const uint8_t* key;
  int32_t size;
  int32_t users = 0;
  std::vector<VMInstructionHandler> handlers;  // instruction count + 1
  std::vector<int32_t> index_map;              // size / 4 + 1
  std::vector<FastOp> fast_ops;                // instruction count + 1
  std::vector<Variant> variants;
  std::vector<int32_t> verified_entries;
  std::vector<HandlerEntry> try_handlers;
};

// The prepared form of p_buffer, made or shared, with p_entry verified. Null, with the
// verifier's text and offset, when the verifier refuses the bytes from that entry.
PreparedCode* PrepareBuffer(VMBuffer* p_buffer, int32_t p_entry, std::string* out_error, int32_t* out_offset);
// The verifier's view of the runtime's tables now.
VerifyLimits CurrentVerifyLimits();

}  // namespace vm
