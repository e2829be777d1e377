// Bus and effect structs through their members and the bus and effect built-ins: clamped and
// rounded parameters, the EQ's bands, the bus's effect slots and the library effects behind them.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/audio/Audio_Builtins_Fixture.h"

namespace audio {
namespace {

using script::RValue;

// Effects and buses are made through the script built-ins, as a script would make them, and their
// members are then read and written through the property accessors, so the limits and refusals
// applied on a store are exercised too. Keep roots each struct in the global struct, which lets
// the tests hold plain pointers to it. Where script access shows too little, AsEffect and AsBus
// reach the native object for its parameter array, its slots and its instance count.
class AudioStructTest : public SoundBuiltinTest {
 protected:
  // The struct of a built-in's result, kept reachable in the global struct under p_name.
  script::VVObjectBase* Keep(const char* p_name, const RValue& p_value) {
    EXPECT_TRUE(script::IsKind(p_value, script::ValueKind::Object)) << p_name;
    // Storing under a name already in use replaces the earlier struct, which then loses this root,
    // so a test needs a distinct name for each struct it still uses.
    m_global->SetMemberRValue(p_name, &p_value);
    return p_value.pObj;
  }
  // Without p_init the built-in gets one argument only. That is not the same as passing an empty
  // struct: an EQ comes out differently in the two cases.
  script::VVObjectBase* Effect(const char* p_name, int32_t p_type, const RValue* p_init = nullptr) {
    return p_init ? Keep(p_name, Call("audio_effect_create", {Num(p_type), *p_init}))
                  : Keep(p_name, Call("audio_effect_create", {Num(p_type)}));
  }
  // A member read through its accessor (p_index: an element, or the whole member).
  RValue Get(script::VVObjectBase* p_object, const char* p_member,
             int32_t p_index = script::kArrayWholeValue) {
    RValue value = Undefined();
    // The accessor receives the object, the member found by name and the index. The default index
    // asks for the whole member, any other for one element of it.
    script::RValueReadThroughProperty(&value, p_object->FindVariableByName(p_member), p_object, p_index);
    Hold(value);
    return value;
  }
  void Set(script::VVObjectBase* p_object, const char* p_member, const RValue& p_value,
           int32_t p_index = script::kArrayWholeValue) {
    script::RValueStoreThroughProperty(p_object->FindVariableByName(p_member), &p_value, p_object, p_index);
  }
  // The cast is unchecked, so the object must really be an effect struct, as those returned by
  // Effect are.
  static AudioEffectStruct& AsEffect(script::VVObjectBase* p_object) {
    return *static_cast<AudioEffectStruct*>(p_object);
  }
  static AudioBusStruct& AsBus(script::VVObjectBase* p_object) {
    return *static_cast<AudioBusStruct*>(p_object);
  }

 private:
  void Hold(const RValue& p_value) { (void)Array({p_value}); }
};

TEST_F(AudioStructTest, EffectParametersAreClampedFlooredAndRoundedToSinglePrecision) {
  script::VVObjectBase* crusher = Effect("crusher", int32_t(EffectType::Bitcrusher));
  // 20.7 is floored to 20, and the resolution of 40 is cut to its upper limit of 16.
  Set(crusher, "factor", Num(20.7));
  Set(crusher, "resolution", Num(40));
  Set(crusher, "mix", Num(0.1));
  EXPECT_EQ(Real(Get(crusher, "factor")), 20.0);
  EXPECT_EQ(Real(Get(crusher, "resolution")), 16.0);
  // The value is held as a float, so 0.1 reads back as 0.1f widened to double, which differs from
  // the double 0.1.
  EXPECT_EQ(Real(Get(crusher, "mix")), double(0.1f));
  EXPECT_EQ(script::RValueToInt32(Get(crusher, "type")), int32_t(EffectType::Bitcrusher));

  script::VVObjectBase* low_pass = Effect("lpf", int32_t(EffectType::LPF2));
  // 0.3 lies below the lower limit of q and is raised to 1.
  Set(low_pass, "q", Num(0.3));
  Set(low_pass, "cutoff", Num(30000));
  EXPECT_EQ(Real(Get(low_pass, "q")), 1.0);
  EXPECT_EQ(Real(Get(low_pass, "cutoff")), 21600.0) << "0.45 of the 48 kHz output";

  script::VVObjectBase* init = KeptStruct("delay_init");
  // Only the time is given, and as a string; the feedback is missing from the initialiser and so
  // keeps its default.
  init->SetMemberString("time", "0.5");
  RValue init_value;
  script::RValueInitObject(&init_value, init);
  script::VVObjectBase* delay = Effect("delay", int32_t(EffectType::Delay), &init_value);
  EXPECT_EQ(Real(Get(delay, "time")), 0.5) << "a number in a string is taken as the number";
  EXPECT_EQ(Real(Get(delay, "feedback")), 0.5) << "the default";
}

TEST_F(AudioStructTest, AnEqMadeWithoutAnInitialiserShapesItsBandsAndAnEmptyOneLeavesThemFlat) {
  script::VVObjectBase* shaped = Effect("eq", int32_t(EffectType::EQ));
  // A band is a struct of its own inside the EQ, so its gain takes two reads: first the band, then
  // the member.
  auto band_gain = [&](script::VVObjectBase* p_eq, const char* p_band) {
    return Real(Get(Get(p_eq, p_band).pObj, "gain"));
  };
  // The expected values go through float before they are widened again, as the stored parameters
  // do.
  EXPECT_NEAR(band_gain(shaped, "loshelf"), double(float(Audio_DbToLin(12.0))), 1e-6);
  EXPECT_NEAR(band_gain(shaped, "eq1"), double(float(Audio_DbToLin(-24.0))), 1e-6);
  EXPECT_NEAR(band_gain(shaped, "hishelf"), double(float(Audio_DbToLin(18.0))), 1e-6);
  EXPECT_EQ(Real(Get(Get(shaped, "locut").pObj, "cutoff")), 10.0);

  // This initialiser exists but has no members, so every band checked ends at a gain of 1, where a
  // missing initialiser gives the shaped gains above.
  script::VVObjectBase* empty = KeptStruct("empty");
  RValue empty_value;
  script::RValueInitObject(&empty_value, empty);
  script::VVObjectBase* flat = Effect("flat", int32_t(EffectType::EQ), &empty_value);
  for (const char* band : {"loshelf", "eq1", "eq2", "hishelf"})
    EXPECT_NEAR(band_gain(flat, band), 1.0, 1e-6) << band;
}

TEST_F(AudioStructTest, AnEffectStructAsInitialiserGivesItsValues) {
  // The peak EQ is not passed as the effect itself but as the member eq2 of an initialiser, where
  // it supplies the values of that one band.
  script::VVObjectBase* peak = Effect("peak", int32_t(EffectType::PeakEQ));
  Set(peak, "freq", Num(800));
  Set(peak, "gain", Num(2));
  script::VVObjectBase* init = KeptStruct("eq_init");
  RValue peak_value;
  script::RValueInitObject(&peak_value, peak);
  init->SetMemberRValue("eq2", &peak_value);
  RValue init_value;
  script::RValueInitObject(&init_value, init);
  script::VVObjectBase* eq = Effect("eq", int32_t(EffectType::EQ), &init_value);
  script::VVObjectBase* band = Get(eq, "eq2").pObj;
  ASSERT_NE(band, nullptr);
  EXPECT_NE(band, peak) << "a new band struct";
  EXPECT_EQ(Real(Get(band, "freq")), 800.0);
  EXPECT_EQ(Real(Get(band, "gain")), 2.0);
  // The frequency and gain were set on the given struct, while q was left as it was made and reads
  // 1 in the band.
  EXPECT_EQ(Real(Get(band, "q")), 1.0);
  Set(peak, "freq", Num(900));
  EXPECT_EQ(Real(Get(band, "freq")), 800.0) << "later changes to the given struct do not reach the band";

  // Here the effect struct is the initialiser itself, not a member of one, and its time carries
  // over to the new effect.
  script::VVObjectBase* delay = Effect("delay", int32_t(EffectType::Delay));
  Set(delay, "time", Num(1.5));
  RValue delay_value;
  script::RValueInitObject(&delay_value, delay);
  script::VVObjectBase* copy = Effect("delay_copy", int32_t(EffectType::Delay), &delay_value);
  EXPECT_EQ(Real(Get(copy, "time")), 1.5);
}

TEST_F(AudioStructTest, BusMembersClampAndItsEffectSlotsTakeOnlyEffects) {
  script::VVObjectBase* bus = Keep("bus", Call("audio_bus_create"));
  // Entry 1 of the bus's parameters is the gain and entry 0 the bypass. A negative gain becomes 0,
  // while 2.5 is kept, so the gain is not limited to 1.
  Set(bus, "gain", Num(-3));
  EXPECT_EQ(AsBus(bus).GetParamValues()[1], 0.0);
  Set(bus, "gain", Num(2.5));
  EXPECT_EQ(Real(Get(bus, "gain")), 2.5);
  // The bypass is a switch: 0.7 is stored as 1, not as a fraction.
  Set(bus, "bypass", Num(0.7));
  EXPECT_EQ(AsBus(bus).GetParamValues()[0], 1.0);

  // Reading the whole member gives an array with an element for each slot, all undefined on a new
  // bus.
  const RValue slots = Get(bus, "effects");
  ASSERT_EQ(script::ArrayLength(slots), kBusEffectSlots);
  for (int32_t i = 0; i < kBusEffectSlots; ++i) EXPECT_TRUE(script::IsUndefined(slots.pArray->m_elements[i]));
  // With 8 slots the valid indices are 0 to 7, so 8 is the first one refused, and a read raises
  // the error as well.
  EXPECT_EQ(Raised([&] { (void)Get(bus, "effects", 8); }), "Invalid index 8 for array of size 8.");
  // An array cannot replace the slots as a whole, whatever it holds; the message names the member
  // and points to access by index.
  EXPECT_EQ(Raised([&] {
              Set(bus, "effects", Numbers({1, 2}));
            }),
            "Cannot overwrite Struct.AudioBus.effects - access elements by index.");
  script::VVObjectBase* plain = KeptStruct("plain");
  RValue plain_value;
  script::RValueInitObject(&plain_value, plain);
  // The index is valid here, so it is the element's type that is refused: a plain struct is not an
  // effect.
  EXPECT_EQ(Raised([&] { Set(bus, "effects", plain_value, 0); }),
            "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
  // Undefined is the one value besides an effect that a slot takes, and it leaves the slot without
  // an effect.
  Set(bus, "effects", Undefined(), 0);
  EXPECT_EQ(AsBus(bus).GetEffect(0), nullptr);
}

TEST_F(AudioStructTest, OneEffectInTwoSlotsHasALibraryEffectForEach) {
  script::VVObjectBase* bus = Keep("bus", Call("audio_bus_create"));
  script::VVObjectBase* gain = Effect("gain", int32_t(EffectType::Gain));
  RValue gain_value;
  script::RValueInitObject(&gain_value, gain);
  Set(bus, "effects", gain_value, 0);
  Set(bus, "effects", gain_value, 1);
  // The struct exists once, but each slot that holds it has its own instance behind it, so two
  // slots make two. Both slots still return the same struct to the script.
  EXPECT_EQ(AsEffect(gain).InstanceCount(), 2u);
  EXPECT_EQ(Get(bus, "effects", 1).pObj, gain);
  // A parameter is set once on the shared struct, while both instances exist.
  Set(gain, "gain", Num(0.25));
  EXPECT_EQ(AsEffect(gain).GetParamValues()[1], 0.25);
  Set(bus, "effects", Undefined(), 0);
  EXPECT_EQ(AsEffect(gain).InstanceCount(), 1u) << "clearing a slot destroys only its own library effect";
}

TEST_F(AudioStructTest, EmittersJoinABusThatListsThemAndTheMainBusIsAVariable) {
  script::VVObjectBase* bus = Keep("bus", Call("audio_bus_create"));
  // The id is converted to a number once, so that it can be passed as an argument and compared
  // with the list of doubles the bus returns.
  const double emitter = script::RValueToInt32(Call("audio_emitter_create"));
  RValue bus_value;
  script::RValueInitObject(&bus_value, bus);
  // The link is checked from both ends: the emitter returns the very same bus struct, and the bus
  // lists the emitter's id until its emitters are cleared.
  Call("audio_emitter_bus", {Num(emitter), bus_value});
  EXPECT_EQ(Call("audio_emitter_get_bus", {Num(emitter)}).pObj, bus);
  EXPECT_EQ(Contents(Call("audio_bus_get_emitters", {bus_value})), std::vector<double>{emitter});
  Call("audio_bus_clear_emitters", {bus_value});
  EXPECT_TRUE(Contents(Call("audio_bus_get_emitters", {bus_value})).empty());
  ASSERT_NE(GetMainAudioBusStruct(), nullptr);
  // Looking up the main bus by its own id leads back to the same struct.
  EXPECT_EQ(FindAudioBusStruct(GetMainAudioBusStruct()->GetBusId()), GetMainAudioBusStruct());
  EXPECT_EQ(Raised([&] { Call("audio_effect_create"); }), "audio_effect_create requires at least 1 argument");
}

}  // namespace
}  // namespace audio
