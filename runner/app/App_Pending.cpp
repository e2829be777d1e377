// The phases of subsystems not built yet (App_Pending.h): each does nothing, on purpose, until
// its subsystem lands and the frame calls that subsystem instead.
#include "runner/app/App_Pending.h"

namespace app::pending {

void LoadSavedGame() {}

void PreparePersistentInstances(bool) {}
void ResetRunGlobals() {}

}  // namespace app::pending
