#pragma once
// The code listing of the runner: the instruction lines of Bytecode_Listing.h with the names of
// the running game (variables, built-ins, constant strings, watch strings), printed through a
// console.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"

namespace vm {

// Prints the line of the instruction at p_offset of p_code's bytes; returns the next offset.
int32_t ListBytecodeInstruction(const script::VMBuffer* p_code, int32_t p_offset,
                                platform::tagIConsole& p_console);
// Prints every line of a buffer, from offset 0 to its size.
void ListBytecodeBuffer(const script::VMBuffer* p_buffer, platform::tagIConsole& p_console);

}  // namespace vm
