// The surface built-ins (surface_*) and the screen grabs (screen_save, screen_save_part).
//
// Surfaces are handed to scripts as references of type "surface"; every other result is a plain
// number. A surface that does not exist raises its error and leaves the result at its start
// value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_State.h"
#include "runner/script/Script_Host.h"

namespace graphics {

namespace {

using script::RValue;

// Shared by the pixel reads, the copies and the saves; surface_resize and surface_has_depth raise
// texts of their own.
constexpr const char* kSurfaceMissing = "Trying to use non-existing surface.";
// Largest side surface_resize accepts, itself included: 8192 passes and 8193 raises the error.
constexpr int32_t kMaxSurfaceSide = 8192;
constexpr int32_t kSurfaceLogLevel = 4;  // the message log's level of surface lines

// Dereferences the owner without a test, as does Surfaces(), so a built-in may run only while a
// Graphics exists. The RendererForBuffers methods further down test for null themselves.
Graphics& SurfaceG() {
  return *Graphics::Get();
}
SurfaceTable& Surfaces() {
  return Graphics::Get()->surfaces;
}

// Widens a 16-bit float (1 sign, 5 exponent and 10 mantissa bits) by scaling the mantissa as an
// integer. 0xC000 has sign 1, exponent 16 and mantissa 0, so it becomes -(1024 * 2^(16 - 25)) =
// -2.
float HalfToFloat(uint16_t p_half) {
  const uint32_t sign = uint32_t(p_half >> 15) << 31;
  const uint32_t exponent = (p_half >> 10) & 0x1F;
  const uint32_t mantissa = p_half & 0x3FF;
  float magnitude;
  // Exponent 0 holds zero and the subnormals, which have no implicit leading bit: 0x0001 is 1 *
  // 2^-24. The normal case below adds that bit as 0x400, and its -25 is the bias of 15 plus the 10
  // mantissa bits.
  if (exponent == 0)
    magnitude = std::ldexp(float(mantissa), -24);
  else if (exponent == 31)
    magnitude = mantissa == 0 ? INFINITY : NAN;
  else
    magnitude = std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
  // The sign is applied last, so that negative zero and negative infinity come out right as well.
  return sign != 0 ? -magnitude : magnitude;
}

// One pixel by surface format: a number, or an array of channels. False for another format.
bool PixelToValue(RValue& r_result, const uint8_t* p_pixel, uint32_t p_format) {
  // Builds the value from single bytes, low byte first, whatever the host's byte order or the
  // pixel's alignment: bytes 0x34, 0x12 give 0x1234.
  auto u16 = [&](int p_at) { return uint16_t(p_pixel[p_at] | p_pixel[p_at + 1] << 8); };
  // Copied rather than cast, because the pixel pointer need not be aligned for a float.
  auto f32 = [&](int p_at) {
    float value;
    std::memcpy(&value, p_pixel + p_at, 4);
    return double(value);
  };
  switch (p_format) {
    // The four bytes are taken as one word in host order. A double holds every 32-bit integer
    // exactly, so no bit of the pixel is lost in the result.
    case kSurfaceRgba8: {
      uint32_t word;
      std::memcpy(&word, p_pixel, 4);
      SetReal(r_result, double(word));
      return true;
    }
    // Each 4-bit channel is stretched from 0..15 to 0..255 (a step is 17), and the nibbles are
    // rearranged into a 32-bit word. For 0xF123 the top nibble gives 255 in bits 24 to 31, the
    // lowest 51, the next 34 and the third 17, so the result is 0xFF332211.
    case kSurfaceRgba4: {
      const uint16_t value = u16(0);
      auto channel = [&](int p_shift) { return uint32_t(double((value >> p_shift) & 15) * 255.0 / 15.0); };
      SetReal(r_result, double(channel(12) << 24 | channel(0) << 16 | channel(4) << 8 | channel(8)));
      return true;
    }
    case kSurfaceR8:
      SetReal(r_result, p_pixel[0]);
      return true;
    // Both channels come back as one number from 0 to 65535, with the first byte in the low eight
    // bits.
    case kSurfaceRg8:
      SetReal(r_result, u16(0));
      return true;
    // Single-channel float formats still give four elements, padded with zeros, because
    // surface_getpixel reads the first three elements of any array it gets from here.
    case kSurfaceR16Float:
      SetRealArray(r_result, {HalfToFloat(u16(0)), 0, 0, 0});
      return true;
    case kSurfaceR32Float:
      SetRealArray(r_result, {f32(0), 0, 0, 0});
      return true;
    case kSurfaceRgba16Float:
      SetRealArray(r_result,
                   {HalfToFloat(u16(0)), HalfToFloat(u16(2)), HalfToFloat(u16(4)), HalfToFloat(u16(6))});
      return true;
    case kSurfaceRgba32Float:
      SetRealArray(r_result, {f32(0), f32(4), f32(8), f32(12)});
      return true;
    // The result is left as it was; ReadSurfacePixel raises the error that names the format.
    default:
      return false;
  }
}

// Takes two or three arguments, so its table row leaves the count open and the body looks at
// p_argc. The result starts as the number 0 and becomes a surface reference only at the end, so
// every error path leaves 0.
GRAPHICS_BUILTIN(SurfaceCreate) {
  SetReal(r_result, 0);
  const int32_t width = script::ArgumentToInt32(p_args, 0);
  const int32_t height = script::ArgumentToInt32(p_args, 1);
  if (width <= 0 || height <= 0)
    return script::ReportRuntimeError(
        "Can't create a surface with either a width or height with a value less than or equal to zero");
  const uint32_t format = p_argc > 2 ? uint32_t(script::ArgumentToInt32(p_args, 2)) : kSurfaceRgba8;
  // Two separate tests: first that the number is a surface format at all, then that this device
  // can create it. The device is asked only about formats that passed the first.
  if (!IsSurfaceFormat(format))
    return script::ReportRuntimeError("Surface can't be created with format %d\n", format);
  if (!SurfaceG().IsSurfaceFormatSupported(format))
    return script::ReportRuntimeError("Platform doesn't support surface created with format %d\n", format);
  const int32_t id = Surfaces().Create(width, height, -1, format);
  platform::DebugMessageLogAdd(kSurfaceLogLevel, "Create %ix%i surface (id %i)", width, height, id);
  // The 0 stored at the start is released before the result is set up again as a reference.
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kTagSurface, id);
}

// Kept as a name scripts can call: it sets -1 and raises the error whatever the arguments are.
GRAPHICS_BUILTIN(SurfaceCreateExt) {
  SetReal(r_result, -1);
  script::ReportRuntimeError("surface_create_ext() not supported");
}

GRAPHICS_BUILTIN(SurfaceFree) {
  // Freeing undefined does nothing. The test stands before SurfaceArgument, so undefined never
  // reaches the conversion; a negative id is dropped just as quietly after it.
  if (script::IsUndefined(p_args[0])) return;
  const int32_t id = SurfaceArgument(p_args, 0);
  if (id < 0) return;
  // A surface that is a current target must be taken off the target stack first, since drawing and
  // the later reset still refer to it.
  if (Surfaces().IsInUse(id))
    return script::ReportRuntimeError(
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface "
        "stack.");
  platform::DebugMessageLogAdd(kSurfaceLogLevel, "Free surface (id %i)", id);
  Surfaces().Free(id, false);
}

// The quiet conversion turns a value that is neither a reference nor a number into -1, so a script
// can ask about anything it holds without raising an error for its kind.
GRAPHICS_BUILTIN(SurfaceExists) {
  SetReal(r_result, Surfaces().Exists(SurfaceArgument(p_args, 0, true)) ? 1 : 0);
}

// Gives 1 when the resize was done or, for the application surface, requested. On the other paths
// the result is not written.
GRAPHICS_BUILTIN(SurfaceResize) {
  const int32_t id = SurfaceArgument(p_args, 0);
  const int32_t width = script::ArgumentToInt32(p_args, 1);
  const int32_t height = script::ArgumentToInt32(p_args, 2);
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
    return script::ReportRuntimeError("Invalid surface dimensions");
  SurfaceTable& surfaces = Surfaces();
  // The application surface is not resized here. The size is stored with a flag for later code to
  // act on, and the script gets 1 at once. As this comes before the Exists test, the request is
  // taken even while that surface does not exist.
  if (id == surfaces.application_surface) {
    surfaces.requested_width = width;
    surfaces.requested_height = height;
    surfaces.resize_requested = true;
    return SetReal(r_result, 1);
  }
  if (!surfaces.Exists(id)) return script::ReportRuntimeError("Surface does not exist");
  // A resize that fails returns without the log line, and no error is raised here.
  if (!surfaces.Resize(id, width, height)) return;
  SetReal(r_result, 1);
  platform::DebugMessageLogAdd(kSurfaceLogLevel, "Resize surface to %ix%i (id %i)", width, height, id);
}

GRAPHICS_BUILTIN(SurfaceGetWidth) {
  SetReal(r_result, Surfaces().GetWidth(SurfaceArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(SurfaceGetHeight) {
  SetReal(r_result, Surfaces().GetHeight(SurfaceArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(SurfaceGetFormat) {
  SetReal(r_result, Surfaces().GetFormat(SurfaceArgument(p_args, 0)));
}
// An argument that is no format, such as -1 (4294967295 once unsigned), gives 0 without the device
// being asked.
GRAPHICS_BUILTIN(SurfaceFormatIsSupported) {
  const auto format = uint32_t(script::ArgumentToInt32(p_args, 0));
  SetReal(r_result, IsSurfaceFormat(format) && SurfaceG().IsSurfaceFormatSupported(format) ? 1 : 0);
}
// The texture id is returned as a 64-bit integer, not as a real like the sizes above.
GRAPHICS_BUILTIN(SurfaceGetTexture) {
  script::RValueFree(&r_result);
  script::RValueInitInt64(&r_result, Surfaces().GetTexture(SurfaceArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(SurfaceGetTextureDepth) {
  script::RValueFree(&r_result);
  script::RValueInitInt64(&r_result, Surfaces().GetDepthTexture(SurfaceArgument(p_args, 0)));
}
// The result is false before the existence test, so a missing surface leaves false along with the
// error.
GRAPHICS_BUILTIN(SurfaceHasDepth) {
  const int32_t id = SurfaceArgument(p_args, 0);
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, false);
  if (!Surfaces().Exists(id))
    return script::ReportRuntimeError("surface_has_depth() - surface does not exist!");
  script::RValueInitBool(&r_result, Surfaces().HasDepth(id));
}
// The script's flag is the inverse of the stored one: surface_depth_disable(true) stores
// depth_enabled = false, and surface_get_depth_disable then gives 1. The setting belongs to the
// whole table, not to one surface.
GRAPHICS_BUILTIN(SurfaceDepthDisable) {
  Surfaces().depth_enabled = !script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(SurfaceGetDepthDisable) {
  SetReal(r_result, Surfaces().depth_enabled ? 0 : 1);
}

// Without a second argument the surface serves as its own depth source; with one, the depth comes
// from that other surface. surface_set_target_ext passes -1 as the depth instead.
GRAPHICS_BUILTIN(SurfaceSetTarget) {
  const int32_t id = SurfaceArgument(p_args, 0);
  const int32_t depth = p_argc > 1 ? SurfaceArgument(p_args, 1) : id;
  SetReal(r_result, Surfaces().SetTargetStage(0, id, depth) ? 1 : 0);
}
GRAPHICS_BUILTIN(SurfaceSetTargetExt) {
  const int32_t stage = script::ArgumentToInt32(p_args, 0);
  SetReal(r_result, Surfaces().SetTargetStage(stage, SurfaceArgument(p_args, 1), -1) ? 1 : 0);
}
GRAPHICS_BUILTIN(SurfaceResetTarget) {
  SetReal(r_result, Surfaces().ResetTarget() ? 1 : 0);
}
GRAPHICS_BUILTIN(SurfaceGetTarget) {
  SetReal(r_result, Surfaces().GetTarget());
}
GRAPHICS_BUILTIN(SurfaceGetTargetDepth) {
  SetReal(r_result, Surfaces().GetTargetDepth());
}
GRAPHICS_BUILTIN(SurfaceGetTargetExt) {
  SetReal(r_result, Surfaces().GetTargetStage(script::ArgumentToInt32(p_args, 0)));
}

// The pixel at (x, y) of a surface into the result; false with the result at 0 when unread.
bool ReadSurfacePixel(RValue& r_result, const RValue* p_args) {
  SetReal(r_result, 0);
  const int32_t id = SurfaceArgument(p_args, 0);
  const SurfaceRecord* record = Surfaces().Find(id);
  if (record == nullptr) {
    script::ReportRuntimeError(kSurfaceMissing);
    return false;
  }
  // A surface whose page or texture is gone yields 0 with no error, unlike a surface that does not
  // exist.
  const TexturePage* page = SurfaceG().texture_pages.Find(record->texture);
  if (page == nullptr || page->texture == nullptr) return false;
  const std::vector<uint8_t> pixel = SurfaceG().ReadTextureRect(
      page->texture, script::ArgumentToInt32(p_args, 1), script::ArgumentToInt32(p_args, 2), 1, 1);
  const uint32_t format = page->texture->format;
  // PixelToValue reads up to 16 bytes without checking a length, so a readback shorter than one
  // pixel of this format has to stop here. The result stays 0.
  if (pixel.size() < SurfaceFormatBytesPerPixel(format)) return false;
  if (PixelToValue(r_result, pixel.data(), format)) return true;
  script::ReportRuntimeError(
      "F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
      SurfaceFormatName(format));
  return false;
}

// Hands the pixel over unreduced, top byte or fourth channel included. The return value can be
// ignored because a failed read has already left 0 in the result.
GRAPHICS_BUILTIN(SurfaceGetPixelExt) {
  (void)ReadSurfacePixel(r_result, p_args);
}

// The same read as surface_getpixel_ext with the last channel dropped. A number keeps its low 24
// bits, so 0xFF332211 becomes 0x332211 (3351057); an array keeps its first three elements.
GRAPHICS_BUILTIN(SurfaceGetPixel) {
  if (!ReadSurfacePixel(r_result, p_args)) return;
  // The cast goes through 64 bits because a 32-bit pixel such as 0xFF332211 is above the range of
  // a signed 32-bit integer.
  if (script::IsKind(r_result, script::ValueKind::Real))
    return SetReal(r_result, double(int64_t(r_result.val) & 0xFFFFFF));
  const RValue* channels = r_result.pArray->m_elements;
  // The three values are copied into the list before the call. That matters, since SetRealArray
  // frees the very array that `channels` points into.
  SetRealArray(r_result, {channels[0].val, channels[1].val, channels[2].val});
}

// Draws the source's rectangle 1:1 at (x, y) of the destination, blending and depth off.
void CopySurfaceRect(int32_t p_destination, float p_x, float p_y, int32_t p_source, const float p_rect[4]) {
  SurfaceTable& surfaces = Surfaces();
  // Both surfaces are tested before the target is touched; the page lookups further down are
  // dereferenced without a test and rely on this.
  if (!surfaces.Exists(p_destination) || !surfaces.Exists(p_source))
    return script::ReportRuntimeError(kSurfaceMissing);
  // If the target can't be set, nothing has been pushed yet, so there is nothing to undo.
  if (!surfaces.SetTargetStage(0, p_destination, -1)) return;
  Graphics& graphics = SurfaceG();
  // Drawing queued earlier goes out before the states change, or it would be drawn without
  // blending and depth test.
  graphics.FlushBatch();
  graphics.render_states.PushState();
  graphics.render_states.SetRenderState(kRsBlendEnable, 0);
  graphics.render_states.SetRenderState(kRsDepthTest, 0);
  GPUTexture* destination = graphics.texture_pages.Find(surfaces.GetTexture(p_destination))->texture;
  GPUTexture* source = graphics.texture_pages.Find(surfaces.GetTexture(p_source))->texture;
  graphics.CopyTextureRegion(destination, p_x, p_y, source, p_rect[0], p_rect[1], p_rect[2], p_rect[3]);
  // Anything the copy left in the batch must go out while the destination is still the target and
  // blending is still off. Only then are the states popped and the target reset, in the reverse of
  // the order they were set.
  graphics.FlushBatch();
  graphics.render_states.PopState(false);
  (void)surfaces.ResetTarget();
}

// The source is the fourth argument, after the destination and its position. Its size is read
// before anything checks that it exists; CopySurfaceRect makes that check and raises the error.
GRAPHICS_BUILTIN(SurfaceCopy) {
  const int32_t source = SurfaceArgument(p_args, 3);
  const float rect[4] = {0, 0, float(Surfaces().GetWidth(source)), float(Surfaces().GetHeight(source))};
  CopySurfaceRect(SurfaceArgument(p_args, 0), script::ArgumentToFloat(p_args, 1),
                  script::ArgumentToFloat(p_args, 2), source, rect);
}

GRAPHICS_BUILTIN(SurfaceCopyPart) {
  const float rect[4] = {script::ArgumentToFloat(p_args, 4), script::ArgumentToFloat(p_args, 5),
                         script::ArgumentToFloat(p_args, 6), script::ArgumentToFloat(p_args, 7)};
  CopySurfaceRect(SurfaceArgument(p_args, 0), script::ArgumentToFloat(p_args, 1),
                  script::ArgumentToFloat(p_args, 2), SurfaceArgument(p_args, 3), rect);
}

// p_pixels must hold p_width * p_height words, because the encoder gets only the pointer and the
// two sides. A failed encoding or a failed write goes unreported to the script.
void WritePng(const char* p_name, const std::vector<uint32_t>& p_pixels, int32_t p_width, int32_t p_height) {
  ImageResult<std::vector<uint8_t>> file = EncodePng(p_pixels.data(), p_width, p_height);
  if (!file.Ok()) return;
  (void)data::WriteFileToSaveArea(p_name, file.value->data(), int32_t(file.value->size()));
}

// surface_save and surface_save_part: p_rect null for the whole surface.
void SaveSurface(const RValue* p_args, const char* p_routine, const int32_t* p_rect) {
  const int32_t id = SurfaceArgument(p_args, 0);
  SurfaceTable& surfaces = Surfaces();
  if (!surfaces.Exists(id)) return script::ReportRuntimeError(kSurfaceMissing);
  const uint32_t format = surfaces.GetFormat(id);
  // The grab is handled as 32-bit words and goes to the PNG encoder as such, so other formats are
  // refused rather than converted.
  if (format != kSurfaceRgba8)
    return script::ReportRuntimeError("%s: surface format is %s but must be %s", p_routine,
                                      SurfaceFormatName(format), "surface_rgba8unorm");
  const int32_t whole[4] = {0, 0, surfaces.GetWidth(id), surfaces.GetHeight(id)};
  // The rectangle is left, top, width, height: its last two entries are passed on as the image's
  // sides.
  const int32_t* rect = p_rect != nullptr ? p_rect : whole;
  const std::vector<uint32_t> pixels = surfaces.Grab(id, rect[0], rect[1], rect[2], rect[3]);
  // An empty grab writes no file and raises no error.
  if (!pixels.empty()) WritePng(script::ArgumentToString(p_args, 1), pixels, rect[2], rect[3]);
}

GRAPHICS_BUILTIN(SurfaceSave) {
  SaveSurface(p_args, "F_SurfaceSave", nullptr);
}
GRAPHICS_BUILTIN(SurfaceSavePart) {
  const int32_t rect[4] = {script::ArgumentToInt32(p_args, 2), script::ArgumentToInt32(p_args, 3),
                           script::ArgumentToInt32(p_args, 4), script::ArgumentToInt32(p_args, 5)};
  SaveSurface(p_args, "F_SurfaceSavePart", rect);
}

// The frame's rectangle with its alpha made opaque, written as a PNG file.
void SaveScreen(const char* p_name, const char* p_routine, int32_t p_x, int32_t p_y, int32_t p_width,
                int32_t p_height) {
  // Starts at 0 so that a grab which sets no format passes the format test below and is judged by
  // its byte count alone.
  uint32_t format = 0;
  const std::vector<uint8_t> bytes = SurfaceG().GrabScreenRect(p_x, p_y, p_width, p_height, &format);
  if (format != 0 && format != kSurfaceRgba8)
    return script::ReportRuntimeError("%s trying to save screen from surface with unsupported format %s",
                                      p_routine, SurfaceFormatName(format));
  // The byte count must match the rectangle exactly before the copy, which trusts it. A grab of
  // any other size writes no file.
  if (bytes.size() != size_t(p_width) * size_t(p_height) * 4) return;
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  WritePng(p_name, pixels, p_width, p_height);
}

// The part of the frame the application surface is shown in (all of it unless letterboxed).
GRAPHICS_BUILTIN(ScreenSave) {
  Graphics& graphics = SurfaceG();
  // Starts as the whole frame, which stands if ApplicationSurfaceRect leaves it alone. The entries
  // are corners, not sizes, hence the subtractions: {160, 0, 1120, 720} is saved as 960x720.
  int32_t rect[4] = {0, 0, graphics.display.FrameWidth(), graphics.display.FrameHeight()};
  (void)graphics.room.Get().ApplicationSurfaceRect(rect);
  SaveScreen(script::ArgumentToString(p_args, 0), "screen_save()", rect[0], rect[1], rect[2] - rect[0],
             rect[3] - rect[1]);
}

GRAPHICS_BUILTIN(ScreenSavePart) {
  // In 64 bits: a corner far left of the window with a negative size passes the integer range.
  int64_t x = script::ArgumentToInt32(p_args, 1), y = script::ArgumentToInt32(p_args, 2);
  int64_t width = script::ArgumentToInt32(p_args, 3), height = script::ArgumentToInt32(p_args, 4);
  // Clips the part off the left edge by moving the corner to 0 and shortening the width: x = -10
  // with width 100 becomes x = 0 with width 90. The top edge is treated alike.
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  // Clips to the right and bottom of the window's client area: with a client width of 640, x = 600
  // and width 100 leave 40. A corner beyond the edge gives a negative size, which the next test
  // drops without an error or a file.
  width = std::min(width, SurfaceG().WindowRecord().client_width - x);
  height = std::min(height, SurfaceG().WindowRecord().client_height - y);
  if (width <= 0 || height <= 0) return;
  SaveScreen(script::ArgumentToString(p_args, 0), "screen_save_part()", int32_t(x), int32_t(y),
             int32_t(width), int32_t(height));
}

// Name, argument count, function. A count of -1 marks the functions that look at p_argc
// themselves. The others index p_args unchecked, so a row's count must cover the highest index its
// function reads: surface_copy_part reads up to index 7 and has 8.
constexpr BuiltinRow kSurfaceRows[] = {
    {"surface_create", -1, SurfaceCreate},
    {"surface_create_ext", 3, SurfaceCreateExt},
    {"surface_free", 1, SurfaceFree},
    {"surface_exists", 1, SurfaceExists},
    {"surface_resize", 3, SurfaceResize},
    {"surface_get_width", 1, SurfaceGetWidth},
    {"surface_get_height", 1, SurfaceGetHeight},
    {"surface_get_format", 1, SurfaceGetFormat},
    {"surface_format_is_supported", 1, SurfaceFormatIsSupported},
    {"surface_get_texture", 1, SurfaceGetTexture},
    {"surface_get_texture_depth", 1, SurfaceGetTextureDepth},
    {"surface_has_depth", 1, SurfaceHasDepth},
    {"surface_depth_disable", 1, SurfaceDepthDisable},
    {"surface_get_depth_disable", 0, SurfaceGetDepthDisable},
    {"surface_set_target", -1, SurfaceSetTarget},
    {"surface_set_target_ext", 2, SurfaceSetTargetExt},
    {"surface_reset_target", 0, SurfaceResetTarget},
    {"surface_get_target", 0, SurfaceGetTarget},
    {"surface_get_target_depth", 0, SurfaceGetTargetDepth},
    {"surface_get_target_ext", 1, SurfaceGetTargetExt},
    {"surface_getpixel", 3, SurfaceGetPixel},
    {"surface_getpixel_ext", 3, SurfaceGetPixelExt},
    {"surface_copy", 4, SurfaceCopy},
    {"surface_copy_part", 8, SurfaceCopyPart},
    {"surface_save", 2, SurfaceSave},
    {"surface_save_part", 6, SurfaceSavePart},
    {"screen_save", 1, ScreenSave},
    {"screen_save_part", 5, ScreenSavePart},
};

}  // namespace

// Quiet callers get -1 at once for a value that is neither a reference nor a number; every other
// value goes through the checked conversion to an index of the surface tag.
int32_t SurfaceArgument(const RValue* p_args, int32_t p_index, bool p_quiet) {
  if (p_quiet && !script::IsKind(p_args[p_index], script::ValueKind::Ref) &&
      !script::IsNumberKind(p_args[p_index]))
    return -1;
  return script::ArgumentToRefIndexChecked(p_args, p_index, kTagSurface, nullptr, p_quiet, p_quiet);
}

namespace {

// One body for the three SetRealArray overloads; floats widen to double without loss. The old
// result is freed before the values are read, so p_values must not lie inside r_result's own
// array.
template <typename Values>
void FillRealArray(RValue& r_result, const Values& p_values) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(p_values.size()));
  int32_t i = 0;
  for (double value : p_values) {
    // The index advances even when no element is handed out, so the later values keep their
    // places.
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i++))
      script::RValueSetReal(element, value);
  }
}

}  // namespace

void SetRealArray(RValue& r_result, std::initializer_list<double> p_values) {
  FillRealArray(r_result, p_values);
}
void SetRealArray(RValue& r_result, std::span<const float> p_values) {
  FillRealArray(r_result, p_values);
}
void SetRealArray(RValue& r_result, const std::vector<double>& p_values) {
  FillRealArray(r_result, p_values);
}

namespace {

// The buffer built-ins' way to a surface's colour or depth texture.
GPUTexture* SurfaceTexture(int32_t p_surface, bool p_depth) {
  // Null stands for no graphics owner, no page or no texture alike, and the callers below treat
  // all three as "no such surface". A non-null texture therefore also proves that the owner
  // exists, which lets them dereference Graphics::Get().
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return nullptr;
  const SurfaceTable& surfaces = graphics->surfaces;
  const TexturePage* page = graphics->texture_pages.Find(p_depth ? surfaces.GetDepthTexture(p_surface)
                                                                 : surfaces.GetTexture(p_surface));
  return page != nullptr ? page->texture : nullptr;
}

}  // namespace

bool RendererForBuffers::SurfaceExists(int32_t p_surface) {
  return Graphics::Get() != nullptr && Graphics::Get()->surfaces.Exists(p_surface);
}

// The outputs are written only on success. Depth counts as 4 bytes per pixel because ReadBack and
// Upload exchange it as floats, whatever the texture's own format: a 100x50 depth texture needs
// 20000 bytes.
bool RendererForBuffers::SurfaceShape(int32_t p_surface, bool p_depth, int32_t* out_width,
                                      int32_t* out_height, int32_t* out_bytes_per_pixel) {
  const GPUTexture* texture = SurfaceTexture(p_surface, p_depth);
  if (texture == nullptr) return false;
  *out_width = texture->width;
  *out_height = texture->height;
  *out_bytes_per_pixel = p_depth ? 4 : int32_t(SurfaceFormatBytesPerPixel(texture->format));
  return true;
}

// Returns a block from script::MemAlloc that the caller then owns, filled with the whole texture,
// or null when there is no texture or the read gave nothing.
unsigned char* RendererForBuffers::ReadBack(int32_t p_surface, bool p_depth) {
  GPUTexture* texture = SurfaceTexture(p_surface, p_depth);
  if (texture == nullptr) return nullptr;
  Graphics& graphics = *Graphics::Get();
  std::vector<uint8_t> bytes;
  if (p_depth) {
    const std::vector<float> depths = graphics.ReadDepthAsFloats(texture);
    bytes.resize(depths.size() * 4);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!depths.empty()) std::memcpy(bytes.data(), depths.data(), bytes.size());
  } else {
    bytes = graphics.ReadTextureRect(texture, 0, 0, texture->width, texture->height);
  }
  if (bytes.empty()) return nullptr;
  auto* block = static_cast<unsigned char*>(script::MemAlloc(bytes.size(), false));
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// No size is passed, so p_bytes must hold the whole texture in the shape SurfaceShape reports.
// Only the depth path reports whether the write worked; the colour path gives true once the
// texture is found.
bool RendererForBuffers::Upload(int32_t p_surface, bool p_depth, const unsigned char* p_bytes) {
  GPUTexture* texture = SurfaceTexture(p_surface, p_depth);
  if (texture == nullptr) return false;
  Graphics& graphics = *Graphics::Get();
  if (p_depth) {
    // The caller's bytes need not be aligned for floats, so they are copied into a float vector
    // first.
    std::vector<float> depths(size_t(texture->width) * size_t(texture->height));
    std::memcpy(depths.data(), p_bytes, depths.size() * 4);
    return graphics.WriteDepthFromFloats(depths.data(), texture);
  }
  graphics.WriteTextureRect(p_bytes, texture, 0, 0, texture->width, texture->height);
  return true;
}

void RegisterSurfaceBuiltins() {
  RegisterRows(kSurfaceRows);
  // A surface reference names something while its id lies below the next id to be given.
  script::SetHandleCheck(kTagSurface, [](uint32_t, int32_t p_id) {
    // With a next id of 5, ids 0 to 4 pass, even one whose surface has been freed; whether a
    // surface still exists is for Exists to say. Without a graphics owner no id passes.
    const Graphics* renderer = Graphics::Get();
    return renderer && p_id >= 0 && p_id < renderer->surfaces.NextId();
  });
}

// Fills the data module's slot for buffer graphics with the object held in the graphics system's
// state, so that buffer code can go through the slot.
void InstallDataServices() {
  data::BufferGraphicsService().Install(GraphicsSystem::State().for_buffers);
}

}  // namespace graphics
