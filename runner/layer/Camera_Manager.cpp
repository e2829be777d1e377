// The camera manager: the table of cameras by id, the active, fallback and default cameras, the
// view table of the current room, and the cameras' life with the rooms.
#include <algorithm>

#include "runner/layer/Camera_Main.h"
#include "runner/layer/Layer_Owner.h"
#include "runner/platform/Platform.h"
#include "runner/world/World_Host.h"

namespace layer {

CCameraManager& CCameraManager::Get() {
  return CameraSystem::State().cameras;
}

CameraSystem::CameraSystem() = default;

CameraSystem::~CameraSystem() = default;

// ---------------------------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------------------------

int32_t CCameraManager::FirstFreeSlot() {
  // The search starts at the first script slot, so it never gives out holes left below it; from
  // there on, a destroyed camera's id goes to a later camera.
  for (int32_t slot = m_first_script_slot; slot < SlotCount(); ++slot)
    if (!m_table[size_t(slot)]) return slot;
  // None free: the table doubles (as often as needed to reach past the first script slot).
  const int32_t first_new = std::max(SlotCount(), m_first_script_slot);
  // With 4 full slots first_new is 4 and the table grows to 8, the other new slots staying empty
  // for later calls. Starting from at least 1 keeps the doubling from looping forever on an empty
  // table.
  size_t size = std::max<size_t>(m_table.size(), 1);
  while (size <= size_t(first_new)) size *= 2;
  m_table.resize(size);
  return first_new;
}

// Callers pass a slot inside the table that is empty: the move would free a camera still there
// without releasing its script values or clearing the pointers to it.
void CCameraManager::StoreInSlot(std::unique_ptr<CCamera> p_camera, int32_t p_slot) {
  p_camera->id = p_slot;
  m_cached_slot = p_slot;
  m_table[size_t(p_slot)] = std::move(p_camera);
}

CCamera* CCameraManager::CreateCamera() {
  const int32_t slot = FirstFreeSlot();
  StoreInSlot(std::make_unique<CCamera>(), slot);
  return m_table[size_t(slot)].get();
}

// The result is borrowed and lasts only until that camera is destroyed, so keep the id, not the
// pointer, across script calls. A hit in the view table leaves the cached slot as it was.
CCamera* CCameraManager::FindCamera(int32_t p_id) {
  if (m_cached_slot >= 0 && m_cached_slot < SlotCount()) {
    CCamera* cached = m_table[size_t(m_cached_slot)].get();
    if (cached && cached->id == p_id) return cached;
  }
  for (CCamera* camera : m_view_table)
    if (camera && camera->id == p_id) return camera;
  // An id is its camera's slot, so the scan reduces to one look.
  if (p_id < 0 || p_id >= SlotCount() || !m_table[size_t(p_id)]) return nullptr;
  m_cached_slot = p_id;
  return m_table[size_t(p_id)].get();
}

void CCameraManager::SetActiveCamera(int32_t p_id) {
  m_active = FindCamera(p_id);
}

// The fallback takes an ordinary slot and is separate from the default camera id. Destroying it
// clears m_fallback, so the next call makes another.
CCamera* CCameraManager::GetDefaultCamera() {
  if (!m_fallback) m_fallback = CreateCamera();
  return m_fallback;
}

void CCameraManager::ForgetCamera(const CCamera* p_camera) {
  if (m_active == p_camera) m_active = nullptr;
  if (m_fallback == p_camera) m_fallback = nullptr;
  for (CCamera*& entry : m_view_table)
    if (entry == p_camera) entry = nullptr;
}

void CCameraManager::DestroyCamera(int32_t p_id) {
  if (p_id < 0 || p_id >= SlotCount() || !m_table[size_t(p_id)]) return;
  // Taken out of the table first, so that neither the release nor the refresh below can find it by
  // id.
  std::unique_ptr<CCamera> camera = std::move(m_table[size_t(p_id)]);
  // The refresh at the end does nothing without a current room, so the view table entries must be
  // cleared here, while the address can still be compared.
  ForgetCamera(camera.get());
  camera->Release();
  camera.reset();
  if (m_cached_slot == p_id) m_cached_slot = -1;
  RefreshViewTable();
}

void CCameraManager::InsertAt(std::unique_ptr<CCamera> p_camera, int32_t p_id) {
  if (!p_camera) return;
  if (p_id < 0) {
    StoreInSlot(std::move(p_camera), FirstFreeSlot());
    return;
  }
  // Doubles, or reaches id + 16 when that is more: id 20 in a table of 4 gives max(8, 36) = 36
  // slots.
  if (p_id >= SlotCount()) m_table.resize(size_t(std::max(SlotCount() * 2, p_id + 16)));
  if (m_table[size_t(p_id)]) DestroyCamera(p_id);
  StoreInSlot(std::move(p_camera), p_id);
}

// ---------------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------------

void CCameraManager::RefreshViewTable() {
  const world::CRoom* room = world::CurrentRoom();
  if (!room) return;
  // Looked up straight in the table: FindCamera would consult the entries being replaced.
  auto lookup = [this](int32_t p_id) -> CCamera* {
    return p_id >= 0 && p_id < SlotCount() ? m_table[size_t(p_id)].get() : nullptr;
  };
  m_view_table[0] = lookup(m_default_camera_id);
  for (int32_t view = 0; view < world::kRoomViewCount; ++view)
    m_view_table[size_t(view) + 1] = lookup(room->views[size_t(view)].camera_id);
}

int32_t CCameraManager::CreateFromRoomView(const world::RoomView& p_view) {
  CCamera* camera = CreateCamera();
  camera->view_x = p_view.view_x;
  camera->view_y = p_view.view_y;
  camera->view_width = p_view.view_width;
  camera->view_height = p_view.view_height;
  camera->speed_x = float(p_view.speed_x);
  camera->speed_y = float(p_view.speed_y);
  camera->border_x = float(p_view.border_x);
  camera->border_y = float(p_view.border_y);
  camera->target = p_view.object_followed;
  camera->angle = 0;
  // The build centres on the view: x 100 and width 640 give 420. It also clears needs_rebuild, so
  // the camera is ready for use.
  camera->BuildOrtho(camera->view_x + camera->view_width / 2, camera->view_y + camera->view_height / 2);
  return camera->id;
}

CCamera* CCameraManager::CloneCamera(int32_t p_id) {
  const CCamera* source = FindCamera(p_id);
  if (!source) return nullptr;
  CCamera* copy = CreateCamera();  // the table may grow: records stay where they are
  copy->view_x = source->view_x;
  copy->view_y = source->view_y;
  copy->view_width = source->view_width;
  copy->view_height = source->view_height;
  copy->speed_x = source->speed_x;
  copy->speed_y = source->speed_y;
  copy->border_x = source->border_x;
  copy->border_y = source->border_y;
  copy->angle = source->angle;
  copy->target = source->target;
  for (int32_t slot = 0; slot < kCameraScriptCount; ++slot)
    CCamera::SetScriptValue(copy, CameraScript(slot), source->scripts[size_t(slot)]);
  // The setters derive the inverses, the view-projection and the simple flag, so only two of the
  // six matrices are handed over.
  copy->SetViewMatrix(source->GetViewMatrix());
  copy->SetProjMatrix(source->GetProjMatrix());
  copy->room_copy = true;
  copy->keep_with_room = source->keep_with_room;
  return copy;
}

// A second start without an end between them keeps the instance; the object container holds it for
// the collector until DropScriptInstance.
void CCameraManager::StartRoom() {
  if (!m_script_instance) {
    m_script_instance = new world::CInstance(0, 0, 0, -1, false);
    script::AddToObjectContainer(m_script_instance);
  }
  RefreshViewTable();
}

void CCameraManager::DropScriptInstance() {
  if (!m_script_instance) return;
  // The collector frees it once nothing holds it.
  script::RemoveFromObjectContainer(m_script_instance);
  m_script_instance = nullptr;
}

void CCameraManager::EndRoom() {
  DropScriptInstance();
  // Cameras below the first script slot are outside this scan. Destroying empties a slot without
  // shrinking the table, so the loop can go on.
  for (int32_t slot = m_first_script_slot; slot < SlotCount(); ++slot) {
    const CCamera* camera = m_table[size_t(slot)].get();
    if (camera && camera->room_copy && !camera->keep_with_room) DestroyCamera(slot);
  }
  // Emptied after the loop, because each DestroyCamera fills the table again while a room is
  // current.
  m_view_table.fill(nullptr);
}

void CCameraManager::Clear() {
  // Release comes before the table is cleared, as a proxy must lose its camera pointer before the
  // camera is freed.
  for (std::unique_ptr<CCamera>& camera : m_table)
    if (camera) camera->Release();
  m_table.clear();
  m_table.resize(1);
  m_active = nullptr;
  m_fallback = nullptr;
  m_view_table.fill(nullptr);
  DropScriptInstance();
  m_cached_slot = -1;
  m_first_script_slot = 0;
  m_default_camera_id = -1;
  port_cache = PortCameraCache{};
}

int32_t CCameraManager::CreateDefaultCamera() {
  m_default_camera_id = CreateCamera()->id;
  return m_default_camera_id;
}

// ---------------------------------------------------------------------------------------------
// The cameras as the runner and the UI layers ask of them
// ---------------------------------------------------------------------------------------------

void ClearCameras() {
  CCameraManager::Get().Clear();
}

bool ActiveCameraPerspective() {
  const CCamera* camera = CCameraManager::Get().GetActiveCamera();
  return camera != nullptr && !camera->IsOrthographic();
}

// The outputs are written only on success; an unknown id leaves them untouched.
bool CameraViewSize(int32_t p_id, float* out_width, float* out_height) {
  const CCamera* camera = CCameraManager::Get().FindCamera(p_id);
  if (camera == nullptr) return false;
  *out_width = camera->GetViewWidth();
  *out_height = camera->GetViewHeight();
  return true;
}

}  // namespace layer
