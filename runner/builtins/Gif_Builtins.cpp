// The gif_* built-ins: GIFs recorded from surfaces, kept in the owner's table of writers until
// they are saved into a file of the save area or handed out as a buffer.
#include <memory>
#include <vector>

#include "runner/builtins/Builtins_Owner.h"
#include "runner/builtins/Builtins_State.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/builtins/Gif_Encoder.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace builtins {

namespace {

using script::RValue;
using script::VVObjectBase;

constexpr uint32_t kSurfaceRefTag = 0x8000004;

// A position in this table is the handle a script holds. The slots own their writers by pointer,
// so growing the table moves the pointers but not the writers, whose addresses giflib keeps.
std::vector<std::unique_ptr<GifWriter>>& Gifs() {
  return BuiltinsSystem::State().gifs;
}

// Releases the old value before writing the new one, which lets a handler store -1 first and
// replace it later on success.
void SetGifResult(RValue& r_result, double p_value) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, p_value);
}

// The writer of an open GIF, or null for a bad index or a free slot.
GifWriter* FindGif(int32_t p_index) {
  std::vector<std::unique_ptr<GifWriter>>& gifs = Gifs();
  // The pointer is borrowed from the slot and dangles once FinishGif resets that slot.
  return p_index >= 0 && size_t(p_index) < gifs.size() ? gifs[size_t(p_index)].get() : nullptr;
}

// The lowest free slot; the table doubles (from 1) when none is left.
size_t FreeGifSlot() {
  // The returned slot is still empty, and a second call before it is filled returns the same one.
  // With four writers in four slots the table grows to eight and slot 4 is returned; an empty
  // table grows to one and gives slot 0.
  std::vector<std::unique_ptr<GifWriter>>& gifs = Gifs();
  for (size_t i = 0; i < gifs.size(); ++i)
    if (gifs[i] == nullptr) return i;
  const size_t first_new = gifs.size();
  gifs.resize(gifs.empty() ? 1 : gifs.size() * 2);
  return first_new;
}

void GifOpen(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Failure is the starting result, so the early returns below need not set it.
  SetGifResult(r_result, -1);
  if (p_argc < 2) return script::ReportRuntimeError("gif_open: must specify dimensions for gif");
  auto writer = std::make_unique<GifWriter>();
  // The writer enters the table only after a successful Open. One that fails is destroyed on
  // return, which also frees its buffer, and no slot is used up.
  if (!writer->Open(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1))) return;
  // Must follow Open, which resets the screen's background index to 0.
  if (p_argc > 2) writer->SetBackground(script::ArgumentToUInt32(p_args, 2));
  const size_t slot = FreeGifSlot();
  Gifs()[slot] = std::move(writer);
  SetGifResult(r_result, double(slot));
}

void GifAddSurface(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetGifResult(r_result, -1);
  GifWriter* gif = FindGif(script::ArgumentToInt32(p_args, 0));
  const int32_t surface = script::ArgumentToRefIndexChecked(p_args, 1, kSurfaceRefTag, nullptr, false, false);
  GifFrameDef def;
  def.delay = script::ArgumentToInt32(p_args, 2);
  // The offsets are taken only as a pair: with four arguments the fourth is ignored and both stay
  // 0.
  if (p_argc >= 5) {
    def.x = script::ArgumentToInt32(p_args, 3);
    def.y = script::ArgumentToInt32(p_args, 4);
  }
  // Without a sixth argument the frame keeps quality 2, so it is quantised with its own palette.
  if (p_argc >= 6) def.quality = script::ArgumentToInt32(p_args, 5);
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (gif == nullptr || renderer == nullptr || !renderer->surfaces.Exists(surface)) return;
  const graphics::SurfaceTable& surfaces = renderer->surfaces;
  // The encoder reads one byte per channel with red lowest, so other formats are turned away. This
  // goes to the debug console and a result of -1, not to a script error.
  if (surfaces.GetFormat(surface) != graphics::kSurfaceRgba8) {
    platform::DebugConsole().Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                                    graphics::SurfaceFormatName(surfaces.GetFormat(surface)),
                                    graphics::SurfaceFormatName(graphics::kSurfaceRgba8));
    return;
  }
  const int32_t width = surfaces.GetWidth(surface), height = surfaces.GetHeight(surface);
  const std::vector<uint32_t> pixels = renderer->surfaces.Grab(surface, 0, 0, width, height);
  // Success is stored before the size check, so a read-back that yields no pixels still returns 0
  // to the script. The check itself protects AddFrame, which indexes the pixels as row * width +
  // column.
  SetGifResult(r_result, 0);
  if (pixels.size() != size_t(width) * size_t(height)) return;  // nothing read back: no frame
  switch (gif->AddFrame(pixels, width, height, def)) {
    case GifStatus::kOk:
      return;
    case GifStatus::kTooSmall:
      SetGifResult(r_result, -1);
      return script::ReportRuntimeError("Gif too small");
    // Unlike a frame that is too small, running out of memory raises no script error; only the -1
    // shows it.
    case GifStatus::kNoMemory:
      SetGifResult(r_result, -1);
      return;
  }
}

// Finishes GIF p_index into its buffer and frees the slot; the buffer, or -1.
int32_t FinishGif(int32_t p_index) {
  GifWriter* gif = FindGif(p_index);
  if (gif == nullptr) return -1;
  const int32_t buffer = gif->Finish();
  // The slot is freed even when Finish failed, so the index can be given out again by the next
  // gif_open. A buffer that Finish returned survives this, because the writer has already given it
  // up.
  Gifs()[size_t(p_index)].reset();
  return buffer;
}

void GifSave(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  SetGifResult(r_result, -1);
  const int32_t buffer = FinishGif(script::ArgumentToInt32(p_args, 0));
  // Covers both a bad index and a stream that could not be written.
  if (buffer < 0) return;
  const data::IBuffer* bytes = data::FindBufferByIndex(buffer);
  // The save area's whole-file write: a temporary file renamed into place.
  const bool saved = bytes != nullptr && data::WriteFileToSaveArea(script::ArgumentToString(p_args, 1),
                                                                   bytes->Data(), bytes->UsedSize());
  // Freed only after the write, since bytes points into it, and on failure too. The GIF is gone
  // either way, so a failed save cannot be repeated with the same index.
  data::FreeBufferByIndex(buffer);
  SetGifResult(r_result, saved ? 0 : -1);
}

void GifSaveBuffer(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // The buffer now belongs to the script, and nothing here frees it later. A -1 from FinishGif
  // passes through unchanged.
  SetGifResult(r_result, FinishGif(script::ArgumentToInt32(p_args, 0)));
}

// gif_open carries -1 and checks its own argument count. gif_add_surface carries 3 but still looks
// at p_argc for its optional fourth to sixth arguments.
constexpr BuiltinRow kGif[] = {
    {"gif_open", -1, GifOpen},
    {"gif_add_surface", 3, GifAddSurface},
    {"gif_save", 2, GifSave},
    {"gif_save_buffer", 1, GifSaveBuffer},
};

}  // namespace

std::span<const BuiltinRow> GifBuiltins() {
  return kGif;
}

}  // namespace builtins
