// A runner carrying a small test game for the tests of the frame (Frame_Run_test.cpp): two
// objects whose instances overlap and whose collision events print what they saw, and an object
// that plays a sound on the audio engine when it is created and prints the sound's position
// every step. The compiled events use the runtime directly and print through the release
// console, so the test reads the results from the runner's output.
//
// Code indices (the data file's CODE list): 0 o_left's collision with o_right, 1 o_right's
// collision with o_left, 2 o_sound's Create, 3 o_sound's Step. The voice game (Voice_Run_test.cpp)
// lists one code, o_voice's Create, which plays the data file's sound 0 through audio_play_sound;
// code 5, o_voice's Step, raises a runtime error that no script catches; code 6, o_keeper's
// Create, adds the high score "kept" of 7 through highscore_add. The overlay game (Overlay_Run_test.cpp)
// lists code 7, o_overlay's Draw GUI End, which switches the debug overlay as a game's developer
// shortcuts do. The dispose game (Dispose_Run_test.cpp) lists code 8, o_disposer's Step, which
// leaves a struct with a dispose method unreachable and asks for a collection on its first step
// and ends the game on its third; code 9, o_disposer's Game End, which leaves another one; and
// code 10, o_failer's Step, which leaves a third and raises an error that no script catches. Each
// dispose method prints the struct's number.

#include <cstdint>
#include <span>
#include <vector>

#include "runner/audio/Audio_Host.h"
#include "runner/platform/Input_Codes.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"
#include "tests/support/Test_Game.h"

namespace {

constexpr int32_t kSoundRate = 48000;
constexpr int32_t kSoundSeconds = 10;

int32_t InstanceId(script::VVObjectBase* p_instance) {
  return static_cast<world::CInstance*>(p_instance)->id;
}

void PrintCollision(const char* p_name, script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  platform::ReleaseConsole().Output("collision %s %d with %d\n", p_name, InstanceId(p_self),
                                    InstanceId(p_other));
}

void tsl_Object_o_left_Collision_1(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  PrintCollision("o_left", p_self, p_other);
}

void tsl_Object_o_right_Collision_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  PrintCollision("o_right", p_self, p_other);
}

// Ten seconds of silence, long enough to be playing still when the test's frames end.
const std::vector<int16_t>& SoundSamples() {
  static const std::vector<int16_t> samples(size_t(kSoundRate) * kSoundSeconds, 0);
  return samples;
}

// The source the sound plays on: the engine's first device source.
uint32_t SoundSource() {
  audio::AudioSystem* engine = audio::AudioSystem::Get();
  return engine != nullptr && !engine->Sources().empty() ? engine->Sources().front() : 0;
}

// Create: the sound's buffer on the engine's first source, playing.
void tsl_Object_o_sound_Create_0(script::VVObjectBase*, script::VVObjectBase*) {
  audio::AudioSystem* engine = audio::AudioSystem::Get();
  if (engine == nullptr || !engine->IsRunning()) {
    platform::ReleaseConsole().Output("sound: the engine is not running\n");
    return;
  }
  const std::vector<int16_t>& samples = SoundSamples();
  uint32_t buffer = 0;
  audio::vvalGenBuffers(1, &buffer);
  audio::vvalBufferData(buffer, static_cast<uint32_t>(audio::SampleFormat::Mono16), samples.data(),
                        int32_t(samples.size() * sizeof(int16_t)), kSoundRate);
  audio::vvalSourcei(SoundSource(), audio::SourceParam::Buffer, int32_t(buffer));
  audio::vvalSourcePlay(SoundSource());
  platform::ReleaseConsole().Output("sound: playing\n");
}

// Step: the sound's position in microseconds.
void tsl_Object_o_sound_Step_0(script::VVObjectBase*, script::VVObjectBase*) {
  audio::AudioSystem* engine = audio::AudioSystem::Get();
  if (engine == nullptr || !engine->IsRunning()) return;
  float seconds = -1.0f;
  audio::vvalGetSourcef(SoundSource(), audio::SourceParam::SecOffset, &seconds);
  platform::ReleaseConsole().Output("sound at %d us\n", int32_t(double(seconds) * 1e6 + 0.5));
}

// Calls the built-in p_name as a script does, into r_result; false (and a line saying so, after
// p_who) when the runner has no such built-in.
bool CallBuiltin(const char* p_who, const char* p_name, script::VVObjectBase* p_self,
                 script::VVObjectBase* p_other, std::span<script::RValue> p_args, script::RValue& r_result) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) {
    platform::ReleaseConsole().Output("%s: no %s\n", p_who, p_name);
    return false;
  }
  script::BuiltinFunctionAt(index)->function(r_result, p_self, p_other, int32_t(p_args.size()),
                                             p_args.data());
  return true;
}

// Create: sound 0 played through the built-in, as a script plays it; prints the handle.
void tsl_Object_o_voice_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  script::RValue args[3];
  script::RValueInitRef(&args[0], audio::kRefTagSound, 0);
  script::RValueInitReal(&args[1], 1.0);    // priority
  script::RValueInitBool(&args[2], false);  // no loop
  script::RValue handle;
  script::RValueInitUndefined(&handle);
  if (CallBuiltin("voice", "audio_play_sound", p_self, p_other, args, handle))
    platform::ReleaseConsole().Output("voice: %d\n", int32_t(handle.val));
}

// Step: an error no script catches, raised while the sound plays.
void tsl_Object_o_voice_Step_0(script::VVObjectBase*, script::VVObjectBase*) {
  script::ReportRuntimeError("o_voice fails on purpose");
}

// Create: a high score added through the built-in, which the shut-down saves.
void tsl_Object_o_keeper_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  script::RValue args[2];
  script::RValueInitStringCopy(&args[0], "kept");
  script::RValueInitReal(&args[1], 7.0);
  script::RValue result;
  script::RValueInitUndefined(&result);
  if (CallBuiltin("keeper", "highscore_add", p_self, p_other, args, result))
    platform::ReleaseConsole().Output("keeper: score kept\n");
  script::RValueFree(&args[0]);
  script::RValueFree(&result);
}

// A built-in's result as a number (0 for a built-in that answers nothing).
double CallForNumber(const char* p_name, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                     std::span<script::RValue> p_args) {
  script::RValue result;
  script::RValueInitUndefined(&result);
  if (!CallBuiltin("overlay", p_name, p_self, p_other, p_args, result)) return 0;
  const double value =
      script::IsKind(result, script::ValueKind::Undefined) ? 0 : script::RValueToReal(result);
  script::RValueFree(&result);
  return value;
}

bool KeyPressed(int32_t p_key, script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  script::RValue key;
  script::RValueInitReal(&key, p_key);
  return CallForNumber("keyboard_check_pressed", p_self, p_other, std::span(&key, 1)) != 0;
}

// Draw GUI End: F1 shows the overlay (its frame-time window collapsed) or hides it, F2 switches
// the audio's debugging off, which hides the whole overlay; then the overlay's state and whether
// the mouse is over it.
void tsl_Object_o_overlay_Draw_75(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  if (KeyPressed(platform::kKeyF1, p_self, p_other)) {
    script::RValue args[2];
    script::RValueInitBool(&args[0], CallForNumber("is_debug_overlay_open", p_self, p_other, {}) == 0);
    script::RValueInitBool(&args[1], true);
    static_cast<void>(CallForNumber("show_debug_overlay", p_self, p_other, args));
  }
  if (KeyPressed(platform::kKeyF1 + 1, p_self, p_other)) {
    script::RValue off;
    script::RValueInitBool(&off, false);
    static_cast<void>(CallForNumber("audio_debug", p_self, p_other, std::span(&off, 1)));
  }
  platform::ReleaseConsole().Output("overlay open=%d mouse=%d\n",
                                    int(CallForNumber("is_debug_overlay_open", p_self, p_other, {})),
                                    int(CallForNumber("is_mouse_over_debug_overlay", p_self, p_other, {})));
}

// A struct numbered p_number that nothing refers to, whose dispose method prints its number.
void LeaveDisposableStruct(int32_t p_number) {
  script::RValue made;
  script::CreateStructValue(&made);
  made.pObj->SetMemberReal("number", p_number);
  auto* method = new script::CScriptRef();
  method->m_native = [](script::RValue&, script::VVObjectBase* p_self, script::VVObjectBase*, int,
                        script::RValue*) {
    const script::RValue* number = p_self->FindVariableByName("number");
    platform::ReleaseConsole().Output("disposed %d\n", number ? int32_t(number->val) : -1);
  };
  script::RValue method_value;
  script::RValueInitObject(&method_value, method);
  made.pObj->SetMemberRValue("@@Dispose@@", &method_value);
  platform::ReleaseConsole().Output("left %d\n", p_number);
}

// Step: struct 1 left and a collection asked for on the first step; the game's end on the third.
void tsl_Object_o_disposer_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  static int32_t steps = 0;
  ++steps;
  script::RValue result;
  script::RValueInitUndefined(&result);
  if (steps == 1) {
    LeaveDisposableStruct(1);
    (void)CallBuiltin("disposer", "gc_collect", p_self, p_other, {}, result);
  } else if (steps == 3) {
    (void)CallBuiltin("disposer", "game_end", p_self, p_other, {}, result);
  }
  script::RValueFree(&result);
}

// Game End: struct 2 left as the game ends.
void tsl_Object_o_disposer_Other_3(script::VVObjectBase*, script::VVObjectBase*) {
  LeaveDisposableStruct(2);
}

// Step: struct 3 left, then an error no script catches.
void tsl_Object_o_failer_Step_0(script::VVObjectBase*, script::VVObjectBase*) {
  LeaveDisposableStruct(3);
  script::ReportRuntimeError("o_failer fails on purpose");
}

script::CallSite g_sites[] = {
    {"tsl_Object_o_left_Collision_1", nullptr, tsl_Object_o_left_Collision_1, nullptr},
    {"tsl_Object_o_right_Collision_0", nullptr, tsl_Object_o_right_Collision_0, nullptr},
    {"tsl_Object_o_sound_Create_0", nullptr, tsl_Object_o_sound_Create_0, nullptr},
    {"tsl_Object_o_sound_Step_0", nullptr, tsl_Object_o_sound_Step_0, nullptr},
    {"tsl_Object_o_voice_Create_0", nullptr, tsl_Object_o_voice_Create_0, nullptr},
    {"tsl_Object_o_voice_Step_0", nullptr, tsl_Object_o_voice_Step_0, nullptr},
    {"tsl_Object_o_keeper_Create_0", nullptr, tsl_Object_o_keeper_Create_0, nullptr},
    {"tsl_Object_o_overlay_Draw_75", nullptr, tsl_Object_o_overlay_Draw_75, nullptr},
    {"tsl_Object_o_disposer_Step_0", nullptr, tsl_Object_o_disposer_Step_0, nullptr},
    {"tsl_Object_o_disposer_Other_3", nullptr, tsl_Object_o_disposer_Other_3, nullptr},
    {"tsl_Object_o_failer_Step_0", nullptr, tsl_Object_o_failer_Step_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
