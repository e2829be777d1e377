#pragma once
// The script subsystem's owner: the whole runtime's state (the collector and its thread, the
// scratch arena, the built-in, code, script, name and global tables, the error and exception
// records, the value settings and the services installed in it). The memory manager, the variable
// cells' pool with the main thread's free cells and the interned object classes stay outside:
// they serve every thread before the owner is made and after it is freed (a cell still holding a
// value when the owner goes stays reachable). Order: made first of every owner (RunnerMain makes
// it before the runner's state; a test program makes one for its whole run, tests/support) and
// freed last, after the shut-down's final collection. Freeing stops the collector thread,
// releases the values the tables hold, then the tables, then the collector's own tables; the
// scratch arena goes with the rest of the parts, the instances' record pool last of them.
//
// Threads: made and freed on the main thread while no other thread runs script code.

#include "runner/platform/Platform.h"

namespace script {

struct ScriptState;

class ScriptSystem : public platform::SubsystemOwner<ScriptSystem, ScriptState> {
 public:
  static constexpr const char kOwnerName[] = "the script subsystem";

  // Makes the runtime's tables and the collector's, and makes them the current ones. There must
  // be no other owner.
  ScriptSystem();
  // Releases everything the runtime's tables hold, in the order above. Collected objects still
  // alive (none after the shut-down's final collection) are not finalised.
  ~ScriptSystem();
};

}  // namespace script
