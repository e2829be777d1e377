// The library's bus and effect interface: codes and messages, parameters, slots and emitters.
#include "tests/audio/Audio_Playback_Fixture.h"

namespace audio {
namespace {

using BusInterfaceTest = PlaybackTest;

// Walks through the refusals of one bus. The error string holds the message of a refused call, so
// each is read straight after the call it belongs to.
TEST_F(BusInterfaceTest, SlotsAndParametersGiveTheirCodes) {
  const int32_t main_bus = AudioBusManager::Get()->GetMainBus().GetId();
  EXPECT_EQ(VVAL_BusDestroy(main_bus), AudioResult::NotAllowed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Cannot free main audio bus\n");
  int32_t bus = -1;
  ASSERT_EQ(VVAL_BusCreate(&bus), AudioResult::Ok);
  struct Case {
    int32_t slot;
    AudioResult result;
    const char* message;
  };
  // The bus is new and all its slots are empty. Slot 8 is past the end and gives OutOfRange, but
  // -1 is answered like an empty slot, with NotAllowed.
  const Case clears[] = {
      {8, AudioResult::OutOfRange, "Attempted to clear a non-existent effect slot\n"},
      {-1, AudioResult::NotAllowed, "Attempted to clear an empty bus slot\n"},
      {3, AudioResult::NotAllowed, "Attempted to clear an empty bus slot\n"},
  };
  for (const Case& c : clears) {
    EXPECT_EQ(VVAL_BusClearEffect(bus, c.slot), c.result) << c.slot;
    EXPECT_STREQ(VVAL_GetErrorString(), c.message) << c.slot;
  }
  // Starts at -2 so that the -1 for "no effect" must have been written by the call. Reading slot 9
  // succeeds, while clearing a slot past the end is refused.
  int32_t effect = -2;
  ASSERT_EQ(VVAL_BusGetEffect(bus, 9, &effect), AudioResult::Ok);
  EXPECT_EQ(effect, -1);
  const double params[] = {0.0, 0.5};
  ASSERT_EQ(VVAL_EffectCreate(int32_t(EffectType::Gain), params, &effect), AudioResult::Ok);
  ASSERT_EQ(VVAL_BusSetEffect(bus, 3, effect), AudioResult::Ok);
  int32_t in_slot = -1;
  ASSERT_EQ(VVAL_BusGetEffect(bus, 3, &in_slot), AudioResult::Ok);
  EXPECT_EQ(in_slot, effect);
  // Destroying ends the handle but not the effect in the slot. The bus still reports the old id,
  // although setting a parameter through that id now fails.
  ASSERT_EQ(VVAL_EffectDestroy(effect), AudioResult::Ok);
  ASSERT_EQ(VVAL_BusGetEffect(bus, 3, &in_slot), AudioResult::Ok);
  EXPECT_EQ(in_slot, effect) << "the slot keeps the destroyed effect working";
  EXPECT_EQ(VVAL_EffectSetParameter(effect, 1, 0.2), AudioResult::NoSuchHandle);
  ASSERT_EQ(VVAL_BusClearEffect(bus, 3), AudioResult::Ok);
  EXPECT_EQ(VVAL_BusSetEffect(bus, 2, 12345), AudioResult::NoSuchHandle);

  // Parameter 0 works as a switch: 0.5 reads back as 1.0. Parameter 1 has a lower limit, so -3.0
  // reads back as 0.0.
  ASSERT_EQ(VVAL_BusSetParameter(bus, 0, 0.5), AudioResult::Ok);
  double value = -1;
  ASSERT_EQ(VVAL_BusGetParameter(bus, 0, &value), AudioResult::Ok);
  EXPECT_EQ(value, 1.0);
  ASSERT_EQ(VVAL_BusSetParameter(bus, 1, -3.0), AudioResult::Ok);
  ASSERT_EQ(VVAL_BusGetParameter(bus, 1, &value), AudioResult::Ok);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(VVAL_BusSetParameter(bus, 2, 1.0), AudioResult::NotAllowed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Attempted to set unknown bus parameter\n");
  EXPECT_EQ(VVAL_BusGetParameter(98765, 0, &value), AudioResult::NoSuchHandle);
}

TEST_F(BusInterfaceTest, EmittersLeaveABusForTheMainBus) {
  int32_t bus = -1, a = -1, b = -1;
  ASSERT_EQ(VVAL_BusCreate(&bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterCreate(&a), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterCreate(&b), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterSetBus(a, bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterSetBus(b, bus), AudioResult::Ok);
  int32_t count = 0;
  ASSERT_EQ(VVAL_BusGetEmitterCount(bus, &count), AudioResult::Ok);
  // Must hold before the ids are fetched: VVAL_BusGetEmitterIds is given no size, and the array
  // below has room for two.
  ASSERT_EQ(count, 2);
  int32_t ids[2] = {-1, -1};
  ASSERT_EQ(VVAL_BusGetEmitterIds(bus, ids), AudioResult::Ok);
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], b);
  const int32_t main_bus = AudioBusManager::Get()->GetMainBus().GetId();
  // The main bus is where removed emitters go, so it cannot be cleared itself.
  EXPECT_EQ(VVAL_BusClearEmitters(main_bus), AudioResult::NotAllowed);
  ASSERT_EQ(VVAL_BusClearEmitters(bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_BusGetEmitterCount(bus, &count), AudioResult::Ok);
  EXPECT_EQ(count, 0);
  int32_t on = -1;
  ASSERT_EQ(VVAL_EmitterGetBus(a, &on), AudioResult::Ok);
  EXPECT_EQ(on, main_bus);

  // Puts one emitter back, so that destroying the bus has something to move to the main bus. The
  // second destroy fails because the id is gone.
  ASSERT_EQ(VVAL_EmitterSetBus(b, bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_BusDestroy(bus), AudioResult::Ok);
  ASSERT_EQ(VVAL_EmitterGetBus(b, &on), AudioResult::Ok);
  EXPECT_EQ(on, main_bus);
  EXPECT_EQ(VVAL_BusDestroy(bus), AudioResult::NoSuchHandle);
}

// Uses plain TEST without the playback fixture, so no mixer exists. Creating a bus or assigning
// one then fails, but destroying id 5 gives Ok, where a running mixer answers NoSuchHandle for an
// unknown bus.
TEST(BusInterfaceWithoutMixer, CallsReportTheMissingMixer) {
  int32_t bus = -1;
  EXPECT_EQ(VVAL_BusDestroy(0), AudioResult::NotAllowed) << "checked before the mixer";
  EXPECT_EQ(VVAL_BusCreate(&bus), AudioResult::NotInitialised);
  EXPECT_STREQ(VVAL_GetErrorString(), "Audio mixer has not been initialised\n");
  EXPECT_EQ(VVAL_BusDestroy(5), AudioResult::Ok);
  EXPECT_EQ(VVAL_EffectDestroy(5), AudioResult::Ok);
  EXPECT_EQ(VVAL_EmitterSetBus(0, 0), AudioResult::NotInitialised);
}

}  // namespace
}  // namespace audio
