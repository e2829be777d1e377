/*
 * Turns bytecode into text by appending to one string per instruction. ListCode walks the block
 * and calls ListInstruction, which decodes the word, writes address, offset and raw bytes, then
 * hands the line to AppendMnemonic and AppendOperand. Each call reports where the next instruction
 * starts, and that offset alone drives the loop. Numbers become names through the caller's
 * ListingNames.
 */
#include "runner/vm/Bytecode_Listing.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/vm/Bytecode_Instructions.h"

namespace vm {

namespace {

constexpr size_t kBytesColumn = 36;
// Added to the hex digit count before padding: 4 bytes give 8 + 11 = 19 and 17 spaces, 12 bytes
// give 24 + 11 = 35 and 1 space, so both mnemonics start at the same place.
constexpr size_t kBytesColumnBase = 11;
constexpr size_t kOperandColumn = 46;
constexpr int32_t kFirstScriptIndex = 100000;

void AppendFormat(std::string& r_line, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& r_line, const char* p_format, ...) {
  char piece[4096];
  va_list args;
  va_start(args, p_format);
  int written = std::vsnprintf(piece, sizeof piece, p_format, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, so a longer text is cut to the 4095
  // characters that fit; a negative result appends nothing.
  if (written > 0) r_line.append(piece, size_t(written) < sizeof piece ? size_t(written) : sizeof piece - 1);
}

void Pad(std::string& r_line, size_t p_used, size_t p_column) {
  if (p_used < p_column) r_line.append(p_column - p_used, ' ');
}

// The mnemonic and its suffixes; returns the width the column rule counts.
size_t AppendMnemonic(std::string& r_line, uint32_t p_word) {
  const uint8_t opcode_byte = OpcodeByte(p_word);
  const char* name =
      opcode_byte == opcode::kBreak ? BreakMnemonic(Immediate16(p_word)) : Mnemonic(opcode_byte);
  r_line += name;
  // Each suffix counts as two characters below, whatever its text, and this count, not the line's
  // real length, sets the operand column.
  size_t counted = std::strlen(name);
  const bool high = (opcode_byte & 0x80) != 0;
  const bool branch_class = (opcode_byte & 0x20) != 0;
  if (high && !branch_class) {
    r_line += TypeSuffix(FirstType(p_word));
    counted += 2;
  } else if (!high && !branch_class) {
    r_line += TypeSuffix(FirstType(p_word));
    r_line += TypeSuffix(SecondType(p_word));
    counted += 4;
  }
  return counted;
}

void AppendQuoted(std::string& r_line, const char* p_text) {
  r_line += '"';
  if (p_text) r_line += p_text;
  r_line += '"';
}

void AppendOperand(std::string& r_line, uint32_t p_word, const uint8_t* p_operand, int32_t p_offset,
                   const ListingNames& p_names) {
  const uint8_t opcode_byte = OpcodeByte(p_word);
  // The value sits in the instruction word itself, so this comes before the operand test.
  if (opcode_byte == opcode::kPushImmediate) {
    AppendFormat(r_line, "%d", Immediate16(p_word));
    return;
  }
  if (HasOperand(p_word)) {
    int32_t i32 = 0;
    // Operands narrower than four bytes are not read here; i32 then stays 0.
    if (OperandSize(FirstType(p_word)) >= int32_t(sizeof i32)) std::memcpy(&i32, p_operand, sizeof i32);
    switch (FirstType(p_word)) {
      case DataType::Double: {
        double value;
        std::memcpy(&value, p_operand, sizeof value);
        AppendFormat(r_line, "%f", value);
        return;
      }
      case DataType::Float: {
        float value;
        std::memcpy(&value, p_operand, sizeof value);
        AppendFormat(r_line, "%f", double(value));
        return;
      }
      case DataType::Int32: {
        // Only a call with an index below 100000 is looked up; index 100003, or one without a
        // name, prints as a number.
        const char* builtin =
            opcode_byte == opcode::kCall && i32 < kFirstScriptIndex ? p_names.BuiltinName(i32) : nullptr;
        if (builtin)
          r_line += builtin;
        else
          AppendFormat(r_line, "%d", i32);
        return;
      }
      case DataType::Int64: {
        int64_t value;
        std::memcpy(&value, p_operand, sizeof value);
        AppendFormat(r_line, "%" PRId64, value);
        return;
      }
      case DataType::Bool:
        r_line += i32 == 1 ? "true" : "false";
        return;
      case DataType::Variable:
        if (uint32_t(i32) & reference::kInstanceInWord)
          r_line += "$" + p_names.VariableName(int32_t(uint32_t(i32) & reference::kSlotMask)) + "$";
        else
          r_line += "$unknown$";
        return;
      case DataType::String:
        AppendQuoted(r_line, p_names.StringConstant(i32));
        return;
      case DataType::WatchString:
        AppendQuoted(r_line, p_names.WatchString(i32));
        return;
      case DataType::Immediate:
        AppendFormat(r_line, "%d", Immediate16(p_word));
        return;
      default:
        return;
    }
  }
  // The distance counts from the branch's own start: at offset 0x20, a distance of 0x10 prints
  // 0x00000030.
  if (IsBranchClass(p_word)) AppendFormat(r_line, "0x%08x", uint32_t(p_offset + BranchDistance(p_word)));
}

}  // namespace

std::string ListInstruction(const uint8_t* p_code, int32_t p_size, int32_t p_offset, uint64_t p_address,
                            const ListingNames& p_names, int32_t* out_next) {
  std::string line;
  AppendFormat(line, "[%08x] %08x : ", uint32_t(p_address), uint32_t(p_offset));
  const int32_t left = p_size - p_offset;
  // A tail shorter than one word cannot be decoded, so its bytes are listed and the next offset
  // becomes the end, which stops ListCode.
  if (left < 4) {
    for (int32_t i = 0; i < left; ++i) AppendFormat(line, "%02x", p_code[p_offset + i]);
    line += "\n";
    *out_next = p_size;
    return line;
  }
  const uint32_t word = ReadWord(p_code + p_offset);
  const int32_t length = InstructionLength(word);
  const int32_t shown = length <= left ? length : left;
  for (int32_t i = 0; i < shown; ++i) AppendFormat(line, "%02x", p_code[p_offset + i]);
  Pad(line, size_t(shown) * 2 + kBytesColumnBase, kBytesColumn);
  const size_t counted = AppendMnemonic(line, word);
  Pad(line, counted, kOperandColumn);
  // A truncated instruction still gets its mnemonic, but its operand is skipped because reading it
  // would pass the end of the code.
  if (length <= left) AppendOperand(line, word, p_code + p_offset + 4, p_offset, p_names);
  line += "\n";
  *out_next = p_offset + length <= p_size ? p_offset + length : p_size;
  return line;
}

std::string ListCode(const uint8_t* p_code, int32_t p_size, uint64_t p_address, const ListingNames& p_names) {
  std::string text;
  int32_t offset = 0;
  while (offset < p_size) {
    int32_t next = offset;
    text += ListInstruction(p_code, p_size, offset, p_address + uint64_t(offset), p_names, &next);
    offset = next;
  }
  return text;
}

}  // namespace vm
