// Script shader blobs and the shader chunk.
#include "tools/wad/Wad_Shaders.h"

#include <cstring>

namespace wad {

namespace {

constexpr uint32_t kKindFloat = 1;
constexpr uint32_t kKindInt = 2;
constexpr uint32_t kKindMatrix = 5;

// Where one uniform lies in the block, in bytes, with the line that declares it. `elements` keeps
// the 0 of a non-array, although the layout counts it as one.
struct Placed {
  uint32_t offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
  std::string declaration;
};

// One column gives the scalar name, since GLSL has no vec1: Float with 1 is "float", with 3
// "vec3", and Matrix with 4 "mat4".
std::string GlslType(const ShaderUniformSpec& p_uniform) {
  const std::string n = std::to_string(p_uniform.columns);
  switch (p_uniform.type) {
    case UniformType::Float:
      return p_uniform.columns == 1 ? "float" : "vec" + n;
    case UniformType::Int:
      return p_uniform.columns == 1 ? "int" : "ivec" + n;
    case UniformType::Matrix:
      return "mat" + n;
  }
  return "float";
}

// std140 places: vectors align to 4, 8 or 16 bytes; array elements and matrix rows take one
// 16-byte register each. The size is what the last element reaches.
std::vector<Placed> Layout(const std::vector<ShaderUniformSpec>& p_uniforms, uint32_t* out_block_size) {
  std::vector<Placed> placed;
  uint32_t offset = 0;
  for (const ShaderUniformSpec& uniform : p_uniforms) {
    Placed p;
    const uint32_t c = uniform.columns;
    const uint32_t count = uniform.elements == 0 ? 1 : uniform.elements;
    // Three columns align like four but advance by 12 bytes, so a float can fill the gap: a vec3
    // at 0 and then a float give offsets 0 and 12 and a block of 16 bytes.
    uint32_t align = c == 1 ? 4 : c == 2 ? 8 : 16;
    uint32_t advance = 4 * c;
    p.kind = uniform.type == UniformType::Int ? kKindInt : kKindFloat;
    p.columns = c;
    p.rows = 1;
    p.elements = uniform.elements;
    p.size = 4 * c;
    if (uniform.type == UniformType::Matrix) {
      align = 16;
      // A matrix takes one register per row, per element: 4 columns and 5 elements give 16 * 4 * 5
      // = 320 bytes.
      advance = 16 * c * count;
      p.kind = kKindMatrix;
      p.rows = c;
      p.size = advance;
    } else if (uniform.elements != 0) {
      align = 16;
      advance = 16 * count;
      // The last element counts only its own bytes, though the next uniform starts after full
      // registers: float[3] has size 16 * 2 + 4 = 36 but advances by 48.
      p.size = 16 * (count - 1) + 4 * c;
    }
    // Rounds up to the alignment, which must be a power of two for the mask to work: 12 aligned to
    // 16 becomes 16, and 16 stays 16.
    offset = (offset + align - 1) & ~(align - 1);
    p.offset = offset;
    offset += advance;
    p.declaration = "  " + GlslType(uniform) + " " + uniform.name +
                    (uniform.elements != 0 ? "[" + std::to_string(uniform.elements) + "]" : "") + ";\n";
    placed.push_back(std::move(p));
  }
  *out_block_size = (offset + 15) & ~15u;
  return placed;
}

// The stages use different names because GLSL requires blocks of the same name in linked stages to
// match, and their uniforms may differ.
const char* BlockName(bool p_vertex) {
  return p_vertex ? "VertexUniforms" : "PixelUniforms";
}

// Overwrites four existing bytes, lowest first; the vector must already reach p_at + 4.
void PutU32(std::vector<uint8_t>& p_bytes, size_t p_at, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) p_bytes[p_at + i] = uint8_t(p_value >> (8 * i));
}

}  // namespace

// Runs the same Layout as BuildShaderStageBlob, so declarations follow the order of the table's
// offsets. Without uniforms the block is left out, as GLSL does not allow an empty one.
std::string ShaderStageCode(const ShaderStageSpec& p_spec, bool p_vertex) {
  uint32_t block_size = 0;
  const std::vector<Placed> placed = Layout(p_spec.uniforms, &block_size);
  std::string code = "#version 330 core\n";
  if (!placed.empty()) {
    code += "layout(std140, row_major) uniform " + std::string(BlockName(p_vertex)) + " {\n";
    for (const Placed& p : placed) code += p.declaration;
    code += "};\n";
  }
  for (const std::string& texture : p_spec.textures) code += "uniform sampler2D " + texture + ";\n";
  return code + p_spec.body;
}

// Sizes the header and tables first, appends names and code behind them, and patches their offsets
// in. Offsets count from the start of the blob, so the blob can be placed anywhere.
std::vector<uint8_t> BuildShaderStageBlob(const ShaderStageSpec& p_spec, bool p_vertex) {
  uint32_t block_size = 0;
  const std::vector<Placed> placed = Layout(p_spec.uniforms, &block_size);
  const uint32_t buffers = placed.empty() ? 0 : 1;
  const auto uniforms = uint32_t(placed.size());
  const auto textures = uint32_t(p_spec.textures.size());
  const auto inputs = uint32_t(p_spec.inputs.size());
  const std::string code = ShaderStageCode(p_spec, p_vertex);

  // The header's 13 words of 4 bytes.
  const uint32_t buffer_table = 52;
  const uint32_t uniform_table = buffer_table + 20 * buffers;
  const uint32_t texture_table = uniform_table + 32 * uniforms;
  const uint32_t sampler_table = texture_table + 12 * textures;
  const uint32_t input_table = sampler_table + 12 * textures;
  // Zero-filled, so table words not set below read as 0. One uniform, no textures and three inputs
  // put the uniform table at 72, the next three tables at 104, and the first name at 164.
  std::vector<uint8_t> blob(input_table + 20 * inputs, 0);
  // Appends a zero-terminated string and returns its offset. It can reallocate the blob, so
  // positions are kept as offsets and not as pointers.
  auto name = [&](const std::string& p_text) {
    const auto at = uint32_t(blob.size());
    blob.insert(blob.end(), p_text.begin(), p_text.end());
    blob.push_back(0);
    return at;
  };
  if (buffers != 0) {
    PutU32(blob, buffer_table, name(BlockName(p_vertex)));
    PutU32(blob, buffer_table + 16, block_size);
  }
  for (uint32_t i = 0; i < uniforms; ++i) {
    const Placed& p = placed[i];
    const uint32_t fields[8] = {
        name(p_spec.uniforms[i].name), 0, p.offset, p.size, p.kind, p.columns, p.rows, p.elements};
    for (uint32_t f = 0; f < 8; ++f) PutU32(blob, uniform_table + 32 * i + 4 * f, fields[f]);
  }
  for (uint32_t i = 0; i < textures; ++i) {
    // The texture and sampler records share a single copy of the name.
    const uint32_t text = name(p_spec.textures[i]);
    PutU32(blob, texture_table + 12 * i, text);
    PutU32(blob, texture_table + 12 * i + 4, i);
    PutU32(blob, sampler_table + 12 * i, text);
  }
  for (uint32_t i = 0; i < inputs; ++i) {
    const ShaderInputSpec& input = p_spec.inputs[i];
    PutU32(blob, input_table + 20 * i, name(input.semantic));
    PutU32(blob, input_table + 20 * i + 4, input.index);
    PutU32(blob, input_table + 20 * i + 8, name(input.attribute));
  }
  while (blob.size() % 4 != 0) blob.push_back(0);
  // The offset is a multiple of 4 thanks to the padding. The zero after the code is not counted in
  // the size the header gives.
  const auto code_offset = uint32_t(blob.size());
  blob.insert(blob.end(), code.begin(), code.end());
  blob.push_back(0);
  // Filled in last, when code_offset is known. The texture count appears twice, once for the
  // texture table and once for the sampler table.
  const uint32_t header[13] = {0,
                               buffers,
                               uniforms,
                               textures,
                               textures,
                               inputs,
                               uint32_t(code.size()),
                               buffer_table,
                               uniform_table,
                               texture_table,
                               sampler_table,
                               input_table,
                               code_offset};
  for (uint32_t i = 0; i < 13; ++i) PutU32(blob, 4 * i, header[i]);
  return blob;
}

// Uses p_writer for labels only; adding the returned chunk to the file is left to the caller.
Blob BuildShaderChunk(WadWriter& p_writer, std::span<const std::optional<ShaderSpec>> p_shaders) {
  Blob chunk;
  std::vector<Label> records;
  chunk.U32(uint32_t(p_shaders.size()));
  for (const std::optional<ShaderSpec>& shader : p_shaders) {
    // Empty slots get a label too, so records[i] belongs to slot i; such a label is neither
    // referenced nor bound.
    records.push_back(p_writer.NewLabel());
    chunk.Ref(shader ? Offset::At(records.back()) : Offset::None());
  }
  std::vector<std::pair<Label, std::vector<uint8_t>>> blobs;
  // Writes one word of the record: 0 if the stage has neither form, else a reference to bytes
  // queued in `blobs`. A stage spec wins over a text when both are given.
  auto stage = [&](const std::optional<ShaderStageSpec>& p_stage, const std::optional<std::string>& p_text,
                   bool p_vertex) {
    if (!p_stage && !p_text) {
      chunk.U32(0);
      return;
    }
    std::vector<uint8_t> bytes;
    if (p_stage) {
      bytes = BuildShaderStageBlob(*p_stage, p_vertex);
    } else {
      bytes.assign(p_text->begin(), p_text->end());
      bytes.push_back(0);
    }
    blobs.emplace_back(p_writer.NewLabel(), std::move(bytes));
    chunk.Ref(Offset::At(blobs.back().first));
  };
  for (size_t i = 0; i < p_shaders.size(); ++i) {
    if (!p_shaders[i]) continue;
    const ShaderSpec& shader = *p_shaders[i];
    chunk.Bind(records[i]);
    chunk.Text(shader.name);
    chunk.U32(uint32_t(shader.type));
    for (int code = 0; code < 6; ++code) chunk.U32(0);
    stage(shader.vertex, shader.vertex_text, true);
    stage(shader.pixel, shader.pixel_text, false);
    chunk.U32(0);  // no attribute names
  }
  // The queued bytes go after the last record, so the records stay free of variable-length data.
  // Aligning must come before Bind, or the label would point at the padding.
  for (auto& [label, bytes] : blobs) {
    chunk.Align(4);
    chunk.Bind(label);
    chunk.Append(bytes);
  }
  return chunk;
}

}  // namespace wad
