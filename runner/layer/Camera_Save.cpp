// The cameras' block of a saved game: the slot count, then per slot 1 and the camera's record,
// or 0 for an empty slot. A record: the id, the six matrices, the view (x, y, width, height,
// speeds, borders, angle), the target, the three scripts (-1 for a method value, else the value
// as a number) and the two flags. Room-copy marks and proxies are not saved.
//
// Reading checks the whole block first; only a block that reads whole, each camera under an id
// that is one of its slots, replaces the cameras.
#include <memory>
#include <vector>

#include "runner/data/Data.h"
#include "runner/layer/Camera_Main.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

namespace {

constexpr int32_t kMatrixValues = 16;
// A slot count beyond this is not a saved camera table.
constexpr int32_t kMostCameraSlots = 1 << 20;

int32_t ScriptNumber(const script::RValue& p_value) {
  if (script::IsKind(p_value, script::ValueKind::Object)) return -1;
  return script::RValueToInt32(p_value);
}

void WriteCamera(data::IBuffer& r_buffer, const CCamera& p_camera) {
  r_buffer.WriteS32(p_camera.id);
  for (const Matrix44& matrix : p_camera.matrices)
    for (float value : matrix.m) r_buffer.WriteF32(value);
  for (float value :
       {p_camera.view_x, p_camera.view_y, p_camera.view_width, p_camera.view_height, p_camera.speed_x,
        p_camera.speed_y, p_camera.border_x, p_camera.border_y, p_camera.angle})
    r_buffer.WriteF32(value);
  r_buffer.WriteS32(p_camera.target);
  for (const script::RValue& script_value : p_camera.scripts) r_buffer.WriteS32(ScriptNumber(script_value));
  r_buffer.WriteS32(p_camera.simple_2d ? 1 : 0);
  r_buffer.WriteS32(p_camera.needs_rebuild ? 1 : 0);
}

// A record read into a camera of its own; the scripts come back as numbers.
std::unique_ptr<CCamera> ReadCamera(data::IBuffer& r_buffer) {
  auto camera = std::make_unique<CCamera>();
  camera->id = r_buffer.ReadS32();
  for (Matrix44& matrix : camera->matrices)
    for (int32_t i = 0; i < kMatrixValues; ++i) matrix.m[i] = r_buffer.ReadF32();
  for (float* value :
       {&camera->view_x, &camera->view_y, &camera->view_width, &camera->view_height, &camera->speed_x,
        &camera->speed_y, &camera->border_x, &camera->border_y, &camera->angle})
    *value = r_buffer.ReadF32();
  camera->target = r_buffer.ReadS32();
  for (script::RValue& script_value : camera->scripts)
    script::RValueSetReal(&script_value, r_buffer.ReadS32());
  camera->simple_2d = r_buffer.ReadS32() != 0;
  camera->needs_rebuild = r_buffer.ReadS32() != 0;
  return camera;
}

}  // namespace

void WriteCamerasToBuffer(data::IBuffer& r_buffer) {
  CCameraManager& manager = CCameraManager::Get();
  r_buffer.WriteS32(manager.SlotCount());
  for (int32_t slot = 0; slot < manager.SlotCount(); ++slot) {
    const CCamera* camera = manager.FindCamera(slot);
    r_buffer.WriteS32(camera ? 1 : 0);
    if (camera) WriteCamera(r_buffer, *camera);
  }
}

bool ReadCamerasFromBuffer(data::IBuffer& r_buffer, bool p_apply) {
  const int32_t slots = r_buffer.ReadS32();
  if (r_buffer.Overran() || slots < 0 || slots > kMostCameraSlots) return false;
  std::vector<std::unique_ptr<CCamera>> cameras;
  for (int32_t slot = 0; slot < slots; ++slot) {
    const int32_t present = r_buffer.ReadS32();
    if (r_buffer.Overran()) return false;
    if (present != 0) cameras.push_back(ReadCamera(r_buffer));
    if (r_buffer.Overran()) return false;
    // A camera is saved under the slot it was in; any other id is damaged data.
    if (present != 0 && cameras.back()->id != slot) return false;
  }
  if (!p_apply) return true;
  CCameraManager& manager = CCameraManager::Get();
  for (int32_t slot = 0; slot < manager.SlotCount(); ++slot) manager.DestroyCamera(slot);
  for (std::unique_ptr<CCamera>& camera : cameras) {
    const int32_t id = camera->id;
    manager.InsertAt(std::move(camera), id);
  }
  manager.RefreshViewTable();
  return true;
}

}  // namespace layer
