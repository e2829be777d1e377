#pragma once
// Rollback games as the rest of the runner calls them: the subsystem's owner, the rollback_*
// built-ins and variables it registers, whether the rollback frame replaces the runner's frame,
// the rollback frame itself, and the pieces of the runner's frame that the rollback frame runs
// (a service the runner provides, the form of runner/platform/Service_Slot.h).
//
// A game is created by rollback_create_game: a single-player session, or a sync test that runs
// every frame twice and reports any difference; while it exists the runner's frame hands each
// frame to RollbackFrame. No online backend exists: rollback_create_game for an online session and
// rollback_join_game raise a runtime error and change nothing.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/net/Rollback_Core.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Service_Slot.h"

namespace rollback {

struct RollbackParts;

// The runner's frame pieces, which the rollback frame calls in its own order. The neutral answers
// (tests of the subsystem alone) do nothing, have no room change pending, and run at 60 frames a
// second.
class RunnerFrame {
 public:
  virtual ~RunnerFrame() = default;
  // The frame timing, the "Garbage Collector" marker and the graphics state step.
  virtual void BeginFrameTiming() = 0;
  // The "IO&Vorn" marker, the input devices and the pause event.
  virtual void UpdateIO() = 0;
  // The update half of a frame (the step's phases), and the draw half.
  virtual void GameUpdate() = 0;
  virtual void GameDraw() = 0;
  // One collector step when no room change is pending.
  virtual void CollectGarbageStep() = 0;
  // Carries out the pending room change; true when it ends the game.
  virtual bool ProcessPendingRoomChange() = 0;
  [[nodiscard]] virtual double TargetFrameRate() = 0;
};

class NoRunnerFrame final : public RunnerFrame {
 public:
  void BeginFrameTiming() override {}
  void UpdateIO() override {}
  void GameUpdate() override {}
  void GameDraw() override {}
  void CollectGarbageStep() override {}
  bool ProcessPendingRoomChange() override { return false; }
  double TargetFrameRate() override { return 60.0; }
};

using RunnerFrameSlot = platform::ServiceSlot<RunnerFrame, NoRunnerFrame>;

class RollbackSystem : public platform::SubsystemOwner<RollbackSystem, RollbackParts> {
 public:
  static constexpr const char kOwnerName[] = "the rollback subsystem";

  // No game, the configuration at its defaults, and diagnostics of its own. There must be no
  // other owner.
  RollbackSystem();
  // The same, with the process's diagnostics (its log and the assertion's box), which outlive it.
  explicit RollbackSystem(net::RollbackDiagnostics& r_diagnostics);
  // Ends a game still running (its session goes, the managed-instance switches are cleared).
  ~RollbackSystem();
};

// The live owner's slot of the runner's frame pieces, and of the box a failed assertion of the
// session core shows before the process ends (standard error until the runner installs one).
[[nodiscard]] RunnerFrameSlot& RunnerFrameService();
[[nodiscard]] net::AssertionBoxSlot& AssertionBoxService();

// The 20 rollback_* built-ins, and the six read-only variables.
void RegisterRollbackBuiltins();
void RegisterRollbackVariables();

// Whether a rollback game replaces the runner's frame (from rollback_create_game to the reset).
[[nodiscard]] bool FrameReplaced();
// One frame of a rollback game in place of the runner's step and draw.
void RollbackFrame();

}  // namespace rollback
