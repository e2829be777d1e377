// The random-number built-ins and their fast paths, all drawing from the world's generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Owner.h"
#include "runner/builtins/Builtins_State.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Ui.h"
#include "runner/world/World.h"

namespace builtins {

using script::RValue;

namespace {

// The clock reading randomize mixes: the runner's clock plus a start that differs between runs.
// Under the virtual clock both repeat, so that a run with the same seed repeats whole.
const int64_t g_clock_start = platform::NowMicroseconds();

// Both paths return false and both callers, random_set_seed and randomize, drop the result. Only a
// report that does not return here keeps the old seed, so the call has to stay ahead of the
// reseed.
bool RefuseReseed() {
  if (!SeedReadOnly()) return false;
  script::ReportRuntimeError("The random number seed is set to be read-only");
  return false;  // a suppressed report goes on and reseeds
}

// Under the virtual clock the start value is left out, because it would change the seed from run
// to run.
uint32_t ClockSeed() {
  const bool repeatable = host::IsVirtualClock();
  int64_t t = (repeatable ? host::GetTimeMicroseconds() : platform::NowMicroseconds()) +
              (repeatable ? 0 : g_clock_start);
  // The 64-bit reading is folded into 32 bits. The low half changes fastest, so its two 16-bit
  // halves are also crossed over into each other by the XORs. With u = 0x100020003 the sum is
  // 0x20004, the XOR with 2 gives 0x20006 and the XOR with 0x30000 gives 0x10006.
  uint64_t u = uint64_t(t);
  uint32_t high_plus_low = uint32_t(u >> 32) + uint32_t(u);
  return high_plus_low ^ (uint32_t(u >> 16) & 0xFFFFu) ^ uint32_t(u << 16);
}

#define RANDOM_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)

RANDOM_BUILTIN(Random) {
  script::RValueSetReal(&r_result, RealRandom(script::ArgumentToReal(p_args, 0)));
}
RANDOM_BUILTIN(RandomRangeBuiltin) {
  script::RValueSetReal(&r_result,
                        RandomRange(script::ArgumentToReal(p_args, 0), script::ArgumentToReal(p_args, 1)));
}
RANDOM_BUILTIN(IRandomBuiltin) {
  script::RValueSetReal(&r_result, IRandom(script::ArgumentToInt64(p_args, 0)));
}
RANDOM_BUILTIN(IRandomRangeBuiltin) {
  script::RValueSetReal(&r_result,
                        IRandomRange(script::ArgumentToInt64(p_args, 0), script::ArgumentToInt64(p_args, 1)));
}

RANDOM_BUILTIN(Choose) {
  if (p_argc <= 0) {
    script::RValueSetReal(&r_result, 0);
    return;
  }
  // A float holds only 24 significant bits, so a large draw can round up; the std::min below keeps
  // the index on the last argument.
  int32_t index = int32_t(std::floor(float(world::RandomInt(p_argc))));
  script::RValueAssign(&r_result, &p_args[std::min(index, p_argc - 1)]);
}

RANDOM_BUILTIN(RandomSetSeed) {
  RefuseReseed();
  world::RandomSetSeed(script::ArgumentToUInt32(p_args, 0));
  script::RValueSetReal(&r_result, 0);
}

RANDOM_BUILTIN(RandomGetSeed) {
  script::RValueSetReal(&r_result, double(world::RandomGetSeed()));
}

RANDOM_BUILTIN(Randomize) {
  RefuseReseed();
  // Unlike random_set_seed, which answers 0, this hands the script the value returned by the
  // world's RandomSetSeed.
  script::RValueSetReal(&r_result, double(world::RandomSetSeed(ClockSeed())));
}

constexpr BuiltinRow kRandom[] = {
    {"random", 1, Random},
    {"random_range", 2, RandomRangeBuiltin},
    {"irandom", 1, IRandomBuiltin},
    {"irandom_range", 2, IRandomRangeBuiltin},
    {"choose", -1, Choose},
    {"random_set_seed", 1, RandomSetSeed},
    {"random_get_seed", 0, RandomGetSeed},
    {"randomize", 0, Randomize},
    {"randomise", 0, Randomize},
};

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const BuiltinRow> RandomBuiltins() {
  return kRandom;
}

// The flag lives in the shared built-ins state and is tested only when a script asks to reseed;
// draws go on as before.
void SetSeedReadOnly(bool p_read_only) {
  BuiltinsSystem::State().seed_read_only = p_read_only;
}
bool SeedReadOnly() {
  return BuiltinsSystem::State().seed_read_only;
}

int64_t RandomInt64(int64_t p_n) {
  // The first draw fills the low half and the second the high half. Swapping them would change the
  // number a given seed produces. Masking the top bit keeps v non-negative as an int64_t.
  uint64_t a = world::RandomNext();
  uint64_t b = world::RandomNext();
  uint64_t v = ((b << 32) | a) & 0x7FFFFFFFFFFFFFFFull;
  // |n| computed unsigned, so the most negative n has a magnitude too.
  uint64_t magnitude = p_n < 0 ? 0 - uint64_t(p_n) : uint64_t(p_n);
  // The test guards the modulo against zero. It comes after both draws, so a zero range still
  // moves the generator on by two.
  if (magnitude == 0) return 0;
  int64_t drawn = int64_t(v % magnitude);
  // The result takes the sign of p_n and stays short of it: with p_n = -5 and v = 13, 13 % 5 is 3
  // and the answer is -3.
  return p_n < 0 ? -drawn : drawn;
}

double RealRandom(double p_x) {
  return p_x * world::RandomReal(1);
}

double RandomRange(double p_a, double p_b) {
  // Drawn before the bounds are compared, so one draw is used even for equal bounds. The bounds
  // may come in either order: (10, 4) with r = 0.25 gives 4 + 0.25 * 6 = 5.5.
  double r = world::RandomReal(1);
  return p_b > p_a ? p_a + r * (p_b - p_a) : p_b + r * (p_a - p_b);
}

// Widens p_n by one away from zero, because RandomInt64 excludes its bound. For 5 it draws from 6
// values, 0 to 5; for -3 it passes -4 and gets -3 to 0.
double IRandom(int64_t p_n) {
  // The adjustment is made in double precision and truncated back, as compiled code expects.
  double adjusted = p_n >= 0 ? double(p_n) + 1 : double(p_n) - 1;
  // As a double, 9223372036854775807.0 rounds to 2^63, which no int64_t holds. Limits are
  // therefore tested before the cast, whose result would be undefined out of range.
  int64_t m = adjusted >= 9223372036854775807.0    ? INT64_MAX
              : adjusted <= -9223372036854775808.0 ? INT64_MIN
                                                   : int64_t(adjusted);
  return double(RandomInt64(m));
}

double IRandomRange(int64_t p_a, int64_t p_b) {
  int64_t lo = std::min(p_a, p_b);
  // The span is taken in unsigned arithmetic: extreme bounds wrap instead of overflowing.
  uint64_t span = uint64_t(std::max(p_a, p_b)) - uint64_t(lo);
  // Both ends are included, hence span + 1: for (7, 3) lo is 3, span 4 and count 5, so the draw of
  // 0 to 4 gives 3 to 7. Spans of INT64_MAX or more are capped, since adding one would not fit.
  int64_t count = span >= uint64_t(INT64_MAX) ? INT64_MAX : int64_t(span + 1);
  return double(int64_t(uint64_t(lo) + uint64_t(RandomInt64(count))));
}

RValue* ChooseValue(RValue* r_result, int32_t p_count, RValue** p_values) {
  if (p_count <= 0) {
    script::RValueSetReal(r_result, 0);
    return r_result;
  }
  int32_t index = int32_t(std::floor(float(world::RandomInt(p_count))));
  script::RValueAssign(r_result, p_values[index]);
  return r_result;
}

void RegisterMathFunctions() {
  // Only this registration passes row.numbers on; the other register functions leave that
  // parameter at its default.
  for (auto group : {MathBuiltins(), RandomBuiltins(), StringBuiltins(), FormatBuiltins(), ArrayBuiltins(),
                     ArrayOrderBuiltins(), TypeBuiltins(), MethodBuiltins(), ArrayHigherOrderBuiltins()})
    for (const BuiltinRow& row : group)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count, row.numbers);
}

void RegisterMiscFunctions() {
  ui::RegisterFlexpanelBuiltins();
  ui::RegisterDebugRefBuiltins();
  ui::RegisterDebugViewBuiltins();
  script::RegisterScriptObjectBuiltins();
  for (auto group : {VariableBuiltins(), CloneBuiltins(), EventBuiltins(), DebugBuiltins(), DateBuiltins(),
                     GifBuiltins(), LocaleBuiltins()})
    for (const BuiltinRow& row : group)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

void RegisterScriptBuiltins() {
  for (const BuiltinRow& row : ScriptBuiltins())
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

void RegisterAssetIdBuiltins() {
  for (const BuiltinRow& row : AssetIdBuiltins())
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace builtins
