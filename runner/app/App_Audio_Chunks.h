#pragma once
// The game data's audio chunks: sounds ("SOND"), audio groups ("AGRP") and embedded sound data
// ("AUDO"), read into the audio library while the game data loads (before the library starts,
// which then prepares group 0's sounds). With -noaudio they are skipped.
//
// Threads: main thread only.

namespace app {

void RegisterAudioChunkReaders();

}  // namespace app
