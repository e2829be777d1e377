#pragma once
// What the bunnymark (Bunnymark_Main.cpp), the raw OpenGL limit beside it (Gl_Limit_Main.cpp) and
// the LÖVE peer (love/main.lua) share: the 1280 x 720 room, the 32 x 32 bunny's silhouette, its
// motion, and the search for the count held at 60 frames a second.
//
// Threads: main thread only.

#include <algorithm>
#include <cstdint>

namespace bench::bunny {

inline constexpr int32_t kRoomWidth = 1280;
inline constexpr int32_t kRoomHeight = 720;
inline constexpr int32_t kBunnySide = 32;
inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;
inline constexpr int32_t kMeasuredFrames = 12;  // a stretch: frames measured at one count
inline constexpr int32_t kWarmFrames = 30;      // frames drawn at a new count before it is timed
inline constexpr int32_t kSettleFrames = 3;     // frames skipped before each later stretch at a count
inline constexpr float kGravity = 0.5f;
inline constexpr float kFloorBounce = -0.85f;

// The search for the count held at 60 frames a second, the same as the LÖVE peer's
// (bench/love_window/bunny.lua): double from kFirstProbe while a count holds, bisect down to
// kGrain bunnies (or 2%), then confirm the count with fresh stretches. A count holds when one of
// up to kTries stretches has its median frame within the budget, so that one slow stretch on a
// shared machine does not end the search. Each count is timed on steady frames: kWarmFrames are
// drawn and not timed before the first stretch at a count (a fixed count's too), kSettleFrames
// before each later one. A count whose confirmation fails is never the result:
// the search goes on below it (from three quarters of it), so the count it ends with held in its
// confirmation.
struct Search {
  enum class Phase { Bracket, Bisect, Confirm };
  static constexpr int32_t kFirstProbe = 1000;
  static constexpr int32_t kMost = 200000;
  static constexpr int32_t kGrain = 50;
  static constexpr int32_t kTries = 3;

  Phase phase = Phase::Bracket;
  int32_t lo = 0;   // the highest count that held (after a failed confirmation, 3/4 of it, unmeasured)
  int32_t hi = -1;  // the lowest count that failed; -1 while none has
  int32_t probe = kFirstProbe;
  int32_t tries = 0;

  static int32_t Round(int32_t p_count) { return (p_count + kGrain / 2) / kGrain * kGrain; }

  void NextProbe() {
    if (hi - lo <= std::max(kGrain, lo / 50)) {
      phase = Phase::Confirm;
      probe = lo;
      return;
    }
    phase = Phase::Bisect;
    probe = Round((lo + hi) / 2);
    if (probe <= lo || probe >= hi) probe = (lo + hi) / 2;
  }

  // The count held once the search ends; -1 while it goes on (probe is the next count).
  int32_t Record(bool p_held) {
    if (!p_held && ++tries < kTries) return -1;
    tries = 0;
    if (phase == Phase::Confirm) {
      if (p_held || lo == 0) return lo;
      hi = lo;
      lo = Round(lo * 3 / 4);
    } else if (p_held) {
      lo = probe;
      if (hi < 0) {
        if (probe >= kMost) return lo;
        probe *= 2;
        return -1;
      }
    } else {
      hi = probe;
      if (lo == 0 && probe <= kGrain) return 0;
    }
    NextProbe();
    return phase == Phase::Confirm && lo == 0 ? 0 : -1;
  }
};

// The pseudo-random generator every program seeds with kSeed, so that bunnies start alike.
inline constexpr uint32_t kSeed = 12345;
struct BunnyRandom {
  uint32_t seed = kSeed;
  // A number in [0, p_range).
  float Next(float p_range) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) * p_range;
  }
};

// A white-bellied brown bunny's silhouette: a body disc and two ears.
inline uint32_t BunnyPixel(int32_t p_x, int32_t p_y) {
  const auto inside = [&](float p_cx, float p_cy, float p_rx, float p_ry) {
    const float dx = (float(p_x) + 0.5f - p_cx) / p_rx;
    const float dy = (float(p_y) + 0.5f - p_cy) / p_ry;
    return dx * dx + dy * dy <= 1.0f;
  };
  if (inside(16, 21, 11, 10)) return inside(16, 24, 6, 5) ? 0xFFF0F0F0u : 0xFF3060A0u;
  if (inside(11, 8, 3, 8) || inside(21, 8, 3, 8)) return 0xFF3060A0u;
  return 0;
}

// A bunny in plain numbers, and one frame of its motion: the bunnymark's Step event in C++ (fall,
// bounce off the walls and the floor, stop at the ceiling).
struct Bunny {
  float x, y, vx, vy;
};
inline void MoveBunny(Bunny& r_bunny) {
  r_bunny.vy += kGravity;
  r_bunny.x += r_bunny.vx;
  r_bunny.y += r_bunny.vy;
  if (r_bunny.x > kRoomWidth - kBunnySide || r_bunny.x < 0) {
    r_bunny.vx = -r_bunny.vx;
    r_bunny.x = std::clamp(r_bunny.x, 0.0f, float(kRoomWidth - kBunnySide));
  }
  if (r_bunny.y > kRoomHeight - kBunnySide) {
    r_bunny.vy *= kFloorBounce;
    r_bunny.y = float(kRoomHeight - kBunnySide);
  } else if (r_bunny.y < 0) {
    r_bunny.vy = 0;
    r_bunny.y = 0;
  }
}

}  // namespace bench::bunny
