#pragma once
// The GIF encoder behind the gif_* built-ins: the fixed 3-3-2 palette, the NeuQuant
// quantiser (a network of 256 neurons, three of them reserved: black, white and the frame's
// first sampled colour), and a writer that gathers frames in giflib's file record and writes the
// whole GIF89a stream into a grow buffer at the end.
//
// Colour words: byte 0 red, byte 1 green, byte 2 blue (byte 3 alpha, ignored). The network sees
// a pixel as (blue, green, red): component 0 is blue, component 2 red.
//
// Invariants: a writer's frames all have the GIF's size; every frame carries the looping
// application extension and a graphics control extension with its delay. A writer not finished
// when it goes frees its frames and buffer without writing anything.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

struct GifFileType;

namespace builtins {

inline constexpr int32_t kGifNeurons = 256;
inline constexpr int32_t kGifReservedNeurons = 3;
inline constexpr int32_t kGifMinQuantisedPixels = 503;  // the largest of the learning steps
inline constexpr int32_t kGifMaxSide = 65535;           // the format's 16-bit sizes

// The fixed palette's index of a colour word.
[[nodiscard]] uint8_t GifFixedIndex(uint32_t p_colour);
// The network's sampling factor for a quantised frame's quality (1, 2, 3; others as 2).
[[nodiscard]] int32_t GifSampleFactor(int32_t p_quality);

class NeuQuantNet {
 public:
  // The network over p_pixels (kept by reference until the map is built), learning from one in
  // p_sample_factor pixels.
  NeuQuantNet(std::span<const uint32_t> p_pixels, int32_t p_sample_factor);

  void Learn();
  // The winning neuron for a pixel, by distance less bias, over the learning neurons.
  [[nodiscard]] int32_t Contest(double p_c0, double p_c1, double p_c2);
  // Rounds the network into the colour map, sorts it by the middle component and indexes it.
  void BuildIndex();
  // The sorted map's position of the entry nearest to the colour.
  [[nodiscard]] int32_t MapColour(int32_t p_c0, int32_t p_c1, int32_t p_c2) const;
  // Sorted entry p_position: {component 0, component 1, component 2, neuron}.
  [[nodiscard]] const int32_t* Entry(int32_t p_position) const { return m_map[p_position]; }
  [[nodiscard]] const double* Neuron(int32_t p_index) const { return m_network[p_index]; }

 private:
  void Alter(int32_t p_neuron, double p_weight, const double* p_pixel);

  std::span<const uint32_t> m_pixels;
  int32_t m_sample_factor;
  double m_network[kGifNeurons][3] = {};
  double m_bias[kGifNeurons] = {};
  double m_freq[kGifNeurons] = {};
  int32_t m_map[kGifNeurons][4] = {};
  int32_t m_index[kGifNeurons] = {};
};

// Frame settings of gif_add_surface.
struct GifFrameDef {
  int32_t delay = 0;  // hundredths of a second
  int32_t x = 0;      // the source pixel of the frame's top-left corner
  int32_t y = 0;
  int32_t quality = 2;  // 0: fixed palette; 1, 2, 3: sampling factors 30, 10, 1; else 10
};

enum class GifStatus { kOk, kTooSmall, kNoMemory };

class GifWriter {
 public:
  GifWriter() = default;
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Opens the encoder on a new grow buffer; false when it cannot.
  [[nodiscard]] bool Open(int32_t p_width, int32_t p_height);
  // The background is the fixed palette's index of the colour.
  void SetBackground(uint32_t p_colour);
  // Appends a frame taken from p_source (p_source_width x p_source_height colour words).
  [[nodiscard]] GifStatus AddFrame(std::span<const uint32_t> p_source, int32_t p_source_width,
                                   int32_t p_source_height, const GifFrameDef& p_def);
  // Writes the whole GIF into the buffer and closes the encoder; the buffer's index, or -1.
  [[nodiscard]] int32_t Finish();

  [[nodiscard]] int32_t Buffer() const { return m_buffer; }

 private:
  static int WriteBytes(GifFileType* p_gif, const unsigned char* p_bytes, int p_count);

  GifFileType* m_gif = nullptr;
  int32_t m_buffer = -1;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint8_t m_background = 0;
  bool m_discard = false;  // set while closing unfinished: nothing more reaches the buffer
};

}  // namespace builtins
