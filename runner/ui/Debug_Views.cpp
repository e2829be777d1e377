// The script debug views: the list, its views and sections, the controls and their drawing, the
// sections' copy and paste, and the callback queue.
#include "runner/ui/Debug_Views.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Debug_Refs.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui_Owner.h"

namespace ui {

namespace {

using script::RValue;

// The height of an opened drop-down in entries; longer lists scroll.
constexpr int32_t kDropDownListEntries = 4;
constexpr size_t kTextInputSize = 1024;
// Must agree with the %.200s in DBGView::Draw, whose buffer is this size plus room for the pointer
// suffix.
constexpr size_t kViewTitleCap = 200;
// Shown as white in a disabled editor when the variable cannot be read.
constexpr uint32_t kUnreadableColour = 0xFFFFFFFF;

// A value read through a reference, freed on every exit.
class RefValue {
 public:
  explicit RefValue(int32_t p_ref) {
    script::RValueInitUndefined(&m_value);
    const DebugVariableRef* ref = DebugRefAt(p_ref);
    // After a failed read the value is still the undefined set above, so the destructor can free
    // it either way. Callers test Read() before they trust Value().
    m_read = ref != nullptr && VariableRefGet(*ref, &m_value);
  }
  ~RefValue() { script::RValueFree(&m_value); }
  // A copy would hold the same value and free it a second time.
  RefValue(const RefValue&) = delete;
  RefValue& operator=(const RefValue&) = delete;
  [[nodiscard]] bool Read() const { return m_read; }
  [[nodiscard]] const RValue& Value() const { return m_value; }

 private:
  RValue m_value;
  bool m_read = false;
};

// A handle without an entry is ignored and the result of the write is dropped, so a variable that
// has gone away does not disturb the frame.
void WriteRef(int32_t p_ref, const RValue& p_value) {
  if (const DebugVariableRef* ref = DebugRefAt(p_ref)) (void)VariableRefSet(*ref, p_value);
}

void WriteReal(int32_t p_ref, double p_value) {
  RValue value;
  script::RValueInitUndefined(&value);
  script::RValueSetReal(&value, p_value);
  WriteRef(p_ref, value);
}

std::string TextOf(const RValue& p_value) {
  script::TextTriple text(64);
  text.AppendValue(p_value);
  return text.Text();
}

// The value's text form, or "Unable to evaluate" when the reference cannot be read.
std::string RefText(int32_t p_ref) {
  const RefValue value(p_ref);
  return value.Read() ? TextOf(value.Value()) : std::string("Unable to evaluate");
}

// A control's value in the form its widget shows, converted quietly: a value of a kind the
// conversion refuses (a text that is no number, undefined, an array) shows as what the conversion
// falls back to, rather than raising a script error in the middle of the overlay's frame.
bool QuietBool(const RValue& p_value) {
  const script::SuppressErrorsScope quiet;
  return script::RValueToBool(p_value);
}
int32_t QuietInt32(const RValue& p_value) {
  const script::SuppressErrorsScope quiet;
  return script::RValueToInt32(p_value);
}
double QuietReal(const RValue& p_value) {
  const script::SuppressErrorsScope quiet;
  return script::RValueToReal(p_value);
}

// Draws the left cell of a two-column row and moves to the right one. The caller must end with its
// own NextColumn to return to the left cell, or the next control's label lands in the wrong
// column. The section sets up the two columns for controls whose full_width is false.
void LabelColumn(const std::string& p_label) {
  ImGui::TextUnformatted(p_label.c_str());
  ImGui::NextColumn();
}

void SaveRef(json_object* r_object, int32_t p_ref) {
  const DebugVariableRef* ref = DebugRefAt(p_ref);
  const RefValue value(p_ref);
  // An unreadable variable is left out of the copied text altogether, so a later paste does not
  // touch it.
  if (ref == nullptr || !value.Read()) return;
  json_object_object_add(r_object, ref->name.c_str(), data::RValueToJson(ref->name.c_str(), value.Value()));
}

void LoadRef(int32_t p_ref, const char* p_key, json_object* p_value) {
  const DebugVariableRef* ref = DebugRefAt(p_ref);
  // DebugSectionPaste offers each key to each control in the section, so a key with another name
  // is the normal case and is passed over quietly.
  if (ref == nullptr || ref->name != p_key) return;
  RValue value;
  script::RValueInitUndefined(&value);
  data::RValueFromJson(&value, p_key, p_value);
  (void)VariableRefSet(*ref, value);
  script::RValueFree(&value);
}

// A control over one variable: its value saves and loads under the reference's name.
struct OneVariable : DBGControl {
  using DBGControl::DBGControl;
  void SaveValue(json_object* r_object) override { SaveRef(r_object, ref); }
  void LoadValue(const char* p_key, json_object* p_value) override { LoadRef(ref, p_key, p_value); }
};

// --- Control kinds ---------------------------------------------------------------------------------

struct DBGButton final : DBGControl {
  DBGButton(const char* p_label, int32_t p_ref, ButtonDef p_def)
      : DBGControl(true, p_label, p_ref), def(p_def) {}
  void Draw() override {
    // The variable is read anew each frame, so the button greys out as soon as it stops holding
    // something callable and comes back when it does again.
    const RefValue value(ref);
    const bool callable = value.Read() && script::RValueIsMethodOrFunction(value.Value());
    ImGui::BeginDisabled(!callable);
    // The call is queued and not made here, because a callback may delete the view or section
    // whose controls are being walked at this moment.
    if (ImGui::Button(label.c_str(), ImVec2(float(def.width), float(def.height))) && callable)
      QueueDebugCallback(value.Value());
    ImGui::EndDisabled();
  }
  ButtonDef def;
};

struct DBGCheckBox final : OneVariable {
  using OneVariable::OneVariable;
  void Draw() override {
    LabelColumn(label);
    const RefValue value(ref);
    bool checked = value.Read() && QuietBool(value.Value());
    ImGui::BeginDisabled(!value.Read());
    char id[32];
    // The text after ## is an id that ImGui does not display; the visible label already stands in
    // the left column.
    std::snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
    // The variable is written only in a frame where the user toggles the box, so drawing alone
    // never changes it.
    if (ImGui::Checkbox(id, &checked)) {
      RValue written;
      script::RValueInitUndefined(&written);
      script::RValueSetBool(&written, checked);
      WriteRef(ref, written);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
  }
};

struct DBGColour final : OneVariable {
  using OneVariable::OneVariable;
  void Draw() override {
    LabelColumn(label);
    const RefValue value(ref);
    const uint32_t colour = value.Read() ? uint32_t(QuietInt32(value.Value())) : kUnreadableColour;
    // Red sits in the lowest byte: 0x0000FF gives rgb (1, 0, 0), and 0xFF0000 gives pure blue.
    float rgb[3] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                    float((colour >> 16) & 0xFF) / 255.0f};
    ImGui::BeginDisabled(!value.Read());
    char id[32];
    std::snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
    if (ImGui::ColorEdit3(id, rgb)) {
      const auto channel = [](float p_value) {
        // Adding 0.5 rounds to the nearest step instead of cutting down: 0.5 becomes 128. The
        // clamp keeps a channel from spilling into the next one's bits.
        return int64_t(std::clamp(p_value, 0.0f, 1.0f) * 255.0f + 0.5f);
      };
      // The top byte is carried over from the variable, as the editor handles three channels only.
      // The 64-bit result keeps a value with its highest bit set positive when it is stored.
      const int64_t edited = (int64_t(colour & 0xFF000000u)) | channel(rgb[0]) | (channel(rgb[1]) << 8) |
                             (channel(rgb[2]) << 16);
      RValue written;
      script::RValueInitUndefined(&written);
      script::RValueSetInt64(&written, edited);
      WriteRef(ref, written);
    }
    ImGui::EndDisabled();
    ImGui::NextColumn();
  }
};

// Draws one variable as a slider in real or integer form. With a step above 0 the widget slides
// over step numbers and not over the value, so what it writes lies on the grid that starts at the
// minimum.
struct DBGSlider final : OneVariable {
  DBGSlider(const char* p_label, int32_t p_ref, const ControlDef& p_def, bool p_integer)
      : OneVariable(false, p_label, p_ref), def(p_def), integer(p_integer) {}
  void Draw() override {
    LabelColumn(label);
    const RefValue value(ref);
    ImGui::BeginDisabled(!value.Read());
    char id[32];
    std::snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
    if (integer)
      DrawInteger(id, value.Read() ? QuietInt32(value.Value()) : 0);
    else
      DrawReal(id, value.Read() ? QuietReal(value.Value()) : 0.0);
    ImGui::EndDisabled();
    ImGui::NextColumn();
  }

 private:
  void DrawReal(const char* p_id, double p_value) {
    if (def.step > 0) {
      // With minimum 0, maximum 1 and step 0.25, last is 4. A value of 0.6 sits at position 2, and
      // dragging to 3 writes 0.75. When the range is no multiple of the step, the top is the last
      // full step: 0 to 10 by 3 ends at 9.
      const int32_t last = int32_t((def.maximum - def.minimum) / def.step);
      int32_t position = int32_t((p_value - def.minimum) / def.step);
      char shown[64];
      // The real value is printed beforehand and passed as the format, since ImGui would otherwise
      // show the step number. A value between two steps therefore reads as it is until the slider
      // is moved.
      std::snprintf(shown, sizeof shown, "%.3f", p_value);
      if (ImGui::SliderInt(p_id, &position, 0, last, shown))
        WriteReal(ref, double(position) * def.step + def.minimum);
      return;
    }
    // Without a step the widget works in float, so an edited value is written back with float
    // precision.
    float current = float(p_value);
    if (ImGui::SliderFloat(p_id, &current, float(def.minimum), float(def.maximum), "%.3f"))
      WriteReal(ref, current);
  }
  void DrawInteger(const char* p_id, int32_t p_value) {
    const int32_t minimum = IntegerLimit(def.minimum), maximum = IntegerLimit(def.maximum);
    const int32_t step = IntegerLimit(def.step);
    if (step > 0) {
      // For 1 to 10 by 4, last is 2 and the reachable values are 1, 5 and 9. A value of 7 is shown
      // at position 1, and moving to position 2 writes 9.
      const int32_t last = (maximum - minimum) / step;
      int32_t position = (p_value - minimum) / step;
      char shown[32];
      std::snprintf(shown, sizeof shown, "%d", p_value);
      if (ImGui::SliderInt(p_id, &position, 0, last, shown))
        WriteReal(ref, double(minimum + position * step));
      return;
    }
    int32_t current = p_value;
    // The integer form also writes a real; only its fraction is absent.
    if (ImGui::SliderInt(p_id, &current, minimum, maximum, "%d")) WriteReal(ref, current);
  }
  // A limit as an int32, truncated; beyond int32 the nearest int32 (no limit stands for itself).
  static int32_t IntegerLimit(double p_value) {
    // The halved bounds keep maximum - minimum within int32: 1073741823 - (-1073741824) is
    // 2147483647, the largest int32. Full-range limits would overflow that subtraction in
    // DrawInteger.
    return int32_t(std::clamp(p_value, double(INT32_MIN / 2), double(INT32_MAX / 2)));
  }

  ControlDef def;
  bool integer;
};

struct DBGText final : DBGControl {
  using DBGControl::DBGControl;
  void Draw() override {
    // Without a reference the label is itself the text, which is how dbg_text shows a literal
    // string.
    const std::string text = ref == kNoDebugRef ? label : RefText(ref);
    ImGui::TextUnformatted(text.c_str());
  }
};

struct DBGTextSeparator final : DBGControl {
  DBGTextSeparator(const char* p_label, int32_t p_ref, float p_alignment)
      : DBGControl(true, p_label, p_ref), alignment(p_alignment) {}
  void Draw() override { SeparatorText((ref == kNoDebugRef ? label : RefText(ref)).c_str(), alignment); }
  float alignment;
};

struct DBGWatch final : DBGControl {
  using DBGControl::DBGControl;
  void Draw() override {
    LabelColumn(label);
    ImGui::TextUnformatted(RefText(ref).c_str());
    ImGui::NextColumn();
  }
};

struct DBGSameLine final : DBGControl {
  // Full width keeps this control in the single-column layout, so that the next full-width control
  // continues on the line of the one before it.
  DBGSameLine() : DBGControl(true, "", kNoDebugRef) {}
  void Draw() override { ImGui::SameLine(); }
};

// Shows a variable as an editable line. The buffer is refilled from the variable in each frame,
// and Write turns its text back into the type chosen by value_type: 2 integer, 3 real, otherwise
// string.
struct DBGTextInput final : OneVariable {
  DBGTextInput(const char* p_label, int32_t p_ref, int32_t p_type)
      : OneVariable(false, p_label, p_ref), value_type(p_type) {}
  void Draw() override {
    LabelColumn(label);
    bool readable = false;
    {
      const RefValue value(ref);
      readable = value.Read();
      const std::string shown = !readable || script::IsKind(value.Value(), script::ValueKind::Unset)
                                    ? "unset"
                                    : TextOf(value.Value());
      // Refilling does not wipe what is being typed, because ImGui keeps its own text for the
      // field that has the focus.
      std::snprintf(buffer, sizeof buffer, "%s", shown.c_str());  // longer texts are cut to the field
    }
    char id[32];
    std::snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
    ImGui::BeginDisabled(!readable);
    // InputText is called without flags and reports each edit, so the variable follows every
    // keystroke and not just the final Enter.
    if (ImGui::InputText(id, buffer, sizeof buffer - 1)) Write();
    ImGui::EndDisabled();
    ImGui::NextColumn();
  }
  void Write() {
    RValue written;
    script::RValueInitUndefined(&written);
    if (value_type == 2) {
      // As the runtime reads an integer from text (its prefixed forms too), a failure giving 0.
      int64_t number = 0;
      (void)script::ParseInt64FromString(buffer, &number);
      script::RValueSetInt64(&written, number);
    } else if (value_type == 3) {
      double number = 0;
      (void)script::ParseRealFromString(buffer, &number);
      // As with the integer, number starts at 0 and that is what a failed parse is meant to leave.
      script::RValueSetReal(&written, number);
    } else {
      script::RValueSetStringCopy(&written, buffer);
    }
    WriteRef(ref, written);
    // The string form allocates a copy for written, which is released here once the variable has
    // been set.
    script::RValueFree(&written);
  }
  char buffer[kTextInputSize] = {};
  int32_t value_type;
};

// Lets the user pick a variable's value from a fixed list. The control owns the values in entries
// and frees them in its destructor, so whoever builds the list must hand it over and not free it.
struct DBGDropDown final : OneVariable {
  DBGDropDown(const char* p_label, int32_t p_ref, std::vector<DropDownEntry> p_entries, bool p_value_form)
      : OneVariable(false, p_label, p_ref), entries(std::move(p_entries)), value_form(p_value_form) {}
  ~DBGDropDown() override {
    for (DropDownEntry& entry : entries) script::RValueFree(&entry.value);
  }
  void Draw() override {
    LabelColumn(label);
    const RefValue value(ref);
    // When nothing matches, the first entry is shown as selected, but the variable keeps its value
    // until the user picks one. Of several equal entries the first is shown.
    int32_t current = 0;
    for (size_t i = 0; value.Read() && i < entries.size(); ++i)
      if (Matches(entries[i].value, value.Value())) {
        current = int32_t(i);
        break;
      }
    ImGui::BeginDisabled(!value.Read());
    char id[32];
    std::snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
    // ImGui asks for names by index through this plain function; entries is handed over as the
    // user pointer, and the returned text stays valid because the list does not change during the
    // call.
    const auto name_of = [](void* p_entries, int p_index, const char** out_text) {
      *out_text = (*static_cast<std::vector<DropDownEntry>*>(p_entries))[size_t(p_index)].name.c_str();
      return true;
    };
    if (ImGui::Combo(id, &current, name_of, &entries, int(entries.size()), kDropDownListEntries))
      WriteRef(ref, entries[size_t(current)].value);
    ImGui::EndDisabled();
    ImGui::NextColumn();
  }
  bool Matches(const RValue& p_entry, const RValue& p_variable) const {
    // Entries from a specifier are numbers, so both sides are compared as reals. Entries from a
    // script array may be of other kinds and go through the general comparison with a tolerance of
    // 0.
    if (!value_form) return QuietReal(p_entry) == QuietReal(p_variable);
    const script::SuppressErrorsScope quiet;  // an unset variable is no error here
    return script::RValueCompare(p_entry, p_variable, 0.0, false) == 0;
  }
  std::vector<DropDownEntry> entries;
  bool value_form;
};

// The frame of a sprite a control shows: its page's texture and the entry.
struct SpriteFrame {
  const graphics::TPageEntry* entry = nullptr;
  graphics::TexturePage* page = nullptr;
  std::string text;
};

bool FindSpriteFrame(int32_t p_sprite_ref, int32_t p_image_ref, SpriteFrame* out_frame) {
  const RefValue sprite_value(p_sprite_ref), image_value(p_image_ref);
  if (!sprite_value.Read() || !image_value.Read()) return false;
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(QuietInt32(sprite_value.Value()));
  graphics::Graphics* renderer = graphics::Graphics::Get();
  // The test for a positive frame count also protects the remainder below from dividing by zero.
  if (sprite == nullptr || sprite->frame_count <= 0 || renderer == nullptr) return false;
  // The image number wraps around: with 4 frames, image 5 gives frame 1 and image -1 gives -1 + 4
  // = 3. A fractional image loses its fraction first.
  int32_t frame = QuietInt32(image_value.Value()) % sprite->frame_count;
  if (frame < 0) frame += sprite->frame_count;  // a negative image counts back from the end
  out_frame->entry = sprite->frames[size_t(frame)];
  if (out_frame->entry == nullptr) return false;
  out_frame->page = renderer->texture_pages.Get(out_frame->entry->texture_page);
  char text[256];
  std::snprintf(text, sizeof text, "%s - frame %d/%d", (sprite->name != nullptr ? sprite->name : ""), frame,
                sprite->frame_count);
  out_frame->text = text;
  // A false result can leave entry, page and text partly filled in, so callers must not use the
  // frame then.
  return out_frame->page != nullptr && out_frame->page->texture != nullptr;
}

// The size a frame part is shown at: the given width, else the part's; the height likewise, else
// in the part's proportion.
ImVec2 DisplaySize(int32_t p_width, int32_t p_height, int32_t p_part_width, int32_t p_part_height) {
  // A part of 64 by 32 with width 128 and no height is shown at 128 by 64, the height cut to whole
  // pixels. A given height does not scale the width back: without a width the part's own is used.
  // The lower bound of 1 prevents a division by zero for an empty part.
  const float width = float(p_width > 0 ? p_width : p_part_width);
  const float height = p_height > 0
                           ? float(p_height)
                           : float(int32_t(float(p_part_height) * width / float(std::max(p_part_width, 1))));
  return ImVec2(width, height);
}

struct DBGSprite : DBGControl {
  DBGSprite(const char* p_label, int32_t p_sprite_ref, int32_t p_image_ref, const SpriteDef& p_def)
      : DBGControl(false, p_label, p_sprite_ref), image_ref(p_image_ref), def(p_def) {}
  void Draw() override {
    LabelColumn(label);
    SpriteFrame frame;
    if (FindSpriteFrame(ref, image_ref, &frame)) {
      ImGui::TextUnformatted(frame.text.c_str());
      const graphics::TPageEntry& entry = *frame.entry;
      const ImVec2 start = ImGui::GetCursorPos();
      const ImVec2 size = DisplaySize(def.width, def.height, entry.width, entry.height);
      // The entry's offset shifts the picture inside its frame, so it does not jump about between
      // frames whose stored parts begin at different places.
      ImGui::SetCursorPos(ImVec2(start.x + entry.x_offset, start.y + entry.y_offset));
      // Pixel positions on the page times the size of one texel give the 0 to 1 texture
      // coordinates that ImGui expects.
      const float tw = frame.page->texel_width, th = frame.page->texel_height;
      ImGui::Image(frame.page->texture, size, ImVec2(entry.x * tw, entry.y * th),
                   ImVec2((entry.x + entry.width) * tw, (entry.y + entry.height) * th));
      // The cursor is set from start and not from where Image left it, so the offset above does
      // not add to the layout.
      ImGui::SetCursorPos(ImVec2(start.x + size.x, start.y + size.y));
    }
    ImGui::NextColumn();
  }
  void SaveValue(json_object* r_object) override {
    // Both variables are stored, each under its own name, so a paste restores the sprite and the
    // image together.
    SaveRef(r_object, ref);
    SaveRef(r_object, image_ref);
  }
  void LoadValue(const char* p_key, json_object* p_value) override {
    LoadRef(ref, p_key, p_value);
    LoadRef(image_ref, p_key, p_value);
  }
  int32_t image_ref;
  SpriteDef def;
};

// Shares the two references and their saving with DBGSprite, but draws a clickable part of the
// frame without a label column. The callback is not among the saved values.
struct DBGSpriteButton final : DBGSprite {
  DBGSpriteButton(int32_t p_callback_ref, int32_t p_sprite_ref, int32_t p_image_ref, const SpriteDef& p_def)
      : DBGSprite("", p_sprite_ref, p_image_ref, p_def), callback_ref(p_callback_ref) {
    // The base constructor asks for the two-column layout; this must be set before the section
    // first draws the control.
    full_width = true;
  }
  void Draw() override {
    const RefValue callback(callback_ref);
    SpriteFrame frame;
    const bool found = FindSpriteFrame(ref, image_ref, &frame);
    const bool enabled = found && callback.Read() && script::RValueIsMethodOrFunction(callback.Value());
    // Leaving here, before PushID and BeginDisabled, keeps ImGui's stacks balanced. Without a
    // frame the button takes up no space at all.
    if (!found) return;
    const graphics::TPageEntry& entry = *frame.entry;
    // The part cannot run past the frame's right edge: for a frame 64 wide, an offset of 16 and no
    // given width, min(64, 64 - 16) gives 48. The height works likewise.
    const int32_t part_width =
        std::min(def.part_width > 0 ? def.part_width : entry.width, entry.width - def.x_offset);
    const int32_t part_height =
        std::min(def.part_height > 0 ? def.part_height : entry.height, entry.height - def.y_offset);
    const ImVec2 size = DisplaySize(def.width, def.height, part_width, part_height);
    const ImVec2 start = ImGui::GetCursorPos();
    // The offset moves the button as well as the texture rectangle; an offset beyond the frame's
    // size is ignored for the placement.
    const int32_t dx = def.x_offset > entry.width ? 0 : def.x_offset;
    const int32_t dy = def.y_offset > entry.height ? 0 : def.y_offset;
    ImGui::SetCursorPos(ImVec2(start.x + float(entry.x_offset + dx), start.y + float(entry.y_offset + dy)));
    const float tw = frame.page->texel_width, th = frame.page->texel_height;
    const float u = float(entry.x + def.x_offset), v = float(entry.y + def.y_offset);
    char id[32];
    std::snprintf(id, sizeof id, "#%p", static_cast<void*>(this));
    // ImageButton derives its id from the texture, and many sprites share one page, so two buttons
    // would be confused without an id of their own.
    ImGui::PushID(id);
    ImGui::BeginDisabled(!enabled);
    // The -1 asks for the style's normal frame padding.
    if (ImGui::ImageButton(frame.page->texture, size, ImVec2(u * tw, v * th),
                           ImVec2((u + float(part_width)) * tw, (v + float(part_height)) * th), -1,
                           ImGui::ColorConvertU32ToFloat4(def.background),
                           ImGui::ColorConvertU32ToFloat4(def.tint)) &&
        enabled)
      QueueDebugCallback(callback.Value());
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::SetCursorPos(ImVec2(start.x + size.x, start.y + size.y));
  }
  int32_t callback_ref;
};

// The current view and section, made as "Default" when missing.
DBGSection& CurrentSection() {
  // New controls go into the newest section of the newest view. When the newest is deleted, the
  // one before it becomes current again.
  DebugViewList& list = DebugViews();
  if (list.views.empty()) (void)DebugViewCreate("Default", true, -1, -1, 500, 400);
  DBGView& view = *list.views.back();
  if (view.sections.empty()) view.sections.push_back(std::make_unique<DBGSection>("Default", true));
  return *view.sections.back();
}

void AddToCurrent(std::unique_ptr<DBGControl> p_control) {
  CurrentSection().controls.push_back(std::move(p_control));
  DebugOverlayOpenWindows(kOverlayShown | kOverlayDebugViewWindow);
}

std::string LabelOr(const char* p_label, int32_t p_ref) {
  // Only a null label falls back to the reference's name; an empty one stays empty.
  return p_label != nullptr ? std::string(p_label) : DebugRefName(p_ref);
}

}  // namespace

// --- The list ----------------------------------------------------------------------------------------

DBGControl::DBGControl(bool p_full_width, std::string p_label, int32_t p_ref)
    : full_width(p_full_width), id(DebugViews().next_id++), label(std::move(p_label)), ref(p_ref) {}

DBGSection::DBGSection(std::string p_name, bool p_open)
    : DBGControl(false, std::move(p_name), kNoDebugRef), open_at_start(p_open) {}

DBGView::DBGView(std::string p_name, bool p_visible, int32_t p_x, int32_t p_y, int32_t p_width,
                 int32_t p_height)
    : DBGControl(false, std::move(p_name), kNoDebugRef),
      visible(p_visible),
      x(p_x),
      y(p_y),
      width(p_width),
      height(p_height) {}

// Calls still waiting hold script values that nobody else frees. The views need no code here, as
// their unique_ptr owners release them.
DebugViewList::~DebugViewList() {
  for (RValue& callback : callbacks) script::RValueFree(&callback);
}

DebugViewList& DebugViews() {
  return Overlay().views;
}

DBGView* DebugViewCreate(const char* p_name, bool p_visible, int32_t p_x, int32_t p_y, int32_t p_width,
                         int32_t p_height) {
  DebugViewList& list = DebugViews();
  list.views.push_back(std::make_unique<DBGView>(p_name, p_visible, p_x, p_y, p_width, p_height));
  DebugOverlayOpenWindows(kOverlayShown | kOverlayDebugViewWindow);
  // The views are held by unique_ptr, so this address stays valid when the vector grows. The list
  // remains the owner, and the pointer is good until the view is deleted.
  return list.views.back().get();
}

DBGSection* DebugViewAddSection(const char* p_name, bool p_open) {
  DebugViewList& list = DebugViews();
  // A section needs a view, so one named "Default" is made first; its size matches the defaults of
  // dbg_view.
  if (list.views.empty()) (void)DebugViewCreate("Default", true, -1, -1, 500, 400);
  DBGView& view = *list.views.back();
  view.sections.push_back(std::make_unique<DBGSection>(p_name, p_open));
  DebugOverlayOpenWindows(kOverlayShown | kOverlayDebugViewWindow);
  return view.sections.back().get();
}

bool DebugViewDelete(const void* p_pointer) {
  std::vector<std::unique_ptr<DBGView>>& views = DebugViews().views;
  // The pointer is only compared and not followed, so a script may pass an address that is no
  // longer in use and simply get false.
  const auto found = std::find_if(views.begin(), views.end(),
                                  [p_pointer](const auto& p_view) { return p_view.get() == p_pointer; });
  if (found == views.end()) return false;
  views.erase(found);
  return true;
}

bool DebugSectionDelete(const void* p_pointer) {
  for (const std::unique_ptr<DBGView>& view : DebugViews().views) {
    const auto found =
        std::find_if(view->sections.begin(), view->sections.end(),
                     [p_pointer](const auto& p_section) { return p_section.get() == p_pointer; });
    if (found == view->sections.end()) continue;
    // The section's controls go with it, along with the values they own.
    view->sections.erase(found);
    return true;
  }
  return false;
}

bool DebugViewExists(const void* p_pointer) {
  for (const std::unique_ptr<DBGView>& view : DebugViews().views)
    if (view.get() == p_pointer) return true;
  return false;
}

bool DebugSectionExists(const void* p_pointer) {
  for (const std::unique_ptr<DBGView>& view : DebugViews().views)
    for (const std::unique_ptr<DBGSection>& section : view->sections)
      if (section.get() == p_pointer) return true;
  return false;
}

std::string DebugRefName(int32_t p_ref) {
  const DebugVariableRef* ref = DebugRefAt(p_ref);
  return ref != nullptr ? ref->name : std::string();
}

void DebugViewAddControl(const ControlDef& p_def, const char* p_label, int32_t p_ref) {
  // For a literal text p_ref is kNoDebugRef and the label carries the text; for references without
  // a label it becomes the variable's name.
  const std::string label = LabelOr(p_label, p_ref);
  switch (p_def.kind) {
    case ControlKind::kCheckBox:
      return AddToCurrent(std::make_unique<DBGCheckBox>(false, label, p_ref));
    case ControlKind::kColour:
      return AddToCurrent(std::make_unique<DBGColour>(false, label, p_ref));
    case ControlKind::kSlider:
      return AddToCurrent(std::make_unique<DBGSlider>(label.c_str(), p_ref, p_def, false));
    case ControlKind::kSliderInt:
      return AddToCurrent(std::make_unique<DBGSlider>(label.c_str(), p_ref, p_def, true));
    case ControlKind::kText:
      return AddToCurrent(std::make_unique<DBGText>(true, label, p_ref));
    case ControlKind::kTextSeparator:
      return AddToCurrent(std::make_unique<DBGTextSeparator>(label.c_str(), p_ref, p_def.alignment));
    case ControlKind::kTextInput:
      return AddToCurrent(std::make_unique<DBGTextInput>(label.c_str(), p_ref, p_def.text_type));
    case ControlKind::kWatch:
      return AddToCurrent(std::make_unique<DBGWatch>(false, label, p_ref));
    case ControlKind::kSameLine:
      return AddToCurrent(std::make_unique<DBGSameLine>());
  }
}

// p_label must not be null here, as the button has no fallback name and builds a string from it
// directly.
void DebugViewAddButton(const char* p_label, int32_t p_ref, ButtonDef p_def) {
  AddToCurrent(std::make_unique<DBGButton>(p_label, p_ref, p_def));
}

void DebugViewAddSprite(const char* p_label, int32_t p_sprite_ref, int32_t p_image_ref,
                        const SpriteDef& p_def) {
  AddToCurrent(
      std::make_unique<DBGSprite>(LabelOr(p_label, p_sprite_ref).c_str(), p_sprite_ref, p_image_ref, p_def));
}

void DebugViewAddSpriteButton(int32_t p_callback_ref, int32_t p_sprite_ref, int32_t p_image_ref,
                              const SpriteDef& p_def) {
  AddToCurrent(std::make_unique<DBGSpriteButton>(p_callback_ref, p_sprite_ref, p_image_ref, p_def));
}

void DebugViewAddDropDown(const char* p_label, int32_t p_ref, std::vector<DropDownEntry> p_entries,
                          bool p_value_form) {
  AddToCurrent(std::make_unique<DBGDropDown>(LabelOr(p_label, p_ref).c_str(), p_ref, std::move(p_entries),
                                             p_value_form));
}

// Reads "name:value" items separated by commas. An item without a value gets the previous value
// plus one, starting at 0: "a,b:5,c" gives a = 0, b = 5 and c = 6.
std::vector<DropDownEntry> ParseDropDownSpecifier(const char* p_specifier) {
  std::vector<DropDownEntry> entries;
  const std::string text = p_specifier != nullptr ? p_specifier : "";
  int64_t next = 0;
  // The <= lets an empty piece at the end count: "" gives one unnamed entry and "a," gives two.
  // The result is therefore never empty. After the last item start is size + 1, which ends the
  // loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t colon = item.find(':');
    DropDownEntry entry;
    // Without a colon the position is npos, and substr then takes the whole item as the name.
    entry.name = item.substr(0, colon);
    const int64_t value = colon == std::string::npos ? next : int64_t(std::atoi(item.c_str() + colon + 1));
    script::RValueInitUndefined(&entry.value);
    script::RValueSetReal(&entry.value, double(value));
    entries.push_back(std::move(entry));
    next = value + 1;
    start = end + 1;
  }
  return entries;
}

int32_t DebugRefToCallable(const script::RValue& p_callable) {
  DebugViewList& list = DebugViews();
  char name[48];
  // The counter makes each name unique, so a second callable does not overwrite the variable an
  // earlier button still reads. With the counter at 7 the name is "@@DbgRef7@@".
  std::snprintf(name, sizeof name, "@@DbgRef%d@@", list.next_hidden_variable++);
  script::VVObjectBase* global = script::GCGlobalStruct();
  if (global == nullptr) return kNoDebugRef;
  RValue copy;
  script::RValueInitUndefined(&copy);
  script::RValueAssign(&copy, &p_callable);
  global->SetMemberRValue(name, &copy);
  script::RValueFree(&copy);
  // The variable must exist before the reference is made. It also keeps the callable in the global
  // struct for as long as the button may read it.
  return CreateVariableRef(name, global, script::VariableSlotFromName(name), -1);
}

// --- Callbacks ----------------------------------------------------------------------------------------

void QueueDebugCallback(const script::RValue& p_callable) {
  RValue copy;
  script::RValueInitUndefined(&copy);
  script::RValueAssign(&copy, &p_callable);
  // The queue takes over this copy; DrainDebugCallbacks frees it after the call, or the list's
  // destructor does if it never runs. The variable may thus change between the click and the call.
  DebugViews().callbacks.push_back(copy);
}

void DebugOverlayRunCallbacks() {
  // The queue lives in the overlay's state, so there is nothing to run until both the UI and its
  // overlay exist.
  if (UiSystem::Exists() && UiSystem::State().overlay) DrainDebugCallbacks();
}

void DrainDebugCallbacks() {
  std::vector<RValue> queued;
  // Swapping empties the shared queue before the first call. A callback that queues another one
  // cannot upset this loop, and the new call waits for the next drain.
  queued.swap(DebugViews().callbacks);
  script::VVObjectBase* global = script::GCGlobalStruct();
  for (RValue& callable : queued) {
    RValue argument, result;
    script::RValueInitUndefined(&argument);
    script::RValueInitUndefined(&result);
    // Callbacks receive one argument, the number 0, with the global struct as both self and other.
    script::RValueSetReal(&argument, 0);
    RValue* arguments[] = {&argument};
    script::CallMethodOrFunction(global, global, result, 1, callable, arguments);
    script::RValueFree(&result);
    script::RValueFree(&callable);
  }
}

// --- Drawing ------------------------------------------------------------------------------------------

std::string DebugSectionCopy(const DBGSection& p_section) {
  json_object* object = json_object_new_object();
  for (const std::unique_ptr<DBGControl>& control : p_section.controls) control->SaveValue(object);
  // The text belongs to the JSON object, so it is copied into a string before json_object_put
  // releases it. Two variables of one name share a key, and the later control's value stays.
  std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
  json_object_put(object);
  return text;
}

bool DebugSectionPaste(DBGSection& r_section, const char* p_text) {
  json_object* parsed = json_tokener_parse(p_text);
  if (parsed == nullptr) return false;
  // Text such as "[1,2]" or "5" parses but has no keys, so it changes nothing and gives false,
  // like text that does not parse.
  const bool is_object = json_object_is_type(parsed, json_type_object);
  if (is_object) {
    json_object_object_foreach(parsed, key, value) {
      // Each pair is offered to each control and LoadRef compares names, so the order of keys does
      // not matter and unknown keys are ignored.
      for (const std::unique_ptr<DBGControl>& control : r_section.controls) control->LoadValue(key, value);
    }
  }
  json_object_put(parsed);
  return is_object;
}

void DBGSection::Draw() {
  // The Copy and Paste buttons lie on top of the header; without this flag the header would take
  // their clicks.
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_AllowItemOverlap;
  if (open_at_start) flags |= ImGuiTreeNodeFlags_DefaultOpen;
  const bool open = ImGui::CollapsingHeader(label.c_str(), flags);
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Both buttons are 60 wide: Copy starts 122 from the right edge and Paste 60, which leaves a gap
  // of 2.
  ImGui::SameLine(right - 122);
  if (ImGui::Button("Copy##foo", ImVec2(60, 20))) ImGui::SetClipboardText(DebugSectionCopy(*this).c_str());
  ImGui::SameLine(right - 60);
  if (ImGui::Button("Paste##foo", ImVec2(60, 20))) {
    const char* text = ImGui::GetClipboardText();
    if (text != nullptr && text[0] != '\0') (void)DebugSectionPaste(*this, text);
  }
  // The buttons come before this return, so a closed section can still be copied and pasted.
  if (!open) return;
  bool previous = true;
  for (const std::unique_ptr<DBGControl>& control : controls) {
    ImGui::PushID(control->id);
    // The layout changes only where a full-width control meets a two-column one, so neighbours of
    // the same kind share one set of columns. previous starts as true because the window begins
    // with a single column.
    if (control->full_width != previous) ImGui::Columns(control->full_width ? 1 : 2);
    control->Draw();
    ImGui::PopID();
    previous = control->full_width;
  }
  // Restores the single column, or the next section's header would be squeezed into the left one.
  ImGui::Columns(1);
}

void DBGView::Draw() {
  if (!visible) return;
  // Only -1 for both leaves the place to ImGui; x = -1 with y = 50 is used as given.
  // ImGuiCond_Once applies the position and size one time, so the user's later moves are kept.
  if (x != -1 || y != -1) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_Once);
  ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Once);
  // The member is the source of the collapsed state: it is imposed before Begin and read back
  // below, after Begin has handled the user's click on the title bar.
  ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
  char title[kViewTitleCap + 32];
  // The pointer after ## keeps two views of the same name apart, since ImGui identifies a window
  // by its whole title. Longer names are cut to 200 bytes so that this suffix always fits.
  std::snprintf(title, sizeof title, "%.200s##%p", label.c_str(), static_cast<void*>(this));
  // The window's close button clears visible, and the menu can set it again. End is needed even
  // when Begin returns false, so it stands outside the block.
  if (ImGui::Begin(title, &visible)) {
    ImGui::BeginChild("##Sections");
    for (const std::unique_ptr<DBGSection>& section : sections) {
      ImGui::PushID(section->id);
      section->Draw();
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  collapsed = ImGui::IsWindowCollapsed();
  ImGui::End();
}

void SeparatorText(const char* p_text, float p_align) {
  const float available = ImGui::GetContentRegionAvail().x;
  const float width = ImGui::CalcTextSize(p_text).x;
  const float start = ImGui::GetCursorPosX();
  // With 300 available, a text 100 wide and an alignment of 0.5, the text starts 100 further
  // right. Text wider than the space gives a negative difference, which the lower bound of 0 turns
  // into left alignment.
  ImGui::SetCursorPosX(start + std::max(0.0f, (available - width) * std::clamp(p_align, 0.0f, 1.0f)));
  ImGui::TextUnformatted(p_text);
  ImGui::Separator();
}

namespace {

class TSDebugViewControl final : public TSDebugWindowBase {
 public:
  TSDebugViewControl() : TSDebugWindowBase("DebugView", kOverlayDebugViewWindow) {}
  void Draw() override {
    // The alpha PreBegin set reaches the first view begun only.
    for (const std::unique_ptr<DBGView>& view : DebugViews().views) view->Draw();
  }
};

}  // namespace

std::unique_ptr<TSDebugWindowBase> MakeDebugViewControl() {
  return std::make_unique<TSDebugViewControl>();
}

void DebugViewsMenuItems() {
  // The menu item toggles the view's own flag, so a view that was created hidden or has been
  // closed can be opened from here.
  for (const std::unique_ptr<DBGView>& view : DebugViews().views)
    ImGui::MenuItem(view->label.c_str(), nullptr, &view->visible);
}

}  // namespace ui
