#include "runner/script/Error_Report.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "runner/vm/Console.h"

namespace script {

namespace {
constexpr size_t kErrorMessageSize = 1024;
bool g_pending_error = false;
}  // namespace

bool PendingError() { return g_pending_error; }
void ClearPendingError() { g_pending_error = false; }

// Before the game's code is loaded there is no script to catch an error: it is printed.
void ReportRuntimeError(const char* p_format, ...) {
  char message[kErrorMessageSize];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(message, sizeof message, p_format, args);
  va_end(args);
  vm::ReleaseConsole().Output("ERROR!!! :: %s\n", message);
}

void HandleUncaughtException() {
  try {
    throw;
  } catch (const std::exception& p_error) {
    vm::ReleaseConsole().Output("ERROR!!! :: uncaught exception: %s\n", p_error.what());
  } catch (...) {
    vm::ReleaseConsole().Output("ERROR!!! :: uncaught exception\n");
  }
}

}  // namespace script
