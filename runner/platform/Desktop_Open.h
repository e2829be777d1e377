#pragma once
// Opening a web address with the desktop's handler ("xdg-open"), started as a child process
// with an argument vector (never through a shell), so no text can change what runs. The caller
// decides which addresses may be opened.
//
// Threads: main thread.

#include <string>

namespace platform {

// Starts the desktop's handler on p_address and returns at once. False when the handler is not
// installed or could not be started.
[[nodiscard]] bool OpenWithDesktop(const std::string& p_address);

}  // namespace platform
