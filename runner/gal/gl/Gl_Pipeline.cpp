// The OpenGL device's pipeline: shaders and programs, input layouts, and the application of the
// recorded bindings at each draw.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/platform/Platform.h"

namespace gal::gl {

namespace {

// Without clip control the vertex stage itself turns the platform's clip space into GL's:
// the shader's main is renamed and wrapped by one that flips y and maps depth 0..1 to -1..1.
std::string PrepareSource(std::string_view p_glsl, bool p_vertex, bool p_clip_control) {
  std::string source(p_glsl);
  // Pixel sources, and vertex sources on a device with clip control, go to the compiler unchanged;
  // the wrapper below is for vertex sources without it.
  if (!p_vertex || p_clip_control) return source;
  const size_t version = source.find("#version");
  const size_t line_end = version == std::string::npos ? std::string::npos : source.find('\n', version);
  // GLSL wants #version ahead of other code, so the define goes on the line after it. A source
  // with no #version takes the define at its very start.
  const size_t insert_at = line_end == std::string::npos ? 0 : line_end + 1;
  source.insert(insert_at, "#define main gal_stage_main\n");
  // The #undef has to precede the wrapper, or its own main would be renamed too and the shader
  // would have no entry point. The new depth is 2z - w, so after the divide by w a depth of 0
  // becomes -1, 0.5 becomes 0 and 1 stays 1. Negating y turns the picture over.
  source +=
      "\n#undef main\nvoid main() {\n  gal_stage_main();\n"
      "  gl_Position = vec4(gl_Position.x, -gl_Position.y, gl_Position.z * 2.0 - gl_Position.w, "
      "gl_Position.w);\n}\n";
  return source;
}

// Returns the compiled shader, which the caller then owns, or 0 after printing GL's log and
// deleting the failed object. Callers test for 0 and turn it into kInvalidArg.
GlName CompileStage(unsigned p_kind, const std::string& p_source) {
  GlName shader = glCreateShader(p_kind);
  const char* text = p_source.c_str();
  // The null length array tells GL that the text ends at its null byte. GL copies the text during
  // the call, so p_source need not outlive it.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  // GL cuts a longer log to this size and ends it with a null, so the %s below stays within the
  // array.
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
  platform::DebugConsole().OutputError("OpenGL: shader compilation failed:\n%s\n", log);
  glDeleteShader(shader);
  return 0;
}

// Copies the names out of the shader code, so the stage keeps what it needs at link and draw time
// without relying on the caller's strings.
GlStageInfo DescribeStage(const ShaderCode& p_code) {
  GlStageInfo info;
  // Each input adds one entry to both lists, so index i means the same input in attributes and in
  // semantics. A null name is stored as an empty string rather than left out, which keeps the two
  // lists in step.
  for (const ShaderInput& input : p_code.inputs) {
    info.attributes.emplace_back(input.attribute ? input.attribute : "");
    info.semantics.emplace_back(input.semantic ? input.semantic : "", input.semantic_index);
  }
  for (const ShaderBinding& block : p_code.constant_buffers) info.blocks.emplace_back(block.name, block.slot);
  for (const ShaderBinding& sampler : p_code.samplers) info.samplers.emplace_back(sampler.name, sampler.slot);
  return info;
}

// Points the program's uniform blocks at buffer binding points p_base + slot. ProgramFor passes 0
// for the vertex stage and kPixelBlockBase for the pixel stage, and ApplyBlocks binds the buffers
// at the same numbers, so the two must change together.
void BindBlocks(GlName p_program, const GlStageInfo& p_info, uint32_t p_base) {
  for (const auto& [name, slot] : p_info.blocks) {
    const GLuint index = glGetUniformBlockIndex(p_program, name.c_str());
    // GL reports GL_INVALID_INDEX for a block that isn't active in the linked program, for
    // instance one the shader declares and never uses. That is no error; the block is passed over.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(p_program, index, p_base + slot);
  }
}

// Sets each sampler uniform to its slot number, which is also the texture unit ApplyTextures fills
// for that slot. glUniform1i writes to the program in use, so p_program must be current when this
// is called.
void BindSamplers(GlName p_program, const GlStageInfo& p_info) {
  for (const auto& [name, slot] : p_info.samplers) {
    const GLint location = glGetUniformLocation(p_program, name.c_str());
    // A location of -1 means that the linked program has no such active uniform, and it is
    // skipped.
    if (location >= 0) glUniform1i(location, static_cast<GLint>(slot));
  }
}

unsigned GlBlend(Blend p_blend) {
  switch (p_blend) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
      return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
      return GL_DST_COLOR;
    case Blend::InvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
    // The constant colour is the one ApplyBlend sets, all zeros, so BlendFactor weighs as zero and
    // InvBlendFactor as one.
    case Blend::BlendFactor:
      return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor:
      return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  // Reached only by a value outside the enumeration; the other converters below end in a fallback
  // of their own for the same case.
  return GL_ZERO;
}

unsigned GlBlendOp(BlendOp p_op) {
  switch (p_op) {
    case BlendOp::Add:
      return GL_FUNC_ADD;
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

unsigned GlCompare(Comparison p_compare) {
  // GL's eight comparison constants are consecutive, so the value 1 gives GL_NEVER, 4 gives
  // GL_LEQUAL and 8 gives GL_ALWAYS. The value must lie in 1..8: a 0 would give the number just
  // below GL_NEVER, which is no comparison.
  return GL_NEVER + (static_cast<unsigned>(p_compare) - 1);  // both lists run never .. always
}

// The names cross over here: GL_INCR and GL_DECR clamp at the ends of the range and so serve the
// Sat operations, while the plain Incr and Decr wrap round and need the _WRAP constants.
unsigned GlStencilOp(StencilOp p_op) {
  switch (p_op) {
    case StencilOp::Keep:
      return GL_KEEP;
    case StencilOp::Zero:
      return GL_ZERO;
    case StencilOp::Replace:
      return GL_REPLACE;
    case StencilOp::IncrSat:
      return GL_INCR;
    case StencilOp::DecrSat:
      return GL_DECR;
    case StencilOp::Invert:
      return GL_INVERT;
    case StencilOp::Incr:
      return GL_INCR_WRAP;
    case StencilOp::Decr:
      return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

unsigned GlTopology(Topology p_topology) {
  switch (p_topology) {
    case Topology::LineList:
      return GL_LINES;
    case Topology::LineStrip:
      return GL_LINE_STRIP;
    case Topology::TriangleList:
      return GL_TRIANGLES;
    case Topology::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case Topology::PointList:
    // An undefined topology draws as points, so a draw without one set still hands GL a valid
    // mode.
    case Topology::Undefined:
      return GL_POINTS;
  }
  return GL_POINTS;
}

// Sets the whole blend state on each call, including the factors and equations while blending is
// off, so nothing of the previous state carries over.
void ApplyBlend(const BlendDesc& p_desc) {
  if (p_desc.blend_enable) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  glBlendFuncSeparate(GlBlend(p_desc.src), GlBlend(p_desc.dest), GlBlend(p_desc.src_alpha),
                      GlBlend(p_desc.dest_alpha));
  glBlendEquationSeparate(GlBlendOp(p_desc.op), GlBlendOp(p_desc.op_alpha));
  glBlendColor(0, 0, 0, 0);
  // Mask bits 0 to 3 stand for red, green, blue and alpha. A mask of 7, for example, writes the
  // colour and keeps the target's alpha. ClearColourNow overrides this mask, and marks the states
  // dirty so that it is set again.
  glColorMask((p_desc.write_mask & 1) != 0, (p_desc.write_mask & 2) != 0, (p_desc.write_mask & 4) != 0,
              (p_desc.write_mask & 8) != 0);
}

void ApplyDepthStencil(const DepthStencilDesc& p_desc, uint32_t p_reference) {
  if (p_desc.depth_enable) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // GL writes no depth while the depth test is disabled, whatever this mask says, so depth_write
  // has an effect only together with depth_enable.
  glDepthMask(p_desc.depth_write ? GL_TRUE : GL_FALSE);
  glDepthFunc(GlCompare(p_desc.depth_func));
  if (p_desc.stencil_enable) {
    glEnable(GL_STENCIL_TEST);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // The reference is cut to the eight bits of the stencil buffer, so 0x1FF is compared as 0xFF.
  const GLint reference = static_cast<GLint>(p_reference & 0xFF);
  glStencilFuncSeparate(GL_FRONT, GlCompare(p_desc.front.func), reference, p_desc.stencil_read_mask);
  glStencilFuncSeparate(GL_BACK, GlCompare(p_desc.back.func), reference, p_desc.stencil_read_mask);
  // GL takes the operations in the order stencil fail, depth fail, pass; front and back faces are
  // given apart because the description holds a set for each.
  glStencilOpSeparate(GL_FRONT, GlStencilOp(p_desc.front.fail), GlStencilOp(p_desc.front.depth_fail),
                      GlStencilOp(p_desc.front.pass));
  glStencilOpSeparate(GL_BACK, GlStencilOp(p_desc.back.fail), GlStencilOp(p_desc.back.depth_fail),
                      GlStencilOp(p_desc.back.pass));
  // This mask also limits stencil clears, which is why ClearDepthNow sets its own and then marks
  // the states dirty.
  glStencilMask(p_desc.stencil_write_mask);
}

// p_area_negated: the clip-control origin turns GL's facing sign around.
void ApplyRasterizer(const RasterizerDesc& p_desc, bool p_area_negated) {
  glPolygonMode(GL_FRONT_AND_BACK, p_desc.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
  // With culling off, glCullFace keeps its old value, which has no effect until culling is enabled
  // again, and that path sets it anew.
  if (p_desc.cull == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(p_desc.cull == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  // A triangle clockwise on the screen (rows growing downwards) has a positive GL area.
  glFrontFace(p_desc.front_counter_clockwise != p_area_negated ? GL_CW : GL_CCW);
  // The two are opposites: with depth clamping on, GL stops clipping against the near and far
  // planes and clamps the depth to the depth range instead.
  if (p_desc.depth_clip) {
    glDisable(GL_DEPTH_CLAMP);
  } else {
    glEnable(GL_DEPTH_CLAMP);
  }
}

}  // namespace

// ---- Shaders, programs, layouts -----------------------------------------------------------

template <class Base>
GlStage<Base>::~GlStage() {
  // m_programs is keyed by the addresses of its two stages. The entries have to go before this
  // object does, or a later shader allocated at the same address would be served a program linked
  // from this one.
  this->m_device.ForgetProgramsOf(this);
  glDeleteShader(m_name);
}
// The destructor template is defined in this .cpp file, so the two stages in use are instantiated
// here for the other files to link against.
template class GlStage<VertexShader>;
template class GlStage<PixelShader>;

Made<VertexShader> GlDevice::CreateVertexShader(const ShaderCode& p_code) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  const GlName shader = CompileStage(GL_VERTEX_SHADER, PrepareSource(p_code.glsl, true, m_caps.clip_control));
  if (shader == 0 || p_code.inputs.size() > kMaxAttributes) return {kInvalidArg, nullptr};
  return {kOk, std::make_unique<GlVertexShader>(*this, shader, DescribeStage(p_code))};
}

Made<PixelShader> GlDevice::CreatePixelShader(const ShaderCode& p_code) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  // The pixel stage never takes the clip-space wrapper, so its source is compiled as given
  // whatever the device's capabilities.
  const GlName shader = CompileStage(GL_FRAGMENT_SHADER, PrepareSource(p_code.glsl, false, true));
  if (shader == 0) return {kInvalidArg, nullptr};
  return {kOk, std::make_unique<GlPixelShader>(*this, shader, DescribeStage(p_code))};
}

Made<InputLayout> GlDevice::CreateInputLayout(std::span<const InputElementDesc> p_elements,
                                              const ShaderCode& p_vertex_code) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  std::vector<MatchedAttribute> attributes;
  // The match is run here for its verdict alone and the attributes are dropped: the same layout
  // may later be drawn with another vertex shader, so ApplyVertexInput matches again against the
  // one bound at that time.
  const Result result = MatchInputLayout(p_elements, p_vertex_code, &attributes);
  if (result.Failed()) return {result, nullptr};
  std::vector<GlElement> elements;
  // The semantic names are copied into the layout, which keeps no pointer into p_elements.
  for (const InputElementDesc& element : p_elements) {
    elements.push_back({element.semantic_name ? element.semantic_name : "", element.semantic_index,
                        element.format, element.byte_offset});
  }
  return {kOk, std::make_unique<GlInputLayout>(*this, std::move(elements))};
}

// Links the pair on first use; a pair that fails to link is remembered as 0 and not retried.
GlName GlDevice::ProgramFor(const GlVertexShader& p_vertex, const GlPixelShader& p_pixel) {
  const auto key = std::make_pair(&p_vertex, &p_pixel);
  // A stored 0 counts as found too, so a failed pair costs one lookup per draw and its log is
  // printed once.
  if (auto found = m_programs.find(key); found != m_programs.end()) return found->second;
  GlName program = glCreateProgram();
  glAttachShader(program, p_vertex.Name());
  glAttachShader(program, p_pixel.Name());
  // The position of an input in the shader code becomes its attribute location. Locations bound
  // this way take effect at the next link, so the loop must run before glLinkProgram.
  for (size_t i = 0; i < p_vertex.info.attributes.size(); ++i) {
    glBindAttribLocation(program, static_cast<GLuint>(i), p_vertex.info.attributes[i].c_str());
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    platform::DebugConsole().OutputError("OpenGL: program link failed:\n%s\n", log);
    // Deleting the program also detaches its shaders; they live on, owned by their stage objects,
    // and can be linked in other pairs.
    glDeleteProgram(program);
    program = 0;
  } else {
    BindBlocks(program, p_vertex.info, 0);
    BindBlocks(program, p_pixel.info, kPixelBlockBase);
    // BindSamplers needs the program in use. m_current_program follows at once, so that
    // PrepareDraw can tell rightly whether another glUseProgram is needed.
    glUseProgram(program);
    m_current_program = program;
    BindSamplers(program, p_pixel.info);
  }
  m_programs.emplace(key, program);
  return program;
}

// ---- Applying the bindings ----------------------------------------------------------------

bool GlDevice::ApplyFramebuffer() {
  // The completeness found last time is returned while nothing changed, so an incomplete
  // framebuffer keeps refusing draws until its bindings change.
  if (!m_dirty.framebuffer) return m_framebuffer_complete;
  // The first colour target alone decides it: a view of the window's texture there sends the draw
  // to GL's default framebuffer instead of m_draw_fbo.
  const bool on_window = m_bind.targets[0] != nullptr && IsWindowView(&m_bind.targets[0]->info);
  if (m_caps.clip_control) SetWindowOrigin(on_window);
  m_dirty.framebuffer = false;
  if (on_window) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_framebuffer_complete = true;
    return true;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_draw_fbo);
  GLenum buffers[kMaxColourTargets];
  bool any = false;
  for (uint32_t i = 0; i < kMaxColourTargets; ++i) {
    const GlRenderTargetView* target = m_bind.targets[i];
    // Empty slots are attached as texture 0, which detaches whatever an earlier set of targets
    // left there; a stale attachment would otherwise still count for completeness.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                           target ? target->info.target : GL_TEXTURE_2D, target ? target->info.texture : 0,
                           target ? static_cast<GLint>(target->info.base_level) : 0);
    // The position in this array is the shader's output number, so output i goes to attachment i,
    // and outputs without a target are discarded.
    buffers[i] = target ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    any = any || target != nullptr;
  }
  // A depth view that the bound state neither tests nor writes is left off. GiveDrawClears uses
  // the same question, so a clear held on such a view stays held.
  const GlDepthStencilView* depth = DepthStateUsed() ? m_bind.depth : nullptr;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                         depth ? depth->info.target : GL_TEXTURE_2D, depth ? depth->info.texture : 0, 0);
  glDrawBuffers(kMaxColourTargets, buffers);
  m_framebuffer_complete =
      (any || depth != nullptr) && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return m_framebuffer_complete;
}

// On the window, rows count from the bottom: rectangles are turned over against its height.
void GlDevice::ApplyViewport() {
  const Viewport& v = m_bind.viewport;
  // Position and size are each rounded to whole pixels, because glViewport takes integers; a
  // height of 99.6 becomes 100. The rounded height also goes into the turned-over row, so the two
  // agree.
  const auto height = static_cast<GLsizei>(std::lround(v.height));
  const auto top = static_cast<GLint>(std::lround(v.y));
  glViewport(static_cast<GLint>(std::lround(v.x)), m_drawing_on_window ? WindowRow(top, height) : top,
             static_cast<GLsizei>(std::lround(v.width)), height);
  glDepthRangef(v.min_depth, v.max_depth);
  // With no rasterizer state bound the scissor counts as off, as if the rectangle covered
  // everything.
  const bool scissor = m_bind.rasterizer != nullptr && m_bind.rasterizer->desc.scissor_enable;
  const Rect& r = m_bind.scissor;
  if (scissor) {
    // An inverted rectangle, such as top 50 and bottom 20, becomes an empty one of height 0; GL
    // rejects negative sizes with an error and would keep the old rectangle.
    const GLsizei scissor_height = std::max(r.bottom - r.top, 0);
    glScissor(r.left, m_drawing_on_window ? WindowRow(r.top, scissor_height) : r.top,
              std::max(r.right - r.left, 0), scissor_height);
  } else {
    // The scissor test itself stays enabled, and "off" is a rectangle of 32768 by 32768, twice the
    // 16384 that CreateTexture2D allows per side. The clears and blits rely on this when they
    // disable the test and simply enable it again.
    glScissor(0, 0, 1 << 15, 1 << 15);
  }
  m_dirty.viewport = false;
}

// An unbound state object stands for a default-constructed description, so each of the three
// groups is set in full. The rasterizer part reads m_drawing_on_window, so the framebuffer must be
// settled first.
void GlDevice::ApplyStates() {
  ApplyBlend(m_bind.blend ? m_bind.blend->desc : BlendDesc{});
  ApplyDepthStencil(m_bind.depth_stencil ? m_bind.depth_stencil->desc : DepthStencilDesc{},
                    m_bind.stencil_ref);
  ApplyRasterizer(m_bind.rasterizer ? m_bind.rasterizer->desc : RasterizerDesc{},
                  m_caps.clip_control && !m_drawing_on_window);
  m_dirty.states = false;
}

// Gives each texture unit what changed on it: its texture, the level range of a 2D texture's
// view (a parameter of the texture object, so set again whenever another view of it bound other
// levels), and its sampler. Units are visited in slot order, so two slots viewing one texture
// leave it with the later slot's levels, as giving every unit everything would.
void GlDevice::ApplyTextures() {
  for (uint32_t slot = 0; slot < kStageSlots; ++slot) {
    GlUnitBinding& unit = m_units[slot];
    const GlShaderResourceView* view = m_bind.views[slot];
    const GlTexture* owner = view != nullptr ? view->info.owner : nullptr;
    const GlName texture = view != nullptr ? view->info.texture : 0;
    const unsigned target = view != nullptr ? view->info.target : GL_TEXTURE_2D;
    // The owner is compared as well as the name because GL may hand a deleted texture's name to a
    // new one, and deleting the old one has already unbound it from the unit.
    const bool rebind =
        !unit.known || unit.texture != texture || unit.target != target || unit.owner != owner;
    const uint32_t base = view != nullptr ? view->info.base_level : 0;
    // The last level is inclusive: a view from level 2 with 3 levels gives base 2 and max 4.
    const uint32_t max = view != nullptr ? view->info.base_level + view->info.level_count - 1 : 0;
    // Multisample textures have no mip range to set, so they are left out of the level handling.
    GlTexture* levels = view != nullptr && target == GL_TEXTURE_2D ? view->info.owner : nullptr;
    const bool relevel = levels != nullptr && (levels->levels_base != base || levels->levels_max != max);
    // glBindTexture and glTexParameteri both act on the active unit, so the unit is selected when
    // either is needed. When only the levels differ, the texture is already bound there.
    if (rebind || relevel) glActiveTexture(GL_TEXTURE0 + slot);
    if (rebind) glBindTexture(target, texture);
    if (relevel) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(base));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(max));
      // The range is recorded on the texture, not on the unit, since GL keeps it in the texture
      // object and a view in another slot must see what was last set.
      levels->levels_base = base;
      levels->levels_max = max;
    }
    const GlSamplerState* sampler = m_bind.samplers[slot];
    // A slot with no sampler gets the device's default sampler object, so the texture's own
    // sampling parameters don't come into play there.
    const GlName sampler_name = sampler != nullptr ? sampler->Name() : m_default_sampler;
    if (!unit.known || unit.sampler != sampler || unit.sampler_name != sampler_name)
      glBindSampler(slot, sampler_name);
    // The record is written even when nothing changed, and marks the unit as known; until then
    // everything on the unit is given afresh.
    unit = {true, owner, texture, target, sampler, sampler_name};
  }
  m_dirty.textures = false;
}

// Binds vertex blocks at 0 + slot and pixel blocks at kPixelBlockBase + slot, the numbers
// BindBlocks wrote into the program. Empty slots bind 0, so no earlier buffer stays visible to a
// shader.
void GlDevice::ApplyBlocks() {
  for (uint32_t slot = 0; slot < kStageSlots; ++slot) {
    const GlBuffer* vertex_block = m_bind.vertex_blocks[slot];
    const GlBuffer* pixel_block = m_bind.pixel_blocks[slot];
    glBindBufferBase(GL_UNIFORM_BUFFER, slot, vertex_block ? vertex_block->Name() : 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelBlockBase + slot, pixel_block ? pixel_block->Name() : 0);
  }
  m_dirty.blocks = false;
}

namespace {

// The attributes that feed p_shader's inputs from p_layout's elements.
bool MatchForShader(const GlInputLayout& p_layout, const GlVertexShader& p_shader,
                    std::vector<MatchedAttribute>* out_attributes) {
  // The elements and inputs borrow the strings of the layout and the shader, which holds for the
  // length of this call; the temporary descriptions must not be kept.
  std::vector<InputElementDesc> elements;
  for (const GlElement& element : p_layout.elements) {
    elements.push_back({element.semantic.c_str(), element.semantic_index, element.format, 0, element.offset});
  }
  std::vector<ShaderInput> inputs;
  for (const auto& [semantic, index] : p_shader.info.semantics)
    inputs.push_back({semantic.c_str(), index, nullptr});
  ShaderCode code;
  code.inputs = inputs;
  return MatchInputLayout(elements, code, out_attributes).Succeeded();
}

}  // namespace

// Gives GL the attribute pointers of the bound layout and buffer for the bound vertex shader.
// The byte offset is split into whole vertices, added to the first vertex of the draw, and a
// remainder kept in the pointers, so that draws at different places of one buffer do not
// re-specify the attributes.
bool GlDevice::ApplyVertexInput(uint32_t* out_first) {
  const GlInputLayout* layout = m_bind.layout;
  const GlVertexShader* shader = m_bind.vertex_shader;
  const uint32_t stride = m_bind.stride;
  // With a stride of 32 and an offset of 100, base is 4 and *out_first is 3. Moving the offset to
  // 132 changes only *out_first to 4, so the comparison below still finds the pointers current.
  const uint32_t base = stride != 0 ? m_bind.offset % stride : m_bind.offset;
  *out_first = stride != 0 ? m_bind.offset / stride : 0;
  const GlName buffer = m_bind.vertex_buffer->Name();
  // On a match m_input_extent is still the one worked out for these pointers, and VerticesInBuffer
  // may go on using it.
  if (layout == m_input_layout && shader == m_input_shader && buffer == m_input_buffer &&
      stride == m_input_stride && base == m_input_base) {
    return true;
  }
  std::vector<MatchedAttribute> attributes;
  if (!MatchForShader(*layout, *shader, &attributes)) return false;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  uint32_t wanted = 0;
  m_input_extent = 0;
  for (const MatchedAttribute& attribute : attributes) {
    // The extent is the end of the furthest attribute within a vertex, which can be less than the
    // stride: a 12-byte attribute at 0 and an 8-byte one at 12 give 20.
    m_input_extent = std::max(m_input_extent, attribute.offset + FormatBytesPerPixel(attribute.format));
    const GlFormat& format = *GlFormatOf(attribute.format);
    const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(base + attribute.offset));
    if (format.integer) {
      glVertexAttribIPointer(attribute.location, format.components, format.type, static_cast<GLsizei>(stride),
                             pointer);
    } else {
      glVertexAttribPointer(attribute.location, format.components, format.type,
                            format.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride), pointer);
    }
    wanted |= 1u << attribute.location;
  }
  // Compares the wanted bits with those enabled so far and touches just the locations that differ.
  // An attribute left enabled from an earlier layout would keep reading through its old pointer.
  for (uint32_t location = 0; location < kMaxAttributes; ++location) {
    const uint32_t bit = 1u << location;
    if ((wanted & bit) != 0 && (m_enabled_attributes & bit) == 0) glEnableVertexAttribArray(location);
    if ((wanted & bit) == 0 && (m_enabled_attributes & bit) != 0) glDisableVertexAttribArray(location);
  }
  m_enabled_attributes = wanted;
  // The key is stored once the pointers are given. A failed match returned earlier and left the
  // old key, which still describes what GL holds.
  m_input_layout = layout;
  m_input_shader = shader;
  m_input_buffer = buffer;
  m_input_buffer_object = m_bind.vertex_buffer;
  m_input_stride = stride;
  m_input_base = base;
  return true;
}

// Draws only with a complete pipeline, and never reads past the end of the bound buffer (the
// platform reads zeros there; GL promises nothing).
bool GlDevice::PrepareDraw(uint32_t* out_first) {
  const GlBindings& b = m_bind;
  if (IsLost() || b.layout == nullptr || b.vertex_buffer == nullptr || b.vertex_shader == nullptr ||
      b.pixel_shader == nullptr) {
    return false;
  }
  // Links the pair if this is its first draw. That changes the program in use, which is why
  // m_current_program is compared further down and not before.
  const GlName program = ProgramFor(*b.vertex_shader, *b.pixel_shader);
  const bool served = m_window_copy != nullptr && FollowDrawForWindowCopy();
  if (!served && m_window_texture != nullptr && !WindowServesBindings()) LeaveWindow();
  // Held clears come before ApplyFramebuffer because giving one binds another framebuffer and
  // marks the framebuffer and the states dirty; both are then put right below, ahead of the draw.
  GiveDrawClears();
  if (program == 0 || !ApplyFramebuffer()) return false;
  if (program != m_current_program) {
    glUseProgram(program);
    m_current_program = program;
  }
  // The viewport and the states depend on whether the window is drawn on, so they follow
  // ApplyFramebuffer. Each group is applied only when marked dirty.
  if (m_dirty.viewport) ApplyViewport();
  if (m_dirty.states) ApplyStates();
  if (m_dirty.textures) ApplyTextures();
  if (m_dirty.blocks) ApplyBlocks();
  // A layout that doesn't feed the shader's inputs makes this false, and the draw is dropped.
  return ApplyVertexInput(out_first);
}

// With no state bound the default description answers, the same one ApplyStates would set, so
// attaching depth and testing it agree.
bool GlDevice::DepthStateUsed() const {
  const DepthStencilDesc depth = m_bind.depth_stencil ? m_bind.depth_stencil->desc : DepthStencilDesc{};
  return depth.depth_enable || depth.stencil_enable;
}

// A texture this draw writes or samples must hold its cleared contents first. Given after the
// draw, the clear would wipe what was drawn.
void GlDevice::GiveDrawClears() {
  const GlBindings& b = m_bind;
  for (const GlRenderTargetView* target : b.targets) {
    if (target != nullptr) GiveHeldClear(*target->info.owner);
  }
  if (b.depth != nullptr && DepthStateUsed()) GiveHeldClear(*b.depth->info.owner);
  for (const GlShaderResourceView* view : b.views) {
    if (view != nullptr) GiveHeldClear(*view->info.owner);
  }
}

bool GlDevice::VerticesInBuffer(uint32_t p_first, uint32_t p_count) const {
  // The last vertex needs only its extent, not a whole stride. With base 4, stride 32, extent 24,
  // first 3 and count 6 the end is 4 + 8 * 32 + 24 = 284. The sum is taken in 64 bits so that
  // large counts don't wrap; p_count must be at least 1.
  const uint64_t last = static_cast<uint64_t>(m_input_base) +
                        (static_cast<uint64_t>(p_first) + p_count - 1) * m_bind.stride + m_input_extent;
  return last <= m_bind.vertex_buffer->Desc().byte_width;
}

void GlDevice::Draw(uint32_t p_count, uint32_t p_first) {
  uint32_t first = 0;
  // The order matters: a zero count is turned away before VerticesInBuffer subtracts one from it,
  // and PrepareDraw has to run first because it sets first, m_input_base and m_input_extent.
  if (p_count == 0 || LeaveOutDraw() || !PrepareDraw(&first) || !VerticesInBuffer(first + p_first, p_count))
    return;
  glDrawArrays(GlTopology(m_bind.topology), static_cast<GLint>(first + p_first),
               static_cast<GLsizei>(p_count));
}

// The indices are not read here: the caller keeps them within the bound vertices, so only the
// index range itself is checked against the index buffer.
void GlDevice::DrawIndexed(uint32_t p_count, uint32_t p_first_index, uint32_t p_base_vertex) {
  const GlBuffer* indices = m_bind.index_buffer;
  uint32_t first = 0;
  if (p_count == 0 || indices == nullptr || LeaveOutDraw() || !PrepareDraw(&first)) return;
  // With an index offset of 12, first index 6 and count 3, the range ends at 12 + 9 * 2 = 30
  // bytes, and the draw starts reading at byte 24. Indices are 16 bits wide throughout.
  const uint64_t index_end = m_bind.index_offset + (uint64_t{p_first_index} + p_count) * sizeof(uint16_t);
  if (index_end > indices->Desc().byte_width || !VerticesInBuffer(first + p_base_vertex, 1)) return;
  if (indices->Name() != m_element_buffer) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Name());
    m_element_buffer = indices->Name();
  }
  const auto* offset = reinterpret_cast<const void*>(
      static_cast<uintptr_t>(m_bind.index_offset + uint64_t{p_first_index} * sizeof(uint16_t)));
  // GL adds the base vertex to each index after fetching it, so the whole vertices split off the
  // buffer offset reach indexed draws as well.
  glDrawElementsBaseVertex(GlTopology(m_bind.topology), static_cast<GLsizei>(p_count), GL_UNSIGNED_SHORT,
                           offset, static_cast<GLint>(first + p_base_vertex));
}

}  // namespace gal::gl
