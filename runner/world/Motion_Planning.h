#pragma once
// Motion planning: simple steering of an instance towards a goal. A linear step moves straight
// at the goal when the place ahead is free; a potential step turns around obstacles, trying
// directions ever further from the goal's (by the rotation step, up to the largest turn allowed)
// whose place a few steps ahead is free. The path planners run the same steps ahead into a path
// asset, moving the instance for real, and put its position and direction back at the end.
//
// Free, for a target of -3 (every instance): no instance at all there with check-all, else no
// solid one; for an object target: no instance of that object there.
//
// Angles are degrees, anticlockwise with y growing downwards, in single precision.
//
// Threads: main thread only; the potential settings are the world's.

#include <cstdint>

namespace world {

class CInstance;

// The direction from point 1 to point 2; 0 for the same point, 270 straight down.
[[nodiscard]] float DirectionTo(float p_x1, float p_y1, float p_x2, float p_y2);

// True when the goal lies within this step (the instance moves only when the place is free).
bool LinearStep(CInstance& r_instance, float p_x, float p_y, float p_step, int32_t p_target,
                bool p_check_all);
bool PotentialStep(CInstance& r_instance, float p_x, float p_y, float p_step, int32_t p_target,
                   bool p_check_all);
// True when the goal was reached; the path then runs from the start to the goal. False for a
// missing path, a step of 0 or less (or a length factor below 1), a blocked way or, for the
// potential planner, a path longer than the straight distance times the factor or one that
// stops growing for more than 100 rounds.
bool LinearPath(CInstance& r_instance, int32_t p_path, float p_x, float p_y, float p_step, int32_t p_target,
                bool p_check_all);
bool PotentialPath(CInstance& r_instance, int32_t p_path, float p_x, float p_y, float p_step, float p_factor,
                   int32_t p_target, bool p_check_all);
// Each number is raised to at least 1.
void PotentialSettingsSet(float p_max_rotation, float p_rotation_step, float p_ahead, bool p_on_the_spot);

}  // namespace world
