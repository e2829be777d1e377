#pragma once
// Parsing the runner's state dumps in the app tests. Two members hold most of a dump's text: the
// game's skill table (globals.all_skills, 168 kB) and the upgrade station's skill holders
// (objects.o_upgrade_area[0].skill_holders, 483 kB in the island). Parsing them cost a test about
// 70 ms a dump under AddressSanitizer, whose allocator every parsed value goes through, and most
// tests never read them. `Parse` leaves them out unless asked for the whole dump: each becomes the
// text kLeftOutText, so that a test reading one as a struct or an array fails on it.
//
// Threads: the test's own.

#include <json-c/json.h>

#include <string>
#include <string_view>

namespace app::state_dump {

enum class Bulk { kLeftOut, kWhole };

inline constexpr std::string_view kLeftOutText =
    "left out of the dump: the test reads the bulky members with Bulk::kWhole";

// The dump's text with the bulky members' values replaced by kLeftOutText (as a JSON string).
std::string WithoutBulk(std::string_view p_text);

// The parsed dump (json-c's; the caller puts it), null when the text is not JSON.
json_object* Parse(const std::string& p_text, Bulk p_bulk = Bulk::kLeftOut);

}  // namespace app::state_dump
