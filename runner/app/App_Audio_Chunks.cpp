/*
 * Each reader passes its chunk's payload and the whole file to an audio library parser through
 * ReadAudioChunk, which turns a parser's false into a refusal carrying its error text.
 */
#include "runner/app/App_Audio_Chunks.h"

#include <string>

#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"

namespace app {

namespace {

constexpr int32_t kPathCapacity = 1024;

// A streamed sound's file, through the sandbox: only a name it maps for reading.
bool MapStreamPath(const char* p_name, std::string* out_path) {
  char path[kPathCapacity] = {};
  // Zero means mapped; an empty result is refused too, and on either failure out_path keeps its
  // old value.
  if (data::MapPathForRead(path, kPathCapacity, p_name) != 0 || path[0] == '\0') return false;
  *out_path = path;
  return true;
}

// Runs a reader of the audio library unless audio is switched off.
template <typename Reader>
host::ChunkStatus ReadAudioChunk(host::ChunkInput& p_chunk, Reader p_read) {
  // Reports Read, not a refusal, so the chunk counts as handled although nothing parsed it; even a
  // malformed one passes here.
  if (host::GetHostOptions().no_audio) return host::ChunkStatus::Read;
  std::string error;
  // The text goes through "%s" so that a percent sign in it is not taken as a format.
  if (!p_read(p_chunk.Payload(), p_chunk.File(), &error)) return p_chunk.Refuse("%s", error.c_str());
  return host::ChunkStatus::Read;
}

host::ChunkStatus ReadSounds(host::ChunkInput& p_chunk) {
  return ReadAudioChunk(
      p_chunk, [](platform::ByteReader p_payload, platform::ByteReader p_file, std::string* r_error) {
        // The lambda adds the path mapper, which ReadAudioChunk's three-argument call has no place
        // for.
        return audio::ReadSoundChunk(p_payload, p_file, MapStreamPath, r_error);
      });
}

host::ChunkStatus ReadAudioGroups(host::ChunkInput& p_chunk) {
  return ReadAudioChunk(p_chunk, audio::ReadAudioGroupChunk);
}

host::ChunkStatus ReadEmbeddedAudio(host::ChunkInput& p_chunk) {
  return ReadAudioChunk(
      p_chunk, [](platform::ByteReader p_payload, platform::ByteReader p_file, std::string* r_error) {
        return audio::AttachAudioData(0, p_payload, p_file, r_error);
      });
}

}  // namespace

void RegisterAudioChunkReaders() {
  host::RegisterChunkReader("SOND", ReadSounds);
  host::RegisterChunkReader("AGRP", ReadAudioGroups);
  host::RegisterChunkReader("AUDO", ReadEmbeddedAudio);
}

}  // namespace app
