// Layer effects: definitions from the "FEDS" chunk, an info global or a made-up name; the fx_*
// and layer-FX built-ins; filters drawn over their layer or the whole target, in order, with
// parameters changed between frames; and the pool of temporary surfaces.
#include "runner/layer/Layer_Effects.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Render_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Room_Drawing.h"
#include "tools/wad/Wad_Effects.h"

namespace layer {
namespace {

using script::RValue;
using sprite_test::kWhite;

// Stands in for an effect host's "layer_begin" (kBegin) or "layer_end": logs "begin <subtype>"
// or "end <subtype>", flagging a call outside the Draw event or with another layer current than
// the one it is given.
template <bool kBegin>
void RecordLayerMethod(RValue&, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args) {
  const script::ErrorContext& context = script::GetErrorContext();
  std::string entry = std::string(kBegin ? "begin " : "end ") + std::to_string(context.event_subtype);
  if (context.event_type != 8) entry += " outside the Draw event";
  if (p_argc != 1 || script::RValueToInt32(p_args[0]) != GetRoomRenderState().current_layer_id)
    entry += " with another layer current";
  render_test::DrawLog().push_back(entry);
}

class EffectsTest : public ::testing_support::BuiltinCallTestOn<render_test::RenderTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    ASSERT_TRUE(f.r.Ready());
    // Structs render through their prototypes' "toString", as in a running game.
    script::InitScriptObjectRuntime();
    wad::WadWriter writer;
    std::vector<std::optional<wad::ShaderSpec>> shaders;
    for (wad::ShaderSpec& spec : wad::PlaceholderEffectShaders()) shaders.emplace_back(std::move(spec));
    // The shader of the filter made up for a layer named "filter_tint".
    shaders.emplace_back(*shaders.front());
    shaders.back()->name = "_filter_tint_shader";
    writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, shaders));
    wad::AddEffects(writer, wad::PlaceholderEffects());
    m_file = writer.Finish();
    ASSERT_TRUE(m_file.Ok()) << m_file.error;
    platform::ByteReader all(m_file.bytes);
    const wad::ChunkPlace& shader_chunk = m_file.chunks[0];
    const wad::ChunkPlace& effect_chunk = m_file.chunks[1];
    ASSERT_TRUE(G().shaders.LoadChunk(all.SubView(shader_chunk.offset + 8, shader_chunk.size), all));
    std::string error;
    ASSERT_TRUE(G().effects.LoadChunk(all.SubView(effect_chunk.offset + 8, effect_chunk.size), all, &error))
        << error;
    // The renderer asks the room drawing for a filter's passes around its layer, as the runner's
    // start-up installs them.
    m_room_drawing.emplace(G());
    m_room_drawing->filter_begin = FilterLayerBegin;
    m_room_drawing->filter_end = FilterLayerEnd;
    RegisterFxBuiltins();
  }
  void TearDown() override {
    m_room_drawing.reset();
    G().effects.ClearPool();
    G().effects.ClearDefinitions();
    G().shaders.Clear();
    script::ResetScriptObjectRuntime();
    BuiltinCallTestOn::TearDown();
  }
  graphics::Graphics& G() { return *f.r.graphics; }
  // The message the call raises ("" for none).
  std::string RaisedBy(const char* p_name, const std::vector<RValue>& p_args) {
    return Raised([&] { (void)CallWith(nullptr, nullptr, p_name, p_args); });
  }
  static std::vector<double> Numbers(const RValue& p_array) {
    std::vector<double> values;
    for (int32_t i = 0; i < script::ArrayLength(p_array); ++i)
      values.push_back(script::RValueToReal(p_array.pArray->m_elements[i]));
    return values;
  }
  RValue Fx(const char* p_name) { return Call("fx_create", {Str(p_name)}); }

  wad::WadFile m_file;
  std::optional<::testing_support::RoomDrawingStandIn> m_room_drawing;
};

TEST_F(EffectsTest, DefinitionsComeFromTheChunkOrAreMadeUpFromTheirName) {
  const graphics::EffectDefinitionPtr tint = G().effects.FindDefinition("filter_tint");
  EXPECT_EQ(tint->kind, graphics::EffectKind::Filter);
  EXPECT_EQ(tint->shader_or_script, "filter_tint_shader");
  ASSERT_EQ(tint->parameters.size(), 1u);
  EXPECT_EQ(tint->parameters[0].defaults, (std::vector<double>{1, 1, 1, 1}));
  const graphics::EffectDefinitionPtr blur = G().effects.FindDefinition("filter_blur");
  EXPECT_EQ(blur->parameters[0].defaults, (std::vector<double>{1})) << "a single default";
  EXPECT_EQ(blur->parameters[0].maximum, (std::vector<double>{8}));

  const size_t before = G().effects.DefinitionCount();
  const graphics::EffectDefinitionPtr glow = G().effects.FindDefinition("_filter_glow");
  EXPECT_EQ(glow->kind, graphics::EffectKind::Filter);
  EXPECT_EQ(glow->shader_or_script, "_filter_glow_shader");
  const graphics::EffectDefinitionPtr rain = G().effects.FindDefinition("_effect_rain");
  EXPECT_EQ(rain->kind, graphics::EffectKind::Effect);
  EXPECT_EQ(rain->shader_or_script, "_effect_rain");
  EXPECT_EQ(G().effects.DefinitionCount(), before + 2);

  // A replaced definition stays alive for what was made from it.
  auto upper = std::make_shared<graphics::EffectDefinition>();
  graphics::ParseEffectInfo(
      *upper, R"({"name":"filter_tint","type":"Filter","parameters":[3,{"name":"a","type":"int",)"
              R"("elements":4,"arraysize":2,"defaults":[1,2,3,4,5,6,7,8]}]})");
  EXPECT_EQ(upper->kind, graphics::EffectKind::None) << "the type is compared exactly";
  ASSERT_EQ(upper->parameters.size(), 1u) << "the malformed parameter is skipped";
  EXPECT_EQ(upper->parameters[0].ValueCount(), 8);
  G().effects.AddDefinition("filter_tint", upper);
  EXPECT_EQ(G().effects.DefinitionCount(), before + 2);
  EXPECT_EQ(tint->parameters[0].name, "g_TintColour");
  EXPECT_EQ(Call("fx_create", {Str("filter_tint")}).val, -1) << "a definition of no kind makes no FX";
  EXPECT_EQ(Call("fx_create", {Str("_filter_missing")}).val, -1) << "no shader of that name";
}

// At the start of a run a layer with effect data gets an instance of its type with the data's
// parameters; a layer named "effect_..." or "filter_..." without data gets the effect made up from
// its name, never single-layer; other layers, and layers that already carry an effect, keep theirs.
TEST_F(EffectsTest, RoomLayersGetTheirEffectsAtTheStartOfTheRun) {
  world::RoomModuleInit();
  world::CRoom* room = world::RoomGet(world::RoomAdd());
  ASSERT_NE(room, nullptr);
  auto layer = [&](int32_t p_depth, const char* p_name) {
    return world::CRoom::CreateLayer(room, p_depth, p_name, world::LayerKind::kRoom);
  };
  world::CLayer* data = layer(0, "tinted");
  data->fx_info = std::make_unique<world::LayerFxInfo>();
  data->fx_info->type_name = "filter_tint";
  data->fx_info->params.push_back({"g_TintColour", world::LayerFxParamType::kFloat, {0.5, 0.25, 1, 1}, {}});
  world::CLayer* named = layer(1, "filter_tint");
  world::CLayer* plain = layer(2, "glass");
  world::CLayer* unknown = layer(3, "filter_missing");
  world::CLayer* carrying = layer(4, "filter_blur");
  const RValue blur = Fx("filter_blur");
  carrying->SetEffect(blur);

  EffectsInit();
  graphics::EffectInstance* from_data = graphics::FxOf(data->effect);
  ASSERT_NE(from_data, nullptr);
  EXPECT_EQ(from_data->definition->shader_or_script, "filter_tint_shader");
  EXPECT_EQ(Numbers(Call("fx_get_parameter", {data->effect, Str("g_TintColour")})),
            (std::vector<double>{0.5, 0.25, 1, 1}));
  EXPECT_EQ(Call("fx_get_single_layer", {data->effect}).val, 1) << "the data's flag";
  graphics::EffectInstance* made_up = graphics::FxOf(named->effect);
  ASSERT_NE(made_up, nullptr);
  EXPECT_EQ(made_up->definition->shader_or_script, "_filter_tint_shader");
  EXPECT_EQ(Call("fx_get_single_layer", {named->effect}).val, 0);
  EXPECT_TRUE(script::IsUndefined(plain->effect));
  EXPECT_TRUE(script::IsUndefined(unknown->effect)) << "no shader of the made-up name";
  EXPECT_EQ(carrying->effect.pObj, blur.pObj);
  EXPECT_EQ(room->effect_layer_ids, (std::vector<int32_t>{data->id, named->id}));

  EffectsInit();
  EXPECT_EQ(room->effect_layer_ids.size(), 2u) << "a second start-up while initialised does nothing";
  EffectsReset();
  EXPECT_TRUE(script::IsUndefined(named->effect));
  EXPECT_TRUE(room->effect_layer_ids.empty());
  world::RoomModuleFree();
}

TEST_F(EffectsTest, FxBuiltinsReadAndWriteTheHostsParameters) {
  const RValue fx = Fx("filter_tint");
  ASSERT_TRUE(graphics::IsFxStruct(fx));
  EXPECT_EQ(std::string(Call("fx_get_name", {fx}).pString->Text()), "filter_tint");
  const RValue& names = Call("fx_get_parameter_names", {fx});
  ASSERT_EQ(script::ArrayLength(names), 1);
  EXPECT_EQ(std::string(names.pArray->m_elements[0].pString->Text()), "g_TintColour");
  EXPECT_EQ(Numbers(Call("fx_get_parameter", {fx, Str("g_TintColour")})), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(Call("fx_get_parameter", {fx, Str("tsAffectsSingleLayerOnly")}).val, -1) << "not a parameter";
  EXPECT_EQ(Call("fx_get_parameter", {fx, Str("g_tintcolour")}).val, -1) << "names are exact";
  EXPECT_EQ(Call("fx_get_single_layer", {fx}).val, 0);
  Call("fx_set_single_layer", {fx, Num(1)});
  EXPECT_EQ(Call("fx_get_single_layer", {fx}).val, 1);

  Call("fx_set_parameter", {fx, Str("g_TintColour"), Num(0.5), Num(0.25)});
  EXPECT_EQ(Numbers(Call("fx_get_parameter", {fx, Str("g_TintColour")})), (std::vector<double>{0.5, 0.25}));
  Call("fx_set_parameter", {fx, Str("nothing"), Num(3)});
  const RValue& all = Call("fx_get_parameters", {fx});
  ASSERT_TRUE(script::IsKind(all, script::ValueKind::Object));
  EXPECT_STREQ(all.pObj->ClassName(), "EffectParameterObject");
  // Its prototype is its own: a prototype object that renders the struct as text.
  script::VVObjectBase* prototype = all.pObj->m_prototype;
  ASSERT_NE(prototype, nullptr);
  EXPECT_STREQ(prototype->ClassName(), "[[EffectParameterObject]]");
  EXPECT_EQ(prototype->m_kind, script::ObjectKind::SharedPrototype);
  const RValue* to_string = prototype->FindVariableByName("toString");
  ASSERT_NE(to_string, nullptr);
  EXPECT_TRUE(script::IsKind(*to_string, script::ValueKind::Object));
  EXPECT_EQ(all.pObj->FindVariableByName("nothing"), nullptr);
  ASSERT_NE(all.pObj->FindVariableByName("g_TintColour"), nullptr);
  Call("fx_set_parameters", {fx, all});

  auto plain = std::make_shared<graphics::EffectDefinition>();
  plain->name = "filter_plain";
  plain->kind = graphics::EffectKind::Filter;
  plain->shader_or_script = "filter_tint_shader";
  G().effects.AddDefinition("filter_plain", plain);
  const RValue bare = Fx("filter_plain");
  ASSERT_TRUE(graphics::IsFxStruct(bare));
  EXPECT_EQ(Call("fx_get_parameters", {bare}).val, -1) << "no parameters: -1, not an empty struct";
  EXPECT_EQ(Call("fx_get_parameter_names", {bare}).val, -1);

  const struct {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } errors[] = {
      {"fx_create", {}, "fx_create() - wrong number of arguments"},
      {"fx_get_name", {Num(1)}, "fx_get_name() - parameter should be an FX object"},
      {"fx_get_parameter", {fx}, "fx_get_parameter() - wrong number of arguments"},
      {"fx_set_parameter", {fx, Str("a")}, "fx_set_parameter() - wrong number of arguments"},
      {"fx_set_parameters",
       {fx, Num(2)},
       "fx_set_parameters() - second parameter should be a parameter struct"},
      {"fx_set_single_layer",
       {Num(0), Num(1)},
       "fx_set_single_layer() - first parameter should be an FX object"},
      {"layer_set_fx", {Str("no layer"), Num(3)}, "layer_set_fx() - second parameter should be an FX object"},
      // layer_clear_fx's count error has layer_get_fx's text.
      {"layer_clear_fx", {Num(1), Num(2)}, "layer_get_fx() - wrong number of arguments"},
  };
  for (const auto& error : errors) EXPECT_EQ(RaisedBy(error.name, error.args), error.error) << error.name;
}

// A sampler's value is the index of the sprite its text names, as the sprites' owner answers the
// renderer; a name no sprite has, an empty name, or no sprites' answers at all give -1.
TEST_F(EffectsTest, ASamplersValueIsTheSpriteItsTextNames) {
  auto ripples = std::make_shared<graphics::EffectDefinition>();
  ripples->name = "filter_ripples";
  ripples->kind = graphics::EffectKind::Filter;
  ripples->shader_or_script = "filter_tint_shader";
  graphics::EffectParameter sampler;
  sampler.name = "g_Ripples";
  sampler.type = graphics::EffectParamType::Sampler;
  sampler.elements = 1;
  sampler.array_size = 3;
  sampler.default_texts = {"ripple_b", "no such sprite", ""};
  sampler.has_defaults = true;
  ripples->parameters.push_back(sampler);
  G().effects.AddDefinition("filter_ripples", ripples);
  (void)sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "ripple_a");
  const int32_t ripple_b = sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "ripple_b");

  const struct {
    bool sprites_installed;
    std::vector<double> values;
  } cases[] = {
      {false, {-1, -1, -1}},
      {true, {double(ripple_b), -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprites_installed ? "sprites installed" : "no sprites installed");
    if (c.sprites_installed)
      sprite::InstallSpriteSource();
    else
      graphics::SpriteService().Remove();
    EXPECT_EQ(Numbers(Call("fx_get_parameter", {Fx("filter_ripples"), Str("g_Ripples")})), c.values);
  }
  graphics::SpriteService().Remove();
}

TEST_F(EffectsTest, LayersCarryTheirEffectAndItsPendingSwitch) {
  world::CLayer* layer = world::CRoom::CreateLayer(&m_room, 0, "glass", world::LayerKind::kRoom);
  const RValue fx = Fx("filter_blur");
  EXPECT_EQ(Call("layer_get_fx", {Str("glass")}).val, -1);
  Call("layer_set_fx", {Str("glass"), fx});
  EXPECT_EQ(Call("layer_get_fx", {Str("glass")}).pObj, fx.pObj);
  EXPECT_EQ(m_room.effect_layer_ids, (std::vector<int32_t>{layer->id}));
  EXPECT_EQ(Call("layer_fx_is_enabled", {Str("no such layer")}).val, 1);
  Call("layer_enable_fx", {Str("glass"), Num(0)});
  EXPECT_EQ(Call("layer_fx_is_enabled", {Str("glass")}).val, 0) << "the pending switch, at once";
  EXPECT_TRUE(layer->effect_enabled) << "drawing takes it at the next step";
  StepLayerEffects(&m_room);
  EXPECT_FALSE(layer->effect_enabled);
  Call("layer_clear_fx", {Str("glass")});
  EXPECT_TRUE(m_room.effect_layer_ids.empty());
  EXPECT_TRUE(script::IsUndefined(layer->effect));
}

// A playing room copied from its definition lists the layers whose effect it copies, so their
// effects step and hear the room's events there.
TEST_F(EffectsTest, ARoomCopyListsTheLayersWhoseEffectItCopies) {
  world::CLayer* plain = world::CRoom::CreateLayer(&m_room, 0, "plain", world::LayerKind::kRoom);
  world::CLayer* glass = world::CRoom::CreateLayer(&m_room, 1, "glass", world::LayerKind::kRoom);
  world::CLayer* tint = world::CRoom::CreateLayer(&m_room, 2, "tint", world::LayerKind::kRoom);
  const RValue blur = Fx("filter_blur");
  Call("layer_set_fx", {Str("tint"), Fx("filter_tint")});
  Call("layer_set_fx", {Str("glass"), blur});
  world::CRoom copy;
  copy.AddEffectLayerId(plain->id);  // left from an earlier copy
  world::CRoom::CopyLayersFrom(&copy, &m_room);
  EXPECT_EQ(copy.effect_layer_ids, (std::vector<int32_t>{glass->id, tint->id}));
  const int32_t frame = G().effects.Frame();
  StepLayerEffects(&copy);
  EXPECT_EQ(graphics::FxOf(blur)->last_stepped_frame, frame) << "the copy's effect steps";
  world::CRoom::ClearLayers(&copy);
}

TEST_F(EffectsTest, ASharedEffectStepsOncePerFrame) {
  world::CLayer* a = world::CRoom::CreateLayer(&m_room, 0, "a", world::LayerKind::kRoom);
  world::CLayer* b = world::CRoom::CreateLayer(&m_room, 1, "b", world::LayerKind::kRoom);
  const RValue fx = Fx("filter_blur");
  Call("layer_set_fx", {Str("a"), fx});
  Call("layer_set_fx", {Str("b"), fx});
  (void)a, (void)b;
  graphics::EffectInstance* instance = graphics::FxOf(fx);
  auto* host = static_cast<graphics::FilterHost*>(instance->Host());
  const int32_t frame = G().effects.Frame();
  StepLayerEffects(&m_room);
  EXPECT_EQ(instance->last_stepped_frame, frame);
  EXPECT_EQ(host->step_start >= 0, true) << "the first step starts the host's clock";
  EXPECT_EQ(G().effects.Frame(), frame + 1);
}

// A filter's time is the runner's clock: under the virtual clock it moves only by the frames'
// sleeps, so a recorded run draws its filters the same every time.
TEST_F(EffectsTest, AFiltersTimeFollowsTheRunnersClock) {
  struct VirtualClock {
    VirtualClock() { host::ClockStart(true); }
    ~VirtualClock() { host::ClockStart(false); }
  } clock;
  world::CRoom::CreateLayer(&m_room, 0, "a", world::LayerKind::kRoom);
  const RValue fx = Fx("filter_blur");
  Call("layer_set_fx", {Str("a"), fx});
  auto* host = static_cast<graphics::FilterHost*>(graphics::FxOf(fx)->Host());
  StepLayerEffects(&m_room);
  host::PreciseSleep(250000, false);
  StepLayerEffects(&m_room);
  EXPECT_EQ(host->elapsed, 250000);
  StepLayerEffects(&m_room);
  EXPECT_EQ(host->elapsed, 250000) << "no time passes between frames that do not sleep";
}

// Layer 1 (deepest) paints white on the left half; layer 2 paints white on the right half and
// carries a single-layer tint to red; layer 3 carries a full-screen tint halving red. The left
// half comes out (128, 128, 128), the right (128, 0, 0); after the full-screen tint's parameter
// changes to white, the right half is pure red in the next frame.
TEST_F(EffectsTest, ALayerFilteredByTwoEffectsInOrderFollowsItsParameters) {
  GetRoomRenderState().application_surface_enabled = true;
  world::CLayer* bottom = Layer(100);
  world::CLayer* middle = Layer(50);
  world::CLayer* top = Layer(0);
  Painter(bottom, 0, 0, 0, 32, 32, kWhite);
  Painter(middle, 0, 32, 0, 32, 32, kWhite);
  const RValue red = Fx("filter_tint");
  Call("fx_set_parameter", {red, Str("g_TintColour"), Num(1), Num(0), Num(0), Num(1)});
  Call("fx_set_single_layer", {red, Num(1)});
  const RValue half = Fx("filter_tint");
  Call("fx_set_parameter", {half, Str("g_TintColour"), Num(0.5), Num(0.5), Num(0.5), Num(1)});
  middle->SetEffect(red);
  top->SetEffect(half);
  m_room.AddEffectLayerId(middle->id);
  m_room.AddEffectLayerId(top->id);
  Frame();
  const auto near = [](uint32_t p_pixel, uint32_t p_expected) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((p_pixel >> shift) & 0xFF) - int((p_expected >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  EXPECT_TRUE(near(Pixel(8, 8), 0xFF808080)) << std::hex << Pixel(8, 8);
  EXPECT_TRUE(near(Pixel(40, 8), 0xFF000080)) << std::hex << Pixel(40, 8);

  Call("fx_set_parameter", {half, Str("g_TintColour"), Num(1), Num(1), Num(1), Num(1)});
  Frame();
  EXPECT_TRUE(near(Pixel(8, 8), kWhite)) << std::hex << Pixel(8, 8);
  EXPECT_TRUE(near(Pixel(40, 8), 0xFF0000FF)) << std::hex << Pixel(40, 8);
  middle->effect_to_be_enabled = false;
  StepLayerEffects(&m_room);
  Frame();
  EXPECT_TRUE(near(Pixel(40, 8), kWhite)) << "a disabled effect draws its layer as it is";
}

// Two views side by side over a white room, a full-screen tint halving every channel on the
// middle layer and a red 8 x 8 instance on the top layer. Each view's filter pass keeps to its
// own port, so both halves come out grey once (not the left half twice), and the red instance
// after the filter still draws into view 0's port at one pixel per room unit.
TEST_F(EffectsTest, AFilterInAViewKeepsToThatViewsPort) {
  GetRoomRenderState().application_surface_enabled = true;
  m_room.views_enabled = true;
  // clang-format off
  View(0, {.visible = true, .view_x = 0, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 0, .port_y = 0, .port_width = 32, .port_height = 32});
  View(1, {.visible = true, .view_x = 32, .view_y = 0, .view_width = 32, .view_height = 32,
           .port_x = 32, .port_y = 0, .port_width = 32, .port_height = 32});
  // clang-format on
  Painter(Layer(100), 0, 0, 0, 64, 32, kWhite);
  world::CLayer* filtered = Layer(50);
  Painter(Layer(0), 0, 0, 0, 8, 8, sprite_test::kRed);
  const RValue half = Fx("filter_tint");
  Call("fx_set_parameter", {half, Str("g_TintColour"), Num(0.5), Num(0.5), Num(0.5), Num(1)});
  filtered->SetEffect(half);
  m_room.AddEffectLayerId(filtered->id);
  Frame();
  const auto grey = [](uint32_t p_pixel) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((p_pixel >> shift) & 0xFF) - 0x80) > 2) return false;
    return true;
  };
  for (const auto& [x, y] : {std::pair{20, 20}, {12, 4}, {40, 20}, {60, 4}})
    EXPECT_TRUE(grey(Pixel(x, y))) << x << "," << y << ": " << std::hex << Pixel(x, y);
  EXPECT_EQ(Pixel(4, 4), sprite_test::kRed);
}

// Every draw pass that walks a layer tells the layer's effect, in the single-instance shortcut
// (one instance) and in the general walk (two): "layer_begin" before the layer's instances run
// the pass's event and "layer_end" after, with that pass as the current event.
TEST_F(EffectsTest, EveryDrawPassTellsTheLayersEffect) {
  world::CLayer* layer = Layer(0);
  const RValue fx = Fx("filter_blur");
  layer->SetEffect(fx);
  m_room.AddEffectLayerId(layer->id);
  script::VVObjectBase* host = graphics::FxOf(fx)->Host();
  {
    script::GcContextScope holder(host);
    host->SetMemberObject("layer_begin",
                          script::CreateNativeFunctionObject(RecordLayerMethod<true>, 1, false));
    host->SetMemberObject("layer_end",
                          script::CreateNativeFunctionObject(RecordLayerMethod<false>, 1, false));
  }
  std::vector<std::string> expected;
  for (const int subtype : {76, 72, 0, 73, 77, 74, 64, 75}) {
    expected.push_back("begin " + std::to_string(subtype));
    expected.push_back("end " + std::to_string(subtype));
  }
  for (const int instances : {1, 2}) {
    Painter(layer, 2, float(8 * instances), 0, 4, 4, kWhite);
    render_test::DrawLog().clear();
    Frame();
    // The passes a room layer takes part in, in drawing order; each paint falls inside its pass.
    std::vector<std::string> calls;
    std::string open;
    int paints = 0;
    for (const std::string& entry : render_test::DrawLog()) {
      if (entry.rfind("begin ", 0) == 0 || entry.rfind("end ", 0) == 0) {
        calls.push_back(entry);
        open = entry.rfind("begin ", 0) == 0 ? entry.substr(6) : "";
        continue;
      }
      ++paints;
      EXPECT_EQ(entry.substr(0, entry.find(':')), open) << entry << " with " << instances << " instances";
    }
    EXPECT_EQ(calls, expected) << instances << " instances";
    EXPECT_EQ(paints, 8 * instances);
  }
}

TEST_F(EffectsTest, PooledSurfacesAreReusedAndFreedWhenIdle) {
  graphics::EffectsManager& effects = G().effects;
  const int32_t first = effects.AcquireTempSurface(16, 16);
  const int32_t second = effects.AcquireTempSurface(16, 16);
  EXPECT_NE(first, second);
  effects.ReleaseTempSurface(first);
  effects.ReleaseTempSurface(second);
  effects.StepPool();
  EXPECT_EQ(effects.AcquireTempSurface(16, 16), first);
  EXPECT_EQ(effects.AcquireTempSurface(16, 16), second);
  effects.ReleaseTempSurface(first);
  effects.ReleaseTempSurface(second);
  effects.ReleaseTempSurface(second);  // warns, changes nothing
  effects.StepPool();
  EXPECT_EQ(effects.Pool().size(), 2u);
  effects.StepPool();
  EXPECT_EQ(effects.Pool().size(), 2u);
  effects.StepPool();
  EXPECT_TRUE(effects.Pool().empty()) << "freed at the third step without use";
  EXPECT_FALSE(G().surfaces.Exists(first));
}

}  // namespace
}  // namespace layer
