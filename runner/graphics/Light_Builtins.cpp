// The light built-ins (draw_light_*, draw_set_lighting, draw_get_lighting): up to eight
// directional or point lights and an ambient colour. Every definition is written twice: into
// the script light table, which the getters read back and script shaders receive when they are
// applied, and into the device copy the built-in lit shader reads. The lighting switch is also
// the lighting render state, which picks the lit built-in shader.
//
// Threads: main thread only.
#include <cmath>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

using script::RValue;

constexpr float kByteToUnit = 0.003921569f;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kLightGetValues = 7;

ScriptLightTable& Table() {
  return Graphics::Get()->script_lights;
}
StateManager& DeviceLights() {
  return Graphics::Get()->states;
}

// The light index of argument 0; raises the range error outside 0..7.
bool LightIndex(const RValue* p_args, int32_t* out_index) {
  *out_index = script::ArgumentToInt32(p_args, 0);
  if (uint32_t(*out_index) < uint32_t(kLightCount)) return true;
  script::ReportRuntimeError("Light index out of range - must be between 0 and 7 (inclusive)");
  return false;
}

void StoreColour(ScriptLightTable::Light& r_light, uint32_t p_colour) {
  for (int i = 0; i < 4; ++i) r_light.colour[i] = float((p_colour >> (8 * i)) & 0xFF) * kByteToUnit;
}

GRAPHICS_BUILTIN(LightDefineDirection) {
  int32_t index = 0;
  if (!LightIndex(p_args, &index)) return;
  float dx = script::ArgumentToFloat(p_args, 1);
  float dy = script::ArgumentToFloat(p_args, 2);
  float dz = script::ArgumentToFloat(p_args, 3);
  // No zero test: a zero vector gives non-finite components, as the lit shader then sees.
  const float scale = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
  dx *= scale;
  dy *= scale;
  dz *= scale;
  const uint32_t colour = ColourArg(p_args, 4) | kOpaque;
  ScriptLightTable::Light& light = Table().lights[size_t(index)];
  light.direction[0] = -dx;
  light.direction[1] = -dy;
  light.direction[2] = -dz;
  light.direction[3] = 1;
  for (float& value : light.position_range) value = 0;
  light.kind = ScriptLightTable::Kind::Directional;
  StoreColour(light, colour);
  DeviceLights().SetDirectionalLight(index, dx, dy, dz, colour);
}

GRAPHICS_BUILTIN(LightDefinePoint) {
  int32_t index = 0;
  if (!LightIndex(p_args, &index)) return;
  const float x = script::ArgumentToFloat(p_args, 1);
  const float y = script::ArgumentToFloat(p_args, 2);
  const float z = script::ArgumentToFloat(p_args, 3);
  const float range = script::ArgumentToFloat(p_args, 4);
  const uint32_t colour = ColourArg(p_args, 5) | kOpaque;
  ScriptLightTable::Light& light = Table().lights[size_t(index)];
  for (float& value : light.direction) value = 0;
  light.position_range[0] = x;
  light.position_range[1] = y;
  light.position_range[2] = z;
  light.position_range[3] = range;
  light.kind = ScriptLightTable::Kind::Point;
  StoreColour(light, colour);
  DeviceLights().SetPointLight(index, x, y, z, range, colour);
}

GRAPHICS_BUILTIN(LightEnable) {
  int32_t index = 0;
  if (!LightIndex(p_args, &index)) return;
  const bool enabled = script::ArgumentToBool(p_args, 1);
  Table().lights[size_t(index)].enabled = enabled ? 1.0f : 0.0f;
  DeviceLights().SetLightEnabled(index, enabled);
}

GRAPHICS_BUILTIN(LightDefineAmbient) {
  const uint32_t colour = ColourArg(p_args, 0);
  Table().ambient = colour;
  DeviceLights().SetAmbientLight(colour);
}

GRAPHICS_BUILTIN(SetLighting) {
  const bool enabled = script::ArgumentToBool(p_args, 0);
  Table().lighting_enabled = enabled;
  Graphics::Get()->render_states.SetLighting(enabled);
}

GRAPHICS_BUILTIN(GetLighting) {
  SetReal(r_result, Table().lighting_enabled ? 1 : 0);
}

GRAPHICS_BUILTIN(LightGetAmbient) {
  SetReal(r_result, double(Table().ambient));
}

// [enabled, kind, x, y, z, w, colour]: a directional light's direction as defined (w 1), a point
// light's position and range; the colour rebuilt from the stored channels, alpha 255.
GRAPHICS_BUILTIN(LightGet) {
  if (p_argc != 1) {
    script::ReportRuntimeError("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  const int32_t index = script::ArgumentToInt32(p_args, 0);
  if (uint32_t(index) >= uint32_t(kLightCount)) {
    script::ReportRuntimeError("draw_light_get() - light index out of range");
    return;
  }
  const ScriptLightTable::Light& light = Table().lights[size_t(index)];
  const bool directional = light.kind == ScriptLightTable::Kind::Directional;
  const float* p = light.position_range;
  const float* d = light.direction;
  const double vector[4] = {directional ? -d[0] : p[0], directional ? -d[1] : p[1],
                            directional ? -d[2] : p[2], directional ? 1.0 : p[3]};
  uint32_t colour = 0;
  for (int i = 0; i < 4; ++i) colour |= (uint32_t(light.colour[i] * 255.0f) & 0xFF) << (8 * i);
  const double values[kLightGetValues] = {light.enabled, double(light.kind), vector[0],     vector[1],
                                          vector[2],     vector[3],          double(colour)};
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, kLightGetValues);
  for (int32_t i = 0; i < kLightGetValues; ++i)
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueSetReal(element, values[i]);
}

constexpr BuiltinRow kLightRows[] = {
    {"draw_light_define_ambient", 1, LightDefineAmbient},
    {"draw_light_define_direction", 5, LightDefineDirection},
    {"draw_light_define_point", 6, LightDefinePoint},
    {"draw_light_enable", 2, LightEnable},
    {"draw_set_lighting", 1, SetLighting},
    {"draw_light_get_ambient", 0, LightGetAmbient},
    {"draw_light_get", 1, LightGet},
    {"draw_get_lighting", 0, GetLighting},
};

}  // namespace

void RegisterLightBuiltins() {
  RegisterRows(kLightRows);
}

}  // namespace graphics
