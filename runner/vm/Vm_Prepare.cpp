/*
 * Turns a buffer's bytecode into arrays of handlers ready to run. PrepareBuffer finds or makes the
 * PreparedCode for the code's address, then has the requested entry verified. The first entry to
 * pass fixes the variants and triggers the decoding; later ones only have to agree with it.
 * Buffers over the same bytes share one PreparedCode, counted by its users and freed by DropUser
 * when the last one leaves.
 */
#include "runner/vm/Vm_Prepare.h"

#include <algorithm>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// Both ends belong to the range: unless the number is kFunctionFromStack, a call of 99999 gets
// VMCallBuiltinDirect, 100000 and 500000 get VMCallScriptDirect, and 500001 gets DoCall.
constexpr int32_t kDirectScriptLow = 100000;
constexpr int32_t kDirectScriptHigh = 500000;

PreparedCodeTable& Table() {
  return VmSystem::State().prepared;
}

// Whether p_word is a call of a function by its number in the operand (`call.i`).
bool CallsByNumber(uint32_t p_word) {
  return !IsBreakFamily(p_word) && OpOf(p_word) == Op::Call && OpcodeByte(p_word) == opcode::kCall &&
         FirstType(p_word) == DataType::Int32;
}

// The handler entry of one instruction (the direct entries for the three most frequent forms).
VMInstructionHandler ChooseHandler(uint32_t p_word, const uint8_t* p_operand, Variant p_variant) {
  // Each special handler is chosen only when the word, and where needed its operand, meets every
  // condition tested here; any other form drops to the table entry of its operation, which is also
  // where break-family words go directly.
  const Op op = OpOf(p_word);
  if (!IsBreakFamily(p_word)) {
    if (CallsByNumber(p_word)) {
      if (CallsScriptDirectly(p_word, p_operand)) return VMCallScriptDirect;
      if (Peek<int32_t>(p_operand) < kDirectScriptLow) return VMCallBuiltinDirect;
      return DoCall;
    }
    if (op == Op::Conv && TypeByte(p_word) == kIntToVariableTypes && (p_word & 0xF00) == 0)
      return VMConvIntToVar;
    if (op == Op::Conv && TypeByte(p_word) == kVariableToIntTypes && (p_word & 0xF00) == 0)
      return VMConvVarToInt;
    if (op == Op::Pop && HasOperand(p_word) && FirstType(p_word) == DataType::Variable &&
        SecondType(p_word) == DataType::Variable) {
      // The word after the instruction says how the variable is addressed. The fast store needs
      // the instance in the instruction word, as kLocal, and no instance ids to add.
      const uint32_t reference = Peek<uint32_t>(p_operand);
      if ((reference & reference::kInstanceInWord) && !(reference & reference::kAddInstanceIds) &&
          Immediate16(p_word) == instance::kLocal)
        return VMStoreLocalFast;
    }
    if (OpcodeByte(p_word) == opcode::kPush && FirstType(p_word) == DataType::Variable) {
      const uint32_t reference = Peek<uint32_t>(p_operand);
      const int16_t target = Immediate16(p_word);
      // Stricter than the local store: the reference must also be marked as having no index and
      // must not carry the array flag.
      if ((reference & reference::kInstanceInWord) && !(reference & reference::kAddInstanceIds) &&
          (reference & reference::kNoIndex) && !(reference & reference::kArrayFlag) &&
          (target == instance::kArgument || target == instance::kArgumentScope))
        return VMPushArgumentFast;
    }
    // The word alone cannot tell this case; the verifier's variant does, which is why variants
    // must exist before handlers are chosen.
    if (op == Op::PushEnv && p_variant == Variant::EnvValueTarget) return DoPushEnvValue;
    if (op == Op::Ret && FirstType(p_word) == DataType::Variable) return VMReturnVariable;
    if (FirstType(p_word) == DataType::Variable && SecondType(p_word) == DataType::Variable) {
      if (op == Op::Add) return VMAddVariables;
      if (op == Op::Sub) return VMSubVariables;
      if (op == Op::Mul) return VMMulVariables;
    }
  }
  return kHandlerTable[uint8_t(op)];
}

}  // namespace

bool CallsScriptDirectly(uint32_t p_word, const uint8_t* p_operand) {
  if (!CallsByNumber(p_word)) return false;
  const int32_t function = Peek<int32_t>(p_operand);
  return function >= kDirectScriptLow && function <= kDirectScriptHigh && function != kFunctionFromStack;
}

// Works as a list of the handlers known to keep cells. Anything not named here answers false, so a
// new handler counts as not keeping them until it is added.
bool HandlerKeepsCells(VMInstructionHandler p_handler, uint32_t p_word) {
  if (p_handler == DoPush) {
    // The typed constants; a variable or a string push may share, make or look up anything.
    switch (FirstType(p_word)) {
      case DataType::Double:
      case DataType::Int64:
      case DataType::Float:
      case DataType::Int32:
      case DataType::Bool:
      case DataType::Immediate:
        return true;
      default:
        return false;
    }
  }
  // Of the calls through DoCall, only a call of a value keeps them on its plain way.
  if (p_handler == DoCall) return FirstType(p_word) == DataType::Variable;
  return p_handler == DoPushImmediate || p_handler == VMConvIntToVar || p_handler == VMPushArgumentFast ||
         p_handler == DoPushLocal || p_handler == VMStoreLocalFast || p_handler == VMCallScriptDirect ||
         p_handler == VMReturnVariable || p_handler == VMAddVariables || p_handler == VMSubVariables ||
         p_handler == VMMulVariables;
}

namespace {

// Fills the arrays of p_prepared from the code bytes and the verifier's variants.
void Predecode(PreparedCode& p_prepared, const uint8_t* p_code) {
  const int32_t count = int32_t(p_prepared.variants.size());
  // One entry more than there are instructions: running past the last one lands on DoEnd.
  p_prepared.handlers.assign(size_t(count) + 1, DoEnd);
  // Maps offset / 4 to an instruction number, with -1 for offsets inside an instruction. With
  // instructions at 0 (8 bytes) and 8 (4 bytes), the map is 0, -1, 1, and then 2 for the end at
  // offset 12.
  p_prepared.index_map.assign(size_t(p_prepared.size / 4) + 1, -1);
  int32_t offset = 0;
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t word = ReadWord(p_code + offset);
    p_prepared.index_map[size_t(offset / 4)] = n;
    const VMInstructionHandler handler =
        ChooseHandler(word, p_code + offset + 4, p_prepared.variants[size_t(n)]);
    p_prepared.handlers[size_t(n)] = handler;
    offset += InstructionLength(word);
  }
  p_prepared.index_map[size_t(p_prepared.size / 4)] = count;
  // The entries are made first and not moved after: the steps point at them.
  p_prepared.decoded.assign(size_t(count) + 1,
                            DecodedInstruction{DoEnd, nullptr, 0, p_prepared.size, p_prepared.size, 0});
  std::vector<const FusedStep*> steps_at;
  FindFusedSteps(p_code, p_prepared.size, count, p_prepared.index_map, p_prepared.decoded.data(), &steps_at,
                 &p_prepared.fused_steps);
  p_prepared.steps_keep = std::any_of(p_prepared.fused_steps.begin(), p_prepared.fused_steps.end(),
                                      [](const FusedStep& p_step) { return StepKeepsFound(p_step); });
  // Sized to the exact number of direct script calls before any pointer is taken: decoded entries
  // point into this vector, so growing it later would leave them dangling.
  p_prepared.script_calls.assign(
      size_t(std::count(p_prepared.handlers.begin(), p_prepared.handlers.end(), VMCallScriptDirect)), {});
  ScriptCallCache* call = p_prepared.script_calls.data();
  offset = 0;
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t word = ReadWord(p_code + offset);
    const int32_t next = offset + InstructionLength(word);
    DecodedInstruction& decoded = p_prepared.decoded[size_t(n)];
    // Overwrites the whole entry in place, so its address stays valid for the fused steps;
    // keeps_cells and call have to be set after this.
    decoded = DecodedInstruction{p_prepared.handlers[size_t(n)], steps_at[size_t(n)], word, offset, next, 0};
    decoded.keeps_cells = HandlerKeepsCells(decoded.handler, word);
    if (decoded.handler == VMCallScriptDirect) {
      // Takes the next cache in code order. A script that does not resolve yet leaves its cache
      // empty, and preparation goes on.
      decoded.call = call++;
      (void)ResolveScriptCall(Peek<int32_t>(p_code + offset + 4), Immediate16(word), decoded.call);
    }
    offset = next;
  }
}

// Verifies p_entry of the bytes of p_prepared; the first verification decides the variants, and a
// later entry must agree with them.
bool VerifyEntry(PreparedCode& p_prepared, const uint8_t* p_code, int32_t p_entry, std::string* out_error,
                 int32_t* out_offset) {
  // Also keeps the handlers of an entry from being added to try_handlers a second time.
  if (std::find(p_prepared.verified_entries.begin(), p_prepared.verified_entries.end(), p_entry) !=
      p_prepared.verified_entries.end())
    return true;
  VerifyResult result = VerifyCode(p_code, p_prepared.size, p_entry, CurrentVerifyLimits());
  if (!result.ok) {
    *out_error = result.error;
    *out_offset = result.error_offset;
    return false;
  }
  // Empty variants mean that no entry has passed yet; a failed first entry leaves them empty, so
  // the next one can still decide them.
  if (p_prepared.variants.empty()) {
    p_prepared.variants = result.variants;
    Predecode(p_prepared, p_code);
  } else {
    for (size_t n = 0; n < result.variants.size(); ++n) {
      // Plain from a later entry is no conflict. A with target it finds where the stored variant
      // differs is one, because the handlers were already chosen from the stored variants.
      if (result.variants[n] != Variant::Plain && result.variants[n] != p_prepared.variants[n]) {
        *out_error = "the entry reads a with target another entry does not";
        *out_offset = p_entry;
        return false;
      }
    }
  }
  // Entries that reach the same handler may add it twice; IsHandler only looks for a match, so
  // that changes nothing.
  for (const HandlerEntry& handler : result.handlers) p_prepared.try_handlers.push_back(handler);
  const int32_t room = kStackHeadroom + result.max_depth;
  // The room belongs to the entry's own instruction, since each entry can need a different depth.
  p_prepared.decoded[size_t(p_prepared.index_map[size_t(p_entry / 4)])].entry_room = room;
  if (p_prepared.verified_entries.empty()) {
    p_prepared.first_entry = p_entry;
    p_prepared.first_entry_room = room;
    // Stays valid because decoded is not resized after Predecode, which runs only once for each
    // PreparedCode.
    p_prepared.first_entry_at = &p_prepared.decoded[size_t(p_prepared.index_map[size_t(p_entry / 4)])];
  }
  p_prepared.verified_entries.push_back(p_entry);
  return true;
}

}  // namespace

// Deletes the object when the last user leaves, so the caller must not touch it afterwards.
void PreparedCode::DropUser() {
  if (--users > 0) return;
  // The last user may leave after the owner is gone, when there is no table to clean. While it
  // exists, the key is removed only if it still leads to this object, as PrepareBuffer can insert
  // another under the same address when the size differs.
  if (VmSystem::Exists()) {
    PreparedCodeTable& table = Table();
    if (PreparedCode** found = table.Find(key); found && *found == this) table.Remove(key);
  }
  delete this;
}

bool PreparedCode::IsHandler(int32_t p_offset) const {
  for (const HandlerEntry& handler : try_handlers)
    if (handler.offset == p_offset) return true;
  return false;
}

bool ResolveScriptCall(int32_t p_function, int32_t p_argc, ScriptCallCache* r_cache) {
  const script::CScript* script = script::GetScriptByIndex(p_function - script::kFirstScriptFunction);
  // A missing script or one without bytecode empties the cache, so no stale code pointer survives
  // a failed lookup.
  if (!script || !script->m_code || !script->m_code->m_bytecode) {
    *r_cache = ScriptCallCache{};
    return false;
  }
  *r_cache = ScriptCallCache{script::ScriptTableGeneration(), script->m_code,
                             CodeTakesPlainLevel(script->m_code, p_argc)};
  return true;
}

VerifyLimits CurrentVerifyLimits() {
  VerifyLimits limits;
  limits.string_count = script::StringConstantCount();
  limits.builtin_count = script::BuiltinFunctionCount();
  limits.script_count = script::GetScriptCount();
  limits.variable_slot_end = script::kFirstScriptFunction + script::VariableNamesScriptCount();
  int32_t try_hook = -1;
  // The hook counts only when its number lies below the script functions; otherwise the limit
  // keeps its default.
  if (script::FindFunctionIndexByName("@@try_hook@@", &try_hook) && try_hook < script::kFirstScriptFunction)
    limits.try_hook_index = try_hook;
  return limits;
}

PreparedCode* PrepareBuffer(VMBuffer* p_buffer, int32_t p_entry, std::string* out_error,
                            int32_t* out_offset) {
  PreparedCode* prepared = static_cast<PreparedCode*>(p_buffer->m_prepared);
  if (!prepared) {
    PreparedCodeTable& table = Table();
    // The address alone is not enough: the size must match too, or the arrays would describe other
    // code.
    if (PreparedCode** found = table.Find(p_buffer->m_code); found && (*found)->size == p_buffer->m_size) {
      prepared = *found;
    } else {
      prepared = new PreparedCode(p_buffer->m_code, p_buffer->m_size);
      table.Insert(p_buffer->m_code, prepared);
    }
    // Counted once per buffer, since m_prepared is set right after and later calls skip this
    // block.
    prepared->AddUser();
    p_buffer->m_prepared = prepared;
  }
  // On failure the buffer still keeps its PreparedCode and its count, and entries verified earlier
  // stay usable.
  if (!VerifyEntry(*prepared, p_buffer->m_code, p_entry, out_error, out_offset)) return nullptr;
  return prepared;
}

}  // namespace vm
