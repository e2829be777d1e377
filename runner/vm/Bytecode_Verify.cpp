/*
 * Checks a block of bytecode before it runs by simulating the types, not the values, on its stack.
 * Run first maps where instructions start, then takes instruction numbers from a work list,
 * applies each to a copy of its recorded stack and passes the outcome to Reach for each place
 * control can go. Reach records the stack on first arrival and compares it on later ones, so paths
 * that meet must agree. The first failure ends the run; otherwise the result carries the maximum
 * depth, the handler entries and the instruction variants. TypedResultOf supplies the result types
 * of binary operations.
 */
#include "runner/vm/Bytecode_Verify.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "runner/vm/Bytecode_Instructions.h"

namespace vm {

namespace {

// Used for three things here: the first script function index, the first slot number of a
// non-built-in variable, and the amount added to an instance number when its reference asks for
// it.
constexpr int32_t kFirstScript = 100000;
constexpr int32_t kFirstExtension = 500000;
constexpr int32_t kBuiltinSlotBound = 10000;
constexpr int32_t kNoValue = -1;

// The type of one value on the stack: the data types that hold a value, and the record of a
// `with` loop.
enum class Slot : uint8_t { D = 0, F = 1, I = 2, L = 3, B = 4, V = 5, S = 6, Env = 16 };

// Constants are tracked because two instructions need them: the try hook's handler offsets and the
// target of a `with`, which decides how many values are popped.
struct Value {
  Slot type;
  bool known = false;  // an int32 or a variable whose value is the constant below
  int32_t constant = 0;
};
using Stack = std::vector<Value>;

// One bit per type lets Pop accept several types in one mask; the largest, Env, is bit 16 and fits
// in 32 bits.
constexpr uint32_t Bit(Slot p_slot) {
  return 1u << uint8_t(p_slot);
}
// Types of equal width that dup and popz treat as interchangeable. A string is also 8 bytes wide
// but is deliberately absent from kAny8: those instructions name it separately.
constexpr uint32_t kAny4 = Bit(Slot::F) | Bit(Slot::I) | Bit(Slot::B);
constexpr uint32_t kAny8 = Bit(Slot::D) | Bit(Slot::L);

// Bytes the value takes on the run-time stack. Rotations, swaps and depth limits count in these
// bytes, while the simulated stack holds one entry per value.
int32_t Width(Slot p_slot) {
  switch (p_slot) {
    case Slot::D:
    case Slot::L:
    case Slot::S:
      return 8;
    case Slot::F:
    case Slot::I:
    case Slot::B:
      return 4;
    case Slot::V:
      return 16;
    case Slot::Env:
      return kEnvRecordSize;
  }
  return 0;
}

int32_t Depth(const Stack& p_stack) {
  int32_t depth = 0;
  for (const Value& value : p_stack) depth += Width(value.type);
  return depth;
}

// Relies on the data types that hold a value being numbered from 0 up to String without a gap.
bool IsValueType(DataType p_type) {
  return uint8_t(p_type) <= uint8_t(DataType::String);
}
// A plain cast, which works because Slot repeats the DataType numbers. The caller must first know
// that the type holds a value, by IsValueType or a check of its own.
Slot SlotOf(DataType p_type) {
  return Slot(uint8_t(p_type));
}

// Where an instruction leads: the next instruction, a branch target, or nowhere (the level ends).
struct Step {
  // The default suits an ordinary instruction: go on to the next one, with no branch target.
  bool falls_through = true;
  std::optional<int32_t> target;  // a byte offset
  Stack target_stack;             // when the target's stack differs from the fall-through one
  // When false, the target receives the same stack as the fall-through path and target_stack is
  // ignored.
  bool target_has_own_stack = false;
};

class Verifier {
 public:
  Verifier(const uint8_t* p_code, int32_t p_size, const VerifyLimits& p_limits)
      : m_code(p_code), m_size(p_size), m_limits(p_limits) {}

  VerifyResult Run(int32_t p_entry);

 private:
  // The error of the instruction at p_offset; returns false so callers can `return Fail(...)`.
  bool Fail(int32_t p_offset, const char* p_format, ...) __attribute__((format(printf, 3, 4)));
  bool MapInstructions();
  bool CheckOpcode(int32_t p_offset, uint32_t p_word);
  bool Apply(int32_t p_offset, uint32_t p_word, Stack& r_stack, Step& r_step);
  bool Reach(int32_t p_from, int32_t p_target, const Stack& p_stack);
  bool ReachHandler(int32_t p_from, int32_t p_target, const Stack& p_below);

  // Stack operations on r_stack; each fails with a message at m_offset.
  bool Pop(Stack& r_stack, uint32_t p_accepted, const char* p_what, Value* out_value = nullptr);
  bool Push(Stack& r_stack, Slot p_type, bool p_known = false, int32_t p_constant = 0);
  bool PopReferenceData(Stack& r_stack, uint32_t p_word, uint32_t p_reference, bool p_load,
                        int32_t* out_instance);
  bool PopTargets(Stack& r_stack, int32_t p_instance);
  bool CheckSlot(uint32_t p_reference, int32_t p_instance);

  bool ApplyPush(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack);
  bool ApplyPop(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack);
  bool ApplyRotation(uint32_t p_word, Stack& r_stack);
  bool ApplyDup(uint32_t p_word, Stack& r_stack);
  bool ApplyBinary(uint32_t p_word, Stack& r_stack);
  bool ApplyCall(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack);
  bool ApplyBreak(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack);
  bool ApplyPushEnv(uint32_t p_word, Stack& r_stack);
  bool MoveSlots(Stack& r_stack, int32_t p_top_bytes, int32_t p_below_bytes);
  bool DropBytes(Stack& r_stack, int32_t p_bytes);
  bool SlotsCovering(const Stack& p_stack, size_t p_from_top, int32_t p_bytes, size_t* out_count);

  const uint8_t* m_code;
  int32_t m_size;
  // Held by reference, so the limits must outlive the verifier, as must the code bytes.
  const VerifyLimits& m_limits;
  // The instruction being applied. Apply sets it first, so the helpers can report errors without
  // being passed an offset.
  int32_t m_offset = 0;
  std::vector<int32_t> m_instruction_at;  // by word: the instruction number starting there, or -1
  std::vector<int32_t> m_offsets;         // by instruction number
  // By instruction number: the stack on entry, or empty until some path reaches that instruction.
  // Code no path reaches never gets one.
  std::vector<std::optional<Stack>> m_states;
  // Instruction numbers whose entry stack is new or has changed. A number may stand here more than
  // once; that only repeats work.
  std::vector<int32_t> m_work;
  VerifyResult m_result;
};

bool Verifier::Fail(int32_t p_offset, const char* p_format, ...) {
  // Only the first error is kept, so a caller may add a more general message after a failed helper
  // without hiding the precise one.
  if (m_result.error_offset >= 0) return false;
  char text[256];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  m_result.error_offset = p_offset;
  m_result.error = text;
  return false;
}

// Walks the block from offset 0 by the instruction lengths, as the pre-decoding does.
bool Verifier::MapInstructions() {
  // Offsets are divided by 4 to index the map, so the size must be whole words. Size 0 passes: the
  // map then has just its end entry, and entry offset 0 counts as the end.
  if (m_size < 0 || m_size % 4 != 0) return Fail(0, "the code size %d is not a multiple of 4", m_size);
  m_instruction_at.assign(size_t(m_size / 4) + 1, -1);
  int32_t offset = 0;
  while (offset < m_size) {
    uint32_t word = ReadWord(m_code + offset);
    int32_t length = InstructionLength(word);
    // Compares with the bytes left rather than adding length to offset, which also covers the
    // operand reads made later through this instruction.
    if (length > m_size - offset)
      return Fail(offset, "the instruction %08x runs past the end of the code", word);
    // An 8-byte instruction followed by a 4-byte one gives m_offsets {0, 8} and m_instruction_at
    // {0, -1, 1, 2}. The -1 marks an operand word, which no branch may land on.
    m_instruction_at[size_t(offset / 4)] = int32_t(m_offsets.size());
    m_offsets.push_back(offset);
    // Runs over the whole block, so an undefined opcode fails the code even where no path reaches
    // it.
    if (!CheckOpcode(offset, word)) return false;
    offset += length;
  }
  // The end needs a non-negative entry because Reach tests the map before it recognises the end.
  // Its number is one past the last instruction and must not index m_states.
  m_instruction_at[size_t(m_size / 4)] = int32_t(m_offsets.size());  // the end
  m_result.instruction_count = int32_t(m_offsets.size());
  return true;
}

// Whether p_word is one of the instructions the system defines, with the operand it needs.
bool Verifier::CheckOpcode(int32_t p_offset, uint32_t p_word) {
  const uint8_t byte = OpcodeByte(p_word);
  if (byte == opcode::kBreak) {
    int16_t sub = Immediate16(p_word);
    if (sub > 0 || sub < kLowestBreakOp) return Fail(p_offset, "unknown break operation %d", sub);
    if (BreakOp(sub) == BreakOp::Breakpoint) return Fail(p_offset, "a breakpoint word stands in the code");
    return true;
  }
  // Compares the text, not the pointer: the mnemonic table answers "unknown" for a byte without an
  // instruction.
  if (std::string_view(Mnemonic(byte)) == "unknown") return Fail(p_offset, "unknown opcode %02x", byte);
  return true;
}

// On failure the stack is left as it was. The value is copied out before pop_back destroys it.
bool Verifier::Pop(Stack& r_stack, uint32_t p_accepted, const char* p_what, Value* out_value) {
  if (r_stack.empty()) return Fail(m_offset, "%s: the stack is empty", p_what);
  if (!(Bit(r_stack.back().type) & p_accepted))
    return Fail(m_offset, "%s: the value on the stack has the wrong type", p_what);
  if (out_value) *out_value = r_stack.back();
  r_stack.pop_back();
  return true;
}

// Has no failure of its own; it returns true so that a handler can end with `return Push(...)`.
// Depth is checked afterwards, in Run and Reach.
bool Verifier::Push(Stack& r_stack, Slot p_type, bool p_known, int32_t p_constant) {
  r_stack.push_back(Value{p_type, p_known, p_constant});
  return true;
}

bool Verifier::CheckSlot(uint32_t p_reference, int32_t p_instance) {
  if (p_instance == instance::kArgumentScope) return true;  // the slot bits name an argument
  // Slots 0 to 9999 pass, 10000 to 99999 fail, and from 100000 on the slot must lie below
  // variable_slot_end. A limit of 0 or less turns that last test off.
  int32_t slot = int32_t(p_reference & reference::kSlotMask);
  if (slot < kBuiltinSlotBound) return true;
  if (slot < kFirstScript) return Fail(m_offset, "the variable slot %d names no variable", slot);
  if (m_limits.variable_slot_end > 0 && slot >= m_limits.variable_slot_end)
    return Fail(m_offset, "the variable slot %d lies past the variable table", slot);
  return true;
}

// The instance type and the index of a variable access, in the order they lie on the stack.
bool Verifier::PopReferenceData(Stack& r_stack, uint32_t p_word, uint32_t p_reference, bool p_load,
                                int32_t* out_instance) {
  int32_t instance = instance::kSelf;
  if (p_reference & reference::kInstanceInWord) {
    // The instance type comes from the word's low half; with kAddInstanceIds set, 7 becomes
    // 100007. Nothing is popped for it in this form.
    instance = Immediate16(p_word) + ((p_reference & reference::kAddInstanceIds) ? kFirstScript : 0);
    if (instance < instance::kLowest) return Fail(m_offset, "unknown instance type %d", instance);
  } else {
    instance = kNoValue;  // a number from the stack: never the stack-target forms
    if (!Pop(r_stack, Bit(Slot::I), "the instance of a variable")) return false;
  }
  // Without kNoIndex an index is always popped. With kNoIndex set, only a load that also carries
  // kArrayFlag pops one; a store does not.
  bool index_on_stack =
      !(p_reference & reference::kNoIndex) ||
      (p_load && (p_reference & reference::kArrayFlag) && (p_reference & reference::kNoIndex));
  // The index lies directly under the instance, so it can only be popped after it.
  if (index_on_stack && !Pop(r_stack, Bit(Slot::I), "the index of a variable")) return false;
  if (!CheckSlot(p_reference, instance)) return false;
  *out_instance = instance;
  return true;
}

// Called after PopReferenceData, since these values lie beneath the instance and index. A stack
// target takes one variable, a container access takes two with the key on top, and other instance
// types take none.
bool Verifier::PopTargets(Stack& r_stack, int32_t p_instance) {
  if (p_instance == instance::kStackTarget) return Pop(r_stack, Bit(Slot::V), "the target of a variable");
  if (p_instance == instance::kStackContainer)
    return Pop(r_stack, Bit(Slot::V), "the key of a variable") &&
           Pop(r_stack, Bit(Slot::V), "the container of a variable");
  return true;
}

bool Verifier::ApplyPush(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack) {
  const uint8_t byte = OpcodeByte(p_word);
  const DataType type = FirstType(p_word);
  // The value comes from the word, so this returns before the operand is read. It is recorded as
  // known so that later instructions can use it.
  if (byte == opcode::kPushImmediate) return Push(r_stack, Slot::I, true, Immediate16(p_word));
  if (type == DataType::Immediate) return Push(r_stack, Slot::I, true, Immediate16(p_word));
  // The immediate form has already returned above, so whatever reaches this point with this opcode
  // has another type.
  if (byte == opcode::kPushVariable) return Fail(m_offset, "pushv takes only the immediate type");
  int32_t value = 0;
  std::memcpy(&value, p_operand, sizeof value);
  if (byte == opcode::kPushLocal || byte == opcode::kPushGlobal || byte == opcode::kPushBuiltin) {
    if (type != DataType::Variable) return Fail(m_offset, "%s takes a variable", Mnemonic(byte));
    // A pushed built-in variable is exempt from the slot check; locals and globals are checked as
    // if their instance were self.
    if (byte != opcode::kPushBuiltin && !CheckSlot(uint32_t(value), instance::kSelf)) return false;
    return Push(r_stack, Slot::V);
  }
  switch (type) {
    case DataType::Double:
    case DataType::Float:
    case DataType::Int64:
    case DataType::Bool:
      return Push(r_stack, SlotOf(type));
    case DataType::Int32:
      // The only operand push that records its constant; a try block's handler offsets can arrive
      // this way.
      return Push(r_stack, Slot::I, true, value);
    case DataType::String:
      if (value < 0 || value >= m_limits.string_count)
        return Fail(m_offset, "the string index %d lies outside the string table (%d)", value,
                    m_limits.string_count);
      return Push(r_stack, Slot::S);
    case DataType::WatchString:
      return Push(r_stack, Slot::S);
    case DataType::Variable: {
      int32_t instance = 0;
      // The instance and index come off first, then any target or container beneath them, and one
      // variable takes their place.
      if (!PopReferenceData(r_stack, p_word, uint32_t(value), true, &instance) ||
          !PopTargets(r_stack, instance))
        return false;
      return Push(r_stack, Slot::V);
    }
    default:
      return Fail(m_offset, "push of an unknown type %d", int(type));
  }
}

bool Verifier::ApplyPop(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack) {
  const DataType first = FirstType(p_word);
  const DataType second = SecondType(p_word);
  // With the immediate type a pop stores nothing; the word instead describes a rearrangement of
  // the stack.
  if (first == DataType::Immediate) return ApplyRotation(p_word, r_stack);
  if (!HasOperand(p_word)) return Fail(m_offset, "a store needs its variable operand");
  if (first != DataType::Variable && first != DataType::Int32)
    return Fail(m_offset, "a store of an unknown form %d", int(first));
  const bool known_value = second == DataType::Double || second == DataType::Int32 ||
                           second == DataType::Int64 || second == DataType::Bool ||
                           second == DataType::Variable || second == DataType::String;
  // These two forms have no value to pop and are accepted only when the first type is Variable.
  const bool no_value = second == DataType::Delete || second == DataType::Unset;
  if (!known_value && !(no_value && first == DataType::Variable))
    return Fail(m_offset, "a store of an unknown value type %d", int(second));
  uint32_t reference = 0;
  std::memcpy(&reference, p_operand, sizeof reference);
  int32_t instance = 0;
  // The two store forms differ in where the value lies. For Int32 it is on top, as in [index,
  // instance, value]; for Variable it is at the bottom, as in [value, index, instance], and is
  // popped last. Swapping these steps would check the wrong entries.
  if (first == DataType::Int32 && !Pop(r_stack, Bit(SlotOf(second)), "the value of a store")) return false;
  if (!PopReferenceData(r_stack, p_word, reference, false, &instance) || !PopTargets(r_stack, instance))
    return false;
  if (first == DataType::Variable && known_value &&
      !Pop(r_stack, Bit(SlotOf(second)), "the value of a store"))
    return false;
  // A delete leaves a variable behind as its result; an unset leaves nothing.
  if (second == DataType::Delete) return Push(r_stack, Slot::V);
  return true;
}

// How many slots from the p_from_top-th value down cover exactly p_bytes; false when they do
// not end on a value's boundary or a `with` record lies among them.
bool Verifier::SlotsCovering(const Stack& p_stack, size_t p_from_top, int32_t p_bytes, size_t* out_count) {
  size_t count = 0;
  int32_t covered = 0;
  // With an int32 on top of a variable, 20 bytes cover two values. A request for 8 takes both,
  // reaches 20 and is refused, since it would cut the variable in two. Zero bytes cover zero
  // values.
  while (covered < p_bytes) {
    if (p_from_top + count >= p_stack.size()) return Fail(m_offset, "the stack holds fewer bytes than moved");
    const Value& value = p_stack[p_stack.size() - 1 - p_from_top - count];
    if (value.type == Slot::Env) return Fail(m_offset, "a with record cannot be moved");
    covered += Width(value.type);
    ++count;
  }
  if (covered != p_bytes) return Fail(m_offset, "the bytes moved split a value");
  *out_count = count;
  return true;
}

// The top p_top_bytes change places with the p_below_bytes beneath them.
bool Verifier::MoveSlots(Stack& r_stack, int32_t p_top_bytes, int32_t p_below_bytes) {
  size_t top = 0;
  size_t below = 0;
  // The second count starts beneath the first group, so both groups are known to lie on value
  // boundaries before anything moves.
  if (!SlotsCovering(r_stack, 0, p_top_bytes, &top) || !SlotsCovering(r_stack, top, p_below_bytes, &below))
    return false;
  const size_t start = r_stack.size() - top - below;
  // For a stack [int32, variable, string] with 8 bytes over 16, start is 1 and moved is [variable,
  // string]; the result is [int32, string, variable]. Known constants travel with their values.
  Stack moved(r_stack.begin() + long(start), r_stack.end());
  Stack reordered(moved.begin() + long(below), moved.end());  // the top group goes down
  reordered.insert(reordered.end(), moved.begin(), moved.begin() + long(below));
  // reordered holds, bottom first, the old top group then the group beneath it.
  std::copy(reordered.begin(), reordered.end(), r_stack.begin() + long(start));
  return true;
}

bool Verifier::DropBytes(Stack& r_stack, int32_t p_bytes) {
  size_t count = 0;
  if (!SlotsCovering(r_stack, 0, p_bytes, &count)) return false;
  r_stack.resize(r_stack.size() - count);
  return true;
}

bool Verifier::ApplyRotation(uint32_t p_word, Stack& r_stack) {
  const int32_t width = StackWidth(SecondType(p_word));
  // The low byte gives the words beneath to exchange with, the next byte the words to drop. Low
  // bits 0x0204 mean a = 16 and b = 8 bytes. Both are read as signed, so a byte of 0x80 or more is
  // negative and refused.
  const int32_t a = int32_t(int8_t(p_word & 0xFF)) * 4;
  const int32_t b = int32_t(int8_t((p_word >> 8) & 0xFF)) * 4;
  if (a < 0 || b < 0) return Fail(m_offset, "a stack rotation by a negative count");
  if (width > 0 && a > 0) {
    if (!MoveSlots(r_stack, width, a)) return false;
  }
  // Dropping comes after the exchange, so the bytes removed are from the group that has just come
  // to the top.
  return b == 0 || DropBytes(r_stack, b);
}

bool Verifier::ApplyDup(uint32_t p_word, Stack& r_stack) {
  const uint8_t type = TypeByte(p_word);
  if (p_word & kDupSwapBit) {
    // The swap form counts in units of an int32 or a variable. With a variable type, counts of 1
    // and 2 exchange the top 16 bytes with the 32 beneath them.
    const int32_t unit = type == uint8_t(DataType::Int32) ? 4 : type == uint8_t(DataType::Variable) ? 16 : 0;
    if (unit == 0) return true;  // reported at run time, or nothing
    const int32_t a = int32_t(p_word & 0x7FF) * unit;
    const int32_t b = int32_t((p_word >> 11) & 0xF) * unit;
    return a == 0 || b == 0 || MoveSlots(r_stack, a, b);
  }
  if (type > uint8_t(DataType::String)) return true;  // does nothing
  // Values of the same width may stand in for each other, so a dup typed as float also accepts an
  // int32 or a bool. Variables and strings must match exactly.
  uint32_t accepted = 0;
  switch (DataType(type)) {
    case DataType::Double:
    case DataType::Int64:
      accepted = kAny8;
      break;
    case DataType::Float:
    case DataType::Int32:
    case DataType::Bool:
      accepted = kAny4;
      break;
    default:
      accepted = Bit(SlotOf(DataType(type)));
      break;
  }
  // The field holds one less than the number of values: 0 copies the top value, 1 copies the top
  // two.
  const size_t count = size_t(p_word & 0x7FFF) + 1;
  // Must come before the loop, whose unsigned start index would wrap around if count exceeded the
  // stack size.
  if (count > r_stack.size()) return Fail(m_offset, "dup of more values than the stack holds");
  int32_t bytes = 0;
  for (size_t i = r_stack.size() - count; i < r_stack.size(); ++i) {
    if (!(Bit(r_stack[i].type) & accepted)) return Fail(m_offset, "dup of a value of another type");
    bytes += Width(r_stack[i].type);
  }
  // Bounds the growth from a single dup; Run applies the same limit to the net growth of every
  // instruction it applies.
  if (bytes > kStackHeadroom - 16) return Fail(m_offset, "dup of %d bytes at once", bytes);
  // Copied out first because a vector must not insert a range of its own elements: growing could
  // move them away while they are being read.
  Stack copies(r_stack.end() - long(count), r_stack.end());
  r_stack.insert(r_stack.end(), copies.begin(), copies.end());
  return true;
}

std::optional<Slot> BinaryResult(Op p_op, Slot p_left, Slot p_right) {
  DataType result = DataType::Double;
  if (!TypedResultOf(p_op, DataType(uint8_t(p_left)), DataType(uint8_t(p_right)), &result))
    return std::nullopt;
  return SlotOf(result);
}

bool Verifier::ApplyBinary(uint32_t p_word, Stack& r_stack) {
  const Op op = OpOf(p_word);
  const DataType right = FirstType(p_word);
  const DataType left = SecondType(p_word);
  if (!IsValueType(right) || !IsValueType(left))
    return Fail(m_offset, "%s of unknown types", Mnemonic(OpcodeByte(p_word)));
  // The right operand was pushed last, so it is on top, and the word's first type describes it.
  if (!Pop(r_stack, Bit(SlotOf(right)), "the right operand") ||
      !Pop(r_stack, Bit(SlotOf(left)), "the left operand"))
    return false;
  // A comparison yields a bool for any pair of value types, so it does not go through the result
  // table.
  if (op == Op::Set) {
    uint8_t kind = uint8_t(CompareKind(p_word));
    if (kind < 1 || kind > 6) return Fail(m_offset, "unknown comparison kind %d", kind);
    return Push(r_stack, Slot::B);
  }
  // Arguments go in source order, left then right. TypedResultOf is not symmetric, so exchanging
  // them would give other types.
  std::optional<Slot> result = BinaryResult(op, SlotOf(left), SlotOf(right));
  if (!result)
    return Fail(m_offset, "%s has no result for these operand types", Mnemonic(OpcodeByte(p_word)));
  return Push(r_stack, *result);
}

bool Verifier::ApplyCall(uint32_t p_word, const uint8_t* p_operand, Stack& r_stack) {
  int32_t argc = Immediate16(p_word);
  if (argc < 0) return Fail(m_offset, "a call with %d arguments", argc);
  bool is_try_hook = false;
  if (OpcodeByte(p_word) == opcode::kCallValue) {
    if (FirstType(p_word) != DataType::Variable) return Fail(m_offset, "a call of a value takes a variable");
    // A call of a value has the function on top, its self beneath, and the arguments below both;
    // these two are not part of argc.
    if (!Pop(r_stack, Bit(Slot::V), "the function called") ||
        !Pop(r_stack, Bit(Slot::V), "the self of a call"))
      return false;
  } else {
    if (FirstType(p_word) != DataType::Int32) return Fail(m_offset, "a call needs a function index");
    int32_t function = 0;
    std::memcpy(&function, p_operand, sizeof function);
    // Four sources of a function are accepted: an index from the stack, which is itself one of the
    // arguments, a built-in from 0 up, a script from 100000 up, or an extension above 500000. With
    // 3 scripts, 100002 passes and 100003 fails.
    if (function == kFunctionFromStack) {
      if (argc < 1) return Fail(m_offset, "a call by a computed index without the index");
    } else if (function >= 0 && function < m_limits.builtin_count) {
      is_try_hook = function == m_limits.try_hook_index;
    } else if (function >= kFirstScript && function < kFirstScript + m_limits.script_count) {
    } else if (function > kFirstExtension) {
    } else {
      return Fail(m_offset, "the function index %d names no function", function);
    }
  }
  // Makes the indexing below valid: without it, a short stack would wrap the unsigned index.
  if (int32_t(r_stack.size()) < argc)
    return Fail(m_offset, "a call of %d arguments on a shorter stack", argc);
  for (int32_t i = 0; i < argc; ++i) {
    if (r_stack[r_stack.size() - 1 - size_t(i)].type != Slot::V)
      return Fail(m_offset, "argument %d of a call is not a variable", i);
  }
  // The try hook names handlers that no branch leads to, so their offsets are taken from its
  // constant arguments and entered as extra paths. A pushed 64 converted to a variable is still
  // known here. An offset of -1 means there is no such handler.
  if (is_try_hook && argc == 2) {
    const Value& catch_at = r_stack[r_stack.size() - 1];
    const Value& finally_at = r_stack[r_stack.size() - 2];
    if (!catch_at.known || !finally_at.known)
      return Fail(m_offset, "a try block's offsets are not constants");
    // Handlers start with the stack as it was beneath the two arguments, so both must be left out.
    Stack below(r_stack.begin(), r_stack.end() - 2);
    for (int32_t at : {catch_at.constant, finally_at.constant})
      if (at != -1 && !ReachHandler(m_offset, at, below)) return false;
  }
  // The arguments are replaced by one variable, the result; with argc 0 the stack simply grows by
  // one.
  r_stack.resize(r_stack.size() - size_t(argc));
  return Push(r_stack, Slot::V);
}

bool Verifier::ApplyPushEnv(uint32_t p_word, Stack& r_stack) {
  if (p_word & kPushEnvStructBit) {
    if (!Pop(r_stack, Bit(Slot::V), "the struct of a with")) return false;
  } else {
    Value target;
    if (!Pop(r_stack, Bit(Slot::I), "the target of a with", &target)) return false;
    // Only a constant equal to the stack-target number makes the `with` take a second value. The
    // choice is stored as a variant under this instruction's number, so Run must size the variants
    // before applying anything.
    if (target.known && target.constant == instance::kStackTarget) {
      if (!Pop(r_stack, Bit(Slot::V), "the value a with runs over")) return false;
      m_result.variants[size_t(m_instruction_at[size_t(m_offset / 4)])] = Variant::EnvValueTarget;
    }
  }
  // The record marks the loop on the simulated stack. popenv looks for it on top, and moves are
  // refused across it.
  return Push(r_stack, Slot::Env);
}

bool Verifier::ApplyBreak(uint32_t p_word, const uint8_t*, Stack& r_stack) {
  switch (BreakOp(Immediate16(p_word))) {
    case BreakOp::CheckIndex:
      // Only looks at the index; it stays for the instruction that uses it.
      if (r_stack.empty() || r_stack.back().type != Slot::I)
        return Fail(m_offset, "chkindex needs an index on the stack");
      return true;
    case BreakOp::PushArrayElement:
    case BreakOp::PushArrayContainer:
      // The index is popped and the variable beneath is left in place, since its entry then stands
      // for the result, which is a variable too.
      if (!Pop(r_stack, Bit(Slot::I), "the index of an array access")) return false;
      if (r_stack.empty() || r_stack.back().type != Slot::V)
        return Fail(m_offset, "an array access needs a variable");
      return true;
    case BreakOp::PopArrayElement:
      // From the top down: index, array, value. The store leaves nothing behind.
      return Pop(r_stack, Bit(Slot::I), "the index of an array store") &&
             Pop(r_stack, Bit(Slot::V), "the array of an array store") &&
             Pop(r_stack, Bit(Slot::V), "the value of an array store");
    case BreakOp::SetOwner:
      return Pop(r_stack, Bit(Slot::I), "the array owner");
    case BreakOp::IsStaticOk:
      return Push(r_stack, Slot::I);
    case BreakOp::SetStatic:
    case BreakOp::SaveArrayRef:
    case BreakOp::RestoreArrayRef:
      return true;
    case BreakOp::IsNullish:
      if (r_stack.empty() || r_stack.back().type != Slot::V)
        return Fail(m_offset, "isnullish needs a variable");
      // The tested variable stays on the stack with the bool above it, so a branch can pop the
      // answer and keep the value.
      return Push(r_stack, Slot::B);
    case BreakOp::PushRef:
      if (FirstType(p_word) != DataType::Int32) return Fail(m_offset, "pushref needs its operand word");
      return Push(r_stack, Slot::V);
    case BreakOp::Breakpoint:
      break;
  }
  return Fail(m_offset, "unknown break operation %d", Immediate16(p_word));
}

// Applies one instruction to r_stack and says where it leads.
bool Verifier::Apply(int32_t p_offset, uint32_t p_word, Stack& r_stack, Step& r_step) {
  m_offset = p_offset;
  const uint8_t* operand = m_code + p_offset + 4;
  const DataType first = FirstType(p_word);
  // The break family is separated first because its operation is in the low half of the word, not
  // in the opcode.
  if (IsBreakFamily(p_word)) return ApplyBreak(p_word, operand, r_stack);
  switch (OpOf(p_word)) {
    case Op::Push:
    case Op::PushLocal:
    case Op::PushGlobal:
    case Op::PushBuiltin:
    case Op::PushImmediate:
      return ApplyPush(p_word, operand, r_stack);
    case Op::Pop:
      return ApplyPop(p_word, operand, r_stack);
    case Op::Dup:
      return ApplyDup(p_word, r_stack);
    case Op::Conv: {
      const DataType to = SecondType(p_word);
      if (!IsValueType(first) || !IsValueType(to)) return Fail(p_offset, "conv between unknown types");
      Value from;
      if (!Pop(r_stack, Bit(SlotOf(first)), "the value converted", &from)) return false;
      // Keeps constants alive through the conversion of call arguments to variables; without it
      // ApplyCall could not read a try block's offsets. Conversions to other types forget the
      // constant.
      const bool keeps_constant = from.known && (to == DataType::Variable || to == DataType::Int32);
      return Push(r_stack, SlotOf(to), keeps_constant, from.constant);
    }
    case Op::Mul:
    case Op::Div:
    case Op::Rem:
    case Op::Mod:
    case Op::Add:
    case Op::Sub:
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Shl:
    case Op::Shr:
    case Op::Set:
      return ApplyBinary(p_word, r_stack);
    case Op::Neg:
    case Op::Not: {
      if (!IsValueType(first)) return Fail(p_offset, "%s of an unknown type", Mnemonic(OpcodeByte(p_word)));
      if (!Pop(r_stack, Bit(SlotOf(first)), "the operand")) return false;
      // A string operand gives a variable; the other types keep their own type.
      return Push(r_stack, first == DataType::String ? Slot::V : SlotOf(first));
    }
    case Op::Branch:
    case Op::BranchTrue:
    case Op::BranchFalse:
      if (OpOf(p_word) != Op::Branch &&
          !Pop(r_stack, Bit(Slot::I) | Bit(Slot::B), "the condition of a branch"))
        return false;
      // The distance is relative to the branch itself. Whether the target is a real instruction is
      // left to Reach.
      r_step.target = p_offset + BranchDistance(p_word);
      r_step.falls_through = OpOf(p_word) != Op::Branch;
      return true;
    case Op::Call:
      return ApplyCall(p_word, operand, r_stack);
    case Op::PushEnv:
      if (!ApplyPushEnv(p_word, r_stack)) return false;
      // The skip path and the loop body both start with the record on the stack, so the target
      // needs no stack of its own.
      r_step.target = p_offset + BranchDistance(p_word);
      return true;
    case Op::PopEnv:
      if (r_stack.empty() || r_stack.back().type != Slot::Env)
        return Fail(p_offset, "popenv without a with record");
      if (TypeByte(p_word) != kPopEnvExitTypes) {
        r_step.target = p_offset + BranchDistance(p_word);
        // The two ways out differ. From [variable, record] the jump back keeps [variable, record],
        // while falling through continues with [variable]. The copy must be taken before pop_back.
        // The exit form has no jump and only drops the record.
        r_step.target_stack = r_stack;  // the loop goes on with its record
        r_step.target_has_own_stack = true;
      }
      r_stack.pop_back();
      return true;
    case Op::Ret:
      if (first != DataType::Immediate) {
        if (!IsValueType(first)) return Fail(p_offset, "ret of an unknown type");
        if (!Pop(r_stack, Bit(SlotOf(first)), "the value returned")) return false;
      }
      // Control ends here, so values still on the stack are not compared with anything.
      r_step.falls_through = false;
      return true;
    case Op::Exit:
      r_step.falls_through = false;
      return true;
    case Op::PopNull: {
      // Types beyond String have no value to discard, so the instruction leaves the stack alone.
      if (uint8_t(first) > uint8_t(DataType::String)) return true;
      uint32_t accepted = first == DataType::Double || first == DataType::Int64 ? kAny8
                          : first == DataType::Variable                         ? Bit(Slot::V)
                          : first == DataType::String                           ? Bit(Slot::S)
                                                                                : kAny4;
      return Pop(r_stack, accepted, "popz");
    }
    case Op::Break:
      break;
  }
  return Fail(p_offset, "unknown instruction %08x", p_word);
}

// Records p_stack as the stack at p_target, or checks it against the one recorded there.
bool Verifier::Reach(int32_t p_from, int32_t p_target, const Stack& p_stack) {
  // The range and alignment tests come first, as they keep the map lookup in bounds. A target in
  // the middle of an instruction finds -1 and fails.
  if (p_target < 0 || p_target > m_size || p_target % 4 != 0 || m_instruction_at[size_t(p_target / 4)] < 0)
    return Fail(p_from, "the branch to %d lands outside the code's instructions", p_target);
  if (Depth(p_stack) > kMaxStackDepth) return Fail(p_from, "the stack grows past %d bytes", kMaxStackDepth);
  if (p_target == m_size) return true;  // the end: the level returns
  const size_t number = size_t(m_instruction_at[size_t(p_target / 4)]);
  std::optional<Stack>& recorded = m_states[number];
  if (!recorded) {
    recorded = p_stack;
    // Queued only on first arrival or when something changed, which is what lets loops in the code
    // settle.
    m_work.push_back(int32_t(number));
    return true;
  }
  if (recorded->size() != p_stack.size())
    return Fail(p_from, "paths meet at %d with stacks of different depth", p_target);
  for (size_t i = 0; i < p_stack.size(); ++i) {
    if ((*recorded)[i].type != p_stack[i].type)
      return Fail(p_from, "paths meet at %d with stacks of different types", p_target);
    // If one path brings constant 3 and another 5, the recorded value becomes unknown and the
    // instruction is queued again, because results drawn from 3 no longer hold. Since known only
    // ever goes from true to false and types never change, the work list must run dry.
    if ((*recorded)[i].known && (!p_stack[i].known || (*recorded)[i].constant != p_stack[i].constant)) {
      (*recorded)[i].known = false;
      m_work.push_back(int32_t(number));
    }
  }
  return true;
}

bool Verifier::ReachHandler(int32_t p_from, int32_t p_target, const Stack& p_below) {
  Stack entry = p_below;
  // A handler starts with one variable on top of what lay beneath the hook's arguments.
  entry.push_back(Value{Slot::V});
  // Unlike a branch, a handler may not point at the end of the code. If Reach has failed, its
  // message is already recorded and this one is dropped.
  if (p_target == m_size || !Reach(p_from, p_target, entry))
    return Fail(p_from, "a try handler at %d", p_target);
  const int32_t depth = Depth(p_below);
  // One entry per offset, even if several hooks or repeated passes name it. The first depth stays
  // right, as Reach has just required equal types. It leaves out the extra variable.
  for (const HandlerEntry& known : m_result.handlers)
    if (known.offset == p_target) return true;
  m_result.handlers.push_back(HandlerEntry{p_target, depth});
  return true;
}

VerifyResult Verifier::Run(int32_t p_entry) {
  // Must come first: Reach needs the instruction map, and the vectors below are sized by the
  // number of instructions found.
  if (!MapInstructions()) return m_result;
  m_result.variants.assign(m_offsets.size(), Variant::Plain);
  m_states.assign(m_offsets.size(), std::nullopt);
  // The entry point is treated as a branch target with an empty stack, so an offset inside an
  // instruction is refused.
  if (!Reach(p_entry, p_entry, Stack{})) return m_result;
  while (!m_work.empty()) {
    const int32_t number = m_work.back();
    m_work.pop_back();
    const int32_t offset = m_offsets[size_t(number)];
    // A copy, because Apply changes it while the recorded entry stack must stay for comparison
    // with later paths.
    Stack stack = *m_states[size_t(number)];
    const uint32_t word = ReadWord(m_code + offset);
    const int32_t before = Depth(stack);
    Step step;
    if (!Apply(offset, word, stack, step)) return m_result;
    const int32_t after = Depth(stack);
    // Measures the net growth of one instruction; values popped and pushed again within it cancel
    // out.
    if (after - before > kStackHeadroom - 16)
      return Fail(offset, "one instruction pushes %d bytes", after - before), m_result;
    m_result.max_depth = std::max({m_result.max_depth, before, after});
    if (step.target && !Reach(offset, *step.target, step.target_has_own_stack ? step.target_stack : stack))
      return m_result;
    // Falling through goes through the same checks as a jump, so running off the last instruction
    // counts as reaching the end.
    if (step.falls_through && !Reach(offset, offset + InstructionLength(word), stack)) return m_result;
  }
  // Set only once no instruction is left to apply; each earlier return leaves through a failure.
  m_result.ok = true;
  return m_result;
}

}  // namespace

bool TypedResultOf(Op p_op, DataType p_left_type, DataType p_right_type, DataType* out_result) {
  using S = DataType;
  S p_left = p_left_type;
  S p_right = p_right_type;
  auto answer = [out_result](S p_type) {
    *out_result = p_type;
    return true;
  };
  // A variable on either side decides the result before the other type is looked at, so the rules
  // below deal with fixed types only.
  if (p_left == S::Variable || p_right == S::Variable) return answer(S::Variable);
  const bool bitwise = p_op == Op::And || p_op == Op::Or || p_op == Op::Xor;
  // Bools take part only in bitwise operations. Two bools give a bool, and a bool with a double
  // gives a double for And and Or; Xor with any other type, or And and Or with an int32, has no
  // result.
  if (p_left == S::Bool || p_right == S::Bool) {
    if (!bitwise) return false;
    if (p_left == S::Bool && p_right == S::Bool) return answer(S::Bool);
    if (p_op == Op::Xor) return false;
    return (p_left == S::Double || p_right == S::Double) && answer(S::Double);
  }
  if (p_left == S::String || p_right == S::String) {
    if (p_op == Op::Add) {
      if (p_left == S::String && p_right == S::String) return answer(S::String);
      // The order matters: int32 + string gives an int32, string + int32 has no result.
      if (p_right == S::String && (p_left == S::Double || p_left == S::Int32 || p_left == S::Int64))
        return answer(p_left);
      return false;
    }
    if (p_op == Op::Mul)
      return p_right == S::String && (p_left == S::Double || p_left == S::Int32) && answer(S::String);
    // The other instructions read a string as a real.
    if (p_left == S::String) p_left = S::Double;
    // From here on the string counts as a double, so string minus int32 ends as a double.
    if (p_right == S::String) p_right = S::Double;
  }
  // Float is left out, so an operation on a float has no result unless the other side is a
  // variable.
  auto numeric = [](S p_type) { return p_type == S::Double || p_type == S::Int32 || p_type == S::Int64; };
  if (!numeric(p_left) || !numeric(p_right)) return false;
  if (p_left == S::Int32 && p_right == S::Int32) return answer(S::Int32);
  // Mixed double and int64 depends on the side: a double on the left with an int64 on the right
  // gives int64 for Rem, while the reverse order gives a double. Bitwise operations give int64
  // both ways.
  if (p_left == S::Double && p_right == S::Int64)
    return answer((p_op == Op::Rem || bitwise) ? S::Int64 : S::Double);
  if (p_left == S::Int64 && p_right == S::Double) return answer(bitwise ? S::Int64 : S::Double);
  if (p_left == S::Double || p_right == S::Double) return answer(S::Double);
  // What remains is an int64 with an int64 or an int32.
  return answer(S::Int64);
}

VerifyResult VerifyCode(const uint8_t* p_code, int32_t p_size, int32_t p_entry,
                        const VerifyLimits& p_limits) {
  // A fresh verifier for each call, since its maps, states and result belong to one run; p_limits
  // stays valid for as long as it lives.
  Verifier verifier(p_code, p_size, p_limits);
  return verifier.Run(p_entry);
}

}  // namespace vm
