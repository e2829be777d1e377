// The built-in variables of the game that the world holds: constants, the current room and its
// views, the classic game state with its captions, and the event being run. They register in
// two runs around the input group's variables, keeping the game-wide group's fixed order.
//
// Rooms: every room and view variable reads -1 without a current room (0 for `view_camera`) and
// stores nothing. View variables are arrays over the eight views; any other element index
// names view 0.
#include <cmath>
#include <limits>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Game_State.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// Tags for OutRef, which make a script receive a typed reference to a room or object instead of a
// plain number.
constexpr uint32_t kRefTagRoom = script::AssetTag(script::AssetKind::Room);
constexpr uint32_t kGameRefTagObject = script::AssetTag(script::AssetKind::Object);

double Number(const RValue* p_value) {
  return script::RValueToReal(*p_value);
}
// Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. The conversion to an integer then has
// no fraction left to cut.
int32_t Rounded(const RValue* p_value) {
  return script::TruncateToInt32(std::nearbyint(Number(p_value)));
}
// The value is rounded before it is compared, so exactly 0.5 becomes 0 and reads as false, while
// 0.6 becomes 1 and reads as true. Negative numbers are false.
bool FlagHalf(const RValue* p_value) {
  return std::nearbyint(Number(p_value)) > 0.5;
}

// Returns true, the success result of an accessor, so that a getter can end with a single return
// of this call.
bool OutReal(RValue* r_out, double p_value) {
  script::RValueSetReal(r_out, p_value);
  return true;
}
// The target may still hold a string or another counted value, so it is released before the
// reference is written over it.
bool OutRef(RValue* r_out, uint32_t p_tag, int32_t p_index) {
  script::RValueFree(r_out);
  script::RValueInitRef(r_out, p_tag, p_index);
  return true;
}

// --- Constants -----------------------------------------------------------------------------------

bool GetPointerInvalid(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueFree(r_out);
  // All address bits set, which keeps this value distinct from pointer_null.
  script::RValueInitPtr(r_out, reinterpret_cast<void*>(~uintptr_t(0)));
  return true;
}
bool GetPointerNull(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueFree(r_out);
  script::RValueInitPtr(r_out, nullptr);
  return true;
}
bool GetUndefined(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetUndefined(r_out);
  return true;
}
bool GetNaN(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, std::numeric_limits<double>::quiet_NaN());
}
bool GetInfinity(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, std::numeric_limits<double>::infinity());
}

// --- Rooms ---------------------------------------------------------------------------------------

bool GetRoom(VVObjectBase*, int32_t, RValue* r_out) {
  return OutRef(r_out, kRefTagRoom, CurrentRoomIndex());
}
bool SetRoom(VVObjectBase*, int32_t, const RValue* p_value) {
  // ArgumentToInt32 takes an argument list and a position, so the value is wrapped in a list of
  // one and converted like a function argument.
  const RValue args[1] = {*p_value};
  // This only asks for the change: `room` keeps reading the current room until the request is
  // carried out. The setter reports success even when RoomGoto refuses.
  RoomGoto(script::ArgumentToInt32(args, 0));
  return true;
}
bool GetRoomFirst(VVObjectBase*, int32_t, RValue* r_out) {
  return OutRef(r_out, kRefTagRoom, RoomOrderFirst());
}
bool GetRoomLast(VVObjectBase*, int32_t, RValue* r_out) {
  return OutRef(r_out, kRefTagRoom, RoomOrderLast());
}
bool GetTransitionKind(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().transition_kind);
}
// Room transitions are not supported: the kind stays 0.
bool SetTransitionKind(VVObjectBase*, int32_t, const RValue*) {
  platform::DebugConsole().Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
      "SV_TransitionKind() .\n");
  // A loaded saved game can bring in another kind; an assignment here, whatever its value, or the
  // next accepted RoomGoto puts it back to 0.
  GetGameState().transition_kind = 0;
  return true;
}
bool GetTransitionSteps(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, 0);
}
// The value is dropped but the assignment succeeds, so scripts that set it keep running; reading
// it still gives 0.
bool SetTransitionSteps(VVObjectBase*, int32_t, const RValue*) {
  return true;
}

bool GetScore(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().score);
}
// A score assigned as 10.5 is stored as 10. Unlike lives and health, no event depends on it.
bool SetScore(VVObjectBase*, int32_t, const RValue* p_value) {
  GetGameState().score = Rounded(p_value);
  return true;
}
bool GetLives(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().lives);
}
// The number is passed on unrounded, since SetLives rounds it and compares it with the old value.
bool SetLivesVariable(VVObjectBase*, int32_t, const RValue* p_value) {
  SetLives(Number(p_value));
  return true;
}
bool GetHealth(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().health);
}
bool SetHealthVariable(VVObjectBase*, int32_t, const RValue* p_value) {
  SetHealth(Number(p_value));
  return true;
}

// Counts the active list of the room, so deactivated instances are left out. A room without
// instances gives 0, which differs from the -1 for no room.
bool GetInstanceCount(VVObjectBase*, int32_t, RValue* r_out) {
  const CRoom* room = CurrentRoom();
  return OutReal(r_out, room ? room->active.count : -1);
}
// The instance at that position of the room's list; noone outside it.
bool GetInstanceId(VVObjectBase*, int32_t p_index, RValue* r_out) {
  int32_t id = script::kTargetNone;
  const CRoom* room = CurrentRoom();
  // The bounds test is what keeps the walk below from running past the end of the list, so the
  // count has to agree with the links.
  if (room && p_index >= 0 && p_index < room->active.count) {
    const CInstance* instance = room->active.first;
    // Position 2 follows two links from the first instance. The walk starts over on every read, so
    // a script that visits 1000 instances by position follows 499500 links in all.
    for (int32_t i = 0; i < p_index; ++i) instance = instance->room_list_next;
    id = instance->id;
  }
  return OutRef(r_out, script::kRefTagInstance, id);
}

// A room field read as a number, -1 without a room; written rounded (or by p_store) with a room.
template <int32_t CRoom::*kField>
bool GetRoomInt(VVObjectBase*, int32_t, RValue* r_out) {
  // The field is a template argument, so each field gets a function of its own with the plain
  // signature that a table row needs.
  const CRoom* room = CurrentRoom();
  return OutReal(r_out, room ? double(room->*kField) : -1.0);
}
template <int32_t CRoom::*kField>
bool SetRoomInt(VVObjectBase*, int32_t, const RValue* p_value) {
  // The value is converted only when there is a room to store it in.
  if (CRoom* room = CurrentRoom()) room->*kField = Rounded(p_value);
  return true;
}
template <bool CRoom::*kField>
bool GetRoomFlag(VVObjectBase*, int32_t, RValue* r_out) {
  // A flag therefore has three readings: 1, 0, and -1 when there is no room.
  const CRoom* room = CurrentRoom();
  return OutReal(r_out, room ? double(room->*kField) : -1.0);
}
template <bool CRoom::*kField>
bool SetRoomFlag(VVObjectBase*, int32_t, const RValue* p_value) {
  // Uses the threshold of FlagHalf instead of Rounded, so any number that rounds to 1 or more sets
  // the flag.
  if (CRoom* room = CurrentRoom()) room->*kField = FlagHalf(p_value);
  return true;
}

bool GetRoomCaption(VVObjectBase*, int32_t, RValue* r_out) {
  const CRoom* room = CurrentRoom();
  script::RValueFree(r_out);
  // A room without a caption and no room at all both read as the empty string; this variable does
  // not use -1.
  script::RValueInitStringCopy(r_out, room && room->caption ? room->caption->c_str() : "");
  return true;
}
bool SetRoomCaption(VVObjectBase*, int32_t, const RValue* p_value) {
  CRoom* room = CurrentRoom();
  if (!room) return true;
  // A value that is not a string, or a string record without text, clears the caption. An empty
  // string is stored as a caption, though it reads the same as none.
  if (script::IsKind(*p_value, script::ValueKind::String) && p_value->pString && p_value->pString->m_text)
    room->caption = std::string(p_value->pString->m_text);
  else
    room->caption.reset();
  return true;
}

// The speed belongs to the frame clock, not to the room, so it can be read and set without a
// current room and no room keeps its own value here.
bool GetRoomSpeed(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, host::GetFrameClock().GetFPS());
}
bool SetRoomSpeed(VVObjectBase*, int32_t, const RValue* p_value) {
  const double speed = Number(p_value);
  // The rounded value is tested but the exact one is stored: 0.5 rounds to 0 and is refused, while
  // 0.6 passes and is set as 0.6.
  if (std::nearbyint(speed) <= 0) {
    script::ReportRuntimeError("Trying to set the room speed to a value <= 0.");
    // One of the few accessors that can report failure: the clock keeps its old speed.
    return false;
  }
  host::GetFrameClock().SetFPS(speed);
  return true;
}

bool GetViewCurrent(VVObjectBase*, int32_t, RValue* r_out) {
  // The stored number outlives a room, so the room is tested here to give -1 instead of a stale
  // view.
  return OutReal(r_out, CurrentRoom() ? GetGameState().view_current : -1);
}

// The view an element index names: 0 to 7, anything else view 0.
RoomView* ViewOf(int32_t p_index) {
  // The pointer leads into the current room, so it is fetched anew for each access and must not be
  // kept across a room change. Null means no room.
  CRoom* room = CurrentRoom();
  if (!room) return nullptr;
  // Index 3 gives view 3, while 8 and -1 both give view 0, so the array is never indexed outside
  // its range.
  return &room->views[size_t(p_index >= 0 && p_index < kRoomViewCount ? p_index : 0)];
}
// Deduces the field type, so one getter serves the float, integer and bool fields; a bool reads as
// 1 or 0.
template <auto RoomView::*kField>
bool GetView(VVObjectBase*, int32_t p_index, RValue* r_out) {
  const RoomView* view = ViewOf(p_index);
  return OutReal(r_out, view ? double(view->*kField) : -1.0);
}
template <float RoomView::*kField>
bool SetViewFloat(VVObjectBase*, int32_t p_index, const RValue* p_value) {
  // The fields have single precision, so a script that stores 0.1 reads back about 0.1000000015.
  if (RoomView* view = ViewOf(p_index)) view->*kField = script::NarrowToFloat(Number(p_value));
  return true;
}
template <int32_t RoomView::*kField>
bool SetViewInt(VVObjectBase*, int32_t p_index, const RValue* p_value) {
  // Rounded, so a port position of 10.6 becomes 11. The camera id is written through here too,
  // although it has a getter of its own.
  if (RoomView* view = ViewOf(p_index)) view->*kField = Rounded(p_value);
  return true;
}
// A setter of its own because the field is a bool and needs FlagHalf rather than a rounded number.
bool SetViewVisible(VVObjectBase*, int32_t p_index, const RValue* p_value) {
  if (RoomView* view = ViewOf(p_index)) view->visible = FlagHalf(p_value);
  return true;
}
constexpr uint32_t kRefTagSurface = 0x8000004;
bool GetViewSurface(VVObjectBase*, int32_t p_index, RValue* r_out) {
  const RoomView* view = ViewOf(p_index);
  // The kind of the result differs: a surface reference with a room, a plain -1 without one.
  return view ? OutRef(r_out, kRefTagSurface, view->surface_id) : OutReal(r_out, -1);
}
// A surface reference gives its index, a number its truncated value.
bool SetViewSurface(VVObjectBase*, int32_t p_index, const RValue* p_value) {
  // Truncated, unlike the other integer fields of a view: 2.7 names surface 2, where Rounded would
  // give 3.
  if (RoomView* view = ViewOf(p_index)) view->surface_id = script::RValueToInt32(*p_value);
  return true;
}
bool GetViewCamera(VVObjectBase*, int32_t p_index, RValue* r_out) {
  const RoomView* view = ViewOf(p_index);
  // GetView would give -1 without a room; this variable gives 0, hence the separate getter.
  return OutReal(r_out, view ? view->camera_id : 0);
}

// --- Game state and the running event ------------------------------------------------------------

bool GetCursorSprite(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().cursor_sprite);
}
bool SetCursorSprite(VVObjectBase*, int32_t, const RValue* p_value) {
  // Any rounded number is stored, with no test here that such a sprite exists; -1 is the value at
  // start.
  GetGameState().cursor_sprite = Rounded(p_value);
  return true;
}
template <bool GameStateVariables::*kField>
bool GetShow(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, GetGameState().*kField ? 1 : 0);
}
template <bool GameStateVariables::*kField>
bool SetShow(VVObjectBase*, int32_t, const RValue* p_value) {
  // The field is a template argument here as well, so the lives and health switches share this
  // code and differ only in their table rows.
  GetGameState().*kField = FlagHalf(p_value);
  return true;
}
// show_score also records that a script set it.
bool SetShowScore(VVObjectBase* p_self, int32_t p_index, const RValue* p_value) {
  // Recorded even when the assignment leaves the switch as it was, so the mark tells that a script
  // chose the value, not that the value changed.
  GetGameState().show_score_set = true;
  return SetShow<&GameStateVariables::show_score>(p_self, p_index, p_value);
}
template <Caption kWhich>
bool GetCaptionVariable(VVObjectBase*, int32_t, RValue* r_out) {
  GetCaption(kWhich, r_out);
  return true;
}
template <Caption kWhich>
bool SetCaptionVariable(VVObjectBase*, int32_t, const RValue* p_value) {
  // SetCaption ignores a value that is not a string, yet the assignment still succeeds, so the
  // script gets no error and the old caption stays.
  SetCaption(kWhich, *p_value);
  return true;
}
bool GetEventType(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, EventType());
}
bool GetEventNumber(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, EventNumber());
}
bool GetEventObject(VVObjectBase*, int32_t, RValue* r_out) {
  // Gives an object reference, while the event type and number beside it are plain numbers.
  return OutRef(r_out, kGameRefTagObject, EventObject());
}

bool GetEventAction(VVObjectBase*, int32_t, RValue* r_out) {
  // Taken from the script error context, not from the event dispatch that supplies the other event
  // variables.
  return OutReal(r_out, script::GetErrorContext().action_index);
}
bool GetArgumentRelative(VVObjectBase*, int32_t, RValue* r_out) {
  return OutReal(r_out, ArgumentRelative() ? 1 : 0);
}

using VariableRow = script::BuiltinVariableRow;

using V = RoomView;

// The part of the group before the input variables.
constexpr VariableRow kRoomVariables[] = {
    {"pointer_invalid", GetPointerInvalid, nullptr},
    {"pointer_null", GetPointerNull, nullptr},
    {"undefined", GetUndefined, nullptr},
    {"NaN", GetNaN, nullptr},
    {"infinity", GetInfinity, nullptr},
    {"room", GetRoom, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"transition_kind", GetTransitionKind, SetTransitionKind},
    {"transition_steps", GetTransitionSteps, SetTransitionSteps},
    {"score", GetScore, SetScore},
    {"lives", GetLives, SetLivesVariable},
    {"health", GetHealth, SetHealthVariable},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
    {"room_width", GetRoomInt<&CRoom::width>, SetRoomInt<&CRoom::width>},
    {"room_height", GetRoomInt<&CRoom::height>, SetRoomInt<&CRoom::height>},
    {"room_caption", GetRoomCaption, SetRoomCaption},
    {"room_speed", GetRoomSpeed, SetRoomSpeed},
    {"room_persistent", GetRoomFlag<&CRoom::persistent>, SetRoomFlag<&CRoom::persistent>},
    {"view_enabled", GetRoomFlag<&CRoom::views_enabled>, SetRoomFlag<&CRoom::views_enabled>},
    {"view_current", GetViewCurrent, nullptr},
    {"view_visible", GetView<&V::visible>, SetViewVisible},
    {"view_xview", GetView<&V::view_x>, SetViewFloat<&V::view_x>},
    {"view_yview", GetView<&V::view_y>, SetViewFloat<&V::view_y>},
    {"view_wview", GetView<&V::view_width>, SetViewFloat<&V::view_width>},
    {"view_hview", GetView<&V::view_height>, SetViewFloat<&V::view_height>},
    {"view_xport", GetView<&V::port_x>, SetViewInt<&V::port_x>},
    {"view_yport", GetView<&V::port_y>, SetViewInt<&V::port_y>},
    {"view_wport", GetView<&V::port_width>, SetViewInt<&V::port_width>},
    {"view_hport", GetView<&V::port_height>, SetViewInt<&V::port_height>},
    {"view_angle", GetView<&V::angle>, SetViewFloat<&V::angle>},
    {"view_hborder", GetView<&V::border_x>, SetViewInt<&V::border_x>},
    {"view_vborder", GetView<&V::border_y>, SetViewInt<&V::border_y>},
    {"view_hspeed", GetView<&V::speed_x>, SetViewInt<&V::speed_x>},
    {"view_vspeed", GetView<&V::speed_y>, SetViewInt<&V::speed_y>},
    {"view_object", GetView<&V::object_followed>, SetViewInt<&V::object_followed>},
    {"view_surface_id", GetViewSurface, SetViewSurface},
    {"view_camera", GetViewCamera, SetViewInt<&V::camera_id>},
};

// The part after the input variables.
constexpr VariableRow kGameStateVariables[] = {
    {"cursor_sprite", GetCursorSprite, SetCursorSprite},
    {"show_score", GetShow<&GameStateVariables::show_score>, SetShowScore},
    {"show_lives", GetShow<&GameStateVariables::show_lives>, SetShow<&GameStateVariables::show_lives>},
    {"show_health", GetShow<&GameStateVariables::show_health>, SetShow<&GameStateVariables::show_health>},
    {"caption_score", GetCaptionVariable<Caption::Score>, SetCaptionVariable<Caption::Score>},
    {"caption_lives", GetCaptionVariable<Caption::Lives>, SetCaptionVariable<Caption::Lives>},
    {"caption_health", GetCaptionVariable<Caption::Health>, SetCaptionVariable<Caption::Health>},
    {"event_type", GetEventType, nullptr},
    {"event_number", GetEventNumber, nullptr},
    {"event_object", GetEventObject, nullptr},
    {"event_action", GetEventAction, nullptr},
};

// The first of the game-wide group.
constexpr VariableRow kEventVariables[] = {
    {"argument_relative", GetArgumentRelative, nullptr},
};

}  // namespace

// To be called before the input group's variables are registered. Rows are handed over in table
// order, so adding or moving one changes the fixed order of the group. A null last entry means
// that the variable has no setter.
void RegisterRoomVariables() {
  script::RegisterBuiltinVariableRows(kRoomVariables);
}
// To be called after the input group's variables, for the same fixed order.
void RegisterGameStateVariables() {
  script::RegisterBuiltinVariableRows(kGameStateVariables);
}
// The span points at a constant table that lasts as long as the program, so a caller may keep it;
// nothing is copied.
std::span<const script::BuiltinVariableRow> RoomVariableRows() {
  return kRoomVariables;
}
std::span<const script::BuiltinVariableRow> GameStateVariableRows() {
  return kGameStateVariables;
}
// This row has no register function beside it; the caller takes the span and places it at the head
// of the game-wide group.
std::span<const script::BuiltinVariableRow> EventVariableRows() {
  return kEventVariables;
}

}  // namespace world
