/*
 * Writes the effect chunk and supplies two sample filters, as definition text and as the shaders
 * that carry them out. The two halves meet by matching strings: a shader is named after its filter
 * plus "_shader", and each JSON parameter has a uniform of the same name and element count.
 * Renaming one side means renaming the other.
 */
#include "tools/wad/Wad_Effects.h"

#include "tools/wad/Wad_Sdf_Shaders.h"

namespace wad {

Blob BuildEffectChunk(WadWriter& p_writer, const std::vector<EffectDesc>& p_effects) {
  Blob chunk;
  chunk.U32(0);  // reserved
  chunk.U32(uint32_t(p_effects.size()));
  std::vector<Label> entries;
  for (size_t i = 0; i < p_effects.size(); ++i) {
    entries.push_back(p_writer.NewLabel());
    // The table precedes the entries it points to, so it refers to labels that the second loop
    // binds in the same order.
    chunk.Ref(Offset::At(entries.back()));
  }
  for (size_t i = 0; i < p_effects.size(); ++i) {
    chunk.Bind(entries[i]);
    chunk.Text(p_effects[i].name);
    chunk.Text(p_effects[i].info);
  }
  return chunk;
}

void AddEffects(WadWriter& p_writer, const std::vector<EffectDesc>& p_effects) {
  p_writer.AddChunk("FEDS", BuildEffectChunk(p_writer, p_effects));
}

std::vector<EffectDesc> PlaceholderEffects() {
  return {
      {"filter_tint",
       R"({"name":"filter_tint","displayname":"Tint","type":"filter","parameters":[)"
       R"({"name":"g_TintColour","displayname":"Colour","type":"float","elements":4,"defaults":[1,1,1,)"
       R"(1]}]})"},
      {"filter_blur",
       R"({"name":"filter_blur","displayname":"Blur","type":"filter","parameters":[)"
       R"({"name":"g_BlurRadius","displayname":"Radius","type":"float","elements":1,"default":1,"min":0,)"
       R"("max":8}]})"},
  };
}

std::vector<ShaderSpec> PlaceholderEffectShaders() {
  ShaderStageSpec tint;
  tint.uniforms = {{"g_TintColour", UniformType::Float, 4, 0}};
  tint.textures = {"ts_BaseTexture"};
  tint.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord);
  out_Colour = vec4(c.rgb * g_TintColour.rgb, c.a);
}
)";
  ShaderStageSpec blur;
  blur.uniforms = {{"g_BlurRadius", UniformType::Float, 1, 0},
                   {"ts_pSurfaceTexelSize", UniformType::Float, 2, 0}};
  blur.textures = {"ts_BaseTexture"};
  // The nine taps have equal weight, hence the division by 9, which averages alpha as well. With a
  // radius of 2 and a texel size of 1/256, the taps lie at -2/256, 0 and 2/256 on each axis; with
  // radius 0 all nine coincide and the picture is unchanged.
  blur.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  vec2 step = ts_pSurfaceTexelSize * g_BlurRadius;
  vec4 sum = vec4(0.0);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) sum += texture(ts_BaseTexture, v_TexCoord + vec2(float(x),
        float(y)) * step);
  out_Colour = sum / 9.0;
}
)";
  return {{"filter_tint_shader", 2, TexturedVertexStage(), tint, std::nullopt, std::nullopt},
          {"filter_blur_shader", 2, TexturedVertexStage(), blur, std::nullopt, std::nullopt}};
}

}  // namespace wad
