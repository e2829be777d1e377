#pragma once
// The layer check: every include and every link of the runner's libraries held against the
// subsystem order, and every cycle among zones or among headers.
//
// Refused:
//   - a project header included by a path that is not written from the root ("../x.h",
//     "runner/world/../script/Value.h", a name found beside the including file);
//   - another subsystem's private header (anything but runner/<sub>/<Sub>.h), save for the tests
//     of tests/<sub>/ with the headers of runner/<sub>/;
//   - a subsystem's include of a subsystem of its own tier or above, or of one the order lacks;
//   - the runner including anything outside runner/, and a folder outside it including a
//     subsystem its reach line leaves out (game/ includes only game/ and what it reaches);
//   - a runner library linking a library of its own tier or above, or one outside runner/;
//   - a cycle of includes or links among zones, and a cycle of includes among headers.
// The order's allow lines let single includes through.
//
// Threads: pure functions, any thread.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/depcheck/Dep_Order.h"
#include "tools/depcheck/Dep_Scan.h"

namespace depcheck {

// The order file, from the tree's root.
inline constexpr char kOrderFile[] = "runner/Subsystem_Order.txt";

// The findings of a scanned tree against an order, sorted by file and line.
[[nodiscard]] std::vector<Finding> CheckTree(const Tree& p_tree, const SubsystemOrder& p_order);
// Reads the order and the tree under p_root and checks them.
[[nodiscard]] std::vector<Finding> CheckRoot(const std::filesystem::path& p_root);
// "file:line: message".
[[nodiscard]] std::string FormatFinding(const Finding& p_finding);

}  // namespace depcheck
