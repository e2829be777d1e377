/*
 * Decodes Ogg Vorbis data through Tremor into chunks of 16-bit samples, from memory or from a file
 * reached by the host's callbacks. Opening attaches a decoder and reads rate, channels and
 * lengths; Decode then appends frames to a chunk until it is full or the data ends, jumping back
 * at the loop end when looping. The stream's state decides what is allowed: decoding needs Open,
 * while seeking also works at EndOfData and can lead back to Open. Any decoder error releases the
 * decoder and leaves the stream in Error. The functions at the end decode a whole sound or read
 * its information in one go.
 */
#include "runner/audio/Audio_Stream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/audio/Audio_Library.h"

namespace audio {

// The file may be passed to the decoder library only while m_has_decoder is set; before opening
// and after ov_clear it holds nothing usable.
struct CompressedAudioStream::Decoder {
  OggVorbis_File file{};
};

namespace {

struct ErrorText {
  int32_t code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {-1, "The call returned a 'false' status.\n"},
    {-2, "Reached end of file.\n"},
    {-3,
     "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
     "recapture, or a corrupt page)\n"},
    {-128, "A read from media returned an error.\n"},
    {-129, "Internal logic fault; indicates a bug or heap/stack corruption.\n"},
    {-130, "The bitstream makes use of a feature not implemented in this library version.\n"},
    {-131, "Invalid argument value.\n"},
    {-132, "Bitstream/page/packet is not Vorbis data.\n"},
    {-133, "Invalid Vorbis bitstream header.\n"},
    {-134, "Vorbis version mismatch.\n"},
    {-135, "Packet data submitted to vorbis_synthesis is not audio data.\n"},
    {-136, "Invalid packet submitted to vorbis_synthesis.\n"},
    {-137, "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n"},
    {-138, "Bitstream is not seekable.\n"},
};

// Whole frames of a time at a rate.
int64_t FramesOf(int32_t p_rate, double p_seconds) {
  // The cast below drops the fraction: 0.5 seconds at 44100 is frame 22050, and anything shorter
  // than one frame is 0.
  const double frames = double(p_rate) * p_seconds;
  // Converting a double outside the int64 range is undefined, so huge times become a very large
  // frame number. Huge negative times and NaN, which fails both comparisons, become 0.
  if (!(frames > -9.2e18 && frames < 9.2e18)) return frames > 0 ? INT64_MAX / 2 : 0;
  return int64_t(frames);
}

// Logs the text, or keeps it as the stream's error.
void ReportStreamError(CompressedAudioStream* p_stream, const char* p_text) {
  // With a stream this also clears its decoder, so the caller must return at once and not touch
  // the file again.
  if (p_stream != nullptr)
    p_stream->SetError(p_text);
  else
    Log(LogLevel::Error, "%s", p_text);
}

// Reads rate, channels and lengths from an open decoder; false at the first failure, which
// goes to ReportStreamError. With a stream the lengths and the loop end are stored there.
bool ReadStreamInfo(OggVorbis_File& p_file, StreamInfo& r_info, CompressedAudioStream* p_stream,
                    int64_t* out_encoded, int64_t* out_total) {
  vorbis_info* info = ov_info(&p_file, -1);
  if (info == nullptr) return ReportStreamError(p_stream, "Failed to retrieve vorbis info\n"), false;
  // Rate and channels are stored before they are checked, so a failing call may leave them set.
  r_info.rate = int32_t(info->rate);
  r_info.channels = info->channels;
  if (info->rate <= 0) return ReportStreamError(p_stream, "Sample rate was invalid\n"), false;
  if (info->channels <= 0) return ReportStreamError(p_stream, "Number of channels was invalid\n"), false;
  const int64_t encoded = ov_raw_total(&p_file, -1);
  // OV_EINVAL, the answer for data that cannot be seeked, is itself negative, so it is tested
  // first to get its own message.
  if (encoded == OV_EINVAL)
    return ReportStreamError(p_stream, "Failed to read the length of the encoded stream\n"), false;
  if (encoded <= 0) return ReportStreamError(p_stream, "Encoded stream contained no data\n"), false;
  const int64_t total = ov_pcm_total(&p_file, -1);
  if (total == OV_EINVAL)
    return ReportStreamError(p_stream, "Failed to read the length of the decoded stream\n"), false;
  if (total <= 0) return ReportStreamError(p_stream, "Decoded stream contained no data\n"), false;
  // 88200 frames at a rate of 44100 last 2 seconds; the rate was checked above, so this never
  // divides by zero.
  r_info.duration = double(total) / double(r_info.rate);
  if (out_encoded != nullptr) *out_encoded = encoded;
  if (out_total != nullptr) *out_total = total;
  return true;
}

}  // namespace

// The decoder's callbacks: over the stream's memory, or over the host's file callbacks.
struct StreamCallbacks {
  static size_t MemoryStreamRead(void* p_destination, size_t p_size, size_t p_count, void* p_stream) {
    auto* stream = static_cast<CompressedAudioStream*>(p_stream);
    const int64_t left = stream->m_data_size - stream->m_read_position;
    // Keeps p_size * p_count below from wrapping around to a small number.
    if (p_size != 0 && p_count > SIZE_MAX / p_size) p_count = SIZE_MAX / p_size;
    // At the end of the data this is 0, which the decoder takes as end of file.
    const size_t bytes =
        size_t(std::clamp<int64_t>(left, 0, int64_t(std::min<size_t>(p_size * p_count, INT64_MAX))));
    if (bytes > 0) std::memcpy(p_destination, stream->m_data + stream->m_read_position, bytes);
    // The result counts bytes, which matches a count of items when p_size is 1.
    stream->m_read_position += int64_t(bytes);
    return bytes;
  }
  static int MemoryStreamSeek(void* p_stream, ogg_int64_t p_offset, int p_whence) {
    auto* stream = static_cast<CompressedAudioStream*>(p_stream);
    int64_t position = 0;
    if (p_whence == SEEK_SET)
      position = p_offset;
    else if (p_whence == SEEK_CUR)
      position = stream->m_read_position + p_offset;
    else if (p_whence == SEEK_END)
      position = stream->m_data_size + p_offset;
    else
      return -1;
    if (position >= 0 && position <= stream->m_data_size) {
      stream->m_read_position = position;
      return 0;
    }
    // A seek out of range fails but still moves to the nearer end: with 100 bytes, a seek to 120
    // leaves the position at 100 and returns -1.
    stream->m_read_position = position > stream->m_data_size ? stream->m_data_size : 0;
    return -1;
  }
  // The stream only points at the memory, so there is nothing to release.
  static int MemoryStreamClose(void*) { return 0; }
  static long MemoryStreamTell(void* p_stream) {
    return long(static_cast<CompressedAudioStream*>(p_stream)->m_read_position);
  }

  static size_t HostRead(void* p_destination, size_t p_size, size_t p_count, void* p_file) {
    return Library().filesystem.read(p_destination, p_size, p_count, p_file);
  }
  static int HostSeek(void* p_file, ogg_int64_t p_offset, int p_whence) {
    // The host's seek takes a 32-bit offset; a larger one is refused, as cutting it down would
    // land at a wrong place.
    if (p_offset > INT32_MAX || p_offset < INT32_MIN) return -1;
    return Library().filesystem.seek(p_file, int32_t(p_offset), p_whence) == 0 ? 0 : -1;
  }
  // Runs from within ov_clear, so once a decoder has been opened on a file, clearing the decoder
  // also closes the file.
  static int HostClose(void* p_file) {
    Library().filesystem.close(p_file);
    return 0;
  }
  static long HostTell(void* p_file) { return Library().filesystem.tell(p_file); }

  static constexpr ov_callbacks kMemory{MemoryStreamRead, MemoryStreamSeek, MemoryStreamClose,
                                        MemoryStreamTell};
  static constexpr ov_callbacks kHost{HostRead, HostSeek, HostClose, HostTell};
};

const char* VorbisErrorText(int32_t p_code) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.code == p_code) return entry.text;
  return "Unknown error code.\n";
}

// ---- Stream ---------------------------------------------------------------------------------

CompressedAudioStream::CompressedAudioStream() : m_decoder(std::make_unique<Decoder>()) {}

CompressedAudioStream::~CompressedAudioStream() {
  if (m_has_decoder) ov_clear(&m_decoder->file);
}

// EndOfData counts as open because the decoder is still attached and a seek or a loop change can
// resume it.
bool CompressedAudioStream::IsOpen() const {
  const StreamState state = GetState();
  return state == StreamState::Open || state == StreamState::EndOfData;
}

// Returns the open code, which also tells who owns the datasource: after a nonzero code it is
// still the caller's, after 0 it belongs to the decoder.
int32_t CompressedAudioStream::OpenDecoder(void* p_datasource, bool p_memory) {
  const int code = ov_open_callbacks(p_datasource, &m_decoder->file, nullptr, 0,
                                     p_memory ? StreamCallbacks::kMemory : StreamCallbacks::kHost);
  if (code != 0) {
    SetError(VorbisErrorText(code));
    return code;
  }
  // The flag and the Open state must be set before ReadStreamInfo: if that fails, SetError
  // releases the decoder only when both say it is there.
  m_has_decoder = true;
  SetState(StreamState::Open);
  // A failure here still returns 0. The stream is then in Error and its file already closed by
  // ov_clear, so a nonzero code would make the caller close it a second time.
  if (ReadStreamInfo(m_decoder->file, m_info, this, &m_encoded_length, &m_total_frames))
    m_loop_end = m_total_frames;
  return 0;
}

void CompressedAudioStream::Close() {
  // IsOpen looks at the state, so the decoder has to be released before the state changes.
  if (m_has_decoder && IsOpen()) {
    ov_clear(&m_decoder->file);
    m_has_decoder = false;
  }
  SetState(StreamState::Closed);
}

void CompressedAudioStream::SetError(const std::string& p_text) {
  // Same order as in Close: release first, then change the state.
  if (m_has_decoder && IsOpen()) {
    ov_clear(&m_decoder->file);
    m_has_decoder = false;
  }
  m_error = p_text;
  SetState(StreamState::Error);
}

void CompressedAudioStream::Decode(AudioChunk& r_chunk) {
  // In any other state the chunk is left untouched, without even a marker.
  if (GetState() != StreamState::Open || !m_has_decoder) return;
  r_chunk.SetFormat(m_info.rate, m_info.channels, 2);
  const uint64_t frame_bytes = uint64_t(m_info.channels) * 2;
  // Ties this place in the chunk to the stream position: with 4000 bytes used in stereo, frame
  // 1000 of the chunk starts at m_position.
  r_chunk.AddMarker(r_chunk.used / frame_bytes, uint64_t(m_position));
  while (true) {
    // Whole frames only: a partial frame at the end of a chunk would be lost.
    uint64_t request = r_chunk.FreeBytes() / frame_bytes * frame_bytes;
    if (request == 0) return;
    // The request is cut so that a read cannot run past the loop end: at frame 900 with the end at
    // 1000, stereo asks for at most 400 bytes.
    if (m_loop && InLoopRegion())
      request = std::min(request, uint64_t(m_loop_end - m_position) * frame_bytes);
    int bitstream = 0;
    // One read may return less than was asked for, which is why the outer loop goes on until the
    // chunk is full.
    const long read = ov_read(&m_decoder->file, reinterpret_cast<char*>(r_chunk.WritePointer()),
                              int(std::min<uint64_t>(request, INT32_MAX)), &bitstream);
    if (read == 0) return SetState(StreamState::EndOfData);
    // Every negative code is final here, including the one for an interruption in the data.
    if (read < 0) return SetError(VorbisErrorText(int32_t(read)));
    r_chunk.AddUsed(uint64_t(read));
    const int64_t before = m_position;
    m_position = ov_pcm_tell(&m_decoder->file);
    // Only crossing the loop end jumps back; playback that starts beyond it runs on to the end of
    // the stream.
    if (!(m_loop && before < m_loop_end && m_position >= m_loop_end)) continue;
    const int code = ov_pcm_seek(&m_decoder->file, m_loop_start);
    if (code != 0) return SetError(VorbisErrorText(code));
    // The position is read back from the decoder, and the new marker records that the following
    // frames continue from there and not from the loop end.
    m_position = ov_pcm_tell(&m_decoder->file);
    r_chunk.AddMarker(r_chunk.used / frame_bytes, uint64_t(m_position));
  }
}

void CompressedAudioStream::Seek(double p_seconds) {
  if (!IsOpen() || !m_has_decoder) return;
  const int64_t target = FramesOf(m_info.rate, p_seconds);
  // Already at the target, so neither the decoder nor the state changes.
  if (target == m_position) return;
  const int code = ov_pcm_seek(&m_decoder->file, target);
  // A failed seek is not recoverable: SetError releases the decoder and the stream has to be
  // opened again.
  if (code != 0) return SetError(VorbisErrorText(code));
  m_position = ov_pcm_tell(&m_decoder->file);
  ResumeIfMoreData();
}

void CompressedAudioStream::SetLooping(bool p_loop) {
  m_loop = p_loop;
  ResumeIfMoreData();
}

void CompressedAudioStream::SetLoopStart(double p_seconds) {
  int64_t start = FramesOf(m_info.rate, p_seconds);
  if (start >= m_total_frames)
    start = std::max<int64_t>(m_total_frames - 1, 0);
  else if (start < 0)
    start = 0;
  else if (start >= m_loop_end)
    start = std::max<int64_t>(m_loop_end - 1, 0);
  m_loop_start = start;
  ResumeIfMoreData();
}

// A time that comes to frame 0 selects the end of the stream. An end at or before the loop start
// becomes the frame after it: with the start at 300, an end of 200 becomes 301, so the loop keeps
// one frame.
void CompressedAudioStream::SetLoopEnd(double p_seconds) {
  int64_t end = FramesOf(m_info.rate, p_seconds);
  if (end == 0 || end > m_total_frames)
    end = m_total_frames;
  else if (end < 0)
    end = 1;
  else if (end <= m_loop_start)
    end = std::min(m_total_frames, m_loop_start + 1);
  m_loop_end = end;
  ResumeIfMoreData();
}

void CompressedAudioStream::ResumeIfMoreData() {
  // Only EndOfData can resume; Error and Closed have no decoder to read from.
  if (GetState() != StreamState::EndOfData) return;
  // A stream of 1000 frames that ended and was seeked back to 400 has frames left and becomes Open
  // again.
  if (m_position < m_total_frames || (m_loop && InLoopRegion())) SetState(StreamState::Open);
}

// ---- Memory and file streams ----------------------------------------------------------------

VorbisMemoryStream::VorbisMemoryStream(const uint8_t* p_data, size_t p_size) {
  // The bytes are not copied, so they must outlive the stream.
  m_data = p_data;
  m_data_size = int64_t(p_size);
  m_encoded_length = int64_t(p_size);
}

void VorbisMemoryStream::Open() {
  SetState(StreamState::Opening);
  // The callbacks read from this position, so opening again starts at the first byte.
  m_read_position = 0;
  (void)OpenDecoder(this, true);
}

VorbisFileStream::VorbisFileStream(std::string p_path) : m_path(std::move(p_path)) {}

void VorbisFileStream::Open() {
  SetState(StreamState::Opening);
  // The outcome arrives through one of the two callbacks, which receive this stream as a plain
  // pointer; the stream must stay alive until then.
  Library().filesystem.open(m_path.c_str(), this, OnFileStreamOpened, OnFileStreamOpenFailed);
}

void VorbisFileStream::OnFileStreamOpened(void* p_file, void* p_stream) {
  auto* stream = static_cast<VorbisFileStream*>(p_stream);
  // A failed open leaves the file to us; ov_clear closes it once the decoder holds it.
  if (stream->OpenDecoder(p_file, false) != 0) Library().filesystem.close(p_file);
}

void VorbisFileStream::OnFileStreamOpenFailed(void* p_stream) {
  static_cast<VorbisFileStream*>(p_stream)->SetError("Failed to open file stream");
}

// ---- Whole sounds and information -----------------------------------------------------------

void DecodedChunkDeleter::operator()(AudioChunk* p_chunk) const {
  if (p_chunk == nullptr) return;
  // The samples came from AllocateBytes and go back through its counterpart, while the chunk
  // object itself came from new.
  FreeBytes(p_chunk->data);
  std::unique_ptr<AudioChunk> owned(p_chunk);
}

DecodedChunk DecodeMemoryStreamToChunk(const uint8_t* p_data, size_t p_size) {
  VorbisMemoryStream stream(p_data, p_size);
  stream.Open();
  // Past this check the rate, channels and lengths are known to be positive, so the division by
  // channels below is valid.
  if (stream.GetState() != StreamState::Open) {
    Log(LogLevel::Error, "%s", stream.GetErrorText().c_str());
    return nullptr;
  }
  // The length comes from the data: a sound too long for one device buffer is refused.
  const uint64_t channels = uint64_t(stream.GetInfo().channels);
  const uint64_t frames = uint64_t(stream.GetTotalFrames());
  // Dividing the limit avoids overflow in a product of untested sizes. In stereo up to 1073741823
  // frames pass, which is 4294967292 bytes and still fits 32 bits.
  if (frames > UINT32_MAX / 2 / channels) {
    Log(LogLevel::Error, "Error: Memory stream is too long to decode whole\n");
    return nullptr;
  }
  const uint64_t bytes = channels * frames * 2;
  DecodedChunk chunk(new AudioChunk);
  // The chunk already owns this memory, so each early return below frees it.
  chunk->data = static_cast<uint8_t*>(AllocateBytes(bytes));
  if (chunk->data == nullptr) {
    Log(LogLevel::Error, "Error: Memory stream is too long to decode whole\n");
    return nullptr;
  }
  chunk->capacity = bytes;
  // The capacity is exactly the sound's length, so Decode normally stops because the chunk is full
  // and the state stays Open.
  stream.Decode(*chunk);
  if (stream.GetState() == StreamState::Error) {
    Log(LogLevel::Error, "%s", stream.GetErrorText().c_str());
    return nullptr;
  }
  // A length that differs is only logged; the chunk is still returned, and used tells how much of
  // it holds samples.
  if (chunk->used != chunk->capacity || stream.GetPosition() != stream.GetTotalFrames())
    Log(LogLevel::Warning, "Warning: Memory stream did not finish where expected\n");
  stream.Close();
  return chunk;
}

bool GetMemoryStreamInfo(const uint8_t* p_data, size_t p_size, StreamInfo* out_info) {
  VorbisMemoryStream stream(p_data, p_size);
  stream.Open();
  if (!stream.IsOpen()) {
    Log(LogLevel::Error, "%s", stream.GetErrorText().c_str());
    return false;
  }
  // With a null out_info the call just tells whether the data opens as a valid stream.
  if (out_info != nullptr) *out_info = stream.GetInfo();
  stream.Close();
  return true;
}

namespace {

void OnInfoFileOpened(void* p_file, void* p_info) {
  OggVorbis_File file{};
  const int code = ov_open_callbacks(p_file, &file, nullptr, 0, StreamCallbacks::kHost);
  if (code != 0) {
    // The decoder did not take the file, so it is closed here; on the other path ov_clear closes
    // it.
    Library().filesystem.close(p_file);
    Log(LogLevel::Error, "Error: Failed to open file stream: %s", VorbisErrorText(code));
    return;
  }
  StreamInfo info;
  (void)ReadStreamInfo(file, info, nullptr, nullptr, nullptr);
  // Copied also when ReadStreamInfo logged a failure; the info then holds the fields read up to
  // that point.
  if (p_info != nullptr) *static_cast<StreamInfo*>(p_info) = info;
  ov_clear(&file);
}

void OnInfoFileOpenFailed(void*) {
  Log(LogLevel::Error, "Error: Failed to open file stream\n");
}

}  // namespace

void GetFileStreamInfo(const char* p_path, StreamInfo* out_info) {
  // out_info must stay valid until a callback has run, and is left untouched when the file cannot
  // be opened.
  Library().filesystem.open(p_path, out_info, OnInfoFileOpened, OnInfoFileOpenFailed);
}

}  // namespace audio
