/*
 * Creates and tears down the audio state, releasing the engine before the sounds and the rest
 * last.
 */
#include "runner/audio/Audio_Owner.h"

#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"
#include "runner/platform/Platform.h"

namespace audio {

AudioLibrary::AudioLibrary() = default;

AudioLibrary::~AudioLibrary() {
  m_state->engine.reset();
  m_state->sounds.reset();
  m_state.reset();
}

}  // namespace audio
