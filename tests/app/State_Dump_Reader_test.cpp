// The dump reader leaves out exactly the bulky members, wherever the text's strings and nesting
// could mislead a scan, and keeps everything else as json-c would read it.
#include "tests/app/State_Dump_Reader.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

namespace app::state_dump {
namespace {

// The value at the path: member names, and in arrays element numbers ("0").
json_object* At(json_object* p_object, std::initializer_list<const char*> p_path) {
  for (const char* name : p_path) {
    if (json_object_is_type(p_object, json_type_array)) {
      p_object = json_object_array_get_idx(p_object, size_t(std::stoul(name)));
      if (!p_object) return nullptr;
    } else if (!json_object_object_get_ex(p_object, name, &p_object)) {
      return nullptr;
    }
  }
  return p_object;
}

std::string Plain(json_object* p_value) {
  return p_value ? json_object_to_json_string_ext(p_value, JSON_C_TO_STRING_PLAIN) : "<none>";
}

// A dump whose texts hold brackets, quotes and the bulky names, and whose other members share
// the bulky members' names at other places.
constexpr const char* kDump = R"({"frame": 3, "all_skills": [1],
  "globals": {"before": "a \"}\" { [", "all_skills": [{"name": "x", "prices": [1, 2]}, {"all_skills": 2}],
              "after": {"all_skills": [3]}, "list": [{"globals": {"all_skills": [4]}}]},
  "objects": {"o_upgrade_area": [{"x": 1, "skill_holders": [{"skill": {"a": "]"}}], "y": 2}],
              "o_other": [{"skill_holders": [5]}]},
  "instances": {"o_upgrade_area": 1}})";

TEST(StateDumpReader, LeavesOutOnlyTheBulkyMembersAndKeepsTheRest) {
  json_object* left = Parse(kDump);
  json_object* whole = Parse(kDump, Bulk::kWhole);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(whole, nullptr);
  const std::string left_out = "\"" + std::string(kLeftOutText) + "\"";
  EXPECT_EQ(Plain(At(left, {"globals", "all_skills"})), left_out);
  EXPECT_EQ(Plain(At(left, {"objects", "o_upgrade_area", "0", "skill_holders"})), left_out);
  EXPECT_EQ(Plain(At(whole, {"globals", "all_skills"})), R"([{"name":"x","prices":[1,2]},{"all_skills":2}])");
  EXPECT_EQ(Plain(At(whole, {"objects", "o_upgrade_area", "0", "skill_holders"})),
            R"([{"skill":{"a":"]"}}])");
  // Everything else reads the same from both.
  struct Kept {
    std::initializer_list<const char*> path;
  };
  for (const Kept& kept : {Kept{{"frame"}}, Kept{{"all_skills"}}, Kept{{"globals", "before"}},
                           Kept{{"globals", "after"}}, Kept{{"globals", "list"}},
                           Kept{{"objects", "o_other"}}, Kept{{"objects", "o_upgrade_area", "0", "x"}},
                           Kept{{"objects", "o_upgrade_area", "0", "y"}}, Kept{{"instances"}}}) {
    SCOPED_TRACE(*kept.path.begin());
    EXPECT_NE(At(whole, kept.path), nullptr);
    EXPECT_EQ(Plain(At(left, kept.path)), Plain(At(whole, kept.path)));
  }
  json_object_put(left);
  json_object_put(whole);
}

TEST(StateDumpReader, TextThatIsNotADumpIsParsedAsItIs) {
  for (const char* text : {"[1, 2]", "\"globals\"", "{\"globals\": 1}", "{\"globals\" 1}",
                           "{\"objects\": {\"o_upgrade_area\": 7}}"}) {
    SCOPED_TRACE(text);
    json_object* left = Parse(text);
    json_object* whole = Parse(text, Bulk::kWhole);
    EXPECT_EQ(Plain(left), Plain(whole));
    json_object_put(left);
    json_object_put(whole);
  }
}

}  // namespace
}  // namespace app::state_dump
