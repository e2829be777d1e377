#pragma once
// The subsystem order as runner/Subsystem_Order.txt writes it: the runner's subsystems in tiers,
// lowest first, the public headers a subsystem has beside its main one, what each folder outside
// runner/ may reach of the runner, and the few single includes allowed against the rules.
//
// Invariants: a subsystem stands in one tier only; tier ranks start at 0 and grow upwards;
// subsystems of one tier share a rank (peers may not reach each other).
//
// Threads: plain data, any thread.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace depcheck {

// A place in a checked file: its path from the tree's root and a line (1 on).
struct Place {
  std::string file;
  int line = 0;
};

// One thing the check refuses, said as "file:line: message".
struct Finding {
  Place place;
  std::string message;
};

// One include that the rules refuse, kept by an allow line of the order.
struct Allowance {
  std::string file;    // the including file, from the root
  std::string header;  // the included header, from the root
};

struct SubsystemOrder {
  std::map<std::string, int> rank;  // subsystem folder name -> tier, 0 the lowest
  // Folder outside runner/ -> the subsystems whose public headers it may include; a folder that
  // reaches every subsystem holds "*". The longest folder that starts a file's path applies.
  std::map<std::string, std::set<std::string>> reach;
  std::vector<Allowance> allowed;
  // Subsystem -> its public headers besides runner/<sub>/<Sub>.h, each from the root.
  std::map<std::string, std::set<std::string>> extra_public;

  [[nodiscard]] std::optional<int> RankOf(std::string_view p_subsystem) const;
  [[nodiscard]] bool IsAllowed(std::string_view p_file, std::string_view p_header) const;
  // Whether p_header is one of p_subsystem's public headers: its main one or one a public line adds.
  [[nodiscard]] bool IsPublic(const std::string& p_subsystem, const std::string& p_header) const;
  // The reach line that governs p_file, or null when none does.
  [[nodiscard]] const std::set<std::string>* ReachOf(std::string_view p_file, std::string* out_folder) const;
};

// A subsystem's main public header: runner/<sub>/<Sub>.h.
[[nodiscard]] std::string PublicHeaderOf(const std::string& p_subsystem);

// Reads the order's text (p_name names it in findings). Lines it cannot read become findings.
[[nodiscard]] SubsystemOrder ParseOrder(std::string_view p_text, const std::string& p_name,
                                        std::vector<Finding>& r_findings);

}  // namespace depcheck
