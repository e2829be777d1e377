#pragma once
// Device shaders of script shaders: the reflection tables of a stage blob, and the device shader
// pair made from a vertex and a pixel blob with one CPU shadow and one device buffer for each
// constant buffer, the uniform and texture-register tables and the input semantics.
//
// Stage blob (little-endian; offsets from the blob's start, 0 = absent): 13 u32 words: a word
// kept but not read, the counts of constant buffers, uniforms, textures, samplers and inputs,
// the code size, the offsets of the five tables and of the code. Table entries are u32 words:
//   constant buffer (20 bytes): name, register, two unread words, byte size;
//   uniform (32 bytes): name, buffer index within the stage, byte offset, byte size, kind
//     (`kUniformKindMatrix` marks a float matrix), columns, rows, array elements (0 = none);
//   texture (12 bytes): name (the sampler uniform), register, an unread word;
//   sampler (12 bytes): name and two unread words;
//   input (20 bytes): semantic name, semantic index, the name of the stage's `in` variable,
//     two unread words.
// The code is GLSL 330 text of the code size; its uniform blocks are named by the constant
// buffers and their members laid out as the uniform table says (std140).
//
// Invariant: a uniform's data always lies inside the shadow of its buffer (uniforms that do not
// fit are dropped when the shader is made); the shadow keeps its values across a device loss.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/gal/Gal.h"
#include "runner/graphics/Vertex_Format.h"

namespace graphics {

class Graphics;

inline constexpr uint32_t kUniformKindFloat = 1;
inline constexpr uint32_t kUniformKindInt = 2;
inline constexpr uint32_t kUniformKindMatrix = 5;

enum class ShaderStage : uint8_t { Vertex = 0, Pixel = 1 };

struct ShaderStageDesc {
  struct ConstantBuffer {
    std::string name;
    uint32_t reg = 0;
    uint32_t size = 0;
  };
  struct Uniform {
    std::string name;
    uint32_t buffer = 0, offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
  };
  struct Texture {
    std::string name;
    uint32_t reg = 0;
  };
  struct Input {
    std::string semantic;
    uint32_t index = 0;
    std::string attribute;
  };
  uint32_t first_word = 0;
  std::vector<ConstantBuffer> buffers;
  std::vector<Uniform> uniforms;
  std::vector<Texture> textures;
  std::vector<std::string> samplers;
  std::vector<Input> inputs;
  std::string code;
};

// The stage blob starting at p_blob[0] (the span runs to the end of the data that holds it);
// nullopt when a count, offset or name leaves the span.
[[nodiscard]] std::optional<ShaderStageDesc> ParseShaderStage(std::span<const uint8_t> p_blob);

// What `NativeShader::Create` answers.
enum class NativeResult : int8_t { Ok = 0, VertexFailed = -1, PixelFailed = -2 };

class NativeShader {
 public:
  struct ConstantBuffer {
    int32_t reg = 0;
    int32_t size = 0;
    ShaderStage stage = ShaderStage::Vertex;
    std::vector<uint8_t> shadow;
    std::unique_ptr<gal::Buffer> buffer;
    bool dirty = true;
  };
  struct Uniform {
    std::string name;
    int32_t buffer = 0;  // index into the buffer table (pixel buffers follow the vertex ones)
    uint32_t offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
  };
  struct TextureRegister {
    std::string name;
    int32_t reg = 0;
    ShaderStage stage = ShaderStage::Vertex;
  };

  NativeShader(ShaderStageDesc p_vertex, ShaderStageDesc p_pixel);

  // Makes both device shaders, the constant buffers and the tables; on failure nothing stays
  // made. Also the way back after a device loss (the shadows keep their values).
  [[nodiscard]] NativeResult Create(Graphics& p_graphics);
  // Drops every device object and the tables built from them (device loss).
  void Release();
  [[nodiscard]] bool HasDeviceShaders() const { return m_vertex_shader && m_pixel_shader; }

  // Index of the first uniform named p_name or "_" + p_name; -1 when none.
  [[nodiscard]] int32_t FindUniform(const std::string& p_name) const;
  // Register of the first texture named p_name or "sampler__" + p_name; -1 when none.
  [[nodiscard]] int32_t FindTexture(const std::string& p_name) const;

  // Writes p_bytes bytes of p_data to the uniform (array packing of short rows; square matrices
  // transposed when p_transpose_square). False when the handle is not a uniform or the data
  // was refused (a console line says why).
  bool SetUniformData(int32_t p_handle, const void* p_data, uint32_t p_bytes, bool p_transpose_square);
  [[nodiscard]] const Uniform* GetUniform(int32_t p_handle) const;
  [[nodiscard]] const ConstantBuffer& Buffer(int32_t p_index) const { return m_buffers[size_t(p_index)]; }

  // Uploads the dirty shadows and binds every buffer, the shaders and nothing else.
  void Bind(Graphics& p_graphics);
  [[nodiscard]] gal::InputLayout* InputLayoutFor(Graphics& p_graphics, uint32_t p_format_word);

 private:
  void BuildCode();

  ShaderStageDesc m_stage[2];
  // The device view of each stage's code; the vectors point into m_stage's strings.
  std::vector<gal::ShaderInput> m_inputs;
  std::vector<gal::ShaderBinding> m_code_buffers[2];
  std::vector<gal::ShaderBinding> m_code_samplers[2];
  gal::ShaderCode m_code[2];
  std::unique_ptr<gal::VertexShader> m_vertex_shader;
  std::unique_ptr<gal::PixelShader> m_pixel_shader;
  std::vector<ConstantBuffer> m_buffers;
  std::vector<TextureRegister> m_textures;
  std::vector<Uniform> m_uniforms;
  InputLayoutCache m_layouts;
};

}  // namespace graphics
