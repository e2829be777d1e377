#pragma once
// The debug message log: short texts with a level (1 dialogs and errors, 2 room switches and
// saves, 4 surfaces and textures) that the runner keeps for the debugger link, each also shown on
// the start-up console (silent unless `-debugoutput`).
//
// Invariants: at most `kMessageLogCapacity` entries are kept, each cut to `kMessageLogTextMax`
// characters; a message that finds the log full is dropped and marks the log overflowed, and
// what was kept stays until the log is drained. While the log is off (the game data's debug-off
// setting, the default) nothing is added.
//
// Threads: any thread may add; the entries are guarded by one lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kMessageLogCapacity = 4096;
inline constexpr size_t kMessageLogTextMax = 511;

struct MessageLogEntry {
  int32_t level = 0;
  std::string text;
};

// Appends the formatted text at p_level, when the log is on.
void DebugMessageLogAdd(int32_t p_level, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
void DebugMessageLogSetEnabled(bool p_enabled);
[[nodiscard]] bool DebugMessageLogEnabled();
// The entries kept, oldest first.
[[nodiscard]] std::vector<MessageLogEntry> DebugMessageLogEntries();
// Whether a message was dropped since the last drain or clear.
[[nodiscard]] bool DebugMessageLogOverflowed();
// Takes every entry, oldest first, and empties the log and its overflow mark in one step, so no
// message posted meanwhile is lost.
[[nodiscard]] std::vector<MessageLogEntry> DebugMessageLogDrain();
void DebugMessageLogClear();

}  // namespace platform
