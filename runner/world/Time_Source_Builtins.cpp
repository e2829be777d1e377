// The time_source_* built-ins, call_later and call_cancel: each converts its arguments and calls
// one routine of the time-source manager.
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Time_Source.h"
#include "runner/world/World_Builtin_Rows.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

int32_t HandleArgument(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToRefIndexChecked(p_args, p_index, kTagTimeSource, nullptr, false, false);
}

// The optional tail of create and reconfigure, by argument count (4 to 7 from the period on);
// false for any other count.
bool ReadConfig(int p_argc, RValue* p_args, TimeSourceConfig* out_config) {
  if (p_argc < 4 || p_argc > 7) return false;
  out_config->period = script::ArgumentToReal(p_args, 1);
  out_config->units = script::ArgumentToInt32(p_args, 2);
  out_config->callback = &p_args[3];
  out_config->arguments = p_argc >= 5 ? &p_args[4] : nullptr;
  out_config->repetitions = p_argc >= 6 ? script::ArgumentToInt64(p_args, 5) : 1;
  out_config->expiry = p_argc >= 7 ? script::ArgumentToInt32(p_args, 6) : int32_t(TimeSourceExpiry::After);
  return true;
}

void TimeSourceCreateBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TimeSourceConfig config;
  if (!ReadConfig(p_argc, p_args, &config)) {
    script::ReportRuntimeError("time_source_create: 4-7 arguments are required");
    script::RValueSetReal(&r_result, -1);
    return;
  }
  const int32_t id = TimeSourceCreate(HandleArgument(p_args, 0), config);
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kTagTimeSource, id);
}

void TimeSourceReconfigureBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  TimeSourceConfig config;
  if (!ReadConfig(p_argc, p_args, &config)) {
    script::ReportRuntimeError("time_source_reconfigure: 4-7 arguments are required");
    return;
  }
  TimeSourceReconfigure(HandleArgument(p_args, 0), config);
}

void TimeSourceDestroyBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  const int32_t id = HandleArgument(p_args, 0);
  if (p_argc > 1 && script::ArgumentToBool(p_args, 1)) {
    TimeSourceDestroyTree(id);
  } else {
    TimeSourceDestroy(id);
  }
}

template <void (*Routine)(int32_t)>
void HandleAction(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  Routine(HandleArgument(p_args, 0));
}

// A query answered as a number, or undefined for the manager's -1.
template <typename Number, Number (*Routine)(int32_t)>
void HandleQuery(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const Number value = Routine(HandleArgument(p_args, 0));
  if (value == Number(-1)) {
    script::RValueSetUndefined(&r_result);
  } else {
    script::RValueSetReal(&r_result, double(value));
  }
}

void TimeSourceGetChildrenBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  std::vector<int32_t> children;
  if (!TimeSourceGetChildren(HandleArgument(p_args, 0), &children)) return;
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  for (size_t i = 0; i < children.size(); ++i) {
    RValue id;
    script::RValueInitReal(&id, children[i]);
    script::ArraySetElement(&r_result, &id, nullptr, int32_t(i));
  }
}

// Takes any value without a report: a time-source handle or a number names a source, nothing else does.
void TimeSourceExistsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const RValue& value = p_args[0];
  bool exists = false;
  if (script::IsKind(value, script::ValueKind::Ref)) {
    exists = uint32_t(uint64_t(value.v64) >> 32) == kTagTimeSource &&
             TimeSourceExists(int32_t(value.v64 & 0xFFFFFFFF));
  } else if (script::IsNumberKind(value)) {
    exists = TimeSourceExists(script::ArgumentToInt32(p_args, 0));
  }
  script::RValueSetBool(&r_result, exists);
}

void SecondsToBpmBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, SecondsToBpm(script::ArgumentToReal(p_args, 0)));
}

void BpmToSecondsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, BpmToSeconds(script::ArgumentToReal(p_args, 0)));
}

void CallLaterBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  const double period = script::ArgumentToReal(p_args, 0);
  const int32_t units = script::ArgumentToInt32(p_args, 1);
  const bool loop = p_argc > 3 && script::ArgumentToBool(p_args, 3);
  // A missing callback is refused by the configuration like any value that cannot be called.
  script::ScopedRValue missing;
  const int32_t id = TimeSourceCallLater(period, units, p_argc > 2 ? p_args[2] : missing.Value(), loop);
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kTagTimeSource, id);
}

constexpr WorldBuiltinRow kTimeSourceBuiltins[] = {
    {"time_source_create", -1, TimeSourceCreateBuiltin},
    {"time_source_destroy", -1, TimeSourceDestroyBuiltin},
    {"time_source_start", 1, HandleAction<TimeSourceStart>},
    {"time_source_stop", 1, HandleAction<TimeSourceStop>},
    {"time_source_pause", 1, HandleAction<TimeSourcePause>},
    {"time_source_resume", 1, HandleAction<TimeSourceResume>},
    {"time_source_reset", 1, HandleAction<TimeSourceReset>},
    {"time_source_reconfigure", -1, TimeSourceReconfigureBuiltin},
    {"time_source_get_period", 1, HandleQuery<double, TimeSourceGetPeriod>},
    {"time_source_get_reps_completed", 1, HandleQuery<int64_t, TimeSourceGetRepsCompleted>},
    {"time_source_get_reps_remaining", 1, HandleQuery<int64_t, TimeSourceGetRepsRemaining>},
    {"time_source_get_units", 1, HandleQuery<int32_t, TimeSourceGetUnits>},
    {"time_source_get_time_remaining", 1, HandleQuery<double, TimeSourceGetTimeRemaining>},
    {"time_source_get_state", 1, HandleQuery<int32_t, TimeSourceGetState>},
    {"time_source_get_parent", 1, HandleQuery<int32_t, TimeSourceGetParent>},
    {"time_source_get_children", 1, TimeSourceGetChildrenBuiltin},
    {"time_source_exists", 1, TimeSourceExistsBuiltin},
    {"time_seconds_to_bpm", 1, SecondsToBpmBuiltin},
    {"time_bpm_to_seconds", 1, BpmToSecondsBuiltin},
    {"call_later", -1, CallLaterBuiltin},
    {"call_cancel", 1, HandleAction<TimeSourceCallCancel>},
};

}  // namespace

void RegisterTimeSourceBuiltins() {
  RegisterWorldBuiltinRows(kTimeSourceBuiltins);
  // A time source reference names something while that source exists.
  script::SetHandleCheck(kTagTimeSource, [](uint32_t, int32_t p_id) { return TimeSourceExists(p_id); });
}

}  // namespace world
