// A runner carrying a one-object test game that saves in every step, for the test that kills the
// runner while it saves. Each step writes a save record through buffer_save ("slot.dat") and
// through the asynchronous group "save" ("save/Game.json"), the path the game's own saves take.
//
// A save record (tests/app/Save_Record.h): "SAVE <process> <step> <length>\n", then <length>
// copies of one letter, then "\nEND\n"; the length changes every step, so a file that is not
// whole, or is two saves mixed, does not read as a record.
//
// Code indices (the data file's CODE list): 0 Create, 1 Step.

#include <unistd.h>

#include "game/tsl/Tsl.h"
#include "tests/app/Save_Record.h"
#include "tests/support/Test_Game.h"

namespace {

using tsl::Value;

constexpr int kGrowBuffer = 1;
constexpr int kTextType = 13;  // buffer_text: the text without its terminator

constinit tsl::Variable v_saves{"saves"};
constinit tsl::Function f_buffer_create{"buffer_create"};
constinit tsl::Function f_buffer_write{"buffer_write"};
constinit tsl::Function f_buffer_save{"buffer_save"};
constinit tsl::Function f_buffer_delete{"buffer_delete"};
constinit tsl::Function f_buffer_get_size{"buffer_get_size"};
constinit tsl::Function f_buffer_async_group_begin{"buffer_async_group_begin"};
constinit tsl::Function f_buffer_save_async{"buffer_save_async"};
constinit tsl::Function f_buffer_async_group_end{"buffer_async_group_end"};
script::LinkName* g_variables[] = {v_saves.Link(), nullptr};
script::LinkName* g_functions[] = {
    f_buffer_create.Link(),     f_buffer_write.Link(),           f_buffer_save.Link(),
    f_buffer_delete.Link(),     f_buffer_get_size.Link(),        f_buffer_async_group_begin.Link(),
    f_buffer_save_async.Link(), f_buffer_async_group_end.Link(), nullptr};

// A grow buffer holding the record's text.
Value BufferOf(const std::string& p_text) {
  Value buffer = f_buffer_create(1, kGrowBuffer, 1);
  f_buffer_write(buffer, kTextType, p_text);
  return buffer;
}

// Create: saves = 0;
void tsl_Object_o_saver_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_saver_Create_0);
  self[v_saves] = 0;
}

// Step: ++saves; the record of this step saved both ways. The asynchronous save's buffer is
// deleted at once: the runner copied its bytes when it was queued.
void tsl_Object_o_saver_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_saver_Step_0);
  ++self[v_saves];
  const auto step = int64_t(double(Value(self[v_saves]).val));
  const std::string record = save_record::Make(int64_t(getpid()), step);
  Value direct = BufferOf(record);
  f_buffer_save(direct, "slot.dat");
  f_buffer_delete(direct);
  Value queued = BufferOf(record);
  f_buffer_async_group_begin("save");
  f_buffer_save_async(queued, "Game.json", 0, f_buffer_get_size(queued));
  f_buffer_async_group_end();
  f_buffer_delete(queued);
}

script::CallSite g_sites[2] = {
    {"tsl_Object_o_saver_Create_0", nullptr, tsl_Object_o_saver_Create_0, nullptr},
    {"tsl_Object_o_saver_Step_0", nullptr, tsl_Object_o_saver_Step_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
