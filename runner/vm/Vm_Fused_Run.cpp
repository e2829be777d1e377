// The runners of the fused steps, one for each shape: the kinds of the two sources and what the
// step does with its result (see Vm_Fused.h).

#include <array>
#include <cmath>
#include <utility>

#include "runner/vm/Vm_Fused.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

namespace {

constexpr int kSourceKinds = 5;
constexpr int kResults = 6;

template <FusedSourceKind kKind>
[[gnu::always_inline]] inline const RValue* Read(const FusedSource& p_source, const VMFrame* p_frame) {
  if constexpr (kKind == FusedSourceKind::Local) {
    return p_frame->locals ? p_frame->locals->FindVariable(p_source.slot) : nullptr;
  } else if constexpr (kKind == FusedSourceKind::SelfField) {
    VVObjectBase* self = p_frame->self;
    if (!self || self->m_kind != script::ObjectKind::Struct || self->m_slots) return nullptr;
    return self->FindVariable(p_source.slot);
  } else if constexpr (kKind == FusedSourceKind::Argument) {
    return p_source.slot < p_frame->argument_count ? &p_frame->arguments[p_source.slot] : nullptr;
  } else if constexpr (kKind == FusedSourceKind::NamedArgument) {
    const int32_t first = p_frame->first_numbered_argument_slot;
    const int32_t number = p_source.slot - first;
    if (first < 0 || number < 0 || number >= kNumberedArguments || number >= p_frame->argument_count)
      return nullptr;
    return &p_frame->arguments[number];
  } else {
    return &p_source.constant;
  }
}

// Whether a source of this kind is a cell the step keeps for the epoch.
template <FusedSourceKind kKind>
constexpr bool kKeptSource = kKind == FusedSourceKind::Local || kKind == FusedSourceKind::SelfField;

// The cell a store writes (its value not checked yet), or null when the instructions must do it.
template <FusedResult kResult>
RValue* TargetCell(const FusedStep& p_step, const VMFrame* p_frame) {
  VVObjectBase* holder = kResult == FusedResult::StoreLocal ? p_frame->locals : p_frame->self;
  if (!holder || holder->m_slots) return nullptr;
  if (kResult == FusedResult::StoreField && holder->m_kind != script::ObjectKind::Struct) return nullptr;
  return holder->FindVariable(p_step.result_slot);
}

// Looks up again what the step keeps, for epoch p_epoch.
template <FusedSourceKind kLeft, FusedSourceKind kRight, FusedResult kResult>
[[gnu::noinline]] void Refill(const FusedStep& p_step, const VMFrame* p_frame, uint64_t p_epoch) {
  FusedCache& cache = p_step.cache;
  if constexpr (kKeptSource<kLeft>) cache.left = const_cast<RValue*>(Read<kLeft>(p_step.left, p_frame));
  if constexpr (kKeptSource<kRight>) cache.right = const_cast<RValue*>(Read<kRight>(p_step.right, p_frame));
  if constexpr (kResult == FusedResult::StoreLocal || kResult == FusedResult::StoreField)
    cache.target = TargetCell<kResult>(p_step, p_frame);
  cache.epoch = p_epoch;
}

// A source's value: the kept cell, or read where it lies.
template <FusedSourceKind kKind>
[[gnu::always_inline]] inline const RValue* Source(const FusedSource& p_source, const RValue* p_kept,
                                                   const VMFrame* p_frame) {
  if constexpr (kKeptSource<kKind>)
    return p_kept;
  else
    return Read<kKind>(p_source, p_frame);
}

// A real or int32 value as a double; false for other kinds.
[[gnu::always_inline]] inline bool StepNumber(const RValue& p_value, double* out_number) {
  if (p_value.kind == uint32_t(script::ValueKind::Real)) {
    *out_number = p_value.val;
    return true;
  }
  if (p_value.kind == uint32_t(script::ValueKind::Int32)) {
    *out_number = double(p_value.v32);
    return true;
  }
  return false;
}

// A sum, difference or product as NumberArithmetic makes it. A constant source is a real (its
// push converted, Vm_Fused.cpp), so that with one the result is the real of the two as doubles
// and only the other side's kind is tested.
template <FusedSourceKind kLeft, FusedSourceKind kRight>
[[gnu::always_inline]] inline bool StepArithmetic(Op p_op, const RValue& p_left, const RValue& p_right,
                                                  RValue* out_result) {
  if constexpr (kLeft == FusedSourceKind::Constant || kRight == FusedSourceKind::Constant) {
    double left = p_left.val;
    double right = p_right.val;
    if constexpr (kLeft != FusedSourceKind::Constant) {
      if (!StepNumber(p_left, &left)) return false;
    }
    if constexpr (kRight != FusedSourceKind::Constant) {
      if (!StepNumber(p_right, &right)) return false;
    }
    script::RValueInitReal(out_result, p_op == Op::Add   ? left + right
                                       : p_op == Op::Sub ? left - right
                                                         : left * right);
    return true;
  } else {
    // Two reals first, the commonest pair of all.
    if (p_left.kind == uint32_t(script::ValueKind::Real) &&
        p_right.kind == uint32_t(script::ValueKind::Real)) {
      script::RValueInitReal(out_result, p_op == Op::Add   ? p_left.val + p_right.val
                                         : p_op == Op::Sub ? p_left.val - p_right.val
                                                           : p_left.val * p_right.val);
      return true;
    }
    return NumberArithmetic(p_op, p_left, p_right, out_result);
  }
}

// The comparison of two numbers as `set` makes it: the difference against the epsilon, a
// difference that is not a number as the handlers take it.
[[gnu::always_inline]] inline bool Compared(Compare p_kind, const RValue& p_left, const RValue& p_right,
                                            double p_epsilon, bool* out_holds) {
  double left = 0.0;
  double right = 0.0;
  if (!StepNumber(p_left, &left) || !StepNumber(p_right, &right)) return false;
  const double difference = left - right;
  if (std::isnan(difference)) [[unlikely]]
    return CompareNumberValues(p_kind, p_left, p_right, p_epsilon, out_holds);
  *out_holds = CompareHolds(p_kind, difference, p_epsilon);
  return true;
}

[[gnu::always_inline]] inline uint8_t* Finish(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                              const FusedStep** r_next) {
  p_frame->pc = p_step.end_offset;
  p_frame->next_instruction += p_step.instructions;
  *r_next = p_step.following;
  return p_sp;
}

template <FusedSourceKind kLeft, FusedSourceKind kRight, FusedResult kResult, bool kCompare>
[[gnu::flatten]] uint8_t* Run(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                              const FusedStep** r_next) {
  const FusedCache& cache = p_step.cache;
  constexpr bool kKeeps = kKeptSource<kLeft> || kKeptSource<kRight> || kResult == FusedResult::StoreLocal ||
                          kResult == FusedResult::StoreField;
  if constexpr (kKeeps) {
    if (const uint64_t epoch = p_frame->state->cell_epoch; cache.epoch != epoch) [[unlikely]]
      Refill<kLeft, kRight, kResult>(p_step, p_frame, epoch);
  }
  const RValue* left = Source<kLeft>(p_step.left, cache.left, p_frame);
  const RValue* right = Source<kRight>(p_step.right, cache.right, p_frame);
  if (!left || !right) return nullptr;
  if constexpr (kCompare) {
    bool holds = false;
    if (!Compared(p_step.compare_kind, *left, *right, CompareEpsilonNow(p_frame), &holds)) return nullptr;
    if constexpr (kResult == FusedResult::Push) {
      return Finish(p_step, p_frame, PushValue(p_sp, int32_t(holds ? 1 : 0)), r_next);
    } else {
      p_frame->current_offset = p_step.branch_word_at;
      VMCountBranch(p_frame, p_sp);
      if (holds != (kResult == FusedResult::BranchTrue)) return Finish(p_step, p_frame, p_sp, r_next);
      p_frame->pc = p_step.branch_offset;
      p_frame->next_instruction = p_step.branch_number;
      *r_next = p_step.branch_following;
      return p_sp;
    }
  } else if constexpr (kResult == FusedResult::StoreElement) {
    // The store may report an error: the frame stands as the store instruction's handler would
    // have it. A number stored into an element of an array frees no variable's cell and runs no
    // script code (an error throws, and the catch begins a new epoch); into anything else it
    // may, and what the steps kept is looked up again after it.
    const bool index_real = right->kind == uint32_t(script::ValueKind::Real);
    if ((!index_real && right->kind != uint32_t(script::ValueKind::Int32)) ||
        (left->kind != uint32_t(script::ValueKind::Real) &&
         left->kind != uint32_t(script::ValueKind::Int32)) ||
        !p_frame->locals)
      return nullptr;
    const int32_t index = index_real ? TruncateToInt32(right->val) : right->v32;
    const RValue value = *left;
    p_frame->current_offset = p_step.branch_word_at;
    Finish(p_step, p_frame, p_sp, r_next);
    SaveStack(p_frame, p_sp);
    const RValue* holder = p_frame->locals->FindVariable(p_step.result_slot);
    const bool into_array = holder && holder->kind == uint32_t(script::ValueKind::Array);
    if (!into_array) VMNewCellEpoch();
    StoreLocal(p_frame, p_step.result_slot, index, value);
    if (!into_array) VMNewCellEpoch();
    return p_sp;
  } else {
    RValue value;
    if (!StepArithmetic<kLeft, kRight>(p_step.op, *left, *right, &value)) return nullptr;
    if constexpr (kResult == FusedResult::Push) {
      return Finish(p_step, p_frame, PushValue(p_sp, value), r_next);
    } else {
      RValue* cell = cache.target;
      if (!cell || !PlainCell(*cell)) return nullptr;
      *cell = value;
      return Finish(p_step, p_frame, p_sp, r_next);
    }
  }
}

// The table of runners by left kind, right kind, result and comparison.
template <int kIndex>
constexpr FusedRunner RunnerAt() {
  constexpr auto left = FusedSourceKind(kIndex / (kSourceKinds * kResults * 2));
  constexpr auto right = FusedSourceKind(kIndex / (kResults * 2) % kSourceKinds);
  constexpr auto result = FusedResult(kIndex / 2 % kResults);
  constexpr bool compare = kIndex % 2 == 1;
  return &Run<left, right, result, compare>;
}

template <int... kIndices>
constexpr auto MakeRunners(std::integer_sequence<int, kIndices...>) {
  return std::array<FusedRunner, sizeof...(kIndices)>{RunnerAt<kIndices>()...};
}

constexpr auto kRunners =
    MakeRunners(std::make_integer_sequence<int, kSourceKinds * kSourceKinds * kResults * 2>());

}  // namespace

FusedRunner ChooseFusedRunner(const FusedStep& p_step) {
  const int index =
      ((int(p_step.left.kind) * kSourceKinds + int(p_step.right.kind)) * kResults + int(p_step.result)) * 2 +
      (p_step.compare ? 1 : 0);
  return kRunners[size_t(index)];
}

}  // namespace vm
