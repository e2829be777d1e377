#pragma once
// WAV images to device buffers: an uncompressed sound is held in memory as a RIFF/WAVE image;
// its integer PCM samples become one device buffer that the sound's voices play.
//
// Invariants: the image is outside input. Every chunk header and body is checked against the
// bytes present before it is read; a size that reaches past the end refuses the whole image.
// The buffer points into the image (no copy), so the image must outlive the buffer.
//
// Threads: the main thread, with a current device context.

#include <cstddef>
#include <cstdint>

namespace audio {

// The device buffer id of the image's samples, or 0 when the image cannot be used.
[[nodiscard]] uint32_t LoadWavImage(const uint8_t* p_image, size_t p_size);

// One device buffer of mono or stereo, 8- or 16-bit samples; 0 for any other layout or when the
// device layer reports an error.
[[nodiscard]] uint32_t CreateBufferFromPcm(const uint8_t* p_samples, uint32_t p_size, int32_t p_channels,
                                           int32_t p_bits, float p_sample_rate);

}  // namespace audio
