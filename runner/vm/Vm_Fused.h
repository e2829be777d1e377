#pragma once
// Fused steps (private to runner/vm): short straight runs of instructions that pre-decoding
// recognises and the fast loop runs as one step, reading their operands where they live rather
// than through the stack. A run is two operand pushes (a local, a struct field of self, an
// argument, or an integer or real constant pushed and converted to a full value), then a sum,
// difference, product or comparison of full values, then optionally a store of the result into a
// local or a field of self, or a branch on the comparison.
//
// A step only takes the commonest case: both operands real or int32 values found where the run
// reads them, and a store target that already holds a value no reference is counted for. Then it
// computes what the instructions would and leaves the frame as they would (stack, position,
// branch counting). Any other case runs the instructions one by one through their handlers, so
// errors, conversions and the collector's bookkeeping stay theirs alone. Runs never contain a
// call, so nothing a step does can throw or collect.
//
// The debug-aware loop never takes a step: breakpoints, stepping and the instruction budget see
// every instruction.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_Frame.h"
#include "runner/vm/Vm_Numbers.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

inline constexpr int32_t kNoFusedStep = -1;

enum class FusedSourceKind : uint8_t {
  Local,          // slot: a variable of the locals object
  SelfField,      // slot: a variable of self, a plain struct
  Argument,       // slot: the argument's number
  NamedArgument,  // slot: the variable slot of `argument0` ... `argument15`
  Constant,       // constant
};

enum class FusedResult : uint8_t {
  Push,         // the result goes onto the stack
  StoreLocal,   // result_slot: a variable of the locals object
  StoreField,   // result_slot: a variable of self
  BranchTrue,   // a comparison: jump when it holds
  BranchFalse,  // a comparison: jump when it does not
};

struct FusedSource {
  FusedSourceKind kind = FusedSourceKind::Constant;
  int32_t slot = 0;
  RValue constant{};
};

struct FusedStep {
  bool compare = false;  // a comparison (else arithmetic)
  Op op = Op::Add;       // Add, Sub or Mul
  Compare compare_kind = Compare::Less;
  FusedResult result = FusedResult::Push;
  int32_t result_slot = 0;
  int32_t instructions = 0;    // how many instructions the step stands for
  int32_t end_offset = 0;      // the instruction after the run
  int32_t branch_offset = 0;   // a branch's target
  int32_t branch_number = 0;   // the instruction that starts there
  int32_t branch_word_at = 0;  // the branch instruction's own offset
  FusedSource left;
  FusedSource right;
};

// The steps of code bytes the verifier accepted: p_fused gets one entry per instruction (a step's
// number where a run starts, else kNoFusedStep; p_count + 1 entries), p_steps the steps.
// p_index_map: the pre-decoding's map from code words to instruction numbers.
void FindFusedSteps(const uint8_t* p_code, int32_t p_size, int32_t p_count,
                    const std::vector<int32_t>& p_index_map, std::vector<int32_t>* out_fused,
                    std::vector<FusedStep>* out_steps);

// A comparison of two real or int32 values as `set` makes it (the comparison epsilon included);
// false, with nothing written, for other kinds (Vm_Convert.cpp).
[[nodiscard]] bool CompareNumberValues(Compare p_kind, const RValue& p_left, const RValue& p_right,
                                       bool* out_holds);
// Counts a taken or untaken branch, as every branch instruction does (Vm_Calls.cpp).
void VMCountBranch(VMFrame* p_frame, uint8_t* p_sp);

// --- Running a step (the fast loop) ------------------------------------------------------------

// The value a source reads, or null when it is not where the step looks (the instructions then
// find it, or report it).
[[nodiscard]] [[gnu::always_inline]] inline const RValue* FusedRead(const FusedSource& p_source,
                                                                    const VMFrame* p_frame) {
  switch (p_source.kind) {
    case FusedSourceKind::Local:
      return p_frame->locals ? p_frame->locals->FindVariable(p_source.slot) : nullptr;
    case FusedSourceKind::SelfField: {
      VVObjectBase* self = p_frame->self;
      if (!self || self->m_kind != script::ObjectKind::Struct || self->m_slots) return nullptr;
      return self->FindVariable(p_source.slot);
    }
    case FusedSourceKind::Argument:
      return p_source.slot < p_frame->argument_count ? &p_frame->arguments[p_source.slot] : nullptr;
    case FusedSourceKind::NamedArgument: {
      const int32_t number = NumberedArgument(p_source.slot);
      return number >= 0 && number < p_frame->argument_count ? &p_frame->arguments[number] : nullptr;
    }
    case FusedSourceKind::Constant:
      return &p_source.constant;
  }
  return nullptr;
}

// Whether a stored value of this kind word can be overwritten by a number with a plain write:
// no reference to drop, no collector to tell, no property to call.
[[nodiscard]] inline bool PlainCell(const RValue& p_cell) {
  return !script::KindIn(p_cell.kind, script::kCountedKinds | script::kCollectorNotifyKinds);
}

// The cell a store of the step writes, or null when the instructions must do the store.
[[nodiscard]] [[gnu::always_inline]] inline RValue* FusedTarget(const FusedStep& p_step,
                                                                const VMFrame* p_frame) {
  VVObjectBase* holder = nullptr;
  if (p_step.result == FusedResult::StoreLocal) {
    holder = p_frame->locals;
  } else {
    holder = p_frame->self;
    if (holder && holder->m_kind != script::ObjectKind::Struct) return nullptr;
  }
  if (!holder || holder->m_slots) return nullptr;
  RValue* cell = holder->FindVariable(p_step.result_slot);
  return cell && PlainCell(*cell) ? cell : nullptr;
}

// Runs p_step at p_sp: the new stack pointer, or null (nothing changed) when the case is not the
// step's.
[[nodiscard]] [[gnu::always_inline]] inline uint8_t* RunFusedStep(const FusedStep& p_step, VMFrame* p_frame,
                                                                  uint8_t* p_sp) {
  const RValue* left = FusedRead(p_step.left, p_frame);
  const RValue* right = FusedRead(p_step.right, p_frame);
  if (!left || !right) return nullptr;
  if (p_step.compare) {
    bool holds = false;
    if (!CompareNumberValues(p_step.compare_kind, *left, *right, &holds)) return nullptr;
    if (p_step.result == FusedResult::Push) {
      p_frame->pc = p_step.end_offset;
      p_frame->next_instruction += p_step.instructions;
      return PushValue(p_sp, int32_t(holds ? 1 : 0));
    }
    p_frame->current_offset = p_step.branch_word_at;
    VMCountBranch(p_frame, p_sp);
    if (holds == (p_step.result == FusedResult::BranchTrue)) {
      p_frame->pc = p_step.branch_offset;
      p_frame->next_instruction = p_step.branch_number;
    } else {
      p_frame->pc = p_step.end_offset;
      p_frame->next_instruction += p_step.instructions;
    }
    return p_sp;
  }
  RValue value;
  if (!NumberArithmetic(p_step.op, *left, *right, &value)) return nullptr;
  if (p_step.result == FusedResult::Push) {
    p_sp = PushValue(p_sp, value);
  } else {
    RValue* cell = FusedTarget(p_step, p_frame);
    if (!cell) return nullptr;
    *cell = value;
  }
  p_frame->pc = p_step.end_offset;
  p_frame->next_instruction += p_step.instructions;
  return p_sp;
}

}  // namespace vm
