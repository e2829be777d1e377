#pragma once
// The audio subsystem's owner: one object holding the library's whole state (the host callback
// records, the error text, the handle, bus and effect counters, the device layer's current
// context, backend tables, mixer carry, last error and device-change flags, the playback-end
// events, the running fades, the sounds, voices and emitters, the buses and the engine record)
// and the runner's engine (AudioSystem) while it is made. Nothing of it lives outside the owner,
// so the next owner starts from the defaults.
//
// Order: the data subsystem's owner first. RunnerMain makes this one next, before the input
// subsystem's owner, and frees it after the input's; each cycle's start-up makes the engine in it
// and shut-down destroys the engine. Tests make one for each test that reaches the library.
//
// Threads: made and freed on the main thread while no device mixes and no group loads; the
// mixing and loading threads read the state while the owner lives, as the parts say.

#include "runner/audio/Audio_Library.h"
#include "runner/platform/Subsystem_Owner.h"

namespace audio {

class AudioLibrary : public platform::SubsystemOwner<AudioLibrary, LibraryState> {
 public:
  static constexpr const char kOwnerName[] = "the audio subsystem";

  // Makes the library's state with the default callbacks and makes it the current one. There must
  // be no other owner.
  AudioLibrary();
  // Destroys the engine (stopping its output), then the playback state while the callbacks it may
  // still use are in place, then the rest.
  ~AudioLibrary();
};

}  // namespace audio
