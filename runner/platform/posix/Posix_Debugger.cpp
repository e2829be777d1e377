#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/platform/Native_Debugger.h"

namespace platform {

bool NativeDebuggerAttached() {
  // The kernel names the tracing process in the status file: 0 when none traces this one.
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return false;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return tracer != 0;
}

void BreakIntoNativeDebugger() {
  if (NativeDebuggerAttached()) (void)raise(SIGTRAP);
}

}  // namespace platform
