/*
 * Steps one 16-word state kept in the world, so seeding, drawing and restoring all act on the same
 * stream. RandomInt and RandomReal each use up one RandomNext, except that RandomInt(0) draws
 * nothing; an added or dropped draw therefore changes all later numbers.
 */
#include "runner/world/Random_Numbers.h"

#include <cstdlib>

#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr uint32_t kWellMask = 0xDA442D24u;

RandomState& State() {
  return World::State().random;
}

}  // namespace

uint32_t RandomSetSeed(uint32_t p_seed) {
  State() = RandomSeededState(p_seed);
  return p_seed;
}

uint32_t RandomNext() {
  RandomState& state = State();
  uint32_t* w = state.words;
  uint32_t i = uint32_t(state.index) & 15u;
  uint32_t a = w[i];
  uint32_t t = w[(i + 13) & 15];
  uint32_t b = a ^ t ^ (a << 16) ^ (t << 15);
  uint32_t c = w[(i + 9) & 15];
  c ^= c >> 11;
  uint32_t v = b ^ c;
  w[i] = v;
  uint32_t d = v ^ ((v << 5) & kWellMask);
  // Adding 15 modulo 16 moves the index back by one, from 0 to 15.
  i = (i + 15) & 15;
  state.index = int32_t(i);
  uint32_t e = w[i];
  w[i] = e ^ b ^ d ^ (e << 2) ^ (b << 18) ^ (c << 28);
  return w[i];
}

int32_t RandomInt(int32_t p_n) {
  // Negating as unsigned avoids signed overflow: -5 gives 5 and INT32_MIN gives 2147483648.
  uint32_t bound = p_n < 0 ? 0u - uint32_t(p_n) : uint32_t(p_n);
  if (bound == 0) return 0;  // callers draw only when there is something to draw from
  return int32_t(RandomNext() % bound);
}

double RandomReal(double p_x) {
  double unit = double(RandomNext()) * 2.3283064365386963e-10;
  return p_x == 1.0 ? unit : unit * p_x;
}

uint32_t RandomGetSeed() {
  return State().seed;
}
void RandomGetState(RandomState* out_state) {
  *out_state = State();
}
void RandomSetState(const RandomState& p_state) {
  State() = p_state;
}

}  // namespace world
