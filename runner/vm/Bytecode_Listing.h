#pragma once
// The code listing: one line of text for each instruction of a code block, as the trace listing
// prints it and as the wad library's assembler reads it back.
//
// A line: "[address] offset : " (the low 32 bits of the instruction's address and its byte
// offset, eight hexadecimal digits each), the instruction's bytes in memory order, padded to a
// column; the mnemonic with its type suffixes, padded to a column; then the operand: a number, a
// variable's name between '$', a string constant between '"', a built-in's name, or a branch's
// target offset; and a line break.
//
// The listing reads the bytes it is given and nothing past them: an instruction cut short by the
// end of the code lists the bytes that are there. Names come from the caller.
//
// No state; any thread.

#include <cstdint>
#include <string>

namespace vm {

// The names a listing shows for the numbers in the code.
class ListingNames {
 public:
  virtual ~ListingNames() = default;
  // The name of a variable slot id.
  virtual std::string VariableName(int32_t p_slot) const = 0;
  // The name of a built-in function, or null when none has that index.
  virtual const char* BuiltinName(int32_t p_index) const = 0;
  // A string constant and a watch-expression string by index, or null when there is none.
  virtual const char* StringConstant(int32_t p_index) const = 0;
  virtual const char* WatchString(int32_t p_index) const = 0;
};

// The line of the instruction at p_offset of p_code (p_size bytes), which lies at p_address;
// out_next receives the offset of the next instruction.
[[nodiscard]] std::string ListInstruction(const uint8_t* p_code, int32_t p_size, int32_t p_offset,
                                          uint64_t p_address, const ListingNames& p_names, int32_t* out_next);
// Every line of p_code from offset 0, p_code lying at p_address.
[[nodiscard]] std::string ListCode(const uint8_t* p_code, int32_t p_size, uint64_t p_address,
                                   const ListingNames& p_names);

}  // namespace vm
