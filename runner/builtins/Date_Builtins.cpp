// Date numbers: days since 30 December 1899 as a double, the fraction the time of day. Every
// calendar step goes through the C library's time functions, in local time (the process's TZ)
// or in UTC by one setting the built-ins' owner keeps.
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Owner.h"
#include "runner/builtins/Builtins_State.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"

namespace builtins {

using script::RValue;
using script::VVObjectBase;

namespace {

// Hands out a reference, so SetTimezone writes the setting through it. BreakDownSeconds and
// Compose read it on each call: a date number is read in the zone in force now, not the one it was
// made in.
DateZone& Zone() {
  return BuiltinsSystem::State().date_zone;
}

// The date number of 1 January 1970, which ties day counts to Unix seconds: 25570.5 is noon UTC on
// 2 January 1970.
constexpr double kUnixEpochDay = 25569;
constexpr double kSecondsPerDay = 86400;
// February has its common-year length; DaysInMonth supplies the leap day.
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool IsLeapYear(int64_t p_year) {
  return p_year % 4 == 0 && (p_year % 400 == 0 || p_year % 100 != 0);
}
// The month counts from 0, as tm_mon does, and must be 0 to 11 because it indexes the table
// unchecked.
int32_t DaysInMonth(int64_t p_year, int32_t p_month0) {
  return p_month0 == 1 && IsLeapYear(p_year) ? 29 : kMonthDays[p_month0];
}

// The broken-down time of seconds since the epoch, or none when the library cannot give one.
// Times before the epoch count as invalid.
std::optional<tm> BreakDownSeconds(int64_t p_seconds) {
  if (p_seconds < 0) return std::nullopt;
  time_t seconds = time_t(p_seconds);
  tm fields{};
  // The _r forms fill the caller's tm instead of the library's shared one; they give null when the
  // year does not fit its field.
  bool done = Zone() == DateZone::Utc ? gmtime_r(&seconds, &fields) != nullptr
                                      : localtime_r(&seconds, &fields) != nullptr;
  if (!done) return std::nullopt;
  return fields;
}

// Date number to fields: 25569.5 is half a day past the epoch, so 43200 seconds, which is noon in
// UTC.
std::optional<tm> BreakDown(double p_date) {
  double seconds = (p_date - kUnixEpochDay) * kSecondsPerDay;
  // NaN and values past what 64 bits hold cannot name a second.
  if (!(seconds > -9.2e18 && seconds < 9.2e18)) return std::nullopt;
  // Truncation drops the part of a second, so a number less than one second before the epoch
  // becomes 0 and still counts as valid.
  return BreakDownSeconds(int64_t(std::trunc(seconds)));
}

// The date number of broken-down fields, normalised by the library (daylight saving decided by
// it); none when the library refuses.
std::optional<double> Compose(tm p_fields) {
  // -1 makes the library work out daylight saving for the new date. The flag left by BreakDown
  // belongs to the old date and could put the result an hour off once a field has moved.
  p_fields.tm_isdst = -1;
  time_t seconds = Zone() == DateZone::Utc ? timegm(&p_fields) : mktime(&p_fields);
  // -1 is the library's failure value and also the second just before the epoch, so that second
  // gives none as well.
  if (seconds == time_t(-1)) return std::nullopt;
  // The half second keeps the number away from the edge of its second, so that rounding in the
  // double cannot make BreakDown's truncation land on the second before.
  return (double(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

// Counts whole days of 86400 seconds from the fields, so daylight saving changes do not show in
// it. For 1 March 2024, 00:00:10, the days are 31 + 29 = 60, giving 5184010.
int64_t SecondsIntoYear(const tm& p_fields) {
  int64_t days = p_fields.tm_mday - 1;
  int64_t year = int64_t(p_fields.tm_year) + 1900;
  for (int32_t month = 0; month < p_fields.tm_mon; ++month) days += DaysInMonth(year, month);
  return days * 86400 + p_fields.tm_hour * 3600 + p_fields.tm_min * 60 + p_fields.tm_sec;
}

double Date(const RValue* p_args, int32_t p_index) {
  return script::ArgumentToReal(p_args, p_index);
}
void ReturnDateReal(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// Gives each routine the one signature the rows' function member takes; after a template line it
// declares a function template.
#define DATE_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

DATE_BUILTIN(CurrentDatetime) {
  // Adds the same half second as Compose. The zone plays no part until the number is broken into
  // fields.
  ReturnDateReal(r_result, (double(host::CalendarSeconds()) + 0.5) / kSecondsPerDay + kUnixEpochDay);
}

// Fields out of range are not refused but carried over by the library: month 13 of 2023 gives
// January 2024. ValidDatetime is the strict check.
DATE_BUILTIN(CreateDatetime) {
  int32_t year = script::ArgumentToInt32(p_args, 0);
  tm fields{};
  // tm_year counts from 1900, and earlier years are taken as 1900.
  fields.tm_year = year < 1900 ? 0 : year - 1900;
  fields.tm_mon = script::ArgumentToInt32(p_args, 1) - 1;
  fields.tm_mday = script::ArgumentToInt32(p_args, 2);
  fields.tm_hour = script::ArgumentToInt32(p_args, 3);
  fields.tm_min = script::ArgumentToInt32(p_args, 4);
  fields.tm_sec = script::ArgumentToInt32(p_args, 5);
  std::optional<double> date = Compose(fields);
  // Stored before the error is reported, so the result is already a number whatever the report
  // does.
  ReturnDateReal(r_result, 0);
  if (!date) {
    script::ReportRuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return;
  }
  ReturnDateReal(r_result, *date);
}

DATE_BUILTIN(ValidDatetime) {
  int32_t field[6];
  for (int32_t i = 0; i < 6; ++i) field[i] = script::ArgumentToInt32(p_args, i);
  const auto& [year, month, day, hour, minute, second] = field;
  // The month's range must be tested before DaysInMonth, which would otherwise index outside its
  // table. The year limit agrees with BreakDown, which turns down times before 1970. 29 February
  // passes for 2024 and fails for 2023.
  bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month - 1) &&
               hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  ReturnDateReal(r_result, valid ? 1 : 0);
}

// Which field date_inc_* moves, and by how much per unit.
struct Shift {
  // A pointer to the tm member to move. With the integer beside it, a Shift can be a template
  // argument, so each row of kDate gets its own instance of IncDate.
  int tm::*field;
  int32_t per_unit;
};

// Moves one field and leaves the carrying to Compose. One month after 31 January 2023 is 31
// February, which the library turns into 3 March; the day is not held to the month's end. Negative
// units move backwards.
template <Shift kShift>
DATE_BUILTIN(IncDate) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  int32_t units = script::ArgumentToInt32(p_args, 1);
  if (!fields) {
    ReturnDateReal(r_result, -1);
    return;
  }
  // In 64 bits: a field moved past what the broken-down time holds names no date.
  const int64_t moved = int64_t((*fields).*kShift.field) + int64_t(units) * kShift.per_unit;
  // For example, 400000000 weeks are 2800000000 days, more than an int holds, so the answer is -1.
  if (moved < std::numeric_limits<int>::min() || moved > std::numeric_limits<int>::max()) {
    ReturnDateReal(r_result, -1);
    return;
  }
  (*fields).*kShift.field = int(moved);
  ReturnDateReal(r_result, Compose(*fields).value_or(-1));
}

// The calendar field getters: -1 for an invalid date.
template <int tm::*kField, int32_t kOffset>
DATE_BUILTIN(GetField) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  // Added as reals: a year near the largest the library's field holds is 1900 past it.
  ReturnDateReal(r_result, fields ? double((*fields).*kField) + kOffset : -1);
}

DATE_BUILTIN(GetWeek) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  // The day of the year divided by 7, rounded down, whatever the weekday: 1 to 6 January give 0, 7
  // January gives 1, and 31 December gives 52.
  ReturnDateReal(r_result, fields ? double((SecondsIntoYear(*fields) / 86400 + 1) / 7) : -1);
}

// Whole units since the start of the year: 0 for an invalid date.
template <int64_t kUnitSeconds, int64_t kFrom>
DATE_BUILTIN(GetOfYear) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  // kFrom is the number of the year's first unit: days count from 1, the smaller units from 0. At
  // 01:00 on 2 January, 90000 seconds in, the day is 2 and the hour is 25.
  ReturnDateReal(r_result, fields ? double(SecondsIntoYear(*fields) / kUnitSeconds + kFrom) : 0);
}

// The span in units of kDays / kUnits days. (The ratio is two integers: clang 14 takes no
// floating-point template arguments; the quotient rounds to the same double as the decimal.)
template <int64_t kUnits, int64_t kDays>
DATE_BUILTIN(Span) {
  // A year counts as 365.25 days and a month as a twelfth of that, so 730.5 days are 2 years or 24
  // months. The result keeps its fraction, and the order of the two dates does not matter.
  constexpr double kFactor = double(kUnits) / double(kDays);
  ReturnDateReal(r_result, std::fabs(Date(p_args, 0) - Date(p_args, 1)) * kFactor);
}

// With NaN on either side both tests fail and the answer is -1.
int32_t Compare(double p_a, double p_b) {
  return p_a == p_b ? 0 : p_a > p_b ? 1 : -1;
}

// Compares the numbers exactly, so two dates within the same second can still differ.
DATE_BUILTIN(CompareDatetime) {
  ReturnDateReal(r_result, Compare(Date(p_args, 0), Date(p_args, 1)));
}

// Works on the integer conversion of each number and never breaks it down, so the zone setting has
// no effect here.
DATE_BUILTIN(CompareDate) {
  ReturnDateReal(r_result, Compare(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1)));
}

// An invalid date gives -1, which sorts before midnight's 0; two invalid dates compare as equal.
int64_t TimeOfDaySeconds(double p_date) {
  std::optional<tm> fields = BreakDown(p_date);
  return fields ? fields->tm_hour * 3600 + fields->tm_min * 60 + fields->tm_sec : -1;
}

DATE_BUILTIN(CompareTime) {
  ReturnDateReal(r_result, Compare(double(TimeOfDaySeconds(Date(p_args, 0))),
                                   double(TimeOfDaySeconds(Date(p_args, 1)))));
}

DATE_BUILTIN(DateOf) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  if (!fields) {
    ReturnDateReal(r_result, -1);
    return;
  }
  // Midnight is that of the zone in force. In local time the result therefore carries the UTC time
  // of local midnight as its fraction.
  fields->tm_hour = fields->tm_min = fields->tm_sec = 0;
  ReturnDateReal(r_result, Compose(*fields).value_or(-1));
}

DATE_BUILTIN(TimeOf) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  if (!fields) {
    ReturnDateReal(r_result, -1);
    return;
  }
  // Puts the time on 1 January 1970, the first day the conversions accept: 18:00 in UTC becomes
  // 25569.75 plus the half second.
  fields->tm_year = 70;
  fields->tm_mon = 0;
  fields->tm_mday = 1;
  ReturnDateReal(r_result, Compose(*fields).value_or(-1));
}

template <const char* kFormat>
DATE_BUILTIN(DateText) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  char text[1024] = "invalid time";
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so it is
  // emptied. An invalid date keeps the initial text.
  if (fields && strftime(text, sizeof text, kFormat, &*fields) == 0) text[0] = '\0';
  script::RValueSetStringCopy(&r_result, text);
}

DATE_BUILTIN(DaysInMonthBuiltin) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  ReturnDateReal(r_result, fields ? DaysInMonth(int64_t(fields->tm_year) + 1900, fields->tm_mon) : 0);
}

DATE_BUILTIN(DaysInYear) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  // An invalid date is counted as a common year, 365 days.
  ReturnDateReal(r_result, fields && IsLeapYear(int64_t(fields->tm_year) + 1900) ? 366 : 365);
}

DATE_BUILTIN(LeapYear) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  ReturnDateReal(r_result, fields && IsLeapYear(int64_t(fields->tm_year) + 1900) ? 1 : 0);
}

DATE_BUILTIN(IsToday) {
  std::optional<tm> fields = BreakDown(Date(p_args, 0));
  std::optional<tm> now = BreakDownSeconds(host::CalendarSeconds());
  // Both sides are broken down in the same zone, so today ends at that zone's midnight.
  bool today = fields && now && fields->tm_year == now->tm_year && fields->tm_mon == now->tm_mon &&
               fields->tm_yday == now->tm_yday;
  ReturnDateReal(r_result, today ? 1 : 0);
}

DATE_BUILTIN(SetTimezone) {
  // Any value but 0 selects UTC, so after setting 5 GetTimezone answers 1.
  Zone() = script::ArgumentToInt32(p_args, 0) == 0 ? DateZone::Local : DateZone::Utc;
  ReturnDateReal(r_result, 0);
}

DATE_BUILTIN(GetTimezone) {
  ReturnDateReal(r_result, Zone() == DateZone::Utc ? 1 : 0);
}

// Named arrays, because a string literal cannot be a template argument. They give the C locale's
// form of the date with time, the date and the time.
constexpr char kFormatDatetime[] = "%c";
constexpr char kFormatDate[] = "%x";
constexpr char kFormatTime[] = "%X";

// The template arguments carry what differs between rows: the week moves the day field by 7, and
// an offset of 1 turns the library's months 0 to 11 into 1 to 12. Weekdays stay as the library
// counts them, from 0 for Sunday.
constexpr BuiltinRow kDate[] = {
    {"date_current_datetime", 0, CurrentDatetime},
    {"date_create_datetime", 6, CreateDatetime},
    {"date_valid_datetime", 6, ValidDatetime},
    {"date_inc_year", 2, IncDate<Shift{&tm::tm_year, 1}>},
    {"date_inc_month", 2, IncDate<Shift{&tm::tm_mon, 1}>},
    {"date_inc_week", 2, IncDate<Shift{&tm::tm_mday, 7}>},
    {"date_inc_day", 2, IncDate<Shift{&tm::tm_mday, 1}>},
    {"date_inc_hour", 2, IncDate<Shift{&tm::tm_hour, 1}>},
    {"date_inc_minute", 2, IncDate<Shift{&tm::tm_min, 1}>},
    {"date_inc_second", 2, IncDate<Shift{&tm::tm_sec, 1}>},
    {"date_get_year", 1, GetField<&tm::tm_year, 1900>},
    {"date_get_month", 1, GetField<&tm::tm_mon, 1>},
    {"date_get_week", 1, GetWeek},
    {"date_get_day", 1, GetField<&tm::tm_mday, 0>},
    {"date_get_hour", 1, GetField<&tm::tm_hour, 0>},
    {"date_get_minute", 1, GetField<&tm::tm_min, 0>},
    {"date_get_second", 1, GetField<&tm::tm_sec, 0>},
    {"date_get_weekday", 1, GetField<&tm::tm_wday, 0>},
    {"date_get_day_of_year", 1, GetOfYear<86400, 1>},
    {"date_get_hour_of_year", 1, GetOfYear<3600, 0>},
    {"date_get_minute_of_year", 1, GetOfYear<60, 0>},
    {"date_get_second_of_year", 1, GetOfYear<1, 0>},
    {"date_year_span", 2, Span<100, 36525>},
    {"date_month_span", 2, Span<1200, 36525>},
    {"date_week_span", 2, Span<1, 7>},
    {"date_day_span", 2, Span<1, 1>},
    {"date_hour_span", 2, Span<24, 1>},
    {"date_minute_span", 2, Span<1440, 1>},
    {"date_second_span", 2, Span<86400, 1>},
    {"date_compare_datetime", 2, CompareDatetime},
    {"date_compare_date", 2, CompareDate},
    {"date_compare_time", 2, CompareTime},
    {"date_date_of", 1, DateOf},
    {"date_time_of", 1, TimeOf},
    {"date_datetime_string", 1, DateText<kFormatDatetime>},
    {"date_date_string", 1, DateText<kFormatDate>},
    {"date_time_string", 1, DateText<kFormatTime>},
    {"date_days_in_month", 1, DaysInMonthBuiltin},
    {"date_days_in_year", 1, DaysInYear},
    {"date_leap_year", 1, LeapYear},
    {"date_is_today", 1, IsToday},
    {"date_set_timezone", 1, SetTimezone},
    {"date_get_timezone", 0, GetTimezone},
};

// The current date's fields as the date variables read them, in the date zone in force; 0
// when the library cannot break the time down.
template <int tm::*kField, int kOffset>
bool GetCurrentField(VVObjectBase*, int32_t, RValue* r_out) {
  // The clock is read afresh at each access, so two variables read one after the other may come
  // from different seconds.
  const std::optional<tm> now = BreakDownSeconds(host::CalendarSeconds());
  script::RValueSetReal(r_out, now ? double((*now).*kField + kOffset) : 0.0);
  return true;
}

// The offsets must match those of the date_get_ rows, so that current_month agrees with
// date_get_month of the current date.
constexpr script::BuiltinVariableRow kDateVariables[] = {
    {"current_year", GetCurrentField<&tm::tm_year, 1900>, nullptr},
    {"current_month", GetCurrentField<&tm::tm_mon, 1>, nullptr},
    {"current_day", GetCurrentField<&tm::tm_mday, 0>, nullptr},
    {"current_weekday", GetCurrentField<&tm::tm_wday, 0>, nullptr},
    {"current_hour", GetCurrentField<&tm::tm_hour, 0>, nullptr},
    {"current_minute", GetCurrentField<&tm::tm_min, 0>, nullptr},
    {"current_second", GetCurrentField<&tm::tm_sec, 0>, nullptr},
};

}  // namespace

// The span views a table of static storage, so callers may keep it.
std::span<const BuiltinRow> DateBuiltins() {
  return kDate;
}
std::span<const script::BuiltinVariableRow> DateVariableRows() {
  return kDateVariables;
}

}  // namespace builtins
