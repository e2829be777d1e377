// The distance-field text shaders.
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace wad {

// The body multiplies the vector from the left, which suits the row_major block ShaderStageCode
// declares around the uniforms. The attribute names in the inputs must stay equal to the `in`
// variables of the body, and v_Colour and v_TexCoord must match those the pixel code reads.
ShaderStageSpec TexturedVertexStage() {
  ShaderStageSpec vertex;
  // Four columns and five elements become "mat4 ts_Matrices[5]", so index 4 in the body is the
  // last valid element.
  vertex.uniforms = {{"ts_Matrices", UniformType::Matrix, 4, 5}};
  vertex.inputs = {{"POSITION", 0, "in_Position"}, {"COLOR", 0, "in_Colour"}, {"TEXCOORD", 0, "in_TexCoord"}};
  vertex.body = R"(in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TexCoord;
out vec4 v_Colour;
out vec2 v_TexCoord;
void main() {
  gl_Position = vec4(in_Position, 1.0) * ts_Matrices[4];
  v_Colour = in_Colour;
  v_TexCoord = in_TexCoord;
}
)";
  return vertex;
}

namespace {

// Coverage of the part of the field above p_threshold, smoothed over about one screen pixel.
constexpr const char kCommon[] = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
float Above(float p_distance, float p_threshold) {
  float width = max(fwidth(p_distance), 0.0001) * 0.7;
  return smoothstep(p_threshold - width, p_threshold + width, p_distance);
}
)";

// Puts kCommon before p_main, so p_main can use its variables and Above without declaring them.
// Above takes its ramp from the screen-space change: at fwidth 0.1 the width is 0.07, and a
// threshold of 0.5 ramps from 0.43 to 0.57. The floor of 0.0001 keeps the two smoothstep edges
// apart where the field is flat.
ShaderStageSpec Pixel(std::vector<ShaderUniformSpec> p_uniforms, const char* p_main) {
  ShaderStageSpec pixel;
  pixel.uniforms = std::move(p_uniforms);
  pixel.textures = {"ts_BaseTexture"};
  pixel.body = std::string(kCommon) + p_main;
  return pixel;
}

}  // namespace

std::vector<ShaderSpec> SdfShaderSpecs() {
  const ShaderUniformSpec dist{"ts_SDF_Dist_UV", UniformType::Float, 2, 0};
  ShaderSpec plain{"__vv_sdf_shader",
                   2,
                   TexturedVertexStage(),
                   Pixel({dist}, R"(void main() {
  float d = texture(ts_BaseTexture, v_TexCoord).a;
  out_Colour = vec4(v_Colour.rgb, v_Colour.a * Above(d, 0.5));
}
)"),
                   std::nullopt,
                   std::nullopt};
  // Layers are laid back to front: glow, outline, core. Each mix replaces colour and alpha
  // together by its coverage, so changing the order changes what hides what. The vertex colour
  // tints the core alone, while its alpha fades the whole result. The Draw uniforms are floats
  // used as switches, on above 0.5.
  ShaderSpec effect{"__vv_sdf_effect_shader",
                    2,
                    TexturedVertexStage(),
                    Pixel({dist,
                           {"ts_SDF_DrawGlow", UniformType::Float, 1, 0},
                           {"ts_SDF_Glow_MinMax", UniformType::Float, 2, 0},
                           {"ts_SDF_Glow_Col", UniformType::Float, 4, 0},
                           {"ts_SDF_DrawOutline", UniformType::Float, 1, 0},
                           {"ts_SDF_Outline_Thresh", UniformType::Float, 1, 0},
                           {"ts_SDF_Outline_Col", UniformType::Float, 4, 0},
                           {"ts_SDF_Core_Thresh", UniformType::Float, 1, 0},
                           {"ts_SDF_Core_Col", UniformType::Float, 4, 0}},
                          R"(void main() {
  float d = texture(ts_BaseTexture, v_TexCoord).a;
  vec4 colour = vec4(0.0);
  if (ts_SDF_DrawGlow > 0.5) {
    float glow = smoothstep(ts_SDF_Glow_MinMax.x, ts_SDF_Glow_MinMax.y, d);
    colour = vec4(ts_SDF_Glow_Col.rgb, ts_SDF_Glow_Col.a * glow);
  }
  if (ts_SDF_DrawOutline > 0.5) {
    float outline = Above(d, ts_SDF_Outline_Thresh);
    colour = mix(colour, vec4(ts_SDF_Outline_Col.rgb, ts_SDF_Outline_Col.a), outline);
  }
  float core = Above(d, ts_SDF_Core_Thresh);
  colour = mix(colour, ts_SDF_Core_Col * vec4(v_Colour.rgb, 1.0), core);
  out_Colour = vec4(colour.rgb, colour.a * v_Colour.a);
}
)"),
                    std::nullopt,
                    std::nullopt};
  // The limits are sorted first, so they may come in either order, and the added 0.0001 keeps the
  // smoothstep edges distinct when both are equal.
  ShaderSpec blur{
      "__vv_sdf_blur_shader",
      2,
      TexturedVertexStage(),
      Pixel({{"ts_SDF_Blur_MinMax", UniformType::Float, 2, 0}, {"ts_SDF_Blur_Col", UniformType::Float, 4, 0}},
            R"(void main() {
  float d = texture(ts_BaseTexture, v_TexCoord).a;
  float low = min(ts_SDF_Blur_MinMax.x, ts_SDF_Blur_MinMax.y);
  float high = max(ts_SDF_Blur_MinMax.x, ts_SDF_Blur_MinMax.y);
  float shadow = smoothstep(low, high + 0.0001, d);
  out_Colour = vec4(ts_SDF_Blur_Col.rgb, ts_SDF_Blur_Col.a * shadow * v_Colour.a);
}
)"),
      std::nullopt,
      std::nullopt};
  return {plain, effect, blur};
}

}  // namespace wad
