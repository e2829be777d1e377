// The generator's sequence for known seeds, and the random built-ins' ranges and seeding.
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <thread>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/world/World_Host.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

class RandomTest : public testing_support::BuiltinCallTest {
 protected:
  // A new world: its generator stands as after seeding with 0.
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_world_owner.emplace();
    RegisterMathFunctions();
  }
  void TearDown() override {
    m_world_owner.reset();
    BuiltinCallTest::TearDown();
  }

  BuiltinsSystem m_builtins;                  // the seed is writable again in each test
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

TEST_F(RandomTest, ANewWorldDrawsAsAfterSeedingWithZero) {
  world::RandomSetSeed(5);
  m_world_owner.reset();
  m_world_owner.emplace();
  EXPECT_EQ(world::RandomGetSeed(), 0u);
  EXPECT_EQ(world::RandomNext(), 3473694700u);  // seed 0's first draw
}

// Worked out by hand from the generator's definition (seeding step, then the WELL512a draw).
TEST_F(RandomTest, Generator_FollowsItsDefinition) {
  struct Case {
    uint32_t seed;
    uint32_t first[4];
  } cases[] = {
      {0, {3473694700u, 3873705934u, 1301109006u, 3997463045u}},
      {123, {2632288417u, 3670835510u, 1496515717u, 809476183u}},
  };
  for (const Case& c : cases) {
    world::RandomSetSeed(c.seed);
    for (uint32_t expected : c.first) EXPECT_EQ(world::RandomNext(), expected) << c.seed;
  }
  // A saved state replays the same draws.
  world::RandomState saved;
  world::RandomGetState(&saved);
  uint32_t next = world::RandomNext();
  world::RandomSetState(saved);
  EXPECT_EQ(world::RandomNext(), next);
  for (int i = 0; i < 100; ++i) {
    int32_t drawn = world::RandomInt(-5);  // |n| bounds the draw
    EXPECT_TRUE(drawn >= 0 && drawn < 5) << drawn;
  }
}

TEST_F(RandomTest, Ranges_IncludeTheirBounds) {
  std::set<double> seen;
  for (int i = 0; i < 200; ++i) seen.insert(Real(Call("irandom_range", {Num(3), Num(1)})));
  EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));
  seen.clear();
  for (int i = 0; i < 200; ++i) seen.insert(Real(Call("irandom", {Num(-1)})));
  EXPECT_EQ(seen, (std::set<double>{-1, 0}));
  seen.clear();
  for (int i = 0; i < 200; ++i) seen.insert(Real(Call("irandom_range", {Num(1.7), Num(3.2)})));
  EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));
  EXPECT_EQ(Real(Call("irandom", {Num(0)})), 0);
  EXPECT_EQ(Real(Call("irandom_range", {Num(2), Num(2)})), 2);
  EXPECT_EQ(Real(Call("random", {Num(0)})), 0);
  EXPECT_EQ(Real(Call("random_range", {Num(5), Num(5)})), 5);
  for (int i = 0; i < 100; ++i) {
    double r = Real(Call("random", {Num(-2)}));
    EXPECT_TRUE(r <= 0 && r > -2) << r;
  }
  // Extreme bounds neither overflow nor leave the range.
  double wide = Real(Call("irandom_range", {Int64(INT64_MIN), Int64(INT64_MAX)}));
  EXPECT_TRUE(std::isfinite(wide));
}

TEST_F(RandomTest, Choose_KeepsTheKindAndDrawsNothingForNone) {
  EXPECT_EQ(Text(Call("choose", {Str("a")})), "a");
  world::RandomState before;
  world::RandomGetState(&before);
  EXPECT_EQ(Real(Call("choose")), 0);
  uint32_t after = world::RandomNext();
  world::RandomSetState(before);
  EXPECT_EQ(world::RandomNext(), after);
  std::set<std::string> picked;
  for (int i = 0; i < 100; ++i) picked.insert(Text(Call("choose", {Str("x"), Str("y"), Str("z")})));
  EXPECT_EQ(picked.size(), 3u);
}

TEST_F(RandomTest, Seeds_AreStoredAndReplayed) {
  Call("random_set_seed", {Num(123)});
  EXPECT_EQ(Real(Call("random_get_seed")), 123);
  double first = Real(Call("random", {Num(1)}));
  Call("random_set_seed", {Num(123)});
  EXPECT_EQ(Real(Call("random", {Num(1)})), first);
  Call("random_set_seed", {Num(-1)});
  EXPECT_EQ(Real(Call("random_get_seed")), 4294967295.0);
  double seed = Real(Call("randomize"));
  EXPECT_EQ(Real(Call("random_get_seed")), seed);
  SetSeedReadOnly(true);
  EXPECT_NE(LastError([&] {
              Call("random_set_seed", {Num(5)});
            }).find("The random number seed is set to be read-only"),
            std::string::npos);
}

// Under the virtual clock randomize draws the same seed at the same moment of every run, so that
// a run with -virtualclock and -seed repeats whole; on the real clock two calls a moment apart
// differ.
TEST_F(RandomTest, Randomize_RepeatsUnderTheVirtualClock) {
  host::ClockStart(true);
  const double first = Real(Call("randomize"));
  host::ClockStart(true);
  EXPECT_EQ(Real(Call("randomize")), first);
  host::ClockStart(false);
  const double real = Real(Call("randomize"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_NE(Real(Call("randomize")), real);
}

}  // namespace
}  // namespace builtins
