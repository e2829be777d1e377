#pragma once
// Reading the runner's state dump (-statedump) in the app tests: a member of one of its objects,
// and the live count, instances, first instance and global of a given name. A missing member is
// a test failure and reads as null; a missing count reads as 0 (no instance alive).
//
// Threads: the test's own.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

namespace app::state_dump {

inline json_object* Member(json_object* p_object, const char* p_name) {
  json_object* found = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(p_object, p_name, &found)) << p_name;
  return found;
}

// How many instances of p_object are alive in the dump p_root.
inline int64_t CountOf(json_object* p_root, const char* p_object) {
  json_object* count = nullptr;
  return json_object_object_get_ex(Member(p_root, "instances"), p_object, &count)
             ? json_object_get_int64(count)
             : 0;
}

// The live instances of p_object, in the room's order (an array), or null when none is alive.
inline json_object* InstancesOf(json_object* p_root, const char* p_object) {
  json_object* instances = nullptr;
  return json_object_object_get_ex(Member(p_root, "objects"), p_object, &instances) ? instances : nullptr;
}

// The first live instance of p_object (its built-ins and variables), or null when none is alive.
inline json_object* FirstOf(json_object* p_root, const char* p_object) {
  json_object* instances = InstancesOf(p_root, p_object);
  return instances && json_object_array_length(instances) > 0 ? json_object_array_get_idx(instances, 0)
                                                              : nullptr;
}

// The first live instance of p_object; none alive is a test failure (and reads as null).
inline json_object* ObjectOf(json_object* p_root, const char* p_object) {
  json_object* first = FirstOf(p_root, p_object);
  EXPECT_NE(first, nullptr) << p_object << " has no live instance";
  return first;
}

// A member's text and truth.
inline std::string Text(json_object* p_object, const char* p_name) {
  return json_object_get_string(Member(p_object, p_name));
}
inline bool Flag(json_object* p_object, const char* p_name) {
  return json_object_get_boolean(Member(p_object, p_name));
}

inline json_object* GlobalOf(json_object* p_root, const char* p_name) {
  return Member(Member(p_root, "globals"), p_name);
}

}  // namespace app::state_dump
