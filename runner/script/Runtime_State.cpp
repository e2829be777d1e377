/*
 * Hands out the run-wide record kept inside the script system's state.
 */
#include "runner/script/Runtime_State.h"

#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

RunState& GetRunState() {
  return ScriptSystem::State().run;
}

}  // namespace script
