// The drawing built-ins: shapes, user primitives, clears, pixel reads, the draw state and the
// drawing of surfaces (the group's sprite drawing built-ins come from the sprites). Each converts
// its arguments and forwards to the draw state or the surface table; the typed fast paths that
// compiled code calls share these implementations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

using script::RValue;

constexpr const char* kNoSurface = "Trying to use non-existing surface.";
// The colour the surface built-ins without a colour argument pass on. It has no alpha byte, since
// alpha travels beside it as an argument of its own, there the draw state's.
constexpr uint32_t kWhite = 0xFFFFFF;

// Looked up again on every call and dereferenced unchecked, so a built-in may run only while the
// graphics object exists.
DrawState& D() {
  return Graphics::Get()->draw;
}
// Coordinates are narrowed to float here, so whole numbers stay exact only up to 16777216;
// 16777217 arrives as 16777216. FramePixel reads its arguments as doubles instead.
float F(const RValue* p_args, int p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}
// The outline switch: a script truth value (a number above 0.5, or true).
bool Outline(const RValue* p_args, int p_index) {
  return script::ArgumentToBool(p_args, p_index);
}

// ---- Shapes -----------------------------------------------------------------------------------

GRAPHICS_BUILTIN(DrawPoint) {
  D().Point(F(p_args, 0), F(p_args, 1));
}
GRAPHICS_BUILTIN(DrawPointColour) {
  D().PointColour(F(p_args, 0), F(p_args, 1), ColourArg(p_args, 2));
}
GRAPHICS_BUILTIN(DrawLine) {
  D().Line(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3));
}
GRAPHICS_BUILTIN(DrawLineColour) {
  D().LineColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), ColourArg(p_args, 4),
                 ColourArg(p_args, 5));
}
GRAPHICS_BUILTIN(DrawLineWidth) {
  D().LineWidth(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4));
}
GRAPHICS_BUILTIN(DrawLineWidthColour) {
  D().LineWidthColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4),
                      ColourArg(p_args, 5), ColourArg(p_args, 6));
}
GRAPHICS_BUILTIN(DrawRectangle) {
  D().Rectangle(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), Outline(p_args, 4));
}
GRAPHICS_BUILTIN(DrawRectangleColour) {
  // The array lives on the stack for this one call, so the draw state must not keep its address.
  const uint32_t colours[4] = {ColourArg(p_args, 4), ColourArg(p_args, 5), ColourArg(p_args, 6),
                               ColourArg(p_args, 7)};
  D().RectangleColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), colours, Outline(p_args, 8));
}
GRAPHICS_BUILTIN(DrawRoundRect) {
  // The two 10s take the places of arguments 4 and 5 of the ext form, which is why the outline
  // switch is argument 4 here and argument 6 there.
  D().RoundRect(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), 10, 10, Outline(p_args, 4));
}
GRAPHICS_BUILTIN(DrawRoundRectExt) {
  // The outline switch is tested here as a real above 0, not through Outline: 0.25 switches it on
  // here, but leaves it off in draw_roundrect, where the threshold is 0.5.
  D().RoundRect(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                script::ArgumentToReal(p_args, 6) > 0);
}
GRAPHICS_BUILTIN(DrawRoundRectColour) {
  D().RoundRectColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), 10, 10, ColourArg(p_args, 4),
                      ColourArg(p_args, 5), Outline(p_args, 6));
}
GRAPHICS_BUILTIN(DrawRoundRectColourExt) {
  D().RoundRectColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                      ColourArg(p_args, 6), ColourArg(p_args, 7), Outline(p_args, 8));
}
GRAPHICS_BUILTIN(DrawEllipse) {
  D().Ellipse(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), Outline(p_args, 4));
}
GRAPHICS_BUILTIN(DrawEllipseColour) {
  D().EllipseColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), ColourArg(p_args, 4),
                    ColourArg(p_args, 5), Outline(p_args, 6));
}
GRAPHICS_BUILTIN(DrawCircle) {
  D().Circle(F(p_args, 0), F(p_args, 1), F(p_args, 2), Outline(p_args, 3));
}
GRAPHICS_BUILTIN(DrawCircleColour) {
  D().CircleColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), ColourArg(p_args, 3), ColourArg(p_args, 4),
                   Outline(p_args, 5));
}
GRAPHICS_BUILTIN(DrawTriangle) {
  // Like draw_roundrect_ext, this takes any outline value above 0 as on, whereas the colour form
  // below goes through Outline.
  D().Triangle(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
               script::ArgumentToReal(p_args, 6) > 0);
}
GRAPHICS_BUILTIN(DrawTriangleColour) {
  const uint32_t colours[3] = {ColourArg(p_args, 6), ColourArg(p_args, 7), ColourArg(p_args, 8)};
  D().TriangleColour(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                     colours, Outline(p_args, 9));
}
GRAPHICS_BUILTIN(DrawArrow) {
  D().Arrow(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4));
}
GRAPHICS_BUILTIN(DrawButton) {
  D().Button(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), script::ArgumentToBool(p_args, 4));
}
GRAPHICS_BUILTIN(DrawHealthbar) {
  const uint32_t low = ColourArg(p_args, 6), high = ColourArg(p_args, 7);
  // Four colours are made from three arguments: argument 5, then the low colour, the low and high
  // colours merged at 0.5, and the high colour. Healthbar depends on this order, so the merged
  // colour must stay between its two sources.
  const uint32_t colours[4] = {ColourArg(p_args, 5), low, MergeColour(low, high, 0.5f), high};
  D().Healthbar(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), colours,
                script::ArgumentToInt32(p_args, 8), script::ArgumentToBool(p_args, 9),
                script::ArgumentToBool(p_args, 10));
}

// ---- User primitives --------------------------------------------------------------------------

GRAPHICS_BUILTIN(PrimitiveBegin) {
  (void)D().PrimitiveBegin(script::ArgumentToInt32(p_args, 0), -1, nullptr);
}
GRAPHICS_BUILTIN(PrimitiveBeginTexture) {
  const int32_t kind = script::ArgumentToInt32(p_args, 0);
  // Argument 1 is either a texture pointer or a number. A pointer to an entry passes page -1
  // together with the entry; any other pointer passes its page. A number falls through to the last
  // call and is used as the page, so -1 there makes the same call as draw_primitive_begin.
  if (TexturePointer pointer; TexturePointerArgument(p_args[1], &pointer)) {
    (void)D().PrimitiveBegin(kind, pointer.is_entry ? -1 : pointer.page, pointer.entry);
    // Without this return the pointer would also be read as a number and a second primitive begun
    // over the first.
    return;
  }
  (void)D().PrimitiveBegin(kind, int32_t(script::ArgumentToInt64OrPointer(p_args, 1)), nullptr);
}
// Packs a colour argument and an alpha argument into one word with alpha in the top byte: alpha
// byte 0x80 and colour 0x0000FF give 0x800000FF. The mask drops whatever the script left in the
// colour's top byte, which would otherwise mix into the alpha.
uint32_t GivenColour(const RValue* p_args, int p_colour, int p_alpha) {
  return AlphaToByte(F(p_args, p_alpha)) << 24 | (ColourArg(p_args, p_colour) & 0xFFFFFF);
}
// The draw state's colour word is read when the vertex is added, so a colour or alpha set between
// two vertices affects the later one only. The last argument is true just in the two variants that
// pass texture coordinates; here the zeros merely fill the places.
GRAPHICS_BUILTIN(Vertex) {
  D().PrimitiveVertex(F(p_args, 0), F(p_args, 1), 0, 0, D().ColourWord(), false);
}
GRAPHICS_BUILTIN(VertexColour) {
  D().PrimitiveVertex(F(p_args, 0), F(p_args, 1), 0, 0, GivenColour(p_args, 2, 3), false);
}
GRAPHICS_BUILTIN(VertexTexture) {
  D().PrimitiveVertex(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), D().ColourWord(), true);
}
GRAPHICS_BUILTIN(VertexTextureColour) {
  D().PrimitiveVertex(F(p_args, 0), F(p_args, 1), F(p_args, 2), F(p_args, 3), GivenColour(p_args, 4, 5),
                      true);
}
GRAPHICS_BUILTIN(PrimitiveEnd) {
  D().PrimitiveEnd();
}

// ---- Clears and pixel reads ---------------------------------------------------------------------

GRAPHICS_BUILTIN(DrawClear) {
  // Forces the alpha byte to 255 whatever the argument's top byte holds: 0x0000FF clears with
  // 0xFF0000FF. draw_clear_alpha is the form that takes an alpha.
  D().Clear(ColourArg(p_args, 0) | 0xFF000000u);
}
GRAPHICS_BUILTIN(DrawClearAlpha) {
  D().ClearAlpha(ColourArg(p_args, 0), F(p_args, 1));
}
GRAPHICS_BUILTIN(DrawClearDepth) {
  // Checked before argument 0 is read, so a call without arguments never touches p_args, and extra
  // arguments are refused rather than ignored.
  if (p_argc != 1)
    return script::ReportRuntimeError("draw_clear_depth() - should be passed a single parameter");
  D().ClearDepth(F(p_args, 0));
}
GRAPHICS_BUILTIN(DrawClearStencil) {
  if (p_argc != 1)
    return script::ReportRuntimeError("draw_clear_stencil() - should be passed a single parameter");
  D().ClearStencil(script::ArgumentToInt32(p_args, 0));
}
GRAPHICS_BUILTIN(DrawClearExt) {
  // Colour and alpha must be given together or not at all, while depth and stencil are
  // independent: (undefined, undefined, 1) clears the depth alone. Both pair checks come before
  // ClearExt, so a refused call clears nothing.
  const bool colour = Given(p_args, p_argc, 0), alpha = Given(p_args, p_argc, 1);
  if (colour && !alpha)
    return script::ReportRuntimeError(
        "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
  if (alpha && !colour)
    return script::ReportRuntimeError(
        "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
  const bool depth = Given(p_args, p_argc, 2), stencil = Given(p_args, p_argc, 3);
  // Colour 0x0000FF with alpha byte 0x80 gives 0x800000FF. Without a colour the 0 is only a filler
  // beside the false flag.
  const uint32_t word = colour ? (ColourArg(p_args, 0) & 0xFFFFFF) | AlphaToByte(F(p_args, 1)) << 24 : 0;
  // An argument is converted only when it was given, because reading one past p_argc would leave
  // the argument array. The 1.0 and 0 are fillers that go with a false flag.
  D().ClearExt(colour, word, depth, depth ? F(p_args, 2) : 1.0f, stencil,
               stencil ? script::ArgumentToInt32(p_args, 3) : 0);
}

// The frame's pixel under a room point of the view being drawn, as an unsigned colour word.
bool FramePixel(const RValue* p_args, uint32_t* out_pixel) {
  Graphics& graphics = *Graphics::Get();
  const ViewArea& view = graphics.view_area;
  const ViewportRecord& port = graphics.viewport_record;
  // An empty view would divide by zero below, and converting the resulting infinity or NaN to
  // int32_t is undefined.
  if (view.width == 0 || view.height == 0) return false;
  // Takes the point relative to the view, scales it to the viewport and adds the viewport's
  // origin. With a view at x 100 and 640 wide, and a port at 0 and 1280 wide, room x 110.3 becomes
  // 10.3 * 1280 / 640 = 20.6, which is pixel 20.
  const double x = (script::ArgumentToReal(p_args, 0) - view.x) * port.width / view.width + port.x;
  const double y = (script::ArgumentToReal(p_args, 1) - view.y) * port.height / view.height + port.y;
  // Floor rather than a plain cast: a cast would turn -0.4 into 0 and read the first column for a
  // point just outside it, while floor gives -1.
  return graphics.ReadPixel(int32_t(std::floor(x)), int32_t(std::floor(y)), out_pixel);
}
GRAPHICS_BUILTIN(DrawGetPixelExt) {
  uint32_t pixel = 0;
  // A failed read returns 0, which a script can't tell from a pixel whose word is 0. The unsigned
  // word goes to double directly, so 0xFFFFFFFF reads as 4294967295 and not as -1.
  SetReal(r_result, FramePixel(p_args, &pixel) ? double(pixel) : 0);
}
GRAPHICS_BUILTIN(DrawGetPixel) {
  uint32_t pixel = 0;
  SetReal(r_result, FramePixel(p_args, &pixel) ? double(pixel & 0xFFFFFF) : 0);
}

// ---- Draw state -------------------------------------------------------------------------------

GRAPHICS_BUILTIN(DrawSetColour) {
  D().SetColour(ColourArg(p_args, 0));
}
GRAPHICS_BUILTIN(DrawGetColour) {
  // The colour word carries the alpha in its top byte; the mask removes it, so scripts get back a
  // plain colour whatever the draw alpha is.
  SetReal(r_result, D().ColourWord() & 0xFFFFFF);
}
GRAPHICS_BUILTIN(DrawSetAlpha) {
  D().SetAlpha(F(p_args, 0));
}
GRAPHICS_BUILTIN(DrawGetAlpha) {
  SetReal(r_result, D().Alpha());
}
GRAPHICS_BUILTIN(DrawSetCirclePrecision) {
  D().SetCirclePrecision(script::ArgumentToInt32(p_args, 0));
}
GRAPHICS_BUILTIN(DrawGetCirclePrecision) {
  SetReal(r_result, D().CirclePrecision());
}
// This and the other enable built-ins below store a flag in the draw state and draw nothing, so a
// new value counts from the next time the field is read.
GRAPHICS_BUILTIN(DrawEnableDrawEvent) {
  D().draw_event_enabled = script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(ShaderEnableCornerId) {
  D().corner_id = script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(DrawEnableSvgAa) {
  D().svg_aa = script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(DrawEnableSwfAa) {
  D().swf_aa = script::ArgumentToBool(p_args, 0);
}
GRAPHICS_BUILTIN(DrawSetSvgAaLevel) {
  // The stored level is the clamped one, so after setting 1.5 the getter returns 1, and after -0.2
  // it returns 0.
  D().svg_aa_level = std::clamp(F(p_args, 0), 0.0f, 1.0f);
}
GRAPHICS_BUILTIN(DrawSetSwfAaLevel) {
  D().swf_aa_level = std::clamp(F(p_args, 0), 0.0f, 1.0f);
}
GRAPHICS_BUILTIN(DrawGetSvgAaLevel) {
  SetReal(r_result, D().svg_aa_level);
}
GRAPHICS_BUILTIN(DrawGetSwfAaLevel) {
  SetReal(r_result, D().swf_aa_level);
}
GRAPHICS_BUILTIN(DrawEnableSkeletonBlendModes) {
  D().skeleton_blend_modes = script::ArgumentToBool(p_args, 0);
  // Gives scripts -1 whatever the argument was; the other setters of this group leave the result
  // alone.
  SetReal(r_result, -1);
}
GRAPHICS_BUILTIN(DrawGetEnableSkeletonBlendModes) {
  SetReal(r_result, D().skeleton_blend_modes ? 1 : 0);
}

// ---- Surfaces ---------------------------------------------------------------------------------

// The surface id of argument 0, or -1 after the missing-surface error.
int32_t DrawnSurface(const RValue* p_args) {
  // The error call can return, so a caller must test for a negative id before it draws. That test
  // relies on Exists accepting no negative id.
  const int32_t id = SurfaceArgument(p_args, 0);
  if (Graphics::Get()->surfaces.Exists(id)) return id;
  script::ReportRuntimeError(kNoSurface);
  return -1;
}
SurfaceTable& S() {
  return Graphics::Get()->surfaces;
}

GRAPHICS_BUILTIN(DrawSurface) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0) S().Draw(id, F(p_args, 1), F(p_args, 2));
}
// Alpha is taken from argument 7 alone; the draw state's alpha is not mixed in here, unlike in the
// forms without an alpha argument, which pass it themselves.
GRAPHICS_BUILTIN(DrawSurfaceExt) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    S().DrawExt(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                ColourArg(p_args, 6), F(p_args, 7));
}
GRAPHICS_BUILTIN(DrawSurfaceStretched) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    S().DrawStretchedExt(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), kWhite, D().Alpha());
}
GRAPHICS_BUILTIN(DrawSurfaceStretchedExt) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    S().DrawStretchedExt(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), ColourArg(p_args, 5),
                         F(p_args, 6));
}
// The same call as the ext form, with scale 1 by 1, white and the draw state's alpha in place of
// arguments 7 to 10.
GRAPHICS_BUILTIN(DrawSurfacePart) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    (void)S().DrawPartExt(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                          F(p_args, 6), 1, 1, kWhite, D().Alpha());
}
GRAPHICS_BUILTIN(DrawSurfacePartExt) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    (void)S().DrawPartExt(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5),
                          F(p_args, 6), F(p_args, 7), F(p_args, 8), ColourArg(p_args, 9), F(p_args, 10));
}
GRAPHICS_BUILTIN(DrawSurfaceGeneral) {
  const int32_t id = DrawnSurface(p_args);
  // Leaves before the colours are converted, so a missing surface yields its one error and no
  // further conversions.
  if (id < 0) return;
  const uint32_t colours[4] = {ColourArg(p_args, 10), ColourArg(p_args, 11), ColourArg(p_args, 12),
                               ColourArg(p_args, 13)};
  S().DrawGeneral(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), F(p_args, 5), F(p_args, 6),
                  F(p_args, 7), F(p_args, 8), F(p_args, 9), colours, F(p_args, 14));
}
// Tiles over the room; nothing while there is no room.
void DrawSurfaceTiledOverRoom(int32_t p_id, float p_x, float p_y, float p_x_scale, float p_y_scale,
                              uint32_t p_colour, float p_alpha) {
  Graphics& graphics = *Graphics::Get();
  int32_t width = 0, height = 0;
  if (!graphics.room.Get().RoomSize(&width, &height)) return;
  // Room coordinates from the origin: a 1366 by 768 room gives {0, 0, 1366, 768}. The view plays
  // no part, so the tiling covers the room even where no view looks.
  const float area[4] = {0, 0, float(width), float(height)};
  graphics.surfaces.DrawTiledExt(p_id, p_x, p_y, p_x_scale, p_y_scale, true, true, area, p_colour, p_alpha);
}
GRAPHICS_BUILTIN(DrawSurfaceTiled) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0) DrawSurfaceTiledOverRoom(id, F(p_args, 1), F(p_args, 2), 1, 1, kWhite, D().Alpha());
}
GRAPHICS_BUILTIN(DrawSurfaceTiledExt) {
  const int32_t id = DrawnSurface(p_args);
  if (id >= 0)
    DrawSurfaceTiledOverRoom(id, F(p_args, 1), F(p_args, 2), F(p_args, 3), F(p_args, 4), ColourArg(p_args, 5),
                             F(p_args, 6));
}

// The drawing group in its registration order; the sprite drawing built-ins come between the two
// tables.
constexpr BuiltinRow kRowsBeforeSprites[] = {
    {"draw_enable_drawevent", 1, DrawEnableDrawEvent},
    {"draw_getpixel", 2, DrawGetPixel},
    {"draw_getpixel_ext", 2, DrawGetPixelExt},
    {"draw_set_color", 1, DrawSetColour},
    {"draw_set_colour", 1, DrawSetColour},
    {"draw_set_alpha", 1, DrawSetAlpha},
    {"draw_get_color", 0, DrawGetColour},
    {"draw_get_colour", 0, DrawGetColour},
    {"draw_get_alpha", 0, DrawGetAlpha},
    {"draw_clear", 1, DrawClear},
    {"draw_clear_alpha", 2, DrawClearAlpha},
    {"draw_clear_depth", 1, DrawClearDepth},
    {"draw_clear_stencil", 1, DrawClearStencil},
    {"draw_clear_ext", -1, DrawClearExt},
    {"draw_point", 2, DrawPoint},
    {"draw_line", 4, DrawLine},
    {"draw_line_width", 5, DrawLineWidth},
    {"draw_rectangle", 5, DrawRectangle},
    {"draw_roundrect", 5, DrawRoundRect},
    {"draw_roundrect_ext", 7, DrawRoundRectExt},
    {"draw_triangle", 7, DrawTriangle},
    {"draw_circle", 4, DrawCircle},
    {"draw_ellipse", 5, DrawEllipse},
    {"draw_arrow", 5, DrawArrow},
    {"draw_button", 5, DrawButton},
    {"draw_healthbar", 11, DrawHealthbar},
    {"draw_point_color", 3, DrawPointColour},
    {"draw_point_colour", 3, DrawPointColour},
    {"draw_line_color", 6, DrawLineColour},
    {"draw_line_colour", 6, DrawLineColour},
    {"draw_line_width_color", 7, DrawLineWidthColour},
    {"draw_line_width_colour", 7, DrawLineWidthColour},
    {"draw_rectangle_color", 9, DrawRectangleColour},
    {"draw_rectangle_colour", 9, DrawRectangleColour},
    {"draw_roundrect_color", 7, DrawRoundRectColour},
    {"draw_roundrect_colour", 7, DrawRoundRectColour},
    {"draw_roundrect_color_ext", 9, DrawRoundRectColourExt},
    {"draw_roundrect_colour_ext", 9, DrawRoundRectColourExt},
    {"draw_triangle_color", 10, DrawTriangleColour},
    {"draw_triangle_colour", 10, DrawTriangleColour},
    {"draw_circle_color", 6, DrawCircleColour},
    {"draw_circle_colour", 6, DrawCircleColour},
    {"draw_ellipse_color", 7, DrawEllipseColour},
    {"draw_ellipse_colour", 7, DrawEllipseColour},
    {"draw_get_circle_precision", 0, DrawGetCirclePrecision},
    {"draw_set_circle_precision", 1, DrawSetCirclePrecision},
    {"draw_primitive_begin", 1, PrimitiveBegin},
    {"draw_primitive_begin_texture", 2, PrimitiveBeginTexture},
    {"draw_primitive_end", 0, PrimitiveEnd},
    {"draw_vertex", 2, Vertex},
    {"draw_vertex_color", 4, VertexColour},
    {"draw_vertex_colour", 4, VertexColour},
    {"draw_vertex_texture", 4, VertexTexture},
    {"draw_vertex_texture_color", 6, VertexTextureColour},
    {"draw_vertex_texture_colour", 6, VertexTextureColour},
};

// The number in each row is the argument count, and it has to cover the highest index the routine
// reads, since apart from the depth, stencil and ext clears no routine here looks at p_argc.
// draw_surface_general reads up to index 14 and so needs 15; the -1 of draw_clear_ext lets that
// routine judge the count itself.
constexpr BuiltinRow kRowsAfterSprites[] = {
    {"shader_enable_corner_id", 1, ShaderEnableCornerId},
    {"draw_surface", 3, DrawSurface},
    {"draw_surface_ext", 8, DrawSurfaceExt},
    {"draw_surface_stretched", 5, DrawSurfaceStretched},
    {"draw_surface_stretched_ext", 7, DrawSurfaceStretchedExt},
    {"draw_surface_part", 7, DrawSurfacePart},
    {"draw_surface_part_ext", 11, DrawSurfacePartExt},
    {"draw_surface_general", 15, DrawSurfaceGeneral},
    {"draw_surface_tiled", 3, DrawSurfaceTiled},
    {"draw_surface_tiled_ext", 7, DrawSurfaceTiledExt},
    {"draw_enable_skeleton_blendmodes", 1, DrawEnableSkeletonBlendModes},
    {"draw_get_enable_skeleton_blendmodes", 0, DrawGetEnableSkeletonBlendModes},
    {"draw_enable_swf_aa", 1, DrawEnableSwfAa},
    {"draw_set_swf_aa_level", 1, DrawSetSwfAaLevel},
    {"draw_get_swf_aa_level", 0, DrawGetSwfAaLevel},
    {"draw_enable_svg_aa", 1, DrawEnableSvgAa},
    {"draw_set_svg_aa_level", 1, DrawSetSvgAaLevel},
    {"draw_get_svg_aa_level", 0, DrawGetSvgAaLevel},
};

}  // namespace

// The sprite rows come in through a callback, so this code needs no knowledge of the sprite
// drawing and still registers it at its place between the tables. With null the two tables simply
// follow one another.
void RegisterDrawBuiltins(void (*p_register_sprite_drawing)()) {
  RegisterRows(kRowsBeforeSprites);
  if (p_register_sprite_drawing != nullptr) p_register_sprite_drawing();
  RegisterRows(kRowsAfterSprites);
}

}  // namespace graphics
