#pragma once
// The bytecode assembler: text to code entries that AddCode writes, so that tests and the demo
// can carry bytecode.
//
// The text is the runner's code listing. A listing line ("[address] offset : bytes  mnemonic
// operand") is taken as it stands: its bytes are the instruction, and the operand's names
// (variables between '$', constant strings between '"', a called built-in's name) become the
// uses the loader binds. Listing the assembled code gives the same lines again: ListAssembled of
// Assemble of a listing is that listing (the address column counts from the first line's
// address). The listing does not show every field of an instruction, so a variable whose
// instance comes from the stack lists as "$unknown$" and keeps its slot number as it is.
//
// Hand-written lines may leave out the address, offset and bytes columns; the fields the listing
// does not show are then written as words after the operand:
//   push.i 5 | push.d 1.5 | push.s "text" (escapes \n \t \" \\) | push.e -3 | push.b true
//   push.v $x$ [self|other|global|local|builtin|static|arg|all|none|target|container|inst=N|stack]
//              [index] [grow] [plus]        (default self; index: an index from the stack;
//                                            stack: the instance from the stack)
//   pop.v.v $x$ ... (the same words)       popv.e.v a=N b=N (the stack rotation, in words)
//   dup.v N (N values) | dup.i swap A B    set.v.v lt|le|eq|ne|ge|gt     shr.i.i unsigned
//   call.i NAME|NUMBER ARGC | call.v ARGC  b|bt|bf|pushenv LABEL|0xOFFSET [struct]
//   popenv LABEL | popenv exit             chkindex, pushaf, ..., pushref TYPE INDEX
//   imm=N sets the word's low 16 bits of any instruction.
// Blocks and their lines:
//   .code NAME [locals=N] [args=N] [flags=N] [script] [start=LABEL]  ...  .end
//   LABEL:          names the next instruction's offset (a push.i or push.e of a label pushes it)
//   .source "text"  appends a line to the block's source text
//   .line N         the instructions that follow stand for source line N
// ';' starts a comment outside a string.
//
// No state; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wad/Wad_Header.h"

namespace wad {

// Slot numbers and function numbers the assembler gives the names it meets, so that the code can
// be listed before a runner binds them: variable k is 100000 + k, function k is k.
inline constexpr int32_t kAssemblerFirstVariable = 100000;

struct AssembledProgram {
  std::vector<CodeDesc> blocks;
  std::vector<std::string> variables;  // by the assembler's numbering
  std::vector<std::string> functions;
  std::vector<std::string> strings;
  std::string error;       // empty when the text assembled
  int32_t error_line = 0;  // 1-based

  [[nodiscard]] bool Ok() const { return error.empty(); }
};

[[nodiscard]] AssembledProgram Assemble(std::string_view p_text);
// Writes the code chunk of p_code (code index = position; compiled entries are entries without
// bytecode), then the variable and function reference chunks with the uses the bytecode needs
// added to the ones given.
void AddProgram(WadWriter& p_writer, const std::vector<CodeDesc>& p_code, VariableRefsDesc p_variables = {},
                std::vector<FunctionRefDesc> p_functions = {});
// The listing of one block with the program's names, its first byte at p_address.
[[nodiscard]] std::string ListAssembled(const AssembledProgram& p_program, const CodeDesc& p_block,
                                        uint64_t p_address = 0);

}  // namespace wad
