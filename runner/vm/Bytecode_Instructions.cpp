/*
 * Gives the code listing its names for opcodes, break sub-operations, type nibbles and comparison
 * kinds, all from constant tables. Opcode bytes are searched for, while the other three index
 * their table directly after a range check or a mask. Values without a name get a fixed fallback,
 * which is null only for comparisons.
 */
#include "runner/vm/Bytecode_Instructions.h"

namespace vm {

namespace {

struct MnemonicRow {
  uint8_t opcode;
  const char* name;
};

// Rows are matched by the whole opcode byte, not by the handler slot in its low 5 bits. Bytes 0xC0
// and 0x80 share slot 0, yet list as "push" and "pushv".
constexpr MnemonicRow kMnemonics[] = {
    {opcode::kPush, "push"},
    {opcode::kPushVariable, "pushv"},
    {opcode::kPushLocal, "push.l"},
    {opcode::kPushGlobal, "push.g"},
    {opcode::kPushBuiltin, "push.b"},
    {opcode::kPushImmediate, "push.i"},
    {opcode::kPop, "pop"},
    {opcode::kPopVariable, "popv"},
    {opcode::kDup, "dup"},
    {opcode::kConv, "conv"},
    {opcode::kMul, "mul"},
    {opcode::kDiv, "div"},
    {opcode::kRem, "rem"},
    {opcode::kMod, "mod"},
    {opcode::kAdd, "add"},
    {opcode::kSub, "sub"},
    {opcode::kAnd, "and"},
    {opcode::kOr, "or"},
    {opcode::kXor, "xor"},
    {opcode::kNeg, "neg"},
    {opcode::kNot, "not"},
    {opcode::kShl, "shl"},
    {opcode::kShr, "shr"},
    {opcode::kSet, "set"},
    {opcode::kBranch, "b"},
    {opcode::kBranchTrue, "bt"},
    {opcode::kBranchFalse, "bf"},
    {opcode::kCall, "call"},
    {opcode::kCallValue, "call"},
    {opcode::kPushEnv, "pushenv"},
    {opcode::kPopEnv, "popenv"},
    {opcode::kRet, "ret"},
    {opcode::kExit, "exit"},
    {opcode::kPopNull, "popz"},
};

// Indexed by the negated sub-operation, so the order must follow BreakOp: -2 reads entry 2,
// "pushaf".
constexpr const char* kBreakNames[] = {"break",    "chkindex",    "pushaf",     "popaf",
                                       "pushac",   "setowner",    "isstaticok", "setstatic",
                                       "savearef", "restorearef", "isnullish",  "pushref"};
// With the lowest sub-operation at -11 this requires 12 names, 0 to 11, so extending BreakOp's
// range without a name here fails to compile.
static_assert(sizeof(kBreakNames) / sizeof(kBreakNames[0]) == 1 - kLowestBreakOp);

constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                       ".~", ".u", "",   "",   "",   "",   "",   ".e"};

// Kinds start at 1, so entry 0 only fills the gap.
constexpr const char* kCompareNames[] = {nullptr, "lt", "le", "eq", "ne", "ge", "gt"};

}  // namespace

const char* Mnemonic(uint8_t p_opcode) {
  // The break opcode has no row in the table; BreakMnemonic tells its sub-operations apart.
  if (p_opcode == opcode::kBreak) return "break";
  for (const MnemonicRow& row : kMnemonics)
    if (row.opcode == p_opcode) return row.name;
  return "unknown";
}

const char* BreakMnemonic(int16_t p_sub_operation) {
  // The check keeps the negated index within 0 to 11: -11 gives "pushref", while -12 and 1 fall
  // back to "break".
  if (p_sub_operation > 0 || p_sub_operation < kLowestBreakOp) return "break";
  return kBreakNames[-p_sub_operation];
}

const char* TypeSuffix(DataType p_type) {
  // The mask keeps any value within the 16 entries, and nibbles 10 to 14 give an empty string, so
  // the result is never null.
  return kSuffixes[uint8_t(p_type) & 0xF];
}

const char* CompareName(Compare p_kind) {
  uint8_t kind = uint8_t(p_kind);
  // The word's 4-bit field can hold 0 to 15, so 0 and 7 to 15 give null, which callers must test
  // before printing.
  return kind >= 1 && kind <= 6 ? kCompareNames[kind] : nullptr;
}

}  // namespace vm
