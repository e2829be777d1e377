#pragma once
// A WAV file the silent device writes its mixed blocks into: a testing aid, so that a headless
// run's sound can be heard and measured afterwards. The header's sizes are written when the file
// is closed; a file cut short by a crash still holds every block written before it.
//
// Invariants: only integer PCM formats of 8 or 16 bits (the device's output formats) are
// written; the data size never passes the 32-bit limit of the header (further blocks are dropped).
//
// Threads: whichever thread mixes the silent device; one at a time.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace audio {

class WavFileWriter {
 public:
  WavFileWriter() = default;
  // The writer owns its file: a copy would close it twice.
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;
  // Opens (truncates) the file and writes a header for the format; false when it cannot.
  [[nodiscard]] bool Open(const std::string& p_path, int32_t p_channels, int32_t p_bits, int32_t p_rate);
  void Append(std::span<const uint8_t> p_bytes);
  // Writes the sizes into the header and closes the file.
  void Close();
  ~WavFileWriter() { Close(); }
  [[nodiscard]] bool IsOpen() const { return m_file != nullptr; }

 private:
  FILE* m_file = nullptr;
  uint32_t m_data_bytes = 0;
};

}  // namespace audio
