#pragma once
// The synthesised voices of the demo's sound effects: one table names, by the start of a sound's
// name, the voice of each family the game plays (bubbles, booms, hits, pickups, the tools, the
// machines, the interface, the diver's own sounds, the ambiences), and one synthesiser makes any
// of them from its row. A voice is heard over its own short span at the start of the sound; the
// held ones (hums, loops, ambiences) fill it. Every result peaks at its row's level, so none clips.

#include <cstdint>
#include <string_view>
#include <vector>

namespace demo {

inline constexpr int32_t kVoiceRate = 22050;

// The samples (mono, kVoiceRate) of the effect named p_name, p_frames long; p_variant (0..15)
// shifts its pitch a little and seeds its noise, so the numbered sounds of a family differ. Empty
// when no voice of the table names it.
[[nodiscard]] std::vector<int16_t> VoiceSamples(std::string_view p_name, int32_t p_variant, size_t p_frames);

}  // namespace demo
