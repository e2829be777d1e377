#include "tools/demo/Demo_Sounds.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/assets/Asset_Manifest.h"
#include "tools/wad/Wad_Sounds.h"

namespace demo {

namespace {

constexpr int32_t kRate = 22050;
constexpr double kAmplitude = 12000.0;
constexpr double kPi = 3.14159265358979323846;

// A tone gliding from p_from to p_to hertz over p_seconds, with a short attack and a decay, and
// a wobble of p_wobble hertz (bubbles); different for every sound so that each can be told apart.
std::vector<int16_t> Tone(double p_from, double p_to, double p_seconds, double p_wobble) {
  const size_t frames = size_t(p_seconds * kRate);
  std::vector<int16_t> samples(frames);
  double phase = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    const double frequency = p_from + (p_to - p_from) * t + 40.0 * std::sin(2.0 * kPi * p_wobble * t * p_seconds);
    phase += 2.0 * kPi * frequency / kRate;
    const double envelope = std::min(1.0, t * 20.0) * (1.0 - t);
    samples[i] = int16_t(kAmplitude * envelope * std::sin(phase));
  }
  return samples;
}

}  // namespace

void AddDemoSounds(wad::WadWriter& p_writer) {
  std::span<const game::assets::Asset> assets = game::assets::Sounds();
  std::vector<std::optional<wad::SoundDesc>> sounds(assets.size());
  std::vector<std::vector<uint8_t>> images;
  for (size_t index = 0; index < assets.size(); ++index) {
    if (assets[index].name == nullptr || assets[index].placeholder) continue;
    const double n = double(images.size());
    const double seconds = 0.25 + 0.1 * n;
    images.push_back(wad::WavImage(Tone(220.0 * (1.0 + n), 440.0 + 110.0 * n, seconds, 3.0 + n), kRate));
    sounds[index] = wad::SoundDesc{assets[index].name, wad::kSoundWav, "", 1.0f, 0, int32_t(images.size() - 1),
                                   float(double(size_t(seconds * kRate)) / kRate)};
  }
  wad::AddSounds(p_writer, sounds);
  wad::AddAudioGroups(p_writer, {"audiogroup_default"});
  wad::AddAudioData(p_writer, images);
}

}  // namespace demo
