#include "runner/audio/Audio_System.h"

#include <memory>

#include "runner/audio/Audio_Bus.h"
#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Events.h"
#include "runner/audio/Audio_Facade.h"
#include "runner/audio/Audio_Fade.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_Playback.h"
#include "runner/audio/Audio_Source.h"
#include "runner/audio/Audio_Structs.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace audio {

AudioSystem& AudioSystem::Create(const AudioOptions& p_options) {
  std::unique_ptr<AudioSystem>& engine = Library().engine;
  RUNNER_ASSERT(!engine, "the audio engine exists already");
  engine = std::make_unique<AudioSystem>(p_options);
  return *engine;
}

void AudioSystem::Destroy() {
  if (AudioLibrary::Exists()) Library().engine.reset();
}

AudioSystem* AudioSystem::Get() {
  return AudioLibrary::Exists() ? Library().engine.get() : nullptr;
}

AudioSystem::AudioSystem(const AudioOptions& p_options)
    : m_options(p_options), m_silent(p_options.silent_output) {}

std::span<const uint32_t> AudioSystem::Sources() const {
  if (m_state != AudioState::Running) return {};
  return Sounds().source_ids;
}

AudioSystem::~AudioSystem() {
  if (m_state == AudioState::Running) Quit();
}

// ---- Start and stop -------------------------------------------------------------------------

// The silent device when asked for or when the tick mixes, else the first device of the table
// that opens, with the silent one as the fallback. When the tick mixes (the runner's virtual
// clock), a system output, even one that opens, would take the sounds at the real clock's pace,
// which follows the machine's load: their positions, and the game's choices that read them, would
// differ from run to run.
std::unique_ptr<ALCdevice_struct> AudioSystem::OpenOutput() {
  if (!m_silent && !m_options.mix_in_tick) return vvalcOpenDevice("null");
  m_silent = true;
  std::unique_ptr<ALCdevice_null> device = OpenNullDevice(m_options.clock);
  if (!m_options.record_path.empty() && !device->RecordTo(m_options.record_path))
    Log(LogLevel::Error, "Error: cannot write the audio output to %s\n", m_options.record_path.c_str());
  if (m_options.mix_in_tick)
    (void)device->MixDue(device->Now());  // the clock's origin: the first tick mixes what is due
  else
    device->StartMixing();
  return device;
}

void AudioSystem::Init() {
  if (m_options.no_audio || m_state != AudioState::NotStarted) return;
  m_device = OpenOutput();
  m_context = vvalcCreateContext(m_device.get());
  (void)vvalcMakeContextCurrent(m_context.get());
  // On the virtual clock the decoders run in the frame, so that a streamed sound reaches a given
  // position at the same frame on a busy machine as on an idle one.
  AudioEngineState::Create(m_options.mix_in_tick ? AudioEngineState::kUnthreadedMode
                                                 : AudioEngineState::kThreadingMode);
  AudioBusManager::Create();
  Audio_InitPlayback();  // the listener, a source per voice, group 0's sounds prepared
  m_state = AudioState::Running;
  CreateMainAudioBusStruct();
}

void AudioSystem::Quit() {
  if (m_state != AudioState::Running) return;
  Audio_QuitPlayback();  // every voice stopped, inputs closed, sources deleted, tables emptied
  // The data of the groups that were loaded from their files goes back to the memory manager.
  const uint8_t* released = nullptr;
  while (VVAL_GroupGetFreedData(&released) == AudioResult::Ok)
    script::TrackedFree(const_cast<uint8_t*>(released));
  if (m_device != nullptr) {
    m_device->StopMixing();
    m_device->StopPlayback();
  }
  AudioEngineState::Destroy();
  (void)vvalcMakeContextCurrent(nullptr);
  vvalcDestroyContext(std::move(m_context));
  (void)vvalcCloseDevice(std::move(m_device));
  AudioBusManager::Destroy();
  if (SourceEventQueue* events = Library().events.get()) {
    events->CollectAll();
    events->GetOutput().clear();  // nobody is left to hear of them
  }
  m_state = AudioState::Quit;
}

// ---- The tick ---------------------------------------------------------------------------------

void AudioSystem::Tick() {
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine == nullptr || engine->IsDisabled()) return;
  // The silent device never goes away; a system output may, and the new one takes its place.
  if (!m_silent && ServiceDeviceChange(m_device)) {
    if (AudioBusManager* buses = AudioBusManager::Get())
      buses->PrepareEffects(AudioFormat{m_device->sample_rate, m_device->channel_count});
  }
  if (SourceEventQueue* events = Library().events.get()) events->CollectDue();
  const int64_t now = m_device->Now();
  Audio_TickPlayback(now);
  if (m_silent && m_options.mix_in_tick) (void)static_cast<ALCdevice_null&>(*m_device).MixDue(now);
}

void AudioSystem::SubTick() {
  AudioEngineState* engine = AudioEngineState::Get();
  if (engine != nullptr && !engine->IsDisabled()) engine->GetDecoderPool().UpdateAll();
}

// ---- The facade's life cycle ----------------------------------------------------------------

void Audio_Init() {
  if (AudioSystem* system = AudioSystem::Get()) system->Init();
}

void Audio_Quit() {
  if (Audio_Guard("Audio_Quit")) AudioSystem::Get()->Quit();
}

void Audio_Tick() {
  if (!Audio_Guard("Audio_Tick")) return;
  AudioSystem::Get()->Tick();
  Audio_GenerateEvents();
}

void Audio_SubTick() {
  if (Audio_Guard("Audio_SubTick")) AudioSystem::Get()->SubTick();
}

}  // namespace audio
