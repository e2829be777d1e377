// The fuzz entries of the audio chunk readers: a game data file's "SOND", "AGRP" and "AUDO"
// chunks read into the library and the embedded sounds prepared, and an audio group file
// attached to a group and loaded on its thread, each on the silent device.
#include <memory>
#include <string>

#include "fuzz/Fuzz_Entries.h"
#include "runner/audio/Audio_Host.h"

namespace fuzz {

namespace {

constexpr uint32_t kFormHeaderBytes = 8;

// The library (its owner) on a silent device for one input, torn down when it goes.
class SilentAudio {
 public:
  SilentAudio() {
    m_device = audio::OpenNullDevice([] { return int64_t{0}; });
    m_context = audio::vvalcCreateContext(m_device.get());
    audio::vvalcMakeContextCurrent(m_context.get());
    audio::AudioEngineState::Create(0);
    audio::AudioBusManager::Create();
    audio::Audio_InitPlayback();
  }
  ~SilentAudio() {
    audio::Audio_QuitPlayback();
    audio::AudioEngineState::Destroy();
    audio::AudioBusManager::Destroy();
    audio::vvalcMakeContextCurrent(nullptr);
    m_context.reset();
    m_device.reset();
  }
  SilentAudio(const SilentAudio&) = delete;
  SilentAudio& operator=(const SilentAudio&) = delete;

 private:
  audio::AudioLibrary m_library;
  std::unique_ptr<audio::ALCdevice_null> m_device;
  std::unique_ptr<audio::DeviceContext> m_context;
};

}  // namespace

Outcome AudioChunks(std::span<const uint8_t> p_input) {
  SilentAudio library;
  platform::ByteReader file(p_input);
  bool accepted = true;
  // The FORM container's chunks, each handed to its reader.
  for (size_t at = kFormHeaderBytes; at + 8 <= file.Size();) {
    const uint32_t tag = file.U32At(at);
    const uint32_t size = file.U32At(at + 4);
    platform::ByteReader payload = file.SubView(at + 8, size);
    if (file.Failed()) return Outcome::Refused;
    std::string error;
    if (tag == 0x444E4F53)  // "SOND"
      accepted = audio::ReadSoundChunk(payload, file, nullptr, &error) && accepted;
    else if (tag == 0x50524741)  // "AGRP"
      accepted = audio::ReadAudioGroupChunk(payload, file, &error) && accepted;
    else if (tag == 0x4F445541)  // "AUDO"
      accepted = audio::AttachAudioData(0, payload, file, &error) && accepted;
    at += 8 + size_t(size);
  }
  audio::Audio_PrepareGroup(0);
  return accepted ? Outcome::Accepted : Outcome::Refused;
}

Outcome AudioGroupFile(std::span<const uint8_t> p_input) {
  SilentAudio library;
  audio::SoundAssetDesc desc;
  desc.name = "snd_group";
  desc.group_id = 1;
  int32_t index = -1;
  int32_t group = -1;
  (void)audio::VVAL_AudioCreate(&desc, &index);
  (void)audio::VVAL_GroupCreate("audiogroup_default", &group);
  (void)audio::VVAL_GroupCreate("audiogroup1", &group);
  std::string error;
  const bool accepted = audio::LoadAudioGroupFile(group, p_input, &error);
  return accepted ? Outcome::Accepted : Outcome::Refused;  // the group's thread is joined at the teardown
}

}  // namespace fuzz
