#pragma once
// The world's random generator behind every random draw of the runner: WELL512a, seeded
// through a linear congruential step. Its whole state can be saved and restored, so a replayed
// run draws the same numbers. The state lives in the world's owner.
//
// A new world's state is as after seeding with 0. Threads: main thread only, no lock.

#include <cstdint>

namespace world {

struct RandomState {
  uint32_t words[16];
  int32_t index;
  uint32_t seed;
};
static_assert(sizeof(RandomState) == 72, "the saved random state is 72 bytes");

// The state after seeding with p_seed.
constexpr RandomState RandomSeededState(uint32_t p_seed) {
  constexpr uint32_t kMultiplier = 214013u;
  constexpr uint32_t kIncrement = 2531011u;
  RandomState state{};
  uint32_t x = p_seed;
  for (uint32_t& word : state.words) {
    x = (x * kMultiplier + kIncrement) >> 16;
    word = x;
  }
  state.index = 0;
  state.seed = p_seed;
  return state;
}

// Stores the seed and refills the state from it; returns the seed.
uint32_t RandomSetSeed(uint32_t p_seed);
[[nodiscard]] uint32_t RandomNext();
// A value in [0, |n|); n must not be 0.
[[nodiscard]] int32_t RandomInt(int32_t p_n);
// A value in [0, x).
[[nodiscard]] double RandomReal(double p_x);
[[nodiscard]] uint32_t RandomGetSeed();
void RandomGetState(RandomState* out_state);
void RandomSetState(const RandomState& p_state);

}  // namespace world
