#pragma once
// What the platform built-ins ask of the machine, answered for a Linux desktop: the user's
// language and region (from the locale variables), the operating system's version (the
// kernel's), whether a network connection exists, the device id, the screen's resolution, and
// opening a web address in the user's browser.
//
// Safe form of opening: only http, https and mailto addresses reach the desktop's handler; local
// files and other schemes are refused, since a file handed to the handler could be a program.
//
// Threads: main thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/host/Host_Services.h"

namespace host {

struct LocaleParts {
  std::string language;  // ISO 639, at most 15 bytes
  std::string region;    // ISO 3166, at most 15 bytes
};
// The parts of a locale name such as "pt_BR.UTF-8@euro"; "en" and "US" for "C", "POSIX" or
// an empty name.
[[nodiscard]] LocaleParts ParseLocaleName(std::string_view p_name);
// The user's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
[[nodiscard]] LocaleParts GetOsLocale();

// major * 65536 + minor of a kernel release text such as "6.1.0-18-amd64"; -1 when it does not
// start with two numbers.
[[nodiscard]] double OsVersionFromRelease(std::string_view p_release);
// The running kernel's version as above.
[[nodiscard]] double GetOsVersion();

// True when an interface other than the loopback one is up and has an address.
[[nodiscard]] bool IsInternetConnected();

// A device id: the SHA-1 of a fixed salt and /etc/machine-id (40 hex digits), so the machine's
// own id is never handed out; "NOT SUPPORTED" when the machine has none.
[[nodiscard]] std::string GetMachineId();

// The screen's dots per inch; platform::kDefaultDpi when the window cannot say.
[[nodiscard]] double GetDisplayDpi();

// The address with every '\' turned into '/' and every doubled '/' reduced to one, except the
// one that follows a scheme's ':'.
[[nodiscard]] std::string NormaliseUrl(std::string_view p_address);

enum class UrlCheck {
  Web,              // http, https or mailto: may be opened
  MissingProtocol,  // no scheme: a file name
  Unsupported,      // another scheme ("file:", "javascript:", ...)
};
[[nodiscard]] UrlCheck CheckUrl(std::string_view p_address);

// Opens a checked web address with the desktop's handler. 0 when started, 1 when it failed.
[[nodiscard]] double OpenURL(const std::string& p_address);

}  // namespace host
