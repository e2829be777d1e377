#pragma once
// The table of script shaders read from the "SHDR" chunk, the pending and applied shader that
// drawing code and scripts switch, and the upload of the built-in `ts_*` uniforms whenever a
// shader becomes current (and of `ts_Matrices` again whenever a matrix changes under it).
//
// "SHDR" payload (u32 words; offsets from the start of the game data file, 0 = absent): a count
// n, then n record offsets (0 = empty slot). A record: name offset; type (bit 31 marks the
// extended form); eight code offsets (the seventh and eighth are the vertex and pixel stage
// blobs of Shader_Native.h, the others are kept unread); an attribute count a and a name
// offsets; in the extended form a version and, when it is above 0, four (offset, size) pairs.
//
// Invariants: `m_changed` is true exactly when the pending shader differs from the applied one
// and the change is not applied yet; every shader record's device shader index is -1 or names
// an entry of `m_native`. A shader whose compilation failed keeps its error text; applying it
// raises that text as a script error.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/graphics/Shader_Native.h"
#include "runner/platform/Platform.h"

namespace graphics {

class Graphics;

// The built-in uniforms, in the order the record keeps their handles.
enum class ShaderHandle : uint8_t {
  BaseTexture,  // a sampler stage, not a uniform
  Matrices,
  LightsDirection,
  LightsPosRange,
  LightsColour,
  AmbientColour,
  LightingEnabled,
  VSFogEnabled,
  PSFogEnabled,
  FogStart,
  RcpFogRange,
  FogColour,
  AlphaTestEnabled,
  AlphaRefValue,
};
inline constexpr size_t kShaderHandleCount = 14;

struct ShaderRecord {
  int32_t index = -1;
  std::string name;
  int32_t type = 1;
  std::array<uint32_t, 8> code{};  // file offsets of the code references
  std::array<uint32_t, 4> extra{};
  std::array<int32_t, 4> extra_size{};
  std::string error;  // empty when the shader is usable
  ShaderStage error_stage = ShaderStage::Vertex;
  std::vector<std::string> attributes;
  int32_t native = -1;
  std::array<int32_t, kShaderHandleCount> handles{};

  [[nodiscard]] int32_t Handle(ShaderHandle p_which) const { return handles[size_t(p_which)]; }
};

class ShaderTable {
 public:
  explicit ShaderTable(Graphics& p_graphics) : m_graphics(p_graphics) {}

  // Rebuilds the table from the chunk (p_file is the whole game data file, which offsets count
  // from) and compiles every shader. False, with the table unchanged, when the chunk is
  // malformed.
  [[nodiscard]] bool LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file);
  void Clear();

  [[nodiscard]] ShaderRecord* Get(int32_t p_index) const;
  [[nodiscard]] bool Exists(int32_t p_index) const { return Get(p_index) != nullptr; }
  [[nodiscard]] int32_t Find(std::string_view p_name) const;
  [[nodiscard]] const char* GetName(int32_t p_index) const;
  void GetIndices(std::vector<int32_t>& out_indices) const;
  [[nodiscard]] int32_t Count() const { return int32_t(m_records.size()); }

  // ---- Switching ---------------------------------------------------------------------------
  void SetPending(ShaderRecord* p_shader);
  // p_index -1 is none; another index outside the table raises "Illegal shader handle".
  void Set(int32_t p_index);
  void Reset();
  // Makes the pending shader current and uploads the built-in uniforms; a shader with an error
  // text raises it.
  void Apply();
  [[nodiscard]] ShaderRecord* Pending() const { return m_pending; }
  [[nodiscard]] ShaderRecord* Applied() const { return m_applied; }
  [[nodiscard]] bool Changed() const { return m_changed; }
  [[nodiscard]] int32_t BaseTextureStage() const { return m_base_stage; }
  // The device shader the batch draws with: the applied shader's, or null for the built-ins.
  [[nodiscard]] NativeShader* AppliedNative() const;
  // Gives the current matrices to the applied shader's `ts_Matrices`; every change of a matrix
  // (a target's projection, a camera's view, the world matrix) calls it, so that the shader set
  // before the change draws with the matrices after it.
  void UploadMatrices();

  // ---- Uniforms of the applied shader (handles from `GetUniformIndex`) ----------------------
  [[nodiscard]] int32_t GetUniformIndex(const ShaderRecord* p_shader, const std::string& p_name) const;
  [[nodiscard]] int32_t GetSamplerIndex(const ShaderRecord* p_shader, const std::string& p_name) const;
  bool SetUniformF(int32_t p_handle, int p_count, const float* p_values);
  bool SetUniformI(int32_t p_handle, int p_count, const int32_t* p_values);
  // Raise "shader_set_uniform_{f,i}_array: Array too large for shader" when n is too many.
  bool SetUniformFArray(int32_t p_handle, int p_count, const float* p_values);
  bool SetUniformIArray(int32_t p_handle, int p_count, const int32_t* p_values);
  bool SetUniformMatrix(int32_t p_handle, int p_count, const float* p_matrices);
  // Flushes and applies a pending change, so that a setter writes into the shader that draws next.
  void PrepareUniformWrite();

  // ---- Warm-up -----------------------------------------------------------------------------
  // Once after the chunk is read and after the device shaders are made again: each usable shader
  // draws one small quad into a scratch target with the render states as they stand, over a
  // texture of power-of-two sides and one of other sides (texture pages and surfaces), so that
  // the driver links its program and compiles its common variants then, not in the frame that
  // first draws with it. Waits while a shader is set; leaves no shader set and the render
  // targets as they were. Nothing on a device that draws nothing.
  void WarmUpIfDue();

  // ---- Device loss -------------------------------------------------------------------------
  void ReleaseAll();
  void RecreateAll();

 private:
  void Compile(ShaderRecord& p_record, platform::ByteReader& p_file);
  void UploadBuiltinUniforms();
  bool Write(int32_t p_handle, const void* p_data, uint32_t p_bytes);
  [[nodiscard]] NativeShader* NativeOf(const ShaderRecord* p_shader) const;

  Graphics& m_graphics;
  std::vector<std::unique_ptr<ShaderRecord>> m_records;
  std::vector<std::unique_ptr<NativeShader>> m_native;
  ShaderRecord* m_pending = nullptr;
  ShaderRecord* m_applied = nullptr;
  bool m_changed = false;
  int32_t m_base_stage = 0;
  bool m_warm_due = false;
};

}  // namespace graphics
