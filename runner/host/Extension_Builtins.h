#pragma once
// The extension built-ins scripts call: `extension_exists` and the other package queries, and
// `external_define`, `external_call` and `external_free`, which bind and call library exports
// by hand. `external_define` reaches only libraries of the game's folder that the game data
// file declares (Extension_Bind.h).
//
// Threads: main thread only.

namespace host {

// Registers the group in its fixed order (part of the misc group); the three external_*
// built-ins are left out under -steam or when the general settings turn external calls off.
void RegisterExtensionBuiltins();

}  // namespace host
