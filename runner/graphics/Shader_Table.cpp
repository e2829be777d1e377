// The script shader table: reading the shader chunk, compiling, switching and the built-in
// uniforms.
#include "runner/graphics/Shader_Table.h"

#include <cstring>
#include <optional>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// Compile stores the handle of name i in handles[i], so this order must agree with the
// ShaderHandle values used to read them back. Entry 0 is looked up as a texture and yields a
// register; the others yield uniform indices.
constexpr const char* kHandleNames[kShaderHandleCount] = {
    "ts_BaseTexture",   "ts_Matrices",        "ts_Lights_Direction", "ts_Lights_PosRange", "ts_Lights_Colour",
    "ts_AmbientColour", "ts_LightingEnabled", "ts_VS_FogEnabled",    "ts_PS_FogEnabled",   "ts_FogStart",
    "ts_RcpFogRange",   "ts_FogColour",       "ts_AlphaTestEnabled", "ts_AlphaRefValue",
};
// Set in a record's type word when an extended part follows the attribute list; it is masked off
// before the type is stored.
constexpr uint32_t kExtendedBit = 0x80000000u;
constexpr uint32_t kMaxAttributes = 4096;

// The record at p_offset of the file, or nullopt when it does not fit.
std::optional<ShaderRecord> ReadRecord(platform::ByteReader p_file, uint32_t p_offset, int32_t p_index) {
  ShaderRecord record;
  // Record layout in bytes: name offset at 0, type at 4, eight code offsets from 8, attribute
  // count at 40, attribute name offsets from 44.
  const uint32_t name = p_file.U32At(p_offset);
  const uint32_t type = p_file.U32At(p_offset + 4);
  for (size_t i = 0; i < 8; ++i) record.code[i] = p_file.U32At(p_offset + 8 + 4 * i);
  const uint32_t attributes = p_file.U32At(p_offset + 40);
  // The count must be known good before it drives the loop below.
  if (p_file.Failed() || attributes > kMaxAttributes) return std::nullopt;
  for (uint32_t i = 0; i < attributes; ++i) {
    const uint32_t at = p_file.U32At(p_offset + 44 + 4 * size_t{i});
    record.attributes.emplace_back(at != 0 ? p_file.TextAt(at) : std::string_view());
  }
  if ((type & kExtendedBit) != 0) {
    // The extended part moves with the attribute count: with 3 attributes the version is at 44 +
    // 12 = 56, and the offset and size pairs start at 60. A version of 0 or less leaves the extra
    // fields at their defaults.
    const size_t version_at = p_offset + 44 + 4 * size_t{attributes};
    if (p_file.I32At(version_at) > 0) {
      for (size_t i = 0; i < 4; ++i) {
        record.extra[i] = p_file.U32At(version_at + 4 + 8 * i);
        record.extra_size[i] = p_file.I32At(version_at + 8 + 8 * i);
      }
    }
  }
  record.name = name != 0 ? std::string(p_file.TextAt(name)) : std::string();
  // Covers the reads made since the first check: attribute names, the extended part and the name.
  if (p_file.Failed()) return std::nullopt;
  record.index = p_index;
  record.type = int32_t(type & ~kExtendedBit);
  // -1 means not found. Write ignores negative handles, so a record whose shader cannot be made
  // keeps harmless values here.
  record.handles.fill(-1);
  return record;
}

// The stage blob at p_offset, read to the end of the file.
std::optional<ShaderStageDesc> StageAt(platform::ByteReader& p_file, uint32_t p_offset) {
  // Also keeps the subtraction below from wrapping round when the offset lies past the end.
  if (p_offset >= p_file.Size()) return std::nullopt;
  return ParseShaderStage(std::span<const uint8_t>(p_file.Data() + p_offset, p_file.Size() - p_offset));
}

}  // namespace

// ---- The table ----------------------------------------------------------------------------

bool ShaderTable::LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file) {
  const uint32_t count = p_payload.U32();
  // The count is tested against the payload before it sizes the staged vector.
  if (p_payload.Failed() || !p_payload.Fits(count, 4)) return false;
  std::vector<std::unique_ptr<ShaderRecord>> staged(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = p_payload.U32();
    // An offset of 0 leaves a null slot, so later shaders keep their indices.
    if (offset == 0) continue;
    std::optional<ShaderRecord> record = ReadRecord(p_file, offset, int32_t(i));
    // Nothing has been replaced yet, so a bad record leaves the old table in use.
    if (!record) return false;
    staged[i] = std::make_unique<ShaderRecord>(std::move(*record));
  }
  // Must come before the assignment below: m_applied and m_pending may point at the old records,
  // and Clear drops both pointers while those still exist.
  Clear();
  m_records = std::move(staged);
  // A shader that cannot be made does not fail the load; Compile notes the reason in its record,
  // and Apply reports it when the shader is set.
  for (const std::unique_ptr<ShaderRecord>& record : m_records)
    if (record) Compile(*record, p_file);
  m_warm_due = !m_native.empty();
  return true;
}

void ShaderTable::Clear() {
  if (m_applied != nullptr || m_pending != nullptr) {
    // Falls back to no shader through Apply, so that the waiting batch is flushed while the old
    // records and device shaders are still alive. If a shader was only pending, dropping the
    // pointer is enough.
    m_pending = nullptr;
    m_changed = m_applied != nullptr;
    if (m_changed) Apply();
  }
  m_records.clear();
  m_native.clear();
}

// Null for an index out of range and also for an empty slot; Set tells the two apart by the count.
ShaderRecord* ShaderTable::Get(int32_t p_index) const {
  if (p_index < 0 || size_t(p_index) >= m_records.size()) return nullptr;
  return m_records[size_t(p_index)].get();
}

int32_t ShaderTable::Find(std::string_view p_name) const {
  for (const std::unique_ptr<ShaderRecord>& record : m_records)
    if (record && record->name == p_name) return record->index;
  return -1;
}

const char* ShaderTable::GetName(int32_t p_index) const {
  const ShaderRecord* record = Get(p_index);
  return record != nullptr ? record->name.c_str() : "<undefined>";
}

// Appends to out_indices without clearing it first.
void ShaderTable::GetIndices(std::vector<int32_t>& out_indices) const {
  for (const std::unique_ptr<ShaderRecord>& record : m_records)
    if (record) out_indices.push_back(record->index);
}

// Both blobs make a device shader; one blob alone is the text of why the shader cannot be
// used; neither leaves the shader invalid.
void ShaderTable::Compile(ShaderRecord& p_record, platform::ByteReader& p_file) {
  const uint32_t vertex = p_record.code[6];
  const uint32_t pixel = p_record.code[7];
  if (vertex != 0 && pixel != 0) {
    std::optional<ShaderStageDesc> vertex_desc = StageAt(p_file, vertex);
    std::optional<ShaderStageDesc> pixel_desc = StageAt(p_file, pixel);
    // Starting from VertexFailed covers an unreadable vertex blob, whatever the pixel blob is
    // like; the else branch below handles a bad pixel blob alone.
    NativeResult result = NativeResult::VertexFailed;
    if (vertex_desc && pixel_desc) {
      auto native = std::make_unique<NativeShader>(std::move(*vertex_desc), std::move(*pixel_desc));
      result = native->Create(m_graphics);
      if (result == NativeResult::Ok) {
        // The size before push_back is the index the new shader will get. Only shaders that were
        // made enter m_native.
        p_record.native = int32_t(m_native.size());
        m_native.push_back(std::move(native));
      }
    } else if (vertex_desc) {
      result = NativeResult::PixelFailed;
    }
    if (result == NativeResult::VertexFailed) {
      p_record.error = "Vertex shader not compatible with this device";
      p_record.error_stage = ShaderStage::Vertex;
    } else if (result == NativeResult::PixelFailed) {
      p_record.error = "Pixel shader not compatible with this device";
      p_record.error_stage = ShaderStage::Pixel;
    }
  } else if (vertex != 0 || pixel != 0) {
    const std::string_view text = p_file.TextAt(vertex != 0 ? vertex : pixel);
    p_record.error = text.data() != nullptr ? std::string(text) : std::string();
    p_record.error_stage = vertex != 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
  }
  // Catches a record with neither blob and one whose message text is empty. After this block a
  // record has either a native index or a non-empty error.
  if (p_record.native < 0 && p_record.error.empty()) {
    platform::DebugConsole().OutputError(
        "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
        p_record.name.c_str());
    p_record.error = "Invalid shader";
  }
  if (p_record.native < 0) return;
  // The lookups need the tables that Create has just filled. The handles are not looked up again
  // after a device loss, as the rebuilt tables keep their order.
  p_record.handles[0] = GetSamplerIndex(&p_record, kHandleNames[0]);
  for (size_t i = 1; i < kShaderHandleCount; ++i)
    p_record.handles[i] = GetUniformIndex(&p_record, kHandleNames[i]);
}

// ---- Switching ----------------------------------------------------------------------------

void ShaderTable::SetPending(ShaderRecord* p_shader) {
  if (p_shader == m_pending) return;
  m_pending = p_shader;
  // Compared with the applied shader, not the previous pending one, so going back to the applied
  // shader cancels the switch.
  m_changed = m_pending != m_applied;
}

void ShaderTable::Set(int32_t p_index) {
  ShaderRecord* shader = nullptr;
  if (p_index != -1) {
    shader = Get(p_index);
    // Only an index outside the table is an error, and it leaves the current shader set. An empty
    // slot inside the table passes as null and selects the built-in shaders, as -1 does.
    if (shader == nullptr && (p_index < 0 || p_index >= Count())) {
      script::ReportRuntimeError("Illegal shader handle");
      return;
    }
  }
  SetPending(shader);
  if (m_changed) Apply();
}

void ShaderTable::Reset() {
  m_graphics.FlushBatch();
  if (m_pending != nullptr) {
    m_pending = nullptr;
    m_changed = m_applied != nullptr;
  }
  if (m_changed) Apply();
}

void ShaderTable::Apply() {
  // Queued vertices belong to the shader applied so far, so they must be drawn before m_applied
  // changes.
  m_graphics.FlushBatch();
  m_applied = m_pending;
  m_changed = false;
  m_base_stage = 0;
  // The built-in constants must be uploaded again when the built-in shaders come back.
  m_graphics.states.MarkDirty(kDirtyConstants);
  if (m_applied == nullptr) return;
  if (!m_applied->error.empty()) script::ReportRuntimeError("%s", m_applied->error.c_str());
  // Becomes -1 when the shader has no ts_BaseTexture or could not be made.
  m_base_stage = m_applied->Handle(ShaderHandle::BaseTexture);
  UploadBuiltinUniforms();
}

// Null for no shader, for one that could not be made, and while the device objects are released.
// Lookups and writes go through here, so in those cases they answer -1 or false.
NativeShader* ShaderTable::NativeOf(const ShaderRecord* p_shader) const {
  if (p_shader == nullptr || p_shader->native < 0 || size_t(p_shader->native) >= m_native.size())
    return nullptr;
  NativeShader* native = m_native[size_t(p_shader->native)].get();
  return native->HasDeviceShaders() ? native : nullptr;
}

NativeShader* ShaderTable::AppliedNative() const {
  return NativeOf(m_applied);
}

// ---- Built-in uniforms --------------------------------------------------------------------

void ShaderTable::UploadMatrices() {
  if (m_applied == nullptr) return;
  const MatrixTable& table = m_graphics.targets.Matrices();
  float matrices[80];
  // Each matrix is 16 floats, or 64 bytes, so the five fill all 80 floats.
  for (int i = 0; i < 5; ++i) std::memcpy(matrices + 16 * i, table.matrix[i].m.data(), 64);
  Write(m_applied->Handle(ShaderHandle::Matrices), matrices, sizeof(matrices));
}

// Needs a non-null m_applied; Apply calls it after its null test. A built-in uniform the shader
// lacks has handle -1 and Write skips it, so a shader may declare just some of them.
void ShaderTable::UploadBuiltinUniforms() {
  const ShaderRecord& shader = *m_applied;
  auto handle = [&](ShaderHandle p_which) { return shader.Handle(p_which); };
  UploadMatrices();

  const uint32_t* render = m_graphics.states.Shadow().render;
  const ScriptLightTable& lights = m_graphics.script_lights;
  // The lowest byte becomes the first component: 0xFF804000 gives about 0, 0.25, 0.5 and 1.
  const float ambient[4] = {
      float(lights.ambient & 0xFF) / 255.0f, float((lights.ambient >> 8) & 0xFF) / 255.0f,
      float((lights.ambient >> 16) & 0xFF) / 255.0f, float(lights.ambient >> 24) / 255.0f};
  Write(handle(ShaderHandle::AmbientColour), ambient, 16);
  float direction[4 * kLightCount], colour[4 * kLightCount], position[4 * kLightCount];
  for (size_t i = 0; i < kLightCount; ++i) {
    const ScriptLightTable::Light& light = lights.lights[i];
    const float* d = light.direction;
    const float* p = light.position_range;
    // A light whose enabled is 0 keeps its place in the arrays but gets 0 as fourth component of
    // direction and position.
    const float dir[4] = {d[0], d[1], d[2], d[3] * light.enabled};
    const float pos[4] = {p[0], p[1], p[2], p[3] * light.enabled};
    std::memcpy(direction + 4 * i, dir, 16);
    std::memcpy(position + 4 * i, pos, 16);
    std::memcpy(colour + 4 * i, light.colour, 16);
  }
  Write(handle(ShaderHandle::LightsDirection), direction, sizeof(direction));
  Write(handle(ShaderHandle::LightsColour), colour, sizeof(colour));
  Write(handle(ShaderHandle::LightsPosRange), position, sizeof(position));
  const int32_t lighting = lights.lighting_enabled ? 1 : 0;
  const int32_t fog = render[kRsFogEnable] != 0;
  Write(handle(ShaderHandle::LightingEnabled), &lighting, 4);
  Write(handle(ShaderHandle::VSFogEnabled), &fog, 4);
  Write(handle(ShaderHandle::PSFogEnabled), &fog, 4);
  // The render state holds the bits of a float, so they are reinterpreted, not converted as a
  // number.
  const float fog_start = BitsFloat(render[kRsFogStart]);
  const float range = BitsFloat(render[kRsFogEnd]) - fog_start;
  // Fog from 100 to 300 gives 0.005. An empty or reversed range gives 1, which avoids dividing by
  // zero.
  const float reciprocal = range > 0 ? 1.0f / range : 1.0f;
  Write(handle(ShaderHandle::FogStart), &fog_start, 4);
  Write(handle(ShaderHandle::RcpFogRange), &reciprocal, 4);
  const uint32_t fog_colour = render[kRsFogColour];
  float fog_rgba[4];
  for (int i = 0; i < 4; ++i) fog_rgba[i] = float((fog_colour >> (8 * i)) & 0xFF) * 0.003921569f;
  Write(handle(ShaderHandle::FogColour), fog_rgba, 16);
  const int32_t alpha_test = int32_t(render[kRsAlphaTest]);
  const float alpha_ref = float(render[kRsAlphaRef]) / 255.0f;
  Write(handle(ShaderHandle::AlphaTestEnabled), &alpha_test, 4);
  Write(handle(ShaderHandle::AlphaRefValue), &alpha_ref, 4);
}

// ---- Uniforms -----------------------------------------------------------------------------

int32_t ShaderTable::GetUniformIndex(const ShaderRecord* p_shader, const std::string& p_name) const {
  const NativeShader* native = NativeOf(p_shader);
  return native != nullptr ? native->FindUniform(p_name) : -1;
}

int32_t ShaderTable::GetSamplerIndex(const ShaderRecord* p_shader, const std::string& p_name) const {
  const NativeShader* native = NativeOf(p_shader);
  return native != nullptr ? native->FindTexture(p_name) : -1;
}

// Writes to the CPU shadow of the applied shader, not a pending one; the device sees the data at
// the next Bind. Square matrices are transposed only for shaders of type 1.
bool ShaderTable::Write(int32_t p_handle, const void* p_data, uint32_t p_bytes) {
  NativeShader* native = AppliedNative();
  if (native == nullptr || p_handle < 0) return false;
  return native->SetUniformData(p_handle, p_data, p_bytes, m_applied->type == 1);
}

// Draws what is queued with the old uniform values, then makes a pending shader current, since
// writes go to m_applied. The setters below do neither step themselves, so this has to run before
// them.
void ShaderTable::PrepareUniformWrite() {
  m_graphics.FlushBatch();
  if (m_changed) Apply();
}

bool ShaderTable::SetUniformF(int32_t p_handle, int p_count, const float* p_values) {
  float values[4] = {};
  // Counts outside 0 to 4 are clamped without an error. Only the given values are written: a count
  // of 2 sends 8 bytes, not all four slots.
  const int count = std::clamp(p_count, 0, 4);
  std::memcpy(values, p_values, sizeof(float) * size_t(count));
  return Write(p_handle, values, uint32_t(4 * count));
}

bool ShaderTable::SetUniformI(int32_t p_handle, int p_count, const int32_t* p_values) {
  int32_t values[4] = {};
  const int count = std::clamp(p_count, 0, 4);
  // The integers are copied bit for bit, with no conversion to float.
  std::memcpy(values, p_values, sizeof(int32_t) * size_t(count));
  return Write(p_handle, values, uint32_t(4 * count));
}

namespace {

// The most values a uniform takes: columns x rows x max(elements, 1).
bool TooLarge(const NativeShader* p_native, int32_t p_handle, int p_count) {
  const NativeShader::Uniform* uniform = p_native != nullptr ? p_native->GetUniform(p_handle) : nullptr;
  // An unknown handle is not too large: no error is raised and Write then answers false.
  if (uniform == nullptr) return false;
  // Three columns, one row and 4 elements take 12 values, so 13 are refused. A uniform that is no
  // array has 0 elements, hence the max with 1.
  const uint64_t capacity = uint64_t{uniform->columns} * uniform->rows * std::max(uniform->elements, 1u);
  return uint64_t(p_count) > capacity;
}

}  // namespace

bool ShaderTable::SetUniformFArray(int32_t p_handle, int p_count, const float* p_values) {
  // Reported here because Write would otherwise cut the surplus of a plain copy without a word.
  if (TooLarge(AppliedNative(), p_handle, p_count)) {
    script::ReportRuntimeError("shader_set_uniform_f_array: Array too large for shader");
    return false;
  }
  return Write(p_handle, p_values, uint32_t(4 * p_count));
}

bool ShaderTable::SetUniformIArray(int32_t p_handle, int p_count, const int32_t* p_values) {
  if (TooLarge(AppliedNative(), p_handle, p_count)) {
    script::ReportRuntimeError("shader_set_uniform_i_array: Array too large for shader");
    return false;
  }
  return Write(p_handle, p_values, uint32_t(4 * p_count));
}

// p_count counts matrices of 16 floats. There is no size error here; SetUniformData leaves out
// what does not fit.
bool ShaderTable::SetUniformMatrix(int32_t p_handle, int p_count, const float* p_matrices) {
  return Write(p_handle, p_matrices, uint32_t(64 * p_count));
}

// ---- Device loss --------------------------------------------------------------------------

void ShaderTable::ReleaseAll() {
  for (const std::unique_ptr<NativeShader>& native : m_native) native->Release();
}

void ShaderTable::RecreateAll() {
  // A shader that fails to come back keeps its place without device shaders, and NativeOf then
  // answers null for it.
  for (const std::unique_ptr<NativeShader>& native : m_native) static_cast<void>(native->Create(m_graphics));
  m_warm_due = !m_native.empty();
}

// ---- Warm-up ------------------------------------------------------------------------------

namespace {

// The scratch textures' sides: drivers compile a shader apart for textures of power-of-two
// sides and of other sides, as they choose their addressing by it.
constexpr int32_t kWarmOddSide = 3;
constexpr int32_t kWarmEvenSide = 4;
constexpr uint32_t kWarmTint = 0x80FFFFFFu;  // half-transparent white: the tinting built-in shader

}  // namespace

// Waits while a shader is set, so that the game's own choice is never switched away and back.
void ShaderTable::WarmUpIfDue() {
  if (!m_warm_due || m_pending != nullptr || m_applied != nullptr) return;
  // Cleared before the device checks, so a missing or null device uses up the attempt until a load
  // or RecreateAll asks again.
  m_warm_due = false;
  const gal::Device* device = m_graphics.Device();
  if (device == nullptr || device->GetDriverType() == gal::DriverType::Null) return;
  TextureStore& textures = m_graphics.textures;
  GPUTexture* target = textures.CreateTexture(kWarmOddSide, kWarmOddSide, 0,
                                              kCreateKeep | kCreateTarget | kCreateNoCpuCopy, kFormatRgba8);
  GPUTexture* const sources[] = {textures.CreateTexture(kWarmOddSide, kWarmOddSide, 0, 0, kFormatRgba8),
                                 textures.CreateTexture(kWarmEvenSide, kWarmEvenSide, 0, 0, kFormatRgba8)};
  RenderTargets& targets = m_graphics.targets;
  if (targets.PushRenderTarget()) {
    (void)targets.SetRenderTarget(0, target, nullptr);
    // Flushing after each rectangle makes each source texture a draw of its own with the shader
    // applied at that moment.
    const auto draw_sources = [&](uint32_t p_colour) {
      for (GPUTexture* source : sources) {
        const auto side = float(source->width);
        m_graphics.AddTexturedRect(source, 0, 0, side, side, 0, 0, 1, 1, p_colour);
        m_graphics.FlushBatch();
      }
    };
    for (const std::unique_ptr<ShaderRecord>& record : m_records) {
      // Skipping records with an error also keeps Apply from raising a script error for a shader
      // the game has not asked for.
      if (!record || !record->error.empty() || NativeOf(record.get()) == nullptr) continue;
      SetPending(record.get());
      if (m_changed) Apply();
      draw_sources(kOpaqueWhiteVertex);
    }
    // Returns to the state the function started from, with no shader set, which the built-in draws
    // below also need.
    SetPending(nullptr);
    if (m_changed) Apply();
    // The built-in shaders too, the texel-only one (opaque white) and the tinting one: a texture
    // of odd sides first drawn mid-game (a sprite made from a surface) would otherwise have its
    // variant compiled in that frame.
    for (const uint32_t colour : {kOpaqueWhiteVertex, kWarmTint}) draw_sources(colour);
    (void)targets.RestoreRenderTarget();
  }
  // By now every draw has been flushed and the previous target restored, so the scratch textures
  // are no longer needed. They are freed even when the push failed.
  for (GPUTexture* source : sources) textures.FreeTexture(source);
  textures.FreeTexture(target);
}

}  // namespace graphics
