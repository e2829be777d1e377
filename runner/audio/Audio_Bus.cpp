/*
 * Runs the bus stage of the mixer and keeps emitters, buses and effects tied together. An emitter
 * joins the main bus when it is made, and moving it updates both buses' lists and repoints its
 * voices' sources under the manager's lock. For a block of sound, PrepareBlocks has to come first
 * to size the blocks; the sources are then mixed into them, and ProcessBuses runs the effects and
 * sums everything through the main bus into the output. The manager and the bus id counter live in
 * the audio library, so they are reached through it rather than through globals here.
 */
#include "runner/audio/Audio_Bus.h"

#include <algorithm>
#include <utility>

#include "runner/audio/Audio_Device.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Owner.h"
#include "runner/audio/Audio_Source.h"

namespace audio {

namespace {

// Returned by reference so that Create can fill, and Destroy can empty, the library's own pointer.
std::unique_ptr<AudioBusManager>& ManagerSlot() {
  return Library().buses;
}

// Hands out the current number and then advances it. The counter belongs to the library and not to
// the manager, so a manager made after Destroy goes on counting and does not repeat an id.
int32_t NextBusId() {
  return Library().next_bus_id++;
}

// Starting parameters of a bus's gain effect. Index 1 is the one AudioBus::SetGain writes, so a
// new bus has a gain of 1.0.
constexpr double kUnityGainParams[] = {0.0, 1.0};

// Mixes by adding; the caller must keep p_count within both buffers.
void AddInto(float* r_destination, const float* p_source, size_t p_count) {
  for (size_t i = 0; i < p_count; ++i) r_destination[i] += p_source[i];
}

}  // namespace

// ---- Emitters -------------------------------------------------------------------------------

AudioEmitter::AudioEmitter() {
  // m_bus is still null here, so the move below really lists the emitter on the main bus. Without
  // a manager it stays on no bus.
  ResetSettings();
  if (AudioBusManager* manager = AudioBusManager::Get()) manager->MoveEmitterToMainBus(this);
}

// Leaves its bus's list; the voices are their owners' to clear.
AudioEmitter::~AudioEmitter() {
  AudioBusManager* manager = AudioBusManager::Get();
  // The buses die with their manager, so the manager is tested before m_bus is followed.
  if (manager == nullptr || m_bus == nullptr) return;
  LibraryLock lock(manager->GetLock());
  std::vector<AudioEmitter*>& list = m_bus->GetEmitters();
  // The emitter may be missing from the list: DestroyBus puts emitters on the main bus without
  // listing them.
  if (auto found = std::find(list.begin(), list.end(), this); found != list.end()) list.erase(found);
}

void AudioEmitter::ResetSettings() {
  std::fill_n(position, 3, 0.0f);
  std::fill_n(velocity, 3, 0.0f);
  active = 0;
  falloff_reference = 100.0f;
  falloff_maximum = 100000.0f;
  falloff_factor = 1.0f;
  gain = 1.0f;
  pitch = 1.0f;
  // Taken from the library's current mask, which may differ from the member's initial value of 1.
  listener_mask = Library().listener_mask;
}

void AudioEmitter::Reset() {
  ResetSettings();
  // Emptied before the move, so that SetBus finds no voices left and does not repoint their
  // sources.
  m_voices.clear();
  if (AudioBusManager* manager = AudioBusManager::Get()) manager->MoveEmitterToMainBus(this);
}

// Changes the pointer and the sources but not the emitter lists of the buses; MoveEmitterToBus is
// the way to change all of them together. Detached voices leave null entries, which are skipped.
void AudioEmitter::SetBus(AudioBus* p_bus) {
  m_bus = p_bus;
  for (EmitterVoice* voice : m_voices)
    if (voice != nullptr) vvalSourcep(voice->source_id, SourceParam::Bus, p_bus);
}

// Returns the index taken. With voices {A active, empty, B active} a new voice gets index 1 and
// the list stays at three; were all three active, it would be appended as index 3. Neither the
// voice's emitter field nor its source's bus is set here.
int32_t AudioEmitter::AttachNoise(EmitterVoice* p_voice) {
  for (size_t i = 0; i < m_voices.size(); ++i) {
    if (m_voices[i] == nullptr || !m_voices[i]->active) {
      m_voices[i] = p_voice;
      return int32_t(i);
    }
  }
  m_voices.push_back(p_voice);
  return int32_t(m_voices.size() - 1);
}

void AudioEmitter::DetachNoise(EmitterVoice* p_voice) {
  // The slot is emptied and not erased, so the indices AttachNoise gave to the other voices stay
  // right.
  for (EmitterVoice*& slot : m_voices)
    if (slot == p_voice) slot = nullptr;
  if (p_voice != nullptr) p_voice->emitter = nullptr;
}

// ---- Buses ----------------------------------------------------------------------------------

AudioBus::AudioBus(LibraryMutex& p_manager_lock)
    : m_lock(p_manager_lock), m_id(NextBusId()), m_gain(std::make_shared<GainEffect>(kUnityGainParams)) {}

// The returned reference is copied under the lock, so the effect stays alive for the caller even
// if the slot is changed right after.
std::shared_ptr<AudioEffect> AudioBus::GetSlot(int32_t p_slot) {
  if (p_slot < 0 || p_slot >= kSlots) return {};
  LibraryLock lock(m_lock);
  return m_slots[size_t(p_slot)];
}

void AudioBus::SetSlot(int32_t p_slot, std::shared_ptr<AudioEffect> p_effect) {
  if (p_slot < 0 || p_slot >= kSlots) return;
  // Locals are destroyed in reverse order, so this must stay above the lock: if it holds the last
  // reference, the effect's destructor then runs without holding up the mixing thread.
  std::shared_ptr<AudioEffect> previous;  // dropped after the lock is released
  LibraryLock lock(m_lock);
  previous = std::exchange(m_slots[size_t(p_slot)], std::move(p_effect));
}

void AudioBus::ProcessBlock() {
  float* samples = m_block.GetSamples();
  const int32_t channels = m_block.GetChannels();
  const int32_t frames = m_block.GetFrames();
  // There are no samples until PrepareBlocks has sized the block.
  if (samples == nullptr) return;
  for (const std::shared_ptr<AudioEffect>& effect : m_slots)
    if (effect != nullptr) effect->Process(samples, channels, frames);
  // Last, so the bus gain scales the result of the effects and not their input.
  m_gain->Process(samples, channels, frames);
}

// ---- Manager --------------------------------------------------------------------------------

AudioBusManager& AudioBusManager::Create() {
  std::unique_ptr<AudioBusManager>& slot = ManagerSlot();
  if (slot == nullptr) slot = std::make_unique<AudioBusManager>();
  return *slot;
}

void AudioBusManager::Destroy() {
  ManagerSlot().reset();
}

AudioBusManager* AudioBusManager::Get() {
  // Existence is tested first so that the slot is not reached for while there is no library.
  return AudioLibrary::Exists() ? ManagerSlot().get() : nullptr;
}

// The bus keeps a reference to m_lock, so m_lock has to stay declared before m_main. The main bus
// is made before any other and so gets the manager's lowest id.
AudioBusManager::AudioBusManager() : m_main(std::make_unique<AudioBus>(m_lock)) {}

int32_t AudioBusManager::CreateBus() {
  LibraryLock lock(m_lock);
  m_buses.push_back(std::make_unique<AudioBus>(m_lock));
  return m_buses.back()->GetId();
}

void AudioBusManager::DestroyBus(AudioBus* p_bus) {
  // Declared before the lock for the same reason as in SetSlot: the bus, its block and its effect
  // references are freed after the lock is released.
  std::unique_ptr<AudioBus> doomed;
  LibraryLock lock(m_lock);
  auto found =
      std::find_if(m_buses.begin(), m_buses.end(), [&](const auto& bus) { return bus.get() == p_bus; });
  // The main bus is held in m_main and not in m_buses, so asking for it ends here as well.
  if (found == m_buses.end()) return;
  // Must come before the bus is freed, or the emitters and their voices' sources would still point
  // at it. SetBus leaves the list alone, so walking it here is valid.
  for (AudioEmitter* emitter : p_bus->GetEmitters()) emitter->SetBus(m_main.get());
  doomed = std::move(*found);
  m_buses.erase(found);
}

AudioBus* AudioBusManager::FindBus(int32_t p_id) {
  LibraryLock lock(m_lock);
  if (m_main->GetId() == p_id) return m_main.get();
  for (const std::unique_ptr<AudioBus>& bus : m_buses)
    if (bus->GetId() == p_id) return bus.get();
  return nullptr;
}

int32_t AudioBusManager::CreateEffect(int32_t p_type, std::span<const double> p_params) {
  // Without a current device the effect is made with the default format.
  AudioFormat format;
  if (DeviceContext* context = GetCurrentContext(); context != nullptr && context->device != nullptr) {
    format.sample_rate = context->device->sample_rate;
    format.channels = context->device->channel_count;
  }
  std::shared_ptr<AudioEffect> effect = AudioEffect::Create(p_type, p_params, format);
  if (effect == nullptr) return -1;
  // Read before the move on the next line empties the pointer.
  const int32_t id = effect->GetId();
  m_registry[id] = std::move(effect);
  return id;
}

void AudioBusManager::DestroyEffect(int32_t p_id) {
  m_registry.erase(p_id);
}

std::shared_ptr<AudioEffect> AudioBusManager::FindEffect(int32_t p_id) {
  auto found = m_registry.find(p_id);
  return found != m_registry.end() ? found->second : nullptr;
}

// Covers registered effects whether or not they sit in a slot; the lock keeps the mixing thread
// from processing one while it is being prepared.
void AudioBusManager::PrepareEffects(const AudioFormat& p_format) {
  LibraryLock lock(m_lock);
  for (auto& [id, effect] : m_registry) effect->Prepare(p_format);
}

void AudioBusManager::MoveEmitterToBus(AudioEmitter* p_emitter, AudioBus* p_bus) {
  // An emitter already pointing at p_bus is left as it is, even if that bus does not list it.
  if (p_emitter == nullptr || p_emitter->GetBus() == p_bus) return;
  LibraryLock lock(m_lock);
  // Leaving the old list, joining the new one and repointing the sources happen under one lock, so
  // the mixer does not see a half-moved emitter. A null p_bus takes the emitter off its bus and
  // lists it nowhere.
  if (AudioBus* old_bus = p_emitter->GetBus()) {
    std::vector<AudioEmitter*>& list = old_bus->GetEmitters();
    if (auto found = std::find(list.begin(), list.end(), p_emitter); found != list.end()) list.erase(found);
  }
  if (p_bus != nullptr) {
    std::vector<AudioEmitter*>& list = p_bus->GetEmitters();
    if (std::find(list.begin(), list.end(), p_emitter) == list.end()) list.push_back(p_emitter);
  }
  p_emitter->SetBus(p_bus);
}

void AudioBusManager::PrepareBlocks(int32_t p_scratch_channels, int32_t p_bus_channels, int32_t p_frames) {
  m_scratch.Resize(p_scratch_channels, p_frames);
  m_main->GetBlock().Resize(p_bus_channels, p_frames);
  for (const std::unique_ptr<AudioBus>& bus : m_buses) bus->GetBlock().Resize(p_bus_channels, p_frames);
}

void AudioBusManager::ProcessBuses(float* r_output, int32_t p_channels, int32_t p_frames) {
  AudioBuffer& main_block = m_main->GetBlock();
  // Negative sizes are raised to 0 before the conversion, since -1 as a size_t would be enormous.
  const size_t count = size_t(std::max(p_channels, 0)) * size_t(std::max(p_frames, 0));
  const size_t main_count = size_t(main_block.GetChannels()) * size_t(main_block.GetFrames());
  for (const std::unique_ptr<AudioBus>& bus : m_buses) {
    // A bypassed bus skips its processing but is still added below, so its sound passes through
    // unchanged.
    if (bus->GetBypass() == 0 && !bus->GetEmitters().empty()) bus->ProcessBlock();
    AudioBuffer& block = bus->GetBlock();
    const size_t bus_count = size_t(block.GetChannels()) * size_t(block.GetFrames());
    if (block.GetSamples() != nullptr && main_block.GetSamples() != nullptr)
      AddInto(main_block.GetSamples(), block.GetSamples(), std::min(bus_count, main_count));
  }
  // Comes after the loop because the main bus's effects and gain work on the sum of the other
  // buses.
  if (m_main->GetBypass() == 0) m_main->ProcessBlock();
  // Adds to what r_output already holds, limited to the shorter side: a main block of 2 x 512 =
  // 1024 samples and an output of 2 x 256 = 512 add 512.
  if (main_block.GetSamples() != nullptr)
    AddInto(r_output, main_block.GetSamples(), std::min(count, main_count));
}

}  // namespace audio
