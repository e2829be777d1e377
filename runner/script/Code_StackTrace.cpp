#include "runner/script/Code_StackTrace.h"

namespace script {

namespace {
StackTraceFrame* g_innermost = nullptr;
}

StackTraceFrame* StackTracePush(StackTraceFrame* p_frame, const char* p_name, int32_t p_line) {
  p_frame->name = p_name;
  p_frame->line = p_line;
  p_frame->previous = g_innermost;
  g_innermost = p_frame;
  return p_frame;
}

void StackTracePop(StackTraceFrame* p_frame) { g_innermost = p_frame->previous; }

StackTraceFrame* StackTraceInnermost() { return g_innermost; }

}  // namespace script
