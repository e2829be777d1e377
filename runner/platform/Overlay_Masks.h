#pragma once
// What the subsystems below the debug overlay ask of it (the form: runner/platform/Service_Slot.h):
// the two built-ins registered beneath the UI that switch the overlay's windows, audio_debug and
// texturegroup_set_mode's debug argument. The UI provides it at start-up; the audio and sprite
// owners each hold a slot of it.
//
// Threads: main thread only.

#include "runner/platform/Service_Slot.h"

namespace platform {

class DebugOverlayMasks {
 public:
  virtual ~DebugOverlayMasks() = default;
  // audio_debug: true shows the overlay with its audio window alone, false hides the whole
  // overlay. Nothing.
  virtual void ShowAudioDebug(bool p_enable) = 0;
  // texturegroup_set_mode's debug argument: true shows the overlay and the texture groups'
  // display, false takes the display away and leaves the rest. Nothing.
  virtual void ShowTextureGroupInfo(bool p_show) = 0;
};

class NoDebugOverlayMasks : public DebugOverlayMasks {
 public:
  void ShowAudioDebug(bool) override {}
  void ShowTextureGroupInfo(bool) override {}
};

using DebugOverlayMasksSlot = ServiceSlot<DebugOverlayMasks, NoDebugOverlayMasks>;

}  // namespace platform
