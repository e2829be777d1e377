// The asynchronous decodes: one job per call, owning a copy of the bytes.

#include "runner/graphics/Image_Decode_Jobs.h"

#include <memory>
#include <utility>
#include <vector>

namespace graphics {

namespace {

using Decoder = ImageResult<DecodedImage> (*)(std::span<const uint8_t> p_data, int p_halvings);

// One format's decode followed by the halvings the job asks for.
template <ImageResult<DecodedImage> (*kDecode)(std::span<const uint8_t>)>
ImageResult<DecodedImage> DecodeHalved(std::span<const uint8_t> p_data, int p_halvings) {
  // The decoder is a template argument, so each instantiation is a plain function that fits the
  // Decoder pointer.
  ImageResult<DecodedImage> result = kDecode(p_data);
  if (result.Ok()) HalveDecodedImage(*result.value, p_halvings);
  return result;
}

bool Queue(Decoder p_decoder, std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
           const ImageDecodeJob& p_job) {
  // Checked before the copy, so a refused call costs no allocation.
  if (p_data.empty() || !p_completion || p_job.submit == nullptr) return false;
  // std::function needs a copyable closure; sharing the bytes means that copying the job does not
  // duplicate the file. The caller may release its own data once the call returns.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(p_data.begin(), p_data.end());
  // Copied out because p_job is a reference that may be gone when the job runs.
  const int halvings = p_job.halvings;
  return p_job.submit([p_decoder, bytes, halvings, completion = std::move(p_completion)] {
    // A refused decode arrives here too, as a result carrying its error.
    completion(p_decoder(*bytes, halvings));
  });
}

}  // namespace

bool DecodePngAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                    const ImageDecodeJob& p_job) {
  return Queue(DecodeHalved<DecodePng>, p_data, std::move(p_completion), p_job);
}

bool DecodeQoiImageAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                         const ImageDecodeJob& p_job) {
  return Queue(DecodeHalved<DecodeQoiImage>, p_data, std::move(p_completion), p_job);
}

bool DecodeImageAsync(std::span<const uint8_t> p_data, ImageDecodeCompletion p_completion,
                      const ImageDecodeJob& p_job) {
  // DecodeImage already takes the halvings; wrapping it like the others would halve twice.
  return Queue(DecodeImage, p_data, std::move(p_completion), p_job);
}

}  // namespace graphics
