// A runner carrying a test game for the sequence tests (Sequence_Run_test.cpp): an object whose
// Begin Step, Step, End Step and broadcast-message events print what they saw, and the scripts a
// sequence binds as its step methods and its moment, which print with the sequence instance's
// head. The events use the runtime directly and print through the release console, so the test
// reads the results from the runner's output.
//
// Code indices (the data file's CODE list): 0 Begin Step, 1 Step, 2 End Step, 3 broadcast
// message of o_watch; 4 to 7 the scripts scr_step_begin, scr_step, scr_step_end, scr_moment; 8 the
// Step of o_mover, which goes to the next room.

#include <cstdint>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"
#include "tests/support/Test_Game.h"

namespace {

void Print(const char* p_text) {
  platform::ReleaseConsole().Output("%s\n", p_text);
}

float Head(script::VVObjectBase* p_self) {
  return p_self != nullptr && p_self->m_kind == sequence::kSequenceInstanceKind
             ? static_cast<sequence::CSequenceInstance*>(p_self)->headPosition
             : -1.0f;
}

void tsl_Object_o_watch_Step_1(script::VVObjectBase*, script::VVObjectBase*) {
  Print("object begin step");
}
void tsl_Object_o_watch_Step_0(script::VVObjectBase*, script::VVObjectBase*) {
  Print("object step");
}
void tsl_Object_o_watch_Step_2(script::VVObjectBase*, script::VVObjectBase*) {
  Print("object end step");
}

// The broadcast: the map in event_data holds the message.
void tsl_Object_o_watch_Other_76(script::VVObjectBase*, script::VVObjectBase*) {
  const int32_t map = input::CurrentEventData();
  script::RValue key;
  script::RValueInitStringCopy(&key, "message");
  const char* message = "?";
  if (data::CDS_Map* found = data::FindDsMapByIndex(map))
    if (const data::DsMapEntry* entry = found->Find(key);
        entry != nullptr && script::IsKind(entry->value, script::ValueKind::String))
      message = script::StringText(entry->value);
  platform::ReleaseConsole().Output("object heard %s in map %d\n", message, map);
  script::RValueFree(&key);
}

void tsl_Object_o_mover_Step_0(script::VVObjectBase*, script::VVObjectBase*) {
  Print("mover goes to the next room");
  world::RoomGotoNext();
}

script::RValue& tsl_Script_scr_step_begin(script::VVObjectBase* p_self, script::VVObjectBase*,
                                          script::RValue& r_result, int, script::RValue**) {
  platform::ReleaseConsole().Output("sequence step_begin at %.2f\n", double(Head(p_self)));
  return r_result;
}
script::RValue& tsl_Script_scr_step(script::VVObjectBase* p_self, script::VVObjectBase*,
                                    script::RValue& r_result, int, script::RValue**) {
  platform::ReleaseConsole().Output("sequence step at %.2f\n", double(Head(p_self)));
  return r_result;
}
script::RValue& tsl_Script_scr_step_end(script::VVObjectBase* p_self, script::VVObjectBase*,
                                        script::RValue& r_result, int, script::RValue**) {
  platform::ReleaseConsole().Output("sequence step_end at %.2f\n", double(Head(p_self)));
  return r_result;
}
script::RValue& tsl_Script_scr_moment(script::VVObjectBase* p_self, script::VVObjectBase*,
                                      script::RValue& r_result, int, script::RValue**) {
  platform::ReleaseConsole().Output("moment at %.2f event_data %d\n", double(Head(p_self)),
                                    input::CurrentEventData());
  return r_result;
}

script::CallSiteTarget g_targets[4] = {
    {"scr_step_begin", -1}, {"scr_step", -1}, {"scr_step_end", -1}, {"scr_moment", -1}};
script::CallSite g_sites[] = {
    {"tsl_Object_o_watch_Step_1", nullptr, tsl_Object_o_watch_Step_1, nullptr},
    {"tsl_Object_o_watch_Step_0", nullptr, tsl_Object_o_watch_Step_0, nullptr},
    {"tsl_Object_o_watch_Step_2", nullptr, tsl_Object_o_watch_Step_2, nullptr},
    {"tsl_Object_o_watch_Other_76", nullptr, tsl_Object_o_watch_Other_76, nullptr},
    {"tsl_Script_scr_step_begin", tsl_Script_scr_step_begin, nullptr, &g_targets[0]},
    {"tsl_Script_scr_step", tsl_Script_scr_step, nullptr, &g_targets[1]},
    {"tsl_Script_scr_step_end", tsl_Script_scr_step_end, nullptr, &g_targets[2]},
    {"tsl_Script_scr_moment", tsl_Script_scr_moment, nullptr, &g_targets[3]},
    {"tsl_Object_o_mover_Step_0", nullptr, tsl_Object_o_mover_Step_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
