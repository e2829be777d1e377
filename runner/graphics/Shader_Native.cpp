// Device shaders of script shaders: blob reading, creation, uniform writes and binding.
#include "runner/graphics/Shader_Native.h"

#include <algorithm>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// ParseShaderStage binds one name to each of these words, so the two must change together or the
// code does not compile.
constexpr uint32_t kHeaderWords = 13;
constexpr size_t kMaxTableCount = 4096;

// Offset 0 stands for an absent name and gives an empty string without touching the reader. Other
// offsets go through the caller's reader, so a bad one shows up in its Failed().
std::string NameAt(platform::ByteReader& p_reader, uint32_t p_offset) {
  if (p_offset == 0) return {};
  return std::string(p_reader.TextAt(p_offset));
}

// The table of p_count entries of p_entry_size bytes at p_offset, each read by p_read.
template <class Read>
bool ReadTable(platform::ByteReader& p_reader, uint32_t p_offset, uint32_t p_count, size_t p_entry_size,
               Read&& p_read) {
  if (p_count == 0) return true;
  // The count is bounded and the whole table checked before the first entry is read. A table with
  // entries but offset 0 counts as broken.
  if (p_count > kMaxTableCount || p_offset == 0 ||
      p_reader.BytesAt(p_offset, p_count * p_entry_size) == nullptr)
    return false;
  for (uint32_t i = 0; i < p_count; ++i) p_read(p_offset + i * p_entry_size);
  // Names lie outside the table's own bytes, so reads made inside p_read can still fail; this one
  // check after the loop catches them.
  return !p_reader.Failed();
}

}  // namespace

std::optional<ShaderStageDesc> ParseShaderStage(std::span<const uint8_t> p_blob) {
  platform::ByteReader reader(p_blob);
  uint32_t header[kHeaderWords];
  for (uint32_t& word : header) word = reader.U32();
  if (reader.Failed()) return std::nullopt;
  // Words are bound by position. The five counts and the five table offsets run in the same order,
  // each group closed by the code's size or offset.
  const auto [first, buffers, uniforms, textures, samplers, inputs, code_size, buffer_table, uniform_table,
              texture_table, sampler_table, input_table, code_offset] = std::to_array(header);
  ShaderStageDesc desc;
  desc.first_word = first;
  bool ok = ReadTable(reader, buffer_table, buffers, 20, [&](size_t p_at) {
    desc.buffers.push_back(
        {NameAt(reader, reader.U32At(p_at)), reader.U32At(p_at + 4), reader.U32At(p_at + 16)});
  });
  // From here on `ok &&` skips the remaining tables once one is broken.
  ok = ok && ReadTable(reader, uniform_table, uniforms, 32, [&](size_t p_at) {
         ShaderStageDesc::Uniform uniform;
         uniform.name = NameAt(reader, reader.U32At(p_at));
         // The pointers stand in the order of the words after the name: index 0 is read at p_at +
         // 4, index 6 (the element count) at p_at + 28.
         uint32_t* fields[7] = {&uniform.buffer,  &uniform.offset, &uniform.size,    &uniform.kind,
                                &uniform.columns, &uniform.rows,   &uniform.elements};
         for (size_t i = 0; i < 7; ++i) *fields[i] = reader.U32At(p_at + 4 * (i + 1));
         desc.uniforms.push_back(std::move(uniform));
       });
  ok = ok && ReadTable(reader, texture_table, textures, 12, [&](size_t p_at) {
         desc.textures.push_back({NameAt(reader, reader.U32At(p_at)), reader.U32At(p_at + 4)});
       });
  ok = ok && ReadTable(reader, sampler_table, samplers, 12,
                       [&](size_t p_at) { desc.samplers.push_back(NameAt(reader, reader.U32At(p_at))); });
  ok = ok && ReadTable(reader, input_table, inputs, 20, [&](size_t p_at) {
         desc.inputs.push_back({NameAt(reader, reader.U32At(p_at)), reader.U32At(p_at + 4),
                                NameAt(reader, reader.U32At(p_at + 8))});
       });
  if (!ok) return std::nullopt;
  if (code_size != 0) {
    // A stage of code size 0 is accepted with empty text, but a size without an offset, or code
    // running past the span, rejects the blob.
    const uint8_t* code = code_offset != 0 ? reader.BytesAt(code_offset, code_size) : nullptr;
    if (code == nullptr) return std::nullopt;
    desc.code.assign(reinterpret_cast<const char*>(code), code_size);
  }
  if (reader.Failed()) return std::nullopt;
  return desc;
}

// ---- Creation -----------------------------------------------------------------------------

NativeShader::NativeShader(ShaderStageDesc p_vertex, ShaderStageDesc p_pixel)
    : m_stage{std::move(p_vertex), std::move(p_pixel)} {
  // Vertex buffers come first, then pixel buffers; Create relies on this when it turns a stage's
  // buffer index into an index of m_buffers. Release keeps the list, which is how uniform values
  // outlive a device loss.
  for (int stage = 0; stage < 2; ++stage) {
    for (const ShaderStageDesc::ConstantBuffer& buffer : m_stage[stage].buffers) {
      m_buffers.push_back({int32_t(buffer.reg), int32_t(buffer.size), ShaderStage(stage),
                           std::vector<uint8_t>(buffer.size, 0), nullptr, true});
    }
  }
  BuildCode();
}

void NativeShader::BuildCode() {
  // The c_str() pointers refer to strings inside m_stage, so the stage descriptions must not
  // change after construction.
  for (const ShaderStageDesc::Input& input : m_stage[0].inputs)
    m_inputs.push_back({input.semantic.c_str(), input.index, input.attribute.c_str()});
  for (int stage = 0; stage < 2; ++stage) {
    for (const ShaderStageDesc::ConstantBuffer& buffer : m_stage[stage].buffers)
      m_code_buffers[stage].push_back({buffer.name.c_str(), buffer.reg});
    for (const ShaderStageDesc::Texture& texture : m_stage[stage].textures)
      m_code_samplers[stage].push_back({texture.name.c_str(), texture.reg});
    m_code[stage].glsl = m_stage[stage].code;
    m_code[stage].constant_buffers = m_code_buffers[stage];
    m_code[stage].samplers = m_code_samplers[stage];
  }
  m_code[0].inputs = m_inputs;
}

NativeResult NativeShader::Create(Graphics& p_graphics) {
  // Lets Create run again from empty tables; without it textures and uniforms would be listed
  // twice.
  Release();
  gal::Device* device = p_graphics.Device();
  if (device == nullptr) return NativeResult::VertexFailed;
  gal::Made<gal::VertexShader> vertex = device->CreateVertexShader(m_code[0]);
  if (!vertex.object) return NativeResult::VertexFailed;
  gal::Made<gal::PixelShader> pixel = device->CreatePixelShader(m_code[1]);
  if (!pixel.object) return NativeResult::PixelFailed;
  // The members are set only once both stages exist, so a failed pixel shader leaves no lone
  // vertex shader behind.
  m_vertex_shader = std::move(vertex.object);
  m_pixel_shader = std::move(pixel.object);
  for (ConstantBuffer& buffer : m_buffers) {
    // Rounds up to a multiple of 16, for example 20 bytes to 32. Bind pads its upload by the same
    // rule, and the two must agree.
    const gal::BufferDesc desc{.byte_width = (uint32_t(buffer.size) + 15u) & ~15u,
                               .usage = gal::Usage::Default,
                               .bind_flags = gal::kBindConstantBuffer};
    gal::Made<gal::Buffer> made = device->CreateBuffer(desc, nullptr);
    p_graphics.CheckResult(made.result, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    buffer.buffer = std::move(made.object);
    // The next Bind must fill the new buffer from the shadow, which may hold values from before a
    // device loss.
    buffer.dirty = true;
  }
  const int32_t vertex_buffers = int32_t(m_stage[0].buffers.size());
  for (int stage = 0; stage < 2; ++stage) {
    for (const ShaderStageDesc::Texture& texture : m_stage[stage].textures)
      m_textures.push_back({texture.name, int32_t(texture.reg), ShaderStage(stage)});
    for (const ShaderStageDesc::Uniform& uniform : m_stage[stage].uniforms) {
      // With two vertex buffers, pixel buffer 0 becomes index 2. The range test below uses the
      // stage's own count, so a vertex uniform cannot land in a pixel buffer.
      const int32_t index = int32_t(uniform.buffer) + (stage == 1 ? vertex_buffers : 0);
      const bool in_table = uniform.buffer < m_stage[stage].buffers.size();
      // A uniform that would reach outside its shadow is dropped with the ones of unknown buffers.
      if (!in_table || uint64_t{uniform.offset} + uniform.size > m_buffers[size_t(index)].shadow.size())
        continue;
      // A handle is a position in this list. Create filters the same descriptions in the same
      // order on each call, so handles given out before a device loss still fit afterwards.
      m_uniforms.push_back({uniform.name, index, uniform.offset, uniform.size, uniform.kind, uniform.columns,
                            uniform.rows, uniform.elements});
    }
  }
  return NativeResult::Ok;
}

// Until the next Create, lookups find nothing and SetUniformData refuses writes, because the
// uniform table is empty.
void NativeShader::Release() {
  m_vertex_shader.reset();
  m_pixel_shader.reset();
  for (ConstantBuffer& buffer : m_buffers) buffer.buffer.reset();
  m_textures.clear();
  m_uniforms.clear();
  m_layouts.Clear();
}

// ---- Lookup and uniform writes ------------------------------------------------------------

int32_t NativeShader::FindUniform(const std::string& p_name) const {
  // The first match wins, and vertex uniforms are listed first, so a name present in both stages
  // resolves to the vertex one.
  for (size_t i = 0; i < m_uniforms.size(); ++i)
    if (m_uniforms[i].name == p_name || m_uniforms[i].name == "_" + p_name) return int32_t(i);
  return -1;
}

// Answers a register, not a table index, so the result is no handle for GetUniform.
int32_t NativeShader::FindTexture(const std::string& p_name) const {
  for (const TextureRegister& texture : m_textures)
    if (texture.name == p_name || texture.name == "sampler__" + p_name) return texture.reg;
  return -1;
}

const NativeShader::Uniform* NativeShader::GetUniform(int32_t p_handle) const {
  if (p_handle < 0 || size_t(p_handle) >= m_uniforms.size()) return nullptr;
  return &m_uniforms[size_t(p_handle)];
}

bool NativeShader::SetUniformData(int32_t p_handle, const void* p_data, uint32_t p_bytes,
                                  bool p_transpose_square) {
  const Uniform* uniform = GetUniform(p_handle);
  if (uniform == nullptr) return false;
  uint8_t* target = m_buffers[size_t(uniform->buffer)].shadow.data() + uniform->offset;
  const auto* source = static_cast<const uint8_t*>(p_data);
  if (uniform->columns != 4 && uniform->columns != 0 && uniform->elements != 0 && uniform->rows == 1) {
    // Each element of an array of short rows takes one 16-byte register.
    const uint32_t row = 4 * uniform->columns;
    const int64_t count = p_bytes / row;
    if (count <= 0) {
      platform::ReleaseConsole().Output("Trying to set too little data for shader uniform %s...\n",
                                        uniform->name.c_str());
      return false;
    }
    // The last element needs only its own bytes, not a full register: four elements of three
    // columns need 3 * 16 + 12 = 60 bytes.
    if (int64_t{uniform->size} < 16 * count + row - 16) {
      platform::ReleaseConsole().Output("Trying to set too much data for shader uniform %s...\n",
                                        uniform->name.c_str());
      return false;
    }
    for (int64_t i = 0; i < count; ++i) std::memcpy(target + 16 * i, source + row * i, row);
    // Bytes left over after the last whole element go to the start of the next register if they
    // fit, and are dropped otherwise.
    const uint32_t rest = p_bytes - uint32_t(row * count);
    const uint64_t rest_at = uint64_t(16 * count);
    if (rest != 0 && rest_at + rest <= uniform->size)
      std::memcpy(target + rest_at, source + row * count, rest);
  } else if (p_transpose_square && uniform->kind == kUniformKindMatrix && uniform->columns == uniform->rows &&
             uniform->columns >= 2 && uniform->columns <= 4) {
    const uint32_t n = uniform->columns;
    const uint32_t matrices = p_bytes / (4 * n * n);
    const auto* floats = static_cast<const float*>(p_data);
    for (uint32_t m = 0; m < matrices && uint64_t{m + 1} * 16 * n <= uniform->size; ++m) {
      float registers[16] = {};
      // Transposes and pads each line to 16 bytes: for n = 2 the input 1, 2, 3, 4 becomes the
      // registers 1, 3, 0, 0 and 2, 4, 0, 0. A matrix that would not fit whole is left out.
      for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c) registers[4 * c + r] = floats[m * n * n + r * n + c];
      std::memcpy(target + 16 * n * m, registers, 16 * n);
    }
  } else {
    // Surplus data is cut at the uniform's size; shorter data leaves the remaining bytes as they
    // were.
    std::memcpy(target, source, std::min(p_bytes, uniform->size));
  }
  m_buffers[size_t(uniform->buffer)].dirty = true;
  return true;
}

// ---- Drawing ------------------------------------------------------------------------------

void NativeShader::Bind(Graphics& p_graphics) {
  gal::Device* device = p_graphics.Device();
  if (device == nullptr || !HasDeviceShaders()) return;
  for (ConstantBuffer& buffer : m_buffers) {
    if (!buffer.buffer) continue;
    if (buffer.dirty) {
      // Padding a copy keeps the shadow at its declared size, against which Create checks the
      // uniforms.
      std::vector<uint8_t> padded(buffer.shadow);
      padded.resize((padded.size() + 15) & ~size_t{15}, 0);
      device->UpdateSubresource(*buffer.buffer, 0, nullptr, padded.data(), 0);
      buffer.dirty = false;
    }
    gal::Buffer* const bound = buffer.buffer.get();
    if (buffer.stage == ShaderStage::Pixel)
      device->PSSetConstantBuffers(uint32_t(buffer.reg), std::span<gal::Buffer* const>(&bound, 1));
    else
      device->VSSetConstantBuffers(uint32_t(buffer.reg), std::span<gal::Buffer* const>(&bound, 1));
  }
  device->VSSetShader(m_vertex_shader.get());
  device->PSSetShader(m_pixel_shader.get());
}

gal::InputLayout* NativeShader::InputLayoutFor(Graphics& p_graphics, uint32_t p_format_word) {
  return GetInputLayout(p_graphics, p_format_word, m_layouts, m_code[0]);
}

}  // namespace graphics
