#pragma once
// The story director (o_cutscene_setup): the steps of its sequences and the blocks they share.
// One director plays one sequence; its Step event runs the step named by its `state`, exactly
// one a Step event. Most steps wait on the step timer `delay`: -1 is disarmed, a step arms it
// with its wait, and the expiry test (`delay-- <= 0`) lowers it every time it is evaluated, so a
// step armed with N fires in its (N + 1)-th Step event. A step that moves on disarms the timer
// so that the next one arms its own.
//
// Inside a `with` over other instances, `self` is the instance the body runs for and the
// director is `other`, as in the scripts.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::cutscene {

// Camera modes the director selects (the camera's own numbering).
inline constexpr int32_t kCameraTarget = 1;
inline constexpr int32_t kCameraPlayer = 2;
inline constexpr int32_t kCameraSubmarine = 4;
inline constexpr int32_t kSoundPriority = 2;

// --- The step timer ------------------------------------------------------------------------------
// Arms the timer with p_wait unless it is armed.
void Arm(tsl::Holder& self, const tsl::Value& p_wait);
// The expiry test: true when delay was 0 or less; delay falls by 1 either way.
[[nodiscard]] bool Expired(tsl::Holder& self);
// The timer disarmed and the next step named.
void MoveOn(tsl::Holder& self, const char* p_next);
// The debug switch that shortens the scenes.
[[nodiscard]] bool IsFaster();

// --- The shared blocks ---------------------------------------------------------------------------
// The player held in its cutscene state (with its idle sprite when asked) and the skill tree's
// selection locked.
void TakePlayer(tsl::Holder& self, bool p_idle_sprite);
// Waits p_wait, then closes an open skill tree; moves on as soon as the tree is closed.
void CloseSkillTree(tsl::Holder& self, int32_t p_wait, const char* p_next);
// After p_wait the camera moves toward p_target.
void FocusCamera(tsl::Holder& self, const tsl::Value& p_target, int32_t p_wait, const char* p_next);
// The camera speeds up toward its target and moves on once it is within half a pixel of it.
void Arrive(tsl::Holder& self, const char* p_next);
// After p_wait: the camera follows the player again, the player is free, p_closing runs (when
// given) and the director ends.
void Release(tsl::Holder& self, int32_t p_wait, void (*p_closing)() = nullptr);
// The fade of an on-screen text by the counting delay: in from p_gap to p_gap + p_hold, out after.
void FadeText(tsl::Holder& self, const tsl::Variable& p_driver, const tsl::Value& p_gap,
              const tsl::Value& p_hold);
// Inside a `with` over the player getting up: its sound once, from the get-up's second frame.
void PlayGetUpSound(tsl::Holder& p_player, tsl::Holder& p_director);
// An on-screen text at opacity p_alpha in the scenes' outline style (outline size 1).
void DrawSceneText(const tsl::Value& p_x, const tsl::Value& p_y, const tsl::Value& p_text,
                   const tsl::Value& p_alpha);

// --- The steps, by sequence ------------------------------------------------------------------------
void Start(tsl::Holder& self);
void Start01(tsl::Holder& self);
void Start02(tsl::Holder& self);
void Start03(tsl::Holder& self);
void Hammock(tsl::Holder& self);
void Hammock01(tsl::Holder& self);
void Hammock02(tsl::Holder& self);
void Hammock03(tsl::Holder& self);
void Hammock04(tsl::Holder& self);
void Hammock05(tsl::Holder& self);
void Repair(tsl::Holder& self);
void Repair01(tsl::Holder& self);
void Repair02(tsl::Holder& self);
void Repair03(tsl::Holder& self);
void Repair04(tsl::Holder& self);
void Repair05(tsl::Holder& self);
void Submarine(tsl::Holder& self);
void Submarine01(tsl::Holder& self);
void Submarine02(tsl::Holder& self);
void Submarine03(tsl::Holder& self);
void Sleep(tsl::Holder& self);
void Sleep01(tsl::Holder& self);
void Sleep02(tsl::Holder& self);
void Sleep03(tsl::Holder& self);
void Sleep04(tsl::Holder& self);
void Sleep05(tsl::Holder& self);
void Sleep06(tsl::Holder& self);
void Sleep07(tsl::Holder& self);
void Sleep08(tsl::Holder& self);

// The ending's state: the island's transformation, the camera's pan (camera in mode 1).
void SetUpEnding(tsl::Holder& self);
// The twelve transformation steps, each a method bound to the director.
[[nodiscard]] tsl::Value IslandTransformSteps(tsl::Holder& self);

}  // namespace game::cutscene
