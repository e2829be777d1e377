// The GIF encoder: the fixed palette, NeuQuant, and frames through giflib into a grow buffer.
#include "runner/builtins/Gif_Encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/data/Data.h"

namespace builtins {

namespace {

constexpr int32_t kHighestPosition = 255;
constexpr int32_t kLearningCycles = 100;
// The neighbourhood radius is kept with six fractional bits, so its decay can act in steps smaller
// than one neuron. It starts at 32 << 6 = 2048.
constexpr int32_t kRadiusBiasShift = 6;
constexpr int32_t kInitialBiasRadius = 32 << kRadiusBiasShift;
constexpr int32_t kRadiusDecrement = 30;
// Divided by kAlphaScale this is a first learning rate of 1.0.
constexpr int32_t kInitialAlpha = 1 << 10;
constexpr double kAlphaScale = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr int32_t kPrimes[] = {499, 491, 487};
constexpr int32_t kLastPrime = 503;
// Above the largest possible distance between two colours, 3 * 255 = 765, so a search over byte
// components finds an entry.
constexpr int32_t kMapSearchStart = 1000;

constexpr int32_t kColourResolution = 8;
constexpr int32_t kGrowBufferKind = 1;
constexpr int32_t kGifBufferBytes = 16384;
// The array is 12 bytes long with its terminating zero; AddFrame passes only the 11 characters.
constexpr unsigned char kLoopApplication[] = "NETSCAPE2.0";
constexpr unsigned char kLoopForever[] = {1, 0, 0};

uint8_t Channel(uint32_t p_colour, int p_byte) {
  return uint8_t(p_colour >> (8 * p_byte));
}

// The fixed palette as a giflib colour map.
ColorMapObject* FixedPaletteMap() {
  GifColorType colours[kGifNeurons];
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t g = 0; g < 8; ++g)
      for (int32_t b = 0; b < 4; ++b) {
        // The index layout must match GifFixedIndex, or pixels would point at the wrong colours.
        // Each entry is the middle of its cell: r = 0 gives 15, r = 7 gives 239, and b = 0 gives
        // 31.
        GifColorType& colour = colours[r * 32 + g * 4 + b];
        colour.Red = GifByteType(std::floor((r + 0.5) * 255 * 0.125));
        colour.Green = GifByteType(std::floor((g + 0.5) * 255 * 0.125));
        colour.Blue = GifByteType(std::floor((b + 0.5) * 255 * 0.25));
      }
  // giflib copies the colours, so the local array may go out of scope. The result is null when
  // allocation fails, which Open checks.
  return GifMakeMapObject(kGifNeurons, colours);
}

}  // namespace

// Red and green keep eight levels and blue four. For red 200, green 100, blue 50 the levels are 6,
// 3 and 0, so the index is 6 * 32 + 3 * 4 + 0 = 204. The largest is 224 + 28 + 3 = 255, which fits
// the byte.
uint8_t GifFixedIndex(uint32_t p_colour) {
  const float red = Channel(p_colour, 0), green = Channel(p_colour, 1), blue = Channel(p_colour, 2);
  return uint8_t(int32_t(std::floor(red * 8.0f / 256.0f)) * 32 +
                 int32_t(std::floor(green * 8.0f / 256.0f)) * 4 + int32_t(std::floor(blue * 4.0f / 256.0f)));
}

// Learn divides the pixel count by this factor, so a smaller one learns longer. A 100 x 100 frame
// gives 333 samples at 30, 1000 at 10 and 10000 at 1.
int32_t GifSampleFactor(int32_t p_quality) {
  switch (p_quality) {
    case 1:
      return 30;
    case 3:
      return 1;
    default:
      return 10;
  }
}

// --- NeuQuant ------------------------------------------------------------------------------------

NeuQuantNet::NeuQuantNet(std::span<const uint32_t> p_pixels, int32_t p_sample_factor)
    : m_pixels(p_pixels), m_sample_factor(std::max(p_sample_factor, 1)) {
  // Neuron 0 is black through the zeroed array and neuron 1 becomes white here. Neuron 2 stays
  // black until Learn stores the first sample in it.
  for (int32_t c = 0; c < 3; ++c) m_network[1][c] = 255.0;
  // The learning neurons start evenly spaced along the grey line, from 0 at neuron 3 to about 254
  // at neuron 255.
  for (int32_t i = kGifReservedNeurons; i < kGifNeurons; ++i)
    for (int32_t c = 0; c < 3; ++c) m_network[i][c] = double(i - kGifReservedNeurons) * 255.0 / 253.0;
  for (int32_t i = 0; i < kGifNeurons; ++i) m_freq[i] = 1.0 / kGifNeurons;
}

// Moves a neuron the given fraction of the way to the pixel: with weight 0.5 a component of 100
// facing 200 becomes 150, and weight 1 lands on the pixel.
void NeuQuantNet::Alter(int32_t p_neuron, double p_weight, const double* p_pixel) {
  for (int32_t c = 0; c < 3; ++c) m_network[p_neuron][c] -= (m_network[p_neuron][c] - p_pixel[c]) * p_weight;
}

// Tracks two winners. The plainly nearest neuron has its frequency raised and its bias lowered,
// while the one returned for training is nearest after subtracting bias. Neurons that seldom win
// gather bias and so get their turn, which keeps a common colour from claiming the same few
// neurons.
int32_t NeuQuantNet::Contest(double p_c0, double p_c1, double p_c2) {
  double best = kLargestFloat, best_biased = kLargestFloat;
  int32_t best_position = -1, best_biased_position = -1;
  for (int32_t i = kGifReservedNeurons; i < kGifNeurons; ++i) {
    const double* n = m_network[i];
    const double distance = std::fabs(n[0] - p_c0) + std::fabs(n[1] - p_c1) + std::fabs(n[2] - p_c2);
    if (distance < best) {
      best = distance;
      best_position = i;
    }
    const double biased = distance - m_bias[i];
    if (biased < best_biased) {
      best_biased = biased;
      best_biased_position = i;
    }
    m_bias[i] += m_freq[i] * kBetaGamma;  // with the frequency before its decay
    m_freq[i] -= m_freq[i] * kBeta;
  }
  // The position is set by now: byte components keep distances at 765 or less, far below the
  // starting best.
  m_freq[best_position] += kBeta;
  m_bias[best_position] -= kBetaGamma;
  return best_biased_position;
}

void NeuQuantNet::Learn() {
  const int32_t length = int32_t(m_pixels.size());
  if (length == 0) return;
  const int32_t samples = length / m_sample_factor;
  // With 50 samples the division gives 0, and the modulo by delta below would then divide by zero.
  const int32_t delta = std::max(samples / kLearningCycles, 1);  // small frames still finish
  int32_t alpha = kInitialAlpha;
  int32_t bias_radius = kInitialBiasRadius;
  auto radius_of = [](int32_t p_bias_radius) {
    const int32_t radius = p_bias_radius >> kRadiusBiasShift;
    // A radius of 1 reaches no neighbour under the exclusive bounds used below, so it counts as 0
    // and skips that loop.
    return radius <= 1 ? 0 : radius;
  };
  int32_t radius = radius_of(bias_radius);
  const int32_t alpha_decrement = 30 + (m_sample_factor - 1) / 3;
  int32_t step = kLastPrime;
  // A prime that does not divide the length shares no factor with it, so the walk visits every
  // pixel before repeating one. For 10000 pixels the step is 499, and after position 9980 comes
  // 10479 % 10000 = 479.
  for (int32_t prime : kPrimes)
    if (length % prime != 0) {
      step = prime;
      break;
    }
  // Kept in 64 bits so that adding the step cannot overflow for a length near the int32_t limit.
  int64_t position = 0;
  for (int32_t i = 0; i < samples; ++i) {
    const uint32_t word = m_pixels[size_t(position)];
    const double pixel[3] = {double(Channel(word, 2)), double(Channel(word, 1)), double(Channel(word, 0))};
    // The first sample becomes a reserved colour, so the test below matches it at once and the
    // first round trains nothing.
    if (i == 0) std::copy(pixel, pixel + 3, m_network[2]);
    // Colours equal to a reserved neuron already have an exact entry, so no learning neuron is
    // spent on them.
    bool reserved = false;
    for (int32_t r = 0; r < kGifReservedNeurons && !reserved; ++r)
      reserved = std::equal(pixel, pixel + 3, m_network[r]);
    if (!reserved) {
      const int32_t winner = Contest(pixel[0], pixel[1], pixel[2]);
      const double a = alpha / kAlphaScale;
      Alter(winner, a, pixel);
      if (radius > 0) {
        const int32_t high = std::min(winner + radius, kGifNeurons);
        // Both bounds are exclusive. The lowest is 2, so neighbours stop at neuron 3 and the
        // reserved colours are never altered.
        const int32_t low = std::max(winner - radius, kGifReservedNeurons - 1);
        const double radius_squared = double(radius) * radius;
        for (int32_t q = 0, up = winner + 1, down = winner - 1; up < high || down > low; ++q, ++up, --down) {
          // The pull fades with the square of the distance: at radius 32, q = 0 gives the full
          // rate and q = 16 gives (1024 - 256) / 1024 = 0.75 of it.
          const double weight = (radius_squared - double(q) * q) * a / radius_squared;
          if (up < high) Alter(up, weight, pixel);
          if (down > low) Alter(down, weight, pixel);
        }
      }
    }
    position = (position + step) % length;
    // Cools the network once per delta samples. With factor 30 the first step takes alpha from
    // 1024 to 998, and bias_radius goes from 2048 to 1980, a radius of 30. Integer division stops
    // the decay of alpha once it is below alpha_decrement, so it does not reach 0.
    if ((i + 1) % delta == 0) {
      alpha -= alpha / alpha_decrement;
      bias_radius -= bias_radius / kRadiusDecrement;
      radius = radius_of(bias_radius);
    }
  }
}

void NeuQuantNet::BuildIndex() {
  for (int32_t i = 0; i < kGifNeurons; ++i) {
    for (int32_t c = 0; c < 3; ++c) m_map[i][c] = std::clamp(int32_t(m_network[i][c] + 0.5), 0, 255);
    // Keeps the neuron's number with its colour, since the sort below moves the rows.
    m_map[i][3] = i;
  }
  int32_t previous = 0, start = 0;
  for (int32_t i = 0; i < kGifNeurons; ++i) {
    int32_t smallest = i;
    for (int32_t j = i + 1; j < kGifNeurons; ++j)
      if (m_map[j][1] < m_map[smallest][1]) smallest = j;
    // Swaps all four values, so colour and neuron number stay together.
    if (smallest != i) std::swap_ranges(m_map[i], m_map[i] + 4, m_map[smallest]);
    const int32_t value = m_map[i][1];
    // A new green value closes the previous run, whose index becomes its middle; values that do
    // not occur point at the first entry above them. If entries 0 to 3 have green 0 and entry 4
    // has green 5, then m_index[0] = (0 + 4) / 2 = 2 and m_index[1] to m_index[4] are 4.
    if (value != previous) {
      m_index[previous] = (start + i) / 2;
      for (int32_t j = previous + 1; j < value; ++j) m_index[j] = i;
      previous = value;
      start = i;
    }
  }
  m_index[previous] = (start + kHighestPosition) / 2;
  for (int32_t j = previous + 1; j < kGifNeurons; ++j) m_index[j] = kHighestPosition;
}

int32_t NeuQuantNet::MapColour(int32_t p_c0, int32_t p_c1, int32_t p_c2) const {
  int32_t best_distance = kMapSearchStart, best = -1;
  // Starts where BuildIndex places this green value, so BuildIndex must have run. down may begin
  // at -1, which merely leaves that side closed.
  int32_t up = m_index[std::clamp(p_c1, 0, 255)], down = up - 1;
  auto consider = [&](int32_t p_position, int32_t p_distance) {
    const int32_t* entry = m_map[p_position];
    // The absolute value matters when the colour's green is above the highest entry: the search
    // then starts at position 255 with a negative difference.
    int32_t distance = std::abs(p_distance) + std::abs(entry[0] - p_c0);
    if (distance >= best_distance) return;
    distance += std::abs(entry[2] - p_c2);
    if (distance < best_distance) {
      best_distance = distance;
      best = p_position;
    }
  };
  // Walks outwards in both directions from the start. The entries are sorted by green, so once the
  // green difference alone reaches the best distance, nothing further that way can win and the
  // side is closed by moving its cursor out of range.
  while (up < kGifNeurons || down >= 0) {
    if (up < kGifNeurons) {
      const int32_t distance = m_map[up][1] - p_c1;
      if (distance >= best_distance) {
        up = kGifNeurons;
      } else {
        consider(up, distance);
        ++up;
      }
    }
    if (down >= 0) {
      const int32_t distance = p_c1 - m_map[down][1];
      if (distance >= best_distance) {
        down = -1;
      } else {
        consider(down, distance);
        --down;
      }
    }
  }
  return best;
}

// --- The writer ----------------------------------------------------------------------------------

namespace {

// The screen, then each frame's extension blocks, descriptor and rows.
bool WriteStream(GifFileType* p_gif, const GifFileType& p_frames, const ColorMapObject* p_screen) {
  // Extension blocks belong to GIF89a, so the version is set before the header goes out.
  EGifSetGifVersion(p_gif, true);
  if (EGifPutScreenDesc(p_gif, p_gif->SWidth, p_gif->SHeight, p_gif->SColorResolution,
                        p_gif->SBackGroundColor, p_screen) != GIF_OK)
    return false;
  for (int i = 0; i < p_frames.ImageCount; ++i) {
    const SavedImage& image = p_frames.SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      // A continuation block is more data of the extension before it, so it gets no leader, and
      // the trailer waits for the last block of the run. The frames built by AddFrame give leader,
      // two blocks and trailer for the looping extension, then leader, block and trailer for the
      // graphics control.
      if (block.Function != CONTINUE_EXT_FUNC_CODE && EGifPutExtensionLeader(p_gif, block.Function) != GIF_OK)
        return false;
      if (EGifPutExtensionBlock(p_gif, block.ByteCount, block.Bytes) != GIF_OK) return false;
      const bool last = e + 1 == image.ExtensionBlockCount ||
                        image.ExtensionBlocks[e + 1].Function != CONTINUE_EXT_FUNC_CODE;
      if (last && EGifPutExtensionTrailer(p_gif) != GIF_OK) return false;
    }
    const GifImageDesc& desc = image.ImageDesc;
    if (EGifPutImageDesc(p_gif, desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace,
                         desc.ColorMap) != GIF_OK)
      return false;
    for (int y = 0; y < desc.Height; ++y)
      if (EGifPutLine(p_gif, image.RasterBits + size_t(y) * size_t(desc.Width), desc.Width) != GIF_OK)
        return false;
    // The encoder's copy of a local map is dropped unfreed by a next frame without one.
    GifFreeMapObject(p_gif->Image.ColorMap);
    // Cleared because CloseGif frees the same field, which would otherwise be a double free.
    p_gif->Image.ColorMap = nullptr;
  }
  return true;
}

// Writes the whole file (or nothing) and closes the encoder, freeing every map and frame: giflib's
// encoder keeps copies of the maps it is given and leaves the frames to its caller. False when a
// write fails.
bool CloseGif(GifFileType* p_gif, bool p_write) {
  // The frames are moved into a record of their own, which WriteStream reads and which is released
  // at the end, after the encoder has closed.
  GifFileType frames{};
  frames.SavedImages = p_gif->SavedImages;
  frames.ImageCount = p_gif->ImageCount;
  p_gif->SavedImages = nullptr;
  p_gif->ImageCount = 0;
  // Taken out of the encoder first, because EGifPutScreenDesc stores its own copy in that field
  // and would lose the only pointer to this map.
  ColorMapObject* screen = p_gif->SColorMap;
  p_gif->SColorMap = nullptr;
  bool written = !p_write || WriteStream(p_gif, frames, screen);
  GifFreeMapObject(screen);
  GifFreeMapObject(p_gif->Image.ColorMap);  // left by a write that failed midway
  p_gif->Image.ColorMap = nullptr;
  int error = 0;
  if (EGifCloseFile(p_gif, &error) != GIF_OK) written = false;
  GifFreeSavedImages(&frames);
  return written;
}

}  // namespace

GifWriter::~GifWriter() {
  if (m_gif != nullptr) {
    // Must be set before closing, since EGifCloseFile still sends the stream's trailer through
    // WriteBytes.
    m_discard = true;
    (void)CloseGif(m_gif, false);
  }
  // After a successful Finish m_buffer is -1 and the buffer is left to its new owner. The Exists
  // test covers a writer that outlives the data system.
  if (m_buffer >= 0 && data::DataSystem::Exists()) data::FreeBufferByIndex(m_buffer);
}

// giflib's output callback. UserData is the writer given to EGifOpen, so the writer must stay at
// one address while the encoder is open. Returning 0 instead of the full count makes giflib report
// a failed write.
int GifWriter::WriteBytes(GifFileType* p_gif, const unsigned char* p_bytes, int p_count) {
  auto* writer = static_cast<GifWriter*>(p_gif->UserData);
  if (writer->m_discard) return p_count;
  return data::BufferWriteRawByIndex(writer->m_buffer, p_bytes, p_count) == data::kBufferDone ? p_count : 0;
}

bool GifWriter::Open(int32_t p_width, int32_t p_height) {
  if (p_width < 1 || p_height < 1 || p_width > kGifMaxSide || p_height > kGifMaxSide) return false;
  m_buffer = data::CreateBuffer(kGifBufferBytes, kGrowBufferKind, 1);
  // This and the later failures leave a half-open writer, whose buffer and encoder the destructor
  // releases.
  if (m_buffer < 0) return false;
  int error = 0;
  m_gif = EGifOpen(this, WriteBytes, &error);
  if (m_gif == nullptr) return false;
  m_width = p_width;
  m_height = p_height;
  m_gif->SWidth = p_width;
  m_gif->SHeight = p_height;
  m_gif->SColorResolution = kColourResolution;
  m_gif->SBackGroundColor = 0;
  m_gif->SColorMap = FixedPaletteMap();
  return m_gif->SColorMap != nullptr;
}

// Affects the screen and fixed-palette frames added afterwards; rasters already built keep their
// old index.
void GifWriter::SetBackground(uint32_t p_colour) {
  m_background = GifFixedIndex(p_colour);
  if (m_gif != nullptr) m_gif->SBackGroundColor = m_background;
}

GifStatus GifWriter::AddFrame(std::span<const uint32_t> p_source, int32_t p_source_width,
                              int32_t p_source_height, const GifFrameDef& p_def) {
  const size_t pixels = size_t(m_width) * size_t(m_height);
  const bool quantised = p_def.quality != 0;
  // Learn steps by up to 503 pixels. A 20 x 25 GIF has 500 pixels and is refused, while 20 x 26
  // has 520 and passes.
  if (quantised && pixels < size_t(kGifMinQuantisedPixels)) return GifStatus::kTooSmall;
  // Allocated with malloc because giflib releases rasters with free.
  auto* raster = static_cast<GifByteType*>(std::malloc(pixels));
  if (raster == nullptr) return GifStatus::kNoMemory;
  std::memset(raster, m_background, pixels);
  std::vector<uint32_t> words;
  // Pixels the source does not cover stay 0 and are quantised as black; the background fill above
  // shows only in fixed-palette frames.
  if (quantised) words.assign(pixels, 0u);
  for (int32_t j = 0; j < m_height; ++j) {
    // The offset may be negative or huge, hence 64 bits. With y = -2 the first two rows have no
    // source, and row 2 takes source row 0.
    const int64_t source_y = int64_t(p_def.y) + j;
    if (source_y < 0 || source_y >= p_source_height) continue;
    for (int32_t i = 0; i < m_width; ++i) {
      const int64_t source_x = int64_t(p_def.x) + i;
      if (source_x < 0 || source_x >= p_source_width) continue;
      const uint32_t word = p_source[size_t(source_y) * size_t(p_source_width) + size_t(source_x)];
      const size_t at = size_t(j) * size_t(m_width) + size_t(i);
      if (quantised)
        words[at] = word;
      else
        raster[at] = GifFixedIndex(word);
    }
  }
  ColorMapObject* local = nullptr;
  if (quantised) {
    NeuQuantNet net(words, GifSampleFactor(p_def.quality));
    net.Learn();
    net.BuildIndex();
    GifColorType colours[kGifNeurons];
    for (int32_t i = 0; i < kGifNeurons; ++i) {
      const int32_t* entry = net.Entry(i);
      // Component 2 is red and component 0 blue, so the order is turned back for giflib.
      colours[i] = {GifByteType(entry[2]), GifByteType(entry[1]), GifByteType(entry[0])};
    }
    local = GifMakeMapObject(kGifNeurons, colours);
    // MapColour returns a position in the sorted map, and the palette above was filled in that
    // same order, so the position serves directly as the pixel's index.
    for (size_t at = 0; at < pixels; ++at)
      raster[at] =
          GifByteType(net.MapColour(Channel(words[at], 2), Channel(words[at], 1), Channel(words[at], 0)));
  }
  SavedImage* image = GifMakeSavedImage(m_gif, nullptr);
  if (image == nullptr) {
    // No saved image owns the raster or the map yet, so both are released here. Once stored in the
    // image below, they are freed by CloseGif.
    std::free(raster);
    GifFreeMapObject(local);
    return GifStatus::kNoMemory;
  }
  image->ImageDesc = {0, 0, m_width, m_height, false, local};
  image->RasterBits = raster;
  (void)GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                             11, const_cast<unsigned char*>(kLoopApplication));
  (void)GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                             const_cast<unsigned char*>(kLoopForever));
  // The delay is stored in 16 bits, so it is clamped to 0..65535: a negative value becomes 0.
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, std::clamp(p_def.delay, 0, kGifMaxSide),
                               NO_TRANSPARENT_COLOR};
  (void)EGifGCBToSavedExtension(&control, m_gif, m_gif->ImageCount - 1);
  return GifStatus::kOk;
}

int32_t GifWriter::Finish() {
  if (m_gif == nullptr) return -1;
  const bool written = CloseGif(m_gif, true);
  // CloseGif has released the encoder whether or not the write succeeded, so the pointer is
  // cleared before either return. Otherwise the destructor would close it again.
  m_gif = nullptr;
  // m_buffer is still set here, so the destructor frees the partial output.
  if (!written) return -1;
  const int32_t buffer = m_buffer;
  // Gives up ownership, so destroying the writer no longer frees the buffer. A second Finish
  // returns -1.
  m_buffer = -1;
  return buffer;
}

}  // namespace builtins
