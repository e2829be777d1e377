// The dbg_* built-ins: views, sections and their controls, and dbg_add_font_glyphs.
#include <cmath>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/ui/Debug_Refs.h"
#include "runner/ui/Debug_Views.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui.h"

namespace ui {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

// An argument passed as undefined counts as left out, so a script can skip an optional one and
// still give a later one: dbg_slider(ref, undefined, 10) keeps the default minimum and sets the
// maximum.
bool Given(int p_argc, const RValue* p_args, int p_index) {
  return p_argc > p_index && !script::IsUndefined(p_args[p_index]);
}

// A debug reference handle from a value; -1 (reported) when it names none.
int32_t RefArg(const RValue& p_value) {
  const int32_t handle = script::ArgumentToRefIndexInRange(&p_value, 0, kRefTagDebugRef, DebugRefCapacity(),
                                                           nullptr, false, false);
  // The lookup folds a failed conversion and a handle without an entry into the same kNoDebugRef,
  // so callers have one value to test.
  return DebugRefAt(handle) != nullptr ? handle : kNoDebugRef;
}

bool IsDebugRef(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Ref) && script::RefTag(p_value) == kRefTagDebugRef;
}

// Calls p_each with every valid reference of a reference or an array of them, in order.
template <typename Each>
void ForEachRef(const RValue& p_refs, Each&& p_each) {
  // Elements that name no reference are skipped and the rest still reach p_each; an empty array
  // calls it zero times. Nested arrays are not unpacked, since each element goes straight to
  // RefArg.
  if (script::IsKind(p_refs, ValueKind::Array) && p_refs.pArray != nullptr) {
    for (int32_t i = 0; i < script::ArrayLength(p_refs); ++i) {
      const int32_t handle = RefArg(p_refs.pArray->m_elements[i]);
      if (handle != kNoDebugRef) p_each(handle);
    }
    return;
  }
  const int32_t handle = RefArg(p_refs);
  if (handle != kNoDebugRef) p_each(handle);
}

// The label argument when given, else null (the control names itself after its reference).
const char* LabelArg(int p_argc, RValue* p_args, int p_index, std::string* r_keep) {
  if (!Given(p_argc, p_args, p_index)) return nullptr;
  *r_keep = script::ArgumentToString(p_args, p_index);
  // The pointer reaches into *r_keep, so the caller's string must stay alive and unchanged until
  // the label has been used. An empty string given by the script comes back as "" rather than
  // null, and so replaces the reference's own name.
  return r_keep->c_str();
}

double RealOr(int p_argc, RValue* p_args, int p_index, double p_default) {
  return Given(p_argc, p_args, p_index) ? script::ArgumentToReal(p_args, p_index) : p_default;
}

int32_t IntOr(int p_argc, RValue* p_args, int p_index, int32_t p_default) {
  return Given(p_argc, p_args, p_index) ? script::ArgumentToInt32(p_args, p_index) : p_default;
}

// A button's callback: a debug reference, or a callable kept in a hidden global variable.
int32_t CallbackArg(const RValue& p_value, const char* p_error) {
  // Script references are held back for the callable test below; another kind of reference yields
  // a handle only when DebugRefAt knows it.
  if (script::IsKind(p_value, ValueKind::Ref) && script::RefTag(p_value) != script::kRefTagScript)
    return RefArg(p_value);
  // Button controls hold a reference handle, not a function, so a bare callable is first stored in
  // a variable and the handle of that variable is returned.
  if (script::RValueIsMethodOrFunction(p_value)) return DebugRefToCallable(p_value);
  // Only a number or a struct that names no callable is an error; other kinds add nothing.
  const bool number = script::IsKind(p_value, ValueKind::Real) || script::IsKind(p_value, ValueKind::Int32) ||
                      script::IsKind(p_value, ValueKind::Int64);
  if (number || script::IsKind(p_value, ValueKind::Object)) script::ReportRuntimeError("%s", p_error);
  return kNoDebugRef;
}

// The old result is freed first, because overwriting it would lose whatever it held. The script
// gets a bare address: the view or section stays owned by the list, and the delete and exists
// built-ins later compare that address.
void ReturnPointer(RValue& r_result, void* p_pointer) {
  script::RValueFree(&r_result);
  script::RValueInitPtr(&r_result, p_pointer);
}

// Null for a value that is no pointer, which makes the delete built-ins do nothing and the exists
// built-ins answer false.
const void* PointerArg(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Ptr) ? p_value.ptr : nullptr;
}

#define DBG_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

DBG_BUILTIN(DbgView) {
  std::string name = script::ArgumentToString(p_args, 0);
  // A missing second argument means hidden here, while dbg_section below treats a missing flag as
  // open.
  const bool visible = p_argc > 1 && script::ArgumentToBool(p_args, 1);
  // With x and y both -1 the view sets no position of its own, and ImGui places the window.
  ReturnPointer(r_result, DebugViewCreate(name.c_str(), visible, IntOr(p_argc, p_args, 2, -1),
                                          IntOr(p_argc, p_args, 3, -1), IntOr(p_argc, p_args, 4, 500),
                                          IntOr(p_argc, p_args, 5, 400)));
}

DBG_BUILTIN(DbgViewDelete) {
  if (const void* pointer = PointerArg(p_args[0])) (void)DebugViewDelete(pointer);
}

DBG_BUILTIN(DbgViewExists) {
  const void* pointer = PointerArg(p_args[0]);
  script::RValueSetBool(&r_result, pointer != nullptr && DebugViewExists(pointer));
}

DBG_BUILTIN(DbgSection) {
  std::string name = script::ArgumentToString(p_args, 0);
  const bool open = !Given(p_argc, p_args, 1) || script::ArgumentToBool(p_args, 1);
  ReturnPointer(r_result, DebugViewAddSection(name.c_str(), open));
}

DBG_BUILTIN(DbgSectionDelete) {
  if (const void* pointer = PointerArg(p_args[0])) (void)DebugSectionDelete(pointer);
}

DBG_BUILTIN(DbgSectionExists) {
  const void* pointer = PointerArg(p_args[0]);
  script::RValueSetBool(&r_result, pointer != nullptr && DebugSectionExists(pointer));
}

DBG_BUILTIN(DbgButton) {
  if (p_argc < 2) return;
  // The callback is resolved before anything is added, so a value that gives no reference leaves
  // the section unchanged.
  const int32_t callback = CallbackArg(p_args[1], "argument 1 needs to be function");
  if (callback == kNoDebugRef) return;
  const std::string label = script::ArgumentToString(p_args, 0);
  DebugViewAddButton(label.c_str(), callback,
                     ButtonDef{IntOr(p_argc, p_args, 2, 150), IntOr(p_argc, p_args, 3, 25)});
}

DBG_BUILTIN(DbgSpriteButton) {
  if (p_argc < 3) return;
  const int32_t callback = CallbackArg(p_args[0], "argument 0 needs to be function");
  const int32_t sprite = RefArg(p_args[1]);
  const int32_t image = RefArg(p_args[2]);
  if (callback == kNoDebugRef || sprite == kNoDebugRef || image == kNoDebugRef) return;
  SpriteDef def;
  // Zero stands for "not given": DisplaySize and the button's Draw fall back to the frame's own
  // measures for sizes that are not above 0. The -1 defaults of dbg_sprite work the same way.
  def.width = IntOr(p_argc, p_args, 3, 0);
  def.height = IntOr(p_argc, p_args, 4, 0);
  def.x_offset = IntOr(p_argc, p_args, 5, 0);
  def.y_offset = IntOr(p_argc, p_args, 6, 0);
  def.part_width = IntOr(p_argc, p_args, 7, 0);
  def.part_height = IntOr(p_argc, p_args, 8, 0);
  // Going through int64_t keeps all 32 bits of the colour: 4278190080 becomes 0xFF000000, and a
  // negative -1 wraps to 0xFFFFFFFF, where a direct cast of a negative double to an unsigned type
  // would be undefined. The defaults are opaque black behind the sprite and a white tint that
  // leaves its colours as they are.
  def.background = uint32_t(int64_t(RealOr(p_argc, p_args, 9, double(0xFF000000u))));
  def.tint = uint32_t(int64_t(RealOr(p_argc, p_args, 10, double(0xFFFFFFFFu))));
  DebugViewAddSpriteButton(callback, sprite, image, def);
}

// A given label is shared by all controls made from an array of references; without one, the null
// label lets each control take the name of its own reference. keep must outlive the loop, as label
// points into it.
void AddEach(const ControlDef& p_def, int p_argc, RValue* p_args, int p_label_index) {
  std::string keep;
  const char* label = LabelArg(p_argc, p_args, p_label_index, &keep);
  ForEachRef(p_args[0], [&](int32_t p_ref) { DebugViewAddControl(p_def, label, p_ref); });
}

DBG_BUILTIN(DbgCheckbox) {
  AddEach(ControlDef{ControlKind::kCheckBox}, p_argc, p_args, 1);
}

DBG_BUILTIN(DbgColour) {
  AddEach(ControlDef{ControlKind::kColour}, p_argc, p_args, 1);
}

DBG_BUILTIN(DbgWatch) {
  AddEach(ControlDef{ControlKind::kWatch}, p_argc, p_args, 1);
}

// The script's order is reference, minimum, maximum, label, step, so the label is argument 3 and
// the step argument 4. Limits that are left out keep the values ControlDef starts with.
void AddSliders(bool p_integer, int p_argc, RValue* p_args) {
  ControlDef def;
  def.kind = p_integer ? ControlKind::kSliderInt : ControlKind::kSlider;
  def.minimum = RealOr(p_argc, p_args, 1, def.minimum);
  def.maximum = RealOr(p_argc, p_args, 2, def.maximum);
  def.step = RealOr(p_argc, p_args, 4, def.step);
  // Truncation goes toward zero: limits of -2.7 and 9.9 become -2 and 9. A step of 0.5 becomes 0,
  // which selects the slider's path without steps.
  if (p_integer) {
    def.minimum = std::trunc(def.minimum);
    def.maximum = std::trunc(def.maximum);
    def.step = std::trunc(def.step);
  }
  AddEach(def, p_argc, p_args, 3);
}

DBG_BUILTIN(DbgSlider) {
  AddSliders(false, p_argc, p_args);
}

DBG_BUILTIN(DbgSliderInt) {
  AddSliders(true, p_argc, p_args);
}

DBG_BUILTIN(DbgTextInput) {
  ControlDef def{ControlKind::kTextInput};
  if (Given(p_argc, p_args, 2)) {
    const char* type = script::ArgumentToString(p_args, 2);
    // Only the first letter counts, in lower case: "int" and "d" give 2 (integer), "real" and
    // "float" give 3 (real), and other text gives 1 (string). DBGTextInput::Write picks its parser
    // by the same numbers.
    const char first = type != nullptr ? type[0] : 's';
    def.text_type = (first == 'd' || first == 'i')                   ? 2
                    : (first == 'f' || first == 'g' || first == 'r') ? 3
                                                                     : 1;
  }
  AddEach(def, p_argc, p_args, 1);
}

// dbg_text and dbg_text_separator: references, or a text shown as it is.
void AddTexts(const ControlDef& p_def, RValue* p_args) {
  // An array is taken as references whatever it holds; a single value that is no debug reference
  // becomes literal text, marked by kNoDebugRef so that Draw shows the label instead of reading a
  // variable.
  if (script::IsKind(p_args[0], ValueKind::Array) || IsDebugRef(p_args[0])) {
    ForEachRef(p_args[0], [&](int32_t p_ref) { DebugViewAddControl(p_def, nullptr, p_ref); });
    return;
  }
  const std::string text = script::ArgumentToString(p_args, 0);
  DebugViewAddControl(p_def, text.c_str(), kNoDebugRef);
}

DBG_BUILTIN(DbgText) {
  AddTexts(ControlDef{ControlKind::kText}, p_args);
}

DBG_BUILTIN(DbgTextSeparator) {
  ControlDef def{ControlKind::kTextSeparator};
  const int32_t alignment = IntOr(p_argc, p_args, 1, 0);
  // The alignment is the share of the free width left of the text: 1 centres it, 2 moves it to the
  // right edge, and other numbers keep it left.
  def.alignment = alignment == 1 ? 0.5f : alignment == 2 ? 1.0f : 0.0f;
  AddTexts(def, p_args);
}

DBG_BUILTIN(DbgSameLine) {
  DebugViewAddControl(ControlDef{ControlKind::kSameLine}, nullptr, kNoDebugRef);
}

DBG_BUILTIN(DbgSprite) {
  if (p_argc < 2) return;
  std::string keep;
  const char* label = LabelArg(p_argc, p_args, 2, &keep);
  SpriteDef def;
  def.width = IntOr(p_argc, p_args, 3, -1);
  def.height = IntOr(p_argc, p_args, 4, -1);
  if (script::IsKind(p_args[0], ValueKind::Array) && script::IsKind(p_args[1], ValueKind::Array)) {
    // Sprites and images are paired by position up to the shorter array: three sprites and two
    // images give at most two controls.
    const int32_t pairs = std::min(script::ArrayLength(p_args[0]), script::ArrayLength(p_args[1]));
    for (int32_t i = 0; i < pairs; ++i) {
      const int32_t sprite = RefArg(p_args[0].pArray->m_elements[i]);
      const int32_t image = RefArg(p_args[1].pArray->m_elements[i]);
      if (sprite != kNoDebugRef && image != kNoDebugRef) DebugViewAddSprite(label, sprite, image, def);
    }
    return;
  }
  const int32_t sprite = RefArg(p_args[0]);
  const int32_t image = RefArg(p_args[1]);
  if (sprite != kNoDebugRef && image != kNoDebugRef) DebugViewAddSprite(label, sprite, image, def);
}

// The text forms of an array's elements.
std::vector<std::string> ElementTexts(const RValue& p_array) {
  std::vector<std::string> texts;
  // The argument must already be known to be an array, as its storage is used directly.
  for (int32_t i = 0; i < script::ArrayLength(p_array); ++i) {
    script::TextTriple text(32);
    text.AppendValue(p_array.pArray->m_elements[i]);
    texts.emplace_back(text.Text());
  }
  return texts;
}

DBG_BUILTIN(DbgDropDown) {
  if (p_argc < 2) return;
  // Two forms are accepted: a specifier text followed by a label, or an array of values followed
  // by a label or by an array of names and then a label. The kind of argument 2 decides where the
  // label is.
  const bool values_given = script::IsKind(p_args[1], ValueKind::Array);
  const bool names_given = p_argc > 2 && script::IsKind(p_args[2], ValueKind::Array);
  if (names_given && !values_given)
    return script::ReportRuntimeError(
        "dbg_drop_down :: when value array is not provided, label array is not supported.");
  std::string keep;
  const char* label = nullptr;
  if (p_argc > 3) label = LabelArg(p_argc, p_args, 3, &keep);
  if (p_argc > 2 && !names_given) label = LabelArg(p_argc, p_args, 2, &keep);
  if (!values_given) {
    const std::string specifier = script::ArgumentToString(p_args, 1);
    // The specifier is parsed again for each reference, because each control takes over its
    // entries and frees their values itself.
    ForEachRef(p_args[0], [&](int32_t p_ref) {
      DebugViewAddDropDown(label, p_ref, ParseDropDownSpecifier(specifier.c_str()), false);
    });
    return;
  }
  // Without a name array the values name themselves, so the values 10 and 20 are listed as "10"
  // and "20".
  const std::vector<std::string> names = ElementTexts(names_given ? p_args[2] : p_args[1]);
  ForEachRef(p_args[0], [&](int32_t p_ref) {
    std::vector<DropDownEntry> entries;
    for (int32_t i = 0; i < script::ArrayLength(p_args[1]); ++i) {
      DropDownEntry entry;
      entry.name = size_t(i) < names.size() ? names[size_t(i)]
                                            : std::string();  // a short name list leaves names empty
      script::RValueInitUndefined(&entry.value);
      // This copy of the value leaves with the entry and is freed by the control's destructor, so
      // the list has to be built anew for each reference and must not be shared.
      script::RValueAssign(&entry.value, &p_args[1].pArray->m_elements[i]);
      entries.push_back(std::move(entry));
    }
    DebugViewAddDropDown(label, p_ref, std::move(entries), true);
  });
}

DBG_BUILTIN(DbgAddFontGlyphs) {
  const std::string name = script::ArgumentToString(p_args, 0);
  int32_t size = 0;
  // A file in the save area takes precedence over one of the same name in the bundle.
  unsigned char* data = data::FileExistsInSaveArea(name.c_str()) ? data::ReadSaveAreaFile(name.c_str(), &size)
                                                                 : data::ReadBundleFile(name.c_str(), &size);
  if (data == nullptr) return;
  FontGlyphRequest request;
  // The request keeps its own copy of the bytes, so the loaded buffer can be freed at once. A size
  // of 0 or less gives an empty request, which is dropped below.
  request.data.assign(data, data + (size > 0 ? size : 0));
  script::MemFree(data);
  request.pixel_size = IntOr(p_argc, p_args, 1, 8);
  request.range_kind = IntOr(p_argc, p_args, 2, -1);
  if (request.data.empty()) return;
  std::vector<FontGlyphRequest>& requests = Overlay().glyph_requests;
  // Requests go in at the front, so the newest one is first in the list.
  requests.insert(requests.begin(), std::move(request));
}

struct Row {
  const char* name;
  script::BuiltinRoutine routine;
  int32_t arguments;
};

// Rows with -1 belong to routines that read optional arguments and look at p_argc themselves; the
// others state their exact count. Both spellings of colour lead to one routine.
constexpr Row kRows[] = {
    {"dbg_view", DbgView, -1},
    {"dbg_view_delete", DbgViewDelete, 1},
    {"dbg_view_exists", DbgViewExists, 1},
    {"dbg_section", DbgSection, -1},
    {"dbg_section_delete", DbgSectionDelete, 1},
    {"dbg_section_exists", DbgSectionExists, 1},
    {"dbg_button", DbgButton, -1},
    {"dbg_sprite_button", DbgSpriteButton, -1},
    {"dbg_checkbox", DbgCheckbox, -1},
    {"dbg_colour", DbgColour, -1},
    {"dbg_color", DbgColour, -1},
    {"dbg_drop_down", DbgDropDown, -1},
    {"dbg_slider", DbgSlider, -1},
    {"dbg_slider_int", DbgSliderInt, -1},
    {"dbg_sprite", DbgSprite, -1},
    {"dbg_text", DbgText, 1},
    {"dbg_text_input", DbgTextInput, -1},
    {"dbg_text_separator", DbgTextSeparator, -1},
    {"dbg_watch", DbgWatch, -1},
    {"dbg_same_line", DbgSameLine, 0},
    {"dbg_add_font_glyphs", DbgAddFontGlyphs, -1},
};

}  // namespace

void RegisterDebugViewBuiltins() {
  for (const Row& row : kRows) script::RegisterBuiltinFunction(row.name, row.routine, row.arguments);
}

}  // namespace ui
