#include "tools/demo/Demo_Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Ogg.h"
#include "tools/demo/Demo_Voices.h"
#include "tools/wad/Wad_Sounds.h"

namespace demo {

namespace {

constexpr int32_t kRate = kVoiceRate;
constexpr double kAmplitude = 12000.0;
constexpr double kPi = 3.14159265358979323846;
// The group whose sounds are music (Ogg Vorbis).
constexpr int32_t kMusicGroup = game::assets::audiogroup_music;

using Samples = std::vector<int16_t>;

int16_t Clip(double p_value) {
  return int16_t(std::clamp(p_value, -32767.0, 32767.0));
}

// A deterministic noise in -1..1 (a linear congruential generator), so builds repeat exactly.
struct Noise {
  uint32_t state = 12345;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

// A footstep: a short thud of low-passed noise, a little brighter for each variant.
Samples Footstep(double p_variant) {
  const size_t frames = size_t(0.09 * kRate);
  Samples samples(frames);
  Noise noise{uint32_t(77 + 13 * p_variant)};
  const double smoothing = 0.08 + 0.03 * std::fmod(p_variant, 4.0);
  double low = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    low += smoothing * (noise.Next() - low);
    samples[i] = Clip(3.0 * kAmplitude * low * std::exp(-6.0 * t));
  }
  return samples;
}

// A whoosh: noise swelling and fading through a sweeping filter; closing sounds rise, opening
// sounds fall.
Samples Whoosh(double p_variant, bool p_rising) {
  const size_t frames = size_t(0.5 * kRate);
  Samples samples(frames);
  Noise noise{uint32_t(301 + 7 * p_variant)};
  double low = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    const double sweep = p_rising ? t : 1.0 - t;
    low += (0.02 + 0.3 * sweep) * (noise.Next() - low);
    samples[i] = Clip(2.0 * kAmplitude * low * std::sin(kPi * t));
  }
  return samples;
}

// A click: a very short bright blip.
Samples Click(double p_variant) {
  const size_t frames = size_t(0.04 * kRate);
  Samples samples(frames);
  const double frequency = 1800.0 + 200.0 * p_variant;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    samples[i] = Clip(kAmplitude * std::exp(-8.0 * t) * std::sin(2.0 * kPi * frequency * double(i) / kRate));
  }
  return samples;
}

// Notes of a music: a sine with a soft attack and release.
void AddNote(Samples& r_samples, double p_start, double p_length, double p_frequency, double p_level) {
  const size_t first = size_t(p_start * kRate), count = size_t(p_length * kRate);
  for (size_t i = 0; i < count && first + i < r_samples.size(); ++i) {
    const double t = double(i) / double(count);
    const double envelope = std::min(1.0, t * 10.0) * std::min(1.0, (1.0 - t) * 4.0);
    const double wave = std::sin(2.0 * kPi * p_frequency * double(i) / kRate);
    r_samples[first + i] = Clip(r_samples[first + i] + p_level * kAmplitude * envelope * wave);
  }
}

// The title music: an eight-second loop of a slow arpeggio over a bass, in A minor.
Samples TitleMusic() {
  constexpr double kBeat = 0.25;
  constexpr double kMelody[] = {440.0,  523.25, 659.25, 523.25, 392.0,  493.88, 587.33, 493.88,
                                349.23, 440.0,  523.25, 440.0,  329.63, 415.3,  493.88, 415.3};
  constexpr double kBass[] = {110.0, 98.0, 87.31, 82.41};
  Samples samples(size_t(8.0 * kRate));
  for (size_t bar = 0; bar < 2; ++bar)
    for (size_t i = 0; i < std::size(kMelody); ++i)
      AddNote(samples, double(bar * std::size(kMelody) + i) * kBeat, kBeat * 1.5, kMelody[i], 0.35);
  for (size_t i = 0; i < 2 * std::size(kBass); ++i)
    AddNote(samples, double(i), 1.0, kBass[i % std::size(kBass)], 0.4);
  return samples;
}

// Another music: a two-second held chord, its root by variant.
Samples Pad(double p_variant) {
  Samples samples(size_t(2.0 * kRate));
  const double root = 130.81 * std::pow(2.0, std::fmod(p_variant, 12.0) / 12.0);
  for (double ratio : {1.0, 1.2, 1.5}) AddNote(samples, 0.0, 2.0, root * ratio, 0.25);
  return samples;
}

bool Begins(const char* p_name, const char* p_prefix) {
  return std::strncmp(p_name, p_prefix, std::strlen(p_prefix)) == 0;
}

// An effect's length: the game asks whether some effects are still playing, so their lengths
// are part of its timing, and each keeps the one it has always had. Its voice is heard over its
// own span at the start.
constexpr double kEffectSeconds = 0.25;
constexpr double kEffectSecondsPerVariant = 0.1;

// The placeholder of the sound named p_name, the p_variant-th sound made; empty when an effect
// has no voice.
Samples Synthesise(const char* p_name, double p_variant) {
  if (std::strcmp(p_name, "mus_title") == 0) return TitleMusic();
  if (Begins(p_name, "mus_")) return Pad(p_variant);
  if (Begins(p_name, "snd_step_") || std::strcmp(p_name, "snd_player_land") == 0) return Footstep(p_variant);
  if (Begins(p_name, "snd_transition_")) return Whoosh(p_variant, std::strstr(p_name, "_close") != nullptr);
  if (Begins(p_name, "snd_pause_") || Begins(p_name, "snd_menu_") || Begins(p_name, "snd_button_"))
    return Click(p_variant);
  const size_t frames = size_t((kEffectSeconds + kEffectSecondsPerVariant * p_variant) * kRate);
  return VoiceSamples(p_name, int32_t(p_variant), frames);
}

}  // namespace

bool AddDemoSounds(wad::WadWriter& p_writer, std::vector<AudioGroupFile>* out_groups,
                   std::string* out_error) {
  std::span<const game::assets::Asset> assets = game::assets::Sounds();
  std::span<const int32_t> groups = game::assets::SoundGroups();
  std::span<const game::assets::Asset> group_assets = game::assets::AudioGroups();
  const int32_t group_count = int32_t(group_assets.size());
  std::vector<std::optional<wad::SoundDesc>> sounds(assets.size());
  std::vector<std::vector<std::vector<uint8_t>>> images(group_count);  // by group, by data index
  for (size_t index = 0; index < assets.size(); ++index) {
    if (assets[index].name == nullptr || assets[index].placeholder) continue;
    const int32_t group = groups[index];
    if (group < 0 || group >= group_count) {
      *out_error = std::string("the sound ") + assets[index].name + " names no audio group of the demo";
      return false;
    }
    const Samples samples = Synthesise(assets[index].name, double(index % 16));
    if (samples.empty()) {
      *out_error = std::string("the sound ") + assets[index].name + " has no voice in the demo";
      return false;
    }
    const bool music = group == kMusicGroup;
    std::vector<uint8_t> image =
        music ? OggVorbisImage(samples, kRate, out_error) : wad::WavImage(samples, kRate);
    if (image.empty()) return false;
    images[size_t(group)].push_back(std::move(image));
    sounds[index] = wad::SoundDesc{assets[index].name,
                                   music ? wad::kSoundCompressed : wad::kSoundWav,
                                   "",
                                   1.0f,
                                   group,
                                   int32_t(images[size_t(group)].size() - 1),
                                   float(double(samples.size()) / kRate)};
  }
  wad::AddSounds(p_writer, sounds);
  std::vector<std::string> group_names;
  for (const game::assets::Asset& group : group_assets) group_names.push_back(group.name);
  wad::AddAudioGroups(p_writer, group_names);
  wad::AddAudioData(p_writer, images[0]);
  out_groups->clear();
  for (int32_t group = 1; group < group_count; ++group)
    out_groups->push_back({group, "audiogroup" + std::to_string(group) + ".dat",
                           wad::BuildAudioGroupFile(images[size_t(group)])});
  return true;
}

}  // namespace demo
