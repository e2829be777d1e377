#pragma once
// The runtime error entry. Every runtime error of the runner and of compiled game code is
// raised through `ReportRuntimeError`; callers must cope with it returning (the error was
// suppressed or shown instead of thrown) by returning a neutral result.

namespace script {

void ReportRuntimeError(const char* p_format, ...) __attribute__((format(printf, 1, 2)));

// The pending-error flag: raised instead of a report while errors are suppressed.
[[nodiscard]] bool PendingError();
void ClearPendingError();

// Called inside a catch block for an exception that escaped script code run by the runner
// itself (a dispose call, an event): reports it as an uncaught exception.
void HandleUncaughtException();

}  // namespace script
