#pragma once
// A runtime set up the way the game loader leaves it: the data subsystem's owner, and a global
// struct in the oldest generation holding the object container, rooted in the collector.
// Tear-down releases the roots, collects everything and checks that no collected object is left;
// the data owner goes with the fixture, after the final collection. InsideObject tells an
// object's own variable cell from pool cells.

#include <gtest/gtest.h>

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace script::testing_support {

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest();
  ~RuntimeTest() override;
  void SetUp() override;
  void TearDown() override;

  // A new struct stored in the global struct under p_name, so that it stays reachable.
  VVObjectBase* KeptStruct(const char* p_name);

  data::DataSystem m_data;
  VVObjectBase* m_global = nullptr;
};

// Whether p_cell lies inside p_object: the cell its variable room holds, not one of the pool's.
inline bool InsideObject(const VVObjectBase* p_object, const RValue* p_cell) {
  const auto* cell = reinterpret_cast<const char*>(p_cell);
  return cell >= reinterpret_cast<const char*>(p_object) &&
         cell < reinterpret_cast<const char*>(p_object + 1);
}

}  // namespace script::testing_support
