#pragma once
// What the test games' runners share: a link record filled from a game's call sites (code index =
// position in the array) and its null-terminated name tables, and the runner's main carrying it.
// A test game keeps its tables in its own file and ends with
//   constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};
//   int main(int argc, char** argv) { return testing_support::RunTestGame<kGame>(argc, argv); }
// Every fill marks the sites' call targets unresolved, so that each start (a restart too) binds
// them afresh. The runner calls the fill on its main thread only.

#include <cstdint>
#include <span>

#include "runner/app/App.h"
#include "runner/script/Script.h"

namespace testing_support {

// A name table without names (its terminator only): the runtime binds nothing through it.
inline script::LinkName* g_no_link_names[] = {nullptr};

struct TestGameCode {
  std::span<script::CallSite> sites;
  script::LinkName** variables = g_no_link_names;  // null-terminated
  script::LinkName** functions = g_no_link_names;  // null-terminated
};

inline void FillLinkRecord(const TestGameCode& p_code, script::CompiledCodeLinkRecord* r_record) {
  for (script::CallSite& site : p_code.sites)
    if (site.target != nullptr) site.target->index = -1;
  *r_record = {};
  r_record->code_count = static_cast<int32_t>(p_code.sites.size());
  r_record->variable_table = p_code.variables;
  r_record->function_table = p_code.functions;
  r_record->call_sites = p_code.sites.data();
}

// The process's exit code: the runner with kCode as its compiled game.
template <const TestGameCode& kCode>
int RunTestGame(int p_argc, char** p_argv) {
  constexpr auto kFill = [](script::CompiledCodeLinkRecord* r_record) { FillLinkRecord(kCode, r_record); };
  return app::RunnerMain(p_argc, p_argv, app::CompiledGame{kFill});
}

}  // namespace testing_support
