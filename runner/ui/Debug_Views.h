#pragma once
// The script debug views of the overlay: views (windows) hold collapsible sections, sections hold
// controls bound to script variables through debug references (Debug_Refs.h). Every control reads
// its variable while it is drawn and writes it back as soon as the user changes it; a section
// copies its controls' values to the clipboard as JSON and pastes them back, matched by the
// references' names. Buttons queue their callbacks, which the step's asynchronous phase runs.
//
// The list lives in the overlay host (Overlay_Host.h) from the first dbg_* call on; the last view
// is the current one, and its last section the current section. Views and sections are handed to
// scripts as pointer values and are found again only while listed.
//
// Threads: main thread only.

#include <json-c/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/script/Script.h"

namespace ui {

inline constexpr int32_t kNoDebugRef = -1;

struct DBGControl {
  DBGControl(bool p_full_width, std::string p_label, int32_t p_ref);
  virtual ~DBGControl() = default;
  DBGControl(const DBGControl&) = delete;
  DBGControl& operator=(const DBGControl&) = delete;

  virtual void Draw() = 0;
  // Adds the control's values under its references' names.
  virtual void SaveValue(json_object* r_object) {}
  // Writes p_value through each of the control's references named p_key.
  virtual void LoadValue(const char* p_key, json_object* p_value) {}

  bool full_width;
  int32_t id;
  std::string label;
  int32_t ref;  // a debug reference handle, or kNoDebugRef
};

struct DBGSection final : DBGControl {
  DBGSection(std::string p_name, bool p_open);
  void Draw() override;

  std::vector<std::unique_ptr<DBGControl>> controls;
  bool open_at_start;
};

struct DBGView final : DBGControl {
  DBGView(std::string p_name, bool p_visible, int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height);
  void Draw() override;

  std::vector<std::unique_ptr<DBGSection>> sections;
  bool visible;
  bool collapsed = false;
  int32_t x, y, width, height;  // x and y -1: no position
};

// The kinds of control the dbg_* built-ins add.
enum class ControlKind {
  kCheckBox,
  kColour,
  kSlider,
  kSliderInt,
  kText,
  kTextSeparator,
  kTextInput,
  kWatch,
  kSameLine,
};

// What a control of a kind takes beyond its label and reference.
struct ControlDef {
  ControlKind kind = ControlKind::kWatch;
  double minimum = 2.2250738585072014e-308;
  double maximum = 1.7976931348623157e308;
  double step = -1;
  int32_t text_type = 1;  // text input: 1 string, 2 integer, 3 real
  float alignment = 0;    // separator: 0, 0.5 or 1
};

struct ButtonDef {
  int32_t width = 150, height = 25;
};

struct SpriteDef {
  int32_t width = -1, height = -1;
  int32_t x_offset = 0, y_offset = 0, part_width = 0, part_height = 0;
  uint32_t background = 0xFF000000, tint = 0xFFFFFFFF;
};

// One entry of a drop-down: its name and its value (a number in the specifier form).
struct DropDownEntry {
  std::string name;
  script::RValue value;  // owned copy
};

// The list the DebugView window draws (held by the overlay host).
struct DebugViewList {
  DebugViewList() = default;
  ~DebugViewList();
  DebugViewList(const DebugViewList&) = delete;
  DebugViewList& operator=(const DebugViewList&) = delete;

  std::vector<std::unique_ptr<DBGView>> views;
  std::vector<script::RValue> callbacks;  // queued callables (owned copies)
  int32_t next_id = 0;
  int32_t next_hidden_variable = 0;
};

// --- What the built-ins call --------------------------------------------------------------------
DBGView* DebugViewCreate(const char* p_name, bool p_visible, int32_t p_x, int32_t p_y, int32_t p_width,
                         int32_t p_height);
DBGSection* DebugViewAddSection(const char* p_name, bool p_open);
// Unlinks and destroys what p_pointer names; false when it names nothing listed.
bool DebugViewDelete(const void* p_pointer);
bool DebugSectionDelete(const void* p_pointer);
[[nodiscard]] bool DebugViewExists(const void* p_pointer);
[[nodiscard]] bool DebugSectionExists(const void* p_pointer);
// Adds to the current section (a view and a section "Default" made first when missing).
void DebugViewAddControl(const ControlDef& p_def, const char* p_label, int32_t p_ref);
void DebugViewAddButton(const char* p_label, int32_t p_ref, ButtonDef p_def);
void DebugViewAddSprite(const char* p_label, int32_t p_sprite_ref, int32_t p_image_ref,
                        const SpriteDef& p_def);
void DebugViewAddSpriteButton(int32_t p_callback_ref, int32_t p_sprite_ref, int32_t p_image_ref,
                              const SpriteDef& p_def);
void DebugViewAddDropDown(const char* p_label, int32_t p_ref, std::vector<DropDownEntry> p_entries,
                          bool p_value_form);
// The entries of a specifier text "name,name:value,...".
[[nodiscard]] std::vector<DropDownEntry> ParseDropDownSpecifier(const char* p_specifier);
// The name a control shows for a reference without a label.
[[nodiscard]] std::string DebugRefName(int32_t p_ref);
// The hidden global variable that holds a callable for a button, with a reference to it.
[[nodiscard]] int32_t DebugRefToCallable(const script::RValue& p_callable);

// Queues p_callable for the step's asynchronous phase; DrainDebugCallbacks runs each with the
// global struct as self and the number 0 as its argument.
void QueueDebugCallback(const script::RValue& p_callable);
void DrainDebugCallbacks();

// The list itself (tests read it).
[[nodiscard]] DebugViewList& DebugViews();
// A section's values as JSON text, and a paste of such a text (false when it is no JSON object).
[[nodiscard]] std::string DebugSectionCopy(const DBGSection& p_section);
bool DebugSectionPaste(DBGSection& r_section, const char* p_text);

}  // namespace ui
