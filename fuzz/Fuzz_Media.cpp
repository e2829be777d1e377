// The fuzz entries of the media readers: Ogg Vorbis data, font faces through FreeType, vector
// sprites' blocks and video files through the player's FFmpeg backend.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/audio/Audio_Host.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "runner/sprite/Skeleton_Data.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Vector.h"
#include "runner/world/World_Host.h"

namespace fuzz {

namespace {

// Characters whose glyphs are drawn into the cache: the fallback, letters, digits and a few
// beyond Latin-1.
constexpr uint32_t kGlyphsDrawn[] = {'?', 'A', 'g', 'W', '0', ' ', 0xE9, 0x3A9, 0x416, 0x4E2D};

// The font table's file reader: names are paths.
bool ReadFace(const std::string& p_name, std::vector<uint8_t>* out_bytes) {
  std::ifstream file(p_name, std::ios::binary);
  if (!file) return false;
  out_bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// A graphics owner and renderer without a window or device, for the scope: fonts keep their glyph
// pages in main memory without one.
class GraphicsScope {
 public:
  GraphicsScope() : m_graphics(graphics::Graphics::Create()) {}
  ~GraphicsScope() {
    m_graphics.Shutdown();
    graphics::Graphics::Destroy();
  }
  GraphicsScope(const GraphicsScope&) = delete;
  GraphicsScope& operator=(const GraphicsScope&) = delete;
  [[nodiscard]] graphics::Graphics& Get() { return m_graphics; }

 private:
  graphics::GraphicsSystem m_owner;  // made before the renderer, freed after it
  graphics::Graphics& m_graphics;
};

}  // namespace

Outcome Ogg(std::span<const uint8_t> p_input) {
  const audio::AudioLibrary library;
  audio::StreamInfo info;
  const bool readable = audio::GetMemoryStreamInfo(p_input.data(), p_input.size(), &info);
  const bool decoded = audio::DecodeMemoryStreamToChunk(p_input.data(), p_input.size()) != nullptr;
  // A stream that plays a loop: from the middle, around its loop points, into one chunk.
  audio::VorbisMemoryStream stream(p_input.data(), p_input.size());
  stream.Open();
  if (stream.IsOpen()) {
    std::vector<uint8_t> memory(audio::BufferQueue::kChunkBytes);
    audio::AudioChunk chunk;
    chunk.data = memory.data();
    chunk.capacity = memory.size();
    stream.SetLooping(true);
    stream.SetLoopEnd(info.duration * 0.75);
    stream.SetLoopStart(info.duration * 0.25);
    stream.Seek(info.duration * 0.5);
    stream.Decode(chunk);
    stream.Close();
  }
  return readable && decoded ? Outcome::Accepted : Outcome::Refused;
}

Outcome Font(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  script::GetErrorState().headless = true;
  script::SuppressErrorsScope quiet;
  GraphicsScope scope;
  graphics::FontTable& fonts = scope.Get().fonts;
  fonts.EnsureLibrary();
  fonts.read_font_file = ReadFace;
  const std::string path = Scratch() + "/face.ttf";
  if (!WriteFile(path, p_input)) std::abort();
  const int32_t index = fonts.Add(path, 12.0f, false, false, 32, 127);
  graphics::CFontTS* font = fonts.Find(index);
  if (font != nullptr) {
    for (uint32_t ch : kGlyphsDrawn) (void)font->GetGlyph(ch, true);
    const uint32_t text[] = {'W', 'a', 'v', 'e', 0};
    (void)font->TextWidth(text, 1.0f);
    (void)fonts.Delete(index);
  }
  return font != nullptr ? Outcome::Accepted : Outcome::Refused;
}

Outcome SkeletonFiles(std::span<const uint8_t> p_input) {
  const std::string_view input(reinterpret_cast<const char*>(p_input.data()), p_input.size());
  const size_t split = input.find('\0');
  sprite::skel::Atlas atlas;
  sprite::skel::SkeletonData data;
  const bool atlas_read = sprite::skel::ReadAtlas(input.substr(0, split), atlas, nullptr);
  if (split == std::string_view::npos) return atlas_read ? Outcome::Accepted : Outcome::Refused;
  const bool skeleton_read = sprite::skel::ReadSkeletonJson(input.substr(split + 1), atlas, data, nullptr);
  return skeleton_read ? Outcome::Accepted : Outcome::Refused;
}

Outcome VideoFile(std::span<const uint8_t> p_input) {
  constexpr int kSamplesRead = 48;  // a few frames of video and pieces of sound
  const std::string path = Scratch() + "/clip.ogv";
  if (!WriteFile(path, p_input)) std::abort();
  std::unique_ptr<graphics::VideoBackend> backend = graphics::MakeFfmpegVideoBackend();
  std::string error;
  if (!backend->Open(path, error)) return Outcome::Refused;
  graphics::VideoSample sample;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kSamplesRead && backend->ReadSample(sample) == graphics::VideoRead::kSample; ++i) {
    }
    if (!backend->Seek(0)) break;
  }
  return Outcome::Accepted;
}

Outcome VectorBlock(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  platform::ByteReader view(p_input.data() + 1, p_input.size() - 1);
  sprite::VectorData data;
  std::string error;
  const bool svg = (p_input[0] & 1) != 0;
  if (!sprite::ReadVectorBlock(view, svg, data, error)) return Outcome::Refused;
  // The timeline form is also a vector file added at run time: its sprite made, masks expanded.
  if (!svg) (void)sprite::MakeVectorFileSprite(p_input.subspan(1), 0, 0, error);
  std::vector<uint8_t> mask(64);
  for (const std::vector<uint8_t>& runs : data.masks) (void)sprite::ExpandVectorMask(runs, mask);
  for (const sprite::VectorStyleGroup& group : data.groups)
    for (const sprite::VectorFill& fill : group.fills) (void)sprite::VectorGradientColour(fill, 128);
  for (const sprite::VectorItem& item : data.items)
    if (item.type == sprite::kVectorItemBitmap) (void)sprite::DecodeVectorBitmap(item, data.shared);
  return Outcome::Accepted;
}

}  // namespace fuzz
