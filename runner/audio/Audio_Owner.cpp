#include "runner/audio/Audio_Owner.h"

#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_System.h"
#include "runner/platform/Platform.h"

namespace audio {

AudioLibrary::AudioLibrary() : m_state(std::make_unique<LibraryState>()) {
  RUNNER_ASSERT(!s_state, "the audio subsystem's owner exists already");
  s_state = m_state.get();
}

AudioLibrary::~AudioLibrary() {
  m_state->engine.reset();
  m_state->sounds.reset();
  m_state.reset();
  s_state = nullptr;
}

void AudioLibrary::NoOwner() {
  platform::AssertFailed("AudioLibrary::Exists()",
                         "the audio subsystem is used before its owner is made or after it is freed", __FILE__,
                         __LINE__);
}

}  // namespace audio
