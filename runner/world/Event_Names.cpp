// Display names of events and keys.
#include <cstdio>

#include "runner/data/Data.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Object_Class.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// One row of a name table. The names are string literals, so a pointer handed out from a row stays
// valid whatever is formatted later.
struct NamedCode {
  int32_t code;
  const char* name;
};

// Scans the rows in order and returns the first match, so a second row with the same code would
// never be seen. The array is taken by reference to let N be deduced from the table. The result is
// never null as long as the rows hold names, which lets callers pass it straight to %s.
template <size_t N>
const char* Lookup(const NamedCode (&p_table)[N], int32_t p_code) {
  for (const NamedCode& row : p_table)
    if (row.code == p_code) return row.name;
  return "<unknown>";
}

// Subtypes of Mouse events. The numbering has gaps (12 to 15, 20, 29, 30, 35, 44 to 49, 59), so
// rows are found by code and not by position; subtype 20 reads "Mouse Event for <unknown>".
constexpr NamedCode kMouseNames[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"},
    {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"},
    {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

// Subtypes of Other events below the asynchronous ones. The user events are offset by 10: subtype
// 13 is "User Defined 3".
constexpr NamedCode kOtherNames[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
    {4, "Room Start"},       {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
    {8, "End Of Path"},      {9, "No More Health"},     {10, "User Defined 0"},  {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},  {15, "User Defined 5"},
    {16, "User Defined 6"},  {17, "User Defined 7"},    {18, "User Defined 8"},  {19, "User Defined 9"},
    {20, "User Defined 10"}, {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},    {40, "Outside View 0"},
    {41, "Outside View 1"},  {42, "Outside View 2"},    {43, "Outside View 3"},  {44, "Outside View 4"},
    {45, "Outside View 5"},  {46, "Outside View 6"},    {47, "Outside View 7"},  {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
    {55, "Boundary View 5"}, {56, "Boundary View 6"},   {57, "Boundary View 7"}, {58, "Animation Update"},
};

// Subtypes 60 and above of Other events.
constexpr NamedCode kAsyncNames[] = {
    {60, "Image Loaded"},   {61, "Sound Loaded"}, {62, "HTTP"},
    {63, "Dialog"},         {66, "IAP"},          {67, "Cloud"},
    {68, "Networking"},     {69, "Steam"},        {70, "Social"},
    {71, "Push"},           {72, "Save-Load"},    {73, "Audio Recording"},
    {74, "Audio Playback"}, {75, "System Event"}, {80, "Audio Playback Ended"},
};

// Holds just the keys KeyGetName does not format itself. A row for a digit, a letter, 96 to 105 or
// 112 to 123 would never be reached, because those ranges are tested before the table.
constexpr NamedCode kKeyNames[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

// The event and key texts have separate buffers, which KeyEventName relies on: it reads a key name
// while writing the event text.
detail::EventNameBuffers& Buffers() {
  return World::State().event_names;
}

// "<prefix><key name> Key" in the event buffer.
const char* KeyEventName(const char* p_prefix, int32_t p_key) {
  char* out = Buffers().event;
  // KeyGetName returns a literal or the key buffer, never the event buffer, so source and
  // destination do not overlap, which snprintf forbids. Key 65 after "Keyboard Event for " gives
  // "Keyboard Event for A-key Key".
  std::snprintf(out, detail::kEventNameSize, "%s%s%s", p_prefix, KeyGetName(p_key), " Key");
  return out;
}

}  // namespace

// Two formatted results used in one expression both show the text written last, since they point
// at the same buffer; copy the first before asking for the second.
const char* EventGetName(int32_t p_type, int32_t p_subtype) {
  // Fetched before the switch, so the world's state is reached even for a type whose name is a
  // literal.
  char* out = Buffers().event;
  constexpr size_t kSize = detail::kEventNameSize;
  // The type comes in as a plain number, so a value that matches no event kind is legal here and
  // ends in the default branch.
  switch (p_type) {
    case EventTypeNumber(EventKind::Create):
      return "Create Event";
    case EventTypeNumber(EventKind::Destroy):
      return "Destroy Event";
    case EventTypeNumber(EventKind::Alarm):
      std::snprintf(out, kSize, "Alarm Event for alarm %d", p_subtype);
      return out;
    case EventTypeNumber(EventKind::Step):
      std::snprintf(out, kSize, " Step Event%d", p_subtype);
      return out;
    case EventTypeNumber(EventKind::Collision): {
      // The subtype of a collision is the other object's index. The name is asked for only when
      // that object exists, and a null name also becomes "<undefined>", as %s must not be given
      // null. An overlong object name is cut to the buffer size.
      const char* object = ObjectExists(p_subtype) ? ObjectGetName(p_subtype) : nullptr;
      std::snprintf(out, kSize, " Step Event%s", object ? object : "<undefined>");
      return out;
    }
    case EventTypeNumber(EventKind::Keyboard):
      return KeyEventName("Keyboard Event for ", p_subtype);
    case EventTypeNumber(EventKind::Mouse):
      std::snprintf(out, kSize, "%s%s", "Mouse Event for ", Lookup(kMouseNames, p_subtype));
      return out;
    case EventTypeNumber(EventKind::Other):
      // Other events split over two tables at the first asynchronous subtype: 7 gives "Other
      // Event: Animation End", 62 gives "Async Event: HTTP", and 64, which has no row, "Async
      // Event: <unknown>".
      if (p_subtype >= data::kFirstAsyncSubtype)
        std::snprintf(out, kSize, "Async Event: %s", Lookup(kAsyncNames, p_subtype));
      else
        std::snprintf(out, kSize, "%s%s", "Other Event: ", Lookup(kOtherNames, p_subtype));
      return out;
    case EventTypeNumber(EventKind::Draw):
      return "Draw Event";
    case EventTypeNumber(EventKind::KeyPress):
      return KeyEventName("Key Press Event for ", p_subtype);
    case EventTypeNumber(EventKind::KeyRelease):
      return KeyEventName("Key Release Event for ", p_subtype);
    case EventTypeNumber(EventKind::PreCreate):
      return "PreCreate Event";
    default:
      return "<Unknown Event>";  // Clean Up, Gesture, 11 and numbers outside the table
  }
}

const char* KeyGetName(int32_t p_code) {
  char* out = Buffers().key;
  constexpr size_t kSize = detail::kKeyNameSize;
  // Digit and capital letter codes equal their characters, so 65 prints as "A-key". Lower-case
  // characters are not letters here: 97 falls in the keypad range below and gives "Keypad-1".
  if ((p_code >= '0' && p_code <= '9') || (p_code >= 'A' && p_code <= 'Z')) {
    std::snprintf(out, kSize, "%c-key", p_code);
    return out;
  }
  if (p_code >= 96 && p_code <= 105) {
    // Code 96 is keypad 0, so 105 gives "Keypad-9".
    std::snprintf(out, kSize, "Keypad-%d", p_code - 96);
    return out;
  }
  if (p_code >= 112 && p_code <= 123) {
    // F keys count from 1, hence 111 and not 112: code 112 gives "F1" and 123 "F12".
    std::snprintf(out, kSize, "F%d", p_code - 111);
    return out;
  }
  // Table names bypass the key buffer, so a name formatted earlier survives this path.
  return Lookup(kKeyNames, p_code);
}

}  // namespace world
