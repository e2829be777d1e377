// Finding the fused steps of verified code bytes (see Vm_Fused.h for what a step stands for).

#include "runner/vm/Vm_Fused.h"

#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

namespace {

constexpr uint8_t kDoubleToVariableTypes = 0x50;  // conv.d.v
constexpr uint8_t kVariablePairTypes = 0x55;      // .v.v
constexpr uint32_t kConvFlagBits = 0xF00;

// Reads the instructions of a run in order.
class Cursor {
 public:
  Cursor(const uint8_t* p_code, int32_t p_size, int32_t p_offset)
      : m_code(p_code), m_size(p_size), m_at(p_offset) {}

  [[nodiscard]] bool AtEnd() const { return m_at + 4 > m_size; }
  [[nodiscard]] uint32_t Word() const { return ReadWord(m_code + m_at); }
  [[nodiscard]] uint32_t OperandWord() const {
    return m_at + 8 <= m_size ? Peek<uint32_t>(m_code + m_at + 4) : 0;
  }
  [[nodiscard]] double OperandDouble() const {
    return m_at + 12 <= m_size ? Peek<double>(m_code + m_at + 4) : 0.0;
  }
  [[nodiscard]] int32_t Offset() const { return m_at; }
  [[nodiscard]] int32_t Size() const { return m_size; }
  [[nodiscard]] const uint8_t* Operand() const { return m_code + m_at + 4; }
  [[nodiscard]] int32_t Taken() const { return m_taken; }
  void Next() {
    m_at += InstructionLength(Word());
    ++m_taken;
  }

 private:
  const uint8_t* m_code;
  int32_t m_size;
  int32_t m_at;
  int32_t m_taken = 0;
};

// A variable reference a step can read or write in place: the instance type in the word, no
// instance id offset, no index and no array creation.
bool PlainReference(uint32_t p_reference) {
  return (p_reference & reference::kInstanceInWord) && !(p_reference & reference::kAddInstanceIds) &&
         (p_reference & reference::kNoIndex) && !(p_reference & reference::kArrayFlag);
}

// A real constant from an integer or real push and its conversion to a full value.
bool ReadConstant(Cursor& r_cursor, FusedSource* out_source) {
  const uint32_t word = r_cursor.Word();
  double value = 0.0;
  uint8_t conversion = kIntToVariableTypes;
  if (OpcodeByte(word) == opcode::kPushImmediate ||
      (OpcodeByte(word) == opcode::kPush && FirstType(word) == DataType::Immediate)) {
    value = double(Immediate16(word));
  } else if (OpcodeByte(word) == opcode::kPush && FirstType(word) == DataType::Int32) {
    value = double(int32_t(r_cursor.OperandWord()));
  } else if (OpcodeByte(word) == opcode::kPush && FirstType(word) == DataType::Double) {
    value = r_cursor.OperandDouble();
    conversion = kDoubleToVariableTypes;
  } else {
    return false;
  }
  Cursor next = r_cursor;
  next.Next();
  if (next.AtEnd()) return false;
  const uint32_t conv = next.Word();
  if (OpcodeByte(conv) != opcode::kConv || TypeByte(conv) != conversion || (conv & kConvFlagBits) != 0)
    return false;
  out_source->kind = FusedSourceKind::Constant;
  script::RValueInitReal(&out_source->constant, value);
  r_cursor.Next();
  r_cursor.Next();
  return true;
}

// One operand push of a run; false (the cursor where it was) for any other instruction.
bool ReadSource(Cursor& r_cursor, FusedSource* out_source) {
  if (r_cursor.AtEnd()) return false;
  const uint32_t word = r_cursor.Word();
  const uint32_t reference = r_cursor.OperandWord();
  if (OpcodeByte(word) == opcode::kPushLocal && HasOperand(word)) {
    out_source->kind = FusedSourceKind::Local;
    out_source->slot = int32_t(reference & reference::kSlotMask);
    r_cursor.Next();
    return true;
  }
  if (OpcodeByte(word) == opcode::kPush && FirstType(word) == DataType::Variable && HasOperand(word)) {
    if (!PlainReference(reference)) return false;
    const int32_t slot = int32_t(reference & reference::kSlotMask);
    switch (Immediate16(word)) {
      case instance::kLocal:
        out_source->kind = FusedSourceKind::Local;
        out_source->slot = slot;
        break;
      case instance::kSelf:
        out_source->kind = FusedSourceKind::SelfField;
        out_source->slot = slot;
        break;
      case instance::kArgument:
        out_source->kind = FusedSourceKind::NamedArgument;
        out_source->slot = slot;
        break;
      case instance::kArgumentScope:
        if (ArgumentScopeDepth(slot) != 0) return false;
        out_source->kind = FusedSourceKind::Argument;
        out_source->slot = slot & 0xFF;
        break;
      default:
        return false;
    }
    r_cursor.Next();
    return true;
  }
  return ReadConstant(r_cursor, out_source);
}

// The rest of an element store after its two pushes: the index's conversion and the store into a
// local that the store's own handler takes (the instance type in the word, no instance id offset).
bool ReadElementStore(Cursor& r_cursor, FusedStep* r_step, FusedStep* out_step) {
  const uint32_t conv = r_cursor.Word();
  if (TypeByte(conv) != kVariableToIntTypes || (conv & kConvFlagBits) != 0) return false;
  r_cursor.Next();
  if (r_cursor.AtEnd()) return false;
  const uint32_t store = r_cursor.Word();
  const uint32_t reference = r_cursor.OperandWord();
  if (OpcodeByte(store) != opcode::kPop || TypeByte(store) != kVariablePairTypes || !HasOperand(store) ||
      !(reference & reference::kInstanceInWord) || (reference & reference::kAddInstanceIds) ||
      (reference & reference::kNoIndex) || Immediate16(store) != instance::kLocal)
    return false;
  r_step->result = FusedResult::StoreElement;
  r_step->result_slot = int32_t(reference & reference::kSlotMask);
  r_step->branch_word_at = r_cursor.Offset();
  r_cursor.Next();
  r_step->instructions = r_cursor.Taken();
  r_step->end_offset = r_cursor.Offset();
  *out_step = *r_step;
  return true;
}

// A store of the value on top of the stack into a local, as the store's pre-decoded handler takes
// it (a plain reference).
bool ReadStoreTop(Cursor& r_cursor, FusedStep* out_step) {
  if (r_cursor.AtEnd()) return false;
  const uint32_t word = r_cursor.Word();
  if (OpcodeByte(word) != opcode::kPop || TypeByte(word) != kVariablePairTypes || !HasOperand(word) ||
      !PlainReference(r_cursor.OperandWord()) || Immediate16(word) != instance::kLocal)
    return false;
  FusedStep step;
  step.result = FusedResult::StoreTop;
  step.result_slot = int32_t(r_cursor.OperandWord() & reference::kSlotMask);
  r_cursor.Next();
  step.instructions = r_cursor.Taken();
  step.end_offset = r_cursor.Offset();
  *out_step = step;
  return true;
}

// Whether the instruction at the cursor returns a full value (`ret.v`): then it joins the step
// before it, which returns its result.
bool ReadReturn(Cursor& r_cursor) {
  if (r_cursor.AtEnd()) return false;
  const uint32_t word = r_cursor.Word();
  if (OpcodeByte(word) != opcode::kRet || FirstType(word) != DataType::Variable) return false;
  r_cursor.Next();
  return true;
}

// The operation of a sum, difference or product instruction; false for any other.
bool ReadArithmetic(uint32_t p_word, Op* out_op) {
  switch (OpcodeByte(p_word)) {
    case opcode::kAdd:
      *out_op = Op::Add;
      return true;
    case opcode::kSub:
      *out_op = Op::Sub;
      return true;
    case opcode::kMul:
      *out_op = Op::Mul;
      return true;
    default:
      return false;
  }
}

// The sum, difference or product of the two values on top of the stack, returned.
bool ReadStackReturn(Cursor& r_cursor, FusedStep* out_step) {
  if (r_cursor.AtEnd()) return false;
  const uint32_t word = r_cursor.Word();
  FusedStep step;
  if (TypeByte(word) != kVariablePairTypes || !ReadArithmetic(word, &step.op)) return false;
  r_cursor.Next();
  if (!ReadReturn(r_cursor)) return false;
  step.left = FusedSource{FusedSourceKind::Stack, 1, {}};
  step.right = FusedSource{FusedSourceKind::Stack, 0, {}};
  step.result = FusedResult::Return;
  step.instructions = r_cursor.Taken();
  step.end_offset = r_cursor.Offset();
  *out_step = step;
  return true;
}

bool IsCallOfValue(uint32_t p_word) {
  return OpcodeByte(p_word) == opcode::kCallValue && FirstType(p_word) == DataType::Variable;
}

// A direct call of a script (its handler VMCallScriptDirect's), or a `callv`.
bool ReadCall(Cursor& r_cursor, FusedStep* out_step) {
  if (r_cursor.AtEnd()) return false;
  const uint32_t word = r_cursor.Word();
  FusedStep step;
  if (IsCallOfValue(word)) {
    step.result = FusedResult::CallValue;
  } else if (r_cursor.Offset() + 8 <= r_cursor.Size() && CallsScriptDirectly(word, r_cursor.Operand())) {
    step.result = FusedResult::Call;
  } else {
    return false;
  }
  r_cursor.Next();
  step.instructions = r_cursor.Taken();
  step.end_offset = r_cursor.Offset();
  *out_step = step;
  return true;
}

// The step that starts at p_offset; false when no run starts there.
bool ReadStep(const uint8_t* p_code, int32_t p_size, int32_t p_offset, FusedStep* out_step) {
  if (Cursor at(p_code, p_size, p_offset); ReadStackReturn(at, out_step)) return true;
  if (Cursor at(p_code, p_size, p_offset); ReadCall(at, out_step)) return true;
  Cursor cursor(p_code, p_size, p_offset);
  if (ReadStoreTop(cursor, out_step)) return true;
  FusedStep step;
  if (!ReadSource(cursor, &step.left)) return false;
  step.right_start = cursor.Taken();
  step.right_offset = cursor.Offset();
  if (!ReadSource(cursor, &step.right)) {
    // One push alone, returned, or called (an argument as the callee of a `callv`: the push of
    // any other source would leave a method value to the handlers).
    step.right = FusedSource{};
    const bool argument =
        step.left.kind == FusedSourceKind::Argument || step.left.kind == FusedSourceKind::NamedArgument;
    if (argument && !cursor.AtEnd() && IsCallOfValue(cursor.Word())) {
      step.result = FusedResult::CallValue;
      cursor.Next();
    } else {
      step.result = ReadReturn(cursor) ? FusedResult::ReturnOne : FusedResult::PushOne;
    }
    step.instructions = cursor.Taken();
    step.end_offset = cursor.Offset();
    *out_step = step;
    return true;
  }
  // The two pushes alone, where no computation follows them.
  auto push_both = [&] {
    step.result = FusedResult::PushBoth;
    step.instructions = cursor.Taken();
    step.end_offset = cursor.Offset();
    *out_step = step;
    return true;
  };
  if (cursor.AtEnd()) return push_both();
  const uint32_t word = cursor.Word();
  if (OpcodeByte(word) == opcode::kConv) return ReadElementStore(cursor, &step, out_step);
  if (TypeByte(word) != kVariablePairTypes) return push_both();
  if (OpcodeByte(word) == opcode::kSet) {
    const uint8_t kind = uint8_t(CompareKind(word));
    if (kind < uint8_t(Compare::Less) || kind > uint8_t(Compare::Greater)) return false;
    step.compare = true;
    step.compare_kind = Compare(kind);
  } else if (!ReadArithmetic(word, &step.op)) {
    return push_both();
  }
  cursor.Next();
  step.result = FusedResult::Push;
  if (!cursor.AtEnd()) {
    const uint32_t next = cursor.Word();
    const uint8_t byte = OpcodeByte(next);
    if (step.compare && (byte == opcode::kBranchTrue || byte == opcode::kBranchFalse)) {
      step.result = byte == opcode::kBranchTrue ? FusedResult::BranchTrue : FusedResult::BranchFalse;
      step.branch_word_at = cursor.Offset();
      step.branch_offset = cursor.Offset() + BranchDistance(next);
      cursor.Next();
    } else if (!step.compare && byte == opcode::kPop && TypeByte(next) == kVariablePairTypes &&
               HasOperand(next) && PlainReference(cursor.OperandWord()) &&
               (Immediate16(next) == instance::kLocal || Immediate16(next) == instance::kSelf)) {
      step.result = Immediate16(next) == instance::kLocal ? FusedResult::StoreLocal : FusedResult::StoreField;
      step.result_slot = int32_t(cursor.OperandWord() & reference::kSlotMask);
      cursor.Next();
    } else if (!step.compare && ReadReturn(cursor)) {
      step.result = FusedResult::Return;
    }
  }
  step.instructions = cursor.Taken();
  step.end_offset = cursor.Offset();
  *out_step = step;
  return true;
}

}  // namespace

void FindFusedSteps(const uint8_t* p_code, int32_t p_size, int32_t p_count,
                    const std::vector<int32_t>& p_index_map, const DecodedInstruction* p_decoded,
                    std::vector<const FusedStep*>* out_at, std::vector<FusedStep>* out_steps) {
  out_steps->clear();
  std::vector<int32_t> starts;  // the instruction each step starts at
  int32_t offset = 0;
  for (int32_t n = 0; n < p_count; ++n) {
    FusedStep step;
    bool found = ReadStep(p_code, p_size, offset, &step);
    if (found && (step.result == FusedResult::BranchTrue || step.result == FusedResult::BranchFalse)) {
      // Only a target at an instruction start (the verifier's rule for the code it follows).
      const bool inside =
          step.branch_offset >= 0 && step.branch_offset <= p_size && step.branch_offset % 4 == 0;
      step.branch_number = inside ? p_index_map[size_t(step.branch_offset / 4)] : -1;
      found = step.branch_number >= 0;
    }
    if (found) {
      step.start_offset = offset;
      step.start_number = n;
      step.run = ChooseFusedRunner(step);
      step.keeps_cells = StepKeepsCells(step);
    }
    if (found && step.run) {
      out_steps->push_back(step);
      starts.push_back(n);
    }
    offset += InstructionLength(ReadWord(p_code + offset));
  }
  // Two pushes alone give way to a step that starts at their right source and computes with it
  // (which takes more instructions off the handlers): the left push alone goes on into it.
  std::vector<bool> computes(size_t(p_count) + 1, false);
  for (size_t i = 0; i < starts.size(); ++i) {
    const FusedResult result = (*out_steps)[i].result;
    computes[size_t(starts[i])] = result != FusedResult::PushBoth && result != FusedResult::PushOne;
  }
  for (FusedStep& step : *out_steps) {
    if (step.result != FusedResult::PushBoth || !computes[size_t(step.start_number + step.right_start)])
      continue;
    step.result = FusedResult::PushOne;
    step.right = FusedSource{};
    step.instructions = step.right_start;
    step.end_offset = step.right_offset;
    step.run = ChooseFusedRunner(step);
    step.keeps_cells = StepKeepsCells(step);
  }
  // The steps stay where they are from here on: the links point into them.
  out_at->assign(size_t(p_count) + 1, nullptr);
  for (size_t i = 0; i < starts.size(); ++i) (*out_at)[size_t(starts[i])] = &(*out_steps)[i];
  for (size_t i = 0; i < starts.size(); ++i) {
    FusedStep& step = (*out_steps)[i];
    const int32_t end = starts[i] + step.instructions;
    const DecodedInstruction* after = p_decoded + end;
    step.next = FusedExit{end <= p_count ? (*out_at)[size_t(end)] : nullptr, after, step.end_offset};
    step.next_stop = FusedExit{nullptr, after, step.end_offset};
    step.here = FusedExit{nullptr, p_decoded + step.start_number, step.start_offset, true};
    if (step.result == FusedResult::BranchTrue || step.result == FusedResult::BranchFalse) {
      const DecodedInstruction* target = p_decoded + step.branch_number;
      step.branch = FusedExit{(*out_at)[size_t(step.branch_number)], target, step.branch_offset};
      step.branch_stop = FusedExit{nullptr, target, step.branch_offset};
    }
  }
}

}  // namespace vm
