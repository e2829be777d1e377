#include "runner/script/Runtime_State.h"

namespace script {

RunState& GetRunState() {
  static RunState state;
  return state;
}

}  // namespace script
