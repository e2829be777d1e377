#pragma once
// The script's view of the runner's command line and environment: `parameter_count`,
// `parameter_string` and `environment_get_variable`. The parameter list is the one the last
// command-line parse kept (Host_Options.h): every token, the program first.
//
// Threads: main thread only (built-ins run on it).

namespace host {

void RegisterCommandLineBuiltins();

}  // namespace host
