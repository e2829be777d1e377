#pragma once
// Fused steps (private to runner/vm): short straight runs of instructions that pre-decoding
// recognises and the fast loop runs as one step, reading their operands where they live rather
// than through the stack. A run is two operand pushes (a local, a struct field of self, an
// argument, or an integer or real constant pushed and converted to a full value), then a sum,
// difference, product or comparison of full values, then optionally a store of the result into a
// local or a field of self, or a branch on the comparison; or the two pushes, the second one's
// conversion to an index and the store of the first into that element of a local; or one or two
// pushes alone, followed by anything else (the operands of a call, say); or the store of the
// value on top of the stack into a local (a call's result, say); or the sum, difference or product,
// or one push alone, followed by the return of that value from a called level (`ret.v`); or the
// sum, difference or product of the two values on top of the stack so returned; or a direct call
// of a script by its number (`call.i`), or a call of the method value on top of the stack (`callv`).
//
// A step only takes the commonest case: both operands real or int32 values found where the run
// reads them (for pushes alone, values their handlers push as they lie: none a reference is
// counted for, but for an object in an argument), and a store target that already holds a value
// no reference is counted for. Then it
// computes what the instructions would and leaves the stack and the branch count as they would.
// Any other case runs the instructions one by one through their handlers, so errors, conversions
// and the collector's bookkeeping stay theirs alone. Nothing a step does can throw or collect (an
// element store that goes the store's own way sets the frame up as the store's handler would
// first). A step's return is only the return's plain way (Vm_Calls.h's ReturnPlainly: a value
// with no count, from a level that gives back nothing but its record), and a step's call only the
// push of a plain level (CallPlainly, CallMethodPlainly: a script resolved under the table's
// generation, or a method of bytecode chosen by a number or a struct, whose level needs nothing but
// its record); both free, share and call nothing, and keep the epochs as their handlers do. Any other call or
// return leaves the step's instruction to the handlers. The chain goes on at the caller's next instruction,
// or at the callee's first.
//
// Steps run in chains: a step whose case holds goes on into the step that starts where it ends
// (a tail call), so a loop made of steps runs with no return to the dispatch loop; the frame's
// position is written where a chain ends, and before the branch check and the element store's own
// path, which can read it.
//
// A step keeps what it found (its two sources' cells or arguments, its store target's cell) for
// as long as the cell epoch it found them in lasts (VmState::cell_epoch). A new epoch begins
// before every instruction a handler runs, but for the handlers that begin one themselves
// wherever they may change a cell (HandlerKeepsCells, Vm_Prepare.h); at each run's start and end,
// at the end of a level's code, at a caught exception, at the message pump, when the stack block
// moves and around an element store into anything but an array. Those are the only ways a
// variable's cell can leave its object, an object can go or a level's arguments can move. So
// between two epochs a step reads and writes the same cells the handlers would find. A plain call
// level runs in an epoch of its own, and its plain return goes back to the caller's epoch when no
// other has begun since (EndLevelEpoch, Vm_State.h), so that a loop's steps keep their cells
// across such a call. A comparison reads the epsilon where the script runtime holds it
// (VMFrame::epsilon): it keeps no copy.
// A later epoch keeps the sources and the target too while no cell has been given back and the
// level's locals, self and arguments are where they were found, so that a loop's steps keep them
// across the other calls and handlers of its body (FusedCache).
//
// An element store also keeps the array record it took for writing (created, copied on write,
// stamped, checked writable) while the same local holds it in the same epoch: only a handler can
// share it, change the owner stamp or make it immutable. Stores of numbers into it then write the
// element, growing the length within the record's zeroed room.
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

namespace vm {

enum class FusedSourceKind : uint8_t {
  Local,          // slot: a variable of the locals object
  SelfField,      // slot: a variable of self, a plain struct
  Argument,       // slot: the argument's number
  NamedArgument,  // slot: the variable slot of `argument0` ... `argument15`
  Constant,       // constant
  Stack,          // slot: the value on top of the stack (0) or the one below it (1), for a return
};

enum class FusedResult : uint8_t {
  Push,          // the result goes onto the stack
  StoreLocal,    // result_slot: a variable of the locals object
  StoreField,    // result_slot: a variable of self
  BranchTrue,    // a comparison: jump when it holds
  BranchFalse,   // a comparison: jump when it does not
  StoreElement,  // neither: the left source stored at the right one's index in local result_slot
  PushBoth,      // neither: the two sources pushed as they lie, the left one first
  PushOne,       // neither: the left source pushed as it lies (the right one is a constant never read)
  StoreTop,      // the value on top of the stack popped into local result_slot (both sources unread)
  Return,        // the result returned from the running level
  ReturnOne,     // neither: the left source returned from the running level (the right one unread)
  Call,          // neither: the direct call of a script, its plain level pushed (both sources unread)
  CallValue,     // neither: a `callv` of a method, its plain level pushed (both sources unread)
};

struct FusedSource {
  FusedSourceKind kind = FusedSourceKind::Constant;
  int32_t slot = 0;
  RValue constant{};
};

struct FusedStep;

// Where the frame goes on after a step: the instruction's decoded entry and offset, and the step
// that starts there (null where none does, or where the chain of steps must stop and the loop look
// at the frame first). `handlers`: a step's own start, where its case did not hold; its
// instructions go through their handlers.
struct FusedExit {
  const FusedStep* step = nullptr;
  const DecodedInstruction* to = nullptr;
  int32_t offset = 0;
  bool handlers = false;
};

// Runs a step at p_sp and, by a tail call, up to p_depth steps that follow it (a step whose case
// holds goes straight into the next one). Returns the exit where the chain ended, the stack
// pointer there saved in the frame (SaveStack): at an exit without a step, at a step whose case
// does not hold (its `here` exit, nothing of it done) or past p_depth. The frame's position is not
// written: the loop writes it where the chain ends.
using FusedRunner = const FusedExit* (*)(const FusedStep& p_step, VMFrame* p_frame, uint8_t* p_sp,
                                         int32_t p_depth);

// The most steps a chain runs before it returns to the loop, so that the machine stack stays
// bounded where the tail calls are not made jumps (builds without optimisation).
inline constexpr int32_t kFusedChainDepth = 32;

// What a step found at its last run in epoch `epoch` (0: none yet): its two sources (a kept
// cell, an argument, its own constant; a value of the unset kind where the source is missing), its
// store target (a counted value that is never written where it is missing), and for an element
// store the array record it took for writing; with where
// it found them (the level's locals, self and arguments) and the count of cells given back then.
// A later epoch keeps the sources and the target while they were all found, those places are the
// same, neither object holds a slot array and no cell has been given back since: cells never
// move while their variable lives (script::VariableCellsGivenBack), so each is still its
// variable's, and an argument is at the same address.
struct FusedCache {
  uint64_t epoch = 0;
  const RValue* left = nullptr;
  const RValue* right = nullptr;
  RValue* target = nullptr;
  script::ArrayRecord* record = nullptr;
  uint64_t given_back = 0;
  const VVObjectBase* locals = nullptr;
  const VVObjectBase* self = nullptr;
  const RValue* arguments = nullptr;
  int32_t argument_count = 0;
  int32_t first_numbered_argument_slot = -1;
};

struct FusedStep {
  FusedRunner run = nullptr;
  mutable FusedCache cache;  // written by the step's runs
  bool compare = false;      // a comparison (else arithmetic)
  Op op = Op::Add;           // Add, Sub or Mul
  Compare compare_kind = Compare::Less;
  FusedResult result = FusedResult::Push;
  int32_t result_slot = 0;
  int32_t instructions = 0;    // how many instructions the step stands for
  int32_t right_start = 0;     //   and how many of them come before its right source's
  int32_t right_offset = 0;    // the right source's first instruction
  int32_t start_offset = 0;    // the step's first instruction
  int32_t start_number = 0;    //   and its number
  int32_t end_offset = 0;      // the instruction after the run
  int32_t branch_offset = 0;   // a branch's target
  int32_t branch_number = 0;   // the instruction that starts there
  int32_t branch_word_at = 0;  // the branch (or the element store) instruction's own offset
  FusedExit next;              // the instruction after the run and the step starting there
  FusedExit branch;            // the branch's target and the step starting there
  FusedExit next_stop;         // the same two places, where the chain must stop
  FusedExit branch_stop;
  FusedExit here;              // the step's own start, for its handlers
  mutable FusedExit switched;  // a return's or a call's: the other level's instruction the chain ended at
  FusedSource left;
  FusedSource right;
  bool keeps_cells = false;  // StepKeepsCells
};

// The steps of code bytes the verifier accepted: out_at gets one entry per instruction (the step
// that starts there, or null; p_count + 1 entries), out_steps the steps, linked to the steps that
// follow them and to the decoded entries where they go on (p_decoded, p_count + 1 entries, which
// stay where they are). p_index_map: the pre-decoding's map from code words to instruction numbers.
void FindFusedSteps(const uint8_t* p_code, int32_t p_size, int32_t p_count,
                    const std::vector<int32_t>& p_index_map, const DecodedInstruction* p_decoded,
                    std::vector<const FusedStep*>* out_at, std::vector<FusedStep>* out_steps);

// Whether a step keeps a variable's cell across epochs (FusedCache): a source of a local or of a
// field of self, or a store target. Arguments and constants are found at once, and an element
// store takes its array again in each epoch.
[[nodiscard]] bool StepKeepsCells(const FusedStep& p_step);

// A comparison of two real or int32 values as `set` makes it, with the comparison epsilon
// p_epsilon; false, with nothing written, for other kinds (Vm_Convert.cpp).
[[nodiscard]] bool CompareNumberValues(Compare p_kind, const RValue& p_left, const RValue& p_right,
                                       double p_epsilon, bool* out_holds);

// --- Running a step (the fast loop) ------------------------------------------------------------

// Whether a step keeps what it found for its epoch (FusedCache): any step but one whose sources
// are all arguments or constants and which stores nothing, whose runner reads them where they lie.
[[nodiscard]] bool StepKeepsFound(const FusedStep& p_step);

// The runner a step's shape takes, specialised by what it computes, what it does with the result
// and, for a step that keeps nothing, its sources' kinds: the fast loop makes one indirect call a
// step (Vm_Fused_Run.cpp). Null for a shape that has none (the step is not taken).
[[nodiscard]] FusedRunner ChooseFusedRunner(const FusedStep& p_step);

}  // namespace vm
