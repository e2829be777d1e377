#pragma once
// The state check: mutable process-wide state in runner/ and game/ held against an allow-list
// (runner/State_Allow.txt, for both). It refuses
// every singleton made on first use ("static T* x = new T(...)", "static auto* x = new ...", and
// any function-local static that is a mutable pointer or a std::unique_ptr or std::shared_ptr),
// every mutable global named g_... (a definition at any scope that is neither const, constexpr nor
// extern) and every other mutable function-local static whose comment does not say it is a cache
// and why (State_Locals.h), unless the allow-list names it with a reason. State belongs in its
// subsystem's owner; the list holds what has not moved there yet, and only shrinks.
//
// Allow-list lines: "singleton FILE NAME  # reason", "global FILE NAME  # reason" or "local FILE
// NAME  # reason"; blank lines and lines starting with '#' are comments. An entry without a reason, or of an
// unknown kind, is itself a finding. Entries that no longer match anything are not findings (others may
// remove state before the list is trimmed).
//
// Threads: pure functions, any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/depcheck/Dep_Order.h"

namespace depcheck {

// The allow-list, from the tree's root.
inline constexpr char kStateAllowFile[] = "runner/State_Allow.txt";

enum class StateKind {
  Singleton,  // made on first use and never freed in order
  Global,     // a mutable g_ global
  Local,      // a mutable function-local static that is no cache
};

// One piece of process-wide state found in a source.
struct StateItem {
  StateKind kind = StateKind::Global;
  std::string name;
  Place place;
};

// The singletons, mutable g_ globals and mutable function-local statics one source text defines,
// in the order of their lines.
[[nodiscard]] std::vector<StateItem> ReadState(std::string_view p_text, const std::string& p_path);
// The state under p_root/runner and p_root/game that the allow-list does not name, and every bad entry of
// the list, sorted by file and line.
[[nodiscard]] std::vector<Finding> CheckState(const std::filesystem::path& p_root);
// Every item found under p_root/runner and p_root/game, listed or not (to write the allow-list).
[[nodiscard]] std::vector<StateItem> ScanState(const std::filesystem::path& p_root);
// "singleton", "global" or "local".
[[nodiscard]] std::string_view StateKindName(StateKind p_kind);

}  // namespace depcheck
