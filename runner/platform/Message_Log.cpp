// The debug message log: a bounded list of entries under one lock.
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "runner/platform/Lasting.h"
#include "runner/platform/Mutex.h"
#include "runner/platform/Platform.h"

namespace platform {

namespace {

// One instance, reached through Log(), holds the entries and both flags; every function below
// takes its lock before touching them, so the size check and the append in an add are one step.
struct MessageLog {
  Mutex lock{"MessageLogMutex"};
  std::vector<MessageLogEntry> entries;
  bool enabled = false;
  bool overflowed = false;
};

// Never destroyed: an owner freed while the process ends may still log.
MessageLog& Log() {
  static Lasting<MessageLog> log;
  return log.value;
}

}  // namespace

void DebugMessageLogAdd(int32_t p_level, const char* p_format, ...) {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  // Tested before the capacity, so a message arriving while the log is off never sets the overflow
  // mark.
  if (!log.enabled) return;
  if (log.entries.size() >= kMessageLogCapacity) {
    log.overflowed = true;
    return;
  }
  // One byte more than the limit for the terminating NUL: a 600-character message keeps its first
  // 511.
  char text[kMessageLogTextMax + 1];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  log.entries.push_back({p_level, text});
  StartupConsole().Output("%s\n", text);
}

void DebugMessageLogSetEnabled(bool p_enabled) {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  // Switching off leaves the kept entries and the overflow mark in place, still readable and
  // drainable.
  log.enabled = p_enabled;
}

bool DebugMessageLogEnabled() {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  return log.enabled;
}

std::vector<MessageLogEntry> DebugMessageLogEntries() {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  return log.entries;
}

bool DebugMessageLogOverflowed() {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  return log.overflowed;
}

std::vector<MessageLogEntry> DebugMessageLogDrain() {
  MessageLog& log = Log();
  MutexLock guard(log.lock);
  log.overflowed = false;
  // The result is built before the guard unlocks, so no add can slip between taking and emptying.
  return std::exchange(log.entries, {});
}

void DebugMessageLogClear() {
  static_cast<void>(DebugMessageLogDrain());
}

}  // namespace platform
