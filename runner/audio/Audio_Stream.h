#pragma once
// Compressed audio streams: Ogg Vorbis data decoded to 16-bit interleaved samples, from memory
// (a compressed sound) or from a file the host opens (a streamed sound). A stream decodes into
// the chunks of a buffer queue, looping between its loop points without a gap: when a read
// reaches the loop end the decoder seeks back to the loop start and the same chunk goes on, with
// a position marker at the jump so that the source can tell where in the sound it plays.
//
// States: Closed → Opening on Open; Opening → Open when the data is open and valid, → Error on
// any failure; Open → EndOfData at the end of the data; EndOfData → Open when a seek or a loop
// change leaves more to decode; Open or EndOfData → Closed on Close; any → Error on SetError.
//
// Invariants:
// - The data is outside input: every decoder failure ends in Error with a text; nothing reads
//   past the data. A looping stream never reaches EndOfData while its loop is active.
// - Loop start < loop end ≤ total frames once open (the setters keep it so).
//
// Threads: a stream is used by one decoding worker at a time. A file stream's open completes in
// the host's callback, on whatever thread the host completes the open, and only moves the state
// forward from Opening; the state is atomic for that reason. The stream must outlive the
// host's open.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runner/audio/Audio_BufferQueue.h"

namespace audio {

enum class StreamState : int32_t {
  Closed = 0,
  Opening = 1,
  Open = 2,
  EndOfData = 3,  // still open
  Error = 4,
};

struct StreamInfo {
  double duration = -1.0;  // seconds; -1 until known
  int32_t rate = 0;
  int32_t channels = 0;
};

// The text for a decoder error code.
[[nodiscard]] const char* VorbisErrorText(int32_t p_code);

class CompressedAudioStream {
 public:
  CompressedAudioStream();
  virtual ~CompressedAudioStream();
  CompressedAudioStream(const CompressedAudioStream&) = delete;
  CompressedAudioStream& operator=(const CompressedAudioStream&) = delete;

  virtual void Open() = 0;
  // Releases the decoder when open; Closed.
  void Close();
  // Releases the decoder when open; Error with the text kept.
  void SetError(const std::string& p_text);
  // Decodes into the chunk from its used size on until it is full, the data ends or a failure.
  void Decode(AudioChunk& r_chunk);
  void Seek(double p_seconds);

  [[nodiscard]] StreamState GetState() const { return m_state.load(); }
  [[nodiscard]] bool IsOpen() const;
  [[nodiscard]] bool InLoopRegion() const { return m_position >= m_loop_start && m_position < m_loop_end; }
  void SetLooping(bool p_loop);
  void SetLoopStart(double p_seconds);
  void SetLoopEnd(double p_seconds);
  // EndOfData back to Open when the position is before the end, or inside an active loop.
  void ResumeIfMoreData();

  [[nodiscard]] const std::string& GetErrorText() const { return m_error; }
  [[nodiscard]] const StreamInfo& GetInfo() const { return m_info; }
  [[nodiscard]] int64_t GetTotalFrames() const { return m_total_frames; }
  [[nodiscard]] int64_t GetPosition() const { return m_position; }
  [[nodiscard]] int64_t GetLoopStart() const { return m_loop_start; }
  [[nodiscard]] int64_t GetLoopEnd() const { return m_loop_end; }
  // The compressed data a memory stream decodes; null for a file stream.
  [[nodiscard]] const uint8_t* GetData() const { return m_data; }

  struct Decoder;  // the decoder's state, kept out of this header
  friend struct StreamCallbacks;

 protected:
  // Opens the decoder on the datasource with the callbacks of p_memory (memory callbacks) or of
  // the host; on success state Open and the information read; else Error. Returns the
  // decoder's code.
  int32_t OpenDecoder(void* p_datasource, bool p_memory);
  void SetState(StreamState p_state) { m_state.store(p_state); }

  const uint8_t* m_data = nullptr;  // memory streams: the compressed data
  int64_t m_data_size = 0;
  int64_t m_read_position = 0;
  std::unique_ptr<Decoder> m_decoder;
  bool m_has_decoder = false;
  int64_t m_encoded_length = 0;
  int64_t m_total_frames = 0;
  int64_t m_position = 0;
  int64_t m_loop_start = 0;
  int64_t m_loop_end = 0;
  bool m_loop = false;
  StreamInfo m_info;
  std::atomic<StreamState> m_state{StreamState::Closed};
  std::string m_error;
};

// A stream over compressed data in memory; the data must outlive the stream.
class VorbisMemoryStream final : public CompressedAudioStream {
 public:
  VorbisMemoryStream(const uint8_t* p_data, size_t p_size);
  void Open() override;
};

// A stream over a file the host opens (asynchronously or not) through its file callbacks.
class VorbisFileStream final : public CompressedAudioStream {
 public:
  explicit VorbisFileStream(std::string p_path);
  void Open() override;

 private:
  static void OnFileStreamOpened(void* p_file, void* p_stream);
  static void OnFileStreamOpenFailed(void* p_stream);

  std::string m_path;
};

// A whole decoded sound: one chunk of 16-bit samples with no device buffer, its memory from the
// library's allocator (freed with the chunk).
struct DecodedChunkDeleter {
  void operator()(AudioChunk* p_chunk) const;
};
using DecodedChunk = std::unique_ptr<AudioChunk, DecodedChunkDeleter>;

// Decodes compressed data in memory to one chunk; none (with the error logged) when it fails.
[[nodiscard]] DecodedChunk DecodeMemoryStreamToChunk(const uint8_t* p_data, size_t p_size);
// The duration, rate and channels of compressed data; false (error logged) when unreadable.
[[nodiscard]] bool GetMemoryStreamInfo(const uint8_t* p_data, size_t p_size, StreamInfo* out_info);
// The same for a file through the host's file callbacks; *out_info is filled when the host's open
// completes (at once with the default callbacks) and must live until then.
void GetFileStreamInfo(const char* p_path, StreamInfo* out_info);

}  // namespace audio
