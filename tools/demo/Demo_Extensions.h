#pragma once
// The extension packages the demo game declares: the store and presence services it calls.
// Neither ships a library; the runner binds them to its own stand-ins, which answer "not
// available".

#include "tools/wad/Wad_Writer.h"

namespace demo {

void AddServiceExtensions(wad::WadWriter& p_writer);

}  // namespace demo
