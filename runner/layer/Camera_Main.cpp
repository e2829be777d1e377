// The camera record: its matrices and their builders, the per-step update with target
// following, applying it for drawing, and its script slots.
#include "runner/layer/Camera_Main.h"

#include <algorithm>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Camera_Proxy.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"

namespace layer {

using script::RValue;

namespace {

// Instances that camera following skips: deleted, deactivated or pending a managed destroy.
constexpr uint32_t kCameraSkipFlags = world::kInstanceNotLive;

// Saves the current event object and restores it on every exit.
class EventObjectScope {
 public:
  // The old value is saved in the initialiser, before the body overwrites it, so nested scopes
  // unwind to the right object.
  explicit EventObjectScope(int32_t p_object) : m_saved(world::EventObject()) {
    world::EventObject() = p_object;
  }
  ~EventObjectScope() { world::EventObject() = m_saved; }
  // Copying is barred because each copy would restore the saved object again at its own end.
  EventObjectScope(const EventObjectScope&) = delete;
  EventObjectScope& operator=(const EventObjectScope&) = delete;

 private:
  int32_t m_saved;
};

Matrix44 Inverse(const Matrix44& p_matrix) {
  // Invert works in place, so it is given a copy and the caller's matrix stays unchanged.
  Matrix44 inverse = p_matrix;
  graphics::Invert(&inverse);  // a singular matrix keeps itself
  return inverse;
}

// One axis of target following: the new view position for view position p_view of size
// p_size, the instance at p_at and the border p_border.
float FollowAxis(float p_view, float p_size, float p_at, float p_border) {
  // When the two borders fill the view, the instance is centred: size 640 and border 400 put an
  // instance at 1000 in a view starting at 680. Otherwise the view moves just far enough to
  // restore the border: with size 640, border 100 and view 0, an instance at 600 gives 60, and one
  // at 300 moves nothing.
  if (p_size <= 2 * p_border) return p_at - p_size / 2;
  if (p_view > p_at - p_border) return p_at - p_border;
  if (p_at + p_border > p_view + p_size) return p_at + p_border - p_size;
  return p_view;
}

// The room clamp (it wins over the left or top clamp, so a view larger than the room ends at a
// negative position), then the speed limit towards the wanted position.
float ClampAxis(float p_wanted, float p_current, float p_size, float p_speed, const int32_t* p_room_size) {
  // Example with room 1000, size 640, current 100 and speed 4: a wanted 500 is clamped to 360,
  // then limited to 104. A view of 1200 in that room ends at -200. A negative speed skips the
  // limit, and a null room size skips the room clamp.
  float position = std::max(0.0f, p_wanted);
  if (p_room_size && position + p_size > float(*p_room_size)) position = float(*p_room_size) - p_size;
  if (p_speed >= 0 && std::fabs(position - p_current) > p_speed)
    position = position < p_current ? p_current - p_speed : p_current + p_speed;
  return position;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------------------------

CCamera::CCamera() {
  // Reset frees each script value, so the slots must hold valid values before it runs.
  for (RValue& value : scripts) script::RValueInitReal(&value, -1);
  Reset();
}

CCamera::~CCamera() {
  Release();
}

// Returns the record to an unused state with id -1. The proxy is not touched here; Release deals
// with that.
void CCamera::Reset() {
  matrices.fill(Matrix44::Identity());
  view_x = view_y = view_width = view_height = 0;
  speed_x = speed_y = border_x = border_y = 0;
  angle = 0;
  target = -1;
  id = -1;
  for (RValue& value : scripts) {
    script::RValueFree(&value);
    script::RValueInitReal(&value, -1);
  }
  // True to the identity matrices set above, whose tested elements are all zero.
  simple_2d = true;
  needs_rebuild = false;
  room_copy = false;
  keep_with_room = false;
}

// Detaches the proxy before the values are dropped, and forgets it without deleting it. The slots
// are set back to -1, so a second Release, or a Reset afterwards, frees valid values.
void CCamera::Release() {
  if (proxy) {
    proxy->CutLoose();
    proxy = nullptr;
  }
  for (RValue& value : scripts) {
    script::RValueFree(&value);
    script::RValueInitReal(&value, -1);
  }
}

Matrix44 CCamera::GetFlippedProjMatrix() const {
  // Negating the second diagonal element turns the vertical axis over. The work is done on a
  // product, so the stored projection and the matrices derived from it are unaffected.
  Matrix44 flip = Matrix44::Identity();
  flip.m[5] = -1.0f;
  return GetProjMatrix() * flip;
}

// Each setter refreshes everything that depends on its matrix. The combined matrix must be stored
// before its inverse is taken, since GetViewProjMatrix reads the stored one.
void CCamera::SetViewMatrix(const Matrix44& p_matrix) {
  matrices[size_t(CameraMatrix::View)] = p_matrix;
  matrices[size_t(CameraMatrix::InverseView)] = Inverse(p_matrix);
  matrices[size_t(CameraMatrix::ViewProjection)] = p_matrix * GetProjMatrix();
  matrices[size_t(CameraMatrix::InverseViewProjection)] = Inverse(GetViewProjMatrix());
  UpdateSimpleFlag();
}

void CCamera::SetProjMatrix(const Matrix44& p_matrix) {
  matrices[size_t(CameraMatrix::Projection)] = p_matrix;
  matrices[size_t(CameraMatrix::InverseProjection)] = Inverse(p_matrix);
  matrices[size_t(CameraMatrix::ViewProjection)] = GetViewMatrix() * p_matrix;
  matrices[size_t(CameraMatrix::InverseViewProjection)] = Inverse(GetViewProjMatrix());
  UpdateSimpleFlag();
}

// The comparison with zero is exact, so a tiny stray value already clears the flag. The diagonal
// and elements 12 to 14 are not tested, so scaling and translation do not matter.
void CCamera::UpdateSimpleFlag() {
  const auto& projection = GetProjMatrix().m;
  const auto& view = GetViewMatrix().m;
  bool simple = view[2] == 0.0f && view[6] == 0.0f;
  for (int element : {1, 2, 4, 6, 8, 9, 11}) simple = simple && projection[size_t(element)] == 0.0f;
  simple_2d = simple;
}

void CCamera::CopyTransforms(const CCamera& p_source) {
  // The inverses and products come along with the array, so nothing is computed again. Speeds,
  // borders, target, scripts and id are not copied.
  matrices = p_source.matrices;
  view_x = p_source.view_x;
  view_y = p_source.view_y;
  view_width = p_source.view_width;
  view_height = p_source.view_height;
  angle = p_source.angle;
}

// ---------------------------------------------------------------------------------------------
// Matrix builders
// ---------------------------------------------------------------------------------------------

namespace {

// Eye and target share x and y, so the camera looks straight along z at the plane z = 0, and the
// angle turns only the up vector: 0 degrees gives (0, 1, 0), 90 degrees gives (-1, 0, 0).
Matrix44 LookAt(float p_cx, float p_cy, float p_eye_z, float p_angle) {
  const float radians = -p_angle * kDegreesToRadians;
  const float eye[3] = {p_cx, p_cy, p_eye_z};
  const float target[3] = {p_cx, p_cy, 0.0f};
  const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
  return graphics::BuildLookAt(eye, target, up);
}

}  // namespace

void CCamera::BuildOrtho(float p_cx, float p_cy) {
  // The eye distance is a constant here, because distance does not change the size of things in an
  // orthographic projection.
  SetViewMatrix(LookAt(p_cx, p_cy, -platform::kOrthoEyeDistance, angle));
  SetProjMatrix(graphics::BuildOrtho(view_width, view_height, 0.0f, platform::kViewFarPlane));
  needs_rebuild = false;
}

void CCamera::BuildPerspective(float p_cx, float p_cy) {
  // For a view of 640 by 360 the eye stands at z = -640. The near plane of 1 by 0.5625 at distance
  // 1 then widens to 640 by 360 at z = 0.
  SetViewMatrix(LookAt(p_cx, p_cy, -view_width, angle));
  // A near plane of width 1 at distance 1 and the eye a view width away show exactly the view
  // on z = 0; a view without width has no such plane.
  const Matrix44 projection =
      view_width == 0.0f
          ? Matrix44::Identity()
          : graphics::BuildPerspective(1.0f, -(view_height / view_width), 1.0f, platform::kViewFarPlane);
  SetProjMatrix(projection);
  needs_rebuild = false;
}

void CCamera::Rebuild() {
  // The builders aim at the centre, while the record stores the top left corner.
  const float cx = view_x + view_width / 2;
  const float cy = view_y + view_height / 2;
  if (IsOrthographic())
    BuildOrtho(cx, cy);
  else
    BuildPerspective(cx, cy);
}

// ---------------------------------------------------------------------------------------------
// Update and apply
// ---------------------------------------------------------------------------------------------

world::CInstance* CCamera::FindTarget() const {
  // Numbers above kLastObjectIndex are instance ids, lower ones object indices, and negative ones
  // mean no target.
  if (target > kLastObjectIndex) {
    world::CInstance* instance = world::FindInstanceById(target);
    return instance && (instance->flags & kCameraSkipFlags) == 0 ? instance : nullptr;
  }
  if (target < 0) return nullptr;
  world::CObjectDef* object = world::FindObjectByIndex(target);
  if (!object) return nullptr;
  // For an object the first live instance in list order is followed, so the followed one can
  // change when an earlier one is deactivated.
  for (const world::InstanceList::Node* node = object->own_instances.head; node; node = node->next)
    if (node->instance && (node->instance->flags & kCameraSkipFlags) == 0) return node->instance;
  return nullptr;
}

void CCamera::Follow(world::CInstance& p_instance) {
  if (p_instance.flags & world::kInstanceBBoxDirty) p_instance.ComputeBoundingBox(true);
  // Rounding down to whole units keeps fractional movement from shifting the view: 100.9 counts as
  // 100, and -0.5 as -1.
  const float ix = std::floor(p_instance.x);
  const float iy = std::floor(p_instance.y);
  const float wanted_x = FollowAxis(view_x, view_width, ix, border_x);
  const float wanted_y = FollowAxis(view_y, view_height, iy, border_y);
  const world::CRoom* room = world::CurrentRoom();
  // The wanted positions were worked out from the old view, and that old position is also where
  // the speed limit starts.
  view_x = ClampAxis(wanted_x, view_x, view_width, speed_x, room ? &room->width : nullptr);
  view_y = ClampAxis(wanted_y, view_y, view_height, speed_y, room ? &room->height : nullptr);
  // Rebuilding also clears needs_rebuild, so Update does not build the matrices a second time.
  Rebuild();
}

void CCamera::Update() {
  // An update script replaces target following: RunScript returns true whenever the slot is
  // filled, and the target is then ignored.
  if (!RunScript(Script(CameraScript::Update)))
    if (world::CInstance* instance = FindTarget()) Follow(*instance);
  // Catches changes made through the setters, whether by the script just run or earlier.
  if (needs_rebuild) Rebuild();
}

void CCamera::Apply() {
  // Comes before the renderer test, so the matrices are current even when there is no renderer.
  if (needs_rebuild) Rebuild();
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  const Matrix44 projection = GetFlippedProjMatrix();
  renderer->SetViewFromMatrices(GetViewMatrix(), GetProjMatrix(), &Matrix(CameraMatrix::InverseView),
                                &GetInverseViewProjMatrix());
  // The render targets take the flipped projection, whereas SetViewFromMatrices above takes the
  // unflipped one with the matching inverse.
  renderer->targets.SetViewProjection(nullptr, &GetViewMatrix(), &projection);
}

// ---------------------------------------------------------------------------------------------
// Scripts
// ---------------------------------------------------------------------------------------------

void CCamera::SetScriptValue(CCamera* p_camera, CameraScript p_slot, const RValue& p_value) {
  // Indexed by p_slot, so the names must stand in the order of the CameraScript values. They are
  // used by the validation of the script reference.
  static constexpr const char* kSetterNames[kCameraScriptCount] = {
      "camera_set_begin_script", "camera_set_end_script", "camera_set_update_script"};
  if (!p_camera || !world::ValidateScriptReference(p_value, kSetterNames[size_t(p_slot)])) return;
  // The proxy is made the first time a method value is stored and then kept; a camera with only
  // numeric scripts has none.
  if (script::IsKind(p_value, script::ValueKind::Object) && !p_camera->proxy)
    p_camera->proxy = new Camera_GCProxy(p_camera);
  RValue& slot = p_camera->scripts[size_t(p_slot)];
  if (p_camera->proxy) {
    // Once a proxy exists, numeric values are stored under its context too. The scope has to
    // enclose both the free and the copy.
    script::GcContextScope context(p_camera->proxy);
    script::RValueFree(&slot);
    script::RValueCopyConstruct(&slot, &p_value);
    return;
  }
  script::RValueFree(&slot);
  script::RValueCopyConstruct(&slot, &p_value);
}

bool CCamera::RunScript(const RValue& p_value) {
  // Until this function returns, the event object is the camera's id. The destructor restores the
  // old one on every return, also when the slot turns out to be empty.
  EventObjectScope event_object(id);
  world::CInstance* self = CCameraManager::Get().ScriptInstance();
  RValue result;
  script::RValueInitUndefined(&result);
  if (script::IsKind(p_value, script::ValueKind::Object)) {
    (void)script::InvokeMethodOnSelf(self, &result, p_value, 0, nullptr);
    script::RValueFree(&result);
    return true;
  }
  const int32_t function = script::RValueToInt32(p_value);
  // Minus one marks an empty slot, and false tells Update that it may follow the target.
  if (function == -1) return false;
  if (self) {
    // Numbers up to kLastObjectIndex count as script indices and are shifted to function numbers;
    // higher ones already are function numbers.
    const int32_t index = function <= kLastObjectIndex ? function + script::kFirstScriptFunction : function;
    (void)script::CallFunctionByIndex(index, self, self, 0, &result, nullptr);
    script::RValueFree(&result);
  }
  // Still true when there was no instance to run the script on, because the slot is filled.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Colour helpers
// ---------------------------------------------------------------------------------------------

int32_t AlphaToByte(float p_alpha) {
  // Clamped first and then cut off, not rounded: 0.5 gives 127, and 2.0 gives 255.
  return int32_t(std::clamp(p_alpha, 0.0f, 1.0f) * 255.0f);
}

uint32_t ColourLerp(uint32_t p_a, uint32_t p_b, float p_t) {
  uint32_t result = 0;
  // Handles the three low bytes one by one; the top byte of the result stays 0.
  for (int shift = 0; shift < 24; shift += 8) {
    const float a = float((p_a >> shift) & 0xFF);
    const float b = float((p_b >> shift) & 0xFF);
    // Rounds to nearest, unlike AlphaToByte: halfway between 0 and 255 is 127.5, which becomes 128
    // in the default rounding mode.
    const int64_t channel = script::TruncateToInt64(std::nearbyint(double(a * (1.0f - p_t) + b * p_t)));
    // p_t is not clamped, so the mask keeps a channel that leaves 0 to 255 from spilling into its
    // neighbours.
    result |= (uint32_t(channel) & 0xFFu) << shift;
  }
  return result;
}

}  // namespace layer
