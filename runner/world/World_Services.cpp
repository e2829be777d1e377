// The slots of the services the world calls above it, and their neutral answers.
#include "runner/world/World_Services.h"

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_State.h"

namespace world {

int32_t NoRoomCameras::CreateForView(const RoomView& p_view) {
  return p_view.camera_id;
}

// An empty camera table: its count alone.
void NoRoomCameras::WriteState(data::IBuffer& r_buffer) {
  r_buffer.WriteS32(0);
}

bool NoRoomCameras::ReadState(data::IBuffer& r_buffer, bool) {
  return r_buffer.ReadS32() == 0 && !r_buffer.Overran();
}

RoomCamerasSlot& RoomCamerasService() {
  return World::State().flow.cameras;
}

RoomParticlesSlot& RoomParticlesService() {
  return World::State().flow.particles;
}

RoomUiLayersSlot& RoomUiLayersService() {
  return World::State().flow.ui_layers;
}

RoomPhysicsSlot& RoomPhysicsService() {
  return World::State().flow.physics;
}

// No contact is being handled: it has no points, and every other value is unknown.
bool NoRoomPhysics::ReadValue(CInstance&, PhysicsValue p_value, int32_t, script::RValue* out_value) {
  if (p_value == PhysicsValue::CollisionPoints)
    script::RValueSetReal(out_value, 0);
  else
    script::RValueSetUndefined(out_value);
  return true;
}

}  // namespace world
