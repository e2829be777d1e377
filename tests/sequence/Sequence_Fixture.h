#pragma once
// A runtime with the sequence engine's owner: objects made in a test live until the fixture's
// final collection, which must free every one of them.

#include "runner/sequence/Sequence_Owner.h"
#include "tests/support/Runtime_Fixture.h"

namespace sequence::testing_support {

class SequenceTest : public script::testing_support::RuntimeTest {
 protected:
  // Keeps p_object reachable from the global struct under p_name.
  void Keep(const char* p_name, script::VVObjectBase* p_object) {
    script::RValue value;
    script::RValueInitObject(&value, p_object);
    m_global->SetMemberRValue(p_name, &value);
  }

  SequenceSystem m_sequences;
};

}  // namespace sequence::testing_support
