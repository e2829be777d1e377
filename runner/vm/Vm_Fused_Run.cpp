// The runners of the fused steps, one for each shape: what the step computes and what it does
// with the result (see Vm_Fused.h). Each runner's common case is a straight run of loads, one
// computation and a write with no call in it, so that it saves no register; what is rarer (a new
// epoch, other kinds of values, the branch check, an element store that must take its array)
// goes on in a function of its own, reached by a tail call.

#include <array>
#include <cmath>
#include <utility>

#include "runner/vm/Vm_Calls.h"
#include "runner/vm/Vm_Fused.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

namespace {

constexpr int kResults = 13;
constexpr uint32_t kRealKind = uint32_t(script::ValueKind::Real);

// What a missing source reads as: a kind no step computes with, so that the step leaves its
// instructions to the handlers without a test of its own.
const RValue kAbsentSource = [] {
  RValue absent{};
  absent.kind = uint32_t(script::ValueKind::Unset);
  return absent;
}();

// A source where it lies now, or null where the handlers must read it (no locals object or no
// such local, self not a plain struct, an argument past the level's count).
const RValue* Find(const FusedSource& p_source, const VMFrame* p_frame) {
  switch (p_source.kind) {
    case FusedSourceKind::Local:
      return p_frame->Level().locals ? p_frame->Level().locals->FindVariable(p_source.slot) : nullptr;
    case FusedSourceKind::SelfField: {
      VVObjectBase* self = p_frame->Level().self;
      if (!self || self->m_kind != script::ObjectKind::Struct || self->m_slots) return nullptr;
      return self->FindVariable(p_source.slot);
    }
    case FusedSourceKind::Argument:
      return p_source.slot < p_frame->Level().argument_count ? &p_frame->Arguments()[p_source.slot] : nullptr;
    case FusedSourceKind::NamedArgument: {
      const int32_t first = p_frame->first_numbered_argument_slot;
      const int32_t number = p_source.slot - first;
      if (first < 0 || number < 0 || number >= kNumberedArguments ||
          number >= p_frame->Level().argument_count)
        return nullptr;
      return &p_frame->Arguments()[number];
    }
    case FusedSourceKind::Constant:
      return &p_source.constant;
    case FusedSourceKind::Stack:  // read where it lies (ReadDirect), never kept
      return nullptr;
  }
  return nullptr;
}

// What a missing store target reads as: a counted kind, so that no step writes it.
const RValue kAbsentTarget = [] {
  RValue absent{};
  absent.kind = uint32_t(script::ValueKind::String);
  return absent;
}();

// A source where it lies now, or the absent source.
const RValue* Resolve(const FusedSource& p_source, const VMFrame* p_frame) {
  const RValue* found = Find(p_source, p_frame);
  return found ? found : &kAbsentSource;
}

// The cell a store writes (its value not checked yet), or null when the instructions must do it.
RValue* TargetCell(const FusedStep& p_step, const VMFrame* p_frame) {
  switch (p_step.result) {
    case FusedResult::StoreLocal:
    case FusedResult::StoreTop:
    case FusedResult::StoreElement:
      return p_frame->Level().locals && !p_frame->Level().locals->m_slots
                 ? p_frame->Level().locals->FindVariable(p_step.result_slot)
                 : nullptr;
    case FusedResult::StoreField: {
      VVObjectBase* self = p_frame->Level().self;
      if (!self || self->m_slots || self->m_kind != script::ObjectKind::Struct) return nullptr;
      return self->FindVariable(p_step.result_slot);
    }
    default:
      return nullptr;
  }
}

// Looks up again what the step keeps, for the running epoch.
void Refill(const FusedStep& p_step, VMFrame* p_frame) {
  FusedCache& cache = p_step.cache;
  cache.left = Resolve(p_step.left, p_frame);
  cache.right = Resolve(p_step.right, p_frame);
  RValue* target = TargetCell(p_step, p_frame);
  // Never written: a step writes only over a plain value.
  cache.target = target ? target : const_cast<RValue*>(&kAbsentTarget);
  cache.record = nullptr;
  cache.epoch = p_frame->state->cell_epoch;
}

// Where a step found what it keeps, after a Refill (FusedCache).
void RememberWhere(const FusedStep& p_step, const VMFrame* p_frame) {
  FusedCache& cache = p_step.cache;
  cache.locals = p_frame->Level().locals;
  cache.self = p_frame->Level().self;
  cache.arguments = p_frame->Arguments();
  cache.argument_count = p_frame->Level().argument_count;
  cache.first_numbered_argument_slot = p_frame->first_numbered_argument_slot;
  cache.given_back = script::VariableCellsGivenBack();
}

// Whether what the step found in an older epoch is what Refill would find now (FusedCache).
bool StillFound(const FusedStep& p_step, const VMFrame* p_frame) {
  const FusedCache& cache = p_step.cache;
  const VVObjectBase* locals = p_frame->Level().locals;
  const VVObjectBase* self = p_frame->Level().self;
  if (cache.locals != locals || cache.self != self || cache.arguments != p_frame->Arguments() ||
      cache.argument_count != p_frame->Level().argument_count ||
      cache.first_numbered_argument_slot != p_frame->first_numbered_argument_slot)
    return false;
  const bool stores = p_step.result == FusedResult::StoreLocal || p_step.result == FusedResult::StoreField ||
                      p_step.result == FusedResult::StoreTop;
  if (cache.epoch == 0 || cache.left == &kAbsentSource || cache.right == &kAbsentSource ||
      (stores && cache.target == &kAbsentTarget) || (locals && locals->m_slots) || (self && self->m_slots))
    return false;
  return cache.given_back == script::VariableCellsGivenBack();
}

// Keeps what a step that keeps cells found in an older epoch where that still holds
// (StillFound); else looks again.
void Renew(const FusedStep& p_step, VMFrame* p_frame) {
  FusedCache& cache = p_step.cache;
  if (!StillFound(p_step, p_frame)) {
    Refill(p_step, p_frame);
    return RememberWhere(p_step, p_frame);
  }
  cache.epoch = p_frame->state->cell_epoch;
}

// --- How a runner reads its sources --------------------------------------------------------------

// A step whose sources are all arguments or constants and that stores nothing keeps nothing: its
// runner reads the sources where they lie, by kinds fixed in its shape, so that a call level (a new
// epoch each) costs it no look-up. Any other step reads what it keeps (the pair kKeptPair).
constexpr int kKeptPair = 0;
constexpr FusedSourceKind kDirectKinds[] = {FusedSourceKind::Argument, FusedSourceKind::NamedArgument,
                                            FusedSourceKind::Constant, FusedSourceKind::Stack};
constexpr int kDirectKindCount = 4;
constexpr int kPairs = 1 + kDirectKindCount * kDirectKindCount;

// A source kind's place in kDirectKinds, or -1 for a kept kind.
constexpr int DirectIndex(FusedSourceKind p_kind) {
  for (int i = 0; i < kDirectKindCount; ++i)
    if (kDirectKinds[i] == p_kind) return i;
  return -1;
}

// The pair of two constants, which a step that reads no source has (FusedSource's default).
constexpr int kConstantPair = 1 + DirectIndex(FusedSourceKind::Constant) * (kDirectKindCount + 1);

constexpr FusedSourceKind LeftKind(int p_pair) {
  return kDirectKinds[(p_pair - 1) / kDirectKindCount];
}
constexpr FusedSourceKind RightKind(int p_pair) {
  return kDirectKinds[(p_pair - 1) % kDirectKindCount];
}

template <FusedSourceKind kKind>
[[gnu::always_inline]] inline const RValue* ReadDirect(const FusedSource& p_source, const VMFrame* p_frame,
                                                       const uint8_t* p_sp) {
  if constexpr (kKind == FusedSourceKind::Stack) {
    // The loop's stack pointer lies 16-byte aligned where a step returns the values on top:
    // anything else leaves the step to the handlers.
    if ((reinterpret_cast<uintptr_t>(p_sp) & (alignof(RValue) - 1)) != 0) return &kAbsentSource;
    return reinterpret_cast<const RValue*>(p_sp) + p_source.slot;
  } else if constexpr (kKind == FusedSourceKind::Argument) {
    return p_source.slot < p_frame->Level().argument_count ? &p_frame->Arguments()[p_source.slot]
                                                           : &kAbsentSource;
  } else if constexpr (kKind == FusedSourceKind::NamedArgument) {
    const int32_t first = p_frame->first_numbered_argument_slot;
    const int32_t number = p_source.slot - first;
    if (first < 0 || number < 0 || number >= kNumberedArguments || number >= p_frame->Level().argument_count)
      return &kAbsentSource;
    return &p_frame->Arguments()[number];
  } else {
    return &p_source.constant;
  }
}

// Whether a source read is a real: a constant always is (its push converted, Vm_Fused.cpp).
template <int kPair, bool kLeft>
[[gnu::always_inline]] inline bool IsRealSource(const RValue* p_value) {
  if constexpr (kPair != kKeptPair) {
    if constexpr ((kLeft ? LeftKind(kPair) : RightKind(kPair)) == FusedSourceKind::Constant) return true;
  }
  return p_value->kind == kRealKind;
}

template <FusedResult kResult, bool kCompare, int kOperation, int kPair>
const FusedExit* Run(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp, int32_t p_depth);

template <FusedResult kResult, bool kCompare, int kOperation, int kPair>
[[gnu::noinline]] const FusedExit* RefillThenRun(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                                 int32_t p_depth) {
  if (p_step.keeps_cells)
    Renew(p_step, p_frame);
  else
    Refill(p_step, p_frame);
  return Run<kResult, kCompare, kOperation, kPair>(p_step, p_frame, p_sp, p_depth);
}

// --- Results -------------------------------------------------------------------------------------

// Ends the chain at p_exit with the stack at p_sp.
[[gnu::always_inline]] inline const FusedExit* Leave(const FusedExit& p_exit, VMFrame* p_frame,
                                                     uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
  return &p_exit;
}

// Goes on at p_exit: into the step that starts there while the chain may go deeper, else back to
// the loop.
[[gnu::always_inline]] inline const FusedExit* Go(const FusedExit& p_exit, VMFrame* p_frame, uint8_t* p_sp,
                                                  int32_t p_depth) {
  if (const FusedStep* next = p_exit.step; next && p_depth > 0)
    return next->run(*next, p_frame, p_sp, p_depth - 1);
  return Leave(p_exit, p_frame, p_sp);
}

// The step's case does not hold: its instructions go through their handlers.
[[gnu::always_inline]] inline const FusedExit* Decline(const FusedStep& p_step, VMFrame* p_frame,
                                                       uint8_t* p_sp) {
  return Leave(p_step.here, p_frame, p_sp);
}

// The branch count reached its check: the check runs with the frame standing after the branch
// instruction, as the branch handler leaves it, and the chain stops when it stopped the run or
// the debugger asked for its loop.
[[gnu::noinline]] const FusedExit* CheckBranchesThenGo(const FusedStep& p_step, VMFrame* p_frame,
                                                       uint8_t* p_sp, bool p_jump, int32_t p_depth) {
  p_frame->current_offset = p_step.branch_word_at;
  p_frame->pc = p_step.end_offset;
  p_frame->next = p_step.next.to;
  VMBranchCheck(p_frame, p_sp);
  const bool stop = p_frame->interrupts != 0;
  if (stop) return Leave(p_jump ? p_step.branch_stop : p_step.next_stop, p_frame, p_sp);
  return Go(p_jump ? p_step.branch : p_step.next, p_frame, p_sp, p_depth);
}

// Goes on at the instruction of another level the frame now stands at (after a call or a return):
// into the step that starts there while the chain may go deeper, else back to the loop.
[[gnu::always_inline]] inline const FusedExit* GoInLevel(const FusedStep& p_step, VMFrame* p_frame,
                                                         uint8_t* p_sp, int32_t p_depth) {
  const DecodedInstruction* to = p_frame->next;
  if (const FusedStep* next = to->step; next && p_depth > 0)
    return next->run(*next, p_frame, p_sp, p_depth - 1);
  p_step.switched = FusedExit{nullptr, to, to->offset, false};
  return Leave(p_step.switched, p_frame, p_sp);
}

// Returns p_value, which holds no count, from the running level where the return is plain, and goes
// on at the caller's next instruction; else the step's instructions go to the handlers.
[[gnu::always_inline]] inline const FusedExit* ReturnThenGo(const FusedStep& p_step, VMFrame* p_frame,
                                                            uint8_t* p_sp, const RValue& p_value,
                                                            int32_t p_depth) {
  uint8_t* sp = ReturnPlainly<true>(p_frame, p_value);
  if (!sp) [[unlikely]]
    return Decline(p_step, p_frame, p_sp);
  return GoInLevel(p_step, p_frame, sp, p_depth);
}

// Pushes the plain level of the step's call (a direct call of a script, or a `callv` of p_callee,
// or of the value on top of the stack where null) and goes on at the callee's first instruction;
// else the step's instructions go to their handlers.
template <FusedResult kResult>
[[gnu::always_inline]] inline const FusedExit* CallThenGo(const FusedStep& p_step, VMFrame* p_frame,
                                                          uint8_t* p_sp, const RValue* p_callee,
                                                          int32_t p_depth) {
  // The call's instruction: the step's second where its callee's push is the first.
  const DecodedInstruction& call = p_step.here.to[p_callee ? 1 : 0];
  // The caller's next entry, which the level's record keeps (the loop would have set it).
  p_frame->next = p_step.next.to;
  uint8_t* sp = nullptr;
  if constexpr (kResult == FusedResult::Call)
    sp = CallPlainly<true>(p_frame, *call.call, Immediate16(call.word), p_sp);
  else if (p_callee)
    sp = CallMethodPlainly<true>(p_frame, *p_callee, Immediate16(call.word), p_sp);
  else
    sp = CallMethodPlainly<true>(p_frame, PeekValue(p_sp), Immediate16(call.word), p_sp + kValueSize);
  if (!sp) [[unlikely]]
    return Decline(p_step, p_frame, p_sp);
  return GoInLevel(p_step, p_frame, sp, p_depth);
}

// A comparison's result: pushed, or the branch taken or not.
template <FusedResult kResult>
[[gnu::always_inline]] inline const FusedExit* Decide(const FusedStep& p_step, VMFrame* p_frame,
                                                      uint8_t* p_sp, bool p_holds, int32_t p_depth) {
  if constexpr (kResult == FusedResult::Push) {
    uint8_t* sp = PushValue(p_sp, int32_t(p_holds ? 1 : 0));
    return Go(p_step.next, p_frame, sp, p_depth);
  } else {
    const bool jump = p_holds == (kResult == FusedResult::BranchTrue);
    VmState& state = *p_frame->state;
    if (++state.branch_count >= state.next_branch_check) [[unlikely]]
      return CheckBranchesThenGo(p_step, p_frame, p_sp, jump, p_depth);
    // Two jumps rather than a selected exit: each way's next step is then known to the branch
    // predictor from the way taken, not from a loaded pointer.
    if (jump) return Go(p_step.branch, p_frame, p_sp, p_depth);
    return Go(p_step.next, p_frame, p_sp, p_depth);
  }
}

// An arithmetic result: pushed, or written over a plain value in the target cell.
template <FusedResult kResult>
[[gnu::always_inline]] inline const FusedExit* Deliver(const FusedStep& p_step, VMFrame* p_frame,
                                                       uint8_t* p_sp, const RValue& p_value,
                                                       int32_t p_depth) {
  if constexpr (kResult == FusedResult::Push) {
    uint8_t* sp = PushValue(p_sp, p_value);
    return Go(p_step.next, p_frame, sp, p_depth);
  } else if constexpr (kResult == FusedResult::Return) {
    return ReturnThenGo(p_step, p_frame, p_sp, p_value, p_depth);
  } else {
    RValue* cell = p_step.cache.target;
    if (!PlainCell(*cell)) return Decline(p_step, p_frame, p_sp);
    *cell = p_value;
    return Go(p_step.next, p_frame, p_sp, p_depth);
  }
}

// Whether the handler of p_source's push pushes p_value as it lies: a value no reference is
// counted for, and set (a missing source reads as unset); or an object in an argument, which the
// argument push does not copy either.
[[gnu::always_inline]] inline bool HandlerPushesAsItLies(const FusedSource& p_source, const RValue& p_value) {
  if (!script::IsCounted(p_value)) return p_value.kind != uint32_t(script::ValueKind::Unset);
  return p_value.kind == uint32_t(script::ValueKind::Object) &&
         (p_source.kind == FusedSourceKind::Argument || p_source.kind == FusedSourceKind::NamedArgument);
}

// --- The rarer cases -----------------------------------------------------------------------------

// A comparison of numbers other than two reals, or whose difference is not a number, as `set`
// makes it.
template <FusedResult kResult, int kCompareKind>
[[gnu::noinline]] const FusedExit* CompareOther(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                                const RValue* p_left, const RValue* p_right, double p_epsilon,
                                                int32_t p_depth) {
  bool holds = false;
  if (!CompareNumberValues(Compare(kCompareKind), *p_left, *p_right, p_epsilon, &holds))
    return Decline(p_step, p_frame, p_sp);
  return Decide<kResult>(p_step, p_frame, p_sp, holds, p_depth);
}

// A sum, difference or product of numbers other than two reals, as NumberArithmetic makes it.
template <FusedResult kResult, int kOp>
[[gnu::noinline]] const FusedExit* ArithmeticOther(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                                   const RValue* p_left, const RValue* p_right,
                                                   int32_t p_depth) {
  RValue value;
  if (!NumberArithmetic(Op(kOp), *p_left, *p_right, &value)) return Decline(p_step, p_frame, p_sp);
  return Deliver<kResult>(p_step, p_frame, p_sp, value, p_depth);
}

// An element store through the store's own path, with the frame as the store instruction's
// handler leaves it (the store may report an error). A number stored into an element of an array
// frees no variable's cell and runs no script code (an error throws, and the catch begins a new
// epoch); into anything else it may, and what the steps kept is looked up again after it. Once the
// array has been taken for writing its record is kept for the epoch.
[[gnu::noinline]] const FusedExit* StoreElementThrough(const FusedStep& p_step, VMFrame* p_frame,
                                                       uint8_t* p_sp, int32_t p_index, int32_t p_depth) {
  FusedCache& cache = p_step.cache;
  VVObjectBase* locals = p_frame->Level().locals;
  if (!locals) return Decline(p_step, p_frame, p_sp);
  const RValue value = *cache.left;
  p_frame->current_offset = p_step.branch_word_at;
  p_frame->pc = p_step.end_offset;
  p_frame->next = p_step.next.to;
  SaveStack(p_frame, p_sp);
  const RValue* holder = locals->FindVariable(p_step.result_slot);
  const bool into_array = holder && holder->kind == uint32_t(script::ValueKind::Array);
  if (!into_array) VMNewCellEpoch();
  StoreLocalElement(p_frame, p_step.result_slot, p_index, value);
  if (!into_array) {
    VMNewCellEpoch();
  } else if (RValue* cell = locals->m_slots ? nullptr : locals->FindVariable(p_step.result_slot);
             cell && cell->kind == uint32_t(script::ValueKind::Array) && cell->pArray &&
             (cell->pArray->m_flags & script::kArrayImmutable) == 0) {
    cache.target = cell;
    cache.record = cell->pArray;
  }
  if (p_frame->interrupts) return Leave(p_step.next_stop, p_frame, p_sp);
  return Go(p_step.next, p_frame, p_sp, p_depth);
}

// --- The runners ---------------------------------------------------------------------------------

// The op or comparison kind a shape's operation index stands for.
constexpr Op kOps[] = {Op::Add, Op::Sub, Op::Mul};
constexpr int kOpCount = 3;
constexpr int kCompareKinds = int(Compare::Greater) - int(Compare::Less) + 1;
constexpr int kOperations = kCompareKinds;  // the larger of the two ranges

template <FusedResult kResult, bool kCompare, int kOperation, int kPair>
[[gnu::flatten]] const FusedExit* Run(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                      int32_t p_depth) {
  // A call whose callee is on the stack reads no source.
  if constexpr (kResult == FusedResult::Call || (kResult == FusedResult::CallValue && kPair == kConstantPair))
    return CallThenGo<kResult>(p_step, p_frame, p_sp, nullptr, p_depth);
  const FusedCache& cache = p_step.cache;
  const RValue* left = nullptr;
  const RValue* right = nullptr;
  double epsilon = 0.0;
  if constexpr (kResult == FusedResult::StoreTop) {
    // Another kind goes to the handler before anything is looked up.
    if (!IsRealOrInt32(PeekValue(p_sp))) [[unlikely]]
      return Decline(p_step, p_frame, p_sp);
  }
  if constexpr (kPair == kKeptPair) {
    if (cache.epoch != p_frame->state->cell_epoch) [[unlikely]]
      return RefillThenRun<kResult, kCompare, kOperation, kPair>(p_step, p_frame, p_sp, p_depth);
    left = cache.left;
    right = cache.right;
  } else {
    left = ReadDirect<LeftKind(kPair)>(p_step.left, p_frame, p_sp);
    right = ReadDirect<RightKind(kPair)>(p_step.right, p_frame, p_sp);
  }
  if constexpr (kCompare) epsilon = CompareEpsilonNow(p_frame);
  constexpr bool kLeftSide = true;
  constexpr bool kRightSide = false;
  const bool reals = IsRealSource<kPair, kLeftSide>(left) && IsRealSource<kPair, kRightSide>(right);
  if constexpr (kResult == FusedResult::StoreTop) {
    // A number (tested first) over a plain value, as the store's pre-decoded handler writes it.
    const RValue value = PeekValue(p_sp);
    RValue* cell = cache.target;
    if (!PlainCell(*cell)) [[unlikely]]
      return Decline(p_step, p_frame, p_sp);
    *cell = value;
    return Go(p_step.next, p_frame, p_sp + kValueSize, p_depth);
  } else if constexpr (kResult == FusedResult::CallValue) {
    // The callee's push is the call's read of it: an argument that holds a method, which the push's
    // handler pushes as it lies (HandlerPushesAsItLies), or the call declines.
    return CallThenGo<kResult>(p_step, p_frame, p_sp, left, p_depth);
  } else if constexpr (kResult == FusedResult::PushBoth || kResult == FusedResult::PushOne) {
    if (!HandlerPushesAsItLies(p_step.left, *left)) [[unlikely]]
      return Decline(p_step, p_frame, p_sp);
    uint8_t* sp = PushValue(p_sp, *left);
    if constexpr (kResult == FusedResult::PushBoth) {
      if (!HandlerPushesAsItLies(p_step.right, *right)) [[unlikely]]
        return Decline(p_step, p_frame, p_sp);
      sp = PushValue(sp, *right);
    }
    return Go(p_step.next, p_frame, sp, p_depth);
  } else if constexpr (kResult == FusedResult::ReturnOne) {
    // A value the return's handler would hold while its level goes is left to it.
    if (!HandlerPushesAsItLies(p_step.left, *left) || script::IsCounted(*left)) [[unlikely]]
      return Decline(p_step, p_frame, p_sp);
    return ReturnThenGo(p_step, p_frame, p_sp, *left, p_depth);
  } else if constexpr (kResult == FusedResult::StoreElement) {
    // The value and the index are numbers; a negative index is left to the store's handler, which
    // reports it.
    if (!IsRealOrInt32(*left) || !IsRealOrInt32(*right)) return Decline(p_step, p_frame, p_sp);
    const int32_t index = right->kind == kRealKind ? TruncateToInt32(right->val) : right->v32;
    if (index < 0) return Decline(p_step, p_frame, p_sp);
    script::ArrayRecord* record = cache.record;
    const RValue* cell = cache.target;
    if (record && cell->kind == uint32_t(script::ValueKind::Array) && cell->pArray == record &&
        index < record->m_capacity) {
      // The room past the length is zeroed: growing within it is setting the length.
      RValue* element = &record->m_elements[index];
      if (PlainCell(*element)) {
        if (index >= record->m_length) record->m_length = index + 1;
        *element = *left;
        return Go(p_step.next, p_frame, p_sp, p_depth);
      }
    }
    return StoreElementThrough(p_step, p_frame, p_sp, index, p_depth);
  } else if constexpr (kCompare) {
    constexpr int kKind = int(Compare::Less) + kOperation;
    if (!reals) [[unlikely]]
      return CompareOther<kResult, kKind>(p_step, p_frame, p_sp, left, right, epsilon, p_depth);
    const double difference = left->val - right->val;
    if (std::isnan(difference)) [[unlikely]]
      return CompareOther<kResult, kKind>(p_step, p_frame, p_sp, left, right, epsilon, p_depth);
    return Decide<kResult>(p_step, p_frame, p_sp, CompareHolds(Compare(kKind), difference, epsilon), p_depth);
  } else {
    constexpr Op kOp = kOps[kOperation];
    if (!reals) [[unlikely]]
      return ArithmeticOther<kResult, int(kOp)>(p_step, p_frame, p_sp, left, right, p_depth);
    RValue value;
    script::RValueInitReal(&value, kOp == Op::Add   ? left->val + right->val
                                   : kOp == Op::Sub ? left->val - right->val
                                                    : left->val * right->val);
    return Deliver<kResult>(p_step, p_frame, p_sp, value, p_depth);
  }
}

// The shapes a step can take: the comparisons push or branch, the arithmetic pushes or stores,
// the element store is one; a step that stores keeps its target. Any other shape never comes out
// of FindFusedSteps.
constexpr bool ShapeExists(FusedResult p_result, bool p_compare, int p_operation, int p_pair) {
  // The values on top of the stack are only returned, both of them.
  const bool left_stack = p_pair != kKeptPair && LeftKind(p_pair) == FusedSourceKind::Stack;
  const bool right_stack = p_pair != kKeptPair && RightKind(p_pair) == FusedSourceKind::Stack;
  if (left_stack || right_stack)
    return left_stack && right_stack && p_result == FusedResult::Return && !p_compare &&
           p_operation < kOpCount;
  // A direct call reads no source: its (unread) constants' pair. A `callv` reads its callee as the
  // left source, an argument (none where it was pushed before: both constants).
  if (p_result == FusedResult::Call) return !p_compare && p_operation == 0 && p_pair == kConstantPair;
  if (p_result == FusedResult::CallValue)
    return !p_compare && p_operation == 0 && p_pair != kKeptPair &&
           RightKind(p_pair) == FusedSourceKind::Constant &&
           (LeftKind(p_pair) == FusedSourceKind::Constant || LeftKind(p_pair) == FusedSourceKind::Argument ||
            LeftKind(p_pair) == FusedSourceKind::NamedArgument);
  const bool stores = p_result == FusedResult::StoreLocal || p_result == FusedResult::StoreField ||
                      p_result == FusedResult::StoreElement || p_result == FusedResult::StoreTop;
  if (stores && p_pair != kKeptPair) return false;
  if (p_result == FusedResult::StoreElement || p_result == FusedResult::PushBoth ||
      p_result == FusedResult::PushOne || p_result == FusedResult::StoreTop ||
      p_result == FusedResult::ReturnOne)
    return !p_compare && p_operation == 0;
  if (p_result == FusedResult::Return) return !p_compare && p_operation < kOpCount;
  if (p_compare)
    return p_result == FusedResult::Push || p_result == FusedResult::BranchTrue ||
           p_result == FusedResult::BranchFalse;
  return p_operation < kOpCount && p_result != FusedResult::BranchTrue &&
         p_result != FusedResult::BranchFalse;
}

constexpr int kShapes = kResults * 2 * kOperations * kPairs;

// The table of runners by result, comparison, operation and source pair.
template <int kIndex>
constexpr FusedRunner RunnerAt() {
  constexpr auto result = FusedResult(kIndex / (2 * kOperations * kPairs));
  constexpr bool compare = kIndex / (kOperations * kPairs) % 2 == 1;
  constexpr int operation = kIndex / kPairs % kOperations;
  constexpr int pair = kIndex % kPairs;
  if constexpr (ShapeExists(result, compare, operation, pair))
    return &Run<result, compare, operation, pair>;
  else
    return nullptr;
}

template <int... kIndices>
constexpr auto MakeRunners(std::integer_sequence<int, kIndices...>) {
  return std::array<FusedRunner, sizeof...(kIndices)>{RunnerAt<kIndices>()...};
}

constexpr auto kRunners = MakeRunners(std::make_integer_sequence<int, kShapes>());

}  // namespace

bool StepKeepsCells(const FusedStep& p_step) {
  auto is_cell = [](FusedSourceKind p_kind) {
    return p_kind == FusedSourceKind::Local || p_kind == FusedSourceKind::SelfField;
  };
  if (p_step.result == FusedResult::StoreElement) return false;
  return is_cell(p_step.left.kind) || is_cell(p_step.right.kind) ||
         p_step.result == FusedResult::StoreLocal || p_step.result == FusedResult::StoreField ||
         p_step.result == FusedResult::StoreTop;
}

namespace {

// The source pair a step's runner reads (kKeptPair: what it keeps).
int PairOf(const FusedStep& p_step) {
  const int left = DirectIndex(p_step.left.kind);
  const int right = DirectIndex(p_step.right.kind);
  const bool stores = p_step.result == FusedResult::StoreLocal || p_step.result == FusedResult::StoreField ||
                      p_step.result == FusedResult::StoreElement || p_step.result == FusedResult::StoreTop;
  return stores || left < 0 || right < 0 ? kKeptPair : 1 + left * kDirectKindCount + right;
}

}  // namespace

bool StepKeepsFound(const FusedStep& p_step) {
  return PairOf(p_step) == kKeptPair;
}

FusedRunner ChooseFusedRunner(const FusedStep& p_step) {
  int operation = 0;
  if (p_step.result == FusedResult::StoreElement || p_step.result == FusedResult::PushBoth ||
      p_step.result == FusedResult::PushOne || p_step.result == FusedResult::StoreTop ||
      p_step.result == FusedResult::ReturnOne || p_step.result == FusedResult::Call ||
      p_step.result == FusedResult::CallValue) {
    operation = 0;
  } else if (p_step.compare) {
    operation = int(p_step.compare_kind) - int(Compare::Less);
  } else {
    operation = -1;
    for (int i = 0; i < kOpCount; ++i)
      if (kOps[i] == p_step.op) operation = i;
  }
  if (operation < 0 || operation >= kOperations) return nullptr;
  const int pair = PairOf(p_step);
  return kRunners[size_t(
      ((int(p_step.result) * 2 + (p_step.compare ? 1 : 0)) * kOperations + operation) * kPairs + pair)];
}

}  // namespace vm
