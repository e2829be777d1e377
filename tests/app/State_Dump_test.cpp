// The state dump's JSON: the frame, the room and the rooms visited, live instances counted by
// object, the globals and every live instance of each object (its id, place, sprite and frame
// before its variables), with values written by kind (arrays and structs down to four levels,
// references as their kind).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/app/App_Frame.h"
#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace app {
namespace {

using script::RValue;

class StateDumpTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Runner::Create();
  }
  void TearDown() override {
    Runner::Destroy();
    WorldTest::TearDown();
  }
  void SetGlobal(const char* p_name, RValue p_value) {
    m_global->SetMemberRValue(p_name, &p_value);
    script::RValueFree(&p_value);
  }
  static RValue Real(double p_value) {
    RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
  static RValue Text(const char* p_text) {
    RValue value;
    script::RValueInitStringCopy(&value, p_text);
    return value;
  }
  static RValue Reference(uint32_t p_tag, int32_t p_index) {
    RValue value;
    script::RValueInitRef(&value, p_tag, p_index);
    return value;
  }
  static RValue Int64(int64_t p_number) {
    RValue value;
    script::RValueInitInt64(&value, p_number);
    return value;
  }
  // An array nested p_depth deep: [[...[7]...]].
  static RValue Nested(int32_t p_depth) {
    RValue value = Real(7);
    for (int32_t level = 0; level < p_depth; ++level) {
      RValue array;
      script::RValueInitNewArray(&array, 0);
      script::ArraySetElement(&array, &value, nullptr, 0);
      script::RValueFree(&value);
      value = array;
    }
    return value;
  }
};

TEST_F(StateDumpTest, ValuesAreWrittenByKind) {
  struct Case {
    const char* name;
    RValue value;
    const char* json;
  };
  const Case cases[] = {
      {"a_number", Real(2.5), "\"a_number\":2.5"},
      {"a_nan", Real(std::nan("")), "\"a_nan\":\"NaN\""},
      {"a_text", Text("say \"hi\"\n"), "\"a_text\":\"say \\\"hi\\\"\\n\""},
      // Escapes at either end and side by side, control bytes by their code, other bytes as they are.
      {"escapes", Text("\\a\tb\r\x01\x1f\"\""), "\"escapes\":\"\\\\a\\tb\\r\\u0001\\u001f\\\"\\\"\""},
      {"plain", Text("caf\xc3\xa9 ~"), "\"plain\":\"caf\xc3\xa9 ~\""},
      {"empty", Text(""), "\"empty\":\"\""},
      {"a_sound", Reference(script::AssetTag(script::AssetKind::Sound), 42), "\"a_sound\":\"ref sound 42\""},
      {"a_count", Int64(-9000000000), "\"a_count\":-9000000000"},
      {"shallow", Nested(2), "\"shallow\":[[7]]"},
      {"deep", Nested(6), "\"deep\":[[[[\"array\"]]]]"},
  };
  for (const Case& c : cases) SetGlobal(c.name, c.value);
  RValue box;
  script::CreateStructValue(&box);
  RValue inner = Real(3);
  box.pObj->SetMemberRValue("pearls", &inner);
  SetGlobal("box", box);

  const std::string dump = StateDumpText();
  for (const Case& c : cases) EXPECT_NE(dump.find(c.json), std::string::npos) << c.json << " in " << dump;
  EXPECT_NE(dump.find("\"box\":{\"pearls\":3}"), std::string::npos) << dump;
  EXPECT_EQ(dump.back(), '\n');
  EXPECT_EQ(dump.rfind("{\"frame\":", 0), 0u) << dump;
}

TEST_F(StateDumpTest, InstancesAreCountedByObjectAndEveryOneShown) {
  ASSERT_TRUE(LoadObjects({Named("o_fish"), Named("o_crab")}));
  world::CInstance* first = Spawn(0, 8, 16);
  world::CInstance* second = Spawn(0, 1, 1);
  world::CInstance* crab = Spawn(1, 2, 3);
  script::RValue hp = Real(12);
  {
    script::GcContextScope context(first);
    script::RValueAssign(first->GetOrCreateMapVariable(script::VariableSlotFromName("hp")), &hp);
  }
  first->image_index = 2.5f;
  host::GetFrameCounts().frames_run = 9;

  const std::string dump = StateDumpText();
  EXPECT_NE(dump.find("{\"frame\":9,\"room\":null,\"rooms_visited\":[]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"instances\":{\"o_fish\":2,\"o_crab\":1}"), std::string::npos) << dump;
  // Each object's live instances in the room's order, the built-ins first: no sprite, so no frames.
  const std::string fish =
      "[{\"id\":" + std::to_string(first->id) +
      ",\"x\":8,\"y\":16,\"sprite_index\":-1,\"image_index\":2.5,\"image_number\":0,\"hp\":12},"
      "{\"id\":" +
      std::to_string(second->id) +
      ",\"x\":1,\"y\":1,\"sprite_index\":-1,\"image_index\":0,\"image_number\":0}]";
  const std::string crabs = "[{\"id\":" + std::to_string(crab->id) + ",\"x\":2,\"y\":3,";
  EXPECT_NE(dump.find("\"objects\":{\"o_fish\":" + fish + ",\"o_crab\":" + crabs), std::string::npos) << dump;
}

// -statedumpat's files: the frame goes before the extension of the file's own name only.
TEST(StateDumpPathTest, TheFrameGoesBeforeTheFilesOwnExtension) {
  struct Case {
    const char* path;
    const char* at_frame;
  };
  for (const Case& c :
       {Case{"state.json", "state-90.json"}, Case{"/tmp/run.v2/state", "/tmp/run.v2/state-90"},
        Case{"dump", "dump-90"}, Case{"a/b.c.json", "a/b.c-90.json"}})
    EXPECT_EQ(StateDumpPathAt(c.path, 90), c.at_frame) << c.path;
}

}  // namespace
}  // namespace app
