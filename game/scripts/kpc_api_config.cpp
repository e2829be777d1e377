// kpc_api_config: the portal client's configuration asset, whose one function does nothing.

#include "game/Game_Names.h"

TSL_SCRIPT(kpc_api_config) {
  return undefined;
}
