#pragma once
// The bytecode's instruction set: how a 32-bit instruction word is read, the data types its
// type nibbles name, the opcodes and their handler slots, the sub-operations of the break
// family and the reference word of a variable access. Shared by the interpreter, the verifier,
// the code listing and the assembler of the wad library.
//
// Instruction word (little-endian, 4-byte aligned): bits 24-31 the opcode byte, whose low 5 bits
// select one of 32 handler slots, bit 31 marks a one-type instruction, bit 30 says that an operand
// follows the word and bit 29 marks the branch class; bits 20-23 the second type, bits 16-19 the
// first; bits 0-15 a signed immediate, or for the branch class bits 0-22 a signed distance in
// words. An instruction is 4 bytes plus, when bit 30 is set, an operand whose size depends only
// on the first type.
//
// Everything here is constant; no state.

#include <cstdint>
#include <cstring>

namespace vm {

// The type nibbles: operand types, types of values on the stack and listing suffixes.
enum class DataType : uint8_t {
  Double = 0,       // ".d", 8 bytes
  Float = 1,        // ".f", 4 bytes
  Int32 = 2,        // ".i", 4 bytes
  Int64 = 3,        // ".l", 8 bytes
  Bool = 4,         // ".b", a 32-bit 0 or 1
  Variable = 5,     // ".v", a full script value, 16 bytes
  String = 6,       // ".s", a string record pointer owning one reference, 8 bytes
  WatchString = 7,  // ".ds", as ".s"; its operand indexes the debugger's watch strings
  Delete = 8,       // ".~", store forms only: test or remove instead of storing
  Unset = 9,        // ".u", store forms only: store the unset value
  Immediate = 15,   // ".e", the word's 16-bit immediate as a 32-bit integer
};

// The 32 handler slots, by the opcode byte's low 5 bits.
enum class Op : uint8_t {
  Push = 0,
  PushLocal = 1,
  PushGlobal = 2,
  PushBuiltin = 3,
  PushImmediate = 4,
  Pop = 5,
  Dup = 6,
  Conv = 7,
  Mul = 8,
  Div = 9,
  Rem = 10,
  Mod = 11,
  Add = 12,
  Sub = 13,
  And = 14,
  Or = 15,
  Xor = 16,
  Neg = 17,
  Not = 18,
  Shl = 19,
  Shr = 20,
  Set = 21,
  Branch = 22,
  BranchTrue = 23,
  BranchFalse = 24,
  Call = 25,
  PushEnv = 26,
  PopEnv = 27,
  Ret = 28,
  Exit = 29,
  PopNull = 30,
  Break = 31,
};
inline constexpr int kHandlerSlots = 32;

// The opcode bytes the system's code uses.
namespace opcode {
inline constexpr uint8_t kPush = 0xC0;
inline constexpr uint8_t kPushVariable = 0x80;
inline constexpr uint8_t kPushLocal = 0xC1;
inline constexpr uint8_t kPushGlobal = 0xC2;
inline constexpr uint8_t kPushBuiltin = 0xC3;
inline constexpr uint8_t kPushImmediate = 0x84;
inline constexpr uint8_t kPop = 0x45;
inline constexpr uint8_t kPopVariable = 0x05;
inline constexpr uint8_t kDup = 0x86;
inline constexpr uint8_t kConv = 0x07;
inline constexpr uint8_t kMul = 0x08;
inline constexpr uint8_t kDiv = 0x09;
inline constexpr uint8_t kRem = 0x0A;
inline constexpr uint8_t kMod = 0x0B;
inline constexpr uint8_t kAdd = 0x0C;
inline constexpr uint8_t kSub = 0x0D;
inline constexpr uint8_t kAnd = 0x0E;
inline constexpr uint8_t kOr = 0x0F;
inline constexpr uint8_t kXor = 0x10;
inline constexpr uint8_t kNeg = 0x11;
inline constexpr uint8_t kNot = 0x12;
inline constexpr uint8_t kShl = 0x13;
inline constexpr uint8_t kShr = 0x14;
inline constexpr uint8_t kSet = 0x15;
inline constexpr uint8_t kBranch = 0xB6;
inline constexpr uint8_t kBranchTrue = 0xB7;
inline constexpr uint8_t kBranchFalse = 0xB8;
inline constexpr uint8_t kCall = 0xD9;
inline constexpr uint8_t kCallValue = 0x99;
inline constexpr uint8_t kPushEnv = 0xBA;
inline constexpr uint8_t kPopEnv = 0xBB;
inline constexpr uint8_t kRet = 0x9C;
inline constexpr uint8_t kExit = 0x9D;
inline constexpr uint8_t kPopNull = 0x9E;
inline constexpr uint8_t kBreak = 0xFF;
}  // namespace opcode

inline constexpr uint32_t kOneTypeBit = 0x80000000u;
inline constexpr uint32_t kOperandBit = 0x40000000u;
inline constexpr uint32_t kBranchClassBit = 0x20000000u;
inline constexpr uint32_t kBreakFamilyWords = 0xFF000000u;  // every word from here on
// The breakpoint word the debugger patches into code, and the one the debug loop stops with.
inline constexpr uint32_t kBreakpointWord = 0xFFFF0000u;
inline constexpr uint32_t kStepBreakWord = 0xFF0F0000u;
// The type bytes of the int32-to-full-value conversion (`conv.i.v`) and its reverse (`conv.v.i`).
inline constexpr uint8_t kIntToVariableTypes = 0x52;
inline constexpr uint8_t kVariableToIntTypes = 0x25;
// `shr` clears the result's sign bit when this bit of the word is set.
inline constexpr uint32_t kShiftUnsignedBit = 0x8000u;
// `dup` swaps rather than copies when this bit of the word is set.
inline constexpr uint32_t kDupSwapBit = 0x8000u;
// `pushenv` over a struct value when this bit of the word is set.
inline constexpr uint32_t kPushEnvStructBit = 0x00800000u;
// `popenv` with this type byte leaves the loop early.
inline constexpr uint8_t kPopEnvExitTypes = 0xF0;

// The break family's sub-operations, by the signed low 16 bits of an 0xFF word.
enum class BreakOp : int16_t {
  Breakpoint = 0,
  CheckIndex = -1,
  PushArrayElement = -2,
  PopArrayElement = -3,
  PushArrayContainer = -4,
  SetOwner = -5,
  IsStaticOk = -6,
  SetStatic = -7,
  SaveArrayRef = -8,
  RestoreArrayRef = -9,
  IsNullish = -10,
  PushRef = -11,
};
inline constexpr int16_t kLowestBreakOp = -11;

// The function number of a `call` that takes the function from the stack.
inline constexpr int32_t kFunctionFromStack = 499999;

// The comparison kinds of `set`, in bits 8-11 of the word.
enum class Compare : uint8_t {
  Less = 1,
  LessEqual = 2,
  Equal = 3,
  NotEqual = 4,
  GreaterEqual = 5,
  Greater = 6
};

// Instance types of a variable access (beside 0 and up: an object index or an instance id),
// from the lowest, -16, up to -1.
namespace instance {
enum : int32_t {
  kStatic = -16,
  kArgument,
  kNeverSet,
  kArgumentScope,
  kObjectLike12,
  kObjectLike11,
  kStackContainer,  // a container and a key popped from the stack
  kStackTarget,     // a value popped from the stack
  kLocalOrSelf,
  kLocal,
  kBuiltin,
  kGlobal,
  kNoOne,
  kAll,
  kOther,
  kSelf,
  kLowest = kStatic,
};
static_assert(kSelf == -1 && kLocal == -7 && kStackTarget == -9 && kArgument == -15);
}  // namespace instance

// The reference word of a variable operand.
namespace reference {
inline constexpr uint32_t kSlotMask = 0x07FFFFFFu;   // bits 0-26: the slot id
inline constexpr uint32_t kArrayFlag = 0x10000000u;  // bit 28: passed on to the array access
inline constexpr uint32_t kInstanceInWord =
    0x20000000u;  // bit 29: the instruction word holds the instance type
inline constexpr uint32_t kAddInstanceIds = 0x40000000u;  // bit 30: instance type + 100000
inline constexpr uint32_t kNoIndex = 0x80000000u;         // bit 31: no array index on the stack
}  // namespace reference

// --- Reading a word ----------------------------------------------------------------------------

[[nodiscard]] constexpr uint8_t OpcodeByte(uint32_t p_word) {
  return uint8_t(p_word >> 24);
}
[[nodiscard]] constexpr Op OpOf(uint32_t p_word) {
  return Op((p_word >> 24) & 0x1F);
}
[[nodiscard]] constexpr bool HasOperand(uint32_t p_word) {
  return (p_word & kOperandBit) != 0;
}
[[nodiscard]] constexpr bool IsBranchClass(uint32_t p_word) {
  return (p_word & kBranchClassBit) != 0;
}
[[nodiscard]] constexpr DataType FirstType(uint32_t p_word) {
  return DataType((p_word >> 16) & 0xF);
}
[[nodiscard]] constexpr DataType SecondType(uint32_t p_word) {
  return DataType((p_word >> 20) & 0xF);
}
[[nodiscard]] constexpr uint8_t TypeByte(uint32_t p_word) {
  return uint8_t(p_word >> 16);
}
[[nodiscard]] constexpr int16_t Immediate16(uint32_t p_word) {
  return int16_t(uint16_t(p_word & 0xFFFF));
}
// The branch distance in bytes: bits 0-22 as a signed number of words.
[[nodiscard]] constexpr int32_t BranchDistance(uint32_t p_word) {
  return int32_t(p_word << 9) >> 7;
}
[[nodiscard]] constexpr Compare CompareKind(uint32_t p_word) {
  return Compare((p_word >> 8) & 0xF);
}
[[nodiscard]] constexpr bool IsBreakFamily(uint32_t p_word) {
  return p_word >= kBreakFamilyWords;
}

// The size of an operand of each first type: 8 for 0 and 3; 4 for 1, 2, 4, 5, 6 and 7; else 0.
// (The tables stand at namespace scope: a table local to the function is built on the machine
// stack at each call, and the dispatch loop asks for every instruction's length.)
inline constexpr int32_t kOperandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
[[nodiscard]] constexpr int32_t OperandSize(DataType p_type) {
  return kOperandSizes[uint8_t(p_type) & 0xF];
}
// The length of the instruction that starts with p_word: 4, plus its operand.
[[nodiscard]] constexpr int32_t InstructionLength(uint32_t p_word) {
  return 4 + (HasOperand(p_word) ? OperandSize(FirstType(p_word)) : 0);
}

// The width a value of a type takes on the stack: 8, 4, 16 or 0.
inline constexpr int32_t kStackWidths[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};
[[nodiscard]] constexpr int32_t StackWidth(DataType p_type) {
  return kStackWidths[uint8_t(p_type) & 0xF];
}

// Words and operands read from code bytes that need not be aligned for the host.
[[nodiscard]] inline uint32_t ReadWord(const uint8_t* p_at) {
  uint32_t word;
  std::memcpy(&word, p_at, sizeof word);
  return word;
}
inline void WriteWord(uint8_t* p_at, uint32_t p_word) {
  std::memcpy(p_at, &p_word, sizeof p_word);
}

// --- Names -------------------------------------------------------------------------------------

// The listing's name of an opcode byte, or "unknown".
[[nodiscard]] const char* Mnemonic(uint8_t p_opcode);
// The listing's name of a break-family word ("break" for a sub-operation it does not know).
[[nodiscard]] const char* BreakMnemonic(int16_t p_sub_operation);
// The listing's suffix of a type (".d", ... ".e"), or "" for the types without one.
[[nodiscard]] const char* TypeSuffix(DataType p_type);
// The name of a comparison kind ("lt", "le", "eq", "ne", "ge", "gt"), or null.
[[nodiscard]] const char* CompareName(Compare p_kind);

}  // namespace vm
