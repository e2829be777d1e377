#pragma once
// Script exceptions: a thrown script value travels through compiled code and runner code as a
// native C++ exception, `VVTSLException`, holding one value (any script value, or for runtime
// errors the exception struct). Compiled try/catch blocks catch it by type; what escapes an
// event reaches the unhandled-exception path, which ends the process.
//
// The exception owns a counted copy of its value: copies add a reference, destruction drops it.

#include <cstdint>
#include <exception>

#include "runner/script/Value.h"

namespace script {

class VVTSLException final : public std::exception {
 public:
  // Takes a counted copy of p_value.
  explicit VVTSLException(const RValue& p_value);
  VVTSLException(const VVTSLException& p_other);
  VVTSLException& operator=(const VVTSLException&) = delete;
  ~VVTSLException() override;

  const RValue& Value() const { return m_value; }
  const char* what() const noexcept override { return "script exception"; }

 private:
  RValue m_value;
};

// Throws p_value as a script exception (compiled code's `throw`). Never returns.
[[noreturn]] void ThrowValue(const RValue& p_value);

// r_result becomes the struct scripts see for a runtime error: class "VVTSLException", members
// "message", "longMessage", "script", "line" and "stacktrace" (the texts in p_stack, innermost
// first; the function takes them over and frees them), and a prototype of its own
// ("[[VVTSLException]]") whose "toString" renders the struct.
void MakeScriptExceptionStruct(RValue* r_result, const char* p_message, const char* p_long_message,
                               const char* p_script, int32_t p_line, char** p_stack, int32_t p_count);

// The game's unhandled-exception handler (undefined at start).
RValue& UnhandledExceptionHandler();

// The last resort for an exception no script caught: the game's handler decides the exit code,
// or a framed report is shown and the exit code is 1. Ends the process (through the exit hook).
void ReportUnhandledException(const RValue& p_exception);

}  // namespace script
