// The demo game's sound effects as its data file and audio group files hold them: each a sound a
// player can hear and none clipping, the short ones short, the numbered sounds of one family alike
// and the families told apart by ear (how long they are heard, how bright they are, how many notes
// they strike).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/app/Wav_Samples.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_File.h"

namespace game {
namespace {

constexpr int32_t kMusicGroup = 2;
constexpr double kFullScale = 32767.0;

// The little-endian u32 at p_at, or none past the bytes.
std::optional<uint32_t> U32At(std::span<const uint8_t> p_bytes, size_t p_at) {
  if (p_at > p_bytes.size() || p_bytes.size() - p_at < 4) return std::nullopt;
  return uint32_t(p_bytes[p_at]) | uint32_t(p_bytes[p_at + 1]) << 8 | uint32_t(p_bytes[p_at + 2]) << 16 |
         uint32_t(p_bytes[p_at + 3]) << 24;
}

// The payload offset of the chunk p_tag of a FORM file.
std::optional<size_t> ChunkAt(std::span<const uint8_t> p_file, const char* p_tag) {
  for (size_t at = 8; at + 8 <= p_file.size();) {
    const std::optional<uint32_t> size = U32At(p_file, at + 4);
    if (!size) return std::nullopt;
    if (std::memcmp(&p_file[at], p_tag, 4) == 0) return at + 8;
    at += 8 + size_t(*size);
  }
  return std::nullopt;
}

// The data image p_index of an "AUDO" payload at p_at of p_file (its offsets count in p_file).
std::span<const uint8_t> AudioImage(std::span<const uint8_t> p_file, size_t p_at, uint32_t p_index) {
  const std::optional<uint32_t> count = U32At(p_file, p_at);
  if (!count || p_index >= *count) return {};
  const std::optional<uint32_t> entry = U32At(p_file, p_at + 4 + 4 * size_t(p_index));
  const std::optional<uint32_t> length = entry ? U32At(p_file, *entry) : std::nullopt;
  if (!length || *length > p_file.size() - *entry - 4) return {};
  return p_file.subspan(*entry + 4, *length);
}

struct Effect {
  std::string name;
  std::vector<int16_t> samples;
  int32_t channels = 0;
  int32_t rate = 0;
  float duration = 0;  // the length the sound's entry gives, seconds
};

// Every sound effect of the demo (the music left out), by name, read from the data file's "SOND"
// entries and the "AUDO" images of its group, group 0's in the data file and the others' in
// "audiogroup<N>.dat" beside it.
std::map<std::string, Effect> ReadEffects() {
  const std::filesystem::path data = test_paths::kDemoData;
  std::map<int32_t, std::vector<uint8_t>> files;
  files[0] = wad::ReadFileBytes(data).value_or(std::vector<uint8_t>{});
  const std::span<const uint8_t> file = files[0];
  const std::optional<size_t> sounds = ChunkAt(file, "SOND");
  const std::optional<size_t> audio = ChunkAt(file, "AUDO");
  if (!sounds || !audio) return {};
  constexpr size_t kGroupAudioAt = 16;  // past 8 unread bytes, "AUDO" and its size
  std::map<std::string, Effect> effects;
  const uint32_t count = U32At(file, *sounds).value_or(0);
  for (uint32_t slot = 0; slot < count; ++slot) {
    const uint32_t entry = U32At(file, *sounds + 4 + 4 * size_t(slot)).value_or(0);
    if (entry == 0) continue;
    const std::optional<uint32_t> name = U32At(file, entry);
    const std::optional<uint32_t> group = U32At(file, entry + 28);
    const std::optional<uint32_t> index = U32At(file, entry + 32);
    const std::optional<uint32_t> duration = U32At(file, entry + 36);
    if (!name || !group || !index || !duration || *name >= file.size()) return {};
    if (int32_t(*group) == kMusicGroup) continue;
    Effect effect;
    effect.name = reinterpret_cast<const char*>(&file[*name]);
    std::memcpy(&effect.duration, &*duration, sizeof(float));
    std::span<const uint8_t> image;
    if (*group == 0) {
      image = AudioImage(file, *audio, *index);
    } else {
      std::vector<uint8_t>& bytes = files[int32_t(*group)];
      if (bytes.empty())
        bytes = wad::ReadFileBytes(data.parent_path() / ("audiogroup" + std::to_string(*group) + ".dat"))
                    .value_or(std::vector<uint8_t>{});
      image = AudioImage(bytes, kGroupAudioAt, *index);
    }
    effect.samples = app::testing_support::WavSamples(image, &effect.channels, &effect.rate);
    effects[effect.name] = std::move(effect);
  }
  return effects;
}

int32_t Peak(const Effect& p_effect) {
  int32_t peak = 0;
  for (const int16_t sample : p_effect.samples) peak = std::max(peak, std::abs(int32_t(sample)));
  return peak;
}

// How a sound strikes the ear: the seconds from its first to its last sample above a twentieth
// of its peak, the crossings of zero a second over that span (half of which is about its pitch or
// its hiss), and the notes it strikes (its level, in 5 ms windows, rising past half its loudest
// after falling under a quarter).
struct Character {
  double heard = 0;
  double brightness = 0;
  int32_t notes = 0;
};
Character CharacterOf(const Effect& p_effect) {
  const std::vector<int16_t>& samples = p_effect.samples;
  const int32_t peak = Peak(p_effect);
  Character character;
  if (peak == 0 || p_effect.rate <= 0) return character;
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(int32_t(samples[i])) * 20 > peak) first = std::min(first, i), last = i;
  character.heard = double(last - first) / p_effect.rate;
  int32_t crossings = 0;
  for (size_t i = first + 1; i <= last; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  character.brightness = character.heard > 0 ? crossings / character.heard / 2 : 0;
  const size_t window = size_t(p_effect.rate) / 200;
  std::vector<double> levels;
  for (size_t at = first; at + window <= last + 1; at += window) {
    double power = 0;
    for (size_t i = at; i < at + window; ++i) power += double(samples[i]) * double(samples[i]);
    levels.push_back(std::sqrt(power / double(window)));
  }
  const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  bool quiet = true;
  for (const double level : levels) {
    if (quiet && level > loudest / 2) ++character.notes, quiet = false;
    if (level < loudest / 4) quiet = true;
  }
  return character;
}

// The held sounds, which fill their whole length: the hums, the loops, the ambiences, the snore.
bool Held(const std::string& p_name) {
  for (const char* word : {"_loop", "_working", "_ambience", "_moving", "_snore"})
    if (p_name.find(word) != std::string::npos) return true;
  return false;
}

TEST(DemoSounds, EveryEffectIsAMonoSoundHeardWithoutClippingAndTheShortOnesAreShort) {
  constexpr double kQuietest = 0.1, kLoudest = 0.9;  // of full scale
  constexpr double kLongestHeard = 1.0;              // seconds, for any sound not held
  const std::map<std::string, Effect> effects = ReadEffects();
  ASSERT_GT(effects.size(), 150u) << "the demo's effects are read";
  for (const auto& [name, effect] : effects) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(effect.samples.empty());
    EXPECT_EQ(effect.channels, 1);
    ASSERT_GT(effect.rate, 0);
    EXPECT_NEAR(effect.duration, double(effect.samples.size()) / effect.rate, 1e-3)
        << "the entry gives the sound's own length";
    const int32_t peak = Peak(effect);
    EXPECT_GE(peak, kQuietest * kFullScale);
    EXPECT_LE(peak, kLoudest * kFullScale) << "headroom left";
    EXPECT_EQ(std::count_if(effect.samples.begin(), effect.samples.end(),
                            [](int16_t p_sample) { return std::abs(int32_t(p_sample)) >= 32767; }),
              0);
    if (!Held(name)) {
      EXPECT_LE(CharacterOf(effect).heard, kLongestHeard);
    }
  }
}

struct Pair {
  const char* first;
  const char* second;
};

// Two sounds alike: heard about as long, as bright, in as many notes.
bool Alike(const Character& p_a, const Character& p_b) {
  constexpr double kHeardRatio = 1.35, kBrightnessRatio = 1.3;
  const auto within = [](double p_x, double p_y, double p_ratio) {
    return p_x > 0 && p_y > 0 && std::max(p_x, p_y) / std::min(p_x, p_y) <= p_ratio;
  };
  return within(p_a.heard, p_b.heard, kHeardRatio) &&
         within(p_a.brightness, p_b.brightness, kBrightnessRatio) && p_a.notes == p_b.notes;
}

std::string Describe(const char* p_name, const Character& p_character) {
  return std::string(p_name) + ": heard " + std::to_string(p_character.heard) + " s, " +
         std::to_string(int(p_character.brightness)) + " crossings/s, " + std::to_string(p_character.notes) +
         " notes";
}

TEST(DemoSounds, TheNumberedSoundsOfAFamilyAreAlikeAndTheFamiliesDiffer) {
  const std::map<std::string, Effect> effects = ReadEffects();
  constexpr Pair kAlike[] = {
      {"snd_hit_scrap_1", "snd_hit_scrap_3"},
      {"snd_collect_shell_1", "snd_collect_shell_3"},
      {"snd_jellyfish_hurt_1", "snd_jellyfish_hurt_4"},
      {"snd_swim_stroke_1", "snd_swim_stroke_4"},
      {"snd_reload_1", "snd_reload_3"},
      {"snd_store_jellyfish_01", "snd_store_jellyfish_03"},
  };
  // A bubble and a hit, a pickup and a shot, a boom and a blip, a hum and a till, a catch and a
  // hurt, a sweep and a ping, a ratchet and a chime.
  constexpr Pair kDiffer[] = {
      {"snd_bubble_pop", "snd_hit_obsidian_1"},     {"snd_collect_shell_1", "snd_plasma_shot"},
      {"snd_bubble_explosion", "snd_skill_select"}, {"snd_alchemy_working", "snd_store_sell"},
      {"snd_jellyfish_capture", "snd_player_hurt"}, {"snd_skill_tree_open", "snd_hit_crystal_1"},
      {"snd_reload_1", "snd_collect_crystal_1"},
  };
  const auto character = [&](const char* p_name) {
    const auto found = effects.find(p_name);
    EXPECT_NE(found, effects.end()) << p_name;
    return found == effects.end() ? Character{} : CharacterOf(found->second);
  };
  for (const Pair& pair : kAlike) {
    const Character a = character(pair.first), b = character(pair.second);
    EXPECT_TRUE(Alike(a, b)) << Describe(pair.first, a) << "; " << Describe(pair.second, b);
  }
  for (const Pair& pair : kDiffer) {
    const Character a = character(pair.first), b = character(pair.second);
    EXPECT_FALSE(Alike(a, b)) << Describe(pair.first, a) << "; " << Describe(pair.second, b);
    EXPECT_GT(a.heard, 0) << pair.first;
    EXPECT_GT(b.heard, 0) << pair.second;
  }
}

}  // namespace
}  // namespace game
