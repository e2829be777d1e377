// Layer effects: set-up at the run start, the step, room events, and the filter passes around a
// layer's drawing (the layer into a temporary surface, the filter's shader with its time,
// surface and parameter uniforms, the result composited or copied back).
#include "runner/layer/Layer_Effects.h"

#include <cmath>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Camera_Main.h"
#include "runner/layer/Layer_Scopes.h"
#include "runner/layer/Room_Render.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::EffectInstance;
using graphics::EffectParamType;
using graphics::FilterHost;
using graphics::FilterUniform;
using graphics::Graphics;
using graphics::Matrix44;
using script::RValue;
using world::CLayer;
using world::CRoom;

constexpr int32_t kDrawEventType = world::EventTypeNumber(world::EventKind::Draw);
constexpr uint32_t kColourWriteAll = 0xFFFFFFFFu;
// FilterLayerBegin compares the current blend states with these values and both filter passes
// write them, so they must keep the numbering that the render states use.
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kAddressWrap = 0;
constexpr uint32_t kAddressClamp = 1;
constexpr uint32_t kFilterPoint = 0;
constexpr uint32_t kFilterLinear = 1;
constexpr float kMicrosecondsPerSecond = 1000000.0f;

// Both the event type and the subtype have to match. FilterLayerBegin and FilterLayerEnd ask the
// same question, so in another draw subtype neither of them does anything.
bool InDrawEvent() {
  const script::ErrorContext& context = script::GetErrorContext();
  return context.event_type == kDrawEventType && context.event_subtype == kDrawNormal;
}

// CreateLayerEffect writes this member as 1 or 0. A host that lacks it counts as not single-layer.
bool IsSingleLayer(FilterHost& p_host) {
  bool found = false;
  RValue* member = graphics::StructFindMember(&p_host, graphics::kSingleLayerMember, &found);
  return found && script::RValueToBool(*member);
}

// The stage-0 target's size, or the frame's when drawing to the back buffer.
void TargetSize(Graphics& p_graphics, int32_t* out_width, int32_t* out_height) {
  const int32_t target = p_graphics.surfaces.GetTarget();
  if (target >= 0) {
    *out_width = p_graphics.surfaces.GetWidth(target);
    *out_height = p_graphics.surfaces.GetHeight(target);
    return;
  }
  *out_width = p_graphics.display.FrameWidth();
  *out_height = p_graphics.display.FrameHeight();
}

// With a camera the matrices are set on it and it applies them; without one they are written
// straight to the targets. Callers may therefore pass a null camera.
void GiveCameraMatrices(CCamera* p_camera, Graphics& p_graphics, const Matrix44& p_view,
                        const Matrix44& p_projection) {
  if (p_camera == nullptr) {
    p_graphics.targets.SetMatrix(graphics::kMatrixView, p_view);
    p_graphics.targets.SetMatrix(graphics::kMatrixProjection, p_projection);
    return;
  }
  p_camera->SetViewMatrix(p_view);
  p_camera->SetProjMatrix(p_projection);
  p_camera->Apply();
}

// A float sent to the shader: with a time modulation m > 0 a ramp from 0 towards the value's
// sign that restarts every m / |v| seconds, else the value itself.
float TimeModulated(double p_value, float p_modulation, float p_seconds) {
  // A value of zero is sent as it is, which also keeps the division below from a zero divisor.
  // Otherwise the size of the value sets only the speed: with m = 2 and v = 4 the period is 0.5 s,
  // so at 0.625 s the shader gets 0.25, and with v = -4 it gets -0.25.
  if (p_modulation <= 0 || std::fabs(p_value) <= 0) return float(p_value);
  const double period = double(p_modulation) / std::fabs(p_value);
  return float(std::fmod(double(p_seconds), period) / period * (p_value > 0 ? 1.0 : -1.0));
}

// The parameter value is a sprite index, and frame 0 supplies the texture. The three handles are
// the sampler stage, the size uniform and the texel uniform; the last two are optional. A missing
// sprite, one that is not a bitmap, or a negative stage leaves the sampler as it was.
void BindSampler(Graphics& p_graphics, const graphics::EffectParameter& p_parameter,
                 const std::array<int32_t, 3>& p_handles, const RValue& p_value) {
  const sprite::CSprite* found = sprite::FindSpriteByIndex(script::RValueToInt32(p_value));
  if (found == nullptr || found->kind != sprite::SpriteKind::Bitmap || p_handles[0] < 0) return;
  const graphics::TPageEntry* entry = found->GetTexture(0);
  if (entry == nullptr) return;
  p_graphics.textures.SetTextureStage(p_handles[0], p_graphics.texture_pages.GetNative(entry->texture_page));
  const float size[2] = {float(found->width), float(found->height)};
  // A zero dimension gives a texel size of 0 in place of a division by zero. A 64 by 32 sprite
  // gives 0.015625 and 0.03125.
  const float texel[2] = {size[0] > 0 ? 1.0f / size[0] : 0.0f, size[1] > 0 ? 1.0f / size[1] : 0.0f};
  if (p_handles[1] >= 0) (void)p_graphics.shaders.SetUniformF(p_handles[1], 2, size);
  if (p_handles[2] >= 0) (void)p_graphics.shaders.SetUniformF(p_handles[2], 2, texel);
  graphics::RenderStateManager& states = p_graphics.render_states;
  const uint32_t address = p_parameter.repeat ? kAddressWrap : kAddressClamp;
  const uint32_t filter = p_parameter.filter ? kFilterLinear : kFilterPoint;
  states.SetSamplerState(p_handles[0], graphics::kSsAddressU, address);
  states.SetSamplerState(p_handles[0], graphics::kSsAddressV, address);
  states.SetSamplerState(p_handles[0], graphics::kSsMagFilter, filter);
  states.SetSamplerState(p_handles[0], graphics::kSsMinFilter, filter);
}

// Values are read from the host struct by parameter name on each pass, so a change made there
// shows in the next draw. Parameter i of the definition belongs to handle entry i, and the loop
// stops at the shorter of the two lists.
void SendParameters(Graphics& p_graphics, FilterHost& p_host, float p_seconds) {
  if (p_host.definition == nullptr) return;
  const auto& parameters = p_host.definition->parameters;
  for (size_t i = 0; i < parameters.size() && i < p_host.parameter_handles.size(); ++i) {
    const graphics::EffectParameter& parameter = parameters[i];
    bool found = false;
    const RValue* value = graphics::StructFindMember(&p_host, parameter.name.c_str(), &found);
    const int32_t handle = p_host.parameter_handles[i][0];
    // Skipped when the host has no such member or the shader gave no handle for it.
    if (!found || handle < 0) continue;
    const bool is_float = parameter.type == EffectParamType::Float;
    const bool is_int = parameter.type == EffectParamType::Int || parameter.type == EffectParamType::Bool;
    // At most one of the two lists is filled, as a parameter cannot be float and integer at once.
    // An array given for a sampler parameter fills neither and sends nothing.
    if (script::IsKind(*value, script::ValueKind::Array)) {
      const int32_t length = script::ArrayLength(*value);
      std::vector<float> floats;
      std::vector<int32_t> ints;
      for (int32_t e = 0; e < length; ++e) {
        const RValue& element = value->pArray->m_elements[e];
        // Each element has its own ramp: with a modulation of 1, the values 1 and 2 restart every
        // 1 s and every 0.5 s.
        if (is_float)
          floats.push_back(
              TimeModulated(script::RValueToReal(element), parameter.time_modulation, p_seconds));
        if (is_int) ints.push_back(script::RValueToInt32(element));
      }
      if (is_float) (void)p_graphics.shaders.SetUniformFArray(handle, length, floats.data());
      if (is_int) (void)p_graphics.shaders.SetUniformIArray(handle, length, ints.data());
      continue;
    }
    if (is_float) {
      const float sent = TimeModulated(script::RValueToReal(*value), parameter.time_modulation, p_seconds);
      (void)p_graphics.shaders.SetUniformF(handle, 1, &sent);
    } else if (is_int) {
      const int32_t sent = script::RValueToInt32(*value);
      (void)p_graphics.shaders.SetUniformI(handle, 1, &sent);
    } else if (parameter.type == EffectParamType::Sampler) {
      BindSampler(p_graphics, parameter, p_host.parameter_handles[i], *value);
    }
  }
}

void SendUniforms(Graphics& p_graphics, FilterHost& p_host, int32_t p_width, int32_t p_height,
                  bool p_single) {
  // The elapsed time is kept in microseconds: 2500000 becomes 2.5 s. The same seconds drive the
  // time uniforms and the modulated parameters.
  const float seconds = float(p_host.elapsed) / kMicrosecondsPerSecond;
  const CCamera* camera = CCameraManager::Get().GetActiveCamera();
  const float size[2] = {float(p_width), float(p_height)};
  // Guards against a zero size, as in BindSampler. A width of 800 gives 0.00125.
  const float texel[2] = {p_width > 0 ? 1.0f / float(p_width) : 0.0f,
                          p_height > 0 ? 1.0f / float(p_height) : 0.0f};
  const float offset[2] = {camera != nullptr ? camera->GetViewX() : 0.0f,
                           camera != nullptr ? camera->GetViewY() : 0.0f};
  // Tells the shader that its output has to be premultiplied. It must agree with the blend chosen
  // in FilterLayerEnd, which uses the factor one for the source only on the single-layer path.
  const float premultiply = p_single ? 1.0f : 0.0f;
  auto send = [&](FilterUniform p_which, int p_count, const float* p_values) {
    // A shader need not use all of these uniforms; a negative handle is passed over.
    const int32_t handle = p_host.uniforms[size_t(p_which)];
    if (handle >= 0) (void)p_graphics.shaders.SetUniformF(handle, p_count, p_values);
  };
  send(FilterUniform::VTime, 1, &seconds);
  send(FilterUniform::PTime, 1, &seconds);
  send(FilterUniform::SurfaceDimensions, 2, size);
  send(FilterUniform::SurfaceTexelSize, 2, texel);
  send(FilterUniform::CamOffset, 2, offset);
  send(FilterUniform::PreMultiplyAlpha, 1, &premultiply);
  SendParameters(p_graphics, p_host, seconds);
}

// With world, view and projection all identity, vertex positions are clip-space positions, which
// DrawFullTarget counts on.
void SetIdentityMatrices(Graphics& p_graphics) {
  const Matrix44 identity = Matrix44::Identity();
  p_graphics.targets.SetViewProjection(&identity, &identity, &identity);
}

// The source surface as one quad over the whole target, in clip space.
void DrawFullTarget(Graphics& p_graphics, int32_t p_surface, int32_t p_width, int32_t p_height) {
  // The quad starts at the top left corner (-1, 1) and is scaled to span 2 units each way. For 800
  // by 600 the scales are 0.0025 and about -0.00333, so x runs from -1 to 1 and y from 1 down to
  // -1. Width and height must be those of the surface drawn and must not be zero.
  p_graphics.surfaces.DrawExt(p_surface, -1.0f, 1.0f, 2.0f / float(p_width), -2.0f / float(p_height), 0.0f,
                              0xFFFFFF, 1.0f);
  // Flushed at once, because the caller goes on to change the shader, states and target and to
  // release the surface, and a quad still in the batch would be drawn under the later settings.
  p_graphics.FlushBatch();
}

// With views on, the filtered quad stays inside the view being drawn: the whole of the view's
// surface when it draws into one, else its port on the target.
void ScissorToCurrentView(Graphics& p_graphics) {
  const CRoom* room = world::CurrentRoom();
  if (room == nullptr || !room->views_enabled) return;
  // The cast turns a negative view number into a very large one, so the single range test below
  // rejects both ends.
  const size_t index = size_t(world::GetGameState().view_current);
  if (index >= room->views.size()) return;
  const world::RoomView& view = room->views[index];
  const graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  // Inside a view's own surface the port position has no meaning, so the rectangle starts at 0, 0.
  if (view.surface_id != -1 && surfaces.Exists(view.surface_id)) {
    p_graphics.SetScissorRect(0, 0, surfaces.GetWidth(view.surface_id), surfaces.GetHeight(view.surface_id));
    return;
  }
  const RoomRenderState& state = GetRoomRenderState();
  // Port values are in unscaled units: a port_x of 100 with a scale of 1.5 becomes 150. The casts
  // drop any fraction.
  p_graphics.SetScissorRect(int32_t(float(view.port_x) * state.view_scale_x),
                            int32_t(float(view.port_y) * state.view_scale_y),
                            int32_t(float(view.port_width) * state.view_scale_x),
                            int32_t(float(view.port_height) * state.view_scale_y));
}

}  // namespace

// Redirects the drawing of a single-layer filter's layer into a temporary surface, which
// FilterLayerEnd then filters and composites. For other hosts it changes nothing, and
// FilterLayerEnd filters what the current target holds by then. The two calls have to come as a
// pair around the layer's drawing, as this one leaves a target and a pushed state behind.
void FilterLayerBegin(FilterHost& p_host) {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr || !InDrawEvent() || !IsSingleLayer(p_host)) return;
  int32_t width = 0, height = 0;
  TargetSize(*graphics, &width, &height);
  p_host.layer_surface = graphics->effects.AcquireTempSurface(width, height);
  // A negative layer_surface is also how FilterLayerEnd knows that no target was redirected and no
  // state pushed here.
  if (p_host.layer_surface < 0) return;
  // Read before the target switch and set again after it, so the layer is drawn with the same
  // world and view whatever the switch does to them.
  p_host.saved_world = graphics->targets.GetMatrix(graphics::kMatrixWorld);
  p_host.saved_view = graphics->targets.GetMatrix(graphics::kMatrixView);
  // Entry 5 is the y entry of the diagonal, so the product mirrors the picture vertically: a
  // clip-space y of 0.5 becomes -0.5. The saved projection is thus the mirrored one, not the one
  // read from the targets.
  Matrix44 flip = Matrix44::Identity();
  flip.m[5] = -1.0f;
  graphics::Multiply(&p_host.saved_projection, graphics->targets.GetMatrix(graphics::kMatrixProjection),
                     flip);
  graphics->surfaces.SetTargetStage(0, p_host.layer_surface, -1);
  // Temporary surfaces are reused, so colour left by an earlier use has to go before the layer is
  // drawn; it would otherwise show up in the composite.
  graphics->targets.Clear(0, 1.0f, 0, graphics::kClearColour);
  graphics->targets.SetMatrix(graphics::kMatrixWorld, p_host.saved_world);
  GiveCameraMatrices(CCameraManager::Get().GetActiveCamera(), *graphics, p_host.saved_view,
                     p_host.saved_projection);
  graphics::RenderStateManager& states = graphics->render_states;
  // Taken back by the first PopState in FilterLayerEnd, on the path with a layer surface.
  states.PushState();
  // The surface collects the layer's coverage in its alpha, for the premultiplied composite.
  if (states.GetRenderState(graphics::kRsSeparateAlpha) == 0 &&
      states.GetRenderState(graphics::kRsSrcBlend) == kBlendSrcAlpha &&
      states.GetRenderState(graphics::kRsDestBlend) == kBlendInvSrcAlpha) {
    // Alpha now builds up as source * (1 - destination) + destination: 0.5 drawn over 0.5 gives
    // 0.75, where the ordinary blend would give 0.5. Only the plain alpha blend is changed; a game
    // that set another blend or its own separate alpha keeps it.
    states.SetRenderState(graphics::kRsSeparateAlpha, 1);
    states.SetRenderState(graphics::kRsSrcBlendAlpha, kBlendInvDestAlpha);
    states.SetRenderState(graphics::kRsDestBlendAlpha, kBlendOne);
  }
}

// Filters in one of two ways. With a layer surface it restores the former target and composites
// the filtered surface onto it. Without one it draws the current target through the filter into a
// copy, then draws that copy back.
void FilterLayerEnd(FilterHost& p_host) {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr || !InDrawEvent()) return;
  // On the layer-surface path this is the surface set by FilterLayerBegin, so the size below is
  // that surface's size. With no surface as target there is nothing to read from, and the function
  // leaves.
  const int32_t source = graphics->surfaces.GetTarget();
  if (source < 0) return;
  const int32_t width = graphics->surfaces.GetWidth(source);
  const int32_t height = graphics->surfaces.GetHeight(source);
  graphics::RenderStateManager& states = graphics->render_states;
  const bool single = p_host.layer_surface >= 0;
  int32_t copy = -1;
  if (single) {
    states.PopState(false);
    graphics->surfaces.ResetTarget();
    graphics->targets.SetMatrix(graphics::kMatrixWorld, p_host.saved_world);
    GiveCameraMatrices(CCameraManager::Get().GetDefaultCamera(), *graphics, p_host.saved_view,
                       p_host.saved_projection);
  } else {
    // The target cannot be sampled while it is being drawn to, hence the second surface. Failing
    // here is harmless to the caller's settings, since nothing has been pushed or switched yet on
    // this path.
    copy = graphics->effects.AcquireTempSurface(width, height);
    if (copy < 0) return;
  }
  // -1 stands for no pending shader, the same value that switches the shader off further down.
  const int32_t saved_shader =
      graphics->shaders.Pending() != nullptr ? graphics->shaders.Pending()->index : -1;
  states.PushState();
  const Matrix44 world = graphics->targets.GetMatrix(graphics::kMatrixWorld);
  const Matrix44 view = graphics->targets.GetMatrix(graphics::kMatrixView);
  const Matrix44 projection = graphics->targets.GetMatrix(graphics::kMatrixProjection);
  const float depth = graphics->CurrentDrawDepth();
  // Recorded before the target switch below, as switching targets and setting viewports for the
  // full-size quads replaces it.
  const graphics::ViewportRecord viewport = graphics->viewport_record;
  if (!single) graphics->surfaces.SetTargetStage(0, copy, -1);
  // The quad is a flat copy at depth 0: it must not be rejected by depths already in the target,
  // nor leave its own there for later drawing.
  states.SetRenderState(graphics::kRsDepthTest, 0);
  states.SetRenderState(graphics::kRsDepthWrite, 0);
  // Without blending the copy receives exactly what the filter puts out. The layer-surface path
  // turns blending on again below.
  states.SetRenderState(graphics::kRsBlendEnable, 0);
  // A colour mask left on by the game would otherwise drop channels from the filtered picture.
  states.SetRenderState(graphics::kRsColourWrite, kColourWriteAll);
  states.SetRenderState(graphics::kRsCullMode, 0);
  SetIdentityMatrices(*graphics);
  // Applied after the matrices change: a script shader takes the matrices when it is applied.
  graphics->shaders.Set(p_host.shader);
  graphics->shaders.Apply();
  // Sent only after the filter's shader has been applied, since the uniform handles belong to that
  // shader.
  SendUniforms(*graphics, p_host, width, height, single);
  if (single) {
    // The filtered layer is composited as premultiplied colour.
    states.SetRenderState(graphics::kRsBlendEnable, 1);
    // The result is source + destination * (1 - source alpha). A filtered 0.5 with alpha 0.5 over
    // 0.2 gives 0.5 + 0.1 = 0.6; multiplying the source by alpha again would darken it. One factor
    // pair serves colour and alpha, so separate alpha goes off.
    states.SetRenderState(graphics::kRsSeparateAlpha, 0);
    states.SetRenderState(graphics::kRsSrcBlend, kBlendOne);
    states.SetRenderState(graphics::kRsDestBlend, kBlendInvSrcAlpha);
  }
  graphics->SetCurrentDrawDepth(0);
  ScissorToCurrentView(*graphics);
  DrawFullTarget(*graphics, single ? p_host.layer_surface : source, width, height);
  if (single) {
    // Possible here because DrawFullTarget has flushed the quad that reads the surface. The -1
    // makes the host ready for the next FilterLayerBegin and keeps a released surface from being
    // used again.
    graphics->effects.ReleaseTempSurface(p_host.layer_surface);
    p_host.layer_surface = -1;
  } else {
    graphics->surfaces.ResetTarget();
    graphics->SetViewport(0, 0, width, height);
    ScissorToCurrentView(*graphics);  // the viewport took the scissor with it
    SetIdentityMatrices(*graphics);
    // The copy is already filtered, so it goes back without the filter's shader. Blending is still
    // off, so it replaces the target's pixels and does not mix with them.
    graphics->shaders.Set(-1);
    graphics->shaders.Apply();
    DrawFullTarget(*graphics, copy, width, height);
    graphics->effects.ReleaseTempSurface(copy);
  }
  // Matches the PushState made in this function, not the one from FilterLayerBegin, which was
  // popped earlier.
  states.PopState(false);
  graphics->shaders.Set(saved_shader);
  graphics->shaders.Apply();
  graphics->SetCurrentDrawDepth(depth);
  // The layers after this one draw into the view's port again, not over the whole target.
  graphics->SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  graphics->targets.SetViewProjection(&world, &view, &projection);
}

namespace {

// With a start position of 0, rfind can match only at the beginning, so the rest of the text is
// not searched.
bool StartsWith(const std::string& p_text, std::string_view p_prefix) {
  return p_text.rfind(p_prefix, 0) == 0;
}

// Gives p_layer the effect of its room data, or the made-up one of its name.
void CreateLayerEffect(Graphics& p_graphics, CRoom* p_room, CLayer& p_layer) {
  const world::LayerFxInfo* info = p_layer.fx_info.get();
  // Without room data the type name is the layer's name with an underscore in front.
  const std::string name = info != nullptr ? info->type_name : "_" + p_layer.name;
  script::ScopedRValue fx;
  // When no effect can be made under that name, the layer and the room's list stay as they were.
  if (!graphics::CreateEffectInstance(p_graphics, name, fx.Get())) return;
  p_layer.SetEffect(fx.Value());
  // StepLayerEffects, CallLayerEffectsRoomEvent and EffectsReset find effects through this list
  // alone, so an effect left out of it would be neither stepped nor cleared by them.
  p_room->AddEffectLayerId(p_layer.id);
  EffectInstance* instance = graphics::FxOf(fx.Value());
  if (info != nullptr)
    for (const world::LayerFxParam& param : info->params)
      graphics::SetEffectParameterValues(*instance, param.name.c_str(), EffectParamType(param.type),
                                         param.numbers, param.texts);
  script::VVObjectBase* host = instance->Host();
  script::GcContextScope holder(host);
  // An effect made from the name alone gets 0, so a filter of that kind works on everything drawn
  // to the target so far.
  host->SetMemberInt(graphics::kSingleLayerMember, info != nullptr && info->single_layer_only ? 1 : 0);
}

// Callers test the result for null, which is how a layer without an effect is passed over.
EffectInstance* LayerFx(const CLayer& p_layer) {
  return graphics::FxOf(p_layer.effect);
}

}  // namespace

// Creates the effects for the layers of all rooms, not just the current one. The initialised flag
// makes a repeated call do nothing until EffectsReset clears it.
void EffectsInit() {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr || graphics->effects.initialised) return;
  // Set before the first effect is created, so it is in place for the whole loop.
  graphics->effects.script_instance = world::InstanceObject(world::EnsureLayerScriptInstance());
  for (int32_t index = 0; index < world::RoomCount(); ++index) {
    CRoom* room = world::RoomGet(index);
    if (room == nullptr) continue;
    for (CLayer* layer = room->layer_state.layers.first; layer != nullptr; layer = layer->next) {
      const bool named = StartsWith(layer->name, graphics::kEffectPrefix) ||
                         StartsWith(layer->name, graphics::kFilterPrefix);
      // A layer with effect data always gets its effect. One chosen by its name prefix gets it
      // only while its effect is still undefined, so an effect already set there is not replaced.
      if (layer->fx_info == nullptr && !(named && script::IsUndefined(layer->effect))) continue;
      CreateLayerEffect(*graphics, room, *layer);
    }
  }
  graphics->effects.initialised = true;
}

// Undoes EffectsInit in all rooms and clears the flag, so that the next EffectsInit builds the
// effects again.
void EffectsReset() {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return;
  for (int32_t index = 0; index < world::RoomCount(); ++index) {
    CRoom* room = world::RoomGet(index);
    if (room == nullptr) continue;
    RValue undefined;
    script::RValueInitUndefined(&undefined);
    for (int32_t id : room->effect_layer_ids)
      if (CLayer* layer = CRoom::FindLayerById(room, id)) layer->SetEffect(undefined);
    // Cleared after the walk, as the loop above reads this same list.
    room->ClearEffectLayerIds();
  }
  graphics->effects.script_instance = nullptr;
  graphics->effects.ClearPool();
  graphics->effects.initialised = false;
}

// A null room means the current one. The pool is stepped even when there is no room at all.
void StepLayerEffects(CRoom* p_room) {
  Graphics* graphics = Graphics::Get();
  CRoom* room = p_room != nullptr ? p_room : world::CurrentRoom();
  if (graphics == nullptr) return;
  graphics::EffectsManager& effects = graphics->effects;
  if (room != nullptr) {
    const std::vector<int32_t> ids = room->effect_layer_ids;  // a step may change the list
    for (int32_t id : ids) {
      // Looked up afresh by id each time, since an earlier step may have removed the layer.
      CLayer* layer = CRoom::FindLayerById(room, id);
      if (layer == nullptr) continue;
      // A change of the wanted state takes hold here, once per step, and for hidden layers too,
      // because it comes before the visibility test.
      layer->effect_enabled = layer->effect_to_be_enabled;
      EffectInstance* instance = LayerFx(*layer);
      if (!layer->visible || !layer->effect_enabled || instance == nullptr) continue;
      // One effect can be reached more than once in a frame, for example through two layers. The
      // first visit in frame 120 stores 120 and steps it; the second finds 120 and goes on.
      if (instance->last_stepped_frame == effects.Frame()) continue;
      instance->last_stepped_frame = effects.Frame();
      graphics::EffectHostCallMethod(instance->Host(), "step", 0, nullptr);
    }
  }
  effects.StepPool();
}

// Calls the named method on the room's layer effects. Unlike RunLayerEffect it does not look at
// effect_enabled, so disabled effects hear room events too, and hidden layers are left out only on
// request.
void CallLayerEffectsRoomEvent(const char* p_method, CRoom* p_room, bool p_visible_only) {
  CRoom* room = p_room != nullptr ? p_room : world::CurrentRoom();
  if (room == nullptr) return;
  // A copy, because a called method may add or remove effects while the loop runs.
  const std::vector<int32_t> ids = room->effect_layer_ids;
  for (int32_t id : ids) {
    CLayer* layer = CRoom::FindLayerById(room, id);
    if (layer == nullptr || (p_visible_only && !layer->visible)) continue;
    if (EffectInstance* instance = LayerFx(*layer))
      graphics::EffectHostCallMethod(instance->Host(), p_method, 0, nullptr);
  }
}

// Visibility is not tested here, only whether the effect is present and enabled, so it is up to
// the caller to leave out hidden layers.
void RunLayerEffect(const CLayer& p_layer, const char* p_method, world::EventKind p_type, int32_t p_subtype) {
  EffectInstance* instance = LayerFx(p_layer);
  if (instance == nullptr || !p_layer.effect_enabled) return;
  // The scope object lives until the function returns, so the layer id and event numbers are in
  // force during the method call below.
  const LayerEventScope event(p_layer.id, world::EventTypeNumber(p_type), p_subtype);
  RValue layer_id;
  script::RValueInitReal(&layer_id, double(p_layer.id));
  graphics::EffectHostCallMethod(instance->Host(), p_method, 1, &layer_id);
}

}  // namespace layer
