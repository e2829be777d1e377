#pragma once
// Call-stack frames of compiled code.
//
// Every compiled function keeps a `StackTraceFrame` in its own stack frame, linked into one
// process-wide chain through the innermost-frame pointer. The function stores its current source
// line into the frame as it goes; runtime errors, uncaught exceptions, the crash handler and the
// debugger walk the chain from the innermost frame outwards.
//
// Invariant: the innermost pointer names the frame of the function now running (null while no
// script code runs). `FrameScope` keeps it on every exit, unwinding included.
//
// Threads: only the main thread runs script code; no lock is taken.

#include <cstdint>

namespace script {

struct StackTraceFrame {
  StackTraceFrame* previous;
  const char* name;  // static text, never freed
  int32_t line;
};

StackTraceFrame* StackTracePush(StackTraceFrame* p_frame, const char* p_name, int32_t p_line);
void StackTracePop(StackTraceFrame* p_frame);
// The innermost frame, or null while no script code runs.
StackTraceFrame* StackTraceInnermost();

// Pushes a frame on construction and pops it on every way out of the enclosing scope.
class FrameScope {
 public:
  FrameScope(const char* p_name, int32_t p_line) { StackTracePush(&m_frame, p_name, p_line); }
  ~FrameScope() { StackTracePop(&m_frame); }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

  void SetLine(int32_t p_line) { m_frame.line = p_line; }
  const StackTraceFrame& Frame() const { return m_frame; }

 private:
  StackTraceFrame m_frame;
};

}  // namespace script
