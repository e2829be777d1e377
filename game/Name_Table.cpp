#include "game/Name_Table.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

// The call sites and their targets, made from the table once. Targets are written by the link,
// so they live here rather than in the constant table; their addresses never change (the
// vector is filled once and never grows afterwards).
struct LinkTables {
  std::vector<script::CallSiteTarget> targets;
  std::vector<script::CallSite> call_sites;
};

LinkTables MakeTables() {
  LinkTables made;
  std::span<const CodeEntry> entries = CodeTable();
  made.targets.reserve(entries.size());
  made.call_sites.reserve(entries.size());
  for (const CodeEntry& entry : entries) {
    script::CallSiteTarget* target = nullptr;
    if (entry.kind == CodeKind::Script || entry.kind == CodeKind::Constructor) {
      made.targets.push_back({entry.owner, -1});
      target = &made.targets.back();
    }
    made.call_sites.push_back({entry.name, entry.function, entry.event_function, target});
  }
  return made;
}

LinkTables& Tables() {
  // A cache of the constant code table in the link's shape, made on first use because the link
  // asks for it before any owner exists; moving the vectors keeps the targets' addresses.
  static LinkTables tables = MakeTables();
  return tables;
}

}  // namespace

int32_t CodeIndexOf(std::string_view p_name) {
  std::span<const CodeEntry> entries = CodeTable();
  // Sorted by name (byte order), so a binary search finds it.
  auto found = std::lower_bound(entries.begin(), entries.end(), p_name,
                                [](const CodeEntry& p_entry, std::string_view p_key) {
                                  return std::string_view(p_entry.name) < p_key;
                                });
  if (found == entries.end() || std::string_view(found->name) != p_name) return -1;
  return static_cast<int32_t>(found - entries.begin());
}

void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  LinkTables& tables = Tables();
  for (script::CallSiteTarget& target : tables.targets) target.index = -1;
  r_record->embedded_data = nullptr;
  r_record->embedded_size = 0;
  // Variables are named, not numbered: every name resolves to its slot at link.
  r_record->global_slot_count = 0;
  r_record->instance_slot_count = 0;
  r_record->code_count = static_cast<int32_t>(tables.call_sites.size());
  r_record->variable_table = VariableTable();
  r_record->function_table = FunctionTable();
  r_record->call_sites = tables.call_sites.data();
  // The facade's scopes push onto the runtime's own frame chain; there is no separate head.
  r_record->stack_frame_head = nullptr;
}

}  // namespace game
