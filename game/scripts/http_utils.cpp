// http_utils: HttpManagerInstance, the one way game code reaches the HTTP manager (objHttpManager),
// which keeps the listener and callback of each request until its reply arrives.

#include "game/Game_Names.h"

// The asset's own function does nothing.
TSL_SCRIPT(http_utils) {
  return undefined;
}

// The first manager instance a `with` meets, or a new one at (0, 0) at depth 0, whose Create has
// run by the time it is returned.
TSL_SCRIPT(HttpManagerInstance)->Value {
  Value found;
  bool met = false;
  tsl::With(objHttpManager, [&] {
    found = self[v_id];
    met = true;
    return false;
  });
  if (met) return found;
  return f_instance_create_depth(0, 0, 0, objHttpManager);
}

// The asset's top level: its function as a global method.
TSL_GLOBAL_SCRIPT(http_utils) {
  global[v_HttpManagerInstance] = tsl::Method(tsl_Script_HttpManagerInstance, nullptr);
}
