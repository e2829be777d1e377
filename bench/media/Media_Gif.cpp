// The GIF benchmark: 100 frames of 320 x 240 quantised by the encoder's network and written into
// its grow buffer; any GIF of the frames read back with giflib for its PSNR.
#include <gif_lib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "bench/media/Media_Bench.h"
#include "runner/builtins/Gif_Encoder.h"
#include "runner/data/Data.h"

namespace media_bench {

namespace {

constexpr int32_t kDelay = 3;  // hundredths of a second a frame
// A frame is 76,800 colour words; the canvas and both study pictures are sized by this, so they
// can be compared with a source frame index by index.
constexpr size_t kPixels = size_t(kGifWidth) * size_t(kGifHeight);

// Frame p_index: a colour wheel turning about a drifting centre over soft bands, red lowest.
std::vector<uint32_t> Frame(int32_t p_index) {
  std::vector<uint32_t> pixels(kPixels);
  // The centre stays within 100 to 220 across and 80 to 160 down, so it never leaves the picture;
  // frame 0 has it at (160, 160).
  const double cx = 160.0 + 60.0 * std::sin(p_index * 0.07), cy = 120.0 + 40.0 * std::cos(p_index * 0.05);
  for (int32_t y = 0; y < kGifHeight; ++y)
    for (int32_t x = 0; x < kGifWidth; ++x) {
      const double angle = std::atan2(y - cy, x - cx) + p_index * 0.04;
      const double reach = std::hypot(x - cx, y - cy);
      // The exponential is at most 1, so the sum stays between 0 and 255 and the cast can neither
      // go negative nor spill into the next byte. Far from the centre the swing fades and the
      // channel settles towards 127.
      const auto channel = [&](double p_phase) {
        return uint32_t(127.5 + 127.5 * std::sin(angle + p_phase) * std::exp(-reach / 260.0));
      };
      // The band is 0 to 63 and is added to a halved channel of at most 127, so blue peaks at 190
      // and never carries into the alpha byte.
      const uint32_t band = uint32_t((x + 2 * y + 3 * p_index) % 64);
      pixels[size_t(y) * kGifWidth + size_t(x)] =
          0xFF000000u | (channel(4.2) / 2 + band) << 16 | channel(2.1) << 8 | channel(0.0);
    }
  return pixels;
}

// Entry p_position of the network's sorted map as a colour word (the map holds blue first).
uint32_t EntryWord(const builtins::NeuQuantNet& p_net, int32_t p_position) {
  const int32_t* entry = p_net.Entry(p_position);
  return 0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | uint32_t(entry[2]);
}

// Frames depend on their index alone, so separate runs with the same count rebuild identical
// pictures; that is what lets a GIF made elsewhere be scored without reading the frame file. All
// are held in memory at once, about 307 kB each.
std::vector<std::vector<uint32_t>> Frames(int32_t p_count) {
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t i = 0; i < p_count; ++i) frames.push_back(Frame(i));
  return frames;
}

// The PSNR of a picture against its source, over red, green and blue (99 dB when they match).
double FramePsnr(std::span<const uint32_t> p_picture, std::span<const uint32_t> p_source) {
  // The three channels share one error sum and alpha is ignored. The source sets the length, so
  // the picture must hold at least as many pixels.
  double squares = 0;
  for (size_t i = 0; i < p_source.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const double d = double(p_picture[i] >> shift & 0xFF) - double(p_source[i] >> shift & 0xFF);
      squares += d * d;
    }
  const double mse = squares / double(p_source.size() * 3);
  // An error of exactly 1 in every channel gives a mean square of 1 and about 48.13 dB. Equal
  // pictures would divide by zero, hence the fixed 99.
  return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// The sorted map's entry nearest to the pixel by squared distance, as a colour word.
uint32_t NearestBySquares(const builtins::NeuQuantNet& p_net, uint32_t p_pixel) {
  int32_t best = 0, best_distance = std::numeric_limits<int32_t>::max();
  for (int32_t i = 0; i < builtins::kGifNeurons; ++i) {
    const int32_t* entry = p_net.Entry(i);
    int32_t distance = 0;
    for (int32_t c = 0; c < 3; ++c) {
      // Entry component 0 is blue, so c = 0 shifts by 16, c = 1 by 8 and c = 2 by 0. The largest
      // distance, 3 x 255 x 255 = 195,075, fits easily in 32 bits.
      const int32_t d = entry[c] - int32_t(p_pixel >> (8 * (2 - c)) & 0xFF);
      distance += d * d;
    }
    // The strict comparison keeps the lowest position when two entries are equally near.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return EntryWord(p_net, best);
}

// The mean PSNR over the GIF's frames against the source frames (each frame laid over the one
// before as its disposal says, transparent indices letting it through); -1 when it does not read.
double GifPsnr(std::span<const uint8_t> p_gif, const std::vector<std::vector<uint32_t>>& p_frames) {
  struct Source {
    std::span<const uint8_t> bytes;
    size_t at = 0;
  } source{p_gif};
  // giflib takes a plain function pointer, so the lambda captures nothing and finds its cursor
  // through UserData, which DGifOpen sets to its first argument. At the end of the bytes it
  // returns a short count, which giflib treats as a failed read.
  auto read = [](GifFileType* p_file, GifByteType* p_out, int p_count) {
    auto* from = static_cast<Source*>(p_file->UserData);
    const size_t count = std::min(size_t(p_count), from->bytes.size() - from->at);
    std::copy_n(from->bytes.data() + from->at, count, p_out);
    from->at += count;
    return int(count);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (gif == nullptr) return -1;
  // The image count must equal the source count because the loop below indexes p_frames by image
  // number.
  if (DGifSlurp(gif) != GIF_OK || gif->SWidth != kGifWidth || gif->SHeight != kGifHeight ||
      gif->ImageCount != int(p_frames.size())) {
    DGifCloseFile(gif, &error);
    return -1;
  }
  // The canvas lives across images: a pixel that an image leaves unpainted keeps its earlier
  // colour and is scored with it.
  std::vector<uint32_t> canvas(kPixels, 0xFF000000u);
  double total = 0;
  for (int frame = 0; frame < gif->ImageCount; ++frame) {
    const SavedImage& image = gif->SavedImages[frame];
    GraphicsControlBlock control{};
    // An image without a graphics control block keeps this value, -1, which no raster index can
    // equal, so all its pixels count as opaque.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    (void)DGifSavedExtensionToGCB(gif, frame, &control);
    // An image's own palette wins over the file's shared one; with neither, the image paints
    // nothing and the canvas is scored as it stands.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& at = image.ImageDesc;
    for (int y = 0; y < at.Height && map != nullptr; ++y)
      for (int x = 0; x < at.Width; ++x) {
        const int index = image.RasterBits[y * at.Width + x];
        const int cx = at.Left + x, cy = at.Top + y;
        // GIF offsets are unsigned, so only the right and bottom edges need checking. The index
        // test comes before the palette is read.
        if (index == control.TransparentColor || index >= map->ColorCount || cx >= kGifWidth ||
            cy >= kGifHeight)
          continue;
        const GifColorType colour = map->Colors[index];
        canvas[size_t(cy) * kGifWidth + size_t(cx)] =
            0xFF000000u | uint32_t(colour.Blue) << 16 | uint32_t(colour.Green) << 8 | colour.Red;
      }
    total += FramePsnr(canvas, p_frames[size_t(frame)]);
  }
  DGifCloseFile(gif, &error);
  return total / double(p_frames.size());
}

}  // namespace

bool WriteGifFrames(const std::string& p_path, int32_t p_count) {
  std::ofstream out(p_path, std::ios::binary);
  for (const std::vector<uint32_t>& frame : Frames(p_count))
    for (uint32_t pixel : frame) {
      // Shifting the bytes out one by one gives red, green, blue, alpha order whatever the
      // machine's byte order.
      const char bytes[4] = {char(pixel & 0xFF), char(pixel >> 8 & 0xFF), char(pixel >> 16 & 0xFF),
                             char(pixel >> 24)};
      out.write(bytes, 4);
    }
  // Stream errors stick, so this one test also catches a failed open or any earlier failed write.
  return bool(out.flush());
}

bool RunGif(int32_t p_count, const std::string& p_path, int32_t p_quality) {
  // The frames are made before the clocks start, so that only encoding is measured.
  const std::vector<std::vector<uint32_t>> frames = Frames(p_count);
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessSeconds();
  builtins::GifWriter writer;
  if (!writer.Open(kGifWidth, kGifHeight)) return false;
  for (const std::vector<uint32_t>& frame : frames)
    if (writer.AddFrame(frame, kGifWidth, kGifHeight, {.delay = kDelay, .quality = p_quality}) !=
        builtins::GifStatus::kOk)
      return false;
  const int32_t buffer = writer.Finish();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = ProcessSeconds() - cpu_start;
  data::IBuffer* bytes = data::FindBufferByIndex(buffer);
  if (bytes == nullptr) return false;
  // The span only views the buffer's memory, so the buffer is freed after both the scoring and the
  // file write.
  const std::span<const uint8_t> gif(bytes->Data(), size_t(bytes->UsedSize()));
  std::printf(
      "gif runner quality %d encode %.3f ms cpu %.3f ms a frame, psnr %.2f dB, %zu bytes (%d frames of %d x "
      "%d)\n",
      p_quality, wall * 1e3 / p_count, cpu * 1e3 / p_count, GifPsnr(gif, frames), gif.size(), p_count,
      kGifWidth, kGifHeight);
  std::ofstream out(p_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
  data::FreeBufferByIndex(buffer);
  return bool(out.flush());
}

bool PrintGifPsnr(const std::string& p_gif, int32_t p_count) {
  std::ifstream in(p_gif, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened yields no bytes, and so a PSNR of -1.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double psnr = GifPsnr(bytes, Frames(p_count));
  std::printf("gif psnr %.2f dB, %zu bytes (%s)\n", psnr, bytes.size(), p_gif.c_str());
  // The mean square error cannot exceed 255 x 255, so a real PSNR is never below 0 and -1 can only
  // mean an unread file.
  return psnr >= 0;
}

bool StudyGif(int32_t p_count) {
  const std::vector<std::vector<uint32_t>> frames = Frames(p_count);
  std::vector<uint32_t> as_mapped(kPixels), by_squares(kPixels);
  for (int32_t quality : {1, 2, 3}) {
    const int32_t factor = builtins::GifSampleFactor(quality);
    double mapped_total = 0, squares_total = 0, learning = 0;
    for (const std::vector<uint32_t>& frame : frames) {
      const double start = ProcessSeconds();
      // One network serves both mappings, so the gap between the two figures comes from the
      // mapping alone. The timed span covers construction, learning and indexing, but not the
      // mapping of pixels.
      builtins::NeuQuantNet net(frame, factor);
      net.Learn();
      net.BuildIndex();
      learning += ProcessSeconds() - start;
      for (size_t i = 0; i < kPixels; ++i) {
        const uint32_t pixel = frame[i];
        // MapColour is given blue, green, red, the order of the map's entries, and its result is a
        // position for EntryWord.
        as_mapped[i] = EntryWord(net, net.MapColour(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF));
        by_squares[i] = NearestBySquares(net, pixel);
      }
      // Decibels are averaged frame by frame, as GifPsnr does, rather than taken from a pooled
      // error.
      mapped_total += FramePsnr(as_mapped, frame);
      squares_total += FramePsnr(by_squares, frame);
    }
    std::printf(
        "gif study quality %d (learns from one pixel in %d): psnr %.2f dB as encoded (nearest entry by the "
        "sum of differences), %.2f dB with the same palette mapped by squared distance; learning %.3f ms a "
        "frame\n",
        quality, factor, mapped_total / p_count, squares_total / p_count, learning * 1e3 / p_count);
  }
  return p_count > 0;
}

}  // namespace media_bench
