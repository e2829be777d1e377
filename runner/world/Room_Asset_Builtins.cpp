// The room built-ins of the resource group: room definitions looked at and changed before the
// rooms are entered (size, persistence, views and their cameras, instance lists, new and copied
// rooms). room_get_info is in Room_Info_Builtins.cpp.
//
// The room is argument 0, a room reference or a number: room_exists reads it quietly,
// room_get_name without the range check, the others with both checks. A view index must lie in
// 0..7; setters with a missing room or view change nothing.
#include "runner/world/Room_Asset_Builtins.h"

#include "runner/script/Script.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Builtin_Rows.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kRoomTag = script::AssetTag(script::AssetKind::Room);

#define ROOM_BUILTIN(name)                                                        \
  void name([[maybe_unused]] RValue& r_result, VVObjectBase*, VVObjectBase*, int, \
            [[maybe_unused]] RValue* p_args)

void SetRoomRef(RValue& r_result, int32_t p_room) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kRoomTag, p_room);
}

// The view of argument p_index of the room, or null (no room, or an index outside 0..7).
RoomView* ViewArgument(CRoom* p_room, const RValue* p_args, int32_t p_index) {
  const int32_t view = script::ArgumentToInt32(p_args, p_index);
  if (!p_room || view < 0 || view >= kRoomViewCount) return nullptr;
  return &p_room->views[size_t(view)];
}

ROOM_BUILTIN(RoomExistsBuiltin) {
  script::RValueSetReal(&r_result, RoomExists(RoomAssetArgument(p_args, 0, RoomCheck::Quiet)) ? 1 : 0);
}
ROOM_BUILTIN(RoomGetNameBuiltin) {
  script::RValueSetStringCopy(&r_result, RoomGetName(RoomAssetArgument(p_args, 0, RoomCheck::TypeOnly)));
}
ROOM_BUILTIN(RoomSetWidth) {
  if (CRoom* room = RoomGet(RoomAssetArgument(p_args, 0))) room->width = script::ArgumentToInt32(p_args, 1);
}
ROOM_BUILTIN(RoomSetHeight) {
  if (CRoom* room = RoomGet(RoomAssetArgument(p_args, 0))) room->height = script::ArgumentToInt32(p_args, 1);
}
ROOM_BUILTIN(RoomSetPersistent) {
  if (CRoom* room = RoomGet(RoomAssetArgument(p_args, 0)))
    room->persistent = script::ArgumentToBool(p_args, 1);
}
ROOM_BUILTIN(RoomSetViewEnabled) {
  if (CRoom* room = RoomGet(RoomAssetArgument(p_args, 0)))
    room->views_enabled = script::ArgumentToBool(p_args, 1);
}
// The colour setters are kept for old games and do nothing.
ROOM_BUILTIN(RoomSetBackgroundColour) {
  script::RValueSetReal(&r_result, 0);
}

ROOM_BUILTIN(RoomSetViewport) {
  RoomView* view = ViewArgument(RoomGet(RoomAssetArgument(p_args, 0)), p_args, 1);
  if (!view) return;
  view->visible = script::ArgumentToBool(p_args, 2);
  view->port_x = script::ArgumentToInt32(p_args, 3);
  view->port_y = script::ArgumentToInt32(p_args, 4);
  view->port_width = script::ArgumentToInt32(p_args, 5);
  view->port_height = script::ArgumentToInt32(p_args, 6);
}

// [visible, x, y, width, height] of the view's port; five zeros without a room or view.
ROOM_BUILTIN(RoomGetViewport) {
  const RoomView* view = ViewArgument(RoomGet(RoomAssetArgument(p_args, 0)), p_args, 1);
  const double values[] = {view && view->visible ? 1.0 : 0.0, view ? double(view->port_x) : 0.0,
                           view ? double(view->port_y) : 0.0, view ? double(view->port_width) : 0.0,
                           view ? double(view->port_height) : 0.0};
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(std::size(values)));
  for (int32_t i = 0; i < int32_t(std::size(values)); ++i)
    script::RValueSetReal(script::ArrayElementAt(&r_result, i), values[i]);
}

ROOM_BUILTIN(RoomGetCamera) {
  const RoomView* view = ViewArgument(RoomGet(RoomAssetArgument(p_args, 0)), p_args, 1);
  script::RValueSetReal(&r_result, view ? view->camera_id : -1);
}
ROOM_BUILTIN(RoomSetCamera) {
  if (RoomView* view = ViewArgument(RoomGet(RoomAssetArgument(p_args, 0)), p_args, 1))
    view->camera_id = script::ArgumentToInt32(p_args, 2);
}

ROOM_BUILTIN(RoomAddBuiltin) {
  SetRoomRef(r_result, RoomAdd());
}
ROOM_BUILTIN(RoomDuplicateBuiltin) {
  SetRoomRef(r_result, RoomDuplicate(RoomAssetArgument(p_args, 0)));
}
ROOM_BUILTIN(RoomAssignBuiltin) {
  const int32_t target = RoomAssetArgument(p_args, 0);
  const int32_t source = RoomAssetArgument(p_args, 1);
  if (!RoomAssign(target, source)) script::ReportRuntimeError("Error assigning a room.");
}

// A new instance record; its id comes from the runner's instance id counter.
ROOM_BUILTIN(RoomInstanceAdd) {
  CRoom* room = RoomGet(RoomAssetArgument(p_args, 0));
  const int32_t id =
      room ? room->AddInstanceRecord(script::ArgumentToFloat(p_args, 1), script::ArgumentToFloat(p_args, 2),
                                     script::ArgumentToInt32(p_args, 3))
           : -1;
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, script::kRefTagInstance, id);
}
ROOM_BUILTIN(RoomInstanceClear) {
  if (CRoom* room = RoomGet(RoomAssetArgument(p_args, 0))) room->FreeInstanceTable();
}

#undef ROOM_BUILTIN

constexpr WorldBuiltinRow kRoomAssetBuiltins[] = {
    {"room_exists", 1, RoomExistsBuiltin},
    {"room_get_name", 1, RoomGetNameBuiltin},
    {"room_get_info", 1, RoomGetInfo},
    {"room_set_width", 2, RoomSetWidth},
    {"room_set_height", 2, RoomSetHeight},
    {"room_set_persistent", 2, RoomSetPersistent},
    {"room_set_background_color", 3, RoomSetBackgroundColour},
    {"room_set_background_colour", 3, RoomSetBackgroundColour},
    {"room_set_viewport", 7, RoomSetViewport},
    {"room_get_viewport", 2, RoomGetViewport},
    {"room_set_view_enabled", 2, RoomSetViewEnabled},
    {"room_add", 0, RoomAddBuiltin},
    {"room_duplicate", 1, RoomDuplicateBuiltin},
    {"room_assign", 2, RoomAssignBuiltin},
    {"room_instance_add", 4, RoomInstanceAdd},
    {"room_instance_clear", 1, RoomInstanceClear},
    {"room_get_camera", 2, RoomGetCamera},
    {"room_set_camera", 3, RoomSetCamera},
};

}  // namespace

int32_t RoomAssetArgument(const RValue* p_args, int32_t p_index, RoomCheck p_check) {
  return script::ArgumentToRefIndexInRange(p_args, p_index, kRoomTag, RoomCount(), nullptr,
                                           p_check != RoomCheck::Full, p_check == RoomCheck::Quiet);
}

void RegisterRoomAssetBuiltins() {
  RegisterWorldBuiltinRows(kRoomAssetBuiltins);
}

}  // namespace world
