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

// A compiled function's opening and closing, each through one reach of the script state: pushes
// p_frame and answers the collector's context-stack depth; pops the frame and puts that depth
// back (a depth above the stack's, which only a mismatched close gives, is left alone).
int32_t OpenCodeFrame(StackTraceFrame* p_frame, const char* p_name, int32_t p_line);
void CloseCodeFrame(StackTraceFrame* p_frame, int32_t p_gc_depth);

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

// A FrameScope that also keeps the collector's context stack: the depth it had at the opening is
// put back on every way out, so that what the function pushed on it is gone.
class CodeFrameScope {
 public:
  CodeFrameScope(const char* p_name, int32_t p_line) : m_gc_depth(OpenCodeFrame(&m_frame, p_name, p_line)) {}
  ~CodeFrameScope() { CloseCodeFrame(&m_frame, m_gc_depth); }
  CodeFrameScope(const CodeFrameScope&) = delete;
  CodeFrameScope& operator=(const CodeFrameScope&) = delete;

  void SetLine(int32_t p_line) { m_frame.line = p_line; }
  const StackTraceFrame& Frame() const { return m_frame; }

 private:
  StackTraceFrame m_frame;
  int32_t m_gc_depth;
};

}  // namespace script
