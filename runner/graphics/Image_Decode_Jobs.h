#pragma once
// Decoding an image on a job thread: PNG, the QOI-like images, and any container by its first
// bytes. Each entry point copies the bytes, queues one decode job through the job service it is
// given and returns at once; the job decodes, halves the image as often as asked (the texture
// global scale) and calls the completion with the image or the reason it was refused.
//
// Invariants: a job touches only its own copy of the bytes; the completion runs exactly once
// for every accepted call, on the job thread, and owns the pixels it receives. A call that is
// refused (no bytes, no completion, the job not queued) never calls the completion.
//
// Threads: the entry points may be called from any thread; completions run on a job thread.

#include <cstdint>
#include <functional>
#include <span>

#include "runner/graphics/Image_Codecs.h"

namespace graphics {

// Runs a job on a job thread; false when it cannot be queued.
using ImageJobSubmit = bool (*)(std::function<void()> p_job);
// The end of a decode: the image, or the reason it was refused. The caller's state travels in
// the closure.
using ImageDecodeCompletion = std::function<void(ImageResult<DecodedImage> p_result)>;

// What every asynchronous decode needs: the job service and how often to halve the image.
struct ImageDecodeJob {
  ImageJobSubmit submit = nullptr;
  int halvings = 0;  // each halving box-filters the image to half its size while both sides are at least 2
};

// A PNG image; false when it is refused before queueing (see the opening comment).
[[nodiscard]] bool DecodePngAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                                  const ImageDecodeJob& p_job);
// A "fioq" or "2zoq" image; false when it is refused before queueing.
[[nodiscard]] bool DecodeQoiImageAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                                       const ImageDecodeJob& p_job);
// Any container DecodeImage reads, told by its first bytes on the job thread.
[[nodiscard]] bool DecodeImageAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                                    const ImageDecodeJob& p_job);

}  // namespace graphics
