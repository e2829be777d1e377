#pragma once
// The fatal-signal handler: when the runner crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL) it prints
// the script call stack, and the built-in that was running, and ends the process with exit
// code 1.
//
// Report, written with write(2) only (the handler may run anywhere):
//   "\n" "Exception detected during headless!\n" "TSL stack frame is!\n"
//   one "<function> (line <n>)\n" per stack-trace frame, innermost first,
//   "Failing function is\n" "<built-in>\n" when a built-in was running,
//   "Exception happened code=<signal, 8 hex digits> address=<fault address>\n".
// The handler runs on an alternate stack, so a stack overflow is reported too. Minidump files
// are not written on this platform; the options that ask for them choose whether the handler is
// installed.
//
// Threads: installed from the main thread; reports a crash of any thread.

namespace host {

// Installs the handler; the report goes to p_output_fd (standard output by default).
void InstallFatalSignalHandler(int p_output_fd = 1);
// Puts the default handling back.
void RemoveFatalSignalHandler();

}  // namespace host
