// The phases of subsystems not built yet (App_Pending.h): each does nothing, on purpose, until
// its subsystem lands and the frame calls that subsystem instead.
#include "runner/app/App_Pending.h"

namespace app::pending {

void SequenceBeginStepOverrides() {}
void SequenceUpdate() {}
void SequenceStepOverrides() {}
void SequenceEventsAndMoments() {}
void SequenceEndStepOverrides() {}
void UiLayersStep() {}
void NetworkEvents() {}
bool RoomHasPhysicsWorld() {
  return false;
}
void PhysicsWorldStep(double) {}

void LoadSavedGame() {}
void WindowToRoom(int32_t, float p_x, float p_y, float* out_x, float* out_y) {
  *out_x = p_x;
  *out_y = p_y;
}
int32_t ViewAtWindowPoint(float, float) {
  return -1;
}
void VideoPlayerUpdate() {}
void DebuggerLinkPoll() {}

void PreparePersistentInstances(bool) {}
void ResetRunGlobals() {}
void ShowSplash(int32_t) {}

}  // namespace app::pending
