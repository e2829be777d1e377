// The debugger's compiled expressions: a blob of bytecode with its variable and function
// references, strings and string operands, linked against the runner's names and run in a
// frame of its own for the watch command and for breakpoint conditions.
#include <cstring>
#include <string>
#include <vector>

#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

using script::RValue;

constexpr uint32_t kMaxBlobCodeBytes = 1u << 20;
constexpr uint32_t kStringPushWord = 0xC0070000u;  // a push whose operand is a watch string
constexpr uint32_t kSlotBits = 0x07FFFFFFu;
constexpr int64_t kEvaluationInstructions = 10'000'000;
constexpr const char kUnableToEvaluate[] = "Unable to evaluate";
// A reference group: a string of at least one byte and a count; a position is one word.
constexpr size_t kLeastGroupBytes = 2 * sizeof(uint32_t) + 1;
constexpr size_t kLeastWatchBytes = 6 * sizeof(uint32_t) + 1;

struct Blob {
  std::vector<uint8_t> code;
  std::vector<std::string> strings;
  bool resolved = true;  // every name was found
};

// Rewrites the code word at p_at; false when it does not lie inside the code.
template <typename Change>
bool PatchWord(std::vector<uint8_t>& r_code, uint64_t p_at, Change p_change) {
  if (p_at > r_code.size() || r_code.size() - p_at < sizeof(uint32_t)) return false;
  uint32_t word;
  std::memcpy(&word, r_code.data() + p_at, sizeof word);
  word = p_change(word);
  std::memcpy(r_code.data() + p_at, &word, sizeof word);
  return true;
}

// Reads and links one blob; false when it is malformed (a position outside the code, a length
// or count past what arrived). p_condition: function references patch the word after the
// position, as a breakpoint condition's do.
bool ReadBlob(platform::ByteReader& r_request, bool p_condition, Blob& r_blob) {
  (void)ReadDebugString(r_request);
  const uint32_t length = r_request.U32();
  if (r_request.Failed() || length > kMaxBlobCodeBytes || length % 4 != 0 || !r_request.Fits(length, 1))
    return false;
  const uint8_t* bytes = r_request.BytesAt(r_request.Position(), length);
  if (length && (!bytes || !r_request.Skip(length))) return false;
  r_blob.code.assign(bytes, bytes + length);
  const uint32_t variables = ReadCount(r_request, kLeastGroupBytes);
  for (uint32_t g = 0; g < variables && !r_request.Failed(); ++g) {
    const std::string name(ReadDebugString(r_request));
    const uint32_t uses = ReadCount(r_request, 2 * sizeof(uint32_t));
    for (uint32_t u = 0; u < uses && !r_request.Failed(); ++u) {
      const int32_t kind = r_request.I32();
      const uint32_t position = r_request.U32();
      const int32_t slot = script::VariableSlotByKind(name.c_str(), kind);
      if (slot < 0) r_blob.resolved = false;
      const uint32_t bits = uint32_t(slot) & kSlotBits;
      if (!PatchWord(r_blob.code, uint64_t(position) + 4,
                     [&](uint32_t p_word) { return (p_word & ~kSlotBits) | bits; }))
        return false;
    }
  }
  const uint32_t functions = ReadCount(r_request, kLeastGroupBytes);
  for (uint32_t g = 0; g < functions && !r_request.Failed(); ++g) {
    const std::string name(ReadDebugString(r_request));
    int32_t index = -1;
    if (!script::FindFunctionIndexByName(name.c_str(), &index)) r_blob.resolved = false;
    const uint32_t uses = ReadCount(r_request, sizeof(uint32_t));
    for (uint32_t u = 0; u < uses && !r_request.Failed(); ++u) {
      const uint64_t at = uint64_t(r_request.U32()) + (p_condition ? 4 : 0);
      if (!PatchWord(r_blob.code, at, [&](uint32_t) { return uint32_t(index); })) return false;
    }
  }
  const uint32_t strings = ReadCount(r_request, sizeof(uint32_t) + 1);
  for (uint32_t i = 0; i < strings && !r_request.Failed(); ++i)
    r_blob.strings.emplace_back(ReadDebugString(r_request));
  const uint32_t operands = ReadCount(r_request, sizeof(uint32_t));
  for (uint32_t i = 0; i < operands && !r_request.Failed(); ++i) {
    const uint32_t position = r_request.U32();
    if (position < 4 || !PatchWord(r_blob.code, position - 4, [](uint32_t) { return kStringPushWord; }))
      return false;
  }
  return !r_request.Failed();
}

// Puts back what an evaluation changed: the error flags, the switches, the step request, the
// watch strings and the instruction limit.
class EvaluationScope {
 public:
  explicit EvaluationScope(std::vector<std::string> p_strings)
      : m_errors(script::GetErrorState()),
        m_switches(script::GetInterpreterSwitches()),
        m_debug(VmSystem::State().debug) {
    m_quiet = m_errors.quiet;
    m_show = m_errors.show_errors;
    m_ignore = m_switches.ignore_bad_references;
    m_running = m_debug.game_running;
    m_budget = m_debug.budget;
    m_strings = std::move(m_debug.watch_strings);
    m_errors.quiet = true;
    m_errors.show_errors = false;
    m_switches.ignore_bad_references = true;
    m_errors.runtime_error = false;
    // No poll from inside the evaluation: it runs inside the link's own command.
    m_debug.game_running = false;
    m_debug.budget = kEvaluationInstructions;
    m_debug.watch_strings = std::move(p_strings);
    if (DebugLink* link = Link()) {
      m_step = link->step_request;
      link->step_request = -1;
    }
  }
  ~EvaluationScope() {
    m_errors.quiet = m_quiet;
    m_errors.show_errors = m_show;
    m_switches.ignore_bad_references = m_ignore;
    m_debug.game_running = m_running;
    m_debug.budget = m_budget;
    m_debug.watch_strings = std::move(m_strings);
    if (DebugLink* link = Link()) link->step_request = m_step;
  }
  EvaluationScope(const EvaluationScope&) = delete;
  EvaluationScope& operator=(const EvaluationScope&) = delete;

  [[nodiscard]] bool Failed() const { return m_errors.runtime_error || m_debug.budget == 0; }

 private:
  script::ErrorState& m_errors;
  script::InterpreterSwitches& m_switches;
  DebugState& m_debug;
  bool m_quiet, m_show, m_ignore, m_running;
  int64_t m_budget;
  int32_t m_step = -1;
  std::vector<std::string> m_strings;
};

// Runs linked code with the running frame's self, other and locals (the global struct as self
// and other when no bytecode runs); an error, a refusal or a run past the instruction limit
// gives the text "Unable to evaluate".
void RunDebugCode(Blob& r_blob, RValue* r_result) {
  script::RValueInitUnset(r_result);
  EvaluationScope scope(std::move(r_blob.strings));
  const VMFrame* frame = CurrentFrame();
  VVObjectBase* self = frame ? frame->Level().self : script::GCGlobalStruct();
  VVObjectBase* other = frame ? frame->Level().other : self;
  VVObjectBase* locals = frame ? frame->Level().locals : nullptr;
  {
    script::CCode code(-1, 0);
    code.m_bytecode = new script::VMBuffer(r_blob.code.data(), int32_t(r_blob.code.size()), false);
    code.m_name = "watch";
    code.m_display_text = code.m_name;
    if (!locals) code.m_code_flags = script::kCodeWithoutLocals;
    try {
      VMExecuteCode(&code, self, other, r_result, locals, 0, nullptr);
    } catch (const script::VVTSLException&) {
      script::GetErrorState().runtime_error = true;
      script::ClearInterpreterException();
    }
  }
  if (scope.Failed()) {
    script::RValueFree(r_result);
    script::RValueInitStringCopy(r_result, kUnableToEvaluate);
  }
}

}  // namespace

bool WriteWatches(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, kLeastWatchBytes);
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = r_request.U32();
    Blob blob;
    if (!ReadBlob(r_request, false, blob)) return false;
    RValue result;
    // Code runs on the main thread only: while a modal dialog holds it, watches are not run.
    if (blob.resolved && script::IsMainThread()) {
      RunDebugCode(blob, &result);
    } else {
      script::RValueInitStringCopy(&result, kUnableToEvaluate);
    }
    r_reply.U32(id);
    WriteValue(r_reply, result);
    script::RValueFree(&result);
  }
  return true;
}

bool ConditionBreaks(const uint8_t* p_blob, int32_t p_size) {
  platform::ByteReader request(p_blob, size_t(p_size));
  Blob blob;
  if (!ReadBlob(request, true, blob) || !blob.resolved) return true;
  RValue result;
  RunDebugCode(blob, &result);
  const bool unable = script::IsKind(result, script::ValueKind::String) &&
                      std::strcmp(script::StringText(result), kUnableToEvaluate) == 0;
  const bool breaks = unable || script::RValueToReal(result) > 0.5;
  script::RValueFree(&result);
  // The condition's error only decides the pause; the game's code goes on with the flag clear.
  script::GetErrorState().runtime_error = false;
  return breaks;
}

}  // namespace vm
