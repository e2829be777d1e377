#pragma once
// The runtime error entry. Every runtime error of the runner and of compiled game code is
// raised through `ReportRuntimeError`; callers must cope with it returning (the error was
// suppressed or shown instead of thrown) by returning a neutral result.

namespace script {

void ReportRuntimeError(const char* p_format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace script
