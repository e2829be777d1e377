// Display names of events and keys, spacing included.
#include <gtest/gtest.h>

#include <string>

#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

// Adds nothing to the world fixture; it only gives the two tests their own suite name.
class EventNamesTest : public testing_support::WorldTest {};

// Type 4 reads its subtype as an object index: the one object loaded is index 0, so subtype 0 ends
// in o_wall and 7 in <undefined>. Within type 7 the prefix is chosen even when the subtype has no
// name: 59 gives "Other Event: <unknown>" but 64 gives "Async Event: <unknown>".
TEST_F(EventNamesTest, EveryKindOfEventHasItsText) {
  ASSERT_TRUE(LoadObjects({Named("o_wall")}));
  struct Case {
    int32_t type;
    int32_t subtype;
    const char* name;
  } cases[] = {
      {0, 0, "Create Event"},
      {1, 0, "Destroy Event"},
      {2, 3, "Alarm Event for alarm 3"},
      {3, 1, " Step Event1"},
      {4, 0, " Step Evento_wall"},
      {4, 7, " Step Event<undefined>"},
      {5, 32, "Keyboard Event for <Space> Key"},
      {5, 'A', "Keyboard Event for A-key Key"},
      {6, 0, "Mouse Event for Left Button"},
      {6, 27, "Mouse Event for Joystick 1 Button 7"},
      {6, 12, "Mouse Event for <unknown>"},
      {7, 0, "Other Event: Outside Room"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 47, "Other Event: Outside View 7"},
      {7, 59, "Other Event: <unknown>"},
      {7, -1, "Other Event: <unknown>"},
      {7, 62, "Async Event: HTTP"},
      {7, 64, "Async Event: <unknown>"},
      {7, 80, "Async Event: Audio Playback Ended"},
      {8, 64, "Draw Event"},
      {9, 112, "Key Press Event for F1 Key"},
      {10, 100, "Key Release Event for Keypad-4 Key"},
      {14, 0, "PreCreate Event"},
      {11, 0, "<Unknown Event>"},
      {12, 0, "<Unknown Event>"},
      {13, 0, "<Unknown Event>"},
      {15, 0, "<Unknown Event>"},
      {-3, 0, "<Unknown Event>"},
  };
  // Wrapping the result in std::string compares characters, not pointer addresses.
  for (const Case& c : cases)
    EXPECT_EQ(std::string(EventGetName(c.type, c.subtype)), c.name) << c.type << "/" << c.subtype;
}

// The unnamed codes sit beside named ones: 108 lies between 106 and 111, and 124 is one past F12
// (112 + 11 = 123). Keypad digits count up from 96, which is why code 100 reads Keypad-4 in the
// event texts above.
TEST_F(EventNamesTest, KeyNames) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{0, "<no key>"}, {1, "<any key>"}, {13, "<Enter>"},    {46, "<Delete>"},   {'0', "0-key"},
               {'Z', "Z-key"},  {96, "Keypad-0"}, {106, "Keypad *"},  {108, "<unknown>"}, {111, "Keypad /"},
               {112, "F1"},     {123, "F12"},     {124, "<unknown>"}, {-1, "<unknown>"}};
  for (const Case& c : cases) EXPECT_EQ(std::string(KeyGetName(c.code)), c.name) << c.code;
}

}  // namespace
}  // namespace world
