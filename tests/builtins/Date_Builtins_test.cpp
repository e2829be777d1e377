// Date numbers in local time (a zone with daylight saving) and in UTC.
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

// Calls the date built-ins by name and checks the numbers and texts they return. SetUp fixes the
// process time zone to Berlin, so local results don't depend on the machine, and TearDown puts the
// former zone back. A test usually builds a date number with one helper and reads it back through
// another. Tests that need UTC switch to it with date_set_timezone, after which the same number is
// read differently.
class DateTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMiscFunctions();
    const char* zone = std::getenv("TZ");
    // The text is copied because the pointer from getenv may stop being valid once setenv replaces
    // the variable.
    if (zone) m_saved_zone = zone;
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r need not look at TZ again by itself, so the C library is told to reread it here.
    tzset();
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // absent is removed again, not set to an empty text.
    if (m_saved_zone)
      setenv("TZ", m_saved_zone->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    BuiltinCallTest::TearDown();
  }
  BuiltinsSystem m_builtins;  // each test starts in local time

  // The fields are read in the zone in force at the time of the call, so the same arguments give
  // another number after date_set_timezone.
  double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return Real(Call("date_create_datetime", {Num(y), Num(mo), Num(d), Num(h), Num(mi), Num(s)}));
  }
  double Get(const char* p_name, double p_date) { return Real(Call(p_name, {Num(p_date)})); }
  double Two(const char* p_name, double p_a, double p_b) { return Real(Call(p_name, {Num(p_a), Num(p_b)})); }

  std::optional<std::string> m_saved_zone;
};

TEST_F(DateTest, Utc_EpochAndFields) {
  Call("date_set_timezone", {Num(1)});
  EXPECT_EQ(Real(Call("date_get_timezone")), 1);
  // 25569 is the day number of 1 January 1970. A made date lies half a second into its second, so
  // a small rounding error can't push it into the second before when it is converted back.
  EXPECT_DOUBLE_EQ(Make(1970, 1, 1), 25569 + 0.5 / 86400);
  double date = Make(2024, 2, 29, 23, 59, 58);
  EXPECT_EQ(Get("date_get_year", date), 2024);
  EXPECT_EQ(Get("date_get_month", date), 2);
  EXPECT_EQ(Get("date_get_day", date), 29);
  EXPECT_EQ(Get("date_get_hour", date), 23);
  EXPECT_EQ(Get("date_get_minute", date), 59);
  EXPECT_EQ(Get("date_get_second", date), 58);
  EXPECT_EQ(Get("date_get_weekday", date), 4);  // a Thursday
  // Counted from 1: 31 days of January and 29 of February make 60.
  EXPECT_EQ(Get("date_get_day_of_year", date), 60);
  EXPECT_EQ(Get("date_get_second", Two("date_inc_second", date, 1)), 59)
      << "a made date converts back to its second";
  // Day -5 lies far before day 25569. The year getter answers -1 for it, but the day of the year
  // answers 0.
  EXPECT_EQ(Get("date_get_year", -5), -1) << "before the epoch";
  EXPECT_EQ(Get("date_get_day_of_year", -5), 0);
}

// The library breaks down dates whose year is near the largest its year field holds: the year
// the getter gives is 1900 above that field, past a 32-bit integer.
TEST_F(DateTest, YearPastAThirtyTwoBitField_IsGivenWhole) {
  // The mean Gregorian year, 146097 days over 400 years, is close enough to place a date billions
  // of years ahead.
  const double days_a_year = 365.2425;
  // 2147484500 - 1900 = 2147482600, below the 32-bit limit of 2147483647, while the year itself is
  // 853 above it.
  const double year = 2147484500.0;  // its field, 1900 less, fits; the year itself does not
  // The 180 days aim at the middle of the year, away from both of its ends.
  const double date = 25569 + (year - 1970) * days_a_year + 180;
  EXPECT_NEAR(Get("date_get_year", date), year, 1);
}

TEST_F(DateTest, Validity_AndLeapYears) {
  // Besides days a month lacks, the rows cover a year before 1970, a negative year, month 13, hour
  // 24 and minute 60.
  struct Case {
    int year, month, day, hour, minute, second;
    bool valid;
  } cases[] = {{2023, 2, 29, 0, 0, 0, false}, {2024, 2, 29, 23, 59, 59, true}, {1969, 12, 31, 0, 0, 0, false},
               {2000, 2, 29, 0, 0, 0, true},  {2100, 2, 29, 0, 0, 0, false},   {2023, 4, 31, 0, 0, 0, false},
               {2023, 13, 1, 0, 0, 0, false}, {2023, 1, 1, 24, 0, 0, false},   {2023, 1, 1, 0, 60, 0, false},
               {-1, 1, 1, 0, 0, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Real(Call("date_valid_datetime",
                        {Num(c.year), Num(c.month), Num(c.day), Num(c.hour), Num(c.minute), Num(c.second)})),
              c.valid ? 1 : 0)
        << c.year << "-" << c.month << "-" << c.day;
  // 2100 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
  EXPECT_EQ(Get("date_days_in_year", Make(2100, 6, 1)), 365);
  EXPECT_EQ(Get("date_days_in_year", Make(2000, 6, 1)), 366);
  EXPECT_EQ(Get("date_leap_year", Make(2100, 6, 1)), 0);
  EXPECT_EQ(Get("date_leap_year", Make(2024, 6, 1)), 1);
  EXPECT_EQ(Get("date_days_in_month", Make(2024, 2, 10)), 29);
  EXPECT_EQ(Get("date_days_in_month", Make(2023, 2, 10)), 28);
}

TEST_F(DateTest, Shifts_OverflowIntoTheNextMonth) {
  // 31 February 2023 is three days past the 28th, which gives 3 March. In 2024 February has 29
  // days, so the same shift gives 2 March.
  double next = Two("date_inc_month", Make(2023, 1, 31), 1);
  EXPECT_EQ(Get("date_get_month", next), 3);
  EXPECT_EQ(Get("date_get_day", next), 3);
  double leap = Two("date_inc_month", Make(2024, 1, 31), 1);
  EXPECT_EQ(Get("date_get_day", leap), 2);
  EXPECT_EQ(Get("date_get_year", Two("date_inc_year", Make(2024, 2, 29), 1)), 2025);
  // 30 December plus 7 days is 6 January of the next year.
  EXPECT_EQ(Get("date_get_day", Two("date_inc_week", Make(2024, 12, 30), 1)), 6);
  // Plain addition would give -4; the invalid date has to be noticed before the shift.
  EXPECT_EQ(Two("date_inc_day", -5, 1), -1) << "an invalid date";
}

// A shift that takes a calendar field past what it can hold names no date; a large one that
// fits still moves the date.
TEST_F(DateTest, Shifts_BeyondTheFieldRange_GiveMinusOne) {
  // The seconds and minutes are not 0, so adding 2147483647 to them really passes the 32-bit
  // limit; from 0 the sum would still fit.
  const double date = Make(2024, 6, 15, 12, 30, 30);
  struct Case {
    const char* name;
    double units;
  } beyond[] = {{"date_inc_week", 400000000},    {"date_inc_day", 2147483647},
                {"date_inc_year", 2147483647},   {"date_inc_month", 2147483647},
                {"date_inc_hour", 2147483647},   {"date_inc_minute", 2147483647},
                {"date_inc_second", 2147483647}, {"date_inc_week", -400000000}};
  // The week rows overflow through their days: 400000000 * 7 = 2800000000, above 2147483647.
  for (const Case& c : beyond) EXPECT_EQ(Two(c.name, date, c.units), -1) << c.name;
  // The hundred years hold 24 leap days, as 2100 has none, so 36525 days end on 16 June 2124.
  EXPECT_EQ(Get("date_get_year", Two("date_inc_day", date, 36525)), 2124);
  // 52180 weeks are 365260 days, about 17 more than a thousand years, which ends early in July
  // 3024.
  EXPECT_EQ(Get("date_get_year", Two("date_inc_week", date, 52 * 1000 + 180)), 3024);
}

TEST_F(DateTest, LocalTime_AcrossDaylightSavingChanges) {
  // Clocks in Berlin went from 02:00 to 03:00 on 31 March 2024 and from 03:00 to 02:00 on 27 October.
  double midnight = Make(2024, 3, 31, 0, 0, 0);
  // 02:30 does not exist on that night, so an hour after 01:30 the clock reads 03:30.
  EXPECT_EQ(Get("date_get_hour", Two("date_inc_hour", Make(2024, 3, 31, 1, 30, 0), 1)), 3);
  // Spans measure elapsed time, not the difference between clock readings: the skipped hour leaves
  // 3 of 4, and the repeated one in October makes a day of 25.
  EXPECT_NEAR(Two("date_hour_span", midnight, Make(2024, 3, 31, 4, 0, 0)), 3, 1e-6);
  EXPECT_NEAR(Two("date_hour_span", Make(2024, 10, 27, 0, 0, 0), Make(2024, 10, 28, 0, 0, 0)), 25, 1e-6);
  // Noon is only 11 elapsed hours after midnight on this day. Taking 12 hours off would land at
  // 23:00 on the day before.
  EXPECT_EQ(Get("date_get_hour", Get("date_date_of", Make(2024, 3, 31, 12, 0, 0))), 0);
  // The local clock times are equal although the zone is an hour ahead of UTC in March and two in
  // July.
  EXPECT_EQ(Two("date_compare_time", Make(2024, 3, 30, 5, 6, 7), Make(2024, 7, 1, 5, 6, 7)), 0);

  // The number in midnight was made before this switch and stays as it was; just its reading
  // changes.
  Call("date_set_timezone", {Num(1)});
  EXPECT_NEAR(Two("date_hour_span", Make(2024, 3, 31, 0, 0, 0), Make(2024, 3, 31, 4, 0, 0)), 4, 1e-6);
  EXPECT_EQ(Get("date_get_hour", midnight), 23) << "the local midnight read in UTC";
}

TEST_F(DateTest, YearPositions_Spans_AndComparisons) {
  EXPECT_EQ(Get("date_get_day_of_year", Make(2023, 1, 1)), 1);
  EXPECT_EQ(Get("date_get_week", Make(2023, 1, 7)), 1);
  // The results fit the day of the year divided by 7 and cut: 6 / 7 gives 0 and 7 / 7 gives 1.
  EXPECT_EQ(Get("date_get_week", Make(2023, 1, 6)), 0);
  EXPECT_EQ(Get("date_get_hour_of_year", Make(2023, 1, 1, 5, 0, 0)), 5);
  // One full day of 1440 minutes plus 3.
  EXPECT_EQ(Get("date_get_minute_of_year", Make(2023, 1, 2, 0, 3, 0)), 1443);
  EXPECT_EQ(Get("date_get_second_of_year", Make(2023, 2, 1, 0, 0, 9)), 31 * 86400 + 9);

  EXPECT_NEAR(Two("date_month_span", 45000, 45000 + 365.25), 12, 1e-6);
  // The later date comes first here, yet the span is positive: 730.5 / 365.25 = 2.
  EXPECT_NEAR(Two("date_year_span", 45000 + 730.5, 45000), 2, 1e-6);
  EXPECT_NEAR(Two("date_day_span", 45010, 45000), 10, 1e-6);
  EXPECT_NEAR(Two("date_week_span", 45000, 45014), 2, 1e-6);
  EXPECT_NEAR(Two("date_minute_span", 45000, 45000.5), 720, 1e-6);

  EXPECT_EQ(Two("date_compare_date", 45000.1, 45000.9), 0);
  // The two dates are a fifth of a day apart but on different days, and the day alone decides.
  EXPECT_EQ(Two("date_compare_date", 45001.1, 45000.9), 1);
  EXPECT_EQ(Two("date_compare_datetime", 45000.1, 45000.9), -1);
  EXPECT_EQ(Two("date_compare_datetime", 45000.9, 45000.1), 1);
  // NaN is neither below, above nor equal to 1; the expected answer is -1, not 0.
  EXPECT_EQ(Two("date_compare_datetime", NAN, 1), -1);
  EXPECT_EQ(Two("date_compare_datetime", 7, 7), 0);
}

TEST_F(DateTest, Now_Today_TimeOfDay_AndText) {
  double now = Real(Call("date_current_datetime"));
  std::time_t clock = std::time(nullptr);
  std::tm local{};
  localtime_r(&clock, &local);
  // Day 45000 falls in March 2023, so the machine's clock must be set later than that.
  EXPECT_GT(now, 45000);
  EXPECT_EQ(Get("date_get_year", now), local.tm_year + 1900);
  EXPECT_EQ(Get("date_is_today", now), 1);
  EXPECT_EQ(Get("date_is_today", now - 2), 0);

  double time_of = Get("date_time_of", Make(2024, 5, 6, 7, 8, 9));
  // The time of day is returned as a date in 1970, so the ordinary getters can still read it.
  EXPECT_EQ(Get("date_get_year", time_of), 1970);
  EXPECT_EQ(Get("date_get_minute", time_of), 8);

  double date = Make(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(Text(Call("date_date_string", {Num(date)})), "03/05/24");
  EXPECT_EQ(Text(Call("date_time_string", {Num(date)})), "14:07:09");
  // The day is padded to two places with a space, hence the two spaces before the 5.
  EXPECT_EQ(Text(Call("date_datetime_string", {Num(date)})), "Tue Mar  5 14:07:09 2024");
  EXPECT_EQ(Text(Call("date_time_string", {Num(-1)})), "invalid time");
}

// Under the virtual clock the date starts at the whole second the clock started and moves only
// with the run's sleeps, so that a recorded run reads the same dates each time it is played.
TEST_F(DateTest, UnderTheVirtualClock_TheDateMovesOnlyWithTheRunsSleeps) {
  constexpr double kSecond = 1.0 / 86400;
  constexpr double kEpochDay = 25569;
  // The second may turn while the clock starts, so it is read before and after, and the start has
  // to lie between the two readings.
  const std::time_t before = std::time(nullptr);
  host::ClockStart(true);
  const std::time_t after = std::time(nullptr);
  const double start = Real(Call("date_current_datetime"));
  EXPECT_GE(start, kEpochDay + (double(before) + 0.5) * kSecond - 1e-9);
  EXPECT_LE(start, kEpochDay + (double(after) + 0.5) * kSecond + 1e-9);
  // Sleeps are in microseconds: 999999 is one short of a second. The next one completes it, and
  // with the 3000000 after that four whole seconds have passed.
  host::PreciseSleep(999'999, true);
  EXPECT_EQ(Real(Call("date_current_datetime")), start) << "no whole second has passed";
  host::PreciseSleep(1, true);
  host::PreciseSleep(3'000'000, true);
  EXPECT_NEAR(Real(Call("date_current_datetime")), start + 4 * kSecond, 1e-9);
  // The virtual clock is not part of the fixture, so the test turns it off itself.
  host::ClockStart(false);
}

}  // namespace
}  // namespace builtins
