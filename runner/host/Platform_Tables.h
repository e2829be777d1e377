#pragma once
// Inside the platform group: the rows of the stub built-ins of other platforms, in groups that
// the registration places after named built-ins of the group.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"

namespace host {

struct StubName {
  const char* name;
  int32_t argument_count;  // -1: variable
};

struct StubGroup {
  const char* after;  // registered right after this built-in
  script::BuiltinRoutine answer;
  std::span<const StubName> names;
};

// The groups in registration order (a name listed twice is registered twice; lookups find the
// first).
[[nodiscard]] std::span<const StubGroup> OtherPlatformStubGroups();

}  // namespace host
