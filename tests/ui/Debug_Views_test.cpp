// The dbg_* built-ins: views and sections as pointer values, the controls they add over each kind
// of debug reference, copy and paste of a section's values, drop-down specifiers, the refusals,
// the callback queue, a text input clicked and typed into, and a view drawn in an overlay frame.
#include "runner/ui/Debug_Views.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "runner/input/Input.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Debug_Refs.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace ui {
namespace {

using script::RValue;

class DebugViewTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    UiTestOn::SetUp();
    RegisterDebugRefBuiltins();
    RegisterDebugViewBuiltins();
    m_holder = Json(R"({"hp": 5, "arr": [1, 2, 3], "i": 1, "cfg": {"x": 7}, "name": "kelp"})");
    script::GCGlobalStruct()->SetMemberRValue("holder", &m_holder);  // a collection keeps it
  }
  RValue Ref(std::initializer_list<RValue> p_args) { return Call("ref_create", p_args); }
  // The current section: the last view's last section.
  static DBGSection& Section() { return *DebugViews().views.back()->sections.back(); }
  double Member(const char* p_name) const {
    return script::RValueToReal(*m_holder.pObj->FindVariableByName(p_name));
  }

  RValue m_holder;
};

TEST_F(DebugViewTest, ASectionBeforeAnyViewJoinsTheDefaultViewAndShowsTheOverlay) {
  const RValue section = Call("dbg_section", {Str("tuning")});
  ASSERT_TRUE(script::IsKind(section, script::ValueKind::Ptr));
  ASSERT_EQ(DebugViews().views.size(), 1u);
  EXPECT_EQ(DebugViews().views[0]->label, "Default");
  EXPECT_EQ(DebugOverlaySwitches().window_mask & (kOverlayShown | kOverlayDebugViewWindow),
            kOverlayShown | kOverlayDebugViewWindow);
  EXPECT_TRUE(Call("dbg_section_exists", {section}).val);
  const RValue view = Call("dbg_view", {Str("second"), Num(1)});
  EXPECT_TRUE(Call("dbg_view_exists", {view}).val);
  EXPECT_FALSE(Call("dbg_view_exists", {section}).val) << "a section is no view";
  EXPECT_FALSE(Call("dbg_view_exists", {Num(3)}).val) << "only pointer values name views";
  Call("dbg_section_delete", {section});
  EXPECT_FALSE(Call("dbg_section_exists", {section}).val);
  Call("dbg_view_delete", {view});
  EXPECT_FALSE(Call("dbg_view_exists", {view}).val);
  EXPECT_EQ(DebugViews().views.size(), 1u) << "the previous view is current again";
}

TEST_F(DebugViewTest, ControlsOverEachReferenceKindCopyAndPasteTheirValues) {
  const RValue arr = Ref({m_holder, Str("arr")});
  const RValue i = Ref({m_holder, Str("i")});
  const RValue cfg = Ref({m_holder, Str("cfg")});
  RValue gone;
  script::CreateStructValue(&gone);
  gone.pObj->SetMemberReal("lost", 1);
  const RValue lost = Ref({gone, Str("lost")});
  script::RValueFree(&gone);
  script::GCCollectAll();
  ASSERT_TRUE(LoadObjects({Named("o_diver")}));
  world::CInstance* diver = Spawn(0);
  const int32_t depth_slot = script::VariableSlotFromName("depth");
  const RValue depth = Num(12);
  ASSERT_TRUE(script::SetObjectVariable(diver, depth_slot, kNoRefIndex, &depth));
  world::CInstance* drowned = Spawn(0);
  const RValue air = Ref({Num(drowned->id), Str("air")});
  DestroyAndFree(drowned);
  Call("dbg_section", {Str("values")});
  struct Case {
    const char* built_in;
    RValue ref;
    const char* key;  // null: the target is gone and nothing is copied
  };
  const Case cases[] = {
      {"dbg_slider", Ref({m_holder, Str("hp")}), "hp"},
      {"dbg_checkbox", Ref({arr, Num(0)}), "arr@0"},
      {"dbg_text_input", Ref({cfg, Str("x")}), "cfg"},
      {"dbg_slider_int", Ref({arr, i}), "arr@i"},
      {"dbg_watch", lost, nullptr},
      {"dbg_slider", Ref({Num(diver->id), Str("depth")}), "depth"},
      {"dbg_watch", air, nullptr},
  };
  for (const Case& c : cases) Call(c.built_in, {c.ref});
  ASSERT_EQ(Section().controls.size(), std::size(cases));
  EXPECT_EQ(Section().controls[0]->label, "hp") << "no label: the reference's name";
  const std::string copied = DebugSectionCopy(Section());
  for (const Case& c : cases) {
    if (c.key == nullptr) continue;
    EXPECT_NE(copied.find(std::string("\"") + c.key + "\""), std::string::npos) << c.key;
  }
  EXPECT_EQ(copied.find("lost"), std::string::npos) << "a destroyed target copies nothing";
  EXPECT_EQ(copied.find("air"), std::string::npos) << "a destroyed instance copies nothing";
  script::RValue unread;
  script::RValueInitUndefined(&unread);
  EXPECT_FALSE(VariableRefGet(*DebugRefAt(script::RefIndex(air)), &unread));
  EXPECT_FALSE(VariableRefSet(*DebugRefAt(script::RefIndex(air)), depth));
  m_holder.pObj->SetMemberReal("hp", 40);
  const RValue deeper = Num(30);
  ASSERT_TRUE(script::SetObjectVariable(diver, depth_slot, kNoRefIndex, &deeper));
  script::RValue* elements = m_holder.pObj->FindVariableByName("arr")->pArray->m_elements;
  script::RValueSetReal(&elements[0], 9);
  script::RValueSetReal(&elements[1], 8);
  ASSERT_TRUE(DebugSectionPaste(Section(), copied.c_str()));
  EXPECT_EQ(Member("hp"), 5);
  RValue pasted_depth;
  script::RValueInitUndefined(&pasted_depth);
  ASSERT_TRUE(script::GetObjectVariable(diver, depth_slot, kNoRefIndex, &pasted_depth, false, false));
  EXPECT_EQ(pasted_depth.val, 12) << "the instance's variable";
  EXPECT_EQ(elements[0].val, 1);
  EXPECT_EQ(elements[1].val, 2) << "the index reference's element";
  EXPECT_FALSE(DebugSectionPaste(Section(), "[1, 2]")) << "no object: nothing changes";
  EXPECT_TRUE(DebugSectionPaste(Section(), R"({"nobody": 3})")) << "an unknown key is ignored";
  EXPECT_EQ(Member("hp"), 5);
}

TEST_F(DebugViewTest, DropDownSpecifiersNumberTheirEntries) {
  const std::vector<DropDownEntry> entries = ParseDropDownSpecifier("Low,Mid:5,High, spaced :x");
  ASSERT_EQ(entries.size(), 4u);
  const std::pair<const char*, double> expected[] = {{"Low", 0}, {"Mid", 5}, {"High", 6}, {" spaced ", 0}};
  for (size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].name, expected[k].first);
    EXPECT_EQ(entries[k].value.val, expected[k].second) << entries[k].name;
  }
  for (const DropDownEntry& entry : entries) {
    RValue value = entry.value;
    script::RValueFree(&value);
  }
}

TEST_F(DebugViewTest, RefusalsAddNothing) {
  const RValue hp = Ref({m_holder, Str("hp")});
  Call("dbg_section", {Str("s")});
  // A number naming no function is an error; a text or undefined adds nothing and says nothing.
  const struct {
    RValue not_callable;
    const char* raised;
  } cases[] = {{Num(-7), "argument 1 needs to be function"}, {Str("go"), ""}, {Undefined(), ""}};
  for (const auto& c : cases)
    EXPECT_EQ(Raised([&] { Call("dbg_button", {Str("go"), c.not_callable}); }), c.raised);
  EXPECT_EQ(Raised([&] {
              Call("dbg_sprite_button", {m_holder, hp, hp});
            }),
            "argument 0 needs to be function");
  EXPECT_EQ(Raised([&] {
              Call("dbg_drop_down", {hp, Str("a,b"), Array({Str("x")})});
            }),
            "dbg_drop_down :: when value array is not provided, label array is not supported.");
  EXPECT_TRUE(Section().controls.empty());
}

int g_callback_calls = 0;
double g_callback_argument = -1;
script::VVObjectBase* g_callback_self = nullptr;

void RecordCallback(RValue&, script::VVObjectBase* p_self, script::VVObjectBase*, int p_argc,
                    RValue* p_args) {
  ++g_callback_calls;
  g_callback_self = p_self;
  g_callback_argument = p_argc > 0 ? script::RValueToReal(p_args[0]) : -1;
}

TEST_F(DebugViewTest, AButtonsCallbackRunsInTheStepWithTheGlobalStructAndZero) {
  script::RegisterBuiltinFunction("record_callback", RecordCallback, 1);
  int32_t function = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("record_callback", &function));
  Call("dbg_button", {Str("go"), Num(function)});
  ASSERT_EQ(Section().controls.size(), 1u);
  const DebugVariableRef* hidden = DebugRefAt(Section().controls[0]->ref);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->name.rfind("@@DbgRef", 0), 0u) << hidden->name;
  RValue callable;
  script::RValueInitUndefined(&callable);
  ASSERT_TRUE(VariableRefGet(*hidden, &callable));
  g_callback_calls = 0;
  QueueDebugCallback(callable);  // what a press does
  script::RValueFree(&callable);
  EXPECT_EQ(g_callback_calls, 0) << "nothing runs while the overlay draws";
  DebugOverlayRunCallbacks();
  EXPECT_EQ(g_callback_calls, 1);
  EXPECT_EQ(g_callback_argument, 0);
  EXPECT_EQ(g_callback_self, script::GCGlobalStruct());
  DebugOverlayRunCallbacks();
  EXPECT_EQ(g_callback_calls, 1) << "the queue is drained";
}

// Draws p_control in a window of the test's own at half scale, under the menu bar, for a few
// overlay frames: the pointer moves over the control's field and clicks it, then p_typed is
// typed. Returns whether the field was being edited in the frame that took the typing.
bool TypeInto(DBGControl& r_control, const char* p_typed) {
  DebugOverlaySetMasks(kOverlayShown, 0);  // the frames draw; the DebugView window stays closed
  DebugOverlaySwitches().scale = 0.5f;
  ImVec2 field;
  bool edited = false;
  const auto frame = [&](int p_frame) {
    DebugOverlayBeginFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 20), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(128, 44), ImGuiCond_Always);
    ImGui::Begin("typing");
    ImGui::Columns(2);
    r_control.Draw();
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    field = ImVec2((low.x + high.x) / 2, (low.y + high.y) / 2);
    if (p_frame == 4) edited = ImGui::IsItemActive();
    ImGui::Columns(1);
    ImGui::End();
    DebugOverlayEndFrame();
  };
  for (int k = 0; k < 6; ++k) {
    const int32_t x = int32_t(field.x * 0.5f), y = int32_t(field.y * 0.5f);
    if (k == 1) input::MouseMoveMessage(x, y);
    if (k == 2) input::MouseButtonDownMessage(1, x, y);
    if (k == 3) input::MouseButtonUpMessage(1, x, y);
    if (k == 4)
      for (const char* c = p_typed; *c != '\0'; ++c) DebugOverlayAddInputCharacter(uint8_t(*c));
    input::InputUpdate();
    frame(k);
  }
  input::MouseMoveMessage(0, 0);
  input::InputUpdate();
  return edited;
}

// What a typed text writes by the input's type: integers as the runtime reads them (prefixed
// forms included), reals, and text as it stands.
TEST_F(DebugViewTest, ATextInputWritesWhatIsTypedByItsType) {
  std::optional<sprite_test::DrawFixture> draw;
  draw.emplace();
  ASSERT_TRUE(draw->r.Ready());
  struct Case {
    const char* type;
    const char* typed;
    script::ValueKind kind;
    double value;  // for numbers
  };
  const Case cases[] = {
      {"i", "0x1F", script::ValueKind::Int64, 31}, {"d", "0b101", script::ValueKind::Int64, 5},
      {"i", "-12", script::ValueKind::Int64, -12}, {"f", "2.5", script::ValueKind::Real, 2.5},
      {"r", "0x10", script::ValueKind::Real, 16},  {"s", "kelp", script::ValueKind::String, 0},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::string name = "typed" + std::to_string(k);
    m_holder.pObj->SetMemberString(name.c_str(), "");
    Call("dbg_text_input", {Ref({m_holder, Str(name.c_str())}), Str("typed"), Str(c.type)});
    EXPECT_TRUE(TypeInto(*Section().controls.back(), c.typed)) << c.typed;
    const RValue& written = *m_holder.pObj->FindVariableByName(name.c_str());
    ASSERT_TRUE(script::IsKind(written, c.kind))
        << c.type << " " << c.typed << ": " << script::KindName(written);
    if (c.kind == script::ValueKind::String)
      EXPECT_STREQ(script::StringText(written), c.typed);
    else
      EXPECT_EQ(script::RValueToReal(written), c.value) << c.type << " " << c.typed;
  }
  m_ui.reset();  // the font texture goes while the renderer is there
  draw.reset();
}

// A field whose variable cannot be read is drawn disabled: a click does not open it for typing.
TEST_F(DebugViewTest, ATextInputOverAnUnreadableVariableTakesNoTyping) {
  std::optional<sprite_test::DrawFixture> draw;
  draw.emplace();
  ASSERT_TRUE(draw->r.Ready());
  const RValue hp = Ref({m_holder, Str("hp")});
  const RValue element_of_a_number = Ref({hp, Num(1)});
  Call("dbg_text_input", {element_of_a_number, Str("unreadable")});
  EXPECT_FALSE(TypeInto(*Section().controls.back(), "7"));
  Call("dbg_text_input", {hp, Str("readable")});
  EXPECT_TRUE(TypeInto(*Section().controls.back(), "7")) << "a readable one takes it";
  m_ui.reset();
  draw.reset();
}

// Controls over a variable of a kind their widget cannot show (a text, undefined, an array), and
// a reference whose index variable holds a text, draw a neutral value: no script error is raised
// in the middle of the overlay's frame, and the variables stay as they were.
TEST_F(DebugViewTest, ControlsOverValuesTheyCannotShowRaiseNoError) {
  std::optional<sprite_test::DrawFixture> draw;
  draw.emplace();
  ASSERT_TRUE(draw->r.Ready());
  RValue undefined;
  script::RValueInitUndefined(&undefined);
  m_holder.pObj->SetMemberRValue("nothing", &undefined);
  Call("dbg_view", {Str("odd"), Num(1), Num(0), Num(0), Num(128), Num(400)});
  Call("dbg_section", {Str("s")});
  for (const char* variable : {"name", "nothing", "arr"}) {
    const RValue ref = Ref({m_holder, Str(variable)});
    for (const char* built_in : {"dbg_checkbox", "dbg_colour", "dbg_slider", "dbg_slider_int"})
      Call(built_in, {ref});
    Call("dbg_drop_down", {ref, Str("Low,High")});
    Call("dbg_drop_down", {ref, Array({Num(1), Num(2)})});
    Call("dbg_sprite", {ref, ref});
  }
  Call("dbg_watch", {Ref({Ref({m_holder, Str("arr")}), Ref({m_holder, Str("name")})})});  // a text as index
  script::ErrorState& errors = script::GetErrorState();
  const bool loaded = errors.game_code_loaded;
  errors.game_code_loaded = true;  // as in the game: an error is thrown, not shown
  bool thrown = false;
  for (int frame = 0; frame < 3 && !thrown; ++frame) {
    try {
      DebugOverlayBeginFrame();
      DebugOverlayEndFrame();
    } catch (const script::VVTSLException&) {
      thrown = true;
    }
  }
  errors.game_code_loaded = loaded;
  EXPECT_FALSE(thrown);
  EXPECT_FALSE(errors.shown);
  EXPECT_STREQ(script::StringText(*m_holder.pObj->FindVariableByName("name")), "kelp");
  EXPECT_TRUE(script::IsUndefined(*m_holder.pObj->FindVariableByName("nothing")));
  EXPECT_EQ(script::ArrayLength(*m_holder.pObj->FindVariableByName("arr")), 3);
  m_ui.reset();
  draw.reset();
}

TEST_F(DebugViewTest, AViewOfEveryControlDrawsInAnOverlayFrame) {
  std::optional<sprite_test::DrawFixture> draw;
  draw.emplace();
  ASSERT_TRUE(draw->r.Ready());
  const RValue hp = Ref({m_holder, Str("hp")});
  const RValue name = Ref({m_holder, Str("name")});
  Call("dbg_view", {Str("all"), Num(1), Num(0), Num(0), Num(64), Num(32)});
  Call("dbg_section", {Str("s")});
  for (const char* built_in :
       {"dbg_checkbox", "dbg_colour", "dbg_slider", "dbg_slider_int", "dbg_watch", "dbg_text"})
    Call(built_in, {hp});
  Call("dbg_text_input", {name});
  Call("dbg_text_separator", {Str("--"), Num(1)});
  Call("dbg_drop_down", {hp, Str("Low,Mid:5,High")});
  Call("dbg_same_line", {});
  const uint32_t before = draw->Pixel(32, 20);
  DebugOverlayBeginFrame();
  DebugOverlayEndFrame();
  draw->r.graphics->FlushBatch();
  EXPECT_NE(draw->Pixel(32, 20), before) << "the view covers the window";
  m_ui.reset();  // the font texture goes while the renderer is there
  draw.reset();
}

}  // namespace
}  // namespace ui
