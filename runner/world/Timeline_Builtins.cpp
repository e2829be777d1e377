// The timeline_* built-ins: each resolves its timeline argument (a timeline reference or an
// index) and calls one routine of the timeline table.
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Timeline.h"
#include "runner/world/World_Builtin_Rows.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kTimelineTag = script::AssetTag(script::AssetKind::Timeline);

// Full passes false for both trailing flags of the lookup, TypeOnly passes true and false, and
// Quiet passes true for both. A built-in picks a laxer level when a missing timeline is an
// ordinary answer for it, as with the exists test or the "<undefined>" name.
enum class TimelineCheck { Quiet, TypeOnly, Full };

// The timeline argument: a timeline reference or a number, checked against the table as asked.
int32_t TimelineArgument(const RValue* p_args, int32_t p_index, TimelineCheck p_check = TimelineCheck::Full) {
  // The bound is the slot count, and a slot may be empty, so an index within range can still have
  // no timeline. Callers therefore test what TimeLineGet returns.
  return script::ArgumentToRefIndexInRange(p_args, p_index, kTimelineTag, TimeLineCount(), nullptr,
                                           p_check != TimelineCheck::Full, p_check == TimelineCheck::Quiet);
}

void TimelineAddBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueFree(&r_result);
  // The reference carries the slot index, so deleting a lower slot changes which timeline that
  // index reaches.
  script::RValueInitRef(&r_result, script::AssetTag(script::AssetKind::Timeline), TimeLineAdd());
}

void TimelineDeleteBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // Deleting slot 1 of 0 to 3 moves the timeline in slot 3 to slot 2, so indices a script kept for
  // later timelines are then one too high.
  const bool deleted = TimeLineDelete(TimelineArgument(p_args, 0));
  // Stored ahead of the report, so the result is already 0 if the report does not return.
  script::RValueSetReal(&r_result, deleted ? 1 : 0);
  if (!deleted) script::ReportRuntimeError("Trying to delete non-existing timeline.");
}

void TimelineExistsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, TimeLineExists(TimelineArgument(p_args, 0, TimelineCheck::Quiet)) ? 1 : 0);
}

void TimelineGetNameBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result,
                               TimeLineGetName(TimelineArgument(p_args, 0, TimelineCheck::TypeOnly)));
}

void TimelineClearBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (CTimeLine* timeline = TimeLineGet(TimelineArgument(p_args, 0))) timeline->Clear();
}

void TimelineSizeBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const CTimeLine* timeline = TimeLineGet(TimelineArgument(p_args, 0));
  // -1 tells an empty slot from a timeline without moments, which gives 0.
  script::RValueSetReal(&r_result, timeline ? timeline->GetMomentCount() : -1);
}

// The step of the last moment: 0 for an empty timeline, -1 for none.
void TimelineMaxMomentBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const CTimeLine* timeline = TimeLineGet(TimelineArgument(p_args, 0));
  // Moments are in ascending order, so the last has the highest step: with steps 5 and 20 the
  // index is 1 and the result 20. With no moments the index is -1, which GetMomentTime answers
  // with 0.
  script::RValueSetReal(&r_result, timeline ? timeline->GetMomentTime(timeline->GetMomentCount() - 1) : -1);
}

void TimelineMomentClearBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (CTimeLine* timeline = TimeLineGet(TimelineArgument(p_args, 0)))
    timeline->ClearMoment(script::ArgumentToInt32(p_args, 1));
}

// The script is a method value's function, a script reference or a number.
void TimelineMomentAddScriptBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  CTimeLine* timeline = TimeLineGet(TimelineArgument(p_args, 0));
  if (!timeline) return;
  const int32_t step = script::ArgumentToInt32(p_args, 1);
  const int32_t script =
      script::IsMethodValue(p_args[2])
          ? script::MethodFunctionIndex(p_args[2])
          : int32_t(script::ArgumentToRef(p_args, 2, script::AssetTag(script::AssetKind::Script), false));
  // A negative number would read as no script, since -1 is a moment's unset value.
  if (script < 0) return;
  // A step holds at most one moment and AddMomentScript ignores an occupied step, so an existing
  // moment needs the other call. With moments at 10 and 30, step 20 inserts and step 30 replaces
  // the action.
  if (timeline->FindMoment(step) < 0) {
    timeline->AddMomentScript(step, script);
  } else {
    timeline->SetMomentScript(step, script);
  }
}

// Each count must cover the highest argument index its handler reads, because the handlers ignore
// the count they are passed.
constexpr WorldBuiltinRow kTimelineBuiltins[] = {
    {"timeline_add", 0, TimelineAddBuiltin},
    {"timeline_delete", 1, TimelineDeleteBuiltin},
    {"timeline_exists", 1, TimelineExistsBuiltin},
    {"timeline_get_name", 1, TimelineGetNameBuiltin},
    {"timeline_clear", 1, TimelineClearBuiltin},
    {"timeline_size", 1, TimelineSizeBuiltin},
    {"timeline_max_moment", 1, TimelineMaxMomentBuiltin},
    {"timeline_moment_clear", 2, TimelineMomentClearBuiltin},
    {"timeline_moment_add_script", 3, TimelineMomentAddScriptBuiltin},
};

}  // namespace

void RegisterTimelineBuiltins() {
  RegisterWorldBuiltinRows(kTimelineBuiltins);
}

}  // namespace world
