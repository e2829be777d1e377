/*
 * Prints bytecode as text, one line per instruction. ListBytecodeBuffer feeds the offset that
 * ListBytecodeInstruction returns back into it until the buffer's size is reached, while
 * RuntimeNames answers the name lookups of ListInstruction from the script tables, so nothing is
 * kept between calls.
 */
#include "runner/vm/Vm_Listing.h"

#include "runner/script/Script_Host.h"
#include "runner/vm/Bytecode_Listing.h"
#include "runner/vm/Vm_Debug.h"

namespace vm {

namespace {

// The names of the running game.
class RuntimeNames final : public ListingNames {
 public:
  std::string VariableName(int32_t p_slot) const override {
    // The slot's range decides which table names it; a null name becomes an empty string, since a
    // std::string cannot be built from null.
    const char* name = p_slot < script::kBuiltinSlotBound ? script::GetBuiltinVariableName(p_slot)
                                                          : script::VariableNameFromSlot(p_slot);
    return name ? name : "";
  }
  const char* BuiltinName(int32_t p_index) const override {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(p_index);
    return entry ? entry->name : nullptr;
  }
  const char* StringConstant(int32_t p_index) const override { return script::StringConstantAt(p_index); }
  const char* WatchString(int32_t p_index) const override { return vm::WatchString(p_index); }
};

}  // namespace

int32_t ListBytecodeInstruction(const script::VMBuffer* p_code, int32_t p_offset,
                                platform::tagIConsole& p_console) {
  const RuntimeNames names;
  int32_t next = p_offset;
  const std::string line = ListInstruction(p_code->m_code, p_code->m_size, p_offset,
                                           uint64_t(uintptr_t(p_code->m_code + p_offset)), names, &next);
  // Passed as an argument, not as the format, because names and constant strings may contain
  // percent signs.
  p_console.Output("%s", line.c_str());
  return next;
}

void ListBytecodeBuffer(const script::VMBuffer* p_buffer, platform::tagIConsole& p_console) {
  if (!p_buffer) return;
  int32_t offset = 0;
  while (offset < p_buffer->m_size) offset = ListBytecodeInstruction(p_buffer, offset, p_console);
}

}  // namespace vm
