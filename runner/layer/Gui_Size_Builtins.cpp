// The GUI size built-ins: display_set_gui_size, display_set_gui_maximise (and its other spelling)
// and display_get_gui_width/height. They keep the GUI settings of the room draw's state; a change
// made while the GUI passes run takes effect at once, otherwise at the next frame's GUI passes.
#include <cmath>
#include <span>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer.h"
#include "runner/layer/Room_Render.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using script::RValue;
using script::VVObjectBase;

#define GUI_BUILTIN(name)                                                                                    \
  void name(RValue& r_result, [[maybe_unused]] VVObjectBase* p_self, [[maybe_unused]] VVObjectBase* p_other, \
            int p_argc, RValue* p_args)

// Back to an unmaximised GUI with no offsets and unit scales.
void ClearMaximise(RoomRenderState& r_state) {
  r_state.gui_offset_x = kGuiOffsetUnset;
  r_state.gui_offset_y = kGuiOffsetUnset;
  r_state.gui_scale_x = 1.0f;
  r_state.gui_scale_y = 1.0f;
}

void ApplyDuringGuiPasses() {
  if (GetRoomRenderState().gui_pass) ApplyGuiMatrices();
}

// display_set_gui_size(width, height)
GUI_BUILTIN(DisplaySetGuiSize) {
  RoomRenderState& state = GetRoomRenderState();
  state.gui_width = script::ArgumentToInt32(p_args, 0);
  state.gui_height = script::ArgumentToInt32(p_args, 1);
  state.gui_maximise = false;
  ClearMaximise(state);
  ApplyDuringGuiPasses();
  script::RValueSetReal(&r_result, 0.0);
}

// display_set_gui_maximise(x scale, y scale, x offset, y offset); two -1s keep unit scales.
GUI_BUILTIN(DisplaySetGuiMaximise) {
  RoomRenderState& state = GetRoomRenderState();
  state.gui_maximise = true;
  ClearMaximise(state);
  state.gui_width = -1;
  state.gui_height = -1;
  const auto argument = [&](int p_index) { return float(script::ArgumentToReal(p_args, p_index)); };
  const bool keep_scales = p_argc == 2 && argument(0) == -1.0f && argument(1) == -1.0f;
  if (!keep_scales) {
    if (p_argc > 0) state.gui_scale_x = argument(0);
    if (p_argc > 1) state.gui_scale_y = argument(1);
    if (p_argc > 2) state.gui_offset_x = argument(2);
    if (p_argc > 3) state.gui_offset_y = argument(3);
  }
  ApplyDuringGuiPasses();
}

// The GUI's size along one axis: the set size, or the window's (maximised, or no application
// surface) or the application surface's; divided by the axis's scale and truncated.
double GuiExtent(int32_t p_set, bool p_horizontal) {
  const RoomRenderState& state = GetRoomRenderState();
  const graphics::Graphics& graphics = *graphics::Graphics::Get();
  const graphics::SurfaceTable& surfaces = graphics.surfaces;
  int32_t extent = p_set;
  if (extent < 0) {
    const bool no_surface = surfaces.application_surface == graphics::kNoApplicationSurface;
    if (state.gui_maximise || no_surface)
      extent = p_horizontal ? graphics.display.FrameWidth() : graphics.display.FrameHeight();
    else
      extent = p_horizontal ? surfaces.GetWidth(surfaces.application_surface)
                            : surfaces.GetHeight(surfaces.application_surface);
  }
  float scale = p_horizontal ? state.gui_scale_x : state.gui_scale_y;
  if (scale == 0.0f) scale = 1.0f;
  return std::trunc(float(extent) / scale);
}

GUI_BUILTIN(DisplayGetGuiWidth) {
  script::RValueSetReal(&r_result, GuiExtent(GetRoomRenderState().gui_width, true));
}
GUI_BUILTIN(DisplayGetGuiHeight) {
  script::RValueSetReal(&r_result, GuiExtent(GetRoomRenderState().gui_height, false));
}

struct GuiRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr GuiRow kGuiSizeBuiltins[] = {
    {"display_set_gui_size", 2, DisplaySetGuiSize},
    {"display_get_gui_width", 0, DisplayGetGuiWidth},
    {"display_get_gui_height", 0, DisplayGetGuiHeight},
    {"display_set_gui_maximise", 2, DisplaySetGuiMaximise},  // the count as registered; it reads up to four
    {"display_set_gui_maximize", 2, DisplaySetGuiMaximise},
};

}  // namespace

void RegisterGuiSizeBuiltins() {
  for (const GuiRow& row : kGuiSizeBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace layer
