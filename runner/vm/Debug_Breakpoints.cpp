// The set-breakpoints command: each address must be an instruction start of a live code buffer.
#include <cstdlib>
#include <cstring>

#include "runner/script/Script_Host.h"
#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// A condition's bytes are kept up to this size.
constexpr uint32_t kMaxConditionBytes = 64 * 1024;
constexpr size_t kLeastEntryBytes = sizeof(uint64_t) + 2 * sizeof(uint32_t);

// The instruction word at p_address, when it starts an instruction of a code block's bytecode;
// null otherwise. The address is compared with each buffer's range, never followed, until found.
uint32_t* InstructionAt(uint64_t p_address) {
  for (script::CCode* code = script::CodeListHead(); code; code = code->m_next) {
    const script::VMBuffer* buffer = code->m_bytecode;
    if (!buffer || !buffer->m_code) continue;
    const uint64_t start = uint64_t(uintptr_t(buffer->m_code));
    if (p_address < start || p_address >= start + uint64_t(buffer->m_size)) continue;
    const uint64_t wanted = p_address - start;
    for (uint64_t offset = 0; offset < uint64_t(buffer->m_size);) {
      if (offset == wanted) return reinterpret_cast<uint32_t*>(buffer->m_code + offset);
      if (offset + 4 > uint64_t(buffer->m_size)) break;
      offset += uint64_t(InstructionLength(ReadWord(buffer->m_code + offset)));
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace

bool SetBreakpoints(platform::ByteReader& r_request) {
  const uint32_t count = ReadCount(r_request, kLeastEntryBytes);
  if (r_request.Failed()) return false;
  Link()->breakpoints_received = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t address = r_request.U64();
    const uint32_t set = r_request.U32();
    const uint32_t size = r_request.U32();
    if (r_request.Failed() || size > kMaxConditionBytes || !r_request.Fits(size, 1)) return false;
    const uint8_t* bytes = r_request.BytesAt(r_request.Position(), size);
    if (size && !bytes) return false;
    (void)r_request.Skip(size);
    uint32_t* word = InstructionAt(address);
    if (!word) {
      platform::ReleaseConsole().Output(
          "Debugger link: breakpoint at 0x%llx refused: no instruction starts there\n",
          static_cast<unsigned long long>(address));
      continue;
    }
    if (!set) {
      VMBreakpointRemove(word);
      continue;
    }
    uint8_t* condition = nullptr;
    if (size) {
      condition = static_cast<uint8_t*>(std::malloc(size));
      std::memcpy(condition, bytes, size);
    }
    VMBreakpointAdd(word, int32_t(size), condition);
  }
  return true;
}

}  // namespace vm
