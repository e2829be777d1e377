#pragma once
// Inside the extensions: the runner services handed to native libraries. A library gets them as
// a table of 100 pointer-sized entries (`VVRunnerInterface`, 800 bytes) when it is initialised,
// and four of them (post an asynchronous event, make a map from pairs, add a number or a text
// to a map) through its "RegisterCallbacks" export. The entries' order is a binary interface
// shared with libraries built elsewhere: every entry keeps its position.
//
// Every entry is noexcept: a script error raised inside one (a bad argument, a runtime error a
// library reports) is kept and raised again once the native call that led to it has returned,
// so no exception unwinds through a library's frames.
//
// The three request entries and the sprite download entries go up to the runner
// (host::RunnerServices), which starts the request on the HTTP transport and fills the sprite.
//
// Threads: the buffer entries take "g_pBufferMutex", the data-structure entries "DsMutex", the
// event entries the asynchronous list's lock; those may be called from a library's threads.
// Every other entry belongs to the main thread.

#include <cstdint>

namespace platform {
class SharedLibrary;
}

namespace host {

inline constexpr int kRunnerInterfaceEntries = 100;

struct VVRunnerInterface {
  void* entries[kRunnerInterfaceEntries];
};
static_assert(sizeof(VVRunnerInterface) == 800, "the service table is 100 pointers");

// Fills the table anew.
void BuildRunnerInterface(VVRunnerInterface* out_table);
// Calls the library's initialisation export, when it has one, with a fresh table and its size.
void InitialiseLibrary(const platform::SharedLibrary& p_library);
// Calls a "RegisterCallbacks" export with the four callbacks.
void HandOverCallbacks(void* p_entry);

// Raises, on the main thread, a script error an entry kept during the native call that has just
// returned; nothing when none was kept.
void RaiseKeptServiceError();

}  // namespace host
