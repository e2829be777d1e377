#include "runner/script/Code_StackTrace_Head.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

StackTraceFrame* StackTracePush(StackTraceFrame* p_frame, const char* p_name, int32_t p_line) {
  StackTraceFrame*& innermost = ScriptSystem::State().innermost_frame;
  p_frame->name = p_name;
  p_frame->line = p_line;
  p_frame->previous = innermost;
  innermost = p_frame;
  return p_frame;
}

void StackTracePop(StackTraceFrame* p_frame) {
  ScriptSystem::State().innermost_frame = p_frame->previous;
}

int32_t OpenCodeFrame(StackTraceFrame* p_frame, const char* p_name, int32_t p_line) {
  ScriptState& state = ScriptSystem::State();
  p_frame->name = p_name;
  p_frame->line = p_line;
  p_frame->previous = state.innermost_frame;
  state.innermost_frame = p_frame;
  return state.gc.context_depth;
}

void CloseCodeFrame(StackTraceFrame* p_frame, int32_t p_gc_depth) {
  ScriptState& state = ScriptSystem::State();
  if (p_gc_depth >= 0 && p_gc_depth <= state.gc.context_depth) state.gc.context_depth = p_gc_depth;
  state.innermost_frame = p_frame->previous;
}

StackTraceFrame** StackTraceInnermostSlot() {
  return &ScriptSystem::State().innermost_frame;
}

// Null when no owner lives: the fatal-signal handler asks at any moment.
StackTraceFrame* StackTraceInnermost() {
  return ScriptSystem::Exists() ? ScriptSystem::State().innermost_frame : nullptr;
}

}  // namespace script
