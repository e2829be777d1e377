#pragma once
// The audio subsystem's owner: one object holding the library's whole state (the host callback
// records, the error text, the handle counters, the device layer's current context, backend
// tables, mixer carry and last error, the playback-end events, the sounds, voices and emitters)
// and the runner's engine (AudioSystem) while it is made. Nothing of it lives outside the owner,
// so the next owner starts from the defaults.
//
// Order: the data subsystem's owner first. RunnerMain makes this one next, before the input
// subsystem's owner, and frees it after the input's; each cycle's start-up makes the engine in it
// and shut-down destroys the engine. Tests make one for each test that reaches the library.
//
// Threads: made and freed on the main thread while no device mixes and no group loads; the
// mixing and loading threads read the state while the owner lives, as the parts say.

#include <memory>

#include "runner/audio/Audio_Library.h"

namespace audio {

class AudioLibrary {
 public:
  // Makes the library's state with the default callbacks and makes it the current one. There must
  // be no other owner.
  AudioLibrary();
  // Destroys the engine (stopping its output), then the playback state while the callbacks it may
  // still use are in place, then the rest.
  ~AudioLibrary();
  AudioLibrary(const AudioLibrary&) = delete;
  AudioLibrary& operator=(const AudioLibrary&) = delete;

  [[nodiscard]] static bool Exists() { return s_state != nullptr; }
  // The state (audio code only, through Library()). There must be an owner.
  [[nodiscard]] static LibraryState& State() {
    if (!s_state) [[unlikely]]
      NoOwner();
    return *s_state;
  }

 private:
  [[noreturn]] static void NoOwner();

  std::unique_ptr<LibraryState> m_state;
  static inline LibraryState* s_state = nullptr;  // the live owner's state, set while it exists
};

}  // namespace audio
