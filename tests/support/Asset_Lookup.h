#pragma once
// The look-up of assets by name across every kind, checked against a table of names and the
// index each should find (-1 for none, which leaves the kind as it was).

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "runner/script/Script.h"

namespace testing_support {

struct AssetNameCase {
  const char* name;
  int32_t index;
};

inline void ExpectAssetsFoundByName(script::AssetKind p_kind, std::initializer_list<AssetNameCase> p_cases) {
  for (const AssetNameCase& c : p_cases) {
    int32_t kind = -1;
    EXPECT_EQ(script::AssetFindByName(c.name, &kind), c.index) << c.name;
    EXPECT_EQ(kind, c.index >= 0 ? int32_t(p_kind) : -1) << c.name;
  }
}

}  // namespace testing_support
