#include <cstdarg>
#include <cstdio>

#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr size_t kErrorMessageSize = 1024;

}  // namespace

void VMStopRun(VMFrame* p_frame) {
  p_frame->interrupts |= kInterruptStop;
  p_frame->pc = p_frame->code_size;
}

void VMError(VMFrame* p_frame, const char* p_format, ...) {
  script::ErrorState& errors = script::GetErrorState();
  errors.runtime_error = true;
  if (errors.quiet) {
    VMStopRun(p_frame);
    return;
  }
  char message[kErrorMessageSize];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(message, sizeof message, p_format, args);
  va_end(args);
  script::ThrowRuntimeError(message, true, false);
  // Shown rather than thrown (the game's code is not loaded yet, or errors are suppressed): the
  // fatal report ends the game; the run stops here rather than going on past the error.
  VMStopRun(p_frame);
}

}  // namespace vm
