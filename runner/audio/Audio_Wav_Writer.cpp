// A WAV file written block by block: header first, sizes patched when it closes.
#include "runner/audio/Audio_Wav_Writer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace audio {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr long kRiffSizeAt = 4;
constexpr long kDataSizeAt = 40;
constexpr uint16_t kWriterIntegerPcm = 1;

// Stores the low byte first whatever the host's byte order: 36 becomes the hex bytes 24 00 00 00.
void PutU32(uint8_t* r_at, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) r_at[i] = uint8_t(p_value >> (8 * i));
}
void PutU16(uint8_t* r_at, uint16_t p_value) {
  r_at[0] = uint8_t(p_value);
  r_at[1] = uint8_t(p_value >> 8);
}

// Moves the file position and does not put it back, so it may run only after the last block, as in
// Close.
void WriteU32At(FILE* p_file, long p_offset, uint32_t p_value) {
  uint8_t bytes[4];
  PutU32(bytes, p_value);
  if (std::fseek(p_file, p_offset, SEEK_SET) == 0) (void)std::fwrite(bytes, 1, sizeof bytes, p_file);
}

}  // namespace

bool WavFileWriter::Open(const std::string& p_path, int32_t p_channels, int32_t p_bits, int32_t p_rate) {
  Close();
  // Tested before fopen, because mode "wb" would already have emptied an existing file.
  if ((p_bits != 8 && p_bits != 16) || p_channels <= 0 || p_rate <= 0) return false;
  m_file = std::fopen(p_path.c_str(), "wb");
  if (m_file == nullptr) return false;
  std::array<uint8_t, kHeaderBytes> header{};
  // Bytes per frame: 2 channels of 16 bits give 4, and at a rate of 44100 the byte rate below is
  // 176400.
  const uint16_t block_align = uint16_t(p_channels * p_bits / 8);
  std::copy_n("RIFF", 4, header.begin());
  PutU32(&header[4], kHeaderBytes - 8);
  std::copy_n("WAVEfmt ", 8, header.begin() + 8);
  PutU32(&header[16], 16);
  PutU16(&header[20], kWriterIntegerPcm);
  PutU16(&header[22], uint16_t(p_channels));
  PutU32(&header[24], uint32_t(p_rate));
  PutU32(&header[28], uint32_t(p_rate) * block_align);
  PutU16(&header[32], block_align);
  PutU16(&header[34], uint16_t(p_bits));
  std::copy_n("data", 4, header.begin() + 36);
  PutU32(&header[40], 0);
  m_data_bytes = 0;
  return std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
}

void WavFileWriter::Append(std::span<const uint8_t> p_bytes) {
  if (m_file == nullptr) return;
  // Leaves room for the header, so the sum in Close cannot wrap. A block that does not fit is
  // dropped whole.
  if (p_bytes.size() > std::numeric_limits<uint32_t>::max() - kHeaderBytes - m_data_bytes) return;
  // Counts what fwrite took, not what was asked, so a short write still leaves matching sizes.
  m_data_bytes += uint32_t(std::fwrite(p_bytes.data(), 1, p_bytes.size(), m_file));
}

void WavFileWriter::Close() {
  if (m_file == nullptr) return;
  // The first size leaves out its own 8 leading bytes: 1000 data bytes give 1036 here and 1000 at
  // offset 40.
  WriteU32At(m_file, kRiffSizeAt, kHeaderBytes - 8 + m_data_bytes);
  WriteU32At(m_file, kDataSizeAt, m_data_bytes);
  std::fclose(m_file);
  m_file = nullptr;
}

}  // namespace audio
