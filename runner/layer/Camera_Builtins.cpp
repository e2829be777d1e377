// The camera_* and view_* built-ins. Camera built-ins set their result to the real -1 first and
// end silently on a camera id that names no camera; view built-ins go through the accessors of
// the view_* built-in variables, so both forms behave the same.
#include <cmath>
#include <span>

#include "runner/layer/Layer.h"
#include "runner/layer/Room_Render.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using script::RValue;
using script::VVObjectBase;

// Gives each built-in one signature, the one BuiltinRow::function expects, so its address can
// stand in the table below. A template line in front of it turns the same header into a function
// template.
#define CAMERA_BUILTIN(name)                                                                            \
  void name(RValue& r_result, VVObjectBase* p_self, [[maybe_unused]] VVObjectBase* p_other, int p_argc, \
            RValue* p_args)

void SetReal(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The result as a new array of the matrix's 16 values.
void SetMatrixResult(RValue& r_result, const Matrix44& p_matrix) {
  // The slot already holds the default -1 from Begin, so it is freed before it becomes an array.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  // Elements keep the storage order of Matrix44::m, the order SetMatrixFromArgument reads back:
  // script index 5 is m[5] both ways.
  for (int32_t i = 0; i < 16; ++i) {
    RValue element;
    script::RValueInitReal(&element, p_matrix.m[size_t(i)]);
    script::ArraySetElement(&r_result, &element, nullptr, i);
  }
}

// Sets the default result; false (after the argument-count error) when p_argc is not p_count.
bool Begin(RValue& r_result, int p_argc, int p_count) {
  // Set before the count check, so a call that fails here or finds no camera still leaves a
  // defined result.
  SetReal(r_result, -1);
  if (p_argc == p_count) return true;
  script::ReportRuntimeError("%s() - wrong number of arguments", script::CurrentBuiltinName());
  return false;
}

// The camera of argument 0, or null.
CCamera* CameraArgument(RValue* p_args) {
  return CCameraManager::Get().FindCamera(script::ArgumentToInt32(p_args, 0));
}

// The camera of a call with exactly p_count arguments, or null (default result set).
CCamera* CameraCall(RValue& r_result, int p_argc, RValue* p_args, int p_count) {
  // The count is checked first, so argument 0 is not read when the call has no arguments.
  return Begin(r_result, p_argc, p_count) ? CameraArgument(p_args) : nullptr;
}

float F(RValue* p_args, int32_t p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}

// --- Creation and the active and default cameras ----------------------------------------------

CAMERA_BUILTIN(CameraCreate) {
  SetReal(r_result, -1);
  if (p_argc != 0) return script::ReportRuntimeError("camera_create() - doesn't take any arguments");
  // Only success replaces the -1; the script keeps this id and passes it to the other camera
  // built-ins.
  SetReal(r_result, CCameraManager::Get().CreateCamera()->id);
}

CAMERA_BUILTIN(CameraCreateView) {
  SetReal(r_result, -1);
  // Checked before CreateCamera, so a call with too few arguments leaves no camera behind.
  if (p_argc < 4) return script::ReportRuntimeError("camera_create_view() - must have at least 4 arguments");
  // Arguments 4 to 9 may be missing. With six arguments, for example, angle (4) and target (5) are
  // read, while index 6 is not below 6, so the speeds and borders take their defaults.
  auto optional = [&](int32_t p_index, float p_default) {
    return p_index < p_argc ? F(p_args, p_index) : p_default;
  };
  CCamera* camera = CCameraManager::Get().CreateCamera();
  SetReal(r_result, camera->id);
  camera->view_x = F(p_args, 0);
  camera->view_y = F(p_args, 1);
  camera->view_width = F(p_args, 2);
  camera->view_height = F(p_args, 3);
  camera->angle = optional(4, 0);
  // Read as an integer instead of through the lambda, because a float cannot hold every whole
  // number above 16777216 and an id must stay exact. Minus one means no target.
  camera->target = p_argc > 5 ? script::ArgumentToInt32(p_args, 5) : -1;
  // A negative speed switches off the limit in ClampAxis, so by default the view follows without
  // delay; a speed of 0 would hold it still on that axis.
  camera->speed_x = optional(6, -1);
  camera->speed_y = optional(7, -1);
  camera->border_x = optional(8, 0);
  camera->border_y = optional(9, 0);
  // The fields were written directly and needs_rebuild was not set, so the matrices are built
  // here. A view at 100,50 of size 640 by 360 gets its centre at 420,230.
  camera->Rebuild();
}

CAMERA_BUILTIN(CameraDestroy) {
  if (!Begin(r_result, p_argc, 1)) return;
  // Hands the manager the id itself, without looking up the camera first; the result is -1
  // whatever the id names.
  CCameraManager::Get().DestroyCamera(script::ArgumentToInt32(p_args, 0));
}

CAMERA_BUILTIN(CameraApply) {
  if (CCamera* camera = CameraCall(r_result, p_argc, p_args, 1)) camera->Apply();
}

CAMERA_BUILTIN(CameraCopyTransforms) {
  if (!Begin(r_result, p_argc, 2)) return;
  CCameraManager& cameras = CCameraManager::Get();
  CCamera* destination = cameras.FindCamera(script::ArgumentToInt32(p_args, 0));
  // Unlike most camera built-ins, this one reports an unknown id. The destination is tested first,
  // so when both ids are unknown only its message appears.
  if (!destination)
    return script::ReportRuntimeError("camera_copy_transforms() - camera to copy to doesn't exist");
  const CCamera* source = cameras.FindCamera(script::ArgumentToInt32(p_args, 1));
  if (!source)
    return script::ReportRuntimeError("camera_copy_transforms() - camera to copy from doesn't exist");
  if (source == destination)
    return script::ReportRuntimeError(
        "camera_copy_transforms() - source and destination cameras are the same");
  // Speeds and borders are copied as well, which CCamera::CopyTransforms does not do. The target,
  // the scripts and the id stay those of the destination.
  destination->view_x = source->view_x;
  destination->view_y = source->view_y;
  destination->view_width = source->view_width;
  destination->view_height = source->view_height;
  destination->speed_x = source->speed_x;
  destination->speed_y = source->speed_y;
  destination->border_x = source->border_x;
  destination->border_y = source->border_y;
  destination->angle = source->angle;
  // Both setters are needed: the first multiplies the new view by the destination's old
  // projection, and the second then computes the combined matrix again from the two new ones.
  destination->SetViewMatrix(source->GetViewMatrix());
  destination->SetProjMatrix(source->GetProjMatrix());
}

CAMERA_BUILTIN(CameraGetActive) {
  const CCamera* active = CCameraManager::Get().GetActiveCamera();
  // No camera need be active, and then the script gets -1.
  SetReal(r_result, active ? active->id : -1);
}

CAMERA_BUILTIN(CameraGetDefault) {
  CCameraManager& cameras = CCameraManager::Get();
  // The stored default id is looked up again on each call, so an id that no longer names a camera
  // comes back as -1.
  const CCamera* camera = cameras.FindCamera(cameras.DefaultCameraId());
  SetReal(r_result, camera ? camera->id : -1);
}

CAMERA_BUILTIN(CameraSetDefault) {
  if (p_argc < 1) return;
  CCameraManager& cameras = CCameraManager::Get();
  const int32_t id = script::ArgumentToInt32(p_args, 0);
  // An id that names no camera leaves the current default in place.
  if (cameras.FindCamera(id)) cameras.SetDefaultCameraId(id);
}

// --- Matrices -----------------------------------------------------------------------------------

// Sets the view (p_view) or projection matrix from the array of argument 1.
void SetMatrixFromArgument(RValue& r_result, int p_argc, RValue* p_args, bool p_view) {
  // Works in a fixed order: count and camera, then array kind, then length, and only then the
  // camera is changed. A rejected array therefore leaves both matrices as they were.
  CCamera* camera = CameraCall(r_result, p_argc, p_args, 2);
  if (!camera) return;
  const char* name = script::CurrentBuiltinName();
  // The kind must be known before the length is taken and pArray is followed below.
  if (!script::IsKind(p_args[1], script::ValueKind::Array))
    return script::ReportRuntimeError("%s() - array invalid (has it been created properly?)", name);
  // The loop below indexes m_elements directly, so exactly 16 entries keep it inside the array.
  if (script::ArrayLength(p_args[1]) != 16)
    return script::ReportRuntimeError("%s() - must be 16 entries in array", name);
  Matrix44 matrix;
  for (int32_t i = 0; i < 16; ++i)
    matrix.m[size_t(i)] = script::NarrowToFloat(script::RValueToReal(p_args[1].pArray->m_elements[i]));
  // A rebuild still pending would overwrite the given matrix at the next Update or Apply. Doing it
  // now clears the flag and also brings the other matrix up to date before the two are combined.
  if (camera->needs_rebuild) camera->Rebuild();
  if (p_view)
    camera->SetViewMatrix(matrix);
  else
    camera->SetProjMatrix(matrix);
}

CAMERA_BUILTIN(CameraSetViewMat) {
  SetMatrixFromArgument(r_result, p_argc, p_args, true);
}
CAMERA_BUILTIN(CameraSetProjMat) {
  SetMatrixFromArgument(r_result, p_argc, p_args, false);
}

CAMERA_BUILTIN(CameraGetViewMat) {
  CCamera* camera = CameraCall(r_result, p_argc, p_args, 1);
  if (!camera) return;
  // Setters such as camera_set_view_pos only raise the flag, so without this the script would read
  // the matrix of the earlier view.
  if (camera->needs_rebuild) camera->Rebuild();
  SetMatrixResult(r_result, camera->GetViewMatrix());
}

CAMERA_BUILTIN(CameraGetProjMat) {
  CCamera* camera = CameraCall(r_result, p_argc, p_args, 1);
  if (!camera) return;
  if (camera->needs_rebuild) camera->Rebuild();
  // The script gets the projection with its vertical flip, the same one Apply passes to the render
  // targets; the stored projection stays unflipped.
  SetMatrixResult(r_result, camera->GetFlippedProjMatrix());
}

// --- Scripts ------------------------------------------------------------------------------------

template <CameraScript kSlot>
CAMERA_BUILTIN(CameraSetScript) {
  // Only the count and the camera are checked here; SetScriptValue validates the value and keeps
  // the old script when it is refused.
  if (CCamera* camera = CameraCall(r_result, p_argc, p_args, 2))
    CCamera::SetScriptValue(camera, kSlot, p_args[1]);
}

template <CameraScript kSlot>
CAMERA_BUILTIN(CameraGetScript) {
  const CCamera* camera = CameraCall(r_result, p_argc, p_args, 1);
  if (!camera) return;
  // The -1 set by CameraCall is freed before the copy is constructed over it. A slot that was
  // never set holds the real -1, so that is what the script gets.
  script::RValueFree(&r_result);
  script::RValueCopyConstruct(&r_result, &camera->Script(kSlot));
}

// --- View rectangle, speeds, borders, angle and target ----------------------------------------

// Sets two float fields from arguments 1 and 2; p_rebuild marks the matrices out of date.
template <float CCamera::*kFirst, float CCamera::*kSecond, bool kRebuild>
CAMERA_BUILTIN(CameraSetPair) {
  CCamera* camera = CameraCall(r_result, p_argc, p_args, 3);
  if (!camera) return;
  camera->*kFirst = F(p_args, 1);
  camera->*kSecond = F(p_args, 2);
  // Position and size feed the matrices; speeds and borders are used only while following, so they
  // need no rebuild. Raising the flag instead of rebuilding lets several setters in a row share
  // one rebuild.
  if (kRebuild) camera->needs_rebuild = true;
}

CAMERA_BUILTIN(CameraSetViewAngle) {
  CCamera* camera = CameraCall(r_result, p_argc, p_args, 2);
  if (!camera) return;
  // The angle goes through SetAngle and not a plain field write, which is why CameraSetPair's
  // pattern is not used.
  camera->SetAngle(F(p_args, 1));
  camera->needs_rebuild = true;
}

CAMERA_BUILTIN(CameraSetViewTarget) {
  // The number is stored without a check. FindTarget resolves it on each update, so it may name an
  // instance that does not exist yet, and the matrices stay valid until then.
  if (CCamera* camera = CameraCall(r_result, p_argc, p_args, 2))
    camera->target = script::ArgumentToInt32(p_args, 1);
}

template <float CCamera::*kField>
CAMERA_BUILTIN(CameraGetField) {
  // Reads the field itself, so the value is current even while a rebuild is pending.
  if (const CCamera* camera = CameraCall(r_result, p_argc, p_args, 1)) SetReal(r_result, camera->*kField);
}

CAMERA_BUILTIN(CameraGetViewTarget) {
  const CCamera* camera = CameraCall(r_result, p_argc, p_args, 1);
  if (!camera) return;
  // A negative target means none and is returned as a plain real, not as a reference.
  if (camera->target < 0) return SetReal(r_result, camera->target);
  // Also for an object index: the value comes back as an instance reference.
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, script::kRefTagInstance, camera->target);
}

// --- Views --------------------------------------------------------------------------------------

// The view of argument 0: 0 to 7, any other value (taken as unsigned) view 0; view 0 when the
// argument is missing (the view built-ins check no count).
int32_t ViewArgument(int p_argc, RValue* p_args) {
  if (p_argc < 1) return 0;
  // With the value unsigned, a single comparison covers both ends of the range.
  const uint32_t view = script::ArgumentToUInt32(p_args, 0);
  return view < uint32_t(world::kRoomViewCount) ? int32_t(view) : 0;
}

// The built-in variable the view built-in forwards to; null when it is not registered.
const script::BuiltinVariable* ViewVariable(const char* p_name) {
  // Looked up by name on each call, so these built-ins can be registered before the variables they
  // forward to.
  return script::BuiltinVariableAt(script::FindBuiltinVariable(p_name));
}

template <const char* kVariable>
CAMERA_BUILTIN(ViewGet) {
  const script::BuiltinVariable* variable = ViewVariable(kVariable);
  // Without the variable or a getter the call returns before the result is touched.
  if (!variable || !variable->getter) return;
  // The getter receives an emptied, unset slot, so nothing of an earlier value is left to release.
  script::RValueFree(&r_result);
  script::RValueInitUnset(&r_result);
  variable->getter(p_self, ViewArgument(p_argc, p_args), &r_result);
}

template <const char* kVariable>
CAMERA_BUILTIN(ViewSet) {
  const script::BuiltinVariable* variable = ViewVariable(kVariable);
  // Both the view and the value are needed; a shorter call ends without an error.
  if (p_argc < 2) return;
  const int32_t view = ViewArgument(p_argc, p_args);
  RValue value;
  // The setter is handed a real, whatever kind of value the script passed.
  script::RValueInitReal(&value, script::ArgumentToReal(p_args, 1));
  if (variable && variable->setter) (void)variable->setter(p_self, view, &value);
}

// Named arrays at namespace scope, because a string literal cannot be a template argument while
// the address of a static array can.
constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXport[] = "view_xport";
constexpr char kViewYport[] = "view_yport";
constexpr char kViewWport[] = "view_wport";
constexpr char kViewHport[] = "view_hport";
constexpr char kViewSurface[] = "view_surface_id";

// One registration: script name, declared argument count and routine. The count goes to the
// registry only; routines test p_argc themselves. camera_create_view declares its minimum of 4 but
// reads up to ten.
struct BuiltinRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

using C = CCamera;
// Registered from top to bottom. Simple properties share a template and differ only in the member
// pointers, script slot or variable name, so a new one usually needs just a row here.
constexpr BuiltinRow kCameraBuiltins[] = {
    {"camera_create", 0, CameraCreate},
    {"camera_create_view", 4, CameraCreateView},
    {"camera_destroy", 1, CameraDestroy},
    {"camera_apply", 1, CameraApply},
    {"camera_copy_transforms", 2, CameraCopyTransforms},
    {"camera_get_active", 0, CameraGetActive},
    {"camera_get_default", 0, CameraGetDefault},
    {"camera_set_default", 1, CameraSetDefault},
    {"camera_set_view_mat", 2, CameraSetViewMat},
    {"camera_set_proj_mat", 2, CameraSetProjMat},
    {"camera_set_update_script", 2, CameraSetScript<CameraScript::Update>},
    {"camera_set_begin_script", 2, CameraSetScript<CameraScript::Begin>},
    {"camera_set_end_script", 2, CameraSetScript<CameraScript::End>},
    {"camera_set_view_pos", 3, CameraSetPair<&C::view_x, &C::view_y, true>},
    {"camera_set_view_size", 3, CameraSetPair<&C::view_width, &C::view_height, true>},
    {"camera_set_view_speed", 3, CameraSetPair<&C::speed_x, &C::speed_y, false>},
    {"camera_set_view_border", 3, CameraSetPair<&C::border_x, &C::border_y, false>},
    {"camera_set_view_angle", 2, CameraSetViewAngle},
    {"camera_set_view_target", 2, CameraSetViewTarget},
    {"camera_get_view_mat", 1, CameraGetViewMat},
    {"camera_get_proj_mat", 1, CameraGetProjMat},
    {"camera_get_update_script", 1, CameraGetScript<CameraScript::Update>},
    {"camera_get_begin_script", 1, CameraGetScript<CameraScript::Begin>},
    {"camera_get_end_script", 1, CameraGetScript<CameraScript::End>},
    {"camera_get_view_x", 1, CameraGetField<&C::view_x>},
    {"camera_get_view_y", 1, CameraGetField<&C::view_y>},
    {"camera_get_view_width", 1, CameraGetField<&C::view_width>},
    {"camera_get_view_height", 1, CameraGetField<&C::view_height>},
    {"camera_get_view_speed_x", 1, CameraGetField<&C::speed_x>},
    {"camera_get_view_speed_y", 1, CameraGetField<&C::speed_y>},
    {"camera_get_view_border_x", 1, CameraGetField<&C::border_x>},
    {"camera_get_view_border_y", 1, CameraGetField<&C::border_y>},
    {"camera_get_view_angle", 1, CameraGetField<&C::angle>},
    {"camera_get_view_target", 1, CameraGetViewTarget},
    {"view_get_camera", 1, ViewGet<kViewCamera>},
    {"view_get_visible", 1, ViewGet<kViewVisible>},
    {"view_get_xport", 1, ViewGet<kViewXport>},
    {"view_get_yport", 1, ViewGet<kViewYport>},
    {"view_get_wport", 1, ViewGet<kViewWport>},
    {"view_get_hport", 1, ViewGet<kViewHport>},
    {"view_get_surface_id", 1, ViewGet<kViewSurface>},
    {"view_set_camera", 2, ViewSet<kViewCamera>},
    {"view_set_visible", 2, ViewSet<kViewVisible>},
    {"view_set_xport", 2, ViewSet<kViewXport>},
    {"view_set_yport", 2, ViewSet<kViewYport>},
    {"view_set_wport", 2, ViewSet<kViewWport>},
    {"view_set_hport", 2, ViewSet<kViewHport>},
    {"view_set_surface_id", 2, ViewSet<kViewSurface>},
};
// Stops the build when a row is added or lost without this number being changed too: 34 camera
// rows and 14 view rows.
static_assert(std::size(kCameraBuiltins) == 48, "the camera and view group has 48 built-ins");

}  // namespace

void RegisterCameraBuiltins() {
  // The GUI size built-ins of the platform group come before the camera and view built-ins.
  RegisterGuiSizeBuiltins();
  // The table is constexpr, so the name pointers handed over stay valid for the whole run.
  for (const BuiltinRow& row : kCameraBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace layer
