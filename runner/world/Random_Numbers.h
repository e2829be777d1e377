#pragma once
// The process-wide random generator behind every random draw of the runner: WELL512a, seeded
// through a linear congruential step. Its whole state can be saved and restored, so a replayed
// run draws the same numbers.
//
// At start-up the state is as after seeding with 0. Threads: main thread only, no lock.

#include <cstdint>

namespace world {

struct RandomState {
  uint32_t words[16];
  int32_t index;
  uint32_t seed;
};
static_assert(sizeof(RandomState) == 72, "the saved random state is 72 bytes");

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
