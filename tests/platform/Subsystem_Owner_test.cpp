// The shape every subsystem's owner shares: the parts live exactly as long as the owner, the
// owner's destructor still reaches them, the next owner starts from the defaults, and a second
// owner or a use without one stops the process with the owner's name.
#include "runner/platform/Subsystem_Owner.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct CounterParts {
  int count = 0;
};

int g_count_seen_on_release = -1;

class CounterOwner : public SubsystemOwner<CounterOwner, CounterParts> {
 public:
  static constexpr const char kOwnerName[] = "the test counter";

  CounterOwner() = default;
  // What the destructor of a real owner does: its last look at the parts.
  ~CounterOwner() { g_count_seen_on_release = State().count; }
};

TEST(SubsystemOwnerTest, ThePartsLiveAsLongAsTheOwner) {
  EXPECT_FALSE(CounterOwner::Exists());
  {
    const CounterOwner owner;
    ASSERT_TRUE(CounterOwner::Exists());
    EXPECT_EQ(CounterOwner::State().count, 0);
    CounterOwner::State().count = 3;
  }
  EXPECT_FALSE(CounterOwner::Exists());
  EXPECT_EQ(g_count_seen_on_release, 3) << "the destructor reaches the parts before they go";
  const CounterOwner next;
  EXPECT_EQ(CounterOwner::State().count, 0) << "the next owner starts from the defaults";
}

TEST(SubsystemOwnerDeathTest, ASecondOwnerOrAUseWithoutOneStopsTheProcess) {
  EXPECT_DEATH({ (void)CounterOwner::State(); },
               "the test counter is used before its owner is made or after it is freed");
  EXPECT_DEATH(
      {
        const CounterOwner first;
        const CounterOwner second;
      },
      "the test counter's owner exists already");
}

}  // namespace
}  // namespace platform
