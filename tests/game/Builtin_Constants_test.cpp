// The script language's constants of game code against the runner's own tables: the names the
// runner gives keys and events, the sizes of buffer data types, and the pad layout the gamepad
// built-ins translate standard codes into.

#include <gtest/gtest.h>

#include <string>

#include "game/tsl/Tsl_Builtin_Constants.h"
#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace {

// Pairs a constant with the text expected for it. The size and pad tests reuse it with a number
// written as text, and so compare through std::to_string.
struct CodeName {
  int32_t code;
  const char* name;
};

using BuiltinConstantsTest = world::testing_support::WorldTest;

// The constants are checked through the runner's own key names, so a wrong code shows up as
// another key's name or none. The first two are not real keys but the codes for no key and any
// key, and need names as well.
TEST_F(BuiltinConstantsTest, KeysAreTheCodesTheRunnerNames) {
  for (const CodeName& key : {CodeName{vk_nokey, "<no key>"},
                              CodeName{vk_anykey, "<any key>"},
                              CodeName{vk_backspace, "<Backspace>"},
                              CodeName{vk_tab, "<Tab>"},
                              CodeName{vk_enter, "<Enter>"},
                              CodeName{vk_shift, "<Shift>"},
                              CodeName{vk_control, "<Ctrl>"},
                              CodeName{vk_alt, "<Alt>"},
                              CodeName{vk_escape, "<Escape>"},
                              CodeName{vk_space, "<Space>"},
                              CodeName{vk_pageup, "<Page Up>"},
                              CodeName{vk_pagedown, "<Page Down>"},
                              CodeName{vk_end, "<End>"},
                              CodeName{vk_home, "<Home>"},
                              CodeName{vk_left, "<Left>"},
                              CodeName{vk_up, "<Up>"},
                              CodeName{vk_right, "<Right>"},
                              CodeName{vk_down, "<Down>"},
                              CodeName{vk_insert, "<Insert>"},
                              CodeName{vk_delete, "<Delete>"},
                              CodeName{vk_multiply, "Keypad *"},
                              CodeName{vk_add, "Keypad +"},
                              CodeName{vk_subtract, "Keypad -"},
                              CodeName{vk_decimal, "Keypad ."},
                              CodeName{vk_divide, "Keypad /"}})
    EXPECT_STREQ(world::KeyGetName(key.code), key.name) << key.code;
}

// An event is told by its type and subtype together, and the name proves both. The subtype's
// meaning depends on the type: an alarm's number for ev_alarm, a key code for ev_keyboard, so
// vk_space appears there as <Space>.
TEST_F(BuiltinConstantsTest, EventTypesAndSubtypesAreTheEventsTheRunnerNames) {
  struct Event {
    int32_t type;
    int32_t subtype;
    const char* name;
  };
  // The names must match to the character, including the leading space and the bare 2 of the End
  // Step. User events are numbered on from ev_user0, so ev_user0 + 15 is User Defined 15. The
  // asynchronous events are subtypes of ev_other too, though the runner names them apart.
  for (const Event& event :
       {Event{ev_create, 0, "Create Event"}, Event{ev_destroy, 0, "Destroy Event"},
        Event{ev_alarm, 3, "Alarm Event for alarm 3"}, Event{ev_step, ev_step_end, " Step Event2"},
        Event{ev_keyboard, vk_space, "Keyboard Event for <Space> Key"},
        Event{ev_other, ev_outside, "Other Event: Outside Room"},
        Event{ev_other, ev_boundary, "Other Event: Intersect Boundary"},
        Event{ev_other, ev_game_start, "Other Event: Game Start"},
        Event{ev_other, ev_game_end, "Other Event: Game End"},
        Event{ev_other, ev_room_start, "Other Event: Room Start"},
        Event{ev_other, ev_room_end, "Other Event: Room End"},
        Event{ev_other, ev_animation_end, "Other Event: Animation End"},
        Event{ev_other, ev_user0 + 15, "Other Event: User Defined 15"},
        Event{ev_other, ev_async_save_load, "Async Event: Save-Load"},
        Event{ev_other, ev_async_system_event, "Async Event: System Event"}})
    EXPECT_EQ(std::string(world::EventGetName(event.type, event.subtype)), event.name);
  // The numbers do not follow the order of a frame: Begin Step runs first but is 1, and the normal
  // Step is 0. Tests that raise events with plain numbers rely on these values.
  EXPECT_EQ(ev_step_begin, 1) << "the Begin Step the frame runs first";
  EXPECT_EQ(ev_step_normal, 0);
}

// Sizes are in bytes. Strings and text report 0 because their length depends on what is written,
// so code that multiplies by this size cannot use it for them.
TEST_F(BuiltinConstantsTest, BufferTypesHaveTheRunnersSizes) {
  for (const CodeName& type :
       {CodeName{buffer_u8, "1"}, CodeName{buffer_s8, "1"}, CodeName{buffer_u16, "2"},
        CodeName{buffer_s16, "2"}, CodeName{buffer_u32, "4"}, CodeName{buffer_s32, "4"},
        CodeName{buffer_f16, "2"}, CodeName{buffer_f32, "4"}, CodeName{buffer_f64, "8"},
        CodeName{buffer_bool, "1"}, CodeName{buffer_string, "0"}, CodeName{buffer_u64, "8"},
        CodeName{buffer_text, "0"}})
    EXPECT_EQ(std::to_string(data::BufferTypeSize(type.code)), type.name) << type.code;
  // Both have size 0, so the table above would not notice if the two constants were the same code.
  EXPECT_NE(buffer_string, buffer_text);
}

// The standard-layout pad's button word (the bits its driver reports) and axis order.
TEST_F(BuiltinConstantsTest, PadCodesAreTheButtonsAndAxesTheRunnerTranslatesThemTo) {
  // The expected text is the button's number in the pad's own order, 0 to 15, with the directions
  // first and the face buttons last. The rows follow that order, and two swapped constants would
  // fail on both of their rows.
  const CodeName buttons[] = {
      {gp_padu, "0"},      {gp_padd, "1"},      {gp_padl, "2"},        {gp_padr, "3"},
      {gp_start, "4"},     {gp_select, "5"},    {gp_stickl, "6"},      {gp_stickr, "7"},
      {gp_shoulderl, "8"}, {gp_shoulderr, "9"}, {gp_shoulderlb, "10"}, {gp_shoulderrb, "11"},
      {gp_face1, "12"},    {gp_face2, "13"},    {gp_face3, "14"},      {gp_face4, "15"}};
  for (const CodeName& button : buttons)
    EXPECT_EQ(std::to_string(input::TranslateGamepadButtonCode(0, button.code)), button.name) << button.code;
  EXPECT_EQ(input::TranslateGamepadAxisCode(0, gp_axislh), 0);
  // A vertical axis comes back as its number with the negate flag added by OR, while the
  // horizontal ones are the bare 0 and 2. Whoever uses the result has to take the flag off before
  // using it as an axis number.
  EXPECT_EQ(input::TranslateGamepadAxisCode(0, gp_axislv), 1 | input::kCodeNegate);
  EXPECT_EQ(input::TranslateGamepadAxisCode(0, gp_axisrh), 2);
  EXPECT_EQ(input::TranslateGamepadAxisCode(0, gp_axisrv), 3 | input::kCodeNegate);
  // Both special values are negative, so neither can be mistaken for an object index, which counts
  // from 0.
  EXPECT_EQ(noone, -4);
  EXPECT_EQ(all, -3);
}

}  // namespace
